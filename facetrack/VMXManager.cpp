/*
 * Connects the panel, the camera runtime, the renderer and the recorder. The panel supplies the
 * selected index and the record flag, which are read afresh whenever needed, and the index is
 * looked up in the camera list of the latest query. The renderer calls back here to open the
 * camera, get a tracker and pass on landmarks, so the dialog must be bound before tracking starts.
 */
#include "VMXManager.h"

#include "facetrack/FaceTrackDlg.h"
#include "facetrack/RenderBaseQt.h"
#include "facetrack/VedioShower.h"
#include "facetrack/camera/FaceCameraSession.h"

VMXManager::VMXManager(std::unique_ptr<FaceCameraRuntime> runtime, FaceTrackerFactory trackers, QObject *parent)
    : QObject(parent), m_runtime(std::move(runtime)), m_trackers(std::move(trackers))
{
}

VMXManager::~VMXManager() = default;

// The panel must already contain its live view under this object name, since the result is used
// directly.
void VMXManager::bindDialog(FaceTrackDlg *dialog)
{
    m_dialog = dialog;
    m_renderer = std::make_unique<RenderBaseQt>();
    m_renderer->setManager(this);
    m_liveView = dialog->findChild<VedioShower *>(QStringLiteral("WndShower"));
    m_liveView->setRender(m_renderer.get());
}

QStringList VMXManager::queryDeviceList()
{
    m_cameras.clear();
    QStringList names;
    if (!m_runtime)
        return names;
    m_cameras = m_runtime->cameras();
    for (const FaceCameraInfo &camera : m_cameras)
        names << camera.name;
    return names;
}

QString VMXManager::noCameraText() const
{
    return m_runtime ? m_runtime->noCameraText() : FaceCameraRuntime::noCameraFound();
}

std::optional<FaceCameraInfo> VMXManager::deviceInfoAt() const
{
    const int index = m_dialog ? m_dialog->currentDeviceIndex() : -1;
    // The panel's index is checked against the latest list: with two cameras only 0 and 1 pass,
    // and -1 stands for no selection.
    if (index < 0 || index >= int(m_cameras.size()))
        return std::nullopt;
    return m_cameras[size_t(index)];
}

bool VMXManager::hasSelectedDevice() const
{
    return m_dialog && !m_dialog->currentDeviceName().isEmpty();
}

FaceCameraOpening VMXManager::openSelectedDevice()
{
    const std::optional<FaceCameraInfo> camera = deviceInfoAt();
    if (!m_runtime || !camera)
        return {nullptr, noCameraText()};
    return m_runtime->open(*camera);
}

std::unique_ptr<FaceTracker> VMXManager::createTracker() const
{
    return m_trackers();
}

void VMXManager::recordLandmarks(const LandmarkFrame &points)
{
    // The flag is checked per face, so switching it off closes the file only when the next
    // landmarks arrive.
    if (!m_dialog || !m_dialog->isRecord()) {
        m_recorder.close();
        return;
    }
    m_recorder.record(points);
}

bool VMXManager::onStarTrackFace()
{
    // Repainting begins only after a successful start; on failure the renderer's notice holds the
    // reason.
    if (!m_renderer->onStartCapture())
        return false;
    m_liveView->startRepaint();
    return true;
}

void VMXManager::onStopTracking()
{
    m_renderer->onStopUpdate();
    m_liveView->stopRepaint();
}
