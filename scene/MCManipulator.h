#pragma once

#include "scene/ViewManipulator.h"

// The main view's camera: orbit, pan and zoom by mouse and wheel, three modes latched by the
// view panel's tool buttons, and camera follow, during which the followed actor's update
// moves `panSide` and mouse and wheel change nothing.
class MCManipulator : public ViewManipulator
{
public:
    explicit MCManipulator(ViewerWidget *owner);

    const char *className() const override { return "MCManipulator"; }

    void home(const osgGA::GUIEventAdapter &ea, osgGA::GUIActionAdapter &aa) override;

    // One movement step; buttonMask 0 leaves the choice to the latches. A step that would
    // leave the camera with a non-finite position or rotation is refused (false).
    bool calcMovement(float dx, float dy, int buttonMask);
    // Moves the camera by fraction × `viewVector`; a step towards the target that would end
    // nearer than 1 to it is refused.
    void zoomStep(float fraction, bool away);

    osg::Vec3f panUp;
    osg::Vec3f panSide;
    osg::Vec3f eye;
    osg::Vec3f zoomOffset;
    osg::Vec3f viewVector;
    bool rollLatch = false;
    bool moveLatch = false;
    bool scaleLatch = false;
    bool followLatch = false;
    osg::Vec3f followBase;

protected:
    ~MCManipulator() override = default;

    osg::Vec3f cameraPosition() const override;
    bool handleScroll(const osgGA::GUIEventAdapter &ea) override;
    bool dragStep(float dx, float dy, unsigned int buttonMask) override;

private:
    void orbit(float dx, float dy);
    void pan(float dx, float dy);
    void sidePanAndZoom(float dx, float dy);
    void recomputeViewVector();
    bool cameraIsFinite() const;
};
