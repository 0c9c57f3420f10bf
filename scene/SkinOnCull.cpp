#include "scene/SkinOnCull.h"

#include <osg/CullStack>
#include <osg/FrameStamp>
#include <osg/NodeVisitor>
#include <osgAnimation/RigGeometry>

SkinOnCull::SkinOnCull() : deform(new osgAnimation::UpdateRigGeometry)
{
}

SkinOnCull::SkinOnCull(const SkinOnCull &other, const osg::CopyOp &copyOp)
    : osg::Object(other, copyOp), osg::Callback(other, copyOp), osg::DrawableCullCallback(other, copyOp),
      deform(new osgAnimation::UpdateRigGeometry)
{
}

void SkinOnCull::installIn(osg::Node &model)
{
    class Installer : public osg::NodeVisitor
    {
    public:
        Installer() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Drawable &drawable) override
        {
            if (dynamic_cast<osgAnimation::RigGeometry *>(&drawable) == nullptr)
                return;
            drawable.setUpdateCallback(nullptr);
            drawable.setCullCallback(new SkinOnCull);
        }
    } installer;
    model.accept(installer);
}

bool SkinOnCull::cull(osg::NodeVisitor *visitor, osg::Drawable *drawable, osg::RenderInfo *) const
{
    // The cull visitor drops a mesh outside its view's frustum only after this callback.
    osg::CullStack *view = visitor != nullptr ? visitor->asCullStack() : nullptr;
    if (view != nullptr && drawable->isCullingActive() && view->isCulled(drawable->getBoundingBox()))
        return true;
    const osg::FrameStamp *stamp = visitor != nullptr ? visitor->getFrameStamp() : nullptr;
    if (stamp != nullptr) {
        if (stamp->getFrameNumber() == deformedFrame)
            return false;
        deformedFrame = stamp->getFrameNumber();
    }
    deform->update(visitor, drawable);
    return false;
}
