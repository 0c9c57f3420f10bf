#include "setup/ActorListDock.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"

void ActorListDock::onSetFollowCurModel(bool on)
{
    // Without a current row the tree's invisible root stands in, which means suit 0.
    const auto item = actorItems.find(currentSuit < 0 ? 0 : currentSuit);
    if (item == actorItems.end() || !item->second)
        return;
    const QSharedPointer<ModelConnection> connection = item->second->getModel().toStrongRef();
    const osg::ref_ptr<ActorModel> actor = connection ? connection->getActorModel() : nullptr;
    if (actor && actor->getCallback())
        actor->getCallback()->setFollowCurModel(on ? 1 : 0);
}
