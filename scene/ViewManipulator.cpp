#include "scene/ViewManipulator.h"

#include "scene/ViewerWidget.h"

using osgGA::GUIEventAdapter;

ViewManipulator::ViewManipulator(ViewerWidget *owner) : owner(owner)
{
}

ViewManipulator::~ViewManipulator() = default;

bool ViewManipulator::handle(const GUIEventAdapter &ea, osgGA::GUIActionAdapter &aa)
{
    if (ea.getEventType() == GUIEventAdapter::SCROLL && handleScroll(ea))
        return true;

    switch (ea.getEventType()) {
    case GUIEventAdapter::PUSH:
    case GUIEventAdapter::RELEASE:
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
            if (owner)
                emit owner->ExitFullWindowWidget();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ViewManipulator::setByMatrix(const osg::Matrixd &)
{
}

void ViewManipulator::setByInverseMatrix(const osg::Matrixd &matrix)
{
    setByMatrix(osg::Matrixd::inverse(matrix));
}

osg::Matrixd ViewManipulator::getMatrix() const
{
    return osg::Matrixd::rotate(rotation) * osg::Matrixd::translate(cameraPosition());
}

osg::Matrixd ViewManipulator::getInverseMatrix() const
{
    return osg::Matrixd::translate(-cameraPosition()) * osg::Matrixd::rotate(rotation.inverse());
}

void ViewManipulator::setNode(osg::Node *newNode)
{
    node = newNode;
}

const osg::Node *ViewManipulator::getNode() const
{
    return node.get();
}

osg::Node *ViewManipulator::getNode()
{
    return node.get();
}

void ViewManipulator::init(const GUIEventAdapter &, osgGA::GUIActionAdapter &)
{
    forgetEvents();
}

osg::Vec3f ViewManipulator::toWorld(const osg::Vec3f &v) const
{
    return v * osg::Matrixd(rotation);
}

unsigned int ViewManipulator::previousModifiers() const
{
    return previousEvent ? previousEvent->getModKeyMask() : 0;
}

void ViewManipulator::forgetEvents()
{
    previousEvent = nullptr;
    currentEvent = nullptr;
}

void ViewManipulator::remember(const GUIEventAdapter &ea)
{
    previousEvent = currentEvent;
    currentEvent = new GUIEventAdapter(ea);
}

bool ViewManipulator::movementFromEvents()
{
    if (!previousEvent || !currentEvent)
        return false;
    const float dx = currentEvent->getXnormalized() - previousEvent->getXnormalized();
    const float dy = currentEvent->getYnormalized() - previousEvent->getYnormalized();
    if (dx == 0.0f && dy == 0.0f)
        return false;
    return dragStep(dx, dy, previousEvent->getButtonMask());
}
