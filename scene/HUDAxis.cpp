/*
 * Draws its children over the finished scene, taking a new view matrix at each cull from the
 * camera it watches; once that camera is gone, the last matrix stays.
 */
#include "scene/HUDAxis.h"

#include <osg/ref_ptr>

HUDAxis::HUDAxis()
{
    setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    setViewMatrix(osg::Matrixd::identity());
    // Clearing depth alone keeps the scene's colours around the axis while its depth cannot hide
    // it.
    setClearMask(GL_DEPTH_BUFFER_BIT);
    setRenderOrder(osg::Camera::POST_RENDER, 0);
    setAllowEventFocus(false);
    setViewport(0, 0, 80, 80);
}

HUDAxis::HUDAxis(const HUDAxis &other, const osg::CopyOp &copyOp)
    : osg::Camera(other, copyOp), mainCamera(other.mainCamera)
{
}

void HUDAxis::traverse(osg::NodeVisitor &visitor)
{
    // near == far on purpose: the cull traversal's near/far computation fits the depth range.
    setProjectionMatrixAsOrtho(-1.0, 1.0, -1.0, 1.0, 0.0, 0.0);
    if (visitor.getVisitorType() == osg::NodeVisitor::CULL_VISITOR) {
        osg::ref_ptr<osg::Camera> camera;
        if (mainCamera.lock(camera)) {
            osg::Matrixd view = camera->getViewMatrix();
            // Without the translation just the rotation is left; scaled, an arm of length 1 ends
            // at 0.7 of the range -1 to 1.
            view.setTrans(0.0, 0.0, 0.0);
            setViewMatrix(view * osg::Matrixd::scale(0.7, 0.7, 0.7));
        }
    }
    osg::Group::traverse(visitor);
}
