/*
 * Maps frames to handle positions and paints the matching ruler. setCurrentFrame shows or hides
 * the handle and places it with positionOf, while paintEvent draws what rulerTicks computes. Both
 * read frameMin and frameMax, so whoever changes these must also reposition the handle and request
 * a repaint.
 */
#include "app/Slider.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int handleWidth = 22;

} // namespace

Slider::Slider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setFixedHeight(50);
    setPageStep(1);
    setStyleSheet(QStringLiteral("QSlider::handle:horizontal {width:22px; }"));
}

void Slider::setCurrentFrame(float frame)
{
    // The negated test also sends NaN to the hiding branch.
    if (!(frame >= frameMin && frame <= frameMax)) {
        hideHandle();
        return;
    }
    showHandle();
    currentFrame = frame;
    setValue(positionOf(frame));
}

// Truncates to a whole position: in a range of 0 to 1000 with 2000 positions, one position is half
// a frame, so frame 250 gives 500.
int Slider::positionOf(float frame) const
{
    const float span = frameMax - frameMin;
    if (!(span > 0.0f))
        return 0;
    const float position = (frame - frameMin) / (span / float(positionCount));
    return int(std::clamp(position, 0.0f, float(positionCount)));
}

void Slider::showHandle()
{
    if (!m_handleHidden)
        return;
    m_handleHidden = false;
    setValue(savedPosition);
    setStyleSheet(QStringLiteral("QSlider::handle:horizontal {width:22px; }"));
}

void Slider::hideHandle()
{
    // A repeated hide must not replace the position saved by the first one.
    if (m_handleHidden)
        return;
    m_handleHidden = true;
    savedPosition = value();
    setStyleSheet(QStringLiteral("QSlider::handle:horizontal {width:0px; }"));
}

// With frames 0 to 600, a width of 622 and a page step of 1, the step is 4, a frame takes 1 pixel,
// frame 4 lands at x = 15 and multiples of 20 are labelled.
std::vector<Slider::Tick> Slider::rulerTicks(float frameMin, float frameMax, int width, int pageStep)
{
    std::vector<Tick> ticks;
    const float range = frameMax - frameMin;
    if (!(range > 0.0f) || pageStep <= 0)
        return ticks;
    const int step = std::max(1, int(range / 150.0f));
    // Less than a page of frames still spreads over the whole groove.
    const float pixelsPerFrame = float(width - handleWidth) / float(std::max(1, int(range / float(pageStep))));
    const int first = int(frameMin);
    const float k0 = std::ceil(std::floor(frameMin) / float(step));
    const float offset = pixelsPerFrame / float(step) * (k0 * float(step) - frameMin);
    // The first multiple of the step at or after the range's first whole frame.
    const int firstTick = int(std::ceil(double(first) / step)) * step;
    // Counting in long long keeps the additions from overflowing when the frames come close to the
    // int limit.
    for (long long frame = firstTick; frame - first <= range; frame += step) {
        const long long i = frame - first;
        // Half the handle's width is added because the handle's centre, not its edge, marks the
        // frame.
        const int x = int(float(i) * pixelsPerFrame + offset + float(handleWidth / 2));
        ticks.push_back({x, int(frame), frame % (5LL * step) == 0});
    }
    return ticks;
}

void Slider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    if (tickPosition() == NoTicks || !(frameMax > frameMin) || orientation() != Qt::Horizontal)
        return;
    QPainter painter(this);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    font.setPointSize(10);
    painter.setFont(font);
    for (const Tick &tick : rulerTicks(frameMin, frameMax, width(), pageStep())) {
        painter.drawLine(tick.x, -10, tick.x, tick.labelled ? 20 : 10);
        if (tick.labelled)
            painter.drawText(tick.x, 20, QString::number(tick.frame));
    }
}
