#pragma once

#include "ActorFixture.h"
#include "TestPaths.h"
#include "TestRig.h"

#include "actor/ActorModel.h"
#include "actor/LiveActor.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationRecordToRaw.h"
#include "animation/RawTakeFormat.h"
#include "animation/Take.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// Calibrated live actors on the test rig, a test clock, and a recorder writing into
// "./ExportAnimation/" of a fresh working folder. The recorder stays on the test thread, where
// its queued work runs only when runQueued() says so and its passes only by pass(), unless a
// test gives it a record thread of its own.
class RecorderFixture : public ::testing::Test
{
protected:
    struct Announcement
    {
        QString path;
        double duration;
    };

    RecorderFixture()
    {
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
        recorder = std::make_unique<AnimationRecordManage>();
        // Direct: the record thread's signals are collected where they are emitted.
        QObject::connect(
            recorder->writer(), &AnimationRecordToRaw::sendAnimationName, recorder->writer(),
            [this](const QString &path, double duration) {
                std::lock_guard<std::mutex> lock(signalsMutex);
                announced.push_back({path, duration});
            },
            Qt::DirectConnection);
        QObject::connect(
            recorder.get(), &AnimationRecordManage::sigRecordWarning, recorder.get(),
            [this](const QString &message) {
                std::lock_guard<std::mutex> lock(signalsMutex);
                warnings.push_back(message);
            },
            Qt::DirectConnection);
        QObject::connect(
            recorder.get(), &AnimationRecordManage::onRecordTime, recorder.get(),
            [this](int seconds) {
                std::lock_guard<std::mutex> lock(signalsMutex);
                recordTimes.push_back(seconds);
            },
            Qt::DirectConnection);
        QObject::connect(
            recorder.get(), &AnimationRecordManage::sigRecordChecked, recorder.get(),
            [this](bool checked) { recordChecked.push_back(checked); }, Qt::DirectConnection);
    }

    ~RecorderFixture() override
    {
        if (recordThread.isRunning()) {
            recorder->finishRecording();
            recordThread.quit();
            recordThread.wait();
        }
        recorder.reset();
        actors.clear();
        QDir::setCurrent(previousFolder);
    }

    ::LiveActor &addActor(uint32_t suit, bool calibrated = true)
    {
        QString error;
        std::unique_ptr<::LiveActor> live = ::LiveActor::create(
            *templateModel, suit, testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"),
            ActorPublishers(nullptr, nullptr, recorder.get(), nullptr), &error);
        if (!live)
            throw std::runtime_error("no live actor: " + error.toStdString());
        live->start();
        live->actor().setCalibrated(calibrated ? 1 : 0);
        recorder->addConnection(live->actor().getConnection());
        actors.push_back(std::move(live));
        return *actors.back();
    }

    // One scene update of every actor, 10 ms after the previous one.
    void update()
    {
        clock.advanceMs(10.0);
        ++frameNumber;
        for (const std::unique_ptr<::LiveActor> &live : actors)
            live->update(frameNumber);
    }

    void pass() { recorder->onReadAnimationData(); }

    // Starts a recording and writes its first frame: the record thread's start, the update that
    // only saves the solver state, the first frame and a pass.
    void startWithFirstFrame()
    {
        recorder->startRecord();
        runQueued();
        update();
        update();
        pass();
    }

    // The queued calls of the recorder and to the GUI side, posted ones included.
    void runQueued()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents();
    }

    void useRecordThread()
    {
        recorder->moveToThread(&recordThread);
        recordThread.start();
    }

    std::vector<Announcement> announcements()
    {
        std::lock_guard<std::mutex> lock(signalsMutex);
        return announced;
    }

    QStringList takeFiles() const
    {
        return QDir(QStringLiteral("ExportAnimation")).entryList({QStringLiteral("*.RAW")}, QDir::Files, QDir::Name);
    }

    static Take read(const QString &path)
    {
        Take take;
        takeio::ReadError error;
        EXPECT_TRUE(take.readRecording(path.toStdString(), error)) << path.toStdString() << ": " << error.message;
        return take;
    }

    static void expectInOrder(const KeyFrameList &frames)
    {
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_LT(frames[i - 1].time, frames[i].time) << "frame " << i;
    }

    QTemporaryDir folder;
    QString previousFolder;
    testrig::ManualClock clock;
    osg::ref_ptr<osg::MatrixTransform> templateModel = testrig::buildTemplate();
    std::unique_ptr<AnimationRecordManage> recorder;
    QThread recordThread;
    std::vector<std::unique_ptr<::LiveActor>> actors;
    unsigned frameNumber = 0;

    std::mutex signalsMutex;
    std::vector<Announcement> announced;
    QStringList warnings;
    std::vector<int> recordTimes;
    std::vector<bool> recordChecked;
};
