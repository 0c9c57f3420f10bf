/*
 * Resolves suits and solver callbacks through AppContext on every call and caches nothing, so a
 * suit or actor that appears later is found by the next call.
 */
#include "app/PlotSources.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "device/dvusb.h"
#include "setup/ActorListDock.h"

namespace {

class ContextPlotSources : public PlotSources
{
public:
    MotionCaptureSuit *suit(uint32_t suitNumber) const override
    {
        ::dvusb *usb = AppContext::instance()->dvusb;
        return usb ? usb->getMotionCaptureSuit(suitNumber) : nullptr;
    }

    ActorModelCallback *solverOutput(uint32_t suitNumber) const override
    {
        const ActorListDock *devices = AppContext::instance()->actorListDock;
        if (!devices)
            return nullptr;
        const QSharedPointer<ActorItem> item = devices->getActorItem(suitNumber);
        if (!item)
            return nullptr;
        // The strong reference keeps the connection alive during the lookup only; the raw pointer
        // returned does not prolong the callback's life.
        const QSharedPointer<ModelConnection> connection = item->getConnection().toStrongRef();
        const osg::ref_ptr<ActorModel> actor = connection ? connection->getActorModel() : nullptr;
        return actor ? actor->getCallback().get() : nullptr;
    }
};

} // namespace

PlotSources &PlotSources::fromContext()
{
    // Built on the first call and shared by all callers until the program ends.
    static ContextPlotSources sources;
    return sources;
}
