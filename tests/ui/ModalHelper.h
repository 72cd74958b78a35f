// Answers the next modal dialog of a real Qt dialog call: polls until a modal
// window other than `before` is shown, then hands it to the test. A watchdog
// rejects any dialog still open after a few seconds, so that a dialog nobody
// expected fails the test instead of hanging it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class CModalAnswer {
public:
    explicit CModalAnswer(std::function<void(QWidget*)> answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || m_answered)
                return;
            m_answered = true;
            m_poll.stop();
            m_answer(modal);
        });
        m_poll.start(10);
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, &m_watchdog, [] {
            while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a dialog was left open: " << dialog->metaObject()->className();
                dialog->reject();
            }
        });
        m_watchdog.start(5000);
    }

    bool Answered() const { return m_answered; }

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_poll;
    QTimer m_watchdog;
    bool m_answered = false;
};
