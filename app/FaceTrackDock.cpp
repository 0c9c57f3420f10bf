#include "app/FaceTrackDock.h"

#include "facetrack/FaceTrackManager.h"

FaceTrackDock::FaceTrackDock(QWidget *parent) : QDockWidget(parent), m_manager(std::make_unique<FaceTrackManager>())
{
    setObjectName(QStringLiteral("FaceTrackDock"));
    setWindowTitle(QStringLiteral("面部追踪"));
    resize(201, 342);
    // The panel never shows as a window of its own: it is the dock's content.
    m_manager->showTaceTrackDlg(false);
    setWidget(m_manager->getMainWidget());
}

FaceTrackDock::~FaceTrackDock()
{
    m_manager.reset(); // the library releases its panel, which leaves the dock
}

void FaceTrackDock::closeEvent(QCloseEvent *event)
{
    emit faceTrackDockClose();
    QDockWidget::closeEvent(event);
}
