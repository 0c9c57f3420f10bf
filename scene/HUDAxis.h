#pragma once

#include <osg/Camera>
#include <osg/observer_ptr>

// The corner axis of a view: an 80 by 80 pixel overlay in the lower left corner that turns
// with the view's camera but never moves or zooms with it.
class HUDAxis : public osg::Camera
{
public:
    HUDAxis();
    HUDAxis(const HUDAxis &other, const osg::CopyOp &copyOp = osg::CopyOp::SHALLOW_COPY);

    META_Node(osg, HUDAxis)

    // The camera whose orientation the overlay copies; not kept alive by the overlay.
    void setMainCamera(osg::Camera *camera) { mainCamera = camera; }

    void traverse(osg::NodeVisitor &visitor) override;

protected:
    ~HUDAxis() override = default;

private:
    osg::observer_ptr<osg::Camera> mainCamera;
};
