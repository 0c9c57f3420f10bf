#include "actor/ActorModelCallback.h"

#include <osg/Node>
#include <osg/NodeVisitor>

ActorModelCallback::ActorModelCallback(ActorModel *actor, std::map<std::string, osg::Quat> *targetQuats)
    : model(actor), boneQuatMap(targetQuats)
{
}

void ActorModelCallback::operator()(osg::Node *node, osg::NodeVisitor *nv)
{
    traverse(node, nv);
}
