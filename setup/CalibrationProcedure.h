#pragma once

#include "actor/ModelConnection.h"
#include "actor/solver/BoneRecords.h"
#include "device/SensorFrame.h"
#include "setup/CalibrationSamples.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <osg/ref_ptr>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class ActorItem;
class ActorModel;
class timerMainThread;
struct _cali_TypeDef;

// A calibration of one live actor in standard poses, Z and I for the body, T and S for the
// arms. It tells the suit's nodes to enter calibration, counts the 50 ms steps of its timer
// through a countdown and the chosen poses, samples the nodes' raw frames in the middle of each
// pose, turns the samples into the actor's calibration at the end of each pose and finally
// restarts the actor's animation so that live frames drive it. A calibration that cannot have
// reached the nodes puts the actor back as it was. No widgets: the calibration page drives it
// and shows what it tells; tests drive it alone. GUI thread.
class CalibrationProcedure : public QObject
{
    Q_OBJECT
public:
    using Pose = CalibrationSamples::Pose;
    // The suit's item in the device list; null when the list has none.
    using ItemLookup = std::function<QSharedPointer<ActorItem>(uint32_t suitNumber)>;
    // Where the calibration command goes. A negative result means it could not be sent.
    using CalibrationSender = std::function<int(uint32_t suitNumber, const _cali_TypeDef &payload)>;

    // Why a start was refused; a calibration without a connection is refused silently.
    enum class Refusal { None, ArmsBeforeBody, NothingChosen, NoConnection, AlreadyCalibrating };

    // What the performer is told: the seconds left before a pose, the pose to take, or the end.
    struct Cue
    {
        enum Kind { Countdown, PoseName, Calibrated, Failed };
        Kind kind = Countdown;
        int seconds = 0;     // Countdown
        Pose pose = Pose::Z; // PoseName
        QString reason;      // Failed
    };

    // Whether an actor's status text is one a calibration that ended well gives it.
    static bool isCalibratedStatus(const QString &status);

    // Its steps come from `timers`, which must outlive it.
    CalibrationProcedure(timerMainThread &timers, ItemLookup items, CalibrationSender sender);
    ~CalibrationProcedure() override;

    // The poses of the next calibration. A running calibration keeps its own: false, unchanged.
    bool setBodyChosen(bool chosen);
    bool setArmChosen(bool chosen);
    bool isBodyChosen() const { return bodyChosen; }
    bool isArmChosen() const { return armChosen; }

    // Calibrates the suit's `actor`, the first pose after a countdown of `waitMs` (a whole
    // number of seconds): the connection takes raw frames, the actor stands still, and the
    // nodes are told to enter calibration when the body is calibrated.
    Refusal start(uint32_t suitNumber, const osg::ref_ptr<ActorModel> &actor, int waitMs);
    bool isCalibrating() const { return calibrating; }

    // A timer's tick: one step of the pose sequence, or a status check; other ids are not ours.
    void onTimer(int id);
    // One 50 ms step of the pose sequence.
    void step();
    // During the first 3 s of a body calibration, every 50 ms: the nodes that have not entered
    // calibration are told again.
    void checkStatus();
    // Counters, bars and samples back to nothing, as before a first calibration.
    void resetCalibrationState();
    // Tells the nodes whose latest sample was magnetically disturbed, when there are any; their
    // number.
    int reportDisturbedNodes();

    const Cue &cue() const { return m_cue; }
    // Per cent of the pose's second taken.
    int progress(Pose pose) const { return m_progress.at(pose); }
    // The pose the performer is shown taking next; none while standing at rest.
    std::optional<Pose> picturedPose() const { return m_picturedPose; }
    // The latest word on the calibration: under way, the nodes that have not entered it, the
    // disturbed nodes, its result.
    QString status() const { return m_status; }

signals:
    void cueChanged(const CalibrationProcedure::Cue &cue);
    void progressChanged(CalibrationProcedure::Pose pose, int percent);
    void picturedPoseChanged(std::optional<CalibrationProcedure::Pose> pose);
    void statusChanged(const QString &status);
    // A calibration ended well: the actor is calibrated, and its animation restarts right after.
    void succeeded();

private:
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

    QSharedPointer<ModelConnection> connectionOf(uint32_t suitNumber) const;
    QList<ModelConnection::Entry *> currentEntries() const;
    // The poses chosen, in the order they are taken.
    std::vector<Pose> poseSequence() const;
    // `t` counts from the first pose's label.
    void runPoseStep(int t);
    void endPose(Pose pose);
    void samplePose(Pose pose);
    // Copies the suit's stored raw frames into frameBuffer; the number copied.
    int copyFrames();
    bool sendCalibration(uint32_t sendTick);
    void finishZPose();
    void finishIPose();
    void finishTPose();
    void finishSPose();
    // Nothing without a connection for the suit.
    std::optional<ArmPose> computeArmPoseQuats();
    void finishCalibration();
    QString failureText() const;
    Snapshot takeSnapshot(const ModelConnection &connection) const;
    void restoreSnapshot(const QSharedPointer<ModelConnection> &connection);

    void setCue(const Cue &cue);
    void setProgress(Pose pose, int percent);
    void setPicturedPose(std::optional<Pose> pose);
    void setStatus(const QString &status);

    timerMainThread &m_timers;
    ItemLookup m_items;
    CalibrationSender m_sender;

    uint32_t m_suitNumber = 0;
    osg::ref_ptr<ActorModel> m_actor;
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

    Cue m_cue;
    std::map<Pose, int> m_progress{{Pose::Z, 0}, {Pose::I, 0}, {Pose::T, 0}, {Pose::S, 0}};
    std::optional<Pose> m_picturedPose;
    QString m_status;
};
