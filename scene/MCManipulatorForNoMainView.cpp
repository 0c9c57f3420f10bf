/*
 * Places a secondary camera at `eye` plus `pan`, with a rotation that home alone sets here. Wheel
 * and drag steps are given along the camera's axes, turned by toWorld and added to `pan`, so the
 * viewing direction never changes between two calls of home.
 */
#include "scene/MCManipulatorForNoMainView.h"

#include <osg/Math>

#include <cmath>

using osgGA::GUIEventAdapter;

MCManipulatorForNoMainView::MCManipulatorForNoMainView(int viewIndex, ViewerWidget *owner)
    : ViewManipulator(owner), viewIndex(viewIndex)
{
}

osg::Vec3f MCManipulatorForNoMainView::cameraPosition() const
{
    return eye + pan;
}

void MCManipulatorForNoMainView::home(const GUIEventAdapter &, osgGA::GUIActionAdapter &aa)
{
    if (!m_node)
        return;
    eye = osg::Vec3f(0.0f, 0.0f, 10.0f);
    pan = osg::Vec3f();
    m_rotation = osg::Quat();
    const osg::Quat quarterX(osg::PI_2, osg::Vec3d(1.0, 0.0, 0.0));
    const osg::Quat quarterZ(osg::PI_2, osg::Vec3d(0.0, 0.0, 1.0));
    switch (viewIndex) {
    case 1: // front
        // Turns (0, 0, 10) into (0, -10, 0), so position and viewing direction stay matched.
        m_rotation = quarterX;
        eye = m_rotation * eye;
        break;
    case 2: // top
        // No rotation: the camera looks down from height 4 instead of 10.
        eye = eye - osg::Vec3f(0.0f, 0.0f, 6.0f);
        break;
    case 3: // side
        // The x turn applies first, then the z turn: (0, 0, 10) goes to (0, -10, 0) and on to (10,
        // 0, 0).
        m_rotation = quarterX * quarterZ;
        eye = m_rotation * eye;
        break;
    default:
        break;
    }
    aa.requestRedraw();
}

// Forward (positive amount) is the camera's -z.
void MCManipulatorForNoMainView::dolly(float amount)
{
    pan -= toWorld(osg::Vec3f(0.0f, 0.0f, amount));
}

bool MCManipulatorForNoMainView::handleScroll(const GUIEventAdapter &ea)
{
    const auto motion = ea.getScrollingMotion();
    // A fixed distance per wheel step, however far the camera is; no limit stops it from passing
    // the actor.
    if (motion == GUIEventAdapter::SCROLL_UP)
        dolly(0.5f);
    else if (motion == GUIEventAdapter::SCROLL_DOWN)
        dolly(-0.5f);
    else
        return false;
    return true;
}

bool MCManipulatorForNoMainView::dragStep(float dx, float dy, unsigned int buttonMask)
{
    if (buttonMask == GUIEventAdapter::MIDDLE_MOUSE_BUTTON) {
        pan += toWorld(osg::Vec3f(-2.0f * dx, 0.0f, 0.0f));
        pan += toWorld(osg::Vec3f(0.0f, -2.0f * dy, 0.0f));
        return true;
    }
    if (buttonMask == GUIEventAdapter::RIGHT_MOUSE_BUTTON && previousModifiers() == GUIEventAdapter::MODKEY_CTRL) {
        pan += toWorld(osg::Vec3f(-2.0f * dx, 0.0f, 0.0f));
        // The sign of dy picks the direction: 0.1 moves 0.2 forward, -0.1 moves 0.2 back.
        const float a = 2.0f * std::fabs(dy);
        dolly(dy > 0.0f ? a : -a);
        return true;
    }
    return false;
}
