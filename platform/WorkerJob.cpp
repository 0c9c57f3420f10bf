#include "platform/WorkerJob.h"

#include "platform/DlgWait.h"

#include <QThread>

QList<QObject *> WorkerJob::running;

void WorkerJob::finishRunning()
{
    // A job's work is one slot on its thread: whatever is queued after it runs once it is done.
    for (QObject *worker : running)
        QMetaObject::invokeMethod(
            worker, [] {}, Qt::BlockingQueuedConnection);
}

void WorkerJob::exec(QObject &worker, QEventLoop &loop, const QString &waitText)
{
    QThread *home = QThread::currentThread();
    QThread thread;
    worker.moveToThread(&thread);
    thread.start(QThread::InheritPriority);
    DlgWait wait(waitText);
    wait.setModal(false);
    wait.show();
    emit request();
    running.append(&worker);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    running.removeLast();
    // Only the worker's own thread may hand it back.
    QMetaObject::invokeMethod(
        &worker, [&worker, home] { worker.moveToThread(home); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}
