#include "scene/SceneAnimationManager.h"

SceneAnimationManager::SceneAnimationManager() = default;

SceneAnimationManager::SceneAnimationManager(const SceneAnimationManager &other, const osg::CopyOp &copyOp)
    : QObject(), osgAnimation::BasicAnimationManager(other, copyOp), actors(other.actors), playing(other.playing)
{
}

void SceneAnimationManager::stopPlayAnimation()
{
    playing = false;
}

void SceneAnimationManager::setAnimationAtTime(double) {}

void SceneAnimationManager::setPlayData(double, double) {}

void SceneAnimationManager::setPlayModel(int) {}
