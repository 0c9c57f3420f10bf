#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class ReplayFaceDataManager;

// The replay view: every 30 ms while playing, draws the next frame of the loaded landmark
// file as white marks on a black 640 x 480 picture.
class VedioReplayShower : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStepIntervalMs = 30;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    explicit VedioReplayShower(QWidget *parent = nullptr);

    // `data` is not owned.
    void setReplayData(ReplayFaceDataManager *data);
    void startReplay();
    // The last drawn frame stays.
    void stopReplay();
    bool isPlaying() const { return m_replayTimer.isActive(); }

public slots:
    void initShowFrame();

signals:
    void progressChanged(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReplayFaceDataManager *m_data = nullptr;
    QTimer m_replayTimer;
    QPixmap m_shownPixmap;
};
