#pragma once

#include <QWidget>

#include <memory>

class CameraFollow;
class SceneReplay;
class ViewerWidget;
class QMouseEvent;
class Ui_MainView;

// The central panel: a thin tool strip (view styles, real-time and replay mode, the held
// camera tool buttons, camera follow) above the 3D view, which it owns.
class MainView : public QWidget
{
    Q_OBJECT
public:
    explicit MainView(QWidget *parent = nullptr);
    ~MainView() override;

    // Replay mode (true) shows the loaded takes and ignores live frames; real-time mode
    // (false) the live actors. Every call repeats every step; one the replay refuses changes
    // nothing.
    void setReplayMode(bool replay);

    // The replay and the device list sit above the panel; the program hands them over. The
    // replay goes on to the 3D view. Not owned; nullptr removes one.
    void setReplay(SceneReplay *replay);
    void setCameraFollow(CameraFollow *follow);

    ViewerWidget *viewerWidget = nullptr;
    // 1 in replay mode, 0 in real-time mode; read when an actor is added to the scene.
    int replayMode = 0;

public slots:
    void onReplayModel();
    void onNormalModel();
    void onOneViewActionTrigled();
    void onFourViewActionTrigled();
    void onFullWindowActionTrigled();
    void onShowFloarTrigled(bool bShow);
    void onButtonFollowClick(bool bFolow);
    void onExitFullWindowWidget();

protected:
    // Moves after a press on a held tool button arrive here: they steer the main camera.
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    std::unique_ptr<Ui_MainView> ui;
    SceneReplay *replay = nullptr;
    CameraFollow *m_cameraFollow = nullptr;
};
