// The actor panel: its three pages, and the current actor handed to them from the device list.

#include "DeviceListFixture.h"
#include "QStringPrinter.h"

#include "setup/CalibrationNoticeDialog.h"
#include "setup/FittingPictureLabel.h"
#include "setup/KineTreeModel.h"
#include "setup/StandPosWidget.h"
#include "setup/kinematicsTreeView.h"
#include "setup/setBoneWidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

#include <utility>

namespace {

using ActorPanel = DeviceListFixture;

// Pages are looked up by position here, so a page inserted in front of another breaks these checks
// even if every page still exists.
TEST_F(ActorPanel, ThreePagesWithTheCalibrationPageFirst)
{
    QTabWidget *tabs = operations.tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("校  准"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("骨  骼"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("动力学"));
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("standTab"));
    EXPECT_EQ(tabs->widget(2)->objectName(), QStringLiteral("kineTab"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Only ancestry is asked for: layouts or scroll areas may lie between a page and its widget.
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(operations.standPosWidget()));
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(operations.boneWidget()));
    EXPECT_TRUE(tabs->widget(2)->isAncestorOf(operations.kinematicsView()));
    EXPECT_EQ(operations.windowTitle(), QStringLiteral("人物栏"));
    // Before any actor is current the panel holds suit 0, the same number as the placeholder's.
    // The name "无" is what marks the difference.
    EXPECT_EQ(operations.suitNumber, 0u);
    EXPECT_EQ(operations.actorName, QStringLiteral("无"));
}

// At the panel's usual width the calibration page's start button and its pose label show their
// texts whole: the label's pose names at 18 pixels and the countdown at 38.
TEST_F(ActorPanel, CalibrationControlsShowTheirTextsWhole)
{
    operations.resize(350, 686);
    operations.show();
    QCoreApplication::processEvents();
    auto *start = operations.findChild<QPushButton *>(QStringLiteral("PB_autoStartCalibration"));
    auto *pose = operations.findChild<QLabel *>(QStringLiteral("label_standardStatusTime"));
    // `findChild` returns null for an unknown object name, so a renamed widget stops the test here
    // instead of crashing it below.
    ASSERT_TRUE(start && pose);
    EXPECT_GE(start->width(), start->sizeHint().width()) << start->text().toStdString();
    // The first pair spells out its type because the loop's element type is deduced from it; the
    // second pair is then converted.
    for (const auto &[pixelSize, text] : {std::pair<int, const char *>{18, "Pose"}, {38, "59"}}) {
        // A copy of the label's font, resized for measuring only. The label itself keeps its size.
        QFont font = pose->font();
        font.setPixelSize(pixelSize);
        EXPECT_GE(pose->width(), QFontMetrics(font).horizontalAdvance(QString::fromLatin1(text))) << text;
    }
}

// On a short panel the pose picture shrinks, in proportion, and the calibration controls below
// it stay in view without scrolling; with room enough the picture has its own size.
TEST_F(ActorPanel, CalibrationControlsStayInViewOnAShortPanel)
{
    auto *area = operations.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    auto *picture = operations.findChild<FittingPictureLabel *>(QStringLiteral("pictureLabel"));
    ASSERT_TRUE(area && picture);
    QList<QWidget *> controls{operations.findChild<QPushButton *>(QStringLiteral("PB_autoStartCalibration")),
                              operations.findChild<QLabel *>(QStringLiteral("label_standardStatusTime"))};
    for (const char *bar : {"progressBar_ZPos", "progressBar_IPos", "progressBar_TPos", "progressBar_SPos"})
        controls << operations.findChild<QProgressBar *>(QLatin1String(bar));
    // One check covers every lookup above, before the loop dereferences the widgets.
    ASSERT_FALSE(controls.contains(nullptr));
    const QSize full(220, 260); // "actor1.png"
    operations.show();
    // From roomy to short. The same panel is resized step by step, so the picture must also shrink
    // again after it has been shown at full size.
    for (const int height : {686, 400, 330}) {
        operations.resize(400, height);
        QCoreApplication::processEvents();
        for (QWidget *control : controls) {
            // `mapTo` needs an ancestor of the control, which the scroll area's viewport is. In
            // its coordinates a control that has to be scrolled to falls outside the viewport's
            // rectangle.
            const QRect inView(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(area->viewport()->rect().contains(inView))
                << height << ": " << control->objectName().toStdString() << " at " << inView.left() << ", "
                << inView.top() << ", " << inView.width() << " by " << inView.height() << " in "
                << area->viewport()->width() << " by " << area->viewport()->height();
        }
        const QRect shown = picture->pictureRect();
        EXPECT_GT(shown.height(), 0) << height;
        EXPECT_LE(shown.height(), full.height()) << height;
        // The full picture's ratio is 220 / 260, about 0.846. Whole pixels cause small deviations:
        // 109 by 130 gives 0.838, well within the 0.02 allowed.
        EXPECT_NEAR(double(shown.width()) / shown.height(), double(full.width()) / full.height(), 0.02) << height;
        if (height == 686) {
            EXPECT_EQ(shown.size(), full) << "room enough for the whole picture";
        }
    }
}

// One selection in the device list must reach the title, the calibration page, the bone editor and
// the joint tree, each of which keeps its own suit number.
TEST_F(ActorPanel, CurrentActorReachesEveryPage)
{
    ASSERT_TRUE(devices.createLiveActor(3));
    select(nodeRow(0, 7)); // a node row makes its actor current as its actor row does
    EXPECT_EQ(operations.windowTitle(), QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(operations.suitNumber, 3u);
    EXPECT_EQ(operations.standPosWidget()->currentSuit(), 3u);
    EXPECT_EQ(operations.standPosWidget()->findChild<QLabel *>("StandardingTips")->text(), QStringLiteral("未校准"));
    EXPECT_EQ(operations.boneWidget()->suitNumber, 3u);
    EXPECT_EQ(operations.boneWidget()->actorName, QStringLiteral("Actor1(Live)"));
    EXPECT_FALSE(operations.boneWidget()->isInvalid()) << "the editor measured the actor";
    kinematicsTreeView *joints = operations.kinematicsView();
    EXPECT_EQ(joints->suitNumber, 3u);
    EXPECT_EQ(joints->model()->suitNumber, 3u);
    // The first top-level row of the joint tree shows the actor's name, so the model was rebuilt
    // for this actor and not just given its number.
    EXPECT_EQ(joints->model()->data(joints->model()->index(0, 0)).toString(), QStringLiteral("Actor1(Live)"));

    // A suit the device list does not know changes only the title.
    operations.onCurrentActor(9, QStringLiteral("Other"));
    EXPECT_EQ(operations.windowTitle(), QStringLiteral("Other"));
    // The panel's own number and name follow the signal at once, while the pages keep suit 3.
    // After such a call the panel and its pages therefore disagree, and code must not take one for
    // the other.
    EXPECT_EQ(operations.suitNumber, 9u);
    EXPECT_EQ(joints->suitNumber, 3u);
    EXPECT_EQ(operations.standPosWidget()->currentSuit(), 3u);
}

// The dialog is fed directly through `onSetCurActor`, without the device list. Suit 7 and suit 0
// get the same name, so the number alone decides whether the reason is added.
TEST_F(ActorPanel, NodeCalibrationNoticeSaysWhyThePlaceholderHasNoNodes)
{
    auto *notice = new CalibrationNoticeDialog;
    auto *label = notice->findChild<QLabel *>(QStringLiteral("actorNameLabel"));
    ASSERT_TRUE(label);
    // The text before any actor has been set.
    EXPECT_EQ(label->text(), QStringLiteral("当前模型：无"));
    notice->onSetCurActor(7, QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(label->text(), QStringLiteral("当前模型：Actor1(Live)"));
    notice->onSetCurActor(0, QStringLiteral("Actor1(Live)"));
    // For suit 0 the usual text is kept and the reason follows it, hence a check of the beginning
    // here and not of the whole.
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("当前模型：Actor1(Live)")));
    EXPECT_TRUE(label->text().contains(QStringLiteral("编号0")));
    delete notice;
}

} // namespace
