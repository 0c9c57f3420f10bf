/*
 * Turns mouse and key events into camera movement for the manipulators derived from it. Each drag
 * event is copied and paired with the one before; their difference in normalised coordinates goes
 * to dragStep, and a redraw is requested when that reports a change. The camera matrix and its
 * inverse are built on demand from m_rotation and the derived class's cameraPosition, so both
 * follow the same state.
 */
#include "scene/ViewManipulator.h"

#include "scene/ViewerWidget.h"

using osgGA::GUIEventAdapter;

ViewManipulator::ViewManipulator(ViewerWidget *owner) : m_owner(owner) {}

ViewManipulator::~ViewManipulator() = default;

bool ViewManipulator::handle(const GUIEventAdapter &ea, osgGA::GUIActionAdapter &aa)
{
    if (ea.getEventType() == GUIEventAdapter::SCROLL && handleScroll(ea))
        return true;

    switch (ea.getEventType()) {
    case GUIEventAdapter::PUSH:
    case GUIEventAdapter::RELEASE:
        // Dropping the old pair leaves this event as the only one held, so the next drag is
        // measured from here and not from where an earlier drag ended.
        forgetEvents();
        remember(ea);
        if (movementFromEvents())
            aa.requestRedraw();
        aa.requestContinuousUpdate(false);
        return true;
    case GUIEventAdapter::DRAG:
        remember(ea);
        if (movementFromEvents())
            aa.requestRedraw();
        aa.requestContinuousUpdate(false);
        return true;
    case GUIEventAdapter::KEYDOWN:
        if (ea.getKey() == GUIEventAdapter::KEY_Space) {
            forgetEvents();
            home(ea, aa);
            aa.requestRedraw();
            aa.requestContinuousUpdate(false);
            return true;
        }
        if (ea.getKey() == 's')
            return true;
        if (ea.getKey() == GUIEventAdapter::KEY_Escape) {
            if (m_owner)
                emit m_owner->ExitFullWindowWidget();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ViewManipulator::setByMatrix(const osg::Matrixd &) {}

void ViewManipulator::setByInverseMatrix(const osg::Matrixd &matrix)
{
    setByMatrix(osg::Matrixd::inverse(matrix));
}

osg::Matrixd ViewManipulator::getMatrix() const
{
    // osg multiplies row vectors from the left, so the rotation acts first and the position is
    // added in world axes; getInverseMatrix undoes the two in reverse order.
    return osg::Matrixd::rotate(m_rotation) * osg::Matrixd::translate(cameraPosition());
}

osg::Matrixd ViewManipulator::getInverseMatrix() const
{
    return osg::Matrixd::translate(-cameraPosition()) * osg::Matrixd::rotate(m_rotation.inverse());
}

void ViewManipulator::setNode(osg::Node *newNode)
{
    m_node = newNode;
}

const osg::Node *ViewManipulator::getNode() const
{
    return m_node.get();
}

osg::Node *ViewManipulator::getNode()
{
    return m_node.get();
}

void ViewManipulator::init(const GUIEventAdapter &, osgGA::GUIActionAdapter &)
{
    forgetEvents();
}

osg::Vec3f ViewManipulator::toWorld(const osg::Vec3f &v) const
{
    return v * osg::Matrixd(m_rotation);
}

unsigned int ViewManipulator::previousModifiers() const
{
    return m_previousEvent ? m_previousEvent->getModKeyMask() : 0;
}

void ViewManipulator::forgetEvents()
{
    m_previousEvent = nullptr;
    m_currentEvent = nullptr;
}

void ViewManipulator::remember(const GUIEventAdapter &ea)
{
    m_previousEvent = m_currentEvent;
    // A copy, so that the remembered values stay as they were at this event, whatever becomes of
    // the caller's object.
    m_currentEvent = new GUIEventAdapter(ea);
}

bool ViewManipulator::movementFromEvents()
{
    if (!m_previousEvent || !m_currentEvent)
        return false;
    // A pointer going from x = 0.10 to x = 0.25 gives dx = 0.15, whatever the window's size in
    // pixels.
    const float dx = m_currentEvent->getXnormalized() - m_previousEvent->getXnormalized();
    const float dy = m_currentEvent->getYnormalized() - m_previousEvent->getYnormalized();
    if (dx == 0.0f && dy == 0.0f)
        return false;
    return dragStep(dx, dy, m_previousEvent->getButtonMask());
}
