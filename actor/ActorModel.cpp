#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/ActorPosBuffer.h"
#include "actor/FinderVisitors.h"
#include "actor/FootTrackBuffer.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/solver/PositionSolver.h"

#include <QDebug>

#include <osg/AutoTransform>

#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace {

std::atomic<ActorModel::TickSource> tickSource{nullptr};

// Every parent of `node` lets go of it.
void detachFromParents(osg::Node *node)
{
    const osg::ref_ptr<osg::Node> keep = node;
    while (node->getNumParents() > 0)
        node->getParent(0)->removeChild(node);
}

} // namespace

ActorModel::ActorModel(osg::Node *modelCopy)
{
    timer.setStartTick(tick());
    model = modelCopy ? modelCopy->asGroup() : nullptr;
    if (!model) {
        // Not a group: wrap it, so the actor still has one root to decorate.
        model = new osg::Group;
        if (modelCopy)
            model->addChild(modelCopy);
    }
    FindSkeletonVisitor findSkeleton(&skeleton);
    model->accept(findSkeleton);
    callback = new ActorModelCallback(this, &targetQuats);
    posBuffer = QSharedPointer<ActorPosBuffer>::create();
    posBuffer->model = this;
    setGravityPosition(osg::Vec3d());
    solver = std::make_unique<PositionSolver>();
    initSegmentBoneMap();
}

ActorModel::~ActorModel()
{
    // The scene may keep the model copy; its update must not reach a freed actor.
    if (model && callback)
        model->removeUpdateCallback(callback.get());
}

std::string ActorModel::decorationKey(const osgAnimation::Skeleton *skeleton)
{
    char text[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(text, sizeof text, "%0*" PRIxPTR, int(2 * sizeof(std::uintptr_t)),
                  reinterpret_cast<std::uintptr_t>(skeleton));
    return text;
}

void ActorModel::setTickSource(TickSource source)
{
    tickSource.store(source);
}

osg::Timer_t ActorModel::tick()
{
    const TickSource source = tickSource.load();
    return source ? source() : osg::Timer::instance()->tick();
}

osg::ref_ptr<ActorModelCallback> ActorModel::getCallback() const
{
    return callback;
}

void ActorModel::initSegmentBoneMap()
{
    for (std::size_t i = 0; i < names::segmentNames.size(); ++i)
        segmentBones[names::segmentNames[i]] = names::modelBoneNames[i];
}

osg::Node *ActorModel::findNamed(const std::string &nodeName) const
{
    FinderNodeVister finder(nodeName);
    model->accept(finder);
    return finder.getNode();
}

void ActorModel::removeFromScene()
{
    const std::string key = decorationKey(skeleton.get());
    // The decorations hang in the scene beside the model, so they are searched from its roots.
    for (const osg::NodePath &path : model->getParentalNodePaths()) {
        if (path.empty())
            continue;
        for (const char *suffix : {"gravity", "track"}) {
            FinderNodeVister finder(key + suffix);
            finder.setNodeMaskOverride(~0u); // hidden groups hold decorations too
            path.front()->accept(finder);
            if (osg::Node *decoration = finder.getNode())
                detachFromParents(decoration);
        }
    }
    detachFromParents(model.get());
}

void ActorModel::setConnection(const QSharedPointer<ModelConnection> &conn)
{
    connection = conn;
    if (!conn) {
        qDebug() << "conn is Null!";
        return;
    }
    footTracks = std::make_unique<FootTrackBuffer>();
    buildBoneMap();
}

void ActorModel::buildBoneMap()
{
    boneNodes.clear();
    const QSharedPointer<ModelConnection> conn = connection.toStrongRef();
    if (!conn)
        return;
    for (const ModelConnection::Entry *entry : conn->getEntries()) {
        const std::string bone = entry->connectedBone.toStdString();
        if (osgAnimation::Bone *node = findBone(bone))
            boneNodes[bone] = node;
    }
}

osgAnimation::Bone *ActorModel::getBoneNodeByName(const std::string &bone) const
{
    const auto it = boneNodes.find(bone);
    return it == boneNodes.end() ? nullptr : it->second;
}

osgAnimation::Bone *ActorModel::findBone(const std::string &bone) const
{
    boneFinderVisitor finder(bone);
    model->accept(finder);
    return finder.getBone();
}

osg::Quat ActorModel::getBoneQuat(const std::string &bone) const
{
    const auto it = boneGlobalQuats.find(bone);
    return it == boneGlobalQuats.end() ? osg::Quat() : it->second;
}

std::string ActorModel::getBoneNameOfSegment(const std::string &segment) const
{
    const auto it = segmentBones.find(segment);
    return it == segmentBones.end() ? segment : it->second;
}

std::string ActorModel::getSegmentNameOfBone(const std::string &bone) const
{
    for (const char *segment : names::segmentNames) {
        const auto it = segmentBones.find(segment);
        if (it != segmentBones.end() && it->second == bone)
            return segment;
    }
    return bone;
}

void ActorModel::setGravityPosition(const osg::Vec3d &position)
{
    if (auto *marker = dynamic_cast<osg::AutoTransform *>(findNamed("gravity")))
        marker->setPosition(position);
}
