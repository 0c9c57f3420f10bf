#include "FaceTrackManager.h"

#include <QWidget>

FaceTrackManager::FaceTrackManager(QObject *parent)
    : QObject(parent), m_panel(new QWidget)
{
    m_panel->setObjectName("FaceTrackPanel");
}

FaceTrackManager::~FaceTrackManager()
{
    delete m_panel;
}

QWidget *FaceTrackManager::getMainWidget() const
{
    return m_panel;
}

void FaceTrackManager::showTaceTrackDlg(bool show)
{
    m_panel->setVisible(show);
}
