#pragma once

#include "actor/ModelConnection.h"
#include "actor/solver/BoneRecords.h"
#include "device/SensorFrame.h"
#include "setup/CalibrationSamples.h"

#include <QPixmap>
#include <QSharedPointer>
#include <QWidget>

#include <osg/ref_ptr>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class ActorItem;
class ActorModel;
class FittingPictureLabel;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class timerMainThread;
struct _cali_TypeDef;

// The calibration page, first tab of the actor operations dock. It tells the current actor's
// nodes to enter calibration, leads the performer through timed poses (Z and I for the body, T
// and S for the arms) on 50 ms steps of its own timer thread, samples the nodes' raw frames in
// the middle of each pose, turns the samples into the actor's calibration and restarts the
// actor's animation so that live frames drive it. Below, the forwarding switch, the bone
// display, the incline angle and the way back to the origin. GUI thread only.
class StandPosWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StandPosWidget(QWidget *parent = nullptr);
    ~StandPosWidget() override;

    // Called by the dock whenever its current actor changes; refused during a calibration.
    void setCurrentActor(const uint32_t &suitNumber, const QString &actorName);
    bool isCalibrating() const { return calibrating; }
    // Where the calibration command goes; the USB library's suit by default. A negative result
    // means the command could not be sent.
    using CalibrationSender = std::function<int(uint32_t suitNumber, const _cali_TypeDef &payload)>;
    void setCalibrationSender(CalibrationSender sender) { m_calibrationSender = std::move(sender); }
    uint32_t currentSuit() const { return suitNumber; }
    // "回到原点" is refused while a take is being recorded, whose root would jump.
    void setBackToOriginEnabled(bool enabled);

signals:
    // Emitted once at the end of every calibration that succeeded.
    void startStandarding();

public slots:
    void onAutoStartCalibration();
    void onTimerAutoStandard(int id);
    void onTimerAutoStandard();
    void onTimerCheckStandardStatus();
    void onCheckStdCalibration(bool checked);
    void onCheckArmCalibration(bool checked);
    void onSetStandardStatus(const QString &text);
    int calculateAndShowCurStandardingStatus();

    // Side controls.
    void onShowUnity3DChecked(int state);
    void onShowBoneChecked(int state);
    void onShowSkinChecked(bool show);
    void onSliderInclineAngleChanged(int value);
    void onBackToOrigin();

private:
    using Pose = CalibrationSamples::Pose;

    // The actor's calibration as it was at the start, put back when a calibration fails.
    struct Snapshot
    {
        struct EntryRotations
        {
            std::array<float, 3> zPoseVector;
            std::array<float, 3> iPoseVector;
            osg::Quat poseReading;
            osg::Quat fileRotation;
            osg::Quat coordConversion;
        };
        int mode = ModelConnection::Idle;
        std::vector<EntryRotations> entries;
        ArmPose tPose{};
        ArmPose sPose{};
    };

    void setupForm();
    void connectSignals();
    void setPoseLabel(const QString &text, int pixelSize, bool highlighted);
    void showMessage(const QString &text,
                     const QString &buttonStyle = QStringLiteral("QPushButton { width:40px; height:20px; }"));
    void resetCalibrationState();
    void finishCalibration();
    void finishZPose();
    void finishIPose();
    void finishTPose();
    void finishSPose();
    // Nothing without a connection for the current suit.
    std::optional<ArmPose> computeArmPoseQuats();
    QList<ModelConnection::Entry *> currentEntries() const;
    QSharedPointer<ModelConnection> currentConnection() const;

    // The pose sequence, counted in 50 ms steps from the start.
    std::vector<Pose> poseSequence() const;
    void runPoseStep(int t);
    void endPose(Pose pose);
    void samplePose(Pose pose);
    // Copies the suit's stored raw frames into frameBuffer; the number copied.
    int copyFrames();
    bool sendCalibration(uint32_t sendTick);
    QString failureText() const;
    Snapshot takeSnapshot(const ModelConnection &connection) const;
    void restoreSnapshot(const QSharedPointer<ModelConnection> &connection);
    void showForwardListEmptyWarning();
    void clearForwardWarning();
    void showPicture(const char *file);

    QSharedPointer<ActorItem> currentItem;
    osg::ref_ptr<ActorModel> actorModel;
    uint32_t suitNumber = 0;
    bool bodyChosen = true;
    bool armChosen = false;
    bool calibrating = false;
    int waitMs = 3000;
    int tickCount = 0;
    uint32_t startTick = 0;
    uint16_t tickLow = 0;
    int mainTimerId = 0;
    int statusTimerId = 0;
    std::array<SensorFrame, 17> frameBuffer{};
    CalibrationSamples m_samples;
    std::map<uint32_t, int> enteredFlags; // by package word
    // What decides whether a calibration succeeded.
    bool m_commandsSent = false;
    bool m_framesSeen = false;
    bool m_nodeEntered = false;
    Snapshot m_snapshot;
    CalibrationSender m_calibrationSender;
    std::unique_ptr<timerMainThread> m_timers;
    QPixmap warningPixmap;

    FittingPictureLabel *pictureLabel = nullptr;
    QCheckBox *m_stdCalibration = nullptr;
    QCheckBox *m_armCalibration = nullptr;
    std::map<Pose, QProgressBar *> m_progressBars;
    QLabel *m_poseLabel = nullptr;
    QPushButton *m_startButton = nullptr;
    QLabel *m_statusTitle = nullptr;
    QLabel *m_statusTips = nullptr;
    QCheckBox *m_drawBone = nullptr;
    QCheckBox *m_transMocap = nullptr;
    QLabel *m_warnLabel = nullptr;
    QLabel *m_inclineLabel = nullptr;
    QSlider *m_inclineSlider = nullptr;
    QPushButton *m_backToOrigin = nullptr;
};
