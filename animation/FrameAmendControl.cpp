/*
 * Draws one foot's contact states over the play range and lets a right-button drag change them.
 * The current and the load-time states are parallel lists, filled in pairs, so one index names the
 * same frame in both. A drag is kept as two times, turned into frame indices by frameAt, and
 * written to the current list by the menu's actions before sigChangeFrame reports it. The control
 * changes only its own copy; whoever receives the signal has to carry the change further or refill
 * the strip.
 */
#include "animation/FrameAmendControl.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor contactColour(48, 58, 50);
const QColor noContactColour(97, 108, 108);
const QColor selectionColour(155, 215, 255);

QPen linePen(const QColor &colour)
{
    return QPen(QBrush(colour), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

FrameAmendControl::FrameAmendControl(QWidget *parent) : QWidget(parent), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("FrameAmendControl"));
    setWindowTitle(QStringLiteral("FrameAmendControl"));
    resize(593, 53);
    m_current.reserve(2000);
    m_loaded.reserve(2000);
    connect(m_menu->addAction(QStringLiteral("触地")), &QAction::triggered, this, &FrameAmendControl::onActionContact);
    connect(m_menu->addAction(QStringLiteral("不触地")), &QAction::triggered, this,
            &FrameAmendControl::onActionNoContact);
    connect(m_menu->addAction(QStringLiteral("默认")), &QAction::triggered, this, &FrameAmendControl::onActionDefault);
}

int FrameAmendControl::frameAt(const std::vector<FrameState> &frames, double time)
{
    for (std::size_t i = 0; i < frames.size(); ++i) {
        int found;
        if (std::fabs(frames[i].time - time) < 0.001)
            found = int(i);
        else if (frames[i].time >= time)
            found = int(i) - 1;
        else
            continue;
        // Before the first frame the next one answers with frame 0.
        if (found >= 0)
            return found;
    }
    return -1;
}

void FrameAmendControl::clearFrames()
{
    m_current.clear();
    m_loaded.clear();
}

void FrameAmendControl::appendFrame(const FrameState &currentState, const FrameState &loadedState)
{
    m_current.push_back(currentState);
    m_loaded.push_back(loadedState);
}

void FrameAmendControl::setPlayRange(float start, float end)
{
    m_rangeStart = start < 0 ? 0.0f : start;
    m_rangeEnd = end;
    update();
}

void FrameAmendControl::setCurrentTime(float time)
{
    m_currentTime = time;
    update();
}

// Inverse of xOf: with a range of 2 to 6 s and a width of 800, x = 200 is 3 s. The lower bound of
// 1 keeps a strip of zero width from dividing by zero.
float FrameAmendControl::timeAtX(double x) const
{
    return float(m_rangeStart + (m_rangeEnd - m_rangeStart) * x / std::max(1, width()));
}

int FrameAmendControl::xOf(double time) const
{
    // Adding 0.5 before the cut rounds to the nearest pixel for times inside the range.
    return int((time - m_rangeStart) / (m_rangeEnd - m_rangeStart) * width() + 0.5);
}

bool FrameAmendControl::event(QEvent *e)
{
    if (m_current.empty() || m_loaded.empty())
        return QWidget::event(e);
    // A drag can leave the widget while the button is held, so its end is held inside the play
    // range. The inner max keeps clamp's bounds in order when the range end lies before its start.
    const auto limited = [this](float t) { return std::clamp(t, m_rangeStart, std::max(m_rangeStart, m_rangeEnd)); };
    // Null for events that are not mouse events, so the branches below test the type before they
    // use it.
    const auto *mouse = dynamic_cast<QMouseEvent *>(e);
    if (e->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        m_dragging = true;
        m_selectionStart = m_selectionEnd = timeAtX(mouse->localPos().x());
        emit sigSetFrameTime(m_selectionStart);
    } else if (e->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        m_dragging = false;
        m_selectionEnd = limited(timeAtX(mouse->localPos().x()));
        emit sigSetFrameTime(m_selectionEnd);
        update();
        // A movement under 0.001 s counts as a click: it sets the time but opens no menu. exec
        // returns once the menu has closed, and the chosen action reads the selection during that
        // call, so the selection may be cleared only afterwards.
        if (std::fabs(m_selectionEnd - m_selectionStart) >= 0.001f)
            m_menu->exec(QCursor::pos());
        m_selectionStart = m_selectionEnd = -1.0f;
        update();
    } else if (e->type() == QEvent::MouseMove && m_dragging) {
        m_selectionEnd = limited(timeAtX(mouse->localPos().x()));
        emit sigSetFrameTime(m_selectionEnd);
        update();
    }
    return QWidget::event(e);
}

void FrameAmendControl::onActionContact()
{
    setSelection(1);
}

void FrameAmendControl::onActionNoContact()
{
    setSelection(0);
}

void FrameAmendControl::onActionDefault()
{
    setSelection(2);
}

// Accepts a drag in either direction by ordering its two ends. Status 2 is not stored: it copies
// the load-time status of that same frame, so a range may end up with mixed values.
void FrameAmendControl::setSelection(int status)
{
    const int first = frameAt(m_current, std::min(m_selectionStart, m_selectionEnd));
    const int last = frameAt(m_current, std::max(m_selectionStart, m_selectionEnd));
    // A lower end with no frame changes nothing either; the range sent on is then empty.
    for (int k = std::max(first, 0); first >= 0 && k <= last; ++k)
        m_current[std::size_t(k)].status = status == 2 ? m_loaded[std::size_t(k)].status : status;
    emit sigChangeFrame(first, last, status);
    update();
}

void FrameAmendControl::paintEvent(QPaintEvent *)
{
    if (m_rangeStart < 0 || m_rangeEnd < 0 || m_current.empty())
        return;
    const int first = frameAt(m_current, m_rangeStart);
    const int last = frameAt(m_current, m_rangeEnd);
    // Nothing is drawn unless both ends of the play range resolve to a frame.
    if (first < 0 || last < 0)
        return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const auto fill = [&](int from, int to, int status) {
        painter.fillRect(QRect(from, 0, to - from, height()), status == 1 ? contactColour : noContactColour);
    };
    // Neighbouring frames of equal status are painted as one rectangle, closed when the status
    // changes. With a range of 0 to 4 s and a width of 800, a change at 1 s ends the first run at
    // x = 200; the last run extends to the right edge.
    int runStart = xOf(m_rangeStart);
    int runStatus = m_current[std::size_t(first)].status;
    for (int k = first + 1; k <= last; ++k) {
        const FrameState &frame = m_current[std::size_t(k)];
        if (frame.status != runStatus) {
            const int x = xOf(frame.time);
            fill(runStart, x, runStatus);
            runStart = x;
            runStatus = frame.status;
        }
    }
    fill(runStart, width(), runStatus);

    if (m_selectionStart >= 0 && m_selectionEnd >= 0) {
        // Snaps a selection end to the time of its frame. The clamp also turns the -1 of a time
        // without a frame into the first visible frame.
        const auto inRange = [&](float t) {
            const int k = std::clamp(frameAt(m_current, t), first, last);
            return xOf(m_current[std::size_t(k)].time);
        };
        const int from = inRange(std::min(m_selectionStart, m_selectionEnd));
        const int to = inRange(std::max(m_selectionStart, m_selectionEnd));
        painter.fillRect(QRect(from, 0, to - from, height()), selectionColour);
    }

    painter.setPen(linePen(QColor(15, 20, 20)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect());
    // Unset until the first setCurrentTime, so a new strip has no red line.
    if (m_currentTime) {
        painter.setPen(linePen(QColor(255, 0, 0)));
        const int x = int(float(width()) * (*m_currentTime - m_rangeStart) / (m_rangeEnd - m_rangeStart));
        painter.drawLine(x, 0, x, height());
    }
}
