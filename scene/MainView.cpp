/*
 * Builds the panel around the 3D view and turns its menus and buttons into calls on the viewer,
 * the replay and the camera follow. The view style actions go to the viewer's MCViewManage, the
 * mode actions through setReplayMode, which the replay can refuse, and the tool buttons straight
 * to the viewer's slots. The replay and the follow may be absent: mode and follow then change just
 * the panel's and the camera's own state.
 */
#include "scene/MainView.h"

#include "ui_MainView.h"

#include "actor/AppContext.h"
#include "scene/CameraFollow.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/SceneReplay.h"
#include "scene/ToolkitDraw.h"
#include "scene/ViewerWidget.h"

#include <QGridLayout>
#include <QMenu>

namespace {

// The path is relative, so the icons are found only when the program's working directory holds
// Resources.
QIcon fileIcon(const char *path)
{
    QIcon icon;
    icon.addFile(QString::fromLatin1(path), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

} // namespace

MainView::MainView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui_MainView>())
{
    ui->setupUi(this);
    setFocusPolicy(Qt::NoFocus);
    ui->rollButton->setIcon(fileIcon("Resources/Images/rotate.png"));
    ui->moveButton->setIcon(fileIcon("Resources/Images/translate.png"));
    ui->scaleButton->setIcon(fileIcon("Resources/Images/scale.png"));
    ui->followButton->setIcon(fileIcon("Resources/Images/sceneFollowing.png"));

    viewerWidget = new ViewerWidget(ui->MainShower);
    auto *showerLayout = new QGridLayout;
    showerLayout->setSpacing(0);
    showerLayout->setMargin(0);
    showerLayout->addWidget(viewerWidget);
    ui->MainShower->setLayout(showerLayout);

    auto *modeMenu = new QMenu(ui->modeButton);
    modeMenu->addAction(ui->_NormalModelAction);
    modeMenu->addAction(ui->_ReplayModelAction);
    ui->modeButton->setMenu(modeMenu);
    ui->_ReplayModelAction->setChecked(false);
    ui->_NormalModelAction->setChecked(true);

    auto *viewMenu = new QMenu(ui->viewStyleBtn);
    viewMenu->addAction(ui->MainViewAct);
    connect(ui->MainViewAct, &QAction::triggered, this, &MainView::onOneViewActionTrigled);
    viewMenu->addAction(ui->fourViewAct);
    connect(ui->fourViewAct, &QAction::triggered, this, &MainView::onFourViewActionTrigled);
    viewMenu->addAction(ui->FullWindow);
    connect(ui->FullWindow, &QAction::triggered, this, &MainView::onFullWindowActionTrigled);
    viewMenu->addAction(ui->ShowFloarAct);
    connect(ui->ShowFloarAct, &QAction::triggered, this, &MainView::onShowFloarTrigled);
    // setChecked does not emit triggered, so setting the initial checks runs no slot; the floor is
    // not touched here.
    ui->ShowFloarAct->setChecked(true);
    ui->viewStyleBtn->setMenu(viewMenu);
    ui->MainViewAct->setChecked(true);
    ui->fourViewAct->setChecked(false);
    // Brings the viewer in line with the checks just set.
    viewerWidget->getViewManage()->showOneView();
    ui->toolButton_5->hide();

    // Press and release are wired apart, so that a camera tool works while its button is held
    // down.
    connect(ui->rollButton, &QPRButton::pressedBtn, viewerWidget, &ViewerWidget::onButtonRollPressed);
    connect(ui->rollButton, &QPRButton::releasedBtn, viewerWidget, &ViewerWidget::onButtonRollReleased);
    connect(ui->moveButton, &QPRButton::pressedBtn, viewerWidget, &ViewerWidget::onButtonMovePressed);
    connect(ui->moveButton, &QPRButton::releasedBtn, viewerWidget, &ViewerWidget::onButtonMoveReleased);
    connect(ui->scaleButton, &QPRButton::pressedBtn, viewerWidget, &ViewerWidget::onButtonScalePressed);
    connect(ui->scaleButton, &QPRButton::releasedBtn, viewerWidget, &ViewerWidget::onButtonScaleReleased);
    connect(viewerWidget, &ViewerWidget::ExitFullWindowWidget, this, &MainView::onExitFullWindowWidget);
    connect(ui->followButton, &QToolButton::clicked, this, &MainView::onButtonFollowClick);
    connect(ui->_ReplayModelAction, &QAction::triggered, this, &MainView::onReplayModel);
    connect(ui->_NormalModelAction, &QAction::triggered, this, &MainView::onNormalModel);
    replayMode = 0;
}

MainView::~MainView()
{
    // Deleted before the members and before Qt deletes the remaining children, so the viewer goes
    // while `ui` still exists. It leaves its parent's child list on deletion and is not deleted
    // twice.
    delete viewerWidget;
    viewerWidget = nullptr;
}

// The parameter hides the member of the same name, hence `this->`. The replay receives the negated
// flag. With no replay set the switch counts as done.
void MainView::setReplayMode(bool replay)
{
    // A refused switch (a recording runs) leaves the panel as it was, menu checks included.
    const bool switched = !this->replay || this->replay->setReplayMode(!replay);
    if (switched) {
        ui->modeButton->setText(replay ? tr("回放模式") : tr("实时模式"));
        replayMode = replay ? 1 : 0;
    }
    // Taken from `replayMode`, not from the argument, because the click has already toggled its
    // action: when replay is refused in real-time mode, this unchecks it again. setChecked emits
    // no triggered, so the slots are not entered a second time.
    ui->_ReplayModelAction->setChecked(replayMode == 1);
    ui->_NormalModelAction->setChecked(replayMode == 0);
}

void MainView::setReplay(SceneReplay *replay)
{
    // Kept here for the mode switch and passed on to the viewer, so both must be given the same
    // pointer, nullptr included.
    this->replay = replay;
    viewerWidget->setReplay(replay);
}

void MainView::setCameraFollow(CameraFollow *follow)
{
    m_cameraFollow = follow;
}

void MainView::onReplayModel()
{
    setReplayMode(true);
}

void MainView::onNormalModel()
{
    setReplayMode(false);
}

void MainView::onOneViewActionTrigled()
{
    // Both checks are set explicitly: choosing the style already in use would otherwise toggle its
    // check off.
    ui->MainViewAct->setChecked(true);
    ui->fourViewAct->setChecked(false);
    viewerWidget->getViewManage()->showOneView();
}

void MainView::onFourViewActionTrigled()
{
    ui->fourViewAct->setChecked(true);
    ui->MainViewAct->setChecked(false);
    viewerWidget->getViewManage()->showFourViews();
}

void MainView::onFullWindowActionTrigled()
{
    // The frame and the viewer inside it both become windows of their own. setWindowFlags hides a
    // widget, so each needs a show call afterwards.
    ui->MainShower->setWindowFlags(Qt::Window);
    viewerWidget->setWindowFlags(Qt::Window);
    ui->MainShower->showFullScreen();
    viewerWidget->showFullScreen();
}

void MainView::onExitFullWindowWidget()
{
    // Undoes onFullWindowActionTrigled: the flags go back to those of an embedded widget, and
    // showNormal ends the full-screen state and makes both visible again.
    viewerWidget->setWindowFlags(Qt::SubWindow);
    ui->MainShower->setWindowFlags(Qt::SubWindow);
    ui->MainShower->showNormal();
    viewerWidget->showNormal();
}

void MainView::onShowFloarTrigled(bool bShow)
{
    ToolkitDraw *toolkit = AppContext::instance()->toolkitDraw;
    // Mask 0 hides the floor without taking it out of the scene; switching on sets bit 0 alone.
    // Until the toolkit and its floor exist, the call has no effect.
    if (toolkit && toolkit->floorPlane)
        toolkit->floorPlane->setNodeMask(bShow ? 1u : 0u);
}

void MainView::onButtonFollowClick(bool bFolow)
{
    // The actor's reference and the camera's `followBase` are taken together, before the latch
    // goes on, so that both describe the same moment. Switching off leaves `panSide` as it is, and
    // the camera stays where the follow brought it.
    if (m_cameraFollow)
        m_cameraFollow->onSetFollowCurModel(bFolow);
    osg::ref_ptr<MCManipulator> manipulator = viewerWidget->getManipulator();
    if (bFolow)
        manipulator->followBase = manipulator->panSide;
    manipulator->followLatch = bFolow;
}

void MainView::mouseMoveEvent(QMouseEvent *e)
{
    if (viewerWidget)
        viewerWidget->handleMouseMove(e);
}
