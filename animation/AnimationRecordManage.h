#pragma once

#include "actor/ActorRecorder.h"
#include "actor/FrameRingBuffer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWeakPointer>

#include <osg/ref_ptr>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ActorModel;
class AnimationRecordToRaw;
class ModelConnection;
class QTimer;

// The recorder. startRecord and stopRecord run on the GUI thread: a take file and a
// FrameRingBuffer for every calibrated live actor, filled by the actors' update callbacks. On
// the record thread (the object is moved there) a pass over the rings writes the frames, reports
// the recording time and stops the recording at the limit or once every take has failed; the
// end of a recording writes what the rings still hold, then finishes and announces the takes.
//
// A start that comes while the record thread is still finishing the previous recording waits
// for it, so that no take is closed or announced as part of another recording's stop.
class AnimationRecordManage : public QObject, public ActorRecorder
{
    Q_OBJECT
public:
    static constexpr double recordLimitSeconds = 600.0;

    // Created on the GUI thread, then moved to the record thread. Installs itself as the actors'
    // recorder and its writer in the application context.
    explicit AnimationRecordManage(QObject *parent = nullptr);
    // Destroy it on its own thread, or once that thread has ended; open takes are finished.
    ~AnimationRecordManage() override;

    // GUI thread.
    void startRecord();
    void stopRecord();
    // Stops a recording and returns once the record thread has finished every take: the last
    // call before the program ends.
    void finishRecording();
    bool isRecording() const { return m_recording; }
    // Whether startRecord would record anyone: a live connection whose frames drive its
    // calibrated actor; not one ignoring them, nor one feeding a calibration.
    bool hasCalibratedActor() const;
    // Why startRecord would record no one, for the user: a calibration holds the actors that
    // would be recorded. Empty when it would record someone, or when no actor is calibrated.
    QString startRefusal() const;

    // The live actors' connections, in registration order; the device list owns them.
    void addConnection(const QWeakPointer<ModelConnection> &connection);
    // Removes the first entry holding the same connection.
    void removeConnection(const QWeakPointer<ModelConnection> &connection);
    QList<QWeakPointer<ModelConnection>> connections() const;

    // The ring of `actor` while it is being recorded, else null. Only waits for the table lock.
    [[nodiscard]] FrameRingBuffer *getActorBuffer(ActorModel *actor) override;

    AnimationRecordToRaw *writer() const { return m_rawWriter.get(); }

signals:
    void onStartRAWRecordSignal();
    void onEndRAWRecordSignal();
    // Whole seconds recorded, about once a second.
    void onRecordTime(int time);
    // The state the time line's record button should show.
    void sigRecordChecked(bool checked);
    // A take that could not be created or written, or lost frames: a text for the user.
    void sigRecordWarning(QString message);

public slots:
    // Record thread: the start of the passes, one pass (writes all the rings hold), the end.
    void onStartRecordData();
    void onReadAnimationData();
    void onEndRecordRAWData();

private:
    struct Recorded
    {
        ActorModel *actor;
        FrameRingBuffer *ring;
    };

    // The connection's actor when it is to be recorded, else null.
    static osg::ref_ptr<ActorModel> calibratedActor(const QWeakPointer<ModelConnection> &weak);
    // The connection's actor when it is calibrated and the connection in `mode`, else null.
    static osg::ref_ptr<ActorModel> calibratedActor(const QWeakPointer<ModelConnection> &weak, int mode);
    std::vector<Recorded> recordedActors() const;
    // Writes the state block when it is ready, then the next frame; false when nothing was ready.
    bool writeNext(const Recorded &recorded);
    // Has the GUI thread stop the recording, once: at the time limit, or when no take is left.
    void requestStop();
    void onRecordingFinished();

    mutable std::mutex m_connectionsMutex;
    QList<QWeakPointer<ModelConnection>> m_connectionList;
    std::unique_ptr<AnimationRecordToRaw> m_rawWriter;
    std::atomic<bool> m_recording{false};
    std::atomic<int> m_session{0};

    // GUI thread only.
    bool m_finishing = false;           // stopped, the record thread not done yet
    bool m_startPending = false;        // a start waiting for it
    std::unique_ptr<QObject> m_guiSide; // stays on the GUI thread: the record thread's calls to it

    // Record thread only.
    QTimer *m_passTimer;
    std::vector<Recorded> m_recorded;
    double m_lastReportedSecond = 0.0;
    int m_loopSession = 0;
    bool m_stopRequested = false;
    KeyFrameData m_frame;

    // The rings of the current recording; handed out while frames are accepted.
    mutable std::mutex m_ringsMutex;
    std::map<ActorModel *, std::unique_ptr<FrameRingBuffer>> m_rings;
    bool m_acceptingFrames = false;
};
