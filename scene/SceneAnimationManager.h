#pragma once

#include <osgAnimation/BasicAnimationManager>

#include <QObject>

#include <vector>

class ActorModel;
class PlaybackControls;

// The animation manager at the root of the 3D scene and the clock of replay: it runs in
// every update traversal of the scene, on the GUI thread, advances the play position by the
// time line's speed, frame rate, play range and loop switch, poses every actor in its list
// there and reports the position. The views hold it by reference count; it has no Qt parent.
class SceneAnimationManager : public QObject, public osgAnimation::BasicAnimationManager
{
    Q_OBJECT
public:
    enum PlayMode { Forward = 0, Backward = 1, ForwardByFrame = 2, BackwardByFrame = 3 };
    // Continuous play poses the actors at most once per this much scene time (seconds); an
    // update that comes sooner leaves its time to the next one, so play keeps the scene's pace.
    static constexpr double minStep = 0.01;

    SceneAnimationManager();
    SceneAnimationManager(const SceneAnimationManager &other, const osg::CopyOp &copyOp);

    META_Object(osgAnimation, SceneAnimationManager)

    // One scene update at scene time `time` (seconds).
    void update(double time) override;

    // What the clock reads of the time line at every use; not owned. Without it the clock
    // poses on request but never advances.
    void setPlaybackControls(PlaybackControls *controls) { this->m_controls = controls; }
    // Stops, takes the actor's first occurrence out of the list and plays on when the clock was
    // playing and actors remain. A null actor only stops.
    void removeActorModel(ActorModel *actor);
    // Scene time of the latest update.
    double latestUpdateTime() const { return _lastUpdate; }

    // The actors the clock plays and poses, in the order they were added; not owned. The
    // viewer appends the template's actor, the replay each take's actor. A posed actor moves its
    // centre-of-gravity marker in the scene of its publishers.
    std::vector<ActorModel *> m_actors;
    bool m_playing = false;
    // The remaining play interval (seconds): forward play moves low towards high, backward
    // play high towards low; the moving end is the play position.
    double m_low = 0.0;
    double m_high = 0.0;
    // Scene time up to which play has taken the time that passed: the last counting update in
    // continuous play; in the frame modes the time of the frames played, so that the part of a
    // frame not yet played counts towards the next one.
    double m_lastUpdateTime = 0.0;
    int m_playMode = Forward;

signals:
    // The play position (seconds) after each advancing update.
    void currentUpdateTime(double time);

public slots:
    void stopPlayAnimation();
    // Pose every actor at `time` (seconds); play and interval stay as they are.
    void setAnimationAtTime(double time);
    void playAnimationAtTime(double time);
    // Plays from `startTime` to `endTime` (seconds), counting from the latest scene update.
    void setPlayData(double startTime, double endTime);
    // One of PlayMode.
    void setPlayModel(int model);

protected:
    ~SceneAnimationManager() override = default;

private:
    // The end of an advancing update: the position bounded by the play range, looped or stopped
    // there, the actors posed and the position reported.
    void reachEnd(bool forward);
    void poseActors(double time);
    void updateGravityCenter(ActorModel &actor);

    PlaybackControls *m_controls = nullptr;
};
