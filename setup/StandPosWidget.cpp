#include "StandPosWidget.h"

#include "setup/ActorListDock.h"
#include "setup/PlaceholderSuit.h"
#include "setup/CalibrationWait.h"
#include "setup/timerMainThread.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/AppContext.h"
#include "actor/FootTrackBuffer.h"
#include "actor/solver/PositionSolver.h"
#include "animation/AnimationRecordManage.h"
#include "device/CaliTypeDef.h"
#include "device/dvusb.h"
#include "platform/Prompter.h"
#include "platform/TickCount.h"
#include "scene/MainView.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

namespace {

const QString calibrated = QStringLiteral("已校准");
const QString calibratedDisturbed = QStringLiteral("已校准（校准时存在异常节点）");
constexpr int stepMs = 50;
constexpr int poseSpacingMs = 4000; // a pose's second, then a countdown of three
constexpr int maxFrames = 17;

QString poseText(CalibrationSamples::Pose pose)
{
    static const char *const letters[] = {"Z", "I", "T", "S"};
    return QString::fromLatin1(letters[int(pose)]) + QStringLiteral("\r\nPose");
}

QString positionList(const QString &title, const std::vector<int> &nodes, const QString &separator)
{
    QString text = title;
    for (int node : nodes)
        text += QString::number(node) + separator;
    return text;
}

} // namespace

StandPosWidget::StandPosWidget(QWidget *parent) : QWidget(parent), m_timers(std::make_unique<timerMainThread>())
{
    setupForm();
    m_timers->start(QThread::InheritPriority);
    connectSignals();
}

StandPosWidget::~StandPosWidget()
{
    m_timers->stop();
}

void StandPosWidget::connectSignals()
{
    // The timer thread emits under its table lock: the steps must arrive queued.
    connect(m_timers.get(), &timerMainThread::arrival, this, qOverload<int>(&StandPosWidget::onTimerAutoStandard),
            Qt::QueuedConnection);
    connect(m_startButton, &QPushButton::clicked, this, &StandPosWidget::onAutoStartCalibration);
    connect(m_stdCalibration, &QCheckBox::toggled, this, &StandPosWidget::onCheckStdCalibration);
    connect(m_armCalibration, &QCheckBox::toggled, this, &StandPosWidget::onCheckArmCalibration);
    connect(m_transMocap, &QCheckBox::stateChanged, this, &StandPosWidget::onShowUnity3DChecked);
    connect(m_drawBone, &QCheckBox::stateChanged, this, &StandPosWidget::onShowBoneChecked);
    connect(m_inclineSlider, &QSlider::valueChanged, this, &StandPosWidget::onSliderInclineAngleChanged);
    connect(m_backToOrigin, &QPushButton::clicked, this, &StandPosWidget::onBackToOrigin);
}

void StandPosWidget::setPoseLabel(const QString &text, int pixelSize, bool highlighted)
{
    m_poseLabel->setText(text);
    if (pixelSize > 0)
        m_poseLabel->setStyleSheet(QStringLiteral("font-size: ") + QString::number(pixelSize)
                                   + QStringLiteral("px;border-radius: 3px;color:#fff;")
                                   + (highlighted ? QStringLiteral("background-color:rgb(0, 134, 191)")
                                                  : QStringLiteral("background-color:rgb(48, 48, 48)")));
}

void StandPosWidget::showMessage(const QString &text, const QString &buttonStyle)
{
    Prompter::instance().information(nullptr, QString(), text, buttonStyle);
}

void StandPosWidget::onSetStandardStatus(const QString &text)
{
    m_statusTips->setText(text);
}

void StandPosWidget::setCurrentActor(const uint32_t &suit, const QString &)
{
    ActorListDock *devices = AppContext::instance()->actorListDock;
    const QSharedPointer<ActorItem> item = devices ? devices->getActorItem(suit) : nullptr;
    if (!item || item == currentItem)
        return;
    if (calibrating) {
        showMessage(QStringLiteral("正在校准中，请等待校准执行完成!"),
                    QStringLiteral("QPushButton { width:50px; height:20px; }"));
        return;
    }
    // Only the current actor's floating name is green.
    if (actorModel)
        actorModel->resetNameLabelColor();
    if (const QSharedPointer<ModelConnection> connection = item->getConnection().toStrongRef()) {
        actorModel = connection->getActorModel();
        if (actorModel && actorModel->solver()) {
            const float angle = actorModel->solver()->inclineAngle;
            const QSignalBlocker quiet(m_inclineSlider); // showing the angle is not changing it
            m_inclineSlider->setValue(int(angle * 10.0f));
            m_inclineLabel->setText(QString::number(double(angle), 'g', 6) + QStringLiteral("°"));
        }
        if (actorModel) {
            const QSignalBlocker quiet(m_drawBone);
            m_drawBone->setChecked(actorModel->bonesShown());
        }
    }
    currentItem = item;
    suitNumber = suit;
    if (actorModel)
        actorModel->setNameLabelColor(0.0f, 1.0f, 0.0f, 0.0f);

    resetCalibrationState();
    const QString status = item->getStatus();
    if (status == calibrated || status == calibratedDisturbed) {
        m_progressBars[Pose::Z]->setValue(100);
        m_progressBars[Pose::I]->setValue(100);
        onSetStandardStatus(status);
        setPoseLabel(calibrated, 12, true);
    } else {
        setPoseLabel(QStringLiteral("未校准"), 12, false);
    }
}

void StandPosWidget::onCheckStdCalibration(bool checked)
{
    if (calibrating) {
        const QSignalBlocker quiet(m_stdCalibration);
        m_stdCalibration->setChecked(bodyChosen);
        return;
    }
    bodyChosen = checked;
}

void StandPosWidget::onCheckArmCalibration(bool checked)
{
    if (calibrating) {
        const QSignalBlocker quiet(m_armCalibration);
        m_armCalibration->setChecked(armChosen);
        return;
    }
    armChosen = checked;
}

QSharedPointer<ModelConnection> StandPosWidget::currentConnection() const
{
    ActorListDock *devices = AppContext::instance()->actorListDock;
    const QSharedPointer<ActorItem> item = devices ? devices->getActorItem(suitNumber) : nullptr;
    return item ? item->getConnection().toStrongRef() : nullptr;
}

QList<ModelConnection::Entry *> StandPosWidget::currentEntries() const
{
    const QSharedPointer<ModelConnection> connection = currentConnection();
    return connection ? connection->getEntries() : QList<ModelConnection::Entry *>();
}

void StandPosWidget::onAutoStartCalibration()
{
    AppContext *context = AppContext::instance();
    if (placeholdersuit::refuse(this, suitNumber, QStringLiteral("没有可校准的套装。")))
        return;
    if (context->animationRecordManage && context->animationRecordManage->isRecording()) {
        showMessage(QStringLiteral("请先停止录制，再执行校准操作!"));
        return;
    }
    if (!actorModel) {
        showMessage(QStringLiteral("请选择模型列表中的模型后，再执行校准操作!"));
        return;
    }
    if (context->mainView && context->mainView->replayMode != 0) {
        context->mainView->setReplayMode(false);
        return;
    }
    if (armChosen && !bodyChosen && !actorModel->calibrated()) {
        showMessage(QStringLiteral("请先进行全身校准，再进行手臂校准!"));
        return;
    }
    if (!bodyChosen && !armChosen) {
        showMessage(QStringLiteral("请至少选中一种校准类型!"));
        return;
    }
    const QSharedPointer<ModelConnection> connection = currentConnection();
    if (!connection)
        return;
    if (calibrating) {
        showMessage(QStringLiteral("正在校准中，请等待校准执行完成!"));
        return;
    }

    waitMs = calibrationWaitMs(context->waitTime());
    m_snapshot = takeSnapshot(*connection);
    actorModel->clearRawFrames(suitNumber);
    connection->setMode(ModelConnection::Raw);
    if (const osg::ref_ptr<ActorModelCallback> callback = actorModel->getCallback())
        callback->setDisabled(1);
    if (FootTrackBuffer *tracks = actorModel->footTracks())
        tracks->clear();
    resetCalibrationState();
    // Each calibration asks afresh which nodes have entered it: flags of an earlier run or of
    // another suit would have nodes of no concern asked again.
    enteredFlags.clear();
    m_commandsSent = false;
    m_framesSeen = false;
    m_nodeEntered = false;

    if (bodyChosen) {
        actorModel->solver()->needInit = true;
        if (!connection->boneLengthsDone) {
            actorModel->computeBoneLength();
            connection->boneLengthsDone = 1;
            connection->refreshBoneMatrices();
        }
        startTick = uint32_t(TickCount::nowMs());
        tickLow = uint16_t(TickCount::nowMs() & 0xFFFFu);
        for (int send = 0; send < 3; ++send)
            m_commandsSent = sendCalibration(startTick) || m_commandsSent;
        statusTimerId = m_timers->addTimer(stepMs, 3000);
        showPicture("actor2.png");
    } else {
        showPicture("actor4.png");
    }

    calibrating = true;
    onSetStandardStatus(QStringLiteral("校准中..."));
    setPoseLabel(QString::number(waitMs / 1000), 38, true);
    mainTimerId = m_timers->addTimer(stepMs, 0);
}

bool StandPosWidget::sendCalibration(uint32_t sendTick)
{
    _cali_TypeDef payload{};
    payload.tickLow = tickLow;
    payload.waitMs = uint16_t(waitMs);
    payload.spanMs = 1000;
    payload.endMs = uint16_t(waitMs + 6000);
    payload.startTick = startTick;
    payload.sendTick = sendTick;
    if (m_calibrationSender)
        return m_calibrationSender(suitNumber, payload) >= 0;
    ::dvusb *usb = AppContext::instance()->dvusb;
    return usb && usb->allNodes2Calibration(suitNumber, payload) >= 0;
}

void StandPosWidget::resetCalibrationState()
{
    for (auto &[pose, bar] : m_progressBars)
        bar->setValue(0);
    tickCount = 0;
    startTick = 0;
    tickLow = 0;
    m_samples.clear();
}

void StandPosWidget::onTimerAutoStandard(int id)
{
    if (id == mainTimerId)
        onTimerAutoStandard();
    else if (id == statusTimerId)
        onTimerCheckStandardStatus();
}

std::vector<CalibrationSamples::Pose> StandPosWidget::poseSequence() const
{
    std::vector<Pose> poses;
    if (bodyChosen)
        poses.insert(poses.end(), {Pose::Z, Pose::I});
    if (armChosen)
        poses.insert(poses.end(), {Pose::T, Pose::S});
    return poses;
}

void StandPosWidget::onTimerAutoStandard()
{
    if (!calibrating)
        return;
    ++tickCount;
    const int t = stepMs * tickCount;
    if (t < waitMs) {
        setPoseLabel(QString::number(waitMs / 1000 - t / 1000), 38, true);
        return;
    }
    // Arm calibration alone waits for a calibrated actor at every step.
    if (!bodyChosen && !actorModel->calibrated())
        return;
    runPoseStep(t - waitMs);
}

// `t` counts from the first pose's label. Pose k owns [4000 k, 4000 k + 1000]: its label, its
// window, its end; a countdown of 3, 2, 1 fills the three seconds to the next label.
void StandPosWidget::runPoseStep(int t)
{
    const std::vector<Pose> poses = poseSequence();
    const int k = t / poseSpacingMs;
    const int within = t % poseSpacingMs;
    if (k >= int(poses.size()) || (k == int(poses.size()) - 1 && within > 1000)) {
        // The first step after the last pose's end.
        const Pose last = poses.back();
        m_progressBars[last]->setValue(100);
        actorModel->updateAutoStandard(armChosen ? 1 : 0);
        finishCalibration();
        return;
    }
    const Pose pose = poses[std::size_t(k)];
    if (within == 0) {
        setPoseLabel(poseText(pose), 18, true);
    } else if (within < 1000) {
        const int progress = within / 10;
        m_progressBars[pose]->setValue(progress);
        if (progress >= 40 && progress <= 70)
            samplePose(pose);
    } else if (within == 1000) {
        m_progressBars[pose]->setValue(100);
        endPose(pose);
    } else {
        setPoseLabel(QString::number(3 - (within - 1000) / 1000), 38, true);
    }
}

void StandPosWidget::endPose(Pose pose)
{
    switch (pose) {
    case Pose::Z:
        finishZPose();
        m_samples.clearVectors();
        showPicture("actor3.png");
        break;
    case Pose::I:
        finishIPose();
        m_samples.clearVectors();
        showPicture("actor4.png");
        break;
    case Pose::T:
        finishTPose();
        // After a body calibration the S pose falls back on a node's T sample.
        if (!bodyChosen)
            m_samples.clearQuats();
        showPicture("actor5.png");
        break;
    case Pose::S:
        finishSPose();
        if (!bodyChosen)
            m_samples.clearQuats();
        showPicture("actor1.png");
        break;
    }
}

int StandPosWidget::copyFrames()
{
    int count = 0;
    actorModel->copyRawFrames(suitNumber, frameBuffer.data(), maxFrames, count);
    m_framesSeen = m_framesSeen || count > 0;
    return count;
}

void StandPosWidget::samplePose(Pose pose)
{
    const int count = copyFrames();
    for (int k = 0; k < count; ++k) {
        m_samples.addSample(pose, frameBuffer[std::size_t(k)]);
        m_nodeEntered = m_nodeEntered || frameBuffer[std::size_t(k)].calibrating != 0;
    }
    calculateAndShowCurStandardingStatus();
}

void StandPosWidget::onTimerCheckStandardStatus()
{
    if (!calibrating)
        return;
    const int count = copyFrames();
    for (int k = 0; k < count; ++k) {
        const SensorFrame &frame = frameBuffer[std::size_t(k)];
        enteredFlags[uint32_t(frame.packageWord)] = frame.calibrating; // a copy: the packed field is misaligned
        m_nodeEntered = m_nodeEntered || frame.calibrating != 0;
    }
    std::vector<int> waiting;
    for (const auto &[packageWord, entered] : enteredFlags)
        if (entered == 0)
            waiting.push_back(int(packageWord & 0x3Fu));
    if (!waiting.empty()) {
        const uint32_t now = uint32_t(TickCount::nowMs());
        for (int send = 0; send < 3; ++send)
            sendCalibration(now);
    }
    onSetStandardStatus(positionList(QStringLiteral("未进入校准节点："), waiting, QStringLiteral(",")));
}

int StandPosWidget::calculateAndShowCurStandardingStatus()
{
    const std::vector<int> disturbed = m_samples.disturbedNodes();
    if (!disturbed.empty())
        onSetStandardStatus(positionList(QStringLiteral("受干扰节点："), disturbed, QStringLiteral(";")));
    return int(disturbed.size());
}

void StandPosWidget::finishZPose()
{
    m_samples.finishZPose(currentEntries());
}

void StandPosWidget::finishIPose()
{
    const QSharedPointer<ModelConnection> connection = currentConnection();
    if (!connection) {
        m_samples.clearQuats();
        return;
    }
    const std::lock_guard<std::mutex> lock(*connection->entryMutex());
    m_samples.finishIPose(connection->getEntries());
}

std::optional<ArmPose> StandPosWidget::computeArmPoseQuats()
{
    const QSharedPointer<ModelConnection> connection = currentConnection();
    if (!connection)
        return std::nullopt;
    return m_samples.computeArmPoseQuats(connection->getEntries());
}

void StandPosWidget::finishTPose()
{
    if (const std::optional<ArmPose> pose = computeArmPoseQuats())
        actorModel->setTPoseArmQuats(*pose);
}

void StandPosWidget::finishSPose()
{
    if (const std::optional<ArmPose> pose = computeArmPoseQuats())
        actorModel->setSPoseArmQuats(*pose);
}

QString StandPosWidget::failureText() const
{
    if (bodyChosen && !m_commandsSent)
        return QStringLiteral("校准失败：校准命令未能发送到节点");
    if (!m_framesSeen)
        return QStringLiteral("校准失败：未收到节点数据");
    if (bodyChosen && !m_nodeEntered)
        return QStringLiteral("校准失败：节点未进入校准");
    return QString();
}

void StandPosWidget::finishCalibration()
{
    m_timers->removeTimer(mainTimerId);
    m_timers->removeTimer(statusTimerId);
    const int disturbed = calculateAndShowCurStandardingStatus();
    ActorListDock *devices = AppContext::instance()->actorListDock;
    const QSharedPointer<ActorItem> item = devices ? devices->getActorItem(suitNumber) : nullptr;
    const QSharedPointer<ModelConnection> connection = item ? item->getConnection().toStrongRef() : nullptr;
    showPicture("actor1.png");

    const QString failure = failureText();
    if (!failure.isEmpty()) {
        // The actor goes back to the calibration it had; a failed run changes nothing. The
        // reason goes where the countdown was, and no bar claims a pose was taken.
        onSetStandardStatus(failure);
        setPoseLabel(failure, 12, false);
        for (auto &[pose, bar] : m_progressBars)
            bar->setValue(0);
        if (item && !actorModel->calibrated())
            item->setStatus(failure);
        if (connection)
            restoreSnapshot(connection);
        calibrating = false;
        return;
    }

    const QString status = disturbed > 0 ? calibratedDisturbed : calibrated;
    onSetStandardStatus(status);
    if (item)
        item->setStatus(status);
    setPoseLabel(calibrated, 12, true);
    actorModel->setCalibrated(1);
    emit startStandarding();
    if (connection) {
        // Keys of the new animation only once it exists.
        actorModel->startNewAnimation(connection.toWeakRef());
        connection->setMode(ModelConnection::Bone);
    }
    calibrating = false;
}

StandPosWidget::Snapshot StandPosWidget::takeSnapshot(const ModelConnection &connection) const
{
    Snapshot taken;
    taken.mode = connection.getMode();
    const std::lock_guard<std::mutex> lock(*connection.entryMutex());
    for (const ModelConnection::Entry *entry : connection.getEntries())
        taken.entries.push_back(
            {entry->zPoseVector, entry->iPoseVector, entry->poseReading, entry->fileRotation, entry->coordConversion});
    taken.tPose = actorModel->tPoseArmQuats();
    taken.sPose = actorModel->sPoseArmQuats();
    return taken;
}

void StandPosWidget::restoreSnapshot(const QSharedPointer<ModelConnection> &connection)
{
    {
        const std::lock_guard<std::mutex> lock(*connection->entryMutex());
        const QList<ModelConnection::Entry *> entries = connection->getEntries();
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
    actorModel->setTPoseArmQuats(m_snapshot.tPose);
    actorModel->setSPoseArmQuats(m_snapshot.sPose);
    if (m_snapshot.mode == ModelConnection::Bone)
        actorModel->startNewAnimation(connection.toWeakRef());
    connection->setMode(m_snapshot.mode);
}
