// The main window as its constructor leaves it: components and their registration, the dock
// layout, the actions, the title, the calibration notice and every connection.

#include "MainWindowFixture.h"

#include "actor/ActorModel.h"
#include "actor/ActorRecorder.h"
#include "actor/AppContext.h"
#include "actor/DebugOutputLog.h"
#include "actor/UdpSocket.h"
#include "animation/AnimationManagerDock.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationRecordToRaw.h"
#include "animation/AnimationReplay.h"
#include "animation/FrameAmendDock.h"
#include "scene/SceneAnimationManager.h"
#include "animation/exportData.h"
#include "app/FaceTrackDock.h"
#include "app/PlotAreaMgr.h"
#include "app/PlotShowerDock.h"
#include "app/PlotWidget.h"
#include "app/Startup.h"
#include "app/StatusBarWidget.h"
#include "app/TimeLineDock.h"
#include "device/dvusb.h"
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"
#include "setup/ActorOperationsDock.h"
#include "setup/CalibrationNoticeDialog.h"
#include "setup/StandPosWidget.h"
#include "setup/kinematicsTreeView.h"
#include "animation/ExportFileDialog.h"
#include "setup/UpdateNodeDialog.h"

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <functional>

namespace {

using MainWindow = MainWindowFixture;

// The window as the program shows it, in its theme and font, at a size of the test's choosing
// rather than maximised.
class ShownMainWindow : public MainWindowFixture
{
protected:
    // The base set-up runs first, then the theme and font go onto the application object. Both are
    // in place before openShown() creates the window, so the size hints and font metrics the tests
    // read are those of the styled program.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Startup::applyTheme(*qApp);
        Startup::applyApplicationFont(*qApp);
    }
    // The style sheet and the font belong to the QApplication and outlive the window, so they are
    // put back here. Left in place, they would change the sizes seen by later tests in the same
    // process that use the plain MainWindow fixture. The window's own tear-down comes first, in
    // the reverse order of SetUp().
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        qApp->setStyleSheet(QString());
        QApplication::setFont(m_font);
    }

    // Helper for the tests that measure: it opens the window, takes it out of the maximised state
    // and returns once it is visible. The waits here and in resizeTo() use EXPECT and not ASSERT
    // because a failing ASSERT returns without a value, which a function with a result cannot do;
    // a timeout is recorded and the test goes on.
    Torvane &openShown()
    {
        Torvane &w = open();
        // The constructor leaves the window maximised. The flag has to go before show(), or the
        // window would take the size of the screen and the sizes asked for in resizeTo() would not
        // hold.
        w.setWindowState(Qt::WindowNoState);
        w.show();
        EXPECT_TRUE(waitFor([&] { return w.isVisible(); }));
        return w;
    }
    // Resizes the window as a window manager would and lets the layout settle; the size in words.
    std::string resizeTo(const QSize &size)
    {
        // A resize may be granted later by the window system, so the size is awaited and not
        // assumed. The processEvents() that follows delivers the layout requests still posted, so
        // that geometry read after this call is the settled one. The returned text, such as
        // "1366x749", prefixes the failure messages to tell which size failed.
        window->resize(size);
        EXPECT_TRUE(waitFor([&] { return window->size() == size; }));
        QCoreApplication::processEvents();
        return std::to_string(size.width()) + "x" + std::to_string(size.height());
    }

private:
    // Initialised when the fixture object is constructed, which googletest does before calling
    // SetUp(), so it holds the font from before the program's own is applied.
    const QFont m_font = QApplication::font();
};

// Compares the pointers in the AppContext singleton with the objects found in the window itself,
// so an entry that is null or points at another instance fails. ASSERT stands where a later line
// dereferences the pointer, EXPECT where the test can carry on without it.
TEST_F(MainWindow, EveryComponentIsRegisteredRightAfterItsCreation)
{
    Torvane &w = open();
    const AppContext &context = *AppContext::instance();
    EXPECT_EQ(context.mainWindow, &w);
    ASSERT_TRUE(context.debugOutputLog);
    // The log has to be open as soon as the constructor returns, and its file has to exist under
    // the fixture's working directory, without anything having been recorded or exported.
    EXPECT_TRUE(context.debugOutputLog->isOpen());
    EXPECT_TRUE(QFile::exists(work.filePath("ExportAnimation/run.log")));
    ASSERT_TRUE(context.mainView);
    EXPECT_EQ(w.centralWidget(), context.mainView);
    EXPECT_EQ(context.viewerWidget, context.mainView->viewerWidget);
    EXPECT_TRUE(context.dvusb);
    EXPECT_EQ(context.actorListDock, child<ActorListDock>());
    EXPECT_EQ(context.statusBar, w.statusBar());
    EXPECT_EQ(context.timeLineDock, child<TimeLineDock>());
    EXPECT_EQ(context.actorOperationsDock, child<ActorOperationsDock>());
    ASSERT_TRUE(context.udpSocket);
    EXPECT_FALSE(context.udpSocket->enabled) << "forwarding is off until switched on";
    EXPECT_EQ(context.animationManagerDock, child<AnimationManagerDock>());
    EXPECT_EQ(context.frameAmendDock, child<FrameAmendDock>());
    // Written by the recorder and the exporter's FBX wrapper themselves.
    ASSERT_TRUE(context.animationRecordManage);
    // The registered writer must be the very object the recorder owns up to through writer(): the
    // connection test takes its sender for E5 from the same accessor.
    EXPECT_EQ(context.animationRecordToRaw, context.animationRecordManage->writer());
    // Construction alone registers no FBX wrapper, so code that reads this entry has to expect
    // null.
    EXPECT_EQ(context.exportFileToFbx, nullptr);

    // The three workers live on three threads of their own, each running its event loop.
    const QObject *workers[] = {context.animationRecordManage, context.animationReplay, context.exportData};
    for (const QObject *worker : workers) {
        ASSERT_TRUE(worker);
        EXPECT_NE(worker->thread(), w.thread());
        EXPECT_TRUE(worker->thread()->isRunning());
        // A worker must have no parent, because QObject::moveToThread() refuses an object that has
        // one. It follows that the window's child deletion does not cover the workers; they need
        // to be ended and deleted explicitly.
        EXPECT_EQ(worker->parent(), nullptr);
    }
    EXPECT_NE(workers[0]->thread(), workers[1]->thread());
    // The live actors publish to the program's recorder, forwarder, view and run log.
    const osg::ref_ptr<ActorModel> placeholder = context.actorListDock->getActorModel(0);
    // Actor 0 is the placeholder that exists before any suit is connected. It is built from the
    // template model, so it is absent when that model is not found, as the missing-template test
    // shows. The ref_ptr holds a share in the actor, which keeps the publishers reference taken
    // from it valid to the end of the test.
    ASSERT_TRUE(placeholder);
    const ActorPublishers &publishers = placeholder->publishers();
    EXPECT_EQ(publishers.recorder(), context.animationRecordManage) << "the actors' frames reach the recorder";
    EXPECT_EQ(publishers.forwarder(), context.udpSocket);
    EXPECT_EQ(publishers.scene(), context.viewerWidget->getActorScene());
    EXPECT_EQ(publishers.runLog(), context.debugOutputLog);
    EXPECT_NE(workers[1]->thread(), workers[2]->thread());

    // Not registered, but children of the window all the same.
    EXPECT_TRUE(child<FaceTrackDock>());
    EXPECT_TRUE(child<PlotShowerDock>());
    ASSERT_TRUE(child<StatusBarWidget>());
    // The widget hangs below the status bar and not directly below the window, so a search limited
    // to the window's direct children would miss it.
    EXPECT_EQ(child<StatusBarWidget>()->parentWidget(), w.statusBar());
    ASSERT_TRUE(child<UpdateNodeDialog>());
    EXPECT_FALSE(child<UpdateNodeDialog>()->isVisible());
}

// The window has to be shown before anything is measured: docks receive their final geometry, and
// visibleRegion() a meaningful value, only once the layout has run. The plain fixture is enough,
// since this test checks areas and order, not pixel sizes.
TEST_F(MainWindow, DocksSitInTheirAreasWithTheActorPanelInFront)
{
    Torvane &w = open();
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.isVisible(); }));
    const struct
    {
        QDockWidget *dock;
        Qt::DockWidgetArea area;
    } places[] = {
        {child<ActorListDock>(), Qt::LeftDockWidgetArea},
        {child<ActorOperationsDock>(), Qt::RightDockWidgetArea},
        {child<AnimationManagerDock>(), Qt::RightDockWidgetArea},
        {child<FaceTrackDock>(), Qt::RightDockWidgetArea},
        {child<TimeLineDock>(), Qt::BottomDockWidgetArea},
        {child<FrameAmendDock>(), Qt::BottomDockWidgetArea},
        {child<PlotShowerDock>(), Qt::BottomDockWidgetArea},
    };
    for (const auto &place : places) {
        // dockWidgetArea() gives NoDockWidgetArea for a dock that was never added to the window,
        // so a forgotten addDockWidget() fails here too. The object name in the message tells
        // which of the rows it was.
        EXPECT_EQ(w.dockWidgetArea(place.dock), place.area) << place.dock->objectName().toStdString();
        EXPECT_FALSE(place.dock->isFloating());
        // isHidden() is true just for a dock hidden explicitly, so the two docks behind the front
        // tab pass as well. isVisible() would ask a different question.
        EXPECT_FALSE(place.dock->isHidden());
    }

    // The right area is one tab group of three, the actor panel in front.
    auto *operations = child<ActorOperationsDock>();
    const QList<QDockWidget *> tabbed = w.tabifiedDockWidgets(operations);
    // tabifiedDockWidgets() leaves out the dock it is asked about, so two results mean a group of
    // three.
    EXPECT_EQ(tabbed.size(), 2);
    EXPECT_TRUE(tabbed.contains(child<AnimationManagerDock>()));
    EXPECT_TRUE(tabbed.contains(child<FaceTrackDock>()));
    QTabBar *tabs = nullptr;
    // The window's own tab bars: the actor panel has three tabs of its own.
    for (QTabBar *bar : w.findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->count() == 3)
            tabs = bar;
    }
    ASSERT_TRUE(tabs);
    // QMainWindow labels each tab with the window title of its dock, so the text of the current
    // tab identifies the dock in front.
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), operations->windowTitle());
    EXPECT_TRUE(child<FaceTrackDock>()->visibleRegion().isEmpty()) << "covered by the front tab";

    // The bottom area stacks the time line, the foot-contact editor and the plots, from the top.
    const int timeLine = child<TimeLineDock>()->geometry().top();
    const int amend = child<FrameAmendDock>()->geometry().top();
    const int plots = child<PlotShowerDock>()->geometry().top();
    // The docks are children of the window, so their tops share one coordinate system in which y
    // grows downwards, and a smaller top means a higher place. The strict comparison also rules
    // out two docks side by side at the same height.
    EXPECT_LT(timeLine, amend);
    EXPECT_LT(amend, plots);
}

// The default layout gives the 3D drawing area itself at least half the window's height, and the
// plots the height at which their angle axis and its name read whole on the usual screens, until
// the user moves the plots' edge; "默认布局" restores it. Where the docks under the view cannot
// all have their room, the foot-contact editor shares a tab with the plots.
TEST_F(ShownMainWindow, DefaultLayoutGivesTheViewHalfTheHeightAndThePlotsTheirs)
{
    // Three stages run on one window and depend on their order: the default layout at a series of
    // sizes, then an edge moved by the user, then the return to the default. The loop ends at 1366
    // by 768, and the drag that follows counts on that height.
    Torvane &w = openShown();
    QWidget *view = w.findChild<QWidget *>(QStringLiteral("LEFTUP_VIEW")); // the GL drawing area
    ASSERT_TRUE(view);
    auto *plots = child<PlotShowerDock>();
    auto *amend = child<FrameAmendDock>();
    PlotWidget *plot = plots->plotArea(0)->plotWidget();
    // Doubling the view avoids the rounding of an integer division. In a window 749 high, 375
    // passes because 750 reaches 749, while 374 gives 748 and fails.
    const auto viewHasHalf = [&] { return view->height() * 2 >= w.height(); };
    // The label of the vertical axis is drawn along the axis, turned by ninety degrees, so its
    // text width is compared with the height of the axis rectangle. The font comparison comes
    // first because the metrics are taken from the plot's font; with another label font the
    // measured length would say nothing about the text drawn.
    const auto plotReads = [&] {
        // The angle axis's name at the plot's own font, along an axis at least as long.
        return plot->yAxis->labelFont() == plot->font()
               && plot->axisRect()->height() >= QFontMetrics(plot->font()).horizontalAdvance(plot->yAxis->label());
    };
    // The expected result for each window size, in the order they are applied. The first size
    // comes again at the end, after the two tall ones: the foot-contact editor, stacked on its own
    // at 1080 and 1050, has to go back into a tab with the plots when the window shrinks. The
    // layout must follow the current size, whatever sizes came before.
    const struct
    {
        QSize size;
        bool plotsRead;    // not asked of a 768-pixel screen less a title bar
        bool amendStacked; // below the time line, or a tab beside the plots
    } sizes[] = {{{1366, 768}, true, false},
                 {{1366, 749}, false, false},
                 {{1920, 1080}, true, true},
                 {{1920, 1050}, true, true},
                 {{1366, 768}, true, false}};
    for (const auto &[size, plotsRead, amendStacked] : sizes) {
        const std::string at = resizeTo(size);
        EXPECT_TRUE(viewHasHalf()) << at << ": the drawing area has " << view->height();
        // The upper bound to the check above: the view gets half the height and no more, with two
        // pixels of slack for rounding. At 749 the two checks together admit just 375, since 376
        // doubled is 752 and exceeds 751; at 768 they admit 384 and 385.
        EXPECT_LE(view->height() * 2, w.height() + 2) << at << ": the docks below take the rest";
        if (plotsRead) {
            EXPECT_TRUE(plotReads()) << at << ": the plot is " << plot->height() << " high, its axis "
                                     << plot->axisRect()->height();
        }
        EXPECT_EQ(w.dockWidgetArea(amend), Qt::BottomDockWidgetArea) << at;
        EXPECT_FALSE(amend->isHidden()) << at;
        EXPECT_FALSE(plots->visibleRegion().isEmpty()) << at << ": the plots in front";
        // The editor and the plots share a tab group exactly when they are not stacked. At 1366 by
        // 768 the list must contain the editor, at 1920 by 1080 it must not. The checks above hold
        // in both cases, so the editor stays docked at the bottom and is never hidden to gain
        // room.
        EXPECT_EQ(w.tabifiedDockWidgets(plots).contains(amend), !amendStacked) << at;
        // The order and the strip height are asked for only when the editor has a place of its
        // own. As a tab it shares the area of the plots, and its geometry says nothing about a
        // stack.
        if (amendStacked) {
            EXPECT_GT(amend->geometry().top(), child<TimeLineDock>()->geometry().top()) << at;
            EXPECT_GT(plots->geometry().top(), amend->geometry().top()) << at;
            EXPECT_EQ(amend->height(), FrameAmendDock::StripHeight) << at;
        }
    }

    // An edge the user drags stays through a resize of the window; the default layout comes back.
    QWidget *panel = w.centralWidget();
    // QRect::bottom() is the last row that still belongs to the central widget. Two pixels further
    // down lies the separator between it and the bottom docks, which is where a user would take
    // hold of the edge.
    const QPoint edge(panel->geometry().center().x(), panel->geometry().bottom() + 2);
    // Separators are not widgets; QMainWindow handles the mouse on them itself, so the press goes
    // to the window. Between press and release, resizeDocks() makes the move with an exact figure:
    // with 500 of the 768 pixels given to the plots, at most 268 remain for the view, well short
    // of the 384 that make half.
    QTest::mousePress(&w, Qt::LeftButton, {}, edge);
    w.resizeDocks({plots}, {500}, Qt::Vertical);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, edge);
    ASSERT_TRUE(waitFor([&] { return !viewHasHalf(); }));
    resizeTo(QSize(1366, 749));
    EXPECT_FALSE(viewHasHalf()) << "the user's layout is kept";
    // Triggering the action takes the same path as the menu command, through its connection to
    // Torvane::onDefaultLayout. The window is still 749 high here, a size at which the plot's axis
    // is not checked.
    action("resetWindowAction")->trigger();
    ASSERT_TRUE(waitFor(viewHasHalf)) << "the view has " << view->height() << " of " << w.height();
    // A further resize after the reset shows that the layout follows the window again and that the
    // user's edge is forgotten. It also brings back the height at which the plot has to be
    // readable.
    resizeTo(QSize(1366, 768));
    EXPECT_TRUE(viewHasHalf());
    EXPECT_TRUE(plotReads()) << "the plot is " << plot->height() << " high";
}

// On the usual screens the calibration page shows its start button, countdown and progress bars
// without scrolling, and on a 1920 by 1080 screen its groups whole.
TEST_F(ShownMainWindow, CalibrationPageShowsItsControlsAtTheUsualSizes)
{
    openShown();
    auto *panel = child<ActorOperationsDock>();
    auto *area = panel->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    ASSERT_TRUE(area);
    QList<QWidget *> controls{panel->findChild<QWidget *>(QStringLiteral("PB_autoStartCalibration")),
                              panel->findChild<QWidget *>(QStringLiteral("label_standardStatusTime"))};
    for (const char *bar : {"progressBar_ZPos", "progressBar_IPos", "progressBar_TPos", "progressBar_SPos"})
        controls << panel->findChild<QWidget *>(QLatin1String(bar));
    QWidget *properties = panel->findChild<QWidget *>(QStringLiteral("propertyGroupBox"));
    // findChild() returns null for a name that is not in the form. One check here covers the whole
    // list and the group box, so the loops below can dereference them freely.
    ASSERT_FALSE(controls.contains(nullptr) || !properties);
    // The widget's rectangle is moved into the coordinates of the viewport, the part of the scroll
    // area that can be seen, and has to lie inside it completely; a control cut by the lower edge
    // fails. Nothing in the test scrolls, so this is the view a user gets on opening the page.
    const auto inView = [&](QWidget *widget) {
        return area->viewport()->rect().contains(QRect(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size()));
    };
    for (const QSize size : {QSize(1366, 768), QSize(1366, 749), QSize(1920, 1080), QSize(1920, 1050)}) {
        const std::string at = resizeTo(size);
        for (QWidget *control : controls)
            EXPECT_TRUE(inView(control)) << at << ": " << control->objectName().toStdString();
        // Only the wide sizes have to show the group box whole. At 1366 it may reach below the
        // edge, as long as the controls in the list stay in view.
        if (size.width() == 1920) {
            EXPECT_TRUE(inView(properties)) << at;
        }
    }
}

// The view panel's menu buttons are as wide as their texts and menu arrows need in the program's
// theme and font, whichever mode the mode button names.
TEST_F(ShownMainWindow, ViewPanelButtonsShowTheirTextsWhole)
{
    openShown();
    resizeTo(QSize(1366, 768));
    auto *view = child<MainView>();
    auto *mode = view->findChild<QPushButton *>(QStringLiteral("modeButton"));
    auto *style = view->findChild<QPushButton *>(QStringLiteral("viewStyleBtn"));
    ASSERT_TRUE(mode && style);
    // A change of text posts a layout request, so the events are processed before the widths are
    // read; otherwise the old width would be compared with the new hint. The size hint comes from
    // the style and covers the text with the menu arrow, so a button at least that wide cuts off
    // neither.
    const auto expectWhole = [&] {
        QCoreApplication::processEvents();
        EXPECT_GE(mode->width(), mode->sizeHint().width()) << mode->text().toStdString();
        EXPECT_GE(style->width(), style->sizeHint().width());
    };
    expectWhole(); // " 实时模式", from the form
    // Replay mode is entered and then left, so the label is measured after a switch in either
    // direction and not just as the form set it.
    for (const bool replay : {true, false}) {
        view->setReplayMode(replay);
        expectWhole();
    }
}

TEST_F(MainWindow, StartsMaximisedWithTitleTogglesAndDisabledActions)
{
    Torvane &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("DARVETH Strivora  1.2.8"));
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w.objectName(), "TorvaneClass");
    // A QMainWindow starts with animated and tabbed docks and without nesting. The constructor
    // therefore has to turn nesting on and animation off, and these three checks would notice if
    // it left the defaults alone.
    EXPECT_TRUE(w.dockOptions() & QMainWindow::AllowNestedDocks);
    EXPECT_TRUE(w.dockOptions() & QMainWindow::AllowTabbedDocks);
    EXPECT_FALSE(w.dockOptions() & QMainWindow::AnimatedDocks);

    for (const char *name :
         {"action_Export", "action_ExportTime", "EndRecordAct", "RecordMotionAct", "action_SaveFramesAmend"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    // The toggles for the seven docks start checked, in step with the docks, none of which is
    // hidden at the start. If the two disagreed, the first click on an entry would leave its check
    // mark and its dock in opposite states.
    for (const char *name : {"actionListAction", "actorDetailAction", "timeControlAction", "action_Plot",
                             "action_FaceTrack", "action_recordManager", "action_frameAmend"}) {
        EXPECT_TRUE(action(name)->isCheckable()) << name;
        EXPECT_TRUE(action(name)->isChecked()) << name;
    }
    for (const char *name : {"MoveTrajectory", "Gravity"}) {
        EXPECT_TRUE(action(name)->isCheckable()) << name;
        EXPECT_FALSE(action(name)->isChecked()) << name;
    }
}

TEST_F(MainWindow, MenusListTheirCommandsInOrder)
{
    Torvane &w = open();
    const struct
    {
        const char *menu;
        const char *title;
        QStringList commands; // "" is a separator
    } menus[] = {
        // clang-format off
        {"menu_f", "文件(&F)", {"action_open", "action_Export", "action_ExportTime", "action_SaveFramesAmend", "exitAction"}},
        {"menu_A", "动作(&A)", {"standardizingAct", "RecordMotionAct", "EndRecordAct", "", "MoveTrajectory", "Gravity"}},
        {"menu", "设置(&S)", {"nodeCalibrationAction", "action_Operations"}},
        {"menu_2", "窗口(&W)", {"resetWindowAction", "actionListAction", "actorDetailAction", "timeControlAction",
                              "action_Plot", "action_FaceTrack", "action_recordManager", "action_frameAmend"}},
        {"menu_H", "帮助(&H)", {"action_About", "action_Update", "guideLinesAction", "actionTestAction"}},
        // clang-format on
    };
    const QList<QAction *> bar = w.menuBar()->actions();
    // Five menus are required before the loop, because its index reads both the bar and the table;
    // a shorter bar would be read past its end.
    ASSERT_EQ(bar.size(), 5);
    for (int i = 0; i < 5; ++i) {
        QMenu *menu = bar.at(i)->menu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->objectName(), menus[i].menu);
        EXPECT_EQ(menu->title(), QString::fromUtf8(menus[i].title));
        QStringList names;
        // A separator is an action without an object name, so it adds an empty string to the list.
        // The action menu thus gives three names, "" and two more, and a separator that is missing
        // or misplaced breaks the comparison just as a misplaced command does.
        for (QAction *command : menu->actions())
            names << command->objectName();
        EXPECT_EQ(names, menus[i].commands) << menus[i].menu;
    }

    const struct
    {
        const char *name;
        const char *text;
        const char *toolTip;
    } texts[] = {
        {"action_open", "打开(&O)", nullptr},
        {"exitAction", "退出(&E)", nullptr},
        {"standardizingAct", "校准(&S)", "校准动作"},
        {"EndRecordAct", "结束录制(&E)", "结束录制(E)"},
        {"actionListAction", "设备列表(&N)", "导航栏(M)"},
        {"action_Plot", "绘图区", nullptr},
        {"actionTestAction", "测试功能", nullptr},
        {"actionREDO", "REDO", "REDO "},
        {"USBStatusCheckAct", "USB状态", "usb状态显示器"},
    };
    for (const auto &entry : texts) {
        ASSERT_TRUE(action(entry.name)) << entry.name;
        EXPECT_EQ(action(entry.name)->text(), QString::fromUtf8(entry.text));
        // A null tool tip in the table means that it is not checked. QAction derives one from its
        // text when none is set, so expecting an empty string there would fail.
        if (entry.toolTip) {
            EXPECT_EQ(action(entry.name)->toolTip(), QString::fromUtf8(entry.toolTip));
        }
    }
    EXPECT_EQ(action("action_open")->statusTip(), QStringLiteral("打开一个文件"));
    // The action is still part of the help menu, where the list above expects it, because
    // QMenu::actions() also returns invisible entries. It is merely not shown.
    EXPECT_FALSE(action("actionTestAction")->isVisible());
    // In no menu: they never fire.
    for (const char *name : {"actionUndo", "actionREDO", "actionCopy", "actionPASE", "actionSave", "USBStatusCheckAct"})
        EXPECT_TRUE(action(name)->associatedWidgets().isEmpty()) << name;
}

TEST_F(MainWindow, CalibrationNoticeOpensAtStartOnlyWhenConfigured)
{
    for (const char *setting : {"", "[MagneticCalibration]\nNOTICE=false\n", "[MagneticCalibration]\nNOTICE=true\n"}) {
        // The configuration has to be written before open(), since the notice is decided while the
        // window is constructed. The cases are no setting, false and true, and only the last may
        // open the dialog: an absent key counts as false.
        work.writeConfig(setting);
        Torvane &w = open();
        auto *notice = w.findChild<CalibrationNoticeDialog *>();
        if (QByteArray(setting).contains("true")) {
            ASSERT_TRUE(notice) << setting;
            EXPECT_TRUE(notice->isVisible());
            // The dialog is modal, yet open() has returned with it still on screen. It is
            // therefore shown without a nested event loop, so the constructor can finish while the
            // notice waits for the user.
            EXPECT_TRUE(notice->isModal());
            EXPECT_EQ(notice->suitNumber, child<ActorOperationsDock>()->suitNumber);
        } else {
            EXPECT_FALSE(notice) << setting;
        }
        // Destroys the window with its dialog, so that the next round constructs a new one from
        // its own configuration and cannot find a notice left over from before.
        window.reset();
    }
}

TEST_F(MainWindow, MissingTemplateModelIsToldThroughThePrompter)
{
    // Has to be created before open(), because the template is looked for during construction, and
    // it stays in effect until the end of the test.
    WorkingDirectory noModels({QStringLiteral("Models")});
    open();
    const auto &prompts = RecordingPrompter::current().prompts;
    // Exactly one message is expected, however many places need the template. ASSERT also protects
    // the calls to front() below, which are undefined on an empty container.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.front().title, QStringLiteral("提示"));
    EXPECT_EQ(prompts.front().text, QStringLiteral("没有找到模型文件!"));
    EXPECT_FALSE(child<ActorListDock>()->getActorItem(0)) << "no template, no placeholder actor";
}

// Each connection of the construction exists exactly once: disconnecting it by its exact
// signal and slot succeeds the first time and fails the second.
TEST_F(MainWindow, EveryConnectionIsMadeOnce)
{
    Torvane &w = open();
    auto *list = child<ActorListDock>();
    auto *operations = child<ActorOperationsDock>();
    // Its slot onSetCurrentPlayTime is overloaded, so the table has to choose with qOverload:
    // float for the frame editor (E4), double for the scene's clock (W34). Without it the member
    // pointer would be ambiguous and would not compile.
    auto *timeLine = child<TimeLineDock>();
    auto *amend = child<FrameAmendDock>();
    auto *files = child<AnimationManagerDock>();
    auto *faces = child<FaceTrackDock>();
    auto *plots = child<PlotShowerDock>();
    auto *status = child<StatusBarWidget>();
    SceneAnimationManager *clock = w.findChild<ViewerWidget *>()->getSceneAnimationManager().get();
    // The replayer and the recorder live on worker threads. Using them as senders or receivers
    // from here is allowed because QObject::disconnect() is thread-safe.
    AnimationReplay *replay = AppContext::instance()->animationReplay;
    dvusb *usb = AppContext::instance()->dvusb;
    AnimationRecordManage *recorder = AppContext::instance()->animationRecordManage;
    // Shorthand for menu actions that end in a Torvane slot without parameters. A slot of another
    // signature does not fit this pointer type, and an action wired to a dock has another
    // receiver; those rows spell out the call.
    auto triggered = [&](const char *name, void (Torvane::*slot)()) {
        return QObject::disconnect(action(name), &QAction::triggered, &w, slot);
    };

    // clang-format off
    const std::vector<std::pair<const char *, std::function<bool()>>> wires = {
        {"E1", [&] { return QObject::disconnect(list, &ActorListDock::suitSelected, operations, &ActorOperationsDock::onCurrentActor); }},
        {"E2", [&] { return QObject::disconnect(timeLine, &TimeLineDock::sigCurPlayFrameNoRange, amend, &FrameAmendDock::onSetPlayFrameRange); }},
        {"E3", [&] { return QObject::disconnect(timeLine, &TimeLineDock::setPlayTimeToAmend, amend, &FrameAmendDock::onCurFrameTime); }},
        {"E4", [&] { return QObject::disconnect(amend, &FrameAmendDock::sigSetCurFrameTime, timeLine, qOverload<float>(&TimeLineDock::onSetCurrentPlayTime)); }},
        {"E5", [&] { return QObject::disconnect(AppContext::instance()->animationRecordManage->writer(), &AnimationRecordToRaw::sendAnimationName, files, &AnimationManagerDock::onNewAnimation); }},
        {"E6", [&] { return QObject::disconnect(files, &AnimationManagerDock::takeLoadRequested, replay, &AnimationReplay::setSelectAnimation); }},
        {"E7", [&] { return QObject::disconnect(files, &AnimationManagerDock::takeUnloadRequested, replay, &AnimationReplay::removeReplayFile); }},
        {"E8", [&] { return QObject::disconnect(files, &AnimationManagerDock::takeSelected, replay, &AnimationReplay::selectReplayFile); }},
        {"E9", [&] { return QObject::disconnect(files, &AnimationManagerDock::takeRenamed, replay, &AnimationReplay::renameReplayFile); }},
        {"E10", [&] { return QObject::disconnect(list, &ActorListDock::plotRequested, &w, &Torvane::showPlot); }},
        {"E11", [&] { return QObject::disconnect(operations->kinematicsView(), &kinematicsTreeView::plotRequested, &w, &Torvane::showPlot); }},
        {"E12", [&] { return QObject::disconnect(w.findChild<ExportFileDialog *>(), &ExportFileDialog::showExportFrame, timeLine, &TimeLineDock::setFrameDisplay); }},
        {"E13", [&] { return QObject::disconnect(replay, &AnimationReplay::takeRefused, files, &AnimationManagerDock::onTakeRefused); }},
        {"E14", [&] { return QObject::disconnect(replay, &AnimationReplay::displayModeChanged, &w, &Torvane::onReplayDisplayChanged); }},
        {"W1", [&] { return QObject::disconnect(timeLine, &TimeLineDock::timeLineDockClose, &w, &Torvane::onTimeLineControl); }},
        {"W2", [&] { return QObject::disconnect(faces, &FaceTrackDock::faceTrackDockClose, &w, &Torvane::onFaceTrackControl); }},
        {"W3", [&] { return QObject::disconnect(list, &ActorListDock::sigActorListDockClose, &w, &Torvane::onControlActorList); }},
        {"W4", [&] { return QObject::disconnect(operations, &ActorOperationsDock::actorOperatorDockClose, &w, &Torvane::onActorDetailsControl); }},
        {"W5", [&] { return QObject::disconnect(files, &AnimationManagerDock::sigAnimationManagerDockClose, &w, &Torvane::onRecordManagerAction); }},
        {"W6", [&] { return QObject::disconnect(amend, &FrameAmendDock::sigFrameAmendDockClose, &w, &Torvane::onFrameAmendDockAction); }},
        {"W7", [&] { return QObject::disconnect(plots, &PlotShowerDock::sigPlotShowerDockClose, &w, &Torvane::onActionPlot); }},
        {"W8", [&] { return triggered("exitAction", &Torvane::onExit); }},
        {"W9", [&] { return triggered("actionListAction", &Torvane::onControlActorList); }},
        {"W10", [&] { return triggered("action_FaceTrack", &Torvane::onFaceTrackControl); }},
        {"W11", [&] { return triggered("action_recordManager", &Torvane::onRecordManagerAction); }},
        {"W12", [&] { return triggered("action_frameAmend", &Torvane::onFrameAmendDockAction); }},
        {"W13", [&] { return QObject::disconnect(action("action_open"), &QAction::triggered, files, &AnimationManagerDock::onOpenAction); }},
        {"W14", [&] { return triggered("action_About", &Torvane::onAboutStrivora); }},
        {"W15", [&] { return triggered("guideLinesAction", &Torvane::onUsageGuideLines); }},
        {"W16", [&] { return triggered("action_Update", &Torvane::onUpdateNodes); }},
        {"W17", [&] { return triggered("resetWindowAction", &Torvane::onDefaultLayout); }},
        {"W18", [&] { return triggered("timeControlAction", &Torvane::onTimeLineControl); }},
        {"W19", [&] { return triggered("actorDetailAction", &Torvane::onActorDetailsControl); }},
        {"W20", [&] { return triggered("nodeCalibrationAction", &Torvane::onMagneticCalibration); }},
        {"W21", [&] { return QObject::disconnect(action("action_Export"), &QAction::triggered, files, &AnimationManagerDock::onExportFile); }},
        {"W22", [&] { return QObject::disconnect(action("action_ExportTime"), &QAction::triggered, files, &AnimationManagerDock::onExportTimeFile); }},
        {"W23", [&] { return QObject::disconnect(action("action_SaveFramesAmend"), &QAction::triggered, amend, &FrameAmendDock::onSaveFramesAmendToFile); }},
        {"W24", [&] { return triggered("action_Operations", &Torvane::onSetOperations); }},
        {"W25", [&] { return triggered("actionTestAction", &Torvane::onTestActionTriger); }},
        {"W26", [&] { return triggered("action_Plot", &Torvane::onActionPlot); }},
        {"W27", [&] { return QObject::disconnect(w.statusBar(), &QStatusBar::messageChanged, status, &StatusBarWidget::onStatusMsgChanged); }},
        {"W28", [&] { return QObject::disconnect(usb, &dvusb::newSuitCreated, list, &ActorListDock::onNewSuitCreated); }},
        {"W29", [&] { return QObject::disconnect(action("standardizingAct"), &QAction::triggered, operations, &ActorOperationsDock::onStartStandard); }},
        {"W30", [&] { return triggered("RecordMotionAct", &Torvane::onStartRecord); }},
        {"W31", [&] { return triggered("EndRecordAct", &Torvane::onStopRecord); }},
        {"W32", [&] { return QObject::disconnect(action("MoveTrajectory"), &QAction::triggered, &w, &Torvane::onMoveTrajectory); }},
        {"W33", [&] { return QObject::disconnect(action("Gravity"), &QAction::triggered, &w, &Torvane::onGravity); }},
        {"W34", [&] { return QObject::disconnect(clock, &SceneAnimationManager::currentUpdateTime, timeLine, qOverload<double>(&TimeLineDock::onSetCurrentPlayTime)); }},
        {"W35", [&] { return QObject::disconnect(timeLine, &TimeLineDock::stopAnimation, clock, &SceneAnimationManager::stopPlayAnimation); }},
        {"W36", [&] { return QObject::disconnect(timeLine, &TimeLineDock::setPlayTime, clock, &SceneAnimationManager::setAnimationAtTime); }},
        {"W37", [&] { return QObject::disconnect(timeLine, &TimeLineDock::setplayData, clock, &SceneAnimationManager::setPlayData); }},
        {"W38", [&] { return QObject::disconnect(timeLine, &TimeLineDock::setPlayModel, clock, &SceneAnimationManager::setPlayModel); }},
        {"W39", [&] { return QObject::disconnect(timeLine, &TimeLineDock::setStartRecord, &w, &Torvane::onSetRecordBtnStatus); }},
        {"W40", [&] { return QObject::disconnect(amend, &FrameAmendDock::sigSetFramesAmend, &w, &Torvane::onSetFramesAmendFlag); }},
        {"W41", [&] { return QObject::disconnect(replay, &AnimationReplay::currentAnimationTotalTime, timeLine, &TimeLineDock::onSetCurAnimationRange); }},
        {"W42", [&] { return QObject::disconnect(files, &AnimationManagerDock::sendExportStatus, &w, &Torvane::onSetExportFileStatus); }},
        {"W43", [&] { return QObject::disconnect(operations->standPosWidget(), &StandPosWidget::startStandarding, &w, &Torvane::onStartStandarding); }},
        {"W44", [&] { return QObject::disconnect(usb, &dvusb::deviceCountsChanged, status, &StatusBarWidget::onDeviceStatusChanged); }},
        {"R1", [&] { return QObject::disconnect(recorder, &AnimationRecordManage::onRecordTime, timeLine, &TimeLineDock::onSetRecordTime); }},
        {"R2", [&] { return QObject::disconnect(recorder, &AnimationRecordManage::onEndRAWRecordSignal, timeLine, &TimeLineDock::onStopTimer); }},
        {"R3", [&] { return QObject::disconnect(recorder, &AnimationRecordManage::sigRecordChecked, timeLine, &TimeLineDock::setRecordChecked); }},
    };
    // clang-format on
    for (const auto &[name, disconnect] : wires) {
        // The lambdas run here and not when the table is built, and each one really removes its
        // connection, so the window is no longer usable for other checks afterwards. disconnect()
        // returns true when it found a match for this sender, signal, receiver and slot. A
        // connection made to a lambda would not match, so replacing a slot in the constructor by
        // one fails here under the name of its row.
        EXPECT_TRUE(disconnect()) << name << " is missing";
        EXPECT_FALSE(disconnect()) << name << " is made twice";
    }
}

} // namespace
