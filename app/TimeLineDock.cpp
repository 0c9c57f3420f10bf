/*
 * Keeps the frame display, the slider and the playback listeners on one frame. A change may come
 * from the slider, the display, a button or a reported play time; its handler converts between
 * frames and seconds and updates the other parts. User moves emit stopAnimation before the new
 * time, which goes out by setPlayTime and setPlayTimeToAmend. The play range lives in the slider's
 * frameMin and frameMax, and a negative animationDuration means that there is no take to derive it
 * from.
 */
#include "app/TimeLineDock.h"

#include "actor/AppContext.h"
#include "animation/AnimationRecordManage.h"
#include "app/CustomComboBox.h"
#include "app/LCDNumber.h"
#include "app/MoveLabel.h"
#include "app/ScrollBar.h"
#include "app/ScrollLineEdit.h"
#include "app/Slider.h"
#include "app/SliderWidget.h"
#include "app/TimeLineLimits.h"
#include "app/customFrame.h"
#include "platform/Prompter.h"

#include "ui_TimeLineDock.h"

#include <algorithm>
#include <cmath>

namespace {

// A choice's value: its text without the unit; 0 for "Custom" or anything else not a number.
float choiceValue(const QComboBox *choice, int unitLength)
{
    const float value = choice->currentText().chopped(unitLength).toFloat();
    // toFloat can also yield an infinity or NaN, which must not reach the frame arithmetic.
    return std::isfinite(value) ? value : 0.0f;
}

const QString fpsUnit = QStringLiteral("fps");
const QString speedUnit = QStringLiteral("X");

} // namespace

TimeLineDock::TimeLineDock(QWidget *parent)
    : QDockWidget(parent),
      ui(std::make_unique<Ui_TimeLineDock>()),
      m_frameRateDialog(std::make_unique<customFrame>()),
      m_speedDialog(std::make_unique<customFrame>())
{
    m_frameRateDialog->setWindowTitle(QStringLiteral("自定义帧速率"));
    m_speedDialog->setWindowTitle(QStringLiteral("自定义播放速度"));
    ui->setupUi(this);
    ui->_comkeyFrameCom->setCurrentIndex(1);
    ui->_playSpeedCom->setCurrentIndex(2);

    SliderWidget *row = ui->horizontalSlider;
    connect(row, &SliderWidget::setPlayRange, this, &TimeLineDock::onSetPlayRange);
    connect(row, &SliderWidget::setLCDnum, this, &TimeLineDock::onSetLCKnum);
    connect(ui->lcdNumber, &LCDNumber::LCDvalueChange, this, &TimeLineDock::onSendSliderStep);
    connect(ui->_recordBtn, &QToolButton::clicked, this, &TimeLineDock::onRecord);
    connect(ui->_forwardPlayBtn, &QToolButton::clicked, this, &TimeLineDock::onPlayForward);
    connect(ui->_forAddFrameBtn, &QToolButton::clicked, this, &TimeLineDock::onPlayForwardFrame);
    connect(ui->_backwordPlayBtn, &QToolButton::clicked, this, &TimeLineDock::onPlayBackward);
    connect(ui->_backReduceFrameBtn, &QToolButton::clicked, this, &TimeLineDock::onPlayBackwardFrame);
    connect(ui->_toPlayEndBtn, &QToolButton::clicked, this, &TimeLineDock::onPlayForwardToEnd);
    connect(ui->_toPlayStartBtn, &QToolButton::clicked, this, &TimeLineDock::onPlayBackwardToStart);
    connect(ui->_stopBtn, &QToolButton::clicked, this, &TimeLineDock::onStopPlay);
    connect(ui->_comkeyFrameCom, qOverload<int>(&QComboBox::activated), this, &TimeLineDock::onSelectKeyFrame);
    connect(ui->_comkeyFrameCom, &CustomComboBox::Comclicked, this, &TimeLineDock::onClickedKeyFrame);
    connect(ui->_comkeyFrameCom, &CustomComboBox::WidgetHide, this, &TimeLineDock::onHideKeyFrame);
    connect(ui->_playSpeedCom, qOverload<int>(&QComboBox::activated), this, &TimeLineDock::onSetPlaySpeed);
    connect(ui->_playSpeedCom, &CustomComboBox::Comclicked, this, &TimeLineDock::onClickedSpeed);
    connect(ui->_playSpeedCom, &CustomComboBox::WidgetHide, this, &TimeLineDock::onHideSpeed);
    connect(ui->_PlayModelCom, qOverload<int>(&QComboBox::activated), this, &TimeLineDock::onSelectPlayModel);

    // The recorder lives on the record thread: its time and its end arrive queued.
    if (AnimationRecordManage *recorder = AppContext::instance()->animationRecordManage) {
        connect(recorder, &AnimationRecordManage::onRecordTime, this, &TimeLineDock::onSetRecordTime);
        connect(recorder, &AnimationRecordManage::onEndRAWRecordSignal, this, &TimeLineDock::onStopTimer);
        connect(recorder, &AnimationRecordManage::sigRecordChecked, this, &TimeLineDock::setRecordChecked);
    }
}

// Placed where the generated form and customFrame are complete types, as their unique_ptr members
// need for deletion.
TimeLineDock::~TimeLineDock() = default;

// While the list is open its last entry may read "Custom", which has no number; the rate saved by
// onClickedKeyFrame then stands in.
float TimeLineDock::currentFps() const
{
    const float fps = choiceValue(ui->_comkeyFrameCom, fpsUnit.size());
    return fps > 0.0f ? fps : m_fpsBeforeChoice;
}

// Falls back in the same way on the speed saved by onClickedSpeed.
float TimeLineDock::currentSpeed() const
{
    const float speed = choiceValue(ui->_playSpeedCom, speedUnit.size());
    return speed > 0.0f ? speed : m_speedBeforeChoice;
}

float TimeLineDock::playRangeStart() const
{
    return ui->horizontalSlider->slider()->frameMin;
}

float TimeLineDock::playRangeEnd() const
{
    return ui->horizontalSlider->slider()->frameMax;
}

bool TimeLineDock::isLoopPlay() const
{
    return ui->_loopPlayBtn->isChecked();
}

void TimeLineDock::setRecordChecked(bool checked)
{
    ui->_recordBtn->setChecked(checked);
}

void TimeLineDock::setRecordEnabled(bool enabled)
{
    ui->_recordBtn->setEnabled(enabled);
}

void TimeLineDock::setFrameDisplay(int whole, int hundredths)
{
    ui->lcdNumber->display(whole, hundredths);
}

int TimeLineDock::wholeFps() const
{
    // The fraction is dropped, so 29.97 counts as 29, and the lower limit of 1 keeps toSeconds
    // from dividing by zero at rates below 1.
    return std::max(1, int(currentFps()));
}

float TimeLineDock::toSeconds(float frame) const
{
    return frame / float(wholeFps());
}

float TimeLineDock::currentFrame() const
{
    return ui->lcdNumber->frameValue();
}

// Rounded shows the nearest hundredth and Typed cuts the rest off: 12.346 appears as 12.35 or
// 12.34. The whole part comes from the rounded value in both cases, so a typed 12.998 shows 13 and
// 0 hundredths, its small negative remainder being truncated to zero.
void TimeLineDock::showFrame(float frame, Rounding rounding)
{
    frame = timeline::boundedFrame(frame);
    const float rounded = float(int((frame + 0.005f) * 100.0f)) / 100.0f;
    const int whole = int(rounded);
    const float shown = rounding == Rounding::Typed ? frame : rounded;
    ui->lcdNumber->display(whole, int((shown - float(whole)) * 100.0f));
}

// Does not stop a running animation; the callers emit stopAnimation first.
void TimeLineDock::moveAndSeek(float frame, double seconds)
{
    ui->horizontalSlider->slider()->setCurrentFrame(frame);
    emit setPlayTime(seconds);
    emit setPlayTimeToAmend(float(seconds));
}

int TimeLineDock::durationFrames() const
{
    return timeline::frameCount(double(wholeFps()) * animationDuration);
}

// Serves slider drags, so the handle is already in place and just the display and the time follow.
void TimeLineDock::onSetLCKnum(float pos)
{
    emit stopAnimation();
    showFrame(pos, Rounding::Typed);
    const float t = toSeconds(pos);
    emit setPlayTime(t);
    emit setPlayTimeToAmend(t);
}

// The counterpart for a frame entered in the display: here the handle follows and the display is
// left as it is.
void TimeLineDock::onSendSliderStep(float step)
{
    ui->horizontalSlider->slider()->setCurrentFrame(step);
    emit stopAnimation();
    const float t = toSeconds(step);
    emit setPlayTime(t);
    emit setPlayTimeToAmend(t);
}

// Follows a reported time without stopping the animation or emitting setPlayTime. The float
// overload below does both, so the argument's type decides between following and seeking.
void TimeLineDock::onSetCurrentPlayTime(double time)
{
    const float frame = float(double(currentFps()) * time);
    showFrame(frame, Rounding::Rounded);
    ui->horizontalSlider->slider()->setCurrentFrame(frame);
    emit setPlayTimeToAmend(float(time));
}

void TimeLineDock::onSetCurrentPlayTime(float frameTime)
{
    const float frame = currentFps() * frameTime;
    showFrame(frame, Rounding::Rounded);
    ui->horizontalSlider->slider()->setCurrentFrame(frame);
    // Stops the animation and sends the time; it also writes the display once more, this time as
    // Typed.
    onSetLCKnum(frame);
}

void TimeLineDock::onStopPlay()
{
    emit stopAnimation();
}

// Starts from the displayed frame if that lies strictly inside the range, otherwise from the
// range's start: in a range of 10 to 50, a display of 50 plays from 10 again.
void TimeLineDock::onPlayForward()
{
    float from = currentFrame();
    const float lo = playRangeStart();
    const float hi = playRangeEnd();
    if (from <= lo || from >= hi) {
        from = lo;
        showFrame(lo, Rounding::Rounded);
        onSendSliderStep(lo);
    }
    emit setplayData(toSeconds(from), toSeconds(hi));
    // Even modes play forward and odd ones backward; 2 is added when playing by frame.
    emit setPlayModel(playByFrame ? 2 : 0);
}

// Begins at the whole frame before the displayed one: with a range starting at 10, a display of
// 37.60 gives 10 to 36. The start of the range still goes first in setplayData, although playback
// runs towards it.
void TimeLineDock::onPlayBackward()
{
    const float hi = playRangeEnd();
    int to = int(currentFrame()) - 1;
    if (float(to) >= hi)
        to = int(hi);
    setFrameDisplay(to, 0);
    ui->horizontalSlider->slider()->setCurrentFrame(float(to));
    emit setplayData(toSeconds(playRangeStart()), toSeconds(float(to)));
    emit setPlayModel(playByFrame ? 3 : 1);
}

void TimeLineDock::onPlayForwardFrame()
{
    emit stopAnimation();
    int next = int(currentFrame()) + 1;
    // Steps land on whole frames, so a range ending at 50.5 stops the stepping at 50.
    if (float(next) >= playRangeEnd())
        next = int(playRangeEnd());
    setFrameDisplay(next, 0);
    moveAndSeek(float(next), double(next) / wholeFps());
}

void TimeLineDock::onPlayBackwardFrame()
{
    emit stopAnimation();
    // The last whole frame strictly before the current one.
    int previous = int(std::ceil(currentFrame())) - 1;
    previous = std::max(previous, int(playRangeStart()));
    setFrameDisplay(previous, 0);
    moveAndSeek(float(previous), double(previous) / wholeFps());
}

void TimeLineDock::onPlayForwardToEnd()
{
    emit stopAnimation();
    // Unlike the single steps, the jumps to either end keep a fractional bound.
    const float hi = playRangeEnd();
    showFrame(hi, Rounding::Rounded);
    moveAndSeek(hi, toSeconds(hi));
}

void TimeLineDock::onPlayBackwardToStart()
{
    emit stopAnimation();
    const float lo = playRangeStart();
    showFrame(lo, Rounding::Rounded);
    moveAndSeek(lo, toSeconds(lo));
}

// The index combines two choices: 2 and 3 play by frame, while 1 and 3 make slider drags snap to
// whole frames.
void TimeLineDock::onSelectPlayModel(int model)
{
    emit stopAnimation();
    playByFrame = model >= 2;
    ui->horizontalSlider->snapToFrame = model % 2 == 1;
    // Rounds the display to the nearest whole frame without moving the handle or sending a time.
    if (playByFrame)
        setFrameDisplay(int(currentFrame() + 0.5f), 0);
}

void TimeLineDock::onClickedKeyFrame()
{
    emit stopAnimation();
    // Must be read before the last entry is renamed: if that entry is the current one, its number
    // is gone afterwards.
    m_fpsBeforeChoice = currentFps();
    ui->_comkeyFrameCom->setItemText(ui->_comkeyFrameCom->count() - 1, QStringLiteral("Custom"));
}

// The new rate changes how many frames the take spans: 2.5 seconds go from 75 frames at 30 fps to
// 150 at 60. The custom value has to be chosen first, since durationFrames reads the rate from the
// list's text.
void TimeLineDock::onSelectKeyFrame(int index)
{
    CustomComboBox *choice = ui->_comkeyFrameCom;
    if (index == choice->count() - 1)
        chooseCustom(choice, *m_frameRateDialog, timeline::maxFrameRate, fpsUnit);
    choice->lastIndex = index;
    // Without a take there is no duration to rescale: the range stays as it is.
    if (animationDuration < 0.0)
        return;
    SliderWidget *row = ui->horizontalSlider;
    row->maximumEdit()->setText(QString::number(durationFrames()));
    row->onSetMaxValue();
}

void TimeLineDock::onHideKeyFrame()
{
    restoreCustomText(ui->_comkeyFrameCom, fpsUnit);
}

void TimeLineDock::onClickedSpeed()
{
    emit stopAnimation();
    m_speedBeforeChoice = currentSpeed();
    ui->_playSpeedCom->setItemText(ui->_playSpeedCom->count() - 1, QStringLiteral("Custom"));
}

// Unlike a new frame rate, a new speed leaves the play range alone.
void TimeLineDock::onSetPlaySpeed(int index)
{
    emit stopAnimation();
    CustomComboBox *choice = ui->_playSpeedCom;
    if (index == choice->count() - 1)
        chooseCustom(choice, *m_speedDialog, timeline::maxSpeed, speedUnit);
    choice->lastIndex = index;
}

void TimeLineDock::onHideSpeed()
{
    restoreCustomText(ui->_playSpeedCom, speedUnit);
}

// Blocks until the dialog closes, then writes the value into the entry's text, which is where
// currentFps and currentSpeed read it. Six significant digits survive there, so 23.976025 becomes
// 23.976. customValue keeps the number for restoreCustomText.
void TimeLineDock::chooseCustom(CustomComboBox *choice, customFrame &dialog, float cap, const QString &unit)
{
    dialog.exec();
    float value = dialog.value;
    // Zero, negative numbers and NaN become 1.
    if (!(value > 0.0f))
        value = 1.0f;
    // Frame counts and clock steps stay within an int however large the typed number.
    value = std::min(value, cap);
    choice->setItemText(choice->currentIndex(), QString::number(value, 'g', 6) + unit);
    choice->customValue = value;
}

// Undoes the renaming to "Custom" made when the list was opened, provided the custom entry is
// still the last choice; with another choice the entry keeps that name.
void TimeLineDock::restoreCustomText(CustomComboBox *choice, const QString &unit)
{
    const int last = choice->count() - 1;
    if (choice->lastIndex == last)
        choice->setItemText(last, QString::number(choice->customValue, 'g', 6) + unit);
}

// Keeps the shortest duration reported: 5, 3 and 4 seconds in turn leave 3. The edits, the bar and
// the slider are then reset to the whole of it, even when the new time was not taken.
void TimeLineDock::onSetCurAnimationRange(double time)
{
    // NaN would otherwise be stored as the first duration, and no later time would compare as
    // shorter.
    if (std::isnan(time))
        return;
    if (animationDuration < 0.0 || time <= animationDuration)
        animationDuration = time;
    const int frames = durationFrames();
    SliderWidget *row = ui->horizontalSlider;
    // The minimum goes back to 0 before the maximum is set. With an old minimum of 100,
    // onSetMaxValue would turn a new maximum of 75 into 101.
    row->minimumEdit()->setText(QStringLiteral("0"));
    row->onSetMinValue();
    row->maximumEdit()->setText(QString::number(frames));
    row->onSetMaxValue();
    ScrollBar *bar = row->scrollBar();
    // New bounds pull the ends in but do not spread them, so both ends are set explicitly, after
    // the bounds that limit them.
    bar->m_leftValue = 0.0f;
    bar->applyLeftValue();
    bar->leftLabel()->show();
    // Closes an edit that may be open, giving up its hold on the mouse as a press outside would.
    bar->leftEdit()->setEnabled(false);
    bar->leftEdit()->releaseMouse();
    bar->m_rightValue = float(frames);
    bar->applyRightValue();
    bar->rightLabel()->show();
    row->onSetSliderRange(0.0f, float(frames));
}

// Announces the range in seconds: frames 0 to 60 at 30 fps go out as 0 and 2.
void TimeLineDock::onSetPlayRange(float fbegin, float fend)
{
    emit sigCurPlayFrameNoRange(toSeconds(fbegin), toSeconds(fend));
}

void TimeLineDock::onRecord()
{
    AnimationRecordManage *recorder = AppContext::instance()->animationRecordManage;
    // A checkable button has already toggled when clicked arrives, so its state is the one the
    // user asks for.
    if (ui->_recordBtn->isChecked()) {
        // Nothing would be recorded: the button does not pretend otherwise.
        if (recorder == nullptr || !recorder->hasCalibratedActor()) {
            // setChecked does not emit clicked, so this does not enter the slot again.
            setRecordChecked(false);
            if (const QString refusal = recorder ? recorder->startRefusal() : QString(); !refusal.isEmpty())
                Prompter::instance().information(this, QStringLiteral("提示"), refusal);
            return;
        }
        recorder->startRecord();
        emit setStartRecord(true);
    } else {
        // The end is announced before the recorder stops, whereas a start is announced after the
        // recorder was told to begin.
        emit setStartRecord(false);
        if (recorder != nullptr)
            recorder->stopRecord();
    }
}

void TimeLineDock::onSetRecordTime(int time)
{
    ui->recordTimeShower->display(time);
}

// Returns the time display to zero once the recorder reports its end.
void TimeLineDock::onStopTimer()
{
    ui->recordTimeShower->display(0);
}

void TimeLineDock::closeEvent(QCloseEvent *event)
{
    emit timeLineDockClose();
    QDockWidget::closeEvent(event);
}
