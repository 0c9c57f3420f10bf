#include "animation/AnimationReplay.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "scene/ViewerWidget.h"

namespace {

void showActor(ActorModel &actor, bool show)
{
    if (actor.model)
        actor.model->setNodeMask(show ? 1u : 0u);
    ViewerWidget *viewer = AppContext::instance()->viewerWidget;
    if (!viewer)
        return;
    osg::Node *skeleton = actor.getSkeleton().get();
    if (show) {
        viewer->enableGravityPoint(skeleton);
        viewer->enableTrack(skeleton);
    } else {
        viewer->disableGravityPoint(skeleton);
        viewer->disableTrack(skeleton);
    }
}

} // namespace

AnimationReplay::~AnimationReplay() = default;

void AnimationReplay::addConnection(const QSharedPointer<ModelConnection> &connection)
{
    connections.append(connection);
}

void AnimationReplay::removeConnection(const QSharedPointer<ModelConnection> &connection)
{
    for (int i = 0; i < connections.size(); ++i) {
        if (connections.at(i) == connection) {
            connections.removeAt(i);
            return;
        }
    }
}

std::vector<const ActorModel *> AnimationReplay::replayedActors() const
{
    std::vector<const ActorModel *> actors;
    for (const auto &take : replayModels) {
        if (take.second)
            actors.push_back(take.second.get());
    }
    return actors;
}

void AnimationReplay::setReplayMode(bool live)
{
    for (const QWeakPointer<ModelConnection> &entry : connections) {
        const QSharedPointer<ModelConnection> connection = entry.toStrongRef();
        if (!connection)
            continue;
        connection->setMode(live ? ModelConnection::Bone : ModelConnection::Idle);
        if (const osg::ref_ptr<ActorModel> actor = connection->getActorModel())
            showActor(*actor, live);
    }
    for (const auto &take : replayModels) {
        if (take.second)
            showActor(*take.second, !live);
    }
}
