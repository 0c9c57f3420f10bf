// The library as a host sees it: the exported handle and a plain QWidget.
#include "facetrack/FaceTrackManager.h"

#include <QComboBox>
#include <QDockWidget>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FaceTrackManager, CopiesShareOnePanelThatTheLastDeletes)
{
    auto first = std::make_unique<FaceTrackManager>();
    // A QPointer turns null when its widget is deleted, so it shows when that happens without
    // owning the panel.
    QPointer<QWidget> panel = first->getMainWidget();
    ASSERT_TRUE(panel);
    {
        FaceTrackManager copy(*first);
        EXPECT_EQ(copy.getMainWidget(), panel);
        // The handle that made the panel goes first; the copy alone has to keep it alive until the
        // block ends.
        first.reset();
        EXPECT_TRUE(panel);
    }
    EXPECT_FALSE(panel);
}

TEST(FaceTrackManager, AssignmentTakesTheOtherPanelAndReleasesItsOwn)
{
    FaceTrackManager a;
    FaceTrackManager b;
    QPointer<QWidget> panelA = a.getMainWidget();
    QPointer<QWidget> panelB = b.getMainWidget();
    // Releasing the old panel before taking the new one would delete the panel that is being
    // assigned.
    a = a;
    EXPECT_EQ(a.getMainWidget(), panelA);
    a = b;
    // No other handle held this panel, so it goes at the assignment and not at the end of the
    // test.
    EXPECT_FALSE(panelA);
    EXPECT_EQ(a.getMainWidget(), panelB);
}

TEST(FaceTrackManager, ShowMakesAParentlessPanelAWindowAndHideHidesIt)
{
    FaceTrackManager manager;
    QWidget *panel = manager.getMainWidget();
    manager.showTaceTrackDlg(true);
    EXPECT_TRUE(panel->isWindow());
    EXPECT_TRUE(panel->isVisible());
    manager.showTaceTrackDlg(false);
    EXPECT_FALSE(panel->isVisible());
}

TEST(FaceTrackManager, PanelIsTheFormTheHostExpects)
{
    FaceTrackManager manager;
    // The names and the size are fixed points for the host, so renaming a widget in the form
    // breaks this test.
    QWidget *panel = manager.getMainWidget();
    EXPECT_EQ(panel->objectName(), "FaceTrackDlg");
    EXPECT_EQ(panel->size(), QSize(350, 732));
    for (const char *name : {"refreshBtn", "startBtn", "recBtn", "PlayFile", "openFile"})
        EXPECT_NE(panel->findChild<QToolButton *>(QLatin1String(name)), nullptr) << name;
    // The test's environment names the synthetic camera.
    const auto *list = panel->findChild<QComboBox *>(QStringLiteral("DeviceList"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "Synthetic Face Camera");
}

// The host's dock deletes its handle first; a handle outliving the dock that deleted the
// panel with its children must not delete it again.
TEST(FaceTrackManager, PanelHasOneOwnerWhicheverGoesFirst)
{
    auto dock = std::make_unique<QDockWidget>();
    FaceTrackManager manager;
    manager.showTaceTrackDlg(false);
    QPointer<QWidget> panel = manager.getMainWidget();
    // The dock becomes the panel's parent and deletes it along with itself.
    dock->setWidget(panel);
    {
        FaceTrackManager outliving(manager);
        dock.reset();
        EXPECT_FALSE(panel);
        EXPECT_EQ(outliving.getMainWidget(), nullptr);
        // With the panel gone this has nothing to show and must simply return.
        outliving.showTaceTrackDlg(true);
    }

    auto host = std::make_unique<QDockWidget>();
    {
        FaceTrackManager inDock;
        host->setWidget(inDock.getMainWidget());
    }
    // The last handle deletes the panel while it is docked, and Qt then takes it out of the dock.
    EXPECT_EQ(host->widget(), nullptr);
}

} // namespace
