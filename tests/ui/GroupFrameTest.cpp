// The group box frame drawn in code looks exactly as Fusion draws it from its
// picture, with a title, without one and with a check box.
#include "ui/GroupFrame.h"

#include "ui/WindowTest.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

bool FusionIsTheStyle()
{
    return QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

TEST_F(CWindowTest, GroupFramePictureIsFusionsOwn)
{
    const QImage fusion(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    if (fusion.isNull())
        GTEST_SKIP() << "this Qt has no picture of Fusion's group box frame";
    EXPECT_EQ(GroupFrameImage(), fusion.convertToFormat(QImage::Format_ARGB32));
}

struct BoxCase {
    const char* title;
    bool checkable;
};

class GroupFrameLookTest : public CWindowTest, public ::testing::WithParamInterface<BoxCase> { };

// A group box with a field in it, as a window of its own.
std::unique_ptr<QGroupBox> MakeBox(const BoxCase& box)
{
    auto group = std::make_unique<QGroupBox>(QString::fromLatin1(box.title));
    group->setCheckable(box.checkable);
    (new QVBoxLayout(group.get()))->addWidget(new QLineEdit(group.get()));
    group->resize(240, 90);
    return group;
}

TEST_P(GroupFrameLookTest, LooksAsFusionDrawsIt)
{
    if (!FusionIsTheStyle())
        GTEST_SKIP() << "the application's style is not Fusion";
    const auto plain = MakeBox(GetParam());
    const auto drawn = MakeBox(GetParam());
    DrawFrameInCode(drawn.get());
    ASSERT_NE(drawn->style(), QApplication::style());
    // The field inside keeps the application's style.
    EXPECT_EQ(drawn->findChild<QLineEdit*>()->style(), QApplication::style());

    const QImage expected = plain->grab().toImage();
    const QImage actual = drawn->grab().toImage();
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "the frame drawn in code differs from Fusion's";
}

INSTANTIATE_TEST_SUITE_P(Boxes, GroupFrameLookTest,
    ::testing::Values(BoxCase { "License &Type", false }, BoxCase { "", false },
        BoxCase { "", true }, BoxCase { "Checked", true }));

} // namespace
