#pragma once

#include "ChildSanitizerLog.h"
#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

// Starts the staged program in a scratch working directory with its own runtime folder. In the
// ThreadSanitizer build a test fails on every report of the programs it started.
class ProgramProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid() && runtime.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        sanitizerLog.applyTo(env);
    }

    void TearDown() override { EXPECT_EQ(sanitizerLog.reports().toStdString(), ""); }

    // `outputFile`, `errorFile`: where its standard output and error go (read through the
    // process when empty).
    std::unique_ptr<QProcess> start(const QString &directory = QString(), const QString &outputFile = QString(),
                                    const QString &errorFile = QString())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        if (!outputFile.isEmpty())
            process->setStandardOutputFile(outputFile);
        if (!errorFile.isEmpty())
            process->setStandardErrorFile(errorFile);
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

    // Programs started from now on show their window on `display` and see the simulated router
    // with one suit that stands and then walks.
    void onWalkingSuit(const QString &display)
    {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.insert(QStringLiteral("USBSIM_SCRIPT"),
                   testpaths::sourceDir() + QStringLiteral("/tools/usbsim/simulated-walk.usbsim"));
    }

    // True once the file at `path` holds `text`, while `program` runs.
    static bool waitForOutput(const QProcess &program, const QString &path, const QByteArray &text)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000 && program.state() == QProcess::Running) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir work;
    QTemporaryDir runtime;
    ChildSanitizerLog sanitizerLog;
    QProcessEnvironment env;
};
