#pragma once

#include "scene/ViewManipulator.h"

// The camera of a secondary view: a fixed home orientation per view (1 front, 2 top,
// 3 side), pan and dolly, no orbit.
class MCManipulatorForNoMainView : public ViewManipulator
{
public:
    MCManipulatorForNoMainView(int viewIndex, ViewerWidget *owner);

    const char *className() const override { return "MCManipulatorForNoMainView"; }

    void home(const osgGA::GUIEventAdapter &ea, osgGA::GUIActionAdapter &aa) override;

    int viewIndex;
    osg::Vec3f eye;
    osg::Vec3f pan;

protected:
    ~MCManipulatorForNoMainView() override = default;

    osg::Vec3f cameraPosition() const override;
    bool handleScroll(const osgGA::GUIEventAdapter &ea) override;
    bool dragStep(float dx, float dy, unsigned int buttonMask) override;

private:
    void dolly(float amount);
};
