/*
 * Runs the calibration page: it turns clicks and timer arrivals into calls on the calibration
 * procedure, and the procedure's signals into texts, bars and pictures. The constructor builds the
 * form, starts the timer thread and then connects the signals. setCurrentActor selects the actor
 * and model that the other slots work on, and is refused while a calibration runs. Collaborators
 * may be absent, so the code tests them before use.
 */
#include "StandPosWidget.h"

#include "setup/ActorListDock.h"
#include "setup/PlaceholderSuit.h"
#include "setup/CalibrationWait.h"
#include "setup/timerMainThread.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/solver/PositionSolver.h"
#include "animation/AnimationRecordManage.h"
#include "platform/Prompter.h"
#include "scene/MainView.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

namespace {

// The pose's value is the index into the table, so the letters have to keep the order of the enum.
QString poseText(CalibrationProcedure::Pose pose)
{
    static const char *const letters[] = {"Z", "I", "T", "S"};
    return QString::fromLatin1(letters[int(pose)]) + QStringLiteral("\r\nPose");
}

} // namespace

// m_timers is declared before m_procedure and so exists when the procedure receives a reference to
// it. The two lambdas read m_with when they are called, which lets setCollaborators come after
// construction. Without a sender the result is -1.
StandPosWidget::StandPosWidget(QWidget *parent)
    : QWidget(parent),
      m_timers(std::make_unique<timerMainThread>()),
      m_procedure(
          *m_timers, [this](uint32_t suit) { return m_with.devices ? m_with.devices->getActorItem(suit) : nullptr; },
          [this](uint32_t suit, const _cali_TypeDef &payload) {
              return m_with.sendCalibration ? m_with.sendCalibration(suit, payload) : -1;
          })
{
    // The form comes first, since connectSignals needs the controls it creates.
    setupForm();
    m_timers->start(QThread::InheritPriority);
    connectSignals();
}

StandPosWidget::~StandPosWidget()
{
    // The thread is stopped while the procedure and the widgets still exist; the members are
    // destroyed after this body.
    m_timers->stop();
}

void StandPosWidget::connectSignals()
{
    // The timer thread emits under its table lock: the steps must arrive queued.
    connect(m_timers.get(), &timerMainThread::arrival, this, qOverload<int>(&StandPosWidget::onTimerAutoStandard),
            Qt::QueuedConnection);
    connect(&m_procedure, &CalibrationProcedure::cueChanged, this, &StandPosWidget::showCue);
    connect(&m_procedure, &CalibrationProcedure::progressChanged, this, &StandPosWidget::showProgress);
    connect(&m_procedure, &CalibrationProcedure::picturedPoseChanged, this, &StandPosWidget::showPicturedPose);
    connect(&m_procedure, &CalibrationProcedure::statusChanged, this, &StandPosWidget::onSetStandardStatus);
    connect(&m_procedure, &CalibrationProcedure::succeeded, this, &StandPosWidget::startStandarding);
    // The controls are connected after setupForm gave them their first values, so those values do
    // not run the slots.
    connect(m_startButton, &QPushButton::clicked, this, &StandPosWidget::onAutoStartCalibration);
    connect(m_stdCalibration, &QCheckBox::toggled, this, &StandPosWidget::onCheckStdCalibration);
    connect(m_armCalibration, &QCheckBox::toggled, this, &StandPosWidget::onCheckArmCalibration);
    connect(m_transMocap, &QCheckBox::stateChanged, this, &StandPosWidget::onShowUnity3DChecked);
    connect(m_drawBone, &QCheckBox::stateChanged, this, &StandPosWidget::onShowBoneChecked);
    connect(m_inclineSlider, &QSlider::valueChanged, this, &StandPosWidget::onSliderInclineAngleChanged);
    connect(m_backToOrigin, &QPushButton::clicked, this, &StandPosWidget::onBackToOrigin);
}

// The style sheet is replaced as a whole, so size, colour and background go in together. With a
// size of 0 or less the text changes and the style stays.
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

// The numbers and pose names are short and get large type; a failure reason can be long, so it
// gets 12 pixels, and the grey background instead of the blue one.
void StandPosWidget::showCue(const CalibrationProcedure::Cue &cue)
{
    switch (cue.kind) {
    case CalibrationProcedure::Cue::Countdown:
        setPoseLabel(QString::number(cue.seconds), 38, true);
        break;
    case CalibrationProcedure::Cue::PoseName:
        setPoseLabel(poseText(cue.pose), 18, true);
        break;
    case CalibrationProcedure::Cue::Calibrated:
        setPoseLabel(QStringLiteral("已校准"), 12, true);
        break;
    case CalibrationProcedure::Cue::Failed:
        setPoseLabel(cue.reason, 12, false);
        break;
    }
}

void StandPosWidget::showProgress(Pose pose, int percent)
{
    // setupForm enters a bar for Z, I, T and S. A pose missing from the map would yield a null
    // pointer here.
    m_progressBars[pose]->setValue(percent);
}

void StandPosWidget::showPicturedPose(std::optional<Pose> pose)
{
    // Indexed by the pose's value: 0 shows actor2.png, 3 shows actor5.png, and no pose shows
    // actor1.png.
    static const char *const pictures[] = {"actor2.png", "actor3.png", "actor4.png", "actor5.png"};
    showPicture(pose ? pictures[int(*pose)] : "actor1.png");
}

void StandPosWidget::setCurrentActor(const uint32_t &suit, const QString &)
{
    const QSharedPointer<ActorItem> item = m_with.devices ? m_with.devices->getActorItem(suit) : nullptr;
    // An unknown suit or the actor already shown is passed over silently, before the calibration
    // test, so that the message appears just for a real change.
    if (!item || item == currentItem)
        return;
    if (isCalibrating()) {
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
            // The slider counts tenths of a degree, so 2.5° is position 25. Its signal is blocked,
            // which is why the label is written here as well.
            m_inclineSlider->setValue(int(angle * 10.0f));
            m_inclineLabel->setText(QString::number(double(angle), 'g', 6) + QStringLiteral("°"));
        }
        if (actorModel) {
            // Unblocked, the change would reach onShowBoneChecked, which also switches the model's
            // skin.
            const QSignalBlocker quiet(m_drawBone);
            m_drawBone->setChecked(actorModel->bonesShown());
        }
    }
    currentItem = item;
    suitNumber = suit;
    if (actorModel)
        actorModel->setNameLabelColor(0.0f, 1.0f, 0.0f, 0.0f);

    // The reset precedes the status display so that the label and bars set below have the last
    // word.
    m_procedure.resetCalibrationState();
    const QString status = item->getStatus();
    if (CalibrationProcedure::isCalibratedStatus(status)) {
        showProgress(Pose::Z, 100);
        showProgress(Pose::I, 100);
        onSetStandardStatus(status);
        setPoseLabel(QStringLiteral("已校准"), 12, true);
    } else {
        setPoseLabel(QStringLiteral("未校准"), 12, false);
    }
}

void StandPosWidget::onCheckStdCalibration(bool checked)
{
    // The procedure may refuse the change. The box then goes back to the procedure's own choice,
    // with its signal blocked so that this slot is not entered again.
    if (!m_procedure.setBodyChosen(checked)) {
        const QSignalBlocker quiet(m_stdCalibration);
        m_stdCalibration->setChecked(m_procedure.isBodyChosen());
    }
}

void StandPosWidget::onCheckArmCalibration(bool checked)
{
    // Refusal is handled as for the body choice: the box follows the procedure.
    if (!m_procedure.setArmChosen(checked)) {
        const QSignalBlocker quiet(m_armCalibration);
        m_armCalibration->setChecked(m_procedure.isArmChosen());
    }
}

bool StandPosWidget::inReplayMode() const
{
    // Without a view the page counts as showing real time.
    return m_with.view && m_with.view->replayMode != 0;
}

// The checks run in order and the first that applies ends the click, so one message at most
// appears. The procedure's own refusals come last.
void StandPosWidget::onAutoStartCalibration()
{
    if (placeholdersuit::refuse(this, suitNumber, QStringLiteral("没有可校准的套装。")))
        return;
    if (m_with.recorder && m_with.recorder->isRecording()) {
        showMessage(QStringLiteral("请先停止录制，再执行校准操作!"));
        return;
    }
    if (!actorModel) {
        showMessage(QStringLiteral("请选择模型列表中的模型后，再执行校准操作!"));
        return;
    }
    // A click during a replay switches the view to real time and ends there; calibrating takes
    // another click.
    if (inReplayMode()) {
        m_with.view->setReplayMode(false);
        return;
    }
    switch (m_procedure.start(suitNumber, actorModel, calibrationWaitMs(AppContext::instance()->waitTime()))) {
    case CalibrationProcedure::Refusal::ArmsBeforeBody:
        showMessage(QStringLiteral("请先进行全身校准，再进行手臂校准!"));
        break;
    case CalibrationProcedure::Refusal::NothingChosen:
        showMessage(QStringLiteral("请至少选中一种校准类型!"));
        break;
    case CalibrationProcedure::Refusal::AlreadyCalibrating:
        showMessage(QStringLiteral("正在校准中，请等待校准执行完成!"));
        break;
    // A missing connection is passed over without a message from this page, just like a successful
    // start.
    case CalibrationProcedure::Refusal::NoConnection:
    case CalibrationProcedure::Refusal::None:
        break;
    }
}

// Runs on the page's own thread thanks to the queued connection. The id tells the procedure which
// timer arrived; the overload without one advances it by a step directly.
void StandPosWidget::onTimerAutoStandard(int id)
{
    m_procedure.onTimer(id);
}

void StandPosWidget::onTimerAutoStandard()
{
    m_procedure.step();
}

void StandPosWidget::onTimerCheckStandardStatus()
{
    m_procedure.checkStatus();
}

int StandPosWidget::calculateAndShowCurStandardingStatus()
{
    return m_procedure.reportDisturbedNodes();
}
