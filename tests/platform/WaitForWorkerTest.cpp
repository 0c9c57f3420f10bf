/*
 * Tests the wait dialog's look, with and without its image, and then the job runner that shows it
 * while a worker is busy. WorkerJob::run has the worker's slot run on another thread and keeps an
 * event loop going in the caller until the job is over, then leaves the worker on the calling
 * thread again. Since that loop handles events, the tests use timers to look at the dialog,
 * release the worker or call finishRunning from inside the wait. The dialog's image depends on the
 * working directory, so the dialog tests set that first.
 */
#include "TestPaths.h"

#include "platform/DlgWait.h"
#include "platform/WorkerJob.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

QList<DlgWait *> visibleWaitDialogs()
{
    QList<DlgWait *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *wait = qobject_cast<DlgWait *>(widget); wait && wait->isVisible())
            shown.append(wait);
    }
    return shown;
}

TEST(DlgWait, FramelessAnimatedIndicatorInTheMiddleOfTheDesktop)
{
    QDir::setCurrent(testpaths::runDir());
    DlgWait wait(QStringLiteral("加载中，请稍后..."));
    EXPECT_EQ(wait.findChild<QLabel *>(QStringLiteral("lbl_text"))->text(), QStringLiteral("加载中，请稍后..."));
    EXPECT_TRUE(wait.windowTitle().isEmpty());
    EXPECT_EQ(wait.size(), QSize(150, 150));
    // Equal limits mean that the size is fixed.
    EXPECT_EQ(wait.minimumSize(), wait.maximumSize());
    EXPECT_TRUE(wait.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(wait.windowType(), Qt::Tool);
    EXPECT_TRUE(wait.testAttribute(Qt::WA_TranslucentBackground));
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    // The virtual size spans all the screens of the desktop, not just the primary one. On 1920 by
    // 1080 the corner is at 885, 465, half of the 150 pixels back from the middle.
    EXPECT_EQ(wait.pos(), QPoint(desktop.width() / 2 - 75, desktop.height() / 2 - 75));

    const auto *gif = wait.findChild<QLabel *>(QStringLiteral("lbl_gif"));
    EXPECT_EQ(gif->size(), QSize(100, 100));
    ASSERT_NE(gif->movie(), nullptr);
    EXPECT_EQ(gif->movie(), wait.animation());
    EXPECT_EQ(gif->movie()->state(), QMovie::Running);
}

TEST(DlgWait, WithoutItsImageOnlyTheTextShows)
{
    QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    DlgWait wait(QStringLiteral("保存中"));
    EXPECT_EQ(wait.findChild<QLabel *>(QStringLiteral("lbl_gif"))->movie(), nullptr);
    EXPECT_EQ(wait.findChild<QLabel *>(QStringLiteral("lbl_text"))->text(), QStringLiteral("保存中"));
    // Leaves the folder before `empty` deletes it, so later tests do not run in a removed
    // directory.
    QDir::setCurrent(testpaths::runDir());
}

// Works on whatever thread runs it; `release` holds it until the test lets it finish.
class Worker : public QObject
{
    Q_OBJECT
public:
    // The flags are atomic because two threads use them during a job. `ranOn` and `runs` are plain
    // and are read only after run has returned.
    std::atomic<bool> release{true};
    std::atomic<bool> threadEnded{false};
    std::atomic<bool> done{false};
    QThread *ranOn = nullptr;
    int runs = 0;

signals:
    void finished();

public slots:
    void work()
    {
        ranOn = QThread::currentThread();
        ++runs;
        // The direct connection sets the flag in the ending thread itself. A queued call could
        // still be pending when run returns, and the flag is checked right after that.
        connect(
            ranOn, &QThread::finished, this, [this] { threadEnded = true; }, Qt::DirectConnection);
        // The limit turns a release that never comes into a failed test and not a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Set before the signal, so whoever has seen `finished` also finds `done` true.
        done = true;
        emit finished();
    }
};

TEST(WorkerJob, RunsOnItsOwnThreadWhileTheCallerShowsTheWaitDialog)
{
    Worker worker;
    worker.release = false;
    int waitingTicks = 0;
    QString shownText;
    // Timers keep running in the waiting loop: the dialog is up while the worker works.
    QTimer watch;
    // This runs on the calling thread, inside run's loop, so the captured locals need no lock. The
    // worker is let go only once exactly one dialog has been seen.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++waitingTicks;
        const QList<DlgWait *> shown = visibleWaitDialogs();
        if (shown.size() == 1) {
            shownText = shown.front()->findChild<QLabel *>(QStringLiteral("lbl_text"))->text();
            worker.release = true;
        }
    });
    watch.start(1);

    WorkerJob::run(worker, &Worker::work, &Worker::finished, QStringLiteral("加载中，请稍后..."));
    watch.stop();

    EXPECT_EQ(worker.runs, 1);
    EXPECT_NE(worker.ranOn, QThread::currentThread());
    EXPECT_GT(waitingTicks, 0);
    EXPECT_EQ(shownText, QStringLiteral("加载中，请稍后..."));
    EXPECT_TRUE(worker.threadEnded);
    // The worker has to be back on this thread, where it is used again and destroyed.
    EXPECT_EQ(worker.thread(), QThread::currentThread());
    EXPECT_TRUE(visibleWaitDialogs().isEmpty());
}

TEST(WorkerJob, AFinishBeforeTheCallerWaitsIsNotLost)
{
    // `release` is true from the start, so the work can be over before the caller begins to wait.
    // Twenty jobs give that order many chances and show that one worker can be run again.
    Worker worker;
    for (int job = 0; job < 20; ++job)
        WorkerJob::run(worker, &Worker::work, &Worker::finished, QStringLiteral("保存中"));
    EXPECT_EQ(worker.runs, 20);
    EXPECT_EQ(worker.thread(), QThread::currentThread());
}

// A process that ends from inside a job's wait (a close, a termination request) first lets the
// job finish its work.
TEST(WorkerJob, FinishRunningFromInsideTheWaitReturnsOnceTheWorkIsDone)
{
    Worker worker;
    worker.release = false;
    bool doneWhenFinished = false;
    std::thread releaser;
    // The timer cannot fire before run's loop turns, so the lambda surely runs inside the wait.
    QTimer::singleShot(0, [&] {
        // The release needs a thread of its own because finishRunning holds up this one. The 200
        // ms let it start waiting first; had it returned early, `done` would still be false.
        releaser = std::thread([&worker] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            worker.release = true;
        });
        WorkerJob::finishRunning();
        doneWhenFinished = worker.done;
    });
    WorkerJob::run(worker, &Worker::work, &Worker::finished, QStringLiteral("文件保存中..."));
    releaser.join();
    EXPECT_TRUE(doneWhenFinished);
    // With no job under way there is nothing to wait for.
    WorkerJob::finishRunning();
}

} // namespace

#include "WaitForWorkerTest.moc"
