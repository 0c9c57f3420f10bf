#pragma once

#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

// Starts the staged program in a scratch working directory with its own runtime folder.
class ProgramProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid() && runtime.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    // `outputFile`: where its standard output goes (read through the process when empty).
    std::unique_ptr<QProcess> start(const QString &directory = QString(), const QString &outputFile = QString())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        if (!outputFile.isEmpty())
            process->setStandardOutputFile(outputFile);
        process->setWorkingDirectory(directory.isEmpty() ? work.path() : directory);
        process->start(QDir(testpaths::runDir()).filePath("Strivora"), QStringList());
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // True once a start in `directory` has created its recordings folder (it got the lock).
    static bool waitForFolders(const QString &directory)
    {
        QElapsedTimer waited;
        waited.start();
        while (!QDir(directory).exists("ExportAnimation") && waited.elapsed() < 10000)
            QThread::msleep(20);
        return QDir(directory).exists("ExportAnimation");
    }

    QTemporaryDir work;
    QTemporaryDir runtime;
    QProcessEnvironment env;
};
