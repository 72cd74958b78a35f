// The base of every window test: after each test no top-level window may be
// left open, and helpers that find widgets by object name and drive them.
#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

class CWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidgetList left = QApplication::topLevelWidgets();
        EXPECT_TRUE(left.isEmpty())
            << left.size() << " top-level window(s) left open, first "
            << (left.isEmpty() ? "" : left.first()->metaObject()->className());
    }
};

// The child of `root` named `name`; fails the test when there is none.
template <typename T> T* Find(const QWidget* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no " << name;
    return found;
}
