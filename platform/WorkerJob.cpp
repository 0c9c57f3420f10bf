#include "platform/WorkerJob.h"

#include "platform/DlgWait.h"

#include <QThread>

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
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Only the worker's own thread may hand it back.
    QMetaObject::invokeMethod(
        &worker, [&worker, home] { worker.moveToThread(home); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}
