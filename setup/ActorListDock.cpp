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
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"

#include <QFile>

#include <cstdio>

const char *const ActorListDock::connectionTemplate = "Resources/Templates/stdBipedModel.mcc";

ActorListDock::ActorListDock(dvusb *usb, QWidget *parent)
    : QDockWidget(parent), usb(usb), frames(usb ? std::make_unique<SuitFrameFeed>(*usb) : nullptr)
{
    setObjectName(QStringLiteral("ActorListDock"));
    setWindowTitle(QStringLiteral("设备列表"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setMinimumSize(200, 124);
    setMaximumWidth(200);
}

ActorListDock::~ActorListDock()
{
    if (frames) {
        for (const auto &entry : actors)
            frames->stop(entry.first);
    }
}

ActorItem *ActorListDock::createLiveActor(uint32_t suitNumber)
{
    const QString connectionFile = QString::fromLatin1(connectionTemplate);
    if (!QFile::exists(connectionFile))
        return nullptr;
    const QString name = QStringLiteral("Actor%1(Live)").arg(actors.size() + 1);
    ViewerWidget *viewer = AppContext::instance()->viewerWidget;
    const osg::ref_ptr<osg::Node> model = viewer ? viewer->addActorModel(name, 0) : nullptr;
    if (!model)
        return nullptr;

    QString error;
    std::unique_ptr<LiveActor> live = LiveActor::adopt(model.get(), suitNumber, name, connectionFile, &error);
    if (!live) {
        std::printf("[ERROR]No live actor for suit %u: %s\r\n", unsigned(suitNumber), error.toLocal8Bit().constData());
        std::fflush(stdout);
        osg::ref_ptr<ActorModel>(new ActorModel(model.get()))->removeFromScene();
        return nullptr;
    }

    AppContext *context = AppContext::instance();
    if (context->animationRecordManage)
        context->animationRecordManage->addConnection(live->sharedConnection());
    if (context->animationReplay)
        context->animationReplay->addConnection(live->sharedConnection());
    if (context->mainView && context->mainView->replayMode)
        context->mainView->setReplayMode(false);

    ActorItem *item = &live->item();
    if (frames)
        frames->stop(suitNumber); // an actor replaced while its suit's frames flow
    actors[suitNumber] = std::move(live);
    return item;
}

void ActorListDock::removePlaceholderActor()
{
    const auto placeholder = actors.find(0);
    if (placeholder == actors.end())
        return;
    if (frames)
        frames->stop(0);
    LiveActor &live = *placeholder->second;
    live.actor().removeFromScene();
    AppContext *context = AppContext::instance();
    if (context->animationRecordManage)
        context->animationRecordManage->removeConnection(live.sharedConnection());
    if (context->animationReplay)
        context->animationReplay->removeConnection(live.sharedConnection());
    actors.erase(placeholder);
}

QSharedPointer<ActorItem> ActorListDock::getActorItem(uint32_t suitNumber) const
{
    const auto found = actors.find(suitNumber);
    return found == actors.end() ? QSharedPointer<ActorItem>() : found->second->sharedItem();
}

void ActorListDock::onNewSuitCreated(MotionCaptureSuit_Property, uint32_t suitNumber)
{
    removePlaceholderActor();
    ActorItem *item = createLiveActor(suitNumber);
    if (!usb || !usb->getMotionCaptureSuit(suitNumber) || !item)
        return;
    // Until a calibration has measured the suit, its frames become bone keys at once.
    actors.at(suitNumber)->start();
    frames->feed(suitNumber, item);
    if (actors.size() == 1) {
        currentSuit = int(suitNumber);
        emit suitSelected(suitNumber, item->getName());
    }
}

void ActorListDock::onSetFollowCurModel(bool on)
{
    // Without a current row the tree's invisible root stands in, which means suit 0.
    const auto entry = actors.find(uint32_t(currentSuit < 0 ? 0 : currentSuit));
    if (entry == actors.end())
        return;
    const osg::ref_ptr<ActorModel> actor = entry->second->connection().getActorModel();
    if (actor && actor->getCallback())
        actor->getCallback()->setFollowCurModel(on ? 1 : 0);
}

void ActorListDock::closeEvent(QCloseEvent *event)
{
    emit sigActorListDockClose();
    QDockWidget::closeEvent(event);
}
