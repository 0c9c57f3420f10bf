/*
 * Keeps a table of live actors, keyed by suit number, in step with the tree's rows, the 3D view,
 * the recorder, the replay and the frame feed. A reported suit enters through onNewSuitCreated,
 * which removes the placeholder, has createLiveActor build the actor and lets bindSuit tie frames
 * and node status to it. Actors are taken out one by one through dropActor, which stops the feed
 * first because frames arrive on another thread. Selection changes go out as suitSelected, and
 * m_selecting mutes them while this code itself moves the selection or removes a row.
 */
#include "setup/ActorListDock.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/AppContext.h"
#include "actor/LiveActor.h"
#include "actor/ModelConnection.h"
#include "actor/SuitFrameFeed.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationReplay.h"
#include "device/dvusb.h"
#include "platform/Prompter.h"
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"
#include "setup/NodePowerOff.h"
#include "setup/PlaceholderSuit.h"
#include "setup/SourceTreeView.h"
#include "setup/deviceTreeItem.h"
#include "setup/deviceTreeModel.h"

#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QFile>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

const char *const ActorListDock::connectionTemplate = "Resources/Templates/stdBipedModel.mcc";

namespace {

// The list's width unless its texts need more.
constexpr int listWidth = 200;

} // namespace

ActorListDock::ActorListDock(dvusb *usb, QWidget *parent)
    : QDockWidget(parent),
      m_usb(usb),
      m_frames(usb ? std::make_unique<SuitFrameFeed>(*usb) : nullptr),
      m_tree(new QTreeView),
      m_treeModel(new deviceTreeModel),
      m_nodePowerOff(new NodePowerOff(
          [usb](const NodePowerOff::Target &target) {
              // A list built without a library still offers its menu, but a request ends here.
              if (!usb)
                  return;
              // A single node is addressed as suit * 256 + node: node 5 of suit 2 is 2 * 256 + 5 =
              // 517. AllNodes is a marker and not a node, so it is told apart before the sum is
              // made.
              if (target.node == NodePowerOff::AllNodes)
                  usb->closeAllNodes(target.suitNumber);
              else
                  usb->closeNode(target.suitNumber * 256 + uint32_t(target.node));
          },
          this))
{
    // QMainWindow recognises a dock by its object name when it saves and restores a layout, so a
    // new name loses the stored position.
    setObjectName(QStringLiteral("ActorListDock"));
    setWindowTitle(QStringLiteral("设备列表"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    resize(listWidth, 541);
    setMinimumSize(listWidth, 124);
    setStyleSheet(QString());

    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("centralWidget"));
    auto *outer = new QVBoxLayout(contents);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *mainLay = new QVBoxLayout;
    mainLay->setObjectName(QStringLiteral("QVB_mainLay"));
    mainLay->setSpacing(0);
    outer->addLayout(mainLay);
    mainLay->addWidget(m_tree);
    setWidget(contents);

    // A view does not own its model, so the dock takes it as a child.
    m_treeModel->setParent(this);
    m_tree->setIndentation(10);
    sourcetree::setUp(*m_tree, m_treeModel);
    fitToTree();
    connect(m_tree, &QWidget::customContextMenuRequested, this, &ActorListDock::onNodeOperatorMenu);
    // Has to follow setUp: a view gets its selection model together with its model.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ActorListDock::onSelectionChanged);
}

ActorListDock::~ActorListDock()
{
    // Members are destroyed in reverse order of declaration, so the table goes before m_frames.
    // Without this loop the feed would still hold items of actors already destroyed.
    if (m_frames) {
        for (const auto &entry : m_actors)
            m_frames->stop(entry.first);
    }
}

// Everything that can fail comes first, so each early return leaves a previous actor of the suit
// in place with its row. Only when the new actor is complete and registered is the old one dropped
// and its table entry refilled.
ActorItem *ActorListDock::createLiveActor(uint32_t suitNumber)
{
    const QString connectionFile = QString::fromLatin1(connectionTemplate);
    if (!QFile::exists(connectionFile)) {
        Prompter::instance().warning(this, QStringLiteral("提示"),
                                     QStringLiteral("没有找到连接模板“%1”，无法创建人物。").arg(connectionFile));
        return nullptr;
    }
    // A replaced actor hands its row and its name on.
    const auto replaced = m_actors.find(suitNumber);
    const QString name = replaced != m_actors.end() ? replaced->second->item().getName() : m_treeModel->nextActorName();
    ViewerWidget *viewer = AppContext::instance()->viewerWidget;
    const osg::ref_ptr<osg::Node> model = viewer ? viewer->addActorModel(name, 0) : nullptr;
    if (!model)
        return nullptr; // the view reported the missing template model when it loaded

    QString error;
    std::unique_ptr<LiveActor> live =
        LiveActor::adopt(model.get(), suitNumber, name, connectionFile, m_publishers, &error);
    if (!live) {
        // The copy is decorated in the view already: taken out with its decorations.
        const osg::ref_ptr<ActorModel> unused = new ActorModel(model.get());
        unused->setPublishers(m_publishers);
        unused->removeFromScene();
        Prompter::instance().warning(
            this, QStringLiteral("提示"),
            QStringLiteral("连接模板“%1”无法读取，无法创建人物：%2").arg(connectionFile, error));
        return nullptr;
    }

    AppContext *context = AppContext::instance();
    if (context->animationRecordManage)
        context->animationRecordManage->addConnection(live->sharedConnection());
    if (context->animationReplay)
        context->animationReplay->addConnection(live->sharedConnection());
    // A new live actor ends a running replay mode.
    if (context->mainView && context->mainView->replayMode)
        context->mainView->setReplayMode(false);

    // The item belongs to the LiveActor object. Moving the unique_ptr hands over ownership without
    // moving that object, so this pointer stays valid after `live` is empty.
    ActorItem *item = &live->item();
    // Noted before dropActor, which erases the entry and leaves `replaced` dangling.
    const bool hasRow = replaced != m_actors.end();
    dropActor(suitNumber);
    m_actors[suitNumber] = std::move(live);
    if (hasRow) {
        // The actor panel lets go of the dropped actor for its successor.
        if (m_tree->currentIndex().isValid() && m_treeModel->itemAt(m_tree->currentIndex()).suitNumber == suitNumber)
            emitCurrent();
        return item;
    }

    // Only a suit without a table entry gets here. A successor keeps its row and name, so its tree
    // needs neither a new row nor a new fit.
    m_treeModel->addActorRow(suitNumber);
    fitToTree();
    return item;
}

void ActorListDock::removePlaceholderActor()
{
    const bool hadCurrent = m_tree->currentIndex().isValid();
    {
        // Qt may report the selection while the row is still there: the current row is told once
        // it has gone.
        const QScopedValueRollback<bool> quiet(m_selecting, true);
        m_treeModel->removeActorRow(placeholdersuit::number);
    }
    dropActor(placeholdersuit::number);
    // Listeners are told only when the removal took the current row away; a tree that had none
    // before stays silent. It comes after dropActor, so a listener that looks up suit 0 finds no
    // actor.
    if (hadCurrent && !m_tree->currentIndex().isValid())
        emitCurrent();
}

void ActorListDock::dropActor(uint32_t suitNumber)
{
    const auto entry = m_actors.find(suitNumber);
    if (entry == m_actors.end())
        return;
    // The suit's read thread may be inside the actor right now: once this returns it is out, so
    // the actor goes here, on the GUI thread.
    if (m_frames)
        m_frames->stop(suitNumber);
    LiveActor &live = *entry->second;
    live.actor().removeFromScene();
    AppContext *context = AppContext::instance();
    if (context->animationRecordManage)
        context->animationRecordManage->removeConnection(live.sharedConnection());
    if (context->animationReplay)
        context->animationReplay->removeConnection(live.sharedConnection());
    // Comes last because it destroys the LiveActor behind `live`, whose connection the recorder
    // and the replay still need in order to find what to remove.
    m_actors.erase(entry);
}

QSharedPointer<ActorItem> ActorListDock::getActorItem(uint32_t suitNumber) const
{
    const auto found = m_actors.find(suitNumber);
    return found == m_actors.end() ? QSharedPointer<ActorItem>() : found->second->sharedItem();
}

osg::ref_ptr<ActorModel> ActorListDock::getActorModel(uint32_t suitNumber) const
{
    const auto found = m_actors.find(suitNumber);
    return found == m_actors.end() ? nullptr : found->second->connection().getActorModel();
}

void ActorListDock::onNewSuitCreated(MotionCaptureSuit_Property, uint32_t suitNumber)
{
    if (placeholdersuit::refuse(this, suitNumber, QStringLiteral("收到编号为0的套装，已忽略。")))
        return;
    // A repeated report ends here, so a suit's frames and status are not bound twice.
    if (m_actors.count(suitNumber) != 0)
        return;
    // Goes before the new actor is made. The name counts the rows, so the first suit gets number
    // 1, and the size test below then finds exactly one entry.
    removePlaceholderActor();
    ActorItem *item = createLiveActor(suitNumber);
    // The report is queued, so the library may no longer know the suit when it is handled. The
    // actor then stays listed without frames or node status.
    if (!m_usb || !m_usb->getMotionCaptureSuit(suitNumber))
        return;
    bindSuit(suitNumber, item);
    // Only the first actor is made current by code; later suits leave the user's selection alone.
    if (item && m_actors.size() == 1) {
        {
            // Setting the current index also reports a selection change. Muting it lets the emit
            // below announce the actor once, and the guard ends before that emit so that a
            // listener's own selection change is heard.
            const QScopedValueRollback<bool> quiet(m_selecting, true);
            m_tree->selectionModel()->setCurrentIndex(m_treeModel->index(0, 0), QItemSelectionModel::Select);
        }
        emit suitSelected(suitNumber, item->getName());
    }
}

// Needs a library that knows the suit, which the caller has checked. m_frames is not tested
// because the constructor creates it whenever there is a library.
void ActorListDock::bindSuit(uint32_t suitNumber, ActorItem *item)
{
    // The connection stays in its first mode, frames ignored, until the calibration page has
    // calibrated the actor.
    if (item)
        m_frames->feed(suitNumber, item);
    // Node status is followed even if no actor could be made, since this part does not use `item`.
    // The model is the context object of the connection, which therefore ends with the model.
    MotionCaptureSuit *suit = m_usb->getMotionCaptureSuit(suitNumber);
    // Queued: the suit reports from its status thread.
    connect(suit, &MotionCaptureSuit::sensorStatusChanged, m_treeModel,
            [model = m_treeModel, suitNumber](const std::vector<MotionCaptureSuit::DVK7SensorStatus> &statuses) {
                model->onSensorStatusChanged(suitNumber, statuses);
            });
}

void ActorListDock::fitToTree()
{
    sourcetree::fitAndExpand(*m_tree);
    // A style sheet's font reaches the widget when it is polished; measured earlier, the texts
    // below could get the width of another font.
    m_tree->ensurePolished();
    QHeaderView *header = m_tree->header();
    // The battery texts change with every status report: their column, the last, is as wide as
    // the widest of them from the start, padded as a styled item pads its text.
    const int padding = 2 * (m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1);
    // With a focus margin of 2 the padding is 2 * (2 + 1) = 6 pixels, so a text 40 pixels wide
    // claims 46. The starting value is the header's own need, which wins if it is larger.
    int battery = header->sectionSizeHint(deviceTreeModel::BatteryColumn);
    for (const QString &text : deviceTreeModel::widestBatteryTexts())
        battery = std::max(battery, m_tree->fontMetrics().horizontalAdvance(text) + padding);
    int columns = battery;
    for (int column = 0; column < deviceTreeModel::BatteryColumn; ++column)
        columns += header->sectionSize(column);
    // Room for every column beside a vertical scroll bar.
    const int needed = columns + 2 * m_tree->frameWidth() + m_tree->verticalScrollBar()->sizeHint().width();
    // The width is fixed, so the user cannot drag the dock narrower than its columns. A need of
    // 180 gives 200, a need of 260 gives 260.
    setFixedWidth(std::max(listWidth, needed));
}

void ActorListDock::onSetFollowCurModel(bool on)
{
    // Without a current row the tree's invisible root stands in, which means suit 0.
    const QModelIndex row = m_tree->currentIndex();
    const osg::ref_ptr<ActorModel> actor = getActorModel(row.isValid() ? m_treeModel->itemAt(row).suitNumber : 0);
    if (actor && actor->getCallback())
        actor->getCallback()->setFollowCurModel(on ? 1 : 0);
}

std::unique_ptr<QMenu> ActorListDock::nodeOperatorMenu()
{
    // The menu has two owners, the dock and the unique_ptr. A QObject leaves its parent when it is
    // deleted, so whichever goes first, it is deleted once.
    auto menu = std::make_unique<QMenu>(this);
    connect(menu->addAction(QStringLiteral("关机")), &QAction::triggered, this, &ActorListDock::onCloseAllNodes);
    if (deviceTreeModel::isNodeRow(m_tree->currentIndex()))
        connect(menu->addAction(QStringLiteral("欧拉角")), &QAction::triggered, this, &ActorListDock::onPlotEuler);
    return menu;
}

// The position is ignored: the entries act on the tree's current row and the menu opens at the
// mouse pointer. exec blocks, which keeps the temporary menu alive until the user has chosen.
void ActorListDock::onNodeOperatorMenu(const QPoint &)
{
    nodeOperatorMenu()->exec(QCursor::pos());
}

void ActorListDock::onCloseAllNodes()
{
    const QModelIndex current = m_tree->currentIndex();
    const deviceTreeItem &row = m_treeModel->itemAt(current);
    if (placeholdersuit::refuse(this, row.suitNumber, QStringLiteral("没有可关机的套装。")))
        return;
    // A node row's place below its actor serves as the node number, counted from 0: the third node
    // row asks for node 2, the actor's own row for the whole suit.
    const int node = deviceTreeModel::isNodeRow(current) ? current.row() : NodePowerOff::AllNodes;
    m_nodePowerOff->request({row.suitNumber, node});
}

void ActorListDock::onPlotEuler()
{
    const QModelIndex current = m_tree->currentIndex();
    if (deviceTreeModel::isNodeRow(current))
        emit plotRequested(m_treeModel->sourceOf(current));
}

// Both selections are ignored because the current index, not the selected range, decides which
// actor is told.
void ActorListDock::onSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    if (!m_selecting)
        emitCurrent();
}

void ActorListDock::emitCurrent()
{
    const deviceTreeItem &row = m_treeModel->itemAt(m_tree->currentIndex());
    emit suitSelected(row.suitNumber, row.name);
}

void ActorListDock::closeEvent(QCloseEvent *event)
{
    // Sent for a close event only; hiding the dock with hide() does not come through here.
    emit sigActorListDockClose();
    QDockWidget::closeEvent(event);
}
