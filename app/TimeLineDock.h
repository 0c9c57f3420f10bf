#pragma once

#include "scene/PlaybackControls.h"

#include <QDockWidget>

#include <memory>

class CustomComboBox;
class Ui_TimeLineDock;
class customFrame;

// The time line "时间轴": the record button with the recording time, and the replay controls.
// The user works in frames; the replay clock and the foot-contact editor in seconds, which the
// dock converts to and drives by its signals. Frame to seconds divides by the frame rate
// truncated to a whole number (at least 1), seconds to frame multiplies by the rate itself.
// The clock and the export read the rate, speed, play range and loop switch straight from it.
class TimeLineDock : public QDockWidget, public PlaybackControls
{
    Q_OBJECT
public:
    explicit TimeLineDock(QWidget *parent = nullptr);
    ~TimeLineDock() override;

    // The chosen values. While a custom item is being chosen it reads "Custom"; the value in
    // use before the press counts meanwhile.
    float currentFps() const override;
    float currentSpeed() const override;
    // The frame slider's range, frames.
    float playRangeStart() const override;
    float playRangeEnd() const override;
    bool isLoopPlay() const override;

    // The record button, without a click.
    void setRecordChecked(bool checked);
    void setRecordEnabled(bool enabled);
    // Shows a frame on the display without announcing it.
    void setFrameDisplay(int whole, int hundredths);

    // The shortest take duration reported since the last -1, seconds; -1 when none.
    double animationDuration = -1.0;
    // Play models 2 and 3: replay steps by whole frames.
    bool playByFrame = false;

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
    // Shows the replay clock's time, seconds; emits only setPlayTimeToAmend.
    void onSetCurrentPlayTime(double time);
    // Seeks to a time picked in the foot-contact editor, seconds: stops the replay.
    void onSetCurrentPlayTime(float frameTime);
    // The loaded take's duration, seconds; -1 when none is loaded.
    void onSetCurAnimationRange(double time);
    void onSetRecordTime(int time);
    void onStopTimer();
    // Seeks to a typed frame.
    void onSendSliderStep(float step);
    void onSetPlayRange(float fbegin, float fend);
    // Seeks to a dragged frame.
    void onSetLCKnum(float pos);
    void onRecord();
    void onPlayForward();
    void onPlayForwardFrame();
    void onPlayBackward();
    void onPlayBackwardFrame();
    void onPlayForwardToEnd();
    void onPlayBackwardToStart();
    void onStopPlay();
    void onSelectKeyFrame(int index);
    void onClickedKeyFrame();
    void onHideKeyFrame();
    void onSetPlaySpeed(int index);
    void onClickedSpeed();
    void onHideSpeed();
    void onSelectPlayModel(int model);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Rounding {
        Typed,   // hundredths from the frame itself
        Rounded, // hundredths from the frame rounded to hundredths
    };

    // The frame rate truncated to a whole number, never below 1.
    int wholeFps() const;
    float toSeconds(float frame) const;
    float currentFrame() const;
    void showFrame(float frame, Rounding rounding);
    // Moves the slider to `frame` and seeks both partners to `seconds`.
    void moveAndSeek(float frame, double seconds);
    // The known take duration in frames at the current rate; 0 without one.
    int durationFrames() const;
    // Asks for a custom value for the choice's last item (none or less becomes 1, more than
    // `cap` becomes `cap`) and names the item by it.
    void chooseCustom(CustomComboBox *choice, customFrame &dialog, float cap, const QString &unit);
    // Gives the last item its value's name back once its popup has closed.
    void restoreCustomText(CustomComboBox *choice, const QString &unit);

    std::unique_ptr<Ui_TimeLineDock> ui;
    std::unique_ptr<customFrame> m_frameRateDialog;
    std::unique_ptr<customFrame> m_speedDialog;
    // The values in use before a press renamed a custom item "Custom".
    float m_fpsBeforeChoice = 60.0f;
    float m_speedBeforeChoice = 1.0f;
};
