/*
 * Keeps the main camera's position as a sum of four vectors: `eye` and `zoomOffset` turn with an
 * orbit, `panUp` and `panSide` only shift. A drag goes through calcMovement, which picks one kind
 * of move and undoes it when the result is not finite; the wheel goes straight to zoomStep.
 * `viewVector` is derived from the others and sets the size of zoom and pan steps, so a change to
 * `eye`, `zoomOffset` or `panUp` must bring it up to date.
 */
#include "scene/MCManipulator.h"

#include <osg/Math>

#include <algorithm>
#include <cmath>

using osgGA::GUIEventAdapter;

namespace {

bool finite(const osg::Vec3f &v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

} // namespace

MCManipulator::MCManipulator(ViewerWidget *owner) : ViewManipulator(owner) {}

osg::Vec3f MCManipulator::cameraPosition() const
{
    return eye + zoomOffset + panUp + panSide;
}

void MCManipulator::home(const GUIEventAdapter &, osgGA::GUIActionAdapter &aa)
{
    if (!m_node)
        return;
    zoomOffset = osg::Vec3f();
    eye = osg::Vec3f(0.0f, -5.0f, 1.5f);
    viewVector = eye;
    panUp = osg::Vec3f();
    panSide = osg::Vec3f();
    // About 81.8 degrees, a little short of a quarter turn, so the camera looks slightly
    // downwards.
    m_rotation = osg::Quat(5.0 * osg::PI / 11.0, osg::Vec3d(1.0, 0.0, 0.0));
    aa.requestRedraw();
}

bool MCManipulator::handleScroll(const GUIEventAdapter &ea)
{
    const auto motion = ea.getScrollingMotion();
    if (motion != GUIEventAdapter::SCROLL_UP && motion != GUIEventAdapter::SCROLL_DOWN)
        return false;
    if (!followLatch)
        zoomStep(0.15f, motion == GUIEventAdapter::SCROLL_DOWN);
    return true;
}

bool MCManipulator::dragStep(float dx, float dy, unsigned int buttonMask)
{
    return calcMovement(dx, dy, int(buttonMask));
}

bool MCManipulator::calcMovement(float dx, float dy, int buttonMask)
{
    // During follow the drag counts as handled, though nothing moves.
    if (followLatch)
        return true;

    const unsigned int modifiers = previousModifiers();
    const osg::Quat savedRotation = m_rotation;
    // The restore below reads these back by index, so the order here and there must match.
    const osg::Vec3f saved[] = {panUp, panSide, eye, zoomOffset, viewVector};

    // The order decides: middle with Alt orbits because it is tested before plain middle, and a
    // latch tested earlier wins over the buttons tested after it.
    if (rollLatch || buttonMask == GUIEventAdapter::LEFT_MOUSE_BUTTON
        || (buttonMask == GUIEventAdapter::MIDDLE_MOUSE_BUTTON && modifiers == GUIEventAdapter::MODKEY_ALT))
        orbit(dx, dy);
    else if (moveLatch || buttonMask == GUIEventAdapter::MIDDLE_MOUSE_BUTTON)
        pan(dx, dy);
    else if (buttonMask == GUIEventAdapter::RIGHT_MOUSE_BUTTON && modifiers == GUIEventAdapter::MODKEY_CTRL)
        sidePanAndZoom(dx, dy);
    else if (scaleLatch)
        zoomStep(std::fabs(dy), !(dy > 0.0f));
    else
        return false;

    if (cameraIsFinite())
        return true;
    m_rotation = savedRotation;
    panUp = saved[0];
    panSide = saved[1];
    eye = saved[2];
    zoomOffset = saved[3];
    viewVector = saved[4];
    return false;
}

void MCManipulator::orbit(float dx, float dy)
{
    // A turn about world z, then a tilt about the camera's right axis as that turn leaves it (in
    // OpenSceneGraph a * b applies a first). From home on, the right axis stays horizontal, so
    // orbiting adds no roll.
    const osg::Quat q1(-dx, osg::Vec3d(0.0, 0.0, 1.0));
    osg::Vec3d side = (m_rotation * q1) * osg::Vec3d(1.0, 0.0, 0.0);
    if (side.length() > 0.0)
        side.normalize();
    const osg::Quat q2(dy, side);
    m_rotation = m_rotation * q1 * q2;
    const osg::Quat turn = q1 * q2;
    eye = turn * eye;
    zoomOffset = turn * zoomOffset;
    recomputeViewVector();
}

void MCManipulator::pan(float dx, float dy)
{
    // Pan grows with distance but never below factor 1: a `viewVector` of length 40 with no
    // `panUp` gives 2, home's 5.22 would give 0.26 and is raised to 1.
    const float k = std::max(1.0f, 0.05f * viewVector.length() * (1.0f + panUp.z() / viewVector.z()));
    panSide += toWorld(osg::Vec3f(-2.0f * dx, 0.0f, 0.0f)) * k;
    panUp += toWorld(osg::Vec3f(0.0f, -2.0f * dy, 0.0f)) * k;
    recomputeViewVector();
}

void MCManipulator::sidePanAndZoom(float dx, float dy)
{
    const float k = 0.05f * eye.length() * (1.0f + panUp.z() / eye.z());
    // `panSide` does not enter `viewVector`, so no recompute is needed here.
    panSide += toWorld(osg::Vec3f(-2.0f * dx, 0.0f, 0.0f)) * k;
    zoomStep(std::fabs(dy), !(dy > 0.0f));
}

void MCManipulator::zoomStep(float fraction, bool away)
{
    const osg::Vec3f d = viewVector;
    const osg::Vec3f step = d * fraction;
    // The wheel arrives without calcMovement's undo, so a non-finite step must stop here.
    if (!finite(step))
        return;
    // When `panUp` has turned `viewVector` against `eye`, adding and subtracting swap roles. From
    // home, a wheel step in takes 15% off the length, 5.22 to 4.44; after ten such steps it is
    // 1.03 and the eleventh is refused.
    const bool sidesKnown = eye.z() != 0.0f;
    const bool sidesAgree = sidesKnown && ((eye.z() > 0.0f) == (d.z() > 0.0f));
    const bool subtract = sidesKnown && (away ? !sidesAgree : sidesAgree);
    if (!subtract) {
        zoomOffset += step;
        viewVector += step;
        return;
    }
    if ((d - step).length() < 1.0f)
        return;
    zoomOffset -= step;
    viewVector -= step;
}

void MCManipulator::recomputeViewVector()
{
    const osg::Vec3f s = eye + zoomOffset;
    // Stretches s until its z equals the height with `panUp` included: s (0, -5, 1.5) and a
    // `panUp` z of 1.5 give factor 2 and (0, -10, 3). A zero s.z gives a non-finite vector, which
    // calcMovement undoes.
    viewVector = s * ((s.z() + panUp.z()) / s.z());
}

// The view vector counts too: a later zoom or pan step divides by it.
bool MCManipulator::cameraIsFinite() const
{
    return finite(panUp) && finite(panSide) && finite(eye) && finite(zoomOffset) && finite(viewVector)
           && viewVector.z() != 0.0f && std::isfinite(m_rotation.x()) && std::isfinite(m_rotation.y())
           && std::isfinite(m_rotation.z()) && std::isfinite(m_rotation.w());
}
