/*
 * Checks how a strip of frames turns times and pixels into frame numbers, and how a right-button
 * drag followed by a menu choice rewrites frame statuses. One test calls the static lookup
 * directly; the others send mouse events to a shown widget, or grab its picture and compare pixel
 * colours. The drag tests share a strip of 200 frames and a menu helper that must be queued before
 * the button release, because the menu opens and is answered within that release.
 */
#include "animation/FrameAmendControl.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

std::vector<FrameState> framesAt(std::initializer_list<double> times)
{
    std::vector<FrameState> frames;
    for (double t : times)
        frames.push_back({0, t});
    return frames;
}

TEST(FrameAmendControl, FrameAtTime)
{
    struct Case
    {
        std::vector<FrameState> frames;
        double time;
        int frame;
    };
    const std::vector<FrameState> three = framesAt({0.1, 0.2, 0.3});
    // A time between two frames belongs to the earlier one, with a tolerance just under 0.001 s:
    // 0.1991 already counts as the frame at 0.2, and 0.25 still does. Before the first of several
    // frames the answer is 0, but a lone frame at 0.5 does not catch 0.4. Past the last frame,
    // 0.3009 still gives 2 while 0.301 gives -1.
    for (const Case &c : {Case{three, 0.2, 1}, Case{three, 0.2009, 1}, Case{three, 0.1991, 1}, Case{three, 0.25, 1},
                          Case{three, 0.05, 0}, Case{three, 0.3009, 2}, Case{three, 0.301, -1}, Case{three, 5.0, -1},
                          Case{framesAt({0.5}), 0.4, -1}, Case{framesAt({0.5}), 0.5004, 0},
                          Case{framesAt({0.5}), 0.6, -1}, Case{{}, 0.0, -1}}) {
        EXPECT_EQ(FrameAmendControl::frameAt(c.frames, c.time), c.frame)
            << c.frames.size() << " frames, time " << c.time;
    }
}

// A 400-pixel strip over 0..2 s with a frame every 10 ms: a pixel is 5 ms, frame k at x = 2k.
class StripDrag : public ::testing::Test
{
protected:
    StripDrag()
    {
        strip.resize(400, 40);
        // Current statuses start at 0 and the loaded ones alternate 0 and 1, so that restoring can
        // be told from clearing.
        for (int k = 0; k < 200; ++k)
            strip.appendFrame({0, 0.01 * k}, {k % 2, 0.01 * k});
        strip.setPlayRange(0.0f, 2.0f);
        strip.show();
    }

    // Chooses the menu's action `index` once the menu shows; records whether it showed.
    void chooseFromMenu(int index)
    {
        QTimer::singleShot(0, [this, index] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                menuShown = true;
                menu->actions().at(index)->trigger();
                menu->close();
            }
        });
    }
    void move(int x, Qt::MouseButtons buttons)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 20), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
    }
    // Both ends are included, as in the ranges that sigChangeFrame reports.
    std::vector<int> statuses(int first, int last) const
    {
        std::vector<int> out;
        for (int k = first; k <= last; ++k)
            out.push_back(strip.currentStates()[std::size_t(k)].status);
        return out;
    }

    FrameAmendControl strip;
    bool menuShown = false;
};

TEST_F(StripDrag, RightDragSelectsFramesAndTheMenuSetsThem)
{
    QSignalSpy times(&strip, &FrameAmendControl::sigSetFrameTime);
    QSignalSpy changes(&strip, &FrameAmendControl::sigChangeFrame);
    QTest::mousePress(&strip, Qt::RightButton, {}, QPoint(100, 20));
    move(150, Qt::RightButton);
    // Outside the strip the selection stops at the range's end.
    move(900, Qt::RightButton);
    chooseFromMenu(0);
    QTest::mouseRelease(&strip, Qt::RightButton, {}, QPoint(200, 20));

    ASSERT_TRUE(menuShown);
    ASSERT_EQ(changes.count(), 1);
    // At 5 ms a pixel, x 100 is 0.5 s and x 200 is 1.0 s, hence frames 50 to 100. The detour to x
    // 900 leaves no trace in the final range.
    EXPECT_EQ(changes.at(0), (QList<QVariant>{50, 100, 1}));
    EXPECT_EQ(statuses(50, 100), std::vector<int>(51, 1));
    EXPECT_EQ(strip.currentStates()[49].status, 0);
    EXPECT_EQ(strip.currentStates()[101].status, 0);
    std::vector<float> picked;
    for (const QList<QVariant> &t : times)
        picked.push_back(t.at(0).toFloat());
    EXPECT_EQ(picked, (std::vector<float>{0.5f, 0.75f, 2.0f, 1.0f}));

    // "默认" restores the status each frame had when the take was loaded.
    QTest::mousePress(&strip, Qt::RightButton, {}, QPoint(120, 20));
    chooseFromMenu(2);
    QTest::mouseRelease(&strip, Qt::RightButton, {}, QPoint(128, 20));
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1), (QList<QVariant>{60, 64, 2}));
    EXPECT_EQ(statuses(60, 64), (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(StripDrag, ClicksAndLeftDragsSelectNothing)
{
    QSignalSpy changes(&strip, &FrameAmendControl::sigChangeFrame);
    chooseFromMenu(0);
    QTest::mousePress(&strip, Qt::RightButton, {}, QPoint(100, 20));
    QTest::mouseRelease(&strip, Qt::RightButton, {}, QPoint(100, 20));
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(100, 20));
    move(200, Qt::LeftButton);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(200, 20));
    // Lets the queued menu helper run, so that a menu that did open would be noticed.
    QApplication::processEvents();
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(statuses(0, 199), std::vector<int>(200, 0));
}

// Runs in the strip's colours; nothing at all before a play range arrives.
TEST_F(StripDrag, PaintsARunPerStatus)
{
    FrameAmendControl unset;
    unset.resize(400, 40);
    unset.appendFrame({1, 0.0}, {1, 0.0});
    const QImage blank = unset.grab().toImage();
    EXPECT_NE(blank.pixelColor(50, 20), QColor(48, 58, 50));

    FrameAmendControl runs;
    runs.resize(400, 40);
    for (int k = 0; k < 200; ++k)
        runs.appendFrame({k >= 100, 0.01 * k}, {0, 0.01 * k});
    // A range ending past the last frame by 0.001 s or more would show nothing.
    runs.setPlayRange(-1.0f, 1.99f);
    const QImage image = runs.grab().toImage();
    // Here x 50 stands for about -0.63 s, before the first frame, and is painted like frame 0; x
    // 350 is about 1.62 s, in the half with status 1.
    EXPECT_EQ(image.pixelColor(50, 20), QColor(97, 108, 108));
    EXPECT_EQ(image.pixelColor(350, 20), QColor(48, 58, 50));
    // The end, 2.0, lies 0.01 s past the last frame at 1.99.
    runs.setPlayRange(0.0f, 2.0f);
    EXPECT_NE(runs.grab().toImage().pixelColor(50, 20), QColor(97, 108, 108));
}

} // namespace
