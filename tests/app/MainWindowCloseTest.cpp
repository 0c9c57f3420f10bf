// However the end is asked for (the window's close button, 退出, a termination signal), the
// process ends with code 0, but only once the work under way has run: a take being finished, an
// export being written, a cache being saved.

#include "MainWindowFixture.h"
#include "SyntheticTake.h"

#include "actor/AppContext.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationReplay.h"
#include "animation/FrameAmendDock.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"
#include "animation/exportData.h"
#include "platform/TerminationRequests.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdlib>

namespace {

// The dying child runs the test again in a fresh process with a working directory of its own:
// it writes where the parent looks, which the environment it inherits names.
class SharedOutbox
{
public:
    explicit SharedOutbox(const QString &parentFolder) : parent(!qEnvironmentVariableIsSet(name))
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (parent)
            qputenv(name, parentFolder.toLocal8Bit());
        folder = QDir(qEnvironmentVariable(name));
    }
    ~SharedOutbox()
    {
        if (parent)
            qunsetenv(name);
    }
    QString filePath(const char *file) const { return folder.filePath(QLatin1String(file)); }

private:
    static constexpr const char *name = "STRIVORA_CLOSE_TEST_OUTBOX";
    bool parent;
    QDir folder;
};

// A piece of slow work on `worker`'s thread that writes `path` at its very end.
void queueSlowWrite(QObject *worker, const QString &path)
{
    QMetaObject::invokeMethod(worker, [path] {
        QThread::msleep(300);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("finished");
    });
}

struct EndRequest
{
    const char *name;
    void (*ask)(Torvane &window);
};

void PrintTo(const EndRequest &request, std::ostream *out)
{
    *out << request.name;
}

class MainWindowClose : public MainWindowFixture, public testing::WithParamInterface<EndRequest>
{
};

TEST_P(MainWindowClose, EndsTheProcessWithCodeZeroAfterTheWorkersFinished)
{
    const SharedOutbox outbox(work.path());
    const QString take = outbox.filePath("take.done");
    const QString exported = outbox.filePath("export.done");
    EXPECT_EXIT(
        {
            Torvane &w = open();
            w.show();
            queueSlowWrite(AppContext::instance()->animationRecordManage, take);
            queueSlowWrite(AppContext::instance()->exportData, exported);
            GetParam().ask(w);
            std::exit(3); // the request returned: the process was not ended
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(QFile::exists(take)) << "the record thread's work was cut short";
    EXPECT_TRUE(QFile::exists(exported)) << "the export thread's work was cut short";
}

INSTANTIATE_TEST_SUITE_P(Requests, MainWindowClose,
                         testing::Values(EndRequest{"CloseButton", [](Torvane &w) { w.close(); }},
                                         EndRequest{"ExitEntry",
                                                    [](Torvane &w) {
                                                        w.findChild<QAction *>(QStringLiteral("exitAction"))->trigger();
                                                    }}),
                         [](const testing::TestParamInfo<EndRequest> &info) { return info.param.name; });

using MainWindowCacheSave = MainWindowFixture;

// SIGTERM (a logout, `kill`) while "保存修改帧数据" writes the amended cache: its request
// reaches the window inside the save's wait, and the program ends only once the cache is
// replaced, with code 0; no half-written file is left beside it.
TEST_F(MainWindowCacheSave, ATerminationRequestDuringTheSaveEndsTheProgramOnceTheCacheIsReplaced)
{
    const SharedOutbox outbox(work.path());
    const QString take = outbox.filePath("take.RAW");
    constexpr int frames = 20000;
    constexpr int begin = frames - 60, end = frames - 40;
    EXPECT_EXIT(
        {
            Torvane &w = open();
            w.show();
            // As the program's start wires it.
            const TerminationRequests termination;
            QObject::connect(&termination, &TerminationRequests::requested, &w, [&w] { w.close(); });
            SyntheticGait gait;
            gait.walk(SyntheticGait::Parameters::forFrames(frames));
            if (!synthetictake::write(take.toStdString(), gait)
                || !AppContext::instance()->animationReplay->loadAnimationFile(take))
                std::exit(4);
            AppContext::instance()->frameAmendDock->onChangeLeftFrame(begin, end, 1);
            // Read by the first event loop to run: the save's wait.
            std::raise(SIGTERM);
            action("action_SaveFramesAmend")->trigger();
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");

    Take cached;
    takecache::Sizes sizes;
    takeio::ReadError error;
    ASSERT_TRUE(cached.readCache(takecache::cachePath(take.toStdString()), sizes, error));
    ASSERT_EQ(cached.contacts().size(), std::size_t(frames));
    int amended = 0;
    for (int k = begin; k <= end; ++k)
        amended += cached.contacts()[std::size_t(k)][0] == 1 && cached.contacts()[std::size_t(k)][2] == 1;
    EXPECT_EQ(amended, end - begin + 1) << "the cache on the disk is not the amended one";
    const QStringList halfWritten = QDir(work.path()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files);
    EXPECT_TRUE(halfWritten.isEmpty()) << halfWritten.join(' ').toStdString();
}

} // namespace
