#include "scene/SceneAnimationManager.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/FinderVisitors.h"
#include "scene/PlaybackControls.h"

#include <osgAnimation/Channel>
#include <osgAnimation/Sampler>

#include <algorithm>

namespace {

bool hasKeys(const osgAnimation::Channel &channel)
{
    const osgAnimation::Sampler *sampler = channel.getSampler();
    const osgAnimation::KeyframeContainer *keys = sampler ? sampler->getKeyframeContainer() : nullptr;
    return keys && keys->size() > 0;
}

} // namespace

SceneAnimationManager::SceneAnimationManager() = default;

SceneAnimationManager::SceneAnimationManager(const SceneAnimationManager &other, const osg::CopyOp &copyOp)
    : QObject(), osgAnimation::BasicAnimationManager(other, copyOp), actors(other.actors), playing(other.playing),
      low(other.low), high(other.high), lastUpdateTime(other.lastUpdateTime), playMode(other.playMode),
      controls(other.controls)
{
}

void SceneAnimationManager::update(double time)
{
    osgAnimation::BasicAnimationManager::update(time);
    if (!playing || !controls)
        return;
    const double dt = time - lastUpdateTime;
    // The speed and frame rate as the time line shows them now, widened from float.
    const double speed = controls->currentSpeed();
    const double fps = controls->currentFps();
    switch (playMode) {
    case Forward:
    case Backward:
        if (dt > minStep) {
            if (playMode == Forward) {
                low += speed * dt;
                reachEnd(true, time);
            } else {
                high -= speed * dt;
                reachEnd(false, time);
            }
            return;
        }
        break;
    case ForwardByFrame:
    case BackwardByFrame:
        if (dt > 0.0 && speed * dt >= 1.0 / fps) {
            // Whole frames, the nearest number.
            const int frames = int(speed * dt * fps + 0.5);
            if (playMode == ForwardByFrame) {
                low += frames / fps;
                reachEnd(true, time);
            } else {
                high -= frames / fps;
                reachEnd(false, time);
            }
            return;
        }
        break;
    default:
        break;
    }
    // Not counted, and its interval is not carried over.
    lastUpdateTime = time;
}

void SceneAnimationManager::reachEnd(bool forward, double time)
{
    // Range times: frames divided by the frame rate in single precision.
    const double start = double(controls->playRangeStart() / controls->currentFps());
    const double end = double(controls->playRangeEnd() / controls->currentFps());
    // Forward play moves low and bounds it by the range end, backward play the other way round.
    double &position = forward ? low : high;
    double &bound = forward ? high : low;
    bound = forward ? end : start;
    if (low >= high) {
        if (controls->isLoopPlay()) {
            position = forward ? start : end;
        } else {
            position = bound;
            playing = false;
        }
    }
    poseActors(position);
    emit currentUpdateTime(position);
    lastUpdateTime = time;
}

void SceneAnimationManager::poseActors(double time)
{
    for (ActorModel *actor : actors) {
        if (!actor || !actor->model())
            continue;
        AnimationFinder finder;
        actor->model()->accept(finder);
        if (osgAnimation::AnimationManagerBase *manager = finder.getManager()) {
            for (const osg::ref_ptr<osgAnimation::Animation> &animation : manager->getAnimationList()) {
                for (const osg::ref_ptr<osgAnimation::Channel> &channel : animation->getChannels()) {
                    // A take without frames has channels without keys, which osgAnimation cannot
                    // sample: such a channel leaves its target as it is.
                    if (!hasKeys(*channel))
                        continue;
                    // A target blends the updates it got since its last reset: start afresh, so a
                    // second pose before the next scene update replaces the first.
                    channel->reset();
                    channel->update(time, 1.0f, 0);
                }
            }
        }
        if (const osg::ref_ptr<ActorModelCallback> callback = actor->getCallback())
            callback->updateGravityCenter(m_scene);
    }
}

void SceneAnimationManager::stopPlayAnimation()
{
    playing = false;
    for (ActorModel *actor : actors) {
        if (!actor || !actor->model())
            continue;
        AnimationFinder finder;
        actor->model()->accept(finder);
        if (auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager())) {
            for (const osg::ref_ptr<osgAnimation::Animation> &animation : manager->getAnimationList())
                manager->stopAnimation(animation.get());
        }
    }
}

void SceneAnimationManager::removeActorModel(ActorModel *actor)
{
    const bool wasPlaying = playing;
    stopPlayAnimation();
    if (!actor)
        return;
    const auto it = std::find(actors.begin(), actors.end(), actor);
    if (it != actors.end())
        actors.erase(it);
    if (!actors.empty() && wasPlaying)
        playing = true;
}

void SceneAnimationManager::setAnimationAtTime(double time)
{
    poseActors(time);
}

void SceneAnimationManager::playAnimationAtTime(double time)
{
    poseActors(time);
}

void SceneAnimationManager::setPlayData(double startTime, double endTime)
{
    low = startTime;
    high = endTime;
    lastUpdateTime = _lastUpdate;
    playing = true;
}

void SceneAnimationManager::setPlayModel(int model)
{
    playMode = model;
}
