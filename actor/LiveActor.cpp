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
    UnskinnedUpdateVisitor(osgAnimation::Skeleton *skeleton, SkeletonPoser &poser) : skeleton(skeleton), poser(poser)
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
        if (&node != skeleton || !poser.pose(*skeleton, *this))
            osgUtil::UpdateVisitor::apply(node);
    }

private:
    osgAnimation::Skeleton *skeleton; // the actor's, which outlives the visitor
    SkeletonPoser &poser;             // the live actor's, which outlives the visitor
};

} // namespace

std::unique_ptr<LiveActor> LiveActor::create(const osg::Node &templateModel, uint32_t suitNumber,
                                             const QString &connectionFile, QString *error)
{
    auto *copy = static_cast<osg::Node *>(templateModel.clone(osg::CopyOp::DEEP_COPY_ALL));
    return adopt(copy, suitNumber, QStringLiteral("Actor%1(Live)").arg(suitNumber), connectionFile, error);
}

std::unique_ptr<LiveActor> LiveActor::adopt(osg::Node *model, uint32_t suitNumber, const QString &name,
                                            const QString &connectionFile, QString *error)
{
    const osg::ref_ptr<osg::Node> keep(model); // released on the early return
    std::unique_ptr<LiveActor> live(new LiveActor);
    live->modelConnection = QSharedPointer<ModelConnection>::create();
    if (!live->modelConnection->loadFile(connectionFile)) {
        if (error != nullptr)
            *error = live->modelConnection->errorString();
        return nullptr;
    }
    live->modelConnection->setSuitNumber(suitNumber);

    // Before the animation links to the bones' transforms.
    if (model != nullptr)
        BoneUpdate::replaceIn(*model);
    // The device list's order: the rotations set up, then the connection.
    live->actorModel = new ActorModel(model);
    live->actorModel->name = name.toStdString();
    live->actorModel->suitNumber = suitNumber;
    live->actorModel->initGlobalQuat();
    live->modelConnection->setActorModel(live->actorModel.get());
    live->actorModel->setConnection(live->modelConnection);
    live->actorItem = QSharedPointer<ActorItem>::create(nullptr, int(suitNumber), name);
    live->actorItem->setConnection(live->modelConnection);
    live->frameStamp = new osg::FrameStamp;
    live->poser = std::make_unique<SkeletonPoser>();
    live->updateVisitor = new UnskinnedUpdateVisitor(live->actorModel->getSkeleton().get(), *live->poser);
    live->updateVisitor->setFrameStamp(live->frameStamp.get());
    return live;
}

LiveActor::~LiveActor()
{
    // The connection holds the actor: release it first so both go.
    actorItem.reset();
    if (modelConnection)
        modelConnection->setActorModel(nullptr);
}

void LiveActor::start()
{
    modelConnection->setMode(ModelConnection::Raw);
    actorModel->computeBoneLength();
    modelConnection->refreshBoneMatrices();
    actorModel->startNewAnimation(modelConnection);
    modelConnection->setMode(ModelConnection::Bone);
}

void LiveActor::update(unsigned frameNumber)
{
    // First, so that the bones come in while the keys are sampled, the pose solved and sent.
    poser->prefetch();
    frameStamp->setFrameNumber(frameNumber);
    actorModel->model->accept(*updateVisitor);
}
