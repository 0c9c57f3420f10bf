#pragma once

#include "ScriptedFaceCamera.h"

#include "facetrack/FaceTrackDlg.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

class QToolButton;
class RenderBaseQt;
class VedioShower;

// Collects the debug log while it lives, from whichever thread writes it.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    bool contains(const QString &text) const;
    int count(const QString &text) const;
    void append(const QString &line);

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A panel run in a working folder of its own, holding the recording folder that the program
// creates at start-up; by default its camera is a scripted one.
class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A panel on `runtime` whose faces the scripted tracker finds, unless `trackers` is given.
    FaceTrackDlg &makePanel(std::unique_ptr<FaceCameraRuntime> runtime, FaceTrackerFactory trackers = nullptr);
    FaceTrackDlg &makeScriptedPanel();

    QToolButton *button(const char *name) const;
    RenderBaseQt *renderer() const;
    VedioShower *liveView() const;
    bool isTracking() const;
    // Lets the event loop run until the live view has drawn `count` pictures since the panel
    // was made.
    bool waitForFrames(int count, int timeoutMs = 5000) const;

    // The landmark files in the recording folder, oldest name first.
    QStringList recordings() const;
    QByteArray readRecording(const QString &name) const;

    // A face with a rectangle and the given landmarks.
    static TrackedFace face(const QRect &rect, std::vector<CameraLandmark> landmarks);
    // `count` tracked landmarks along a row, 10 pixels apart.
    static std::vector<CameraLandmark> landmarkRow(int count, int confidence = 100);

    std::shared_ptr<ScriptedCamera> camera = std::make_shared<ScriptedCamera>();
    std::unique_ptr<FaceTrackDlg> panel;

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};
