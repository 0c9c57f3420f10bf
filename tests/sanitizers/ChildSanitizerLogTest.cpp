#include "ChildSanitizerLog.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ChildCase
{
    const char *name;
    bool race;
};

class ChildSanitizerLogTest : public ::testing::TestWithParam<ChildCase>
{
};

// What the end-to-end tests rely on: a race in a program they start reaches the log they read,
// under the suppressions they run with, and the program still ends with its own status.
TEST_P(ChildSanitizerLogTest, ChildsRacesReachTheLogAndItsStatusStaysItsOwn)
{
    const ChildSanitizerLog log;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    log.applyTo(environment);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(qEnvironmentVariable("PLANTED_RACE"), GetParam().race ? QStringList{"--race"} : QStringList{});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(log.reports().contains(QStringLiteral("WARNING: ThreadSanitizer: data race")), GetParam().race)
        << log.reports().toStdString();
    EXPECT_FALSE(child.readAllStandardError().contains("ThreadSanitizer"));
}

INSTANTIATE_TEST_SUITE_P(Tsan, ChildSanitizerLogTest,
                         ::testing::Values(ChildCase{"Race", true}, ChildCase{"UnderALock", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
