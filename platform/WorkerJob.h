#pragma once

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QString>

// A job run on a short-lived thread while the calling (GUI) thread waits: the thread is created
// for the job, the worker moved to it and asked to start through a queued signal; meanwhile the
// wait dialog shows `waitText` and a local event loop runs timers and paints but no user input,
// until the worker emits its finished signal. On return the worker is back on the calling
// thread and the job's thread has ended, so the caller reads the result and destroys the worker
// as it likes.
class WorkerJob : public QObject
{
    Q_OBJECT
public:
    // `worker` lives on the calling thread and has no parent. `start` runs once on the job's
    // thread and must end in exactly one `finished`.
    template <typename Worker>
    static void run(Worker &worker, void (Worker::*start)(), void (Worker::*finished)(), const QString &waitText)
    {
        WorkerJob job;
        QEventLoop loop;
        connect(&job, &WorkerJob::request, &worker, start);
        // Before the thread starts, so that a quick finish is never lost.
        connect(&worker, finished, &loop, &QEventLoop::quit);
        job.exec(worker, loop, waitText);
    }

    // Blocks until every job under way has done its work (a file it writes is complete). For a
    // process that ends from inside a job's wait, as a close or a termination request arriving
    // there does: the job is finished, not cut off. Calling thread only.
    static void finishRunning();

signals:
    void request();

private:
    WorkerJob() = default;
    void exec(QObject &worker, QEventLoop &loop, const QString &waitText);

    // The workers of the jobs whose waits are under way on the calling thread, innermost last.
    static QList<QObject *> running;
};
