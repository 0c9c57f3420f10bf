// Live actors made by the device list on the 3D view's template, without the USB library.

#include "WorkingDirectory.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationReplay.h"
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DeviceList : public ::testing::Test
{
protected:
    explicit DeviceList(const QStringList &without = {}) : work(without)
    {
        AppContext *context = AppContext::instance();
        context->mainView = &panel;
        context->viewerWidget = panel.viewerWidget;
        context->animationRecordManage = &recorder;
        context->animationReplay = &replay;
        panel.viewerWidget->loadDefaultModel(QStringLiteral("Resources/Models/KaActorRig.fbx"));
    }
    ~DeviceList() override
    {
        AppContext *context = AppContext::instance();
        context->mainView = nullptr;
        context->viewerWidget = nullptr;
        context->animationRecordManage = nullptr;
        context->animationReplay = nullptr;
    }

    unsigned actorsInScene() const { return panel.viewerWidget->getModelGroup()->getNumChildren(); }
    // Centre-of-gravity markers and foot tracks, one each per actor in the view.
    unsigned decorations() const
    {
        return panel.viewerWidget->getGravityGroup()->getNumChildren()
               + panel.viewerWidget->getTrackGroup()->getNumChildren();
    }
    osg::ref_ptr<ActorModel> actorOf(uint32_t suitNumber) const
    {
        const QSharedPointer<ActorItem> item = devices.getActorItem(suitNumber);
        return item ? item->getModel().toStrongRef()->getActorModel() : nullptr;
    }

    WorkingDirectory work;
    MainView panel;
    AnimationRecordManage recorder;
    AnimationReplay replay;
    ActorListDock devices{nullptr};
};

TEST_F(DeviceList, ActorsAreNamedByTheirCountAndThePlaceholderLeavesEverywhere)
{
    const unsigned before = actorsInScene();
    const unsigned decorated = decorations();
    ASSERT_TRUE(devices.createLiveActor(0));
    const osg::ref_ptr<ActorModel> placeholder = actorOf(0);
    EXPECT_EQ(placeholder->getName(), "Actor1(Live)");
    EXPECT_EQ(placeholder->suitNumber, 0u);
    EXPECT_EQ(actorsInScene(), before + 1);
    EXPECT_EQ(decorations(), decorated + 2);
    EXPECT_EQ(recorder.connections().size(), 1);
    EXPECT_EQ(replay.connections.size(), 1);

    devices.removePlaceholderActor();
    EXPECT_FALSE(devices.getActorItem(0));
    EXPECT_EQ(actorsInScene(), before);
    EXPECT_EQ(decorations(), decorated) << "its marker and track leave the hidden groups too";
    EXPECT_TRUE(recorder.connections().isEmpty());
    EXPECT_TRUE(replay.connections.isEmpty());

    panel.setReplayMode(true);
    ActorItem *first = devices.createLiveActor(7);
    ASSERT_TRUE(first);
    EXPECT_EQ(panel.replayMode, 0) << "a new live actor brings the view back to real time";
    EXPECT_EQ(first->getName(), QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(first->getSuitNumber(), 7);
    EXPECT_EQ(actorOf(7)->getConnection().toStrongRef()->getSuitNumber(), 7u) << "the template's suit number is replaced";
    ASSERT_TRUE(devices.createLiveActor(8));
    EXPECT_EQ(actorOf(8)->getName(), "Actor2(Live)");
    EXPECT_EQ(actorsInScene(), before + 2);
}

TEST_F(DeviceList, SuitReportedWithoutTheLibraryReplacesThePlaceholder)
{
    ASSERT_TRUE(devices.createLiveActor(0));
    devices.onNewSuitCreated(DARVETH_K7, 0);
    ASSERT_TRUE(devices.getActorItem(0));
    EXPECT_EQ(recorder.connections().size(), 1) << "the placeholder's registration went with it";
    EXPECT_EQ(devices.currentSuit, -1) << "without the suit object nothing is bound or selected";
}

class DeviceListWithoutTemplate : public DeviceList
{
protected:
    DeviceListWithoutTemplate() : DeviceList({QStringLiteral("Templates")}) {}
};

TEST_F(DeviceListWithoutTemplate, MissingOrBrokenConnectionTemplateMakesNoActor)
{
    const unsigned before = actorsInScene();
    const unsigned decorated = decorations();
    EXPECT_EQ(devices.createLiveActor(0), nullptr);

    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("Resources/Templates")));
    QFile broken(work.filePath(QString::fromLatin1(ActorListDock::connectionTemplate)));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<ModelConnection><unclosed>");
    broken.close();
    EXPECT_EQ(devices.createLiveActor(0), nullptr);

    EXPECT_FALSE(devices.getActorItem(0));
    EXPECT_EQ(actorsInScene(), before) << "the template's copy leaves the view again";
    EXPECT_EQ(decorations(), decorated);
    EXPECT_TRUE(recorder.connections().isEmpty());
    EXPECT_TRUE(replay.connections.isEmpty());
}

} // namespace
