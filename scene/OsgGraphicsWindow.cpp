#include "scene/OsgGraphicsWindow.h"

#include "scene/OsgGLWidget.h"

#include <QCursor>
#include <QOpenGLContext>

OsgGraphicsWindow::OsgGraphicsWindow(osg::GraphicsContext::Traits *traits, OsgGLWidget *widget)
    : glWidget(widget)
{
    _traits = traits;
    setState(new osg::State);
    getState()->setGraphicsContext(this);
    getState()->setContextID(osg::GraphicsContext::createNewContextID());
    // Qt reports y downwards; the event queue turns it into OpenSceneGraph's upward axis.
    getEventQueue()->getCurrentEventState()->setMouseYOrientation(
        osgGA::GUIEventAdapter::Y_INCREASING_DOWNWARDS);
    getEventQueue()->syncWindowRectangleWithGraphicsContext();
}

OsgGraphicsWindow::~OsgGraphicsWindow()
{
    close(true);
}

void OsgGraphicsWindow::forgetWidget()
{
    glWidget = nullptr;
}

// Only a widget whose GL context exists can be drawn into; before it is shown, or on a
// platform without OpenGL, frames run their event and update traversals only.
bool OsgGraphicsWindow::valid() const
{
    return glWidget && glWidget->isValid();
}

bool OsgGraphicsWindow::realizeImplementation()
{
    realized = true;
    return true;
}

bool OsgGraphicsWindow::isRealizedImplementation() const
{
    return realized;
}

void OsgGraphicsWindow::closeImplementation()
{
    realized = false;
}

bool OsgGraphicsWindow::makeCurrentImplementation()
{
    if (!valid())
        return false;
    glWidget->makeCurrent();
    // The widget draws into its own framebuffer object, which Qt may recreate on resize.
    setDefaultFboId(glWidget->defaultFramebufferObject());
    return QOpenGLContext::currentContext() == glWidget->context();
}

bool OsgGraphicsWindow::releaseContextImplementation()
{
    if (glWidget)
        glWidget->doneCurrent();
    return true;
}

// The frame is already in the widget's framebuffer; Qt composes it at the next paint.
void OsgGraphicsWindow::swapBuffersImplementation()
{
    if (glWidget)
        glWidget->update();
}

void OsgGraphicsWindow::grabFocus()
{
    if (glWidget)
        glWidget->setFocus(Qt::ActiveWindowFocusReason);
}

void OsgGraphicsWindow::grabFocusIfPointerInWindow()
{
    if (glWidget && glWidget->underMouse())
        glWidget->setFocus(Qt::ActiveWindowFocusReason);
}

void OsgGraphicsWindow::raiseWindow()
{
    if (glWidget)
        glWidget->raise();
}

void OsgGraphicsWindow::useCursor(bool cursorOn)
{
    if (glWidget)
        glWidget->setCursor(cursorOn ? Qt::ArrowCursor : Qt::BlankCursor);
}

void OsgGraphicsWindow::requestWarpPointer(float x, float y)
{
    if (!glWidget)
        return;
    const qreal ratio = glWidget->devicePixelRatioF();
    QCursor::setPos(glWidget->mapToGlobal(QPoint(int(x / ratio), int(y / ratio))));
    getEventQueue()->mouseWarped(x, y);
}

void OsgGraphicsWindow::setTouchEventsEnabled(bool enabled)
{
    if (glWidget)
        glWidget->setAttribute(Qt::WA_AcceptTouchEvents, enabled);
}
