#include "scene/SceneAnimationManager.h"

SceneAnimationManager::SceneAnimationManager() = default;

SceneAnimationManager::SceneAnimationManager(const SceneAnimationManager &other, const osg::CopyOp &copyOp)
    : QObject(), osgAnimation::BasicAnimationManager(other, copyOp), actors(other.actors), playing(other.playing)
{
}
