/*
 * Puts three tab pages into a scroll area and hands them the current actor. onCurrentActor
 * receives a suit number and a name, looks the suit up in the device list reached through
 * AppContext, and passes number, name and model to the pages. sizeToCurrentPage and eventFilter
 * work together on the room the pages get: the first lets only the front page count, the second
 * makes the scroll area measure again when that need changes.
 */
#include "setup/ActorOperationsDock.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "setup/ActorListDock.h"
#include "setup/KineTreeModel.h"
#include "setup/StandPosWidget.h"
#include "setup/kinematicsTreeView.h"
#include "setup/setBoneWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QVBoxLayout *tightColumn(QWidget *owner, const char *name)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// A tab page holding `page` edge to edge.
void addPage(QTabWidget *tabs, const char *name, const QString &title, QWidget *page)
{
    auto *tab = new QWidget;
    tab->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    // Makes the tab the page's parent, and addTab hands the tab to the tab widget. A page created
    // without a parent, such as m_bones, gets its owner here.
    layout->addWidget(page);
    tabs->addTab(tab, title);
}

} // namespace

ActorOperationsDock::ActorOperationsDock(QWidget *parent)
    : QDockWidget(parent),
      m_scrollArea(new QScrollArea),
      m_actorModelTabs(new QTabWidget),
      m_standPos(new StandPosWidget(this)),
      m_bones(new setBoneWidget),
      m_kinematics(new kinematicsTreeView(this))
{
    setObjectName(QStringLiteral("ActorOperationsDock"));
    setWindowTitle(QStringLiteral("人物栏"));
    resize(350, 686);
    setMinimumSize(300, 93);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setAutoFillBackground(false);

    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("widget"));
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setWidgetResizable(true);
    tightColumn(contents, "verticalLayout")->addWidget(m_scrollArea);
    auto *scrolled = new QWidget;
    scrolled->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    tightColumn(scrolled, "verticalLayout_2")->addWidget(m_actorModelTabs);
    m_scrollArea->setWidget(scrolled);
    scrolled->installEventFilter(this);

    m_actorModelTabs->setObjectName(QStringLiteral("actorModelTabs"));
    m_actorModelTabs->setTabShape(QTabWidget::Rounded);
    m_actorModelTabs->setIconSize(QSize(10, 10));
    m_actorModelTabs->setDocumentMode(false);
    m_actorModelTabs->setTabsClosable(false);
    m_actorModelTabs->setMovable(false);
    m_actorModelTabs->setTabBarAutoHide(false);
    addPage(m_actorModelTabs, "standTab", QStringLiteral("校  准"), m_standPos);
    addPage(m_actorModelTabs, "boneTab", QStringLiteral("骨  骼"), m_bones);
    addPage(m_actorModelTabs, "kineTab", QStringLiteral("动力学"), m_kinematics);
    m_actorModelTabs->setCurrentIndex(0);
    // Called by hand because the first tab added is already current: setCurrentIndex(0) changes
    // nothing, and the signal is connected only afterwards.
    sizeToCurrentPage(0);
    connect(m_actorModelTabs, &QTabWidget::currentChanged, this, &ActorOperationsDock::sizeToCurrentPage);
    setWidget(contents);
}

void ActorOperationsDock::sizeToCurrentPage(int index)
{
    for (int page = 0; page < m_actorModelTabs->count(); ++page) {
        // Stacked pages ask for the size of the largest, and an Ignored page counts as nothing.
        // With pages 900, 400 and 600 high and the second in front, the pages ask for 400 instead
        // of 900.
        const QSizePolicy::Policy policy = page == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_actorModelTabs->widget(page)->setSizePolicy(policy, policy);
    }
}

ActorOperationsDock::~ActorOperationsDock() = default;

void ActorOperationsDock::onCurrentActor(const uint32_t &suitNum, const QString &name)
{
    // Number, name and title change even for a suit the device list does not know, such as suit 0
    // once the placeholder is gone. The pages then keep their previous actor.
    suitNumber = suitNum;
    actorName = name;
    setWindowTitle(name);

    const ActorListDock *devices = AppContext::instance()->actorListDock;
    const QSharedPointer<ActorItem> item = devices ? devices->getActorItem(suitNum) : nullptr;
    if (!item)
        return;
    // The item refers to its connection weakly, so it may be gone; the strong reference holds it
    // during this call. Without it the bone page keeps its old model but still gets the new number
    // and name.
    const QSharedPointer<ModelConnection> connection = item->getConnection().toStrongRef();
    if (const osg::ref_ptr<ActorModel> actor = connection ? connection->getActorModel() : nullptr)
        m_bones->setActorModel(actor);
    m_standPos->setCurrentActor(suitNum, name);
    m_bones->suitNumber = suitNum;
    m_bones->actorName = name;
    m_kinematics->suitNumber = suitNum;
    m_kinematics->actorName = name;
    m_kinematics->model()->setCurrentActor(suitNum, name);
    // The joint tree may need another size for the new actor, so the layouts around it are told to
    // ask again.
    m_kinematics->updateGeometry();
}

void ActorOperationsDock::onStartStandard()
{
    m_standPos->onAutoStartCalibration();
}

bool ActorOperationsDock::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area sizes the pages once, before their texts have their fonts; it hears of
    // their new needs only when told, and then scrolls rather than squeezes them.
    if (watched == m_scrollArea->widget() && event->type() == QEvent::LayoutRequest) {
        // sendEvent delivers at once and does not take ownership, so an event on the stack is
        // enough. It goes to the scroll area, not to the watched widget, and so does not enter
        // this branch again.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_scrollArea, &request);
    }
    return QDockWidget::eventFilter(watched, event);
}

void ActorOperationsDock::closeEvent(QCloseEvent *event)
{
    emit actorOperatorDockClose();
    QDockWidget::closeEvent(event);
}
