#pragma once

#include "RecordingPrompter.h"
#include "TakeSamples.h"
#include "WorkingDirectory.h"

#include "animation/AnimationRename.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

// A scratch working folder with the program's resources and an empty "ExportAnimation/", where
// the tests write takes and their caches.
class FileDockFixture : public ::testing::Test
{
protected:
    FileDockFixture()
    {
        RecordingPrompter &prompter = RecordingPrompter::current();
        prompter.prompts.clear();
        prompter.answers.clear();
        prompter.paths.clear();
    }

    // A finished take of `frames` frames whose duration tail reads `duration`; `relative` is
    // a path under the working folder. Returns the absolute path.
    QString writeTake(const QString &relative, double duration, int frames = 3)
    {
        return write(relative, takesamples::takeBytes(takesamples::state(4, 3), frames, duration));
    }

    // A take whose writer died: whole frame records (frame i at i / 100 s) and no duration tail.
    QString writeCrashedTake(const QString &relative, int frames)
    {
        std::vector<std::uint8_t> bytes = takesamples::takeBytes(takesamples::state(4, 3), frames, 0.0);
        bytes.resize(bytes.size() - rawtake::durationSize);
        return write(relative, bytes);
    }

    QString writeFile(const QString &relative, const QByteArray &content)
    {
        const QString path = work.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(takesamples::writeFile(path, content.constData(), std::size_t(content.size())))
            << path.toStdString();
        return QDir::cleanPath(path);
    }

    static QString cacheOf(const QString &takePath) { return takePath.left(takePath.size() - 3) + "TRE"; }

    // Answers the rename dialog that is about to run modally: types `name` and confirms, or
    // cancels when `name` is null.
    static void answerRename(const QString &name)
    {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, name] {
            auto *dialog = qobject_cast<AnimationRename *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->deleteLater();
            if (name.isNull()) {
                dialog->findChild<QPushButton *>("PBTN_cancle")->click();
                return;
            }
            dialog->findChild<QLineEdit *>("LE_newFileName")->setText(name);
            dialog->findChild<QPushButton *>("PBTN_confirm")->click();
            // A refused name leaves the dialog open: end it, so that the test goes on to fail.
            if (dialog->isVisible())
                dialog->findChild<QPushButton *>("PBTN_cancle")->click();
        });
        poll->start(1);
    }

    WorkingDirectory work;

private:
    QString write(const QString &relative, const std::vector<std::uint8_t> &bytes)
    {
        return writeFile(relative, QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())));
    }
};
