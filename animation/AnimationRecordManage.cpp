#include "animation/AnimationRecordManage.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "animation/AnimationRecordToRaw.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// The rings hold seconds of frames (one a repaint, every 10 ms at best): the record thread
// wakes this often and writes all that has come, rather than poll. Each wake-up costs CPU;
// queued calls (the end of a recording) still wake it at once.
constexpr std::chrono::milliseconds passInterval{20};

} // namespace

AnimationRecordManage::AnimationRecordManage(QObject *parent)
    : QObject(parent),
      m_rawWriter(std::make_unique<AnimationRecordToRaw>()),
      m_guiSide(std::make_unique<QObject>()),
      m_passTimer(new QTimer(this))
{
    AppContext::instance()->animationRecordToRaw = m_rawWriter.get();
    // Queued even while the recorder shares the caller's thread: the record loop never runs
    // inside startRecord or stopRecord.
    connect(this, &AnimationRecordManage::onStartRAWRecordSignal, this, &AnimationRecordManage::onStartRecordData,
            Qt::QueuedConnection);
    connect(this, &AnimationRecordManage::onEndRAWRecordSignal, this, &AnimationRecordManage::onEndRecordRAWData,
            Qt::QueuedConnection);
    m_passTimer->setInterval(passInterval);
    connect(m_passTimer, &QTimer::timeout, this, &AnimationRecordManage::onReadAnimationData);
    connect(m_rawWriter.get(), &AnimationRecordToRaw::recordWarning, this, &AnimationRecordManage::sigRecordWarning,
            Qt::DirectConnection);
}

AnimationRecordManage::~AnimationRecordManage()
{
    {
        std::lock_guard<std::mutex> lock(m_ringsMutex);
        m_acceptingFrames = false;
    }
    // What the rings still hold goes into the takes, which are then finished, never deleted.
    if (m_recording || m_finishing)
        onEndRecordRAWData();
    if (AppContext::instance()->animationRecordToRaw == m_rawWriter.get())
        AppContext::instance()->animationRecordToRaw = nullptr;
    m_rawWriter.reset();
}

void AnimationRecordManage::addConnection(const QWeakPointer<ModelConnection> &connection)
{
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    m_connectionList.append(connection);
}

void AnimationRecordManage::removeConnection(const QWeakPointer<ModelConnection> &connection)
{
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    m_connectionList.removeOne(connection);
}

QList<QWeakPointer<ModelConnection>> AnimationRecordManage::connections() const
{
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    return m_connectionList;
}

FrameRingBuffer *AnimationRecordManage::getActorBuffer(ActorModel *actor)
{
    std::lock_guard<std::mutex> lock(m_ringsMutex);
    if (!m_acceptingFrames)
        return nullptr;
    const auto it = m_rings.find(actor);
    return it == m_rings.end() ? nullptr : it->second.get();
}

osg::ref_ptr<ActorModel> AnimationRecordManage::calibratedActor(const QWeakPointer<ModelConnection> &weak, int mode)
{
    const QSharedPointer<ModelConnection> connection = weak.toStrongRef();
    if (!connection || connection->getMode() != mode)
        return nullptr;
    osg::ref_ptr<ActorModel> actor = connection->getActorModel();
    return actor && actor->calibrated() != 0 ? actor : nullptr;
}

osg::ref_ptr<ActorModel> AnimationRecordManage::calibratedActor(const QWeakPointer<ModelConnection> &weak)
{
    // Ignored frames (mode 0) leave the actor standing; raw frames feed a calibration, whose
    // actor does not move until it ends: a take of either would hold nothing of the performer.
    for (const int mode : {ModelConnection::Bone, ModelConnection::BoneAlso}) {
        if (osg::ref_ptr<ActorModel> actor = calibratedActor(weak, mode))
            return actor;
    }
    return nullptr;
}

bool AnimationRecordManage::hasCalibratedActor() const
{
    const QList<QWeakPointer<ModelConnection>> list = connections();
    return std::any_of(list.begin(), list.end(),
                       [](const QWeakPointer<ModelConnection> &weak) { return bool(calibratedActor(weak)); });
}

QString AnimationRecordManage::startRefusal() const
{
    if (hasCalibratedActor())
        return QString();
    const QList<QWeakPointer<ModelConnection>> list = connections();
    const bool calibrating = std::any_of(list.begin(), list.end(), [](const QWeakPointer<ModelConnection> &weak) {
        return bool(calibratedActor(weak, ModelConnection::Raw));
    });
    return calibrating ? QStringLiteral("正在校准中，请等待校准执行完成，再开始录制!") : QString();
}

void AnimationRecordManage::startRecord()
{
    if (m_recording)
        return;
    emit sigRecordChecked(true);
    if (m_finishing) {
        m_startPending = true;
        return;
    }
    bool started = false;
    for (const QWeakPointer<ModelConnection> &weak : connections()) {
        const osg::ref_ptr<ActorModel> actor = calibratedActor(weak);
        if (!actor || !m_rawWriter->createRawFile(actor.get()))
            continue;
        {
            std::lock_guard<std::mutex> lock(m_ringsMutex);
            m_rings[actor.get()] = std::make_unique<FrameRingBuffer>();
        }
        if (const osg::ref_ptr<ActorModelCallback> callback = actor->getCallback())
            callback->setRecordFlag(1);
        started = true;
    }
    if (!started)
        return;
    {
        std::lock_guard<std::mutex> lock(m_ringsMutex);
        m_acceptingFrames = true;
    }
    ++m_session;
    m_recording = true;
    emit onStartRAWRecordSignal();
}

void AnimationRecordManage::stopRecord()
{
    if (m_startPending) {
        m_startPending = false;
        emit sigRecordChecked(false);
        return;
    }
    if (!m_recording)
        return;
    emit sigRecordChecked(false);
    for (const QWeakPointer<ModelConnection> &weak : connections()) {
        const QSharedPointer<ModelConnection> connection = weak.toStrongRef();
        const osg::ref_ptr<ActorModel> actor = connection ? connection->getActorModel() : nullptr;
        if (const osg::ref_ptr<ActorModelCallback> callback = actor ? actor->getCallback() : nullptr)
            callback->setRecordFlag(0);
    }
    {
        std::lock_guard<std::mutex> lock(m_ringsMutex);
        m_acceptingFrames = false;
    }
    m_recording = false;
    m_finishing = true;
    emit onEndRAWRecordSignal();
}

void AnimationRecordManage::finishRecording()
{
    m_startPending = false;
    stopRecord();
    if (!m_finishing)
        return;
    QThread *recordThread = thread();
    if (recordThread == QThread::currentThread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    else if (recordThread != nullptr && recordThread->isRunning())
        QMetaObject::invokeMethod(
            this, [] {}, Qt::BlockingQueuedConnection); // after the end of the recording
    else
        onEndRecordRAWData(); // nothing else will run it
    m_finishing = false;
}

std::vector<AnimationRecordManage::Recorded> AnimationRecordManage::recordedActors() const
{
    std::lock_guard<std::mutex> lock(m_ringsMutex);
    std::vector<Recorded> list;
    for (const auto &[actor, ring] : m_rings)
        list.push_back({actor, ring.get()});
    return list;
}

void AnimationRecordManage::onStartRecordData()
{
    m_recorded = recordedActors();
    m_loopSession = m_session;
    m_stopRequested = false;
    m_passTimer->start();
}

void AnimationRecordManage::onReadAnimationData()
{
    for (const Recorded &actor : m_recorded) {
        while (writeNext(actor)) {
        }
    }
    m_rawWriter->flushRawFiles();
    // Every take stopped by a failed write (a full disk): nothing is recorded any more, and the
    // window must not go on showing a recording.
    if (!m_recorded.empty() && !m_rawWriter->hasOpenTakes())
        requestStop();
}

bool AnimationRecordManage::writeNext(const Recorded &actor)
{
    FrameRingBuffer &ring = *actor.ring;
    if (!ring.headerWritten) {
        if (!ring.stateSaved() || !ring.forcedContactCopied())
            return false;
        SolverState state;
        ring.savedState(state.values, state.flags);
        m_rawWriter->onWriteConvertBasicDataToFile(actor.actor, state.values, state.flags);
        m_rawWriter->onWriteFrameAmendDataToFile(actor.actor, ring.forcedContact());
        ring.headerWritten = true;
    }
    if (!ring.pop(m_frame))
        return false;
    m_frame.time -= ring.firstFrameTime();
    if (m_frame.time > recordLimitSeconds) {
        requestStop();
        return true;
    }
    if (m_frame.time - m_lastReportedSecond >= 1.0) {
        emit onRecordTime(int(m_frame.time));
        m_lastReportedSecond = m_frame.time;
    }
    m_rawWriter->onWriteBoneDataToFile(actor.actor, m_frame);
    return true;
}

void AnimationRecordManage::requestStop()
{
    if (m_stopRequested)
        return;
    m_stopRequested = true;
    // The GUI thread stops as the user does, so no update callback pushes into a ring that is
    // about to go; frames past the limit are not written meanwhile.
    const int stopping = m_loopSession;
    QMetaObject::invokeMethod(
        m_guiSide.get(),
        [this, stopping] {
            if (m_session == stopping && m_recording)
                stopRecord();
        },
        Qt::QueuedConnection);
}

void AnimationRecordManage::onEndRecordRAWData()
{
    m_passTimer->stop();
    // The frames pushed before the stop are part of the take; a reader that fell a whole ring
    // behind has lost some, which the user learns.
    m_recorded = recordedActors();
    onReadAnimationData();
    for (const Recorded &actor : m_recorded) {
        if (const int dropped = actor.ring->droppedFrames()) {
            const QString message = QStringLiteral("录制 %1 丢失了 %2 帧：录制线程没有跟上。")
                                        .arg(QFileInfo(m_rawWriter->pathOf(actor.actor)).fileName())
                                        .arg(dropped);
            std::printf("[WARN]%s\r\n", message.toLocal8Bit().constData());
            emit sigRecordWarning(message);
        }
    }
    m_recorded.clear();
    m_rawWriter->finishRawFiles();
    {
        std::lock_guard<std::mutex> lock(m_ringsMutex);
        m_rings.clear();
    }
    m_lastReportedSecond = 0.0;
    QMetaObject::invokeMethod(
        m_guiSide.get(), [this] { onRecordingFinished(); }, Qt::QueuedConnection);
}

void AnimationRecordManage::onRecordingFinished()
{
    m_finishing = false;
    if (m_startPending) {
        m_startPending = false;
        startRecord();
    }
}
