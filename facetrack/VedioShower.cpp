/*
 * Repaints on a timer of its own, independent of the renderer's: a tick only requests an update,
 * and the paint event then lets the renderer draw straight into this widget.
 */
#include "VedioShower.h"

#include "facetrack/RenderBaseQt.h"

VedioShower::VedioShower(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground); // the panel's style sheet gives the view its colour
    connect(&m_repaintTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void VedioShower::setRender(RenderBaseQt *renderer)
{
    m_renderer = renderer;
}

void VedioShower::startRepaint()
{
    m_repaintTimer.start(kRepaintIntervalMs);
}

void VedioShower::stopRepaint()
{
    m_repaintTimer.stop();
}

void VedioShower::paintEvent(QPaintEvent *)
{
    // Without a renderer only the styled background shows.
    if (m_renderer)
        m_renderer->paintFrame(this);
}
