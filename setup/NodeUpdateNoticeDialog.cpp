/*
 * Animates a frameless dialog up from below the screen area and back down, then closes it.
 * showAnimation starts the first slide and a timer that leads to closeAnimation, whose slide ends
 * in clearAll. Both slides share one animation object.
 */
#include "setup/NodeUpdateNoticeDialog.h"

#include "ui_NodeUpdateNoticeDialog.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int slideMs = 3000;
// Counted from the start of the slide-in: 6000 - 3000 leaves 3 s at rest.
constexpr int visibleMs = 6000; // slide-in and rest

// The corner is computed from the size of the available area, not from its origin.
QSize availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

} // namespace

NodeUpdateNoticeDialog::NodeUpdateNoticeDialog()
    : QDialog(nullptr, Qt::FramelessWindowHint), ui(std::make_unique<Ui_NodeUpdateNoticeDialog>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    const QSize area = availableArea();
    // Starts just below the area: for 1920 × 1040 and a 300 × 200 dialog at (1620, 1040), with
    // (1620, 840) as the resting place.
    move(area.width() - width(), area.height());
}

NodeUpdateNoticeDialog::~NodeUpdateNoticeDialog() = default;

void NodeUpdateNoticeDialog::setText(const QString &text)
{
    ui->showLabel->setText(text);
}

void NodeUpdateNoticeDialog::slideTo(const QPoint &target)
{
    if (!m_animation)
        m_animation = new QPropertyAnimation(this, "pos", this);
    m_animation->stop();
    m_animation->setDuration(slideMs);
    // Starting from the current position avoids a jump when a slide is interrupted.
    m_animation->setStartValue(pos());
    m_animation->setEndValue(target);
    m_animation->start();
}

void NodeUpdateNoticeDialog::showAnimation()
{
    const QSize area = availableArea();
    slideTo(QPoint(area.width() - width(), area.height() - height()));
    m_restTimer = new QTimer(this);
    m_restTimer->setSingleShot(true);
    connect(m_restTimer, &QTimer::timeout, this, &NodeUpdateNoticeDialog::closeAnimation);
    m_restTimer->start(visibleMs);
}

void NodeUpdateNoticeDialog::closeAnimation()
{
    // An early call cancels the pending timer, which would otherwise start the slide-out again.
    if (m_restTimer) {
        m_restTimer->stop();
        m_restTimer->deleteLater();
        m_restTimer = nullptr;
    }
    const QSize area = availableArea();
    slideTo(QPoint(area.width() - width(), area.height()));
    // Connected only now, so the end of the slide-in does not close the dialog.
    connect(m_animation, &QPropertyAnimation::finished, this, &NodeUpdateNoticeDialog::clearAll);
}

void NodeUpdateNoticeDialog::clearAll()
{
    // Deferred, as the animation's own finished signal may be running this slot.
    if (m_animation)
        m_animation->deleteLater();
    m_animation = nullptr;
    // Closing also deletes the dialog (WA_DeleteOnClose), so it must be created with new.
    close();
}
