/*
 * Plays loaded landmarks as a timed animation. Each timer tick takes one step from the replay
 * data, builds a fresh picture, requests a repaint and reports the progress; painting only scales
 * the stored picture. The replay position lives in the data object, so stopping and starting the
 * timer resumes where it was.
 */
#include "VedioReplayShower.h"

#include "facetrack/FaceDrawing.h"
#include "facetrack/ReplayFaceDataManager.h"

#include <QPainter>

VedioReplayShower::VedioReplayShower(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    connect(&m_replayTimer, &QTimer::timeout, this, &VedioReplayShower::initShowFrame);
}

void VedioReplayShower::setReplayData(ReplayFaceDataManager *data)
{
    m_data = data;
}

void VedioReplayShower::startReplay()
{
    m_replayTimer.start(kStepIntervalMs);
}

void VedioReplayShower::stopReplay()
{
    m_replayTimer.stop();
}

void VedioReplayShower::initShowFrame()
{
    QPixmap picture(kWidth, kHeight);
    picture.fill(Qt::black);
    // Stays empty when the step supplies no frame, leaving the picture black.
    LandmarkFrame points;
    const int progress = m_data ? m_data->nextFrame(points) : 0;
    if (progress != 0) {
        QPainter painter(&picture);
        for (const LandmarkPoint &point : points)
            FaceDrawing::drawMark(painter, QPoint(point.x, point.y), Qt::white);
    }
    m_shownPixmap = picture;
    update();
    // Sent on every step, with 0 when no data is set.
    emit progressChanged(progress);
}

void VedioReplayShower::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FaceDrawing::drawFitted(painter, m_shownPixmap, size());
}
