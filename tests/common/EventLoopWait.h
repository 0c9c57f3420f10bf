#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Spins the event loop until `done` holds, at most `ms` milliseconds; says whether it holds.
template <typename Condition>
bool waitFor(Condition done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}
