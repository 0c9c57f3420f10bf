// Closing the window ends the process with code 0, but only once the work queued on the
// record and export threads (a take being finished, an export being written) has run.

#include "MainWindowFixture.h"

#include "actor/AppContext.h"
#include "animation/AnimationRecordManage.h"
#include "animation/exportData.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdlib>

namespace {

using MainWindowClose = MainWindowFixture;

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

TEST_F(MainWindowClose, EndsTheProcessWithCodeZeroAfterTheWorkersFinished)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child runs this test again in a fresh process with a working directory of its
    // own: it writes where the parent looks, which the environment it inherits names.
    const char *outbox = "STRIVORA_CLOSE_TEST_OUTBOX";
    const bool parent = !qEnvironmentVariableIsSet(outbox);
    if (parent)
        qputenv(outbox, work.path().toLocal8Bit());
    const QDir shared(qEnvironmentVariable(outbox));
    const QString take = shared.filePath("take.done");
    const QString exported = shared.filePath("export.done");
    EXPECT_EXIT(
        {
            Torvane &w = open();
            w.show();
            queueSlowWrite(AppContext::instance()->animationRecordManage, take);
            queueSlowWrite(AppContext::instance()->exportData, exported);
            w.close();
            std::exit(3); // close returned: the process was not ended
        },
        testing::ExitedWithCode(0), "");
    qunsetenv(outbox);
    EXPECT_TRUE(QFile::exists(take)) << "the record thread's work was cut short";
    EXPECT_TRUE(QFile::exists(exported)) << "the export thread's work was cut short";
}

} // namespace
