#include "scene/SceneAnimationManager.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/FinderVisitors.h"
#include "scene/PlaybackControls.h"

#include <osgAnimation/Channel>
#include <osgAnimation/Sampler>

#include <algorithm>
#include <cmath>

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
    : QObject(),
      osgAnimation::BasicAnimationManager(other, copyOp),
      m_actors(other.m_actors),
      m_playing(other.m_playing),
      m_low(other.m_low),
      m_high(other.m_high),
      m_lastUpdateTime(other.m_lastUpdateTime),
      m_playMode(other.m_playMode),
      m_controls(other.m_controls)
{
}

void SceneAnimationManager::update(double time)
{
    osgAnimation::BasicAnimationManager::update(time);
    if (!m_playing || !m_controls)
        return;
    const double dt = time - m_lastUpdateTime;
    if (dt < 0.0) {
        // The scene's clock went back: there is no time to play, only a new origin.
        m_lastUpdateTime = time;
        return;
    }
    // The speed and frame rate as the time line shows them now, widened from float.
    const double speed = m_controls->currentSpeed();
    const double fps = m_controls->currentFps();
    switch (m_playMode) {
    case Forward:
    case Backward:
        // A shorter update keeps its time for the next one.
        if (dt > minStep) {
            if (m_playMode == Forward)
                m_low += speed * dt;
            else
                m_high -= speed * dt;
            m_lastUpdateTime = time;
            reachEnd(m_playMode == Forward);
        }
        return;
    case ForwardByFrame:
    case BackwardByFrame: {
        if (!(speed > 0.0) || !(fps > 0.0))
            break;
        // The whole frames played in the time that passed; the rest of a frame waits for the
        // next update. The tolerance keeps a frame that rounding put a hair short.
        const int frames = int(std::floor(speed * dt * fps + 1e-9));
        if (frames < 1)
            return;
        m_lastUpdateTime = std::min(time, m_lastUpdateTime + frames / (fps * speed));
        if (m_playMode == ForwardByFrame)
            m_low += frames / fps;
        else
            m_high -= frames / fps;
        reachEnd(m_playMode == ForwardByFrame);
        return;
    }
    default:
        break;
    }
    // Nothing plays: no time is kept for later.
    m_lastUpdateTime = time;
}

void SceneAnimationManager::reachEnd(bool forward)
{
    // Range times: frames divided by the frame rate in single precision.
    const double start = double(m_controls->playRangeStart() / m_controls->currentFps());
    const double end = double(m_controls->playRangeEnd() / m_controls->currentFps());
    // Forward play moves low and bounds it by the range end, backward play the other way round.
    double &position = forward ? m_low : m_high;
    double &bound = forward ? m_high : m_low;
    bound = forward ? end : start;
    if (m_low >= m_high) {
        if (m_controls->isLoopPlay()) {
            position = forward ? start : end;
        } else {
            position = bound;
            m_playing = false;
        }
    }
    poseActors(position);
    emit currentUpdateTime(position);
}

void SceneAnimationManager::poseActors(double time)
{
    for (ActorModel *actor : m_actors) {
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
        updateGravityCenter(*actor);
    }
}

void SceneAnimationManager::updateGravityCenter(ActorModel &actor)
{
    // The marker is placed as the live update places it, in the scene of the actor's publishers.
    if (const osg::ref_ptr<ActorModelCallback> callback = actor.getCallback())
        callback->updateGravityCenter();
}

void SceneAnimationManager::stopPlayAnimation()
{
    m_playing = false;
    for (ActorModel *actor : m_actors) {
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
    const bool wasPlaying = m_playing;
    stopPlayAnimation();
    if (!actor)
        return;
    const auto it = std::find(m_actors.begin(), m_actors.end(), actor);
    if (it != m_actors.end())
        m_actors.erase(it);
    if (!m_actors.empty() && wasPlaying)
        m_playing = true;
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
    m_low = startTime;
    m_high = endTime;
    m_lastUpdateTime = _lastUpdate;
    m_playing = true;
}

void SceneAnimationManager::setPlayModel(int model)
{
    m_playMode = model;
}
