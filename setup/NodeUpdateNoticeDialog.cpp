#include "setup/NodeUpdateNoticeDialog.h"

#include "ui_NodeUpdateNoticeDialog.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int slideMs = 3000;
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
    move(area.width() - width(), area.height());
}

NodeUpdateNoticeDialog::~NodeUpdateNoticeDialog() = default;

void NodeUpdateNoticeDialog::setText(const QString &text)
{
    ui->showLabel->setText(text);
}

void NodeUpdateNoticeDialog::slideTo(const QPoint &target)
{
    if (!animation)
        animation = new QPropertyAnimation(this, "pos", this);
    animation->stop();
    animation->setDuration(slideMs);
    animation->setStartValue(pos());
    animation->setEndValue(target);
    animation->start();
}

void NodeUpdateNoticeDialog::showAnimation()
{
    const QSize area = availableArea();
    slideTo(QPoint(area.width() - width(), area.height() - height()));
    restTimer = new QTimer(this);
    restTimer->setSingleShot(true);
    connect(restTimer, &QTimer::timeout, this, &NodeUpdateNoticeDialog::closeAnimation);
    restTimer->start(visibleMs);
}

void NodeUpdateNoticeDialog::closeAnimation()
{
    if (restTimer) {
        restTimer->stop();
        restTimer->deleteLater();
        restTimer = nullptr;
    }
    const QSize area = availableArea();
    slideTo(QPoint(area.width() - width(), area.height()));
    connect(animation, &QPropertyAnimation::finished, this, &NodeUpdateNoticeDialog::clearAll);
}

void NodeUpdateNoticeDialog::clearAll()
{
    if (animation)
        animation->deleteLater();
    animation = nullptr;
    close();
}
