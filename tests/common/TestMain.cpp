#include "RecordingPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <clocale>

// Every test binary gets a QApplication (widgets need one) and a prompter that never blocks.
int main(int argc, char **argv)
{
    // OpenGL views moved between windows keep their context only when contexts are shared.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    RecordingPrompter prompter;
    Prompter::setInstance(&prompter);
    const int result = RUN_ALL_TESTS();
    Prompter::setInstance(nullptr);
    return result;
}
