#include "actor/LiveActor.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/BoneUpdate.h"
#include "actor/ModelConnection.h"
#include "actor/SkeletonPoser.h"

#include <osg/CopyOp>
#include <osgAnimation/RigGeometry>
#include <osgUtil/UpdateVisitor>

namespace {

// The update traversal of an actor no view shows: the bones are posed, where the keys, the
// toes and the decorations read them, from a list rather than by visits where the skeleton
// allows; the skin is left as it is, since nothing draws it.
class UnskinnedUpdateVisitor : public osgUtil::UpdateVisitor
{
public:
    UnskinnedUpdateVisitor(osgAnimation::Skeleton *skeleton, SkeletonPoser &poser)
        : m_skeleton(skeleton), m_poser(poser)
    {
    }

    using osgUtil::UpdateVisitor::apply;
    void apply(osg::Drawable &drawable) override
    {
        if (dynamic_cast<osgAnimation::RigGeometry *>(&drawable) == nullptr)
            osgUtil::UpdateVisitor::apply(drawable);
    }
    void apply(osg::MatrixTransform &node) override
    {
        if (&node != m_skeleton || !m_poser.pose(*m_skeleton, *this))
            osgUtil::UpdateVisitor::apply(node);
    }

private:
    osgAnimation::Skeleton *m_skeleton; // the actor's, which outlives the visitor
    SkeletonPoser &m_poser;             // the live actor's, which outlives the visitor
};

} // namespace

std::unique_ptr<LiveActor> LiveActor::create(const osg::Node &templateModel, uint32_t suitNumber,
                                             const QString &connectionFile, const ActorPublishers &publishers,
                                             QString *error)
{
    auto *copy = static_cast<osg::Node *>(templateModel.clone(osg::CopyOp::DEEP_COPY_ALL));
    return adopt(copy, suitNumber, QStringLiteral("Actor%1(Live)").arg(suitNumber), connectionFile, publishers, error);
}

std::unique_ptr<LiveActor> LiveActor::adopt(osg::Node *model, uint32_t suitNumber, const QString &name,
                                            const QString &connectionFile, const ActorPublishers &publishers,
                                            QString *error)
{
    const osg::ref_ptr<osg::Node> keep(model); // released on the early return
    std::unique_ptr<LiveActor> live(new LiveActor);
    live->m_connection = QSharedPointer<ModelConnection>::create();
    if (!live->m_connection->loadFile(connectionFile)) {
        if (error != nullptr)
            *error = live->m_connection->errorString();
        return nullptr;
    }
    live->m_connection->setSuitNumber(suitNumber);

    // Before the animation links to the bones' transforms.
    if (model != nullptr)
        BoneUpdate::replaceIn(*model);
    // The device list's order: the rotations set up, then the connection.
    live->m_actor = new ActorModel(model);
    live->m_actor->setName(name.toStdString());
    live->m_actor->setPublishers(publishers);
    live->m_actor->initGlobalQuat();
    live->m_connection->setActorModel(live->m_actor.get());
    live->m_actor->setConnection(live->m_connection);
    live->m_item = QSharedPointer<ActorItem>::create(nullptr, int(suitNumber), name);
    live->m_item->setConnection(live->m_connection);
    live->m_frameStamp = new osg::FrameStamp;
    live->m_poser = std::make_unique<SkeletonPoser>();
    live->m_updateVisitor = new UnskinnedUpdateVisitor(live->m_actor->getSkeleton().get(), *live->m_poser);
    live->m_updateVisitor->setFrameStamp(live->m_frameStamp.get());
    return live;
}

LiveActor::~LiveActor()
{
    // The connection holds the actor: release it first so both go.
    m_item.reset();
    if (m_connection)
        m_connection->setActorModel(nullptr);
}

void LiveActor::start()
{
    m_connection->setMode(ModelConnection::Raw);
    m_actor->computeBoneLength();
    m_connection->refreshBoneMatrices();
    m_actor->startNewAnimation(m_connection);
    m_connection->setMode(ModelConnection::Bone);
}

void LiveActor::update(unsigned frameNumber)
{
    // First, so that the bones come in while the keys are sampled, the pose solved and sent.
    m_poser->prefetch();
    m_frameStamp->setFrameNumber(frameNumber);
    m_actor->model()->accept(*m_updateVisitor);
}
