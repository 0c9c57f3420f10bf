#include "CalibrationProcedure.h"

#include "setup/timerMainThread.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/FootTrackBuffer.h"
#include "actor/solver/PositionSolver.h"
#include "device/CaliTypeDef.h"
#include "platform/TickCount.h"

namespace {

// isCalibratedStatus() recognises a calibrated actor by comparing with these two texts exactly, so
// a status that is worded differently does not count.
const QString calibrated = QStringLiteral("已校准");
const QString calibratedDisturbed = QStringLiteral("已校准（校准时存在异常节点）");
// runPoseStep() tests for offsets of exactly 0 and 1000 ms, so the step must divide 1000 and
// poseSpacingMs, and the wait given to start() must be a multiple of it. With a wait of 3020 the
// offsets would run 30, 80, 130 and so on, and no pose would ever be closed.
constexpr int stepMs = 50;
constexpr int poseSpacingMs = 4000; // a pose's second, then a countdown of three

// The separator follows each number, the last included: nodes 3 and 7 with "," give "3,7," after
// the title. An empty list gives the title alone.
QString positionList(const QString &title, const std::vector<int> &nodes, const QString &separator)
{
    QString text = title;
    for (int node : nodes)
        text += QString::number(node) + separator;
    return text;
}

} // namespace

CalibrationProcedure::CalibrationProcedure(timerMainThread &timers, ItemLookup items, CalibrationSender sender)
    : m_timers(timers), m_items(std::move(items)), m_sender(std::move(sender))
{
}

CalibrationProcedure::~CalibrationProcedure() = default;

bool CalibrationProcedure::isCalibratedStatus(const QString &status)
{
    return status == calibrated || status == calibratedDisturbed;
}

// Refused during a run, as is setArmChosen(), because poseSequence() reads both choices at every
// step; a change midway would shift which pose the elapsed time stands for.
bool CalibrationProcedure::setBodyChosen(bool chosen)
{
    if (calibrating)
        return false;
    bodyChosen = chosen;
    return true;
}

bool CalibrationProcedure::setArmChosen(bool chosen)
{
    if (calibrating)
        return false;
    armChosen = chosen;
    return true;
}

// Gives null when there is no lookup, no item for the suit, or the item's connection has gone.
// Callers look it up afresh at each use, since the connection can disappear during a run.
QSharedPointer<ModelConnection> CalibrationProcedure::connectionOf(uint32_t suitNumber) const
{
    const QSharedPointer<ActorItem> item = m_items ? m_items(suitNumber) : nullptr;
    return item ? item->getConnection().toStrongRef() : nullptr;
}

QList<ModelConnection::Entry *> CalibrationProcedure::currentEntries() const
{
    const QSharedPointer<ModelConnection> connection = connectionOf(m_suitNumber);
    return connection ? connection->getEntries() : QList<ModelConnection::Entry *>();
}

// All refusals come before the first change, so a refused start leaves the actor, the connection
// and a calibration already running as they were.
CalibrationProcedure::Refusal CalibrationProcedure::start(uint32_t suitNumber, const osg::ref_ptr<ActorModel> &actor,
                                                          int wait)
{
    if (!actor)
        return Refusal::NoConnection;
    if (armChosen && !bodyChosen && !actor->calibrated())
        return Refusal::ArmsBeforeBody;
    if (!bodyChosen && !armChosen)
        return Refusal::NothingChosen;
    const QSharedPointer<ModelConnection> connection = connectionOf(suitNumber);
    if (!connection)
        return Refusal::NoConnection;
    if (calibrating)
        return Refusal::AlreadyCalibrating;

    m_suitNumber = suitNumber;
    m_actor = actor;
    waitMs = wait;
    // Must come before setMode(Raw) and after m_actor is set: the snapshot records the mode to
    // return to and reads the arm poses from m_actor.
    m_snapshot = takeSnapshot(*connection);
    m_actor->clearRawFrames(m_suitNumber);
    connection->setMode(ModelConnection::Raw);
    if (const osg::ref_ptr<ActorModelCallback> callback = m_actor->getCallback())
        callback->setDisabled(1);
    if (FootTrackBuffer *tracks = m_actor->footTracks())
        tracks->clear();
    // Zeroes startTick and tickLow, so it has to precede the body branch below, which sets them.
    resetCalibrationState();
    // Each calibration asks afresh which nodes have entered it: flags of an earlier run or of
    // another suit would have nodes of no concern asked again.
    enteredFlags.clear();
    m_commandsSent = false;
    m_framesSeen = false;
    m_nodeEntered = false;

    if (bodyChosen) {
        m_actor->solver()->needInit = true;
        // Bone lengths are computed once per connection; the flag makes later calibrations skip
        // this.
        if (!connection->boneLengthsDone) {
            m_actor->computeBoneLength();
            connection->boneLengthsDone = 1;
            connection->refreshBoneMatrices();
        }
        startTick = uint32_t(TickCount::nowMs());
        // Only the low 16 bits fit the payload field: a tick of 70000 becomes 4464.
        tickLow = uint16_t(TickCount::nowMs() & 0xFFFFu);
        // The send stands before the ||, so all three are made; the other way round, the first
        // success would skip the rest. One success is enough for m_commandsSent.
        for (int send = 0; send < 3; ++send)
            m_commandsSent = sendCalibration(startTick) || m_commandsSent;
        statusTimerId = m_timers.addTimer(stepMs, 3000);
        setPicturedPose(Pose::Z);
    } else {
        setPicturedPose(Pose::T);
    }

    calibrating = true;
    setStatus(QStringLiteral("校准中..."));
    setCue({Cue::Countdown, waitMs / 1000, Pose::Z, QString()});
    mainTimerId = m_timers.addTimer(stepMs, 0);
    return Refusal::None;
}

bool CalibrationProcedure::sendCalibration(uint32_t sendTick)
{
    _cali_TypeDef payload{};
    payload.tickLow = tickLow;
    payload.waitMs = uint16_t(waitMs);
    payload.spanMs = 1000;
    payload.endMs = uint16_t(waitMs + 6000);
    payload.startTick = startTick;
    payload.sendTick = sendTick;
    return m_sender && m_sender(m_suitNumber, payload) >= 0;
}

void CalibrationProcedure::resetCalibrationState()
{
    for (const Pose pose : {Pose::Z, Pose::I, Pose::T, Pose::S})
        setProgress(pose, 0);
    tickCount = 0;
    startTick = 0;
    tickLow = 0;
    m_samples.clear();
}

void CalibrationProcedure::onTimer(int id)
{
    if (id == mainTimerId)
        step();
    else if (id == statusTimerId)
        checkStatus();
}

// The order is the order of performance, body before arms. It is never empty during a run, since
// start() refuses when nothing is chosen; runPoseStep() relies on that when it calls back().
std::vector<CalibrationProcedure::Pose> CalibrationProcedure::poseSequence() const
{
    std::vector<Pose> poses;
    if (bodyChosen)
        poses.insert(poses.end(), {Pose::Z, Pose::I});
    if (armChosen)
        poses.insert(poses.end(), {Pose::T, Pose::S});
    return poses;
}

void CalibrationProcedure::step()
{
    if (!calibrating)
        return;
    ++tickCount;
    // Time is counted in timer steps, not read from the clock, so a late tick delays the poses but
    // never skips an offset. With a wait of 3000, the countdown shows 3 up to 950 ms, 2 from 1000
    // and 1 from 2000, and the first pose begins at 3000.
    const int t = stepMs * tickCount;
    if (t < waitMs) {
        setCue({Cue::Countdown, waitMs / 1000 - t / 1000, Pose::Z, QString()});
        return;
    }
    // Arm calibration alone waits for a calibrated actor at every step.
    if (!bodyChosen && !m_actor->calibrated())
        return;
    runPoseStep(t - waitMs);
}

// Pose k owns [4000 k, 4000 k + 1000]: its label, its window, its end; a countdown of 3, 2, 1
// fills the three seconds to the next label.
void CalibrationProcedure::runPoseStep(int t)
{
    const std::vector<Pose> poses = poseSequence();
    const int k = t / poseSpacingMs;
    const int within = t % poseSpacingMs;
    // Body alone has two poses, so k is 1 and the run finishes at 5050; with the arms as well it
    // finishes at 13050. The last pose is thus followed by no countdown.
    if (k >= int(poses.size()) || (k == int(poses.size()) - 1 && within > 1000)) {
        // The first step after the last pose's end.
        setProgress(poses.back(), 100);
        m_actor->updateAutoStandard(armChosen ? 1 : 0);
        finishCalibration();
        return;
    }
    const Pose pose = poses[std::size_t(k)];
    if (within == 0) {
        setCue({Cue::PoseName, 0, pose, QString()});
    } else if (within < 1000) {
        // 1000 ms make 100 percent, so each step adds 5. Samples are taken from 40 to 70 percent,
        // that is at 400, 450 and so on to 700: seven times per pose, away from the movement at
        // its start and end.
        const int percent = within / 10;
        setProgress(pose, percent);
        if (percent >= 40 && percent <= 70)
            samplePose(pose);
    } else if (within == 1000) {
        setProgress(pose, 100);
        endPose(pose);
    } else {
        // At 1050 this gives 3 - 0 = 3, at 2000 it gives 2, and from 3000 to 3950 it gives 1.
        setCue({Cue::Countdown, 3 - (within - 1000) / 1000, Pose::Z, QString()});
    }
}

// Evaluates the samples of the pose just held, drops those the next pose must not see, and shows
// the picture of the next pose already during the countdown to it.
void CalibrationProcedure::endPose(Pose pose)
{
    switch (pose) {
    case Pose::Z:
        finishZPose();
        m_samples.clearVectors();
        setPicturedPose(Pose::I);
        break;
    case Pose::I:
        finishIPose();
        m_samples.clearVectors();
        setPicturedPose(Pose::T);
        break;
    case Pose::T:
        finishTPose();
        // After a body calibration the S pose falls back on a node's T sample.
        if (!bodyChosen)
            m_samples.clearQuats();
        setPicturedPose(Pose::S);
        break;
    case Pose::S:
        finishSPose();
        if (!bodyChosen)
            m_samples.clearQuats();
        setPicturedPose(std::nullopt);
        break;
    }
}

// Fills frameBuffer, at most to its size, and returns how many frames are valid; entries beyond
// that are left from earlier calls. m_framesSeen stays set once any frame has come, and
// failureText() asks for it at the end.
int CalibrationProcedure::copyFrames()
{
    int count = 0;
    m_actor->copyRawFrames(m_suitNumber, frameBuffer.data(), int(frameBuffer.size()), count);
    m_framesSeen = m_framesSeen || count > 0;
    return count;
}

// Besides collecting samples this notes whether any node has entered calibration, so the final
// check does not depend on the status timer alone.
void CalibrationProcedure::samplePose(Pose pose)
{
    const int count = copyFrames();
    for (int k = 0; k < count; ++k) {
        m_samples.addSample(pose, frameBuffer[std::size_t(k)]);
        m_nodeEntered = m_nodeEntered || frameBuffer[std::size_t(k)].calibrating != 0;
    }
    reportDisturbedNodes();
}

void CalibrationProcedure::checkStatus()
{
    if (!calibrating)
        return;
    const int count = copyFrames();
    for (int k = 0; k < count; ++k) {
        const SensorFrame &frame = frameBuffer[std::size_t(k)];
        // Keyed by the whole package word, so a later frame with the same word replaces the
        // earlier flag.
        enteredFlags[uint32_t(frame.packageWord)] = frame.calibrating; // a copy: the packed field is misaligned
        m_nodeEntered = m_nodeEntered || frame.calibrating != 0;
    }
    std::vector<int> waiting;
    // The low six bits of the word are the node number shown to the user: 0x145 gives 5. A node
    // that has sent no frame is not in the map and so is not listed.
    for (const auto &[packageWord, entered] : enteredFlags)
        if (entered == 0)
            waiting.push_back(int(packageWord & 0x3Fu));
    if (!waiting.empty()) {
        const uint32_t now = uint32_t(TickCount::nowMs());
        // The commands go to the whole suit, not to the waiting nodes alone, and keep the run's
        // original start tick, so nodes joining late get the same schedule.
        for (int send = 0; send < 3; ++send)
            sendCalibration(now);
    }
    setStatus(positionList(QStringLiteral("未进入校准节点："), waiting, QStringLiteral(",")));
}

// Returns the number of disturbed nodes, which finishCalibration() uses to choose the final text.
// With none, the status is left alone.
int CalibrationProcedure::reportDisturbedNodes()
{
    const std::vector<int> disturbed = m_samples.disturbedNodes();
    if (!disturbed.empty())
        setStatus(positionList(QStringLiteral("受干扰节点："), disturbed, QStringLiteral(";")));
    return int(disturbed.size());
}

void CalibrationProcedure::finishZPose()
{
    m_samples.finishZPose(currentEntries());
}

void CalibrationProcedure::finishIPose()
{
    const QSharedPointer<ModelConnection> connection = connectionOf(m_suitNumber);
    // Without a connection there are no entries to receive the result, so the collected rotations
    // are dropped.
    if (!connection) {
        m_samples.clearQuats();
        return;
    }
    // Held until the function returns, so the entries stay locked while the result is worked out.
    const std::lock_guard<std::mutex> lock(*connection->entryMutex());
    m_samples.finishIPose(connection->getEntries());
}

// Shared by the T and S poses, which differ only in where the result goes. Without a result the
// actor keeps the arm rotations it had.
std::optional<ArmPose> CalibrationProcedure::computeArmPoseQuats()
{
    const QSharedPointer<ModelConnection> connection = connectionOf(m_suitNumber);
    if (!connection)
        return std::nullopt;
    return m_samples.computeArmPoseQuats(connection->getEntries());
}

void CalibrationProcedure::finishTPose()
{
    if (const std::optional<ArmPose> pose = computeArmPoseQuats())
        m_actor->setTPoseArmQuats(*pose);
}

void CalibrationProcedure::finishSPose()
{
    if (const std::optional<ArmPose> pose = computeArmPoseQuats())
        m_actor->setSPoseArmQuats(*pose);
}

// Tests causes in the order they occur, so the earliest is named: commands not sent, then no
// frames, then no node entered. The first and last apply to a body calibration only, because arms
// alone send no commands. An empty text means success.
QString CalibrationProcedure::failureText() const
{
    if (bodyChosen && !m_commandsSent)
        return QStringLiteral("校准失败：校准命令未能发送到节点");
    if (!m_framesSeen)
        return QStringLiteral("校准失败：未收到节点数据");
    if (bodyChosen && !m_nodeEntered)
        return QStringLiteral("校准失败：节点未进入校准");
    return QString();
}

void CalibrationProcedure::finishCalibration()
{
    m_timers.removeTimer(mainTimerId);
    m_timers.removeTimer(statusTimerId);
    const int disturbed = reportDisturbedNodes();
    const QSharedPointer<ActorItem> item = m_items ? m_items(m_suitNumber) : nullptr;
    const QSharedPointer<ModelConnection> connection = item ? item->getConnection().toStrongRef() : nullptr;
    setPicturedPose(std::nullopt);

    const QString failure = failureText();
    if (!failure.isEmpty()) {
        // The actor goes back to the calibration it had; a failed run changes nothing. The
        // reason goes where the countdown was, and no pose counts as taken.
        setStatus(failure);
        setCue({Cue::Failed, 0, Pose::Z, failure});
        for (const Pose pose : {Pose::Z, Pose::I, Pose::T, Pose::S})
            setProgress(pose, 0);
        // An actor calibrated earlier keeps its item's status, since that calibration still holds
        // after the restore.
        if (item && !m_actor->calibrated())
            item->setStatus(failure);
        if (connection)
            restoreSnapshot(connection);
        // Cleared last, here and on success, so a slot called directly by the signals above cannot
        // start another run before this one is wound up.
        calibrating = false;
        return;
    }

    const QString status = disturbed > 0 ? calibratedDisturbed : calibrated;
    setStatus(status);
    if (item)
        item->setStatus(status);
    setCue({Cue::Calibrated, 0, Pose::Z, QString()});
    // Set before succeeded() is emitted, so its receivers already find the actor calibrated. The
    // new animation and the return to Bone mode follow after it.
    m_actor->setCalibrated(1);
    emit succeeded();
    if (connection) {
        // Keys of the new animation only once it exists.
        m_actor->startNewAnimation(connection.toWeakRef());
        connection->setMode(ModelConnection::Bone);
    }
    calibrating = false;
}

CalibrationProcedure::Snapshot CalibrationProcedure::takeSnapshot(const ModelConnection &connection) const
{
    Snapshot taken;
    taken.mode = connection.getMode();
    // Keeps the entries from changing while their rotations are copied. They are saved in list
    // order without an identity, which is why restoreSnapshot() matches them by position.
    const std::lock_guard<std::mutex> lock(*connection.entryMutex());
    for (const ModelConnection::Entry *entry : connection.getEntries())
        taken.entries.push_back(
            {entry->zPoseVector, entry->iPoseVector, entry->poseReading, entry->fileRotation, entry->coordConversion});
    taken.tPose = m_actor->tPoseArmQuats();
    taken.sPose = m_actor->sPoseArmQuats();
    return taken;
}

void CalibrationProcedure::restoreSnapshot(const QSharedPointer<ModelConnection> &connection)
{
    {
        const std::lock_guard<std::mutex> lock(*connection->entryMutex());
        const QList<ModelConnection::Entry *> entries = connection->getEntries();
        // Stops at the shorter of the two lists, so entries added since the snapshot keep their
        // present values.
        for (int k = 0; k < entries.size() && std::size_t(k) < m_snapshot.entries.size(); ++k) {
            const Snapshot::EntryRotations &saved = m_snapshot.entries[std::size_t(k)];
            ModelConnection::Entry &entry = *entries[k];
            entry.zPoseVector = saved.zPoseVector;
            entry.iPoseVector = saved.iPoseVector;
            entry.poseReading = saved.poseReading;
            entry.fileRotation = saved.fileRotation;
            entry.coordConversion = saved.coordConversion;
        }
    }
    // The entry lock was released with the block above, so it is not held during these calls on
    // the actor and the connection.
    m_actor->setTPoseArmQuats(m_snapshot.tPose);
    m_actor->setSPoseArmQuats(m_snapshot.sPose);
    // Only a connection that was in Bone mode gets a new animation, and, as on success, before the
    // mode is set.
    if (m_snapshot.mode == ModelConnection::Bone)
        m_actor->startNewAnimation(connection.toWeakRef());
    connection->setMode(m_snapshot.mode);
}

void CalibrationProcedure::setCue(const Cue &cue)
{
    // The value is stored before the signal goes out, so a receiver that asks this object finds
    // the new one. The three setters below keep the same order.
    m_cue = cue;
    emit cueChanged(m_cue);
}

void CalibrationProcedure::setProgress(Pose pose, int percent)
{
    m_progress[pose] = percent;
    emit progressChanged(pose, percent);
}

void CalibrationProcedure::setPicturedPose(std::optional<Pose> pose)
{
    m_picturedPose = pose;
    emit picturedPoseChanged(pose);
}

void CalibrationProcedure::setStatus(const QString &status)
{
    m_status = status;
    emit statusChanged(m_status);
}
