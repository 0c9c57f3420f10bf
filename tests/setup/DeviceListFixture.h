#pragma once

#include "EventLoopWait.h"
#include "RecordingPrompter.h"
#include "WorkingDirectory.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "animation/AnimationRecordManage.h"
#include "animation/AnimationReplay.h"
#include "device/dvusb.h"
#include "scene/MainView.h"
#include "scene/ViewerWidget.h"
#include "setup/ActorListDock.h"
#include "setup/ActorOperationsDock.h"
#include "setup/StandPosWidget.h"
#include "setup/deviceTreeModel.h"

#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

// The device list and the actor panel wired as the main window wires them, on the view panel with
// the staged template model, the recorder and the replay, in a scratch working directory (whose
// "Resources/" lacks the folders named in `without`). With a USB library when `usb` is given;
// the library goes first when the fixture ends, as in the program.
class DeviceListFixture : public ::testing::Test
{
protected:
    explicit DeviceListFixture(const QStringList &without = {}, std::unique_ptr<dvusb> library = nullptr)
        : work(without),
          replay(panel.viewerWidget, &recorder),
          usb(std::move(library)),
          devices(usb.get()),
          operations()
    {
        RecordingPrompter::current().prompts.clear();
        qRegisterMetaType<uint32_t>("uint32_t"); // as the main window does
        AppContext *context = AppContext::instance();
        context->mainView = &panel;
        context->viewerWidget = panel.viewerWidget;
        context->animationRecordManage = &recorder;
        context->animationReplay = &replay;
        context->actorListDock = &devices;
        context->dvusb = usb.get();
        // As the main window hands them: the actors publish to the view and the recorder.
        devices.setActorPublishers(ActorPublishers(panel.viewerWidget->getActorScene(), nullptr, &recorder, nullptr));
        panel.viewerWidget->loadDefaultModel(QStringLiteral("Resources/Models/KaActorRig.fbx"));
        QObject::connect(&devices, &ActorListDock::suitSelected, &operations, &ActorOperationsDock::onCurrentActor);
        operations.standPosWidget()->setCollaborators(calibrationCollaborators());
        if (usb)
            QObject::connect(usb.get(), &dvusb::newSuitCreated, &devices, &ActorListDock::onNewSuitCreated);
    }
    ~DeviceListFixture() override
    {
        usb.reset();
        AppContext *context = AppContext::instance();
        context->mainView = nullptr;
        context->viewerWidget = nullptr;
        context->animationRecordManage = nullptr;
        context->animationReplay = nullptr;
        context->actorListDock = nullptr;
        context->dvusb = nullptr;
    }

    // What the main window hands a calibration page: the device list, the USB library (when
    // there is one), the recorder, the view panel and the replay.
    StandPosWidget::Collaborators calibrationCollaborators()
    {
        StandPosWidget::Collaborators with;
        with.devices = &devices;
        with.sendCalibration = [this](uint32_t suitNumber, const _cali_TypeDef &payload) {
            return usb ? usb->allNodes2Calibration(suitNumber, payload) : -1;
        };
        with.recorder = &recorder;
        with.view = &panel;
        with.replay = &replay;
        return with;
    }

    deviceTreeModel &rows() const { return *devices.model(); }
    QModelIndex actorRow(int row) const { return rows().index(row, 0); }
    QModelIndex nodeRow(int actor, int node, int column = 0) const
    {
        return rows().index(node, column, actorRow(actor));
    }
    QString text(const QModelIndex &index) const { return rows().data(index).toString(); }
    void select(const QModelIndex &index) const
    {
        devices.treeView()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    unsigned actorsInScene() const { return panel.viewerWidget->getModelGroup()->getNumChildren(); }
    static QVector<RecordingPrompter::Prompt> &prompts() { return RecordingPrompter::current().prompts; }

    WorkingDirectory work;
    MainView panel;
    AnimationRecordManage recorder;
    AnimationReplay replay;
    std::unique_ptr<dvusb> usb;
    ActorListDock devices;
    ActorOperationsDock operations;
};
