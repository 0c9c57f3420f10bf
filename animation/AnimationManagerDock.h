#pragma once

#include <QDockWidget>

// The recording-file dock "录制文件管理". So far it only answers the main window's file
// commands.
class AnimationManagerDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit AnimationManagerDock(QWidget *parent = nullptr);

signals:
    void sigAnimationManagerDockClose();
    // Whether the current take is in the play list, so that the export commands apply.
    void sendExportStatus(bool inPlayList);

public slots:
    void onOpenAction();
    void onExportFile();
    void onExportTimeFile();

protected:
    void closeEvent(QCloseEvent *event) override;
};
