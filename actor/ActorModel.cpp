/*
 * Sets up an actor around its copy of the template model and answers lookups between segments,
 * bones and nodes. The constructor finds the skeleton, then creates the update callback, the
 * position buffer and the solver, which the actor holds. A connection comes later: setConnection
 * keeps a weak reference and builds the bone map from the connection's entries. getBoneNodeByName
 * therefore knows only the bones of those entries, while findBone searches the whole model at each
 * call.
 */
#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/ActorPosBuffer.h"
#include "actor/ActorScene.h"
#include "actor/FinderVisitors.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/solver/PositionSolver.h"

#include <QDebug>

#include <atomic>

namespace {

std::atomic<ActorModel::TickSource> tickSource{nullptr};

// Every parent of `node` lets go of it.
void detachFromParents(osg::Node *node)
{
    // A parent may hold the last reference to the node; this one keeps it alive while the loop
    // goes on asking for its parents.
    const osg::ref_ptr<osg::Node> keep = node;
    while (node->getNumParents() > 0)
        node->getParent(0)->removeChild(node);
}

} // namespace

ActorModel::ActorModel(osg::Node *modelCopy)
{
    m_model = modelCopy ? modelCopy->asGroup() : nullptr;
    if (!m_model) {
        // Not a group: wrap it, so the actor still has one root to decorate.
        m_model = new osg::Group;
        if (modelCopy)
            m_model->addChild(modelCopy);
    }
    FindSkeletonVisitor findSkeleton(&m_skeleton);
    m_model->accept(findSkeleton);
    m_callback = new ActorModelCallback(this);
    m_posBuffer = QSharedPointer<ActorPosBuffer>::create(this);
    m_solver = std::make_unique<PositionSolver>();
    initSegmentBoneMap();
}

ActorModel::~ActorModel()
{
    // The scene may keep the model copy; its update must not reach a freed actor.
    if (m_model && m_callback)
        m_model->removeUpdateCallback(m_callback.get());
}

void ActorModel::setTickSource(TickSource source)
{
    tickSource.store(source);
}

osg::Timer_t ActorModel::tick()
{
    // Loaded once, so that a source reset to null between the test and the call cannot lead to
    // calling null.
    const TickSource source = tickSource.load();
    return source ? source() : osg::Timer::instance()->tick();
}

osg::ref_ptr<ActorModelCallback> ActorModel::getCallback() const
{
    return m_callback;
}

const ActorModel::QuatMap &ActorModel::targetQuats() const
{
    return m_callback->boneQuatMap();
}

void ActorModel::initSegmentBoneMap()
{
    // The two name tables run in parallel: entry i of one names the same body part as entry i of
    // the other.
    for (std::size_t i = 0; i < names::segmentNames.size(); ++i)
        m_segmentBones[names::segmentNames[i]] = names::modelBoneNames[i];
}

osg::Node *ActorModel::findNamed(const std::string &nodeName) const
{
    FinderNodeVister finder(nodeName);
    m_model->accept(finder);
    return finder.getNode();
}

void ActorModel::removeFromScene()
{
    if (ActorScene *scene = m_publishers.scene())
        scene->removeDecorations(m_skeleton.get());
    detachFromParents(m_model.get());
}

void ActorModel::setConnection(const QSharedPointer<ModelConnection> &conn)
{
    // An empty connection is stored too: the update then finds none and stops posing the actor,
    // while the bone map and foot tracks stay as they were.
    m_connection = conn;
    if (!conn) {
        qDebug() << "conn is Null!";
        return;
    }
    m_live.createFootTracks();
    buildBoneMap();
}

void ActorModel::buildBoneMap()
{
    // Cleared before the connection is checked, so a rebuild after its release leaves an empty
    // map, not old bones.
    m_boneNodes.clear();
    const QSharedPointer<ModelConnection> conn = m_connection.toStrongRef();
    if (!conn)
        return;
    for (const ModelConnection::Entry *entry : conn->getEntries()) {
        const std::string bone = entry->connectedBone.toStdString();
        if (osgAnimation::Bone *node = findBone(bone))
            m_boneNodes[bone] = node;
    }
}

osgAnimation::Bone *ActorModel::getBoneNodeByName(const std::string &bone) const
{
    const auto it = m_boneNodes.find(bone);
    return it == m_boneNodes.end() ? nullptr : it->second;
}

osgAnimation::Bone *ActorModel::findBone(const std::string &bone) const
{
    boneFinderVisitor finder(bone);
    // A hidden actor (a take while the view shows the live actors) still has its bones.
    finder.setNodeMaskOverride(~0u);
    m_model->accept(finder);
    return finder.getBone();
}

osg::Quat ActorModel::getBoneQuat(const std::string &bone) const
{
    return m_body.globalQuat(bone);
}

std::string ActorModel::getBoneNameOfSegment(const std::string &segment) const
{
    const auto it = m_segmentBones.find(segment);
    return it == m_segmentBones.end() ? segment : it->second;
}

std::string ActorModel::getSegmentNameOfBone(const std::string &bone) const
{
    // Searches in segment order, so if two segments shared a bone the earlier would win. A bone
    // without a segment comes back under its own name.
    for (const char *segment : names::segmentNames) {
        const auto it = m_segmentBones.find(segment);
        if (it != m_segmentBones.end() && it->second == bone)
            return segment;
    }
    return bone;
}

void ActorModel::setGravityPosition(const osg::Vec3d &position)
{
    if (ActorScene *scene = m_publishers.scene())
        scene->placeGravityMarker(m_skeleton.get(), position);
}
