// Work that may wait (on the register's lock, later on a database server),
// run on a thread of Qt's pool so that the window's event loop goes on.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <utility>

// Starts `work` on another thread. Its result travels in a shared box, so
// that any movable result (a Result<T> has no empty state) can be handed
// back.
template <class T> QFuture<std::shared_ptr<T>> StartOffUiThread(std::function<T()> work)
{
    return QtConcurrent::run([work = std::move(work)]() { return std::make_shared<T>(work()); });
}

// Runs `work` on another thread and returns its result once it is done. The
// window goes on painting meanwhile, with a busy cursor, but takes no input:
// the step that waits is part of a command (a Save) that must finish before
// the next one starts, and the keys and clicks of the wait are handled
// after it.
template <class T> T WaitOffUiThread(std::function<T()> work)
{
    QFuture<std::shared_ptr<T>> future = StartOffUiThread<T>(std::move(work));
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<std::shared_ptr<T>> watcher;
        QObject::connect(
            &watcher, &QFutureWatcher<std::shared_ptr<T>>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!future.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
    }
    return std::move(*future.result());
}
