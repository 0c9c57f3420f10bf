/*
 * Moves mesh skinning from the update traversal to the cull. installIn walks a model once and
 * swaps callbacks on its rigs; cull then runs per view, returning true to leave the mesh out and
 * false to draw it. The frame number and camera list carry over between views.
 */
#include "scene/SkinOnCull.h"

#include <osg/CullStack>
#include <osg/FrameStamp>
#include <osg/NodeVisitor>
#include <osgAnimation/RigGeometry>
#include <osgUtil/CullVisitor>
#include <osgViewer/ViewerBase>

#include <algorithm>

SkinOnCull::SkinOnCull() : m_deform(new osgAnimation::UpdateRigGeometry) {}

// A copy takes no frame record, so its first cull deforms the mesh afresh.
SkinOnCull::SkinOnCull(const SkinOnCull &other, const osg::CopyOp &copyOp)
    : osg::Object(other, copyOp),
      osg::Callback(other, copyOp),
      osg::DrawableCullCallback(other, copyOp),
      m_deform(new osgAnimation::UpdateRigGeometry)
{
}

bool SkinOnCull::installIn(osg::Node &model, const osgViewer::ViewerBase &viewer)
{
    if (viewer.getThreadingModel() != osgViewer::ViewerBase::SingleThreaded)
        return false;
    class Installer : public osg::NodeVisitor
    {
    public:
        // Visiting all children also reaches meshes under nodes switched off at the moment.
        Installer() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Drawable &drawable) override
        {
            if (dynamic_cast<osgAnimation::RigGeometry *>(&drawable) == nullptr)
                return;
            drawable.setUpdateCallback(nullptr);
            // One callback per mesh: with a shared record, the second mesh would pass for already
            // drawn.
            drawable.setCullCallback(new SkinOnCull);
            // Deformed every frame and drawn by up to four views, each with a GL context of its
            // own: drawn from client memory, the vertices are not uploaded again per context.
            drawable.asGeometry()->setUseVertexBufferObjects(false);
        }
    } installer;
    model.accept(installer);
    return true;
}

bool SkinOnCull::cull(osg::NodeVisitor *visitor, osg::Drawable *drawable, osg::RenderInfo *) const
{
    // The cull visitor drops a mesh outside its view's frustum only after this callback.
    osg::CullStack *view = visitor != nullptr ? visitor->asCullStack() : nullptr;
    // Leaving before the record is touched lets a later view still be the one that deforms.
    if (view != nullptr && drawable->isCullingActive() && view->isCulled(drawable->getBoundingBox()))
        return true;
    const osg::FrameStamp *stamp = visitor != nullptr ? visitor->getFrameStamp() : nullptr;
    // Without a frame number, repeats can't be recognised, so each call deforms.
    if (stamp == nullptr) {
        m_deform->update(visitor, drawable);
        return false;
    }
    osgUtil::CullVisitor *cull = visitor->asCullVisitor();
    const osg::Camera *camera = cull != nullptr ? cull->getCurrentCamera() : nullptr;
    // In frame 7, camera A deforms and is recorded, B reuses the vertices, and a second pass by A
    // is skipped.
    if (stamp->getFrameNumber() != m_deformedFrame) {
        m_deformedFrame = stamp->getFrameNumber();
        m_drawnBy.clear();
        m_deform->update(visitor, drawable);
    } else if (std::find(m_drawnBy.begin(), m_drawnBy.end(), camera) != m_drawnBy.end()) {
        return true;
    }
    m_drawnBy.push_back(camera);
    return false;
}
