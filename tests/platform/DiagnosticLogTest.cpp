#include "platform/DiagnosticLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::string captured()
{
    EXPECT_TRUE(DiagnosticLog::flush());
    return GetCapturedStdout();
}

// Standard output is a pipe nobody reads: a thread printing far more than the pipe and the
// queue hold goes on at once, and the lines it lost are counted and reported once the output
// moves again.
TEST(DiagnosticLogTest, StuckOutputNeverHoldsUpThePrintingThread)
{
    const uint64_t droppedBefore = DiagnosticLog::droppedLines();
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    int stuck[2];
    ASSERT_EQ(pipe(stuck), 0);
    ASSERT_EQ(dup2(stuck[1], STDOUT_FILENO), STDOUT_FILENO);
    close(stuck[1]);

    const std::string filler(90, 'x');
    auto printer = std::async(std::launch::async, [&] {
        for (int i = 0; i < 40000; ++i) // 4 MB
            DiagnosticLog::print("[INFO]%05d %s\r\n", i, filler.c_str());
    });
    // Nothing may be reported before the output is unstuck: the report would wait too.
    const bool finished = printer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const uint64_t dropped = DiagnosticLog::droppedLines() - droppedBefore;

    // Unstick the output: the pipe breaks, and what follows goes to a file. (No stdio here: a
    // printer stuck inside stdio would hold its lock.)
    const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    dup2(fileno(file), STDOUT_FILENO);
    close(stuck[0]);
    printer.wait();
    EXPECT_TRUE(DiagnosticLog::flush());
    std::signal(SIGPIPE, oldPipeHandler);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string out(std::size_t(lseek(fileno(file), 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(fileno(file), out.data(), out.size(), 0), ssize_t(out.size()));
    std::fclose(file);
    EXPECT_TRUE(finished) << "the printing thread waited for the output";
    EXPECT_GT(dropped, 0u);
    EXPECT_NE(out.find("diagnostic lines dropped: standard output did not keep up.\r\n"), std::string::npos);
}

TEST(DiagnosticLogTest, LinesOfSeveralThreadsArriveWholeAndInOrder)
{
    CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                DiagnosticLog::print("T%d %d\r\n", t, i);
        });
    for (auto &th : threads)
        th.join();
    std::istringstream lines(captured());
    std::map<int, int> next;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        int t = -1, i = -1;
        char cr = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "T%d %d%c", &t, &i, &cr), 3) << line;
        ASSERT_EQ(cr, '\r') << line;
        EXPECT_EQ(i, next[t]++) << "thread " << t;
    }
    EXPECT_EQ(count, 2000);
}

int countOf(const std::string &text, const std::string &needle)
{
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// A line printed with every frame goes out a few times a second, with the count of those left
// out; other lines are not held back by it.
TEST(DiagnosticLogTest, RepeatedLinesAreLimitedInRate)
{
    CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    int printed = 0;
    // A flood that spans more than one second, so a second window opens.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1200)) {
        DiagnosticLog::printLimited("[WARN]flood %d\r\n", printed++);
        if (printed % 1000 == 0)
            DiagnosticLog::print("[INFO]other line\r\n");
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string out = captured();
    const int flood = countOf(out, "[WARN]flood ");
    EXPECT_GE(flood, DiagnosticLog::LimitedPerSecond);
    EXPECT_LE(flood, int((seconds + 1) * DiagnosticLog::LimitedPerSecond));
    EXPECT_LT(flood, printed);
    EXPECT_EQ(countOf(out, "[INFO]other line\r\n"), printed / 1000);
    EXPECT_GE(countOf(out, " lines like the next one were left out.\r\n"), 1);
}

} // namespace
