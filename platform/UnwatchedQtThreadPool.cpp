#include "UnwatchedQtThreadPool.h"

#if defined(__SANITIZE_THREAD__)

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

void unwatchThisThread()
{
    __tsan_ignore_thread_begin();
    // A thread that ends unwatched aborts the process: it is watched again as it finishes.
    QObject::connect(QThread::currentThread(), &QThread::finished, [] { __tsan_ignore_thread_end(); });
}

} // namespace

void unwatchQtThreadPool()
{
    QThreadPool &pool = *QThreadPool::globalInstance();
    pool.setExpiryTimeout(-1); // every thread the pool will use is started here and stays
    const int threads = pool.maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    for (int i = 0; i < threads; ++i)
        pool.start([&] {
            unwatchThisThread();
            started.release();
            release.acquire(); // keeps this thread until every other one has a task too
        });
    started.acquire(threads);
    release.release(threads);
    while (pool.activeThreadCount() > 0) // the tasks use this frame's semaphores
        QThread::yieldCurrentThread();
}

#endif
