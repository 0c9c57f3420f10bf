#pragma once

#include "setup/CalibrationProcedure.h"

#include <QPixmap>
#include <QSharedPointer>
#include <QWidget>

#include <osg/ref_ptr>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class ActorItem;
class ActorListDock;
class ActorModel;
class AnimationRecordManage;
class AnimationReplay;
class FittingPictureLabel;
class MainView;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class UdpSocket;
class timerMainThread;

// The calibration page, first tab of the actor operations dock. It drives the calibration of
// the current actor (CalibrationProcedure) on 50 ms steps of its own timer thread and shows it:
// the pose to take, the countdown, a bar per pose. Below, the forwarding switch, the bone
// display, the incline angle and the way back to the origin. GUI thread only.
class StandPosWidget : public QWidget
{
    Q_OBJECT
public:
    // What the page works with, handed over where the program is put together; a page without
    // one does without what it gives.
    struct Collaborators
    {
        ActorListDock *devices = nullptr;                        // the actors to calibrate
        CalibrationProcedure::CalibrationSender sendCalibration; // to a suit's nodes
        const AnimationRecordManage *recorder = nullptr;         // no calibration while it records
        MainView *view = nullptr;                                // left for real time before a calibration
        AnimationReplay *replay = nullptr;                       // the replayed actors' bones and skin
        UdpSocket *forwarding = nullptr;                         // the forwarding switch
    };

    explicit StandPosWidget(QWidget *parent = nullptr);
    ~StandPosWidget() override;

    void setCollaborators(const Collaborators &collaborators) { m_with = collaborators; }
    // Called by the dock whenever its current actor changes; refused during a calibration.
    void setCurrentActor(const uint32_t &suitNumber, const QString &actorName);
    bool isCalibrating() const { return m_procedure.isCalibrating(); }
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
    using Pose = CalibrationProcedure::Pose;

    void setupForm();
    void connectSignals();
    void setPoseLabel(const QString &text, int pixelSize, bool highlighted);
    void showMessage(const QString &text,
                     const QString &buttonStyle = QStringLiteral("QPushButton { width:40px; height:20px; }"));
    void showCue(const CalibrationProcedure::Cue &cue);
    void showProgress(Pose pose, int percent);
    // The pose to take next; none: standing at rest.
    void showPicturedPose(std::optional<Pose> pose);
    bool inReplayMode() const;
    void showForwardListEmptyWarning();
    void clearForwardWarning();
    void showPicture(const char *file);

    Collaborators m_with;
    QSharedPointer<ActorItem> currentItem;
    osg::ref_ptr<ActorModel> actorModel;
    uint32_t suitNumber = 0;
    std::unique_ptr<timerMainThread> m_timers;
    CalibrationProcedure m_procedure;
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
