// The time line dock: what each control sends the replay clock and the foot-contact editor, in
// order; the take duration and frame rate behind the play range; custom rates and speeds; the
// record button; and the ranges of no take and of a take shorter than a frame.

#include "actor/AppContext.h"
#include "animation/AnimationRecordManage.h"
#include "app/CustomComboBox.h"
#include "app/LCDNumber.h"
#include "app/ScrollBar.h"
#include "app/ScrollLineEdit.h"
#include "app/Slider.h"
#include "app/SliderWidget.h"
#include "app/TimeLineDock.h"
#include "app/customFrame.h"

#include <QApplication>
#include <QLCDNumber>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Signal logs read as text when an expectation fails.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The dock's signals in the order they came, as "stop", "seek 0.5", "amend 0.5", "play 0 1",
// "model 0", "range 0 1", "record 1"; numbers rounded to 4 decimals.
class SignalLog
{
public:
    // The lambdas run directly inside each emit, so the entries keep the exact order in which the
    // dock sent its signals, across different signals too.
    explicit SignalLog(TimeLineDock &dock)
    {
        QObject::connect(&dock, &TimeLineDock::stopAnimation, [this] { add("stop"); });
        QObject::connect(&dock, &TimeLineDock::setPlayTime, [this](double t) { add("seek", {t}); });
        QObject::connect(&dock, &TimeLineDock::setPlayTimeToAmend, [this](float t) { add("amend", {t}); });
        QObject::connect(&dock, &TimeLineDock::setplayData, [this](double a, double b) { add("play", {a, b}); });
        QObject::connect(&dock, &TimeLineDock::setPlayModel, [this](int m) { add("model", {double(m)}); });
        QObject::connect(&dock, &TimeLineDock::sigCurPlayFrameNoRange, [this](float a, float b) {
            add("range", {a, b});
        });
        QObject::connect(&dock, &TimeLineDock::setStartRecord, [this](bool on) { add("record", {double(on)}); });
    }
    QStringList entries;

private:
    // Rounding keeps the expected texts short and free of float noise: frame 29 at 60 per second
    // is 0.48333... and becomes "0.4833", while 1.0 becomes "1".
    void add(const char *name, std::initializer_list<double> values = {})
    {
        QString entry = QString::fromLatin1(name);
        for (double v : values)
            entry += QLatin1Char(' ') + QString::number(std::round(v * 10000.0) / 10000.0);
        entries << entry;
    }
};

// Gives each test a fresh dock and a log of its signals. The controls are found by object name or
// by type, so the tests work the dock through the same widgets as a user.
class TimeLine : public testing::Test
{
protected:
    QToolButton *button(const char *name) const { return dock.findChild<QToolButton *>(QLatin1String(name)); }
    CustomComboBox *rates() const { return dock.findChild<CustomComboBox *>(QStringLiteral("_comkeyFrameCom")); }
    CustomComboBox *speeds() const { return dock.findChild<CustomComboBox *>(QStringLiteral("_playSpeedCom")); }
    LCDNumber &display() const { return *dock.findChild<LCDNumber *>(); }
    SliderWidget &row() const { return *dock.findChild<SliderWidget *>(); }
    // The frame display as "whole.hundredths".
    QString shown() const
    {
        // The hundredths are padded to two digits: 5 hundredths read "05", not "5".
        return QStringLiteral("%1.%2")
            .arg(display().wholeValue())
            .arg(display().hundredthsValue(), 2, 10, QLatin1Char('0'));
    }
    // Chooses the last item of `choice` and answers its dialog with `typed` (confirm) or
    // nothing (cancel).
    void chooseCustom(CustomComboBox *choice, const QString &typed, bool confirm = true)
    {
        // The timer must be set before activated is emitted: that call opens a modal dialog and
        // returns only when it is closed. The zero timer fires inside the dialog's own event loop,
        // where the dialog is the active modal widget and can be answered.
        QTimer::singleShot(0, [typed, confirm] {
            auto *dialog = qobject_cast<customFrame *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog) << "no dialog";
            dialog->findChild<QLineEdit *>()->setText(typed);
            dialog->findChild<QPushButton *>(QLatin1String(confirm ? "_confirmBtn" : "_cancleBtn"))->click();
        });
        // Relies on the custom entry being the last item of both combo boxes.
        choice->setCurrentIndex(choice->count() - 1);
        emit choice->activated(choice->count() - 1);
    }
    // setCurrentIndex() called from code does not emit activated, which Qt sends for a user's
    // choice only, so the signal is emitted by hand after the index has changed.
    void choose(CustomComboBox *choice, int index)
    {
        choice->setCurrentIndex(index);
        emit choice->activated(index);
    }

    // The dock must be declared before the log, since members are built in this order and the log
    // connects to a finished dock. What the dock emits while it is being built is therefore not
    // logged.
    TimeLineDock dock;
    SignalLog log{dock};
};

// These defaults are the base of the numbers in the other tests: 60 frames at 60 per second make a
// range of one second, so frame 30 is 0.5 s. A duration of -1 means that there is no take.
TEST_F(TimeLine, StartsAtSixtyFramesOfSixtyPerSecond)
{
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("时间轴"));
    EXPECT_EQ(dock.currentFps(), 60.0f);
    EXPECT_EQ(dock.currentSpeed(), 1.0f);
    EXPECT_EQ(dock.playRangeStart(), 0.0f);
    EXPECT_EQ(dock.playRangeEnd(), 60.0f);
    EXPECT_TRUE(dock.isLoopPlay());
    EXPECT_EQ(dock.animationDuration, -1.0);
    EXPECT_FALSE(dock.playByFrame);
    EXPECT_FALSE(button("_recordBtn")->isEnabled());
    EXPECT_FALSE(button("_recordBtn")->isChecked());
    EXPECT_EQ(dock.findChild<QComboBox *>(QStringLiteral("_PlayModelCom"))->currentText(), QStringLiteral("正常播放"));
    EXPECT_EQ(rates()->currentText(), QStringLiteral("60fps"));
    EXPECT_EQ(speeds()->currentText(), QStringLiteral("1X"));
    EXPECT_EQ(dock.maximumHeight(), 90);
    EXPECT_TRUE(dock.features() & QDockWidget::DockWidgetVerticalTitleBar);

    QSignalSpy closed(&dock, &TimeLineDock::timeLineDockClose);
    dock.show();
    dock.close();
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(TimeLine, ForwardPlayRestartsFromTheRangeStartOnlyAtItsEnds)
{
    dock.setFrameDisplay(60, 0); // the range end
    button("_forwardPlayBtn")->click();
    EXPECT_EQ(log.entries, QStringList({"stop", "seek 0", "amend 0", "play 0 1", "model 0"}));
    EXPECT_EQ(shown(), QStringLiteral("0.00"));

    log.entries.clear();
    dock.setFrameDisplay(30, 0);
    button("_forwardPlayBtn")->click();
    EXPECT_EQ(log.entries, QStringList({"play 0.5 1", "model 0"})) << "no stop from inside the range";

    log.entries.clear();
    // The "stop" logged here comes from choosing the model, not from the play button.
    dock.onSelectPlayModel(2);
    button("_forwardPlayBtn")->click();
    EXPECT_EQ(log.entries, QStringList({"stop", "play 0.5 1", "model 2"}));
}

// Backward play drops the hundredths and steps one frame back: 30.50 becomes 29, sent as the end
// 29 / 60 = 0.4833. From frame 90, outside the range, it goes to the range end at 60 and takes no
// step back.
TEST_F(TimeLine, BackwardPlayStartsAFrameBefore)
{
    dock.setFrameDisplay(30, 50);
    button("_backwordPlayBtn")->click();
    EXPECT_EQ(log.entries, QStringList({"play 0 0.4833", "model 1"}));
    EXPECT_EQ(shown(), QStringLiteral("29.00"));

    log.entries.clear();
    dock.onSelectPlayModel(3);
    dock.setFrameDisplay(90, 0); // beyond the range end
    button("_backwordPlayBtn")->click();
    EXPECT_EQ(log.entries, QStringList({"stop", "play 0 1", "model 3"}));
    EXPECT_EQ(shown(), QStringLiteral("60.00"));
}

// A step from between two frames lands on the next whole frame in its direction: 12.50 goes to 13
// or 12, and only a whole 12 goes back to 11. At a range end the frame stays put, but the same
// three signals are still sent.
TEST_F(TimeLine, FrameStepsStopAtTheRangeEnds)
{
    const struct
    {
        int whole, hundredths;
        const char *button;
        const char *to;
    } cases[] = {
        {12, 50, "_forAddFrameBtn", "13.00"},    {12, 50, "_backReduceFrameBtn", "12.00"},
        {12, 0, "_backReduceFrameBtn", "11.00"}, {60, 0, "_forAddFrameBtn", "60.00"},
        {0, 0, "_backReduceFrameBtn", "0.00"},   {59, 99, "_forAddFrameBtn", "60.00"},
        {30, 0, "_toPlayEndBtn", "60.00"},       {30, 0, "_toPlayStartBtn", "0.00"},
    };
    for (const auto &c : cases) {
        log.entries.clear();
        dock.setFrameDisplay(c.whole, c.hundredths);
        button(c.button)->click();
        EXPECT_EQ(shown(), QString::fromLatin1(c.to)) << c.button << " from " << c.whole;
        EXPECT_EQ(log.entries.first(), QStringLiteral("stop"));
        EXPECT_EQ(log.entries.size(), 3) << c.button;
        EXPECT_EQ(log.entries.value(1).left(5), QStringLiteral("seek "));
        // The logged seconds were rounded to 4 decimals, hence the tolerance: frame 13 is 0.216667
        // s but is logged as 0.2167.
        EXPECT_NEAR(log.entries.value(1).mid(5).toDouble(), QString::fromLatin1(c.to).toDouble() / 60.0, 1e-4);
        EXPECT_FLOAT_EQ(row().slider()->currentFrame, QString::fromLatin1(c.to).toFloat());
    }
}

// The argument's type picks the behaviour: a double is a tick of the running replay and only
// updates the display and the foot-contact editor, while a float is a seek that also stops the
// replay and moves its clock. Dropping or adding an "f" on these literals changes what is tested.
TEST_F(TimeLine, ReplayTicksOnlyShowTheTimeWhileSeeksStopTheReplay)
{
    dock.onSetCurrentPlayTime(0.5);
    EXPECT_EQ(shown(), QStringLiteral("30.00"));
    // The slider spans the range in 2000 steps, whatever the number of frames: frame 30 of 60 is
    // step 1000, and step 1500 below is frame 45.
    EXPECT_EQ(row().slider()->value(), 1000);
    EXPECT_EQ(log.entries, QStringList({"amend 0.5"}));

    log.entries.clear();
    dock.onSetCurrentPlayTime(1.5); // 90 frames, beyond the range
    EXPECT_EQ(shown(), QStringLiteral("90.00"));
    // Outside the range the display still follows the time, but the slider's handle is shrunk to
    // nothing.
    EXPECT_TRUE(row().slider()->styleSheet().contains(QStringLiteral("width:0px")));

    log.entries.clear();
    dock.onSetCurrentPlayTime(0.25f);
    EXPECT_EQ(shown(), QStringLiteral("15.00"));
    EXPECT_EQ(log.entries, QStringList({"stop", "seek 0.25", "amend 0.25"}));

    // A frame typed on the display or dragged on the slider seeks the same way.
    log.entries.clear();
    emit display().LCDvalueChange(45.5f);
    EXPECT_EQ(log.entries, QStringList({"stop", "seek 0.7583", "amend 0.7583"}));
    EXPECT_FLOAT_EQ(row().slider()->currentFrame, 45.5f);
    log.entries.clear();
    row().slider()->setValue(1500);
    row().onSetSliderPos(1500);
    EXPECT_EQ(log.entries, QStringList({"stop", "seek 0.75", "amend 0.75"}));
    EXPECT_EQ(shown(), QStringLiteral("45.00"));
}

// Models 2 and 3 play by whole frames and so round the shown 12.60 to 13 at once; models 1 and 3
// make the slider snap. Snapping alone, as in model 1, leaves the shown frame as it is.
TEST_F(TimeLine, PlayModelsSetFramePlayAndSnapping)
{
    const struct
    {
        int model;
        bool byFrame, snap;
        const char *shown;
    } cases[] = {
        {0, false, false, "12.60"}, {1, false, true, "12.60"}, {2, true, false, "13.00"}, {3, true, true, "13.00"}};
    for (const auto &c : cases) {
        log.entries.clear();
        // Set again for each case, since a model that plays by frame has rounded it.
        dock.setFrameDisplay(12, 60);
        dock.onSelectPlayModel(c.model);
        EXPECT_EQ(log.entries, QStringList({"stop"})) << c.model;
        EXPECT_EQ(dock.playByFrame, c.byFrame) << c.model;
        EXPECT_EQ(row().snapToFrame, c.snap) << c.model;
        EXPECT_EQ(shown(), QString::fromLatin1(c.shown)) << c.model;
    }
}

// A longer duration is ignored while a shorter one is held, so 15 after 8 changes nothing. Only -1
// clears it, after which 15 is taken: 15 s at 60 per second give the 900 frames below.
TEST_F(TimeLine, KeepsTheShortestDurationUntilCleared)
{
    const struct
    {
        double reported, kept;
    } steps[] = {{12, 12}, {8, 8}, {15, 8}, {-1, -1}, {15, 15}};
    for (const auto &step : steps) {
        dock.onSetCurAnimationRange(step.reported);
        EXPECT_EQ(dock.animationDuration, step.kept) << step.reported;
    }
    EXPECT_EQ(dock.playRangeStart(), 0.0f);
    EXPECT_EQ(dock.playRangeEnd(), 900.0f);
    EXPECT_EQ(row().maximumEdit()->text(), QStringLiteral("900"));
    EXPECT_EQ(row().scrollBar()->rightEdit()->text(), QStringLiteral("900"));
    EXPECT_EQ(log.entries.last(), QStringLiteral("range 0 15"));
}

TEST_F(TimeLine, ANewRateRescalesTheMaximumButKeepsThePlayRange)
{
    dock.onSetCurAnimationRange(10);
    // setText() alone does not tell the row that editing has ended, so its slot is called by hand.
    row().maximumEdit()->setText(QStringLiteral("400"));
    row().onSetMaxValue();
    row().minimumEdit()->setText(QStringLiteral("100"));
    row().onSetMinValue();
    // Read after both edits, so that the comparison below covers only the change of rate.
    const float start = dock.playRangeStart();
    const float end = dock.playRangeEnd();
    choose(rates(), 3); // "120fps"
    EXPECT_EQ(dock.currentFps(), 120.0f);
    // The maximum comes from the take again, 10 s at 120 per second, and replaces the typed 400;
    // the typed minimum of 100 survives.
    EXPECT_EQ(row().maximumEdit()->text(), QStringLiteral("1200"));
    EXPECT_EQ(row().minimumEdit()->text(), QStringLiteral("100"));
    EXPECT_EQ(dock.playRangeStart(), start);
    EXPECT_EQ(dock.playRangeEnd(), end);
}

// Without a take there is no duration to rescale: a new rate leaves the range alone.
TEST_F(TimeLine, ANewRateWithoutATakeLeavesTheRange)
{
    chooseCustom(rates(), QStringLiteral("25"));
    choose(rates(), 3);
    EXPECT_EQ(dock.playRangeStart(), 0.0f);
    EXPECT_EQ(dock.playRangeEnd(), 60.0f);
    EXPECT_EQ(row().maximumEdit()->text(), QStringLiteral("60"));
}

// The steps build on each other: the rate, the take's duration and the name of item 5 carry over
// from one block to the next.
TEST_F(TimeLine, CustomRatesAndSpeedsAreNamedCappedAndRestored)
{
    chooseCustom(rates(), QStringLiteral("25"));
    EXPECT_EQ(rates()->currentText(), QStringLiteral("25fps"));
    EXPECT_EQ(dock.currentFps(), 25.0f);
    EXPECT_EQ(rates()->customValue, 25.0f);
    EXPECT_EQ(rates()->lastIndex, 5);

    // A press names the item "Custom" while the popup is open; the rate in use stays.
    dock.onSetCurAnimationRange(10); // 250 frames
    log.entries.clear();
    emit rates()->Comclicked();
    EXPECT_EQ(rates()->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(dock.currentFps(), 25.0f);
    row().onSetSliderPos(1000);
    // The press itself sends the first stop; the other three entries are the slider's seek to the
    // middle of the 250 frames, 125 / 25 = 5 s.
    EXPECT_EQ(log.entries, QStringList({"stop", "stop", "seek 5", "amend 5"})) << "125 frames at 25 per second";
    emit rates()->WidgetHide();
    EXPECT_EQ(rates()->currentText(), QStringLiteral("25fps"));

    // A cancelled dialog leaves 0, and the rate becomes 1 instead, so that frames can still be
    // turned into seconds. The rate in use before, 25, is not brought back.
    chooseCustom(rates(), QString(), false); // cancelled
    EXPECT_EQ(rates()->currentText(), QStringLiteral("1fps"));
    chooseCustom(rates(), QStringLiteral("123456789"));
    EXPECT_EQ(rates()->currentText(), QStringLiteral("10000fps"));
    // Without this reset the 10 s set above would win over the longer 600 s.
    dock.onSetCurAnimationRange(-1);
    dock.onSetCurAnimationRange(600); // 6 000 000 frames
    EXPECT_EQ(row().maximumEdit()->text(), QStringLiteral("6000000"));
    // Whole numbers up to 16 777 216 are exact in a float, so this range end can be compared for
    // equality.
    EXPECT_EQ(dock.playRangeEnd(), 6000000.0f);

    // Another item chosen: the custom one keeps its value's name.
    emit rates()->Comclicked();
    rates()->hidePopup();
    choose(rates(), 0);
    EXPECT_EQ(rates()->itemText(5), QStringLiteral("10000fps"));
    EXPECT_EQ(dock.currentFps(), 50.0f);
    // Item 0 is now in use, so closing the popup does not give item 5 its value's name back, as it
    // did while the custom rate was chosen.
    emit rates()->Comclicked();
    rates()->hidePopup();
    EXPECT_EQ(rates()->itemText(5), QStringLiteral("Custom"));

    log.entries.clear();
    chooseCustom(speeds(), QStringLiteral("500"));
    EXPECT_EQ(speeds()->currentText(), QStringLiteral("100X"));
    EXPECT_EQ(dock.currentSpeed(), 100.0f);
    // A new speed stops the replay but does not seek: the position stays.
    EXPECT_EQ(log.entries, QStringList({"stop"}));
    emit speeds()->Comclicked();
    EXPECT_EQ(dock.currentSpeed(), 100.0f);
    speeds()->hidePopup();
    choose(speeds(), 1);
    EXPECT_EQ(dock.currentSpeed(), 0.5f);
}

// No take (-1) and a take shorter than one frame leave an empty range, never an inverted one,
// and every control still works on it.
TEST_F(TimeLine, NoTakeAndATakeUnderAFrameLeaveAnEmptyRange)
{
    for (double duration : {-1.0, 0.01, 0.0}) {
        // Clears the duration of the round before, as the shortest one would otherwise be kept. At
        // 60 per second 0.01 s is 0.6 of a frame, which leaves the range end at 0 while the
        // maximum field shows 1.
        dock.onSetCurAnimationRange(-1);
        dock.onSetCurAnimationRange(duration);
        EXPECT_EQ(dock.playRangeStart(), 0.0f) << duration;
        EXPECT_EQ(dock.playRangeEnd(), 0.0f) << duration;
        EXPECT_EQ(row().maximumEdit()->text(), QStringLiteral("1")) << duration;
        choose(rates(), 4);
        // Only the order is checked here, because at a higher rate the same 0.01 s may hold a
        // whole frame.
        EXPECT_LE(dock.playRangeStart(), dock.playRangeEnd());
        for (const char *name : {"_forwardPlayBtn", "_backwordPlayBtn", "_forAddFrameBtn", "_backReduceFrameBtn",
                                 "_toPlayEndBtn", "_toPlayStartBtn", "_stopBtn"})
            button(name)->click();
        for (bool snap : {false, true}) {
            row().snapToFrame = snap;
            row().onSetSliderPos(1234);
        }
        dock.onSetCurrentPlayTime(0.004);
        // grab() draws the dock, so its paint code runs on the empty range too.
        EXPECT_FALSE(dock.grab().isNull());
        // The next round expects 0.01 s to be under a frame, which holds only at rates below 100
        // per second.
        choose(rates(), 1);
    }
    // The log is not cleared in this test, so this covers the ranges sent in all three rounds. An
    // entry splits into "range", start and end.
    for (const QString &entry : log.entries) {
        if (entry.startsWith(QLatin1String("range"))) {
            const QStringList values = entry.split(QLatin1Char(' '));
            EXPECT_LE(values[1].toDouble(), values[2].toDouble()) << entry.toStdString();
        }
    }
}

// Frame 30 of the default 60 per second is sent as 0.5 s, and the untouched end at frame 60 as 1
// s.
TEST_F(TimeLine, RangeChangesReachTheEditorInSeconds)
{
    row().minimumEdit()->setText(QStringLiteral("30"));
    row().onSetMinValue();
    EXPECT_EQ(log.entries.last(), QStringLiteral("range 0.5 1"));
}

TEST_F(TimeLine, RecordButtonWithoutACalibratedActorStaysOff)
{
    // The button starts disabled, and click() does nothing on a disabled button, so without this
    // line the test would pass without trying to record.
    dock.setRecordEnabled(true);
    button("_recordBtn")->click();
    EXPECT_FALSE(button("_recordBtn")->isChecked());

    AnimationRecordManage recorder; // no actors at all
    AppContext::instance()->animationRecordManage = &recorder;
    button("_recordBtn")->click();
    // The context outlives this test and the recorder is a local, so the pointer must be cleared
    // before the recorder is destroyed.
    AppContext::instance()->animationRecordManage = nullptr;
    EXPECT_FALSE(button("_recordBtn")->isChecked());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(log.entries.filter(QStringLiteral("record")).isEmpty());
}

// The recorder is in the context only while the dock is built, since that is when the dock
// connects to it. The signals emitted later still arrive although the pointer is null by then.
TEST(TimeLineRecorder, ShowsTheRecorderTimeAndState)
{
    AnimationRecordManage recorder;
    AppContext::instance()->animationRecordManage = &recorder;
    TimeLineDock dock;
    AppContext::instance()->animationRecordManage = nullptr;
    auto *time = dock.findChild<QLCDNumber *>(QStringLiteral("recordTimeShower"));
    ASSERT_TRUE(time);
    emit recorder.onRecordTime(17);
    EXPECT_EQ(time->intValue(), 17);
    emit recorder.sigRecordChecked(true);
    EXPECT_TRUE(dock.findChild<QToolButton *>(QStringLiteral("_recordBtn"))->isChecked());
    emit recorder.onEndRAWRecordSignal();
    EXPECT_EQ(time->intValue(), 0);
    emit recorder.sigRecordChecked(false);
    EXPECT_FALSE(dock.findChild<QToolButton *>(QStringLiteral("_recordBtn"))->isChecked());
    // Delivers the queued calls while the recorder and the dock still exist.
    QCoreApplication::sendPostedEvents(); // the recorder's own end of a recording
}

} // namespace
