#include "RecordingPrompter.h"

#include "platform/UnwatchedQtThreadPool.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <clocale>

#if defined(__SANITIZE_THREAD__)
#include <QDBusMetaType>
#endif

namespace {
constexpr int kSkippedExitCode = 77; // SKIP_RETURN_CODE of every test (cmake/Strivora.cmake)
} // namespace

// Every test binary gets a QApplication (widgets need one) and a prompter that never blocks.
int main(int argc, char **argv)
{
    // OpenGL views moved between windows keep their context only when contexts are shared.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
#if defined(__SANITIZE_THREAD__)
    unwatchQtThreadPool();
    // The accessibility of X11 windows starts Qt's D-Bus thread, which registers D-Bus's types
    // while this thread looks types up by name, both under a lock the checker cannot see: they
    // are registered here first.
    (void)QDBusMetaType::typeToSignature(QMetaType::User);
#endif
    std::setlocale(LC_NUMERIC, "C");
    RecordingPrompter prompter;
    Prompter::setInstance(&prompter);
    const int result = RUN_ALL_TESTS();
    Prompter::setInstance(nullptr);
    // A binary whose tests all skipped says so to ctest (SKIP_RETURN_CODE) instead of passing.
    const testing::UnitTest &tests = *testing::UnitTest::GetInstance();
    if (result == 0 && tests.skipped_test_count() > 0 && tests.successful_test_count() == 0)
        return kSkippedExitCode;
    return result;
}
