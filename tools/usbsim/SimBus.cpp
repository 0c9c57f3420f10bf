/*
 * Keeps the simulated devices by id and turns their coming and going into queued hot-plug events.
 * addDevice, unplug and reset take the lock themselves, while find, live and notify rely on the
 * caller holding it. An unplugged device stays in the map, so its id is still found, but live no
 * longer returns it.
 */
#include "SimBus.h"

SimBus &SimBus::instance()
{
    // Never destroyed: a host's USB threads may call in until its process ends, as they may into
    // the C library this stands in for, which has nothing torn down at exit.
    static SimBus *const bus = new SimBus;
    return *bus;
}

SimDevice *SimBus::find(int id)
{
    const auto it = devices.find(id);
    return it == devices.end() ? nullptr : it->second.get();
}

SimDevice *SimBus::live(libusb_device *device)
{
    SimDevice *d = device ? find(device->simId) : nullptr;
    return d && d->plugged && d->device == device ? d : nullptr;
}

void SimBus::unref(libusb_device *device)
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference has just
    // gone.
    if (device && device->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete device;
}

void SimBus::notify(libusb_device *device, libusb_hotplug_event event)
{
    // Counts even with nobody registered, so a later registration can tell earlier events from
    // newer ones.
    ++lastEvent;
    if (registrations.empty())
        return;
    device->refs.fetch_add(1);
    events.push_back({device, event, lastEvent});
}

int SimBus::addDevice(uint16_t vendor, uint16_t product, uint8_t bus, uint8_t port, uint8_t address)
{
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        id = nextId++;
        auto d = std::make_unique<SimDevice>();
        d->id = id;
        d->vendor = vendor;
        d->product = product;
        d->bus = bus;
        d->port = port;
        d->address = address;
        d->plugged = true;
        d->device = new libusb_device{id, {1}, bus, port, address};
        notify(d->device, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
        devices[id] = std::move(d);
    }
    changed.notify_all();
    return id;
}

int SimBus::unplug(int id)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        SimDevice *d = find(id);
        if (!d || !d->plugged)
            return -1;
        d->plugged = false;
        // The event takes its reference before the bus drops its own; the other way round, the
        // object could be deleted while still needed.
        notify(d->device, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
        unref(d->device);
        d->device = nullptr;
        d->claimed = false;
    }
    changed.notify_all();
    return 0;
}

void SimBus::reset()
{
    std::deque<Event> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto &[id, d] : devices) {
            if (d->plugged)
                unref(d->device);
        }
        // nextId is kept, so ids from before the reset are not handed out again.
        devices.clear();
        dropped.swap(events);
        latencyUs = 100;
        timeoutCapMs = 0;
        hotplugSupported = true;
        initError = 0;
        outHook = nullptr;
        outHookUser = nullptr;
    }
    for (const Event &e : dropped)
        unref(e.device);
    changed.notify_all();
    answered.notify_all();
}
