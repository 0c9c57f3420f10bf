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

FrameAmendControl::FrameAmendControl(QWidget *parent) : QWidget(parent), menu(new QMenu(this))
{
    setObjectName(QStringLiteral("FrameAmendControl"));
    setWindowTitle(QStringLiteral("FrameAmendControl"));
    resize(593, 53);
    current.reserve(2000);
    loaded.reserve(2000);
    connect(menu->addAction(QStringLiteral("触地")), &QAction::triggered, this, &FrameAmendControl::onActionContact);
    connect(menu->addAction(QStringLiteral("不触地")), &QAction::triggered, this,
            &FrameAmendControl::onActionNoContact);
    connect(menu->addAction(QStringLiteral("默认")), &QAction::triggered, this, &FrameAmendControl::onActionDefault);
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
    current.clear();
    loaded.clear();
}

void FrameAmendControl::appendFrame(const FrameState &currentState, const FrameState &loadedState)
{
    current.push_back(currentState);
    loaded.push_back(loadedState);
}

void FrameAmendControl::setPlayRange(float start, float end)
{
    rangeStart = start < 0 ? 0.0f : start;
    rangeEnd = end;
    update();
}

void FrameAmendControl::setCurrentTime(float time)
{
    currentTime = time;
    update();
}

float FrameAmendControl::timeAtX(double x) const
{
    return float(rangeStart + (rangeEnd - rangeStart) * x / std::max(1, width()));
}

int FrameAmendControl::xOf(double time) const
{
    return int((time - rangeStart) / (rangeEnd - rangeStart) * width() + 0.5);
}

bool FrameAmendControl::event(QEvent *e)
{
    if (current.empty() || loaded.empty())
        return QWidget::event(e);
    const auto limited = [this](float t) { return std::clamp(t, rangeStart, std::max(rangeStart, rangeEnd)); };
    const auto *mouse = dynamic_cast<QMouseEvent *>(e);
    if (e->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        dragging = true;
        selectionStart = selectionEnd = timeAtX(mouse->localPos().x());
        emit sigSetFrameTime(selectionStart);
    } else if (e->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        dragging = false;
        selectionEnd = limited(timeAtX(mouse->localPos().x()));
        emit sigSetFrameTime(selectionEnd);
        update();
        if (std::fabs(selectionEnd - selectionStart) >= 0.001f)
            menu->exec(QCursor::pos());
        selectionStart = selectionEnd = -1.0f;
        update();
    } else if (e->type() == QEvent::MouseMove && dragging) {
        selectionEnd = limited(timeAtX(mouse->localPos().x()));
        emit sigSetFrameTime(selectionEnd);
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

void FrameAmendControl::setSelection(int status)
{
    const int first = frameAt(current, std::min(selectionStart, selectionEnd));
    const int last = frameAt(current, std::max(selectionStart, selectionEnd));
    // A lower end with no frame changes nothing either; the range sent on is then empty.
    for (int k = std::max(first, 0); first >= 0 && k <= last; ++k)
        current[std::size_t(k)].status = status == 2 ? loaded[std::size_t(k)].status : status;
    emit sigChangeFrame(first, last, status);
    update();
}

void FrameAmendControl::paintEvent(QPaintEvent *)
{
    if (rangeStart < 0 || rangeEnd < 0 || current.empty())
        return;
    const int first = frameAt(current, rangeStart);
    const int last = frameAt(current, rangeEnd);
    if (first < 0 || last < 0)
        return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const auto fill = [&](int from, int to, int status) {
        painter.fillRect(QRect(from, 0, to - from, height()),
                         status == 1 ? contactColour : noContactColour);
    };
    int runStart = xOf(rangeStart);
    int runStatus = current[std::size_t(first)].status;
    for (int k = first + 1; k <= last; ++k) {
        const FrameState &frame = current[std::size_t(k)];
        if (frame.status != runStatus) {
            const int x = xOf(frame.time);
            fill(runStart, x, runStatus);
            runStart = x;
            runStatus = frame.status;
        }
    }
    fill(runStart, width(), runStatus);

    if (selectionStart >= 0 && selectionEnd >= 0) {
        const auto inRange = [&](float t) {
            const int k = std::clamp(frameAt(current, t), first, last);
            return xOf(current[std::size_t(k)].time);
        };
        const int from = inRange(std::min(selectionStart, selectionEnd));
        const int to = inRange(std::max(selectionStart, selectionEnd));
        painter.fillRect(QRect(from, 0, to - from, height()), selectionColour);
    }

    painter.setPen(linePen(QColor(15, 20, 20)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect());
    if (currentTime) {
        painter.setPen(linePen(QColor(255, 0, 0)));
        const int x = int(float(width()) * (*currentTime - rangeStart) / (rangeEnd - rangeStart));
        painter.drawLine(x, 0, x, height());
    }
}
