/*
 * Covers three helpers of the actor code: the run log, the process-wide context with its settings,
 * and the decoding of GBK text. The log tests write into a temporary folder and compare the bytes
 * on disk. The context is a single object shared by all tests of the process, so the tests that
 * change the current folder or the stored log pointer put them back.
 */
#include "actor/AppContext.h"
#include "actor/DebugOutputLog.h"
#include "actor/GbkText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RunLogTest : public testing::Test
{
protected:
    // Each test gets a new folder, and as a fixture member it outlives the logs opened in the test
    // body.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("run.log")); }
};

TEST_F(RunLogTest, EntryBytesWithAndWithoutValues)
{
    DebugOutputLog log(path());
    ASSERT_TRUE(log.isOpen());
    // Values are written with six significant digits, so 1234567 appears as 1.23457e+06. A tab
    // follows each value, the last one included.
    const float values[] = {1.5f, -101.0f, 0.0f, 1234567.0f};
    log.write(QStringLiteral("错误的位置"), values, 4);
    log.write(QStringLiteral("empty"), values, 0);
    // Flushed per entry: readable while the log is still open.
    const QString text = QString::fromUtf8(readAll(path()));
    const QRegularExpression expected(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S+ - \\[错误的位置\\]1\\.5\\t-101\\t0\\t1\\.23457e\\+06\\t\\r\\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S+ - \\[empty\\]\\r\\n$"));
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
}

TEST_F(RunLogTest, SecondStartEmptiesTheLog)
{
    {
        // The inner scope closes the first log before the second one opens the same path, as with
        // two runs of the program.
        DebugOutputLog first(path());
        first.write(QStringLiteral("first run"), nullptr, 0);
    }
    DebugOutputLog second(path());
    EXPECT_TRUE(readAll(path()).isEmpty());
    second.write(QStringLiteral("second run"), nullptr, 0);
    EXPECT_FALSE(readAll(path()).contains("first run"));
    EXPECT_TRUE(readAll(path()).contains("second run"));
}

TEST_F(RunLogTest, UnopenableFileLeavesALogThatWritesNothing)
{
    // The folder "missing" does not exist and must not be created; write() on the unopened log has
    // to return without effect.
    DebugOutputLog log(dir.filePath(QStringLiteral("missing/run.log")));
    EXPECT_FALSE(log.isOpen());
    const float value = 1.0f;
    log.write(QStringLiteral("lost"), &value, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/run.log"))));
}

struct WaitTimeCase
{
    const char *iniText; // null: no settings file
    int expected;
};

class AppContextWaitTime : public testing::TestWithParam<WaitTimeCase>
{
};

TEST_P(AppContextWaitTime, ReadFromSettingsFile)
{
    QTemporaryDir dir;
    // The settings are found as config.ini in the current folder, which is global to the process.
    // It is restored before the check and before the temporary folder is deleted.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    if (GetParam().iniText) {
        QFile ini(QStringLiteral("config.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(GetParam().iniText);
    }
    // The same instance is loaded again for each case, so a file without the key has to bring back
    // 3 even if 7 was loaded before.
    AppContext::instance()->loadSettings();
    // The default 3 replaces only an absent value. For the text "abc" the conversion fails and
    // toInt() gives 0.
    const int waitTime = AppContext::instance()->waitTime().toInt();
    QDir::setCurrent(previous);
    EXPECT_EQ(waitTime, GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Settings, AppContextWaitTime,
                         testing::Values(WaitTimeCase{"[ActorConfig]\nWaitTime=7\n", 7},
                                         WaitTimeCase{nullptr, 3},
                                         WaitTimeCase{"[Other]\nX=1\n", 3},
                                         WaitTimeCase{"[ActorConfig]\nWaitTime=abc\n", 0}));
// clang-format on

// One registry for the process: what a component stores there, every other caller finds, on
// any thread.
TEST(AppContext, OneRegistryForEveryCallerAndThread)
{
    AppContext *context = AppContext::instance();
    EXPECT_EQ(context->mainView, nullptr);
    EXPECT_EQ(context->dvusb, nullptr);
    ASSERT_NE(context->settingsBag, nullptr);
    EXPECT_EQ(context->settingsBag->parent(), nullptr);

    QTemporaryDir dir;
    DebugOutputLog log(dir.filePath(QStringLiteral("run.log")));
    context->debugOutputLog = &log;
    DebugOutputLog *seenElsewhere = nullptr;
    // join() makes the thread's write to seenElsewhere visible before it is read below.
    std::thread([&seenElsewhere] { seenElsewhere = AppContext::instance()->debugOutputLog; }).join();
    const DebugOutputLog *seenHere = AppContext::instance()->debugOutputLog;
    // Reset before the checks, since the log is a local object and the context would otherwise
    // keep a dangling pointer.
    context->debugOutputLog = nullptr;
    EXPECT_EQ(seenHere, &log);
    EXPECT_EQ(seenElsewhere, &log);
}

TEST(GbkText, DecodesGbkAndEmpty)
{
    EXPECT_EQ(gbkToQString(""), QString());
    // GBK uses two bytes for each of these characters, so four bytes decode to two characters.
    EXPECT_EQ(gbkToQString("\xB4\xED\xCE\xF3"), QStringLiteral("错误")); // GBK bytes of 错误
    EXPECT_EQ(gbkToQString(nullptr), QString());
}

} // namespace
