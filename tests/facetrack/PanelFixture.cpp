/*
 * Runs a panel inside a temporary folder and lets tests drive and inspect it: find its widgets,
 * wait for its drawing, read the recordings it leaves. A test makes the panel after SetUp has
 * switched the working directory, feeds the shared camera state and then lets the event loop run.
 * Log capturing is separate: it replaces Qt's process-wide message handler with one that appends
 * to the active capture.
 */
#include "PanelFixture.h"

#include "facetrack/RenderBaseQt.h"
#include "facetrack/VMXManager.h"
#include "facetrack/VedioShower.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

namespace {
LogCapture *activeCapture = nullptr;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    activeCapture->append(message);
}
} // namespace

LogCapture::LogCapture()
{
    // The handler uses this pointer unchecked, so it is set before the handler goes in and cleared
    // only once the previous one is back.
    activeCapture = this;
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    activeCapture = nullptr;
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString &text) const
{
    // Lines match whole, not by substring, so contains() needs the exact logged text.
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_lines.count(text));
}

void LogCapture::append(const QString &line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines << line;
}

void PanelFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    // The recording paths below are relative, so they resolve inside the temporary folder from
    // here on.
    QDir::setCurrent(m_dir.path());
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("ExportAnimation")));
}

void PanelFixture::TearDown()
{
    // The panel is destroyed while its own folder is still the working directory.
    panel.reset();
    QDir::setCurrent(m_previousDir);
}

FaceTrackDlg &PanelFixture::makePanel(std::unique_ptr<FaceCameraRuntime> runtime, FaceTrackerFactory trackers)
{
    // The default tracker reads the fixture's camera state, whichever runtime was passed in.
    if (!trackers)
        trackers = ScriptedFaceTracker::factory(camera);
    panel = std::make_unique<FaceTrackDlg>(std::move(runtime), std::move(trackers), nullptr);
    return *panel;
}

FaceTrackDlg &PanelFixture::makeScriptedPanel()
{
    return makePanel(std::make_unique<ScriptedFaceCamera>(camera));
}

QToolButton *PanelFixture::button(const char *name) const
{
    auto *found = panel->findChild<QToolButton *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

RenderBaseQt *PanelFixture::renderer() const
{
    return panel->findChild<VMXManager *>()->renderer();
}

VedioShower *PanelFixture::liveView() const
{
    return panel->findChild<VedioShower *>(QStringLiteral("WndShower"));
}

bool PanelFixture::isTracking() const
{
    return renderer()->isTracking();
}

bool PanelFixture::waitForFrames(int count, int timeoutMs) const
{
    // Events are processed while waiting; false means the time ran out first.
    return QTest::qWaitFor([&] { return renderer()->framesDrawn() >= count; }, timeoutMs);
}

QStringList PanelFixture::recordings() const
{
    return QDir(QStringLiteral("ExportAnimation"))
        .entryList({QStringLiteral("*_actorFace.csv")}, QDir::Files, QDir::Name);
}

QByteArray PanelFixture::readRecording(const QString &name) const
{
    QFile file(QDir(QStringLiteral("ExportAnimation")).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

TrackedFace PanelFixture::face(const QRect &rect, std::vector<CameraLandmark> landmarks)
{
    TrackedFace face;
    face.userId = 7;
    face.boundingRect = rect;
    face.landmarks = std::move(landmarks);
    return face;
}

std::vector<CameraLandmark> PanelFixture::landmarkRow(int count, int confidence)
{
    std::vector<CameraLandmark> row;
    for (int i = 0; i < count; ++i)
        row.push_back({QPointF(100 + 10 * i, 200.5), confidence});
    return row;
}
