#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Spins the event loop until `done` holds, at most `ms` milliseconds; whether it holds. Unlike
// QTest's QTRY macros, a time-out reaches the caller, which asserts on it.
template <typename Condition> bool waitFor(Condition done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
