#include "scene/OsgGraphicsWindow.h"

#include "scene/OsgGLWidget.h"

#include <QCursor>
#include <QOpenGLContext>

OsgGraphicsWindow::OsgGraphicsWindow(osg::GraphicsContext::Traits *traits, OsgGLWidget *widget) : m_glWidget(widget)
{
    _traits = traits;
    setState(new osg::State);
    getState()->setGraphicsContext(this);
    getState()->setContextID(osg::GraphicsContext::createNewContextID());
    // Qt reports y downwards; the event queue turns it into OpenSceneGraph's upward axis.
    getEventQueue()->getCurrentEventState()->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_DOWNWARDS);
    getEventQueue()->syncWindowRectangleWithGraphicsContext();
}

OsgGraphicsWindow::~OsgGraphicsWindow()
{
    close(true);
}

void OsgGraphicsWindow::forgetWidget()
{
    m_glWidget = nullptr;
}

// Only a widget whose GL context exists can be drawn into; before it is shown, or on a
// platform without OpenGL, frames run their event and update traversals only.
bool OsgGraphicsWindow::valid() const
{
    return m_glWidget && m_glWidget->isValid();
}

bool OsgGraphicsWindow::realizeImplementation()
{
    m_realized = true;
    return true;
}

bool OsgGraphicsWindow::isRealizedImplementation() const
{
    return m_realized;
}

void OsgGraphicsWindow::closeImplementation()
{
    m_realized = false;
}

bool OsgGraphicsWindow::makeCurrentImplementation()
{
    if (!valid())
        return false;
    m_glWidget->makeCurrent();
    // The widget draws into its own framebuffer object, which Qt may recreate on resize.
    setDefaultFboId(m_glWidget->defaultFramebufferObject());
    return QOpenGLContext::currentContext() == m_glWidget->context();
}

bool OsgGraphicsWindow::releaseContextImplementation()
{
    if (m_glWidget)
        m_glWidget->doneCurrent();
    return true;
}

// The frame is already in the widget's framebuffer; Qt composes it at the next paint.
void OsgGraphicsWindow::swapBuffersImplementation()
{
    m_holdsLastFrame = true;
    if (m_glWidget)
        m_glWidget->update();
}

void OsgGraphicsWindow::resizedImplementation(int x, int y, int width, int height)
{
    m_holdsLastFrame = false;
    osgViewer::GraphicsWindow::resizedImplementation(x, y, width, height);
}

void OsgGraphicsWindow::grabFocus()
{
    if (m_glWidget)
        m_glWidget->setFocus(Qt::ActiveWindowFocusReason);
}

void OsgGraphicsWindow::grabFocusIfPointerInWindow()
{
    if (m_glWidget && m_glWidget->underMouse())
        m_glWidget->setFocus(Qt::ActiveWindowFocusReason);
}

void OsgGraphicsWindow::raiseWindow()
{
    if (m_glWidget)
        m_glWidget->raise();
}

void OsgGraphicsWindow::useCursor(bool cursorOn)
{
    if (m_glWidget)
        m_glWidget->setCursor(cursorOn ? Qt::ArrowCursor : Qt::BlankCursor);
}

void OsgGraphicsWindow::requestWarpPointer(float x, float y)
{
    if (!m_glWidget)
        return;
    const qreal ratio = m_glWidget->devicePixelRatioF();
    QCursor::setPos(m_glWidget->mapToGlobal(QPoint(int(x / ratio), int(y / ratio))));
    getEventQueue()->mouseWarped(x, y);
}

void OsgGraphicsWindow::setTouchEventsEnabled(bool enabled)
{
    if (m_glWidget)
        m_glWidget->setAttribute(Qt::WA_AcceptTouchEvents, enabled);
}
