#pragma once

#include <QDockWidget>

// The time line "时间轴" through which takes are recorded and replayed. So far it only takes
// part in the main window's wiring.
class TimeLineDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit TimeLineDock(QWidget *parent = nullptr);

signals:
    void stopAnimation();
    // A seek, seconds.
    void setPlayTime(double time);
    // The interval to play, seconds.
    void setplayData(double startTime, double endTime);
    // 0 forward, 1 backward, 2 forward by whole frames, 3 backward by whole frames.
    void setPlayModel(int model);
    // The replay time for the foot-contact editor, seconds.
    void setPlayTimeToAmend(float frameTime);
    // The play range, seconds.
    void sigCurPlayFrameNoRange(float start, float end);
    // The record button started (true) or stopped (false) a recording.
    void setStartRecord(bool started);
    void timeLineDockClose();

public slots:
    // Shows the replay clock's time, seconds.
    void onSetCurrentPlayTime(double time);
    // Seeks to a time picked in the foot-contact editor, seconds.
    void onSetCurrentPlayTime(float frameTime);
    // The loaded take's duration, seconds; -1 when none is loaded.
    void onSetCurAnimationRange(double time);

protected:
    void closeEvent(QCloseEvent *event) override;
};
