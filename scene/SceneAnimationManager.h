#pragma once

#include <osgAnimation/BasicAnimationManager>

#include <QObject>

#include <vector>

class ActorModel;

// The animation manager at the root of the 3D scene and the clock of replay: it runs in
// every update traversal of the scene, on the GUI thread. The views hold it by reference
// count; it has no Qt parent.
class SceneAnimationManager : public QObject, public osgAnimation::BasicAnimationManager
{
    Q_OBJECT
public:
    SceneAnimationManager();
    SceneAnimationManager(const SceneAnimationManager &other, const osg::CopyOp &copyOp);

    META_Object(osgAnimation, SceneAnimationManager)

    // The actors the clock plays and poses, in the order they were added; not owned. The
    // viewer appends the template's actor, the replay each take's actor.
    std::vector<ActorModel *> actors;
    bool playing = false;

signals:
    // The play position (seconds) after each advancing update.
    void currentUpdateTime(double time);

public slots:
    void stopPlayAnimation();
    // Poses every actor at `time` (seconds).
    void setAnimationAtTime(double time);
    // Plays between the two times (seconds).
    void setPlayData(double startTime, double endTime);
    // 0 forward, 1 backward, 2 forward by whole frames, 3 backward by whole frames.
    void setPlayModel(int model);

protected:
    ~SceneAnimationManager() override = default;
};
