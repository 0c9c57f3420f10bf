#pragma once

#include <QDockWidget>

#include <memory>

class FaceTrackManager;

// The dock "面部追踪" hosting the face-tracking panel of libVmxQt; all face-tracking behaviour
// is the library's.
class FaceTrackDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit FaceTrackDock(QWidget *parent = nullptr);
    ~FaceTrackDock() override;

signals:
    void faceTrackDockClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<FaceTrackManager> m_manager;
};
