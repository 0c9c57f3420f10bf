// The time line's widgets alone: the frame slider and its ruler, the minimum and maximum
// rules, the frame display's typed entry and the play-range bar, with the ranges of a take
// shorter than a frame and of a thumb narrower than one.

#include "app/CLDLineEdit.h"
#include "app/Handle.h"
#include "app/LCDNumber.h"
#include "app/MoveLabel.h"
#include "app/ScrollBar.h"
#include "app/ScrollLineEdit.h"
#include "app/Slider.h"
#include "app/SliderWidget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every range the bar announced, in order.
std::vector<std::pair<float, float>> ranges(const QSignalSpy &spy)
{
    // Both range signals spied on here carry the start first and the end second, so a pair reads
    // as (from, to) and the tests can check from <= to directly.
    std::vector<std::pair<float, float>> list;
    for (const QList<QVariant> &arguments : spy)
        list.emplace_back(arguments.at(0).toFloat(), arguments.at(1).toFloat());
    return list;
}

// Positions are on the slider's own scale, where 2000 is the end of the play range whatever its
// length in frames.
struct DragCase
{
    float frameMin, frameMax;
    int position;
    bool snap;
    float frame;        // announced by setLCDnum
    int handlePosition; // where the handle is afterwards
};

class SliderDrag : public testing::TestWithParam<DragCase>
{
};

// The frame is start + position / 2000 * length, with the ends of the range cut to whole frames:
// 10.5 to 20.9 counts as 10 to 20, so position 1000 gives 15. Snapping rounds the frame and moves
// the handle back onto it: 17 gives 0.51, which becomes 1, and 1 / 60 * 2000 puts the handle at
// 33.
TEST_P(SliderDrag, PositionBecomesAFrameOfThePlayRange)
{
    const DragCase &c = GetParam();
    SliderWidget row;
    row.onSetSliderRange(c.frameMin, c.frameMax);
    row.snapToFrame = c.snap;
    // Attached after the range is set, so the one announcement expected below is the drag's own.
    QSignalSpy dragged(&row, &SliderWidget::setLCDnum);
    row.slider()->setValue(c.position); // where the user dragged the handle
    row.onSetSliderPos(c.position);
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_FLOAT_EQ(dragged.front().front().toFloat(), c.frame);
    EXPECT_FLOAT_EQ(row.slider()->currentFrame, c.frame);
    EXPECT_EQ(row.slider()->value(), c.handlePosition);
}

// The two cases for 5 to 5 show what snapping adds: both announce frame 5, but the snapping one
// also takes the handle from 1000 back to 0.
INSTANTIATE_TEST_SUITE_P(Positions, SliderDrag,
                         testing::Values(DragCase{0, 60, 1000, false, 30, 1000}, DragCase{0, 60, 1000, true, 30, 1000},
                                         DragCase{0, 60, 17, false, 0.51f, 17}, DragCase{0, 60, 17, true, 1, 33},
                                         DragCase{10, 20, 2000, true, 20, 2000},
                                         DragCase{10.5f, 20.9f, 1000, false, 15, 1000},
                                         // A range within one whole frame: nowhere to go but its start.
                                         DragCase{5, 5, 1000, true, 5, 0}, DragCase{5, 5, 1000, false, 5, 1000},
                                         DragCase{0.2f, 0.7f, 1500, true, 0, 0}, DragCase{5, 5.5f, 2000, true, 5, 0}));

TEST(Slider, FrameOutsideTheRangeHidesTheHandleWhereItWas)
{
    // The positions below rest on the range a new row starts with, 0 to 60: frame 30 is half of
    // it, so 1000 of 2000.
    SliderWidget row;
    Slider &slider = *row.slider();
    slider.setCurrentFrame(30);
    EXPECT_EQ(slider.value(), 1000);
    EXPECT_TRUE(slider.styleSheet().contains(QStringLiteral("width:22px")));

    // A hidden handle shows as a width of 0 in the style sheet, not in the widget's visibility.
    // The refused frame 75 changes neither the current frame nor the remembered position.
    slider.setCurrentFrame(75);
    EXPECT_TRUE(slider.styleSheet().contains(QStringLiteral("width:0px")));
    EXPECT_EQ(slider.savedPosition, 1000);
    EXPECT_FLOAT_EQ(slider.currentFrame, 30) << "kept";

    slider.setCurrentFrame(15);
    EXPECT_TRUE(slider.styleSheet().contains(QStringLiteral("width:22px")));
    EXPECT_EQ(slider.value(), 500);

    // A range that leaves the current frame out hides it; one that takes it back shows it.
    row.onSetSliderRange(20, 40);
    EXPECT_TRUE(slider.styleSheet().contains(QStringLiteral("width:0px")));
    // Frame 15 outlived the range that hid it. It now lies halfway between 10 and 20, so the
    // handle comes back at 1000 and not at its earlier 500.
    row.onSetSliderRange(10, 20);
    EXPECT_TRUE(slider.styleSheet().contains(QStringLiteral("width:22px")));
    EXPECT_EQ(slider.value(), 1000);
}

// The edited end gives way and the other stays: a minimum too high becomes maximum - 1, a maximum
// too low becomes minimum + 1. A negative minimum is also set to maximum - 1, so -5 gives 59 and
// not 0, while text that is no number reads as 0, which a minimum may be.
TEST(SliderWidget, MinimumStaysBelowAndMaximumAboveTheOther)
{
    const struct
    {
        const char *minimum, *maximum;
        bool editMaximum;
        const char *keptMinimum, *keptMaximum;
    } cases[] = {
        {"-5", "60", false, "59", "60"},
        {"70", "60", false, "59", "60"},
        {"60", "60", false, "59", "60"},
        {"abc", "60", false, "0", "60"},
        {"10", "0", true, "10", "11"},
        {"10", "5", true, "10", "11"},
        {"0", "-4", true, "0", "1"},
        {"0", "xyz", true, "0", "1"},
        {"10", "1200", true, "10", "1200"},
        // Numbers beyond an int read as 0; beyond a frame count, as the largest one.
        {"0", "99999999999", true, "0", "1"},
        {"2147483647", "60", false, "59", "60"},
        {"0", "20000000", true, "0", "10000000"},
    };
    for (const auto &c : cases) {
        SliderWidget row;
        QSignalSpy announced(&row, &SliderWidget::setPlayRange);
        // Setting text does not finish an edit, so the slot is called by hand below. Both texts
        // must be in place first, because the limit for one end comes from the other.
        row.minimumEdit()->setText(QString::fromLatin1(c.minimum));
        row.maximumEdit()->setText(QString::fromLatin1(c.maximum));
        if (c.editMaximum)
            row.onSetMaxValue();
        else
            row.onSetMinValue();
        const std::string name = std::string(c.minimum) + " " + c.maximum;
        EXPECT_EQ(row.minimumEdit()->text(), QString::fromLatin1(c.keptMinimum)) << name;
        EXPECT_EQ(row.maximumEdit()->text(), QString::fromLatin1(c.keptMaximum)) << name;
        if (c.editMaximum)
            EXPECT_EQ(row.scrollBar()->maximum(), row.maximumEdit()->text().toInt()) << name;
        else
            EXPECT_EQ(row.scrollBar()->minimum(), row.minimumEdit()->text().toInt()) << name;
        // With no announcement the loop below would pass without checking anything.
        ASSERT_FALSE(announced.isEmpty()) << name;
        for (const auto &[from, to] : ranges(announced))
            EXPECT_LE(from, to) << name;
    }
}

TEST(Ruler, TicksEveryStepAndNumbersEveryFifth)
{
    // 622 pixels: 600 for the frames, so 10 pixels a frame over 60 frames.
    const std::vector<Slider::Tick> sixty = Slider::rulerTicks(0, 60, 622, 1);
    // Both ends of the range get a tick, hence 61 and not 60. The check is fatal because the loop
    // indexes up to 60.
    ASSERT_EQ(sixty.size(), 61u);
    for (int i = 0; i <= 60; ++i) {
        EXPECT_EQ(sixty[i].frame, i);
        EXPECT_EQ(sixty[i].x, 11 + 10 * i);
        EXPECT_EQ(sixty[i].labelled, i % 5 == 0) << i;
    }

    const std::vector<Slider::Tick> long_ = Slider::rulerTicks(0, 1200, 622, 1);
    // 1200 frames on 600 pixels leave half a pixel a frame, so the ticks stand 8 frames, or 4
    // pixels, apart: 1200 / 8 + 1 = 151. A number on each fifth tick then falls on the multiples
    // of 40.
    ASSERT_EQ(long_.size(), 151u);
    for (size_t i = 0; i < long_.size(); ++i) {
        EXPECT_EQ(long_[i].frame, int(8 * i));
        EXPECT_EQ(long_[i].labelled, long_[i].frame % 40 == 0) << long_[i].frame;
    }

    // A range starting between ticks: the first tick is the first multiple inside it.
    const std::vector<Slider::Tick> shifted = Slider::rulerTicks(10, 1210, 622, 1);
    ASSERT_FALSE(shifted.empty());
    EXPECT_EQ(shifted.front().frame, 16);
    // Ticks are multiples of 8 counted from frame 0, not from the start of the range: 151 * 8 =
    // 1208 fits, and the next, 1216, is past 1210.
    EXPECT_EQ(shifted.back().frame, 1208);

    // 600 s at 1000 fps: about 150 ticks, never one a frame.
    EXPECT_LE(Slider::rulerTicks(0, 600000, 1800, 1).size(), 151u);
}

TEST(Ruler, RangesWithoutAWholeFrameStillDraw)
{
    // A range of no length, or an inverted one, has no ticks. One with some length gets a tick
    // even when no whole frame lies in it, as with 3.2 to 3.9.
    EXPECT_TRUE(Slider::rulerTicks(5, 5, 622, 1).empty());
    EXPECT_TRUE(Slider::rulerTicks(5, 4, 622, 1).empty());
    const std::vector<Slider::Tick> part = Slider::rulerTicks(0, 0.5f, 622, 1);
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part.front().frame, 0);
    EXPECT_EQ(part.front().x, 11);
    EXPECT_EQ(Slider::rulerTicks(3.2f, 3.9f, 622, 1).size(), 1u);

    SliderWidget row;
    row.resize(700, 80);
    for (const auto &[from, to] : {std::pair{0.0f, 0.5f}, std::pair{5.0f, 5.0f}, std::pair{3.2f, 3.9f}}) {
        row.onSetSliderRange(from, to);
        // Grabbing renders the row into a pixmap, so the paint code runs for these ranges although
        // the row is not shown.
        EXPECT_FALSE(row.grab().isNull()); // paints
    }
}

struct HundredthsCase
{
    const char *typed;
    int shown;
};

// The text is read as decimals: 5 means .50, 05 means .05, and the third digit of 123 is dropped,
// leaving .12. A negative entry keeps the old 37, while an empty one or a word gives 0.
TEST(LCDNumber, HundredthsAreTheDigitsAfterThePoint)
{
    const HundredthsCase cases[] = {{"5", 50}, {"05", 5}, {"123", 12}, {"-1", 37}, {"", 0}, {"x", 0}, {"99", 99}};
    for (const HundredthsCase &c : cases) {
        LCDNumber display;
        // The editor that opens depends on where the double click falls across the width, so the
        // size is fixed: x 120 of 130 is on the hundredths, x 82 in the next test on the whole
        // frames.
        display.resize(130, 23);
        display.display(12, 37);
        QSignalSpy typed(&display, &LCDNumber::LCDvalueChange);
        QTest::mouseDClick(&display, Qt::LeftButton, Qt::NoModifier, QPoint(120, 10));
        auto editors = display.findChildren<CLDLineEdit *>();
        ASSERT_EQ(editors.size(), 2);
        // The display is not shown, so isVisible would be false for both editors; isHidden still
        // tells which one was opened.
        CLDLineEdit *open = editors[0]->isHidden() ? editors[1] : editors[0];
        ASSERT_FALSE(open->isHidden());
        EXPECT_TRUE((editors[0]->isHidden()) != (editors[1]->isHidden())) << "one editor at a time";
        EXPECT_EQ(open->text(), QStringLiteral("37"));
        open->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(open, Qt::Key_Return);
        EXPECT_EQ(display.hundredthsValue(), c.shown) << c.typed;
        EXPECT_TRUE(open->isHidden());
        // An ignored entry is announced as well, with the value kept: -1 gives one signal carrying
        // 12.37.
        ASSERT_EQ(typed.size(), 1) << c.typed;
        EXPECT_FLOAT_EQ(typed.front().front().toFloat(), 12.0f + c.shown / 100.0f) << c.typed;
    }
}

// The hundredths stay as they were, so typing 250 over 12.37 announces 250.37. A negative number
// is ignored and leaves 12, but a word counts as 0.
TEST(LCDNumber, WholeFramesAreTypedLeftOfTheSplit)
{
    const struct
    {
        const char *typed;
        int shown;
    } cases[] = {{"250", 250}, {"-3", 12}, {"abc", 0}, {"0", 0}};
    for (const auto &c : cases) {
        LCDNumber display;
        display.resize(130, 23);
        display.display(12, 37);
        QSignalSpy typed(&display, &LCDNumber::LCDvalueChange);
        QTest::mouseDClick(&display, Qt::LeftButton, Qt::NoModifier, QPoint(82, 10)); // 0.63 of the width
        CLDLineEdit *open = nullptr;
        for (CLDLineEdit *editor : display.findChildren<CLDLineEdit *>()) {
            if (!editor->isHidden())
                open = editor;
        }
        ASSERT_TRUE(open);
        EXPECT_EQ(open->text(), QStringLiteral("12"));
        open->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(open, Qt::Key_Return);
        EXPECT_EQ(display.wholeValue(), c.shown) << c.typed;
        ASSERT_EQ(typed.size(), 1);
        EXPECT_FLOAT_EQ(typed.front().front().toFloat(), c.shown + 0.37f) << c.typed;
        EXPECT_FLOAT_EQ(display.frameValue(), c.shown + 0.37f);
    }
}

TEST(LCDNumber, PressOutsideAnOpenEditorClosesIt)
{
    LCDNumber display;
    display.resize(130, 23);
    display.show();
    QTest::mouseDClick(&display, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    CLDLineEdit *open = nullptr;
    for (CLDLineEdit *editor : display.findChildren<CLDLineEdit *>()) {
        if (!editor->isHidden())
            open = editor;
    }
    ASSERT_TRUE(open);
    // QTest hands the press to the named widget even when the position lies outside it, so the
    // editor itself has to compare the position with its size. Here width - 1 is its last column,
    // still inside.
    QTest::mouseClick(open, Qt::LeftButton, Qt::NoModifier, QPoint(open->width() - 1, 1)); // on the edge
    EXPECT_FALSE(open->isHidden());
    QTest::mouseClick(open, Qt::LeftButton, Qt::NoModifier, QPoint(open->width() + 20, 1));
    EXPECT_TRUE(open->isHidden());
}

// A bar whose strip is 600 pixels wide, with bounds [0, max].
class RangeBar : public testing::Test
{
protected:
    void SetUp() override
    {
        bar.resize(660, 20);
        bar.show();
        // A fatal failure in SetUp keeps the test body from running; the pixel figures in the
        // tests rest on this width.
        ASSERT_EQ(bar.strip()->width(), 600);
    }
    void setRange(int max, float left, float right)
    {
        // The bound goes first because setMaximum can pull the ends in; the ends written after it
        // replace whatever it left.
        bar.setMaximum(max);
        bar.m_leftValue = left;
        bar.m_rightValue = right;
        bar.applyLeftValue();
        bar.applyRightValue();
    }

    ScrollBar bar;
};

TEST_F(RangeBar, EndLabelsSitOutsideANarrowThumbAndInsideAWideOne)
{
    // At one pixel a frame the thumb is as wide as its range is long, so 59 and 60 frames stand on
    // either side of the limit: 60 pixels already hold the labels.
    setRange(600, 100, 159);
    EXPECT_EQ(bar.strip()->thumbWidth, 59);
    EXPECT_EQ(bar.leftLabel()->x(), 99);
    EXPECT_EQ(bar.rightLabel()->x(), 100 + 59 + 31);
    EXPECT_EQ(bar.leftEdit()->x(), bar.leftLabel()->x());

    setRange(600, 100, 160);
    EXPECT_EQ(bar.strip()->thumbWidth, 60);
    EXPECT_EQ(bar.leftLabel()->x(), 131);
    EXPECT_EQ(bar.rightLabel()->x(), 159);
    EXPECT_EQ(bar.leftEdit()->text(), QStringLiteral("100"));
    EXPECT_EQ(bar.rightEdit()->text(), QStringLiteral("160"));
}

TEST_F(RangeBar, ArrowsStepTheThumbWithinTheStrip)
{
    setRange(600, 0, 100);
    ASSERT_EQ(bar.strip()->stepCount, 60);
    QSignalSpy announced(&bar, &ScrollBar::sendRange);
    auto arrows = bar.findChildren<QPushButton *>();
    ASSERT_EQ(arrows.size(), 2);
    // The arrows are told apart by where they stand, not by the order in which they were found.
    QPushButton *left = arrows[0]->x() < arrows[1]->x() ? arrows[0] : arrows[1];
    QPushButton *right = left == arrows[0] ? arrows[1] : arrows[0];

    // The 500 free pixels in 60 steps make 8.33, cut to 8. The thumb keeps its width, so both ends
    // of the range move by 8 frames.
    right->click();
    EXPECT_EQ(bar.strip()->thumbX, 8); // (600 - 100) / 60
    ASSERT_EQ(announced.size(), 1);
    EXPECT_FLOAT_EQ(announced.front().at(0).toFloat(), 8);
    EXPECT_FLOAT_EQ(announced.front().at(1).toFloat(), 108);
    left->click();
    // One click more than needed: the thumb is already at 0 and must not go below it.
    left->click();
    EXPECT_EQ(bar.strip()->thumbX, 0);

    // With no step count to divide by, a click takes the thumb to the end of its free travel, 600
    // - 100 = 500, where the next click leaves it.
    bar.strip()->stepCount = 0; // bounds that left no steps
    right->click();
    EXPECT_EQ(bar.strip()->thumbX, 500);
    right->click();
    EXPECT_EQ(bar.strip()->thumbX, 500);
}

TEST_F(RangeBar, BoundsPullTheEndsIn)
{
    // Each call starts from the ends the one before left, and at least one frame stays between
    // them. A maximum of 80 is below the left end 100, which drops to 79; a minimum of 90 is above
    // both ends, which become 90 and 91.
    setRange(600, 100, 200);
    bar.setMaximum(150);
    EXPECT_EQ(bar.rightEdit()->text(), QStringLiteral("150"));
    EXPECT_EQ(bar.strip()->stepCount, 150);
    bar.setMaximum(80);
    EXPECT_EQ(bar.leftEdit()->text(), QStringLiteral("79"));
    EXPECT_EQ(bar.rightEdit()->text(), QStringLiteral("80"));
    EXPECT_EQ(bar.strip()->stepCount, 79);
    bar.setMinimum(90);
    EXPECT_EQ(bar.leftEdit()->text(), QStringLiteral("90"));
    EXPECT_EQ(bar.rightEdit()->text(), QStringLiteral("91"));

    bar.resetRange();
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 60);
    EXPECT_EQ(bar.leftEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(bar.rightEdit()->text(), QStringLiteral("60"));
}

TEST_F(RangeBar, DraggedThumbKeepsFractionsAndTypedEndsApply)
{
    setRange(60, 0, 60); // 10 pixels a frame
    // Setting the thumb and emitting the strip's signal stands in for a mouse drag. The ends are
    // 46 / 10 = 4.6 and (46 + 105) / 10 = 15.1; the edits show them rounded, but the signal
    // carries the fractions.
    bar.strip()->thumbWidth = 105;
    bar.strip()->thumbX = 46; // dragged there
    QSignalSpy announced(&bar, &ScrollBar::sendRange);
    emit bar.strip()->currentPosition(QPoint(46, 0));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_FLOAT_EQ(announced.front().at(0).toFloat(), 4.6f);
    EXPECT_FLOAT_EQ(announced.front().at(1).toFloat(), 15.1f);
    EXPECT_EQ(bar.leftEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(bar.rightEdit()->text(), QStringLiteral("15"));

    emit bar.rightLabel()->LabelDoubleClicked();
    EXPECT_TRUE(bar.rightLabel()->isHidden());
    EXPECT_TRUE(bar.rightEdit()->isEnabled());
    bar.rightEdit()->setText(QStringLiteral("-2"));
    QTest::keyClick(bar.rightEdit(), Qt::Key_Return);
    EXPECT_TRUE(bar.rightEdit()->isEnabled()) << "a negative end is ignored";
    bar.rightEdit()->setText(QStringLiteral("30"));
    // Drops the drag's announcement, so the count below is that of this Return alone.
    announced.clear();
    QTest::keyClick(bar.rightEdit(), Qt::Key_Return);
    EXPECT_FALSE(bar.rightEdit()->isEnabled());
    EXPECT_FALSE(bar.rightLabel()->isHidden());
    ASSERT_EQ(announced.size(), 1) << "applied once, though closing the edit finishes it again";
    EXPECT_FLOAT_EQ(announced.front().at(1).toFloat(), 30);
}

TEST_F(RangeBar, PressOutsideAnOpenEndEditGivesTheLabelBack)
{
    // An end's edit is open while it is enabled and its label hidden, so both are checked after
    // each press.
    emit bar.leftLabel()->LabelDoubleClicked();
    ScrollLineEdit *edit = bar.leftEdit();
    ASSERT_TRUE(edit->isEnabled());
    ASSERT_TRUE(bar.leftLabel()->isHidden());
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 1, 1)); // on the edge
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(bar.leftLabel()->isHidden());
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() + 20, 1));
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(bar.leftLabel()->isHidden());
    EXPECT_TRUE(bar.rightLabel()->isVisible()) << "the other end is untouched";
}

// Ends rounded and truncated can cross within a frame: the announced range is then empty,
// never inverted.
TEST_F(RangeBar, LabelDragNeverAnnouncesAnInvertedRange)
{
    setRange(60, 0, 60);
    bar.strip()->thumbWidth = 10;
    bar.strip()->thumbX = 46;
    emit bar.strip()->currentPosition(QPoint(46, 0)); // 4.6 to 5.6, shown 5 and 6
    QSignalSpy announced(&bar, &ScrollBar::sendRange);
    // Seven pixels are 0.7 of a frame. The left end is shown as 5, so pairing that rounded number
    // with the new end would give 5 to 4.9.
    emit bar.rightLabel()->movePosition(-7); // the right end to 4.9
    ASSERT_EQ(announced.size(), 1);
    // The pair is copied; a reference would outlive the temporary list it points into.
    const auto [from, to] = ranges(announced).front();
    EXPECT_LE(from, to);

    // Moves far beyond the strip stop at the bounds, 0 and 60. The spy is not cleared, so the loop
    // checks the first announcement again along with these.
    emit bar.leftLabel()->movePosition(-1000);
    emit bar.rightLabel()->movePosition(5000);
    for (const auto &[from, to] : ranges(announced))
        EXPECT_LE(from, to);
    EXPECT_EQ(bar.leftEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(bar.rightEdit()->text(), QStringLiteral("60"));
}

// A strip of no width has no frames to a pixel, so a thumb move cannot be turned into a range. The
// fixture is not used because it lays the bar out at 600 pixels.
TEST(RangeBarWithoutWidth, ThumbMovesChangeNothing)
{
    ScrollBar bar; // never laid out
    bar.strip()->resize(0, 16);
    QSignalSpy announced(&bar, &ScrollBar::sendRange);
    for (QPushButton *arrow : bar.findChildren<QPushButton *>())
        arrow->click();
    emit bar.strip()->currentPosition(QPoint(0, 0));
    emit bar.leftLabel()->movePosition(5);
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_EQ(bar.leftEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(bar.rightEdit()->text(), QStringLiteral("60"));
}

// A thumb narrower than a frame gives the slider a range within one whole frame.
TEST(PlayRange, ThumbUnderOneFrameReachesTheSliderWithoutHarm)
{
    SliderWidget row;
    row.resize(800, 70);
    // Showing the row lays it out, which gives the strip the width used below.
    row.show();
    ScrollBar &bar = *row.scrollBar();
    row.maximumEdit()->setText(QStringLiteral("2"));
    row.onSetMaxValue();
    QSignalSpy announced(&row, &SliderWidget::setPlayRange);
    // The bounds are now 0 to 2, so 20 pixels are 40 / width of a frame, under one on a strip
    // wider than 40 pixels. A thumb at a tenth of the strip starts the range near 0.2.
    bar.strip()->thumbWidth = 20;
    bar.strip()->thumbX = bar.strip()->width() / 10;
    emit bar.strip()->currentPosition(QPoint(bar.strip()->thumbX, 0));
    ASSERT_EQ(announced.size(), 1);
    const float from = announced.front().at(0).toFloat();
    const float to = announced.front().at(1).toFloat();
    EXPECT_LT(to - from, 1.0f);
    EXPECT_LE(from, to);
    for (bool snap : {false, true}) {
        row.snapToFrame = snap;
        row.onSetSliderPos(1700);
        // This also catches a division by the empty whole-frame range: a NaN fails the comparison.
        EXPECT_GE(row.slider()->currentFrame, 0.0f);
    }
    EXPECT_FALSE(row.grab().isNull());
}

} // namespace
