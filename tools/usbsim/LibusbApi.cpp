// The libusb-1.0 calls dvusb makes, answered by the simulated bus.
#include "SimBus.h"

#include <cstdlib>
#include <cstring>
#include <thread>

int usbsim_load_script(const char *path);

namespace {

SimBus &bus()
{
    return SimBus::instance();
}

// The latency is copied under the lock and slept out after releasing it, so other threads can use
// the bus meanwhile. Callers must not hold the bus mutex: std::mutex is not recursive and locking
// it again here would deadlock.
void simulateLatency()
{
    unsigned us = 0;
    {
        std::lock_guard<std::mutex> lock(bus().mutex);
        us = bus().latencyUs;
    }
    if (us)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// Runs with the bus lock held by libusb_bulk_transfer. A queued error uses up this one transfer:
// the device does not receive the data, and *actual keeps the 0 the caller put there.
int outTransfer(SimDevice &d, const unsigned char *data, int length, int *actual)
{
    if (!d.outErrors.empty()) {
        const int error = d.outErrors.front();
        d.outErrors.pop_front();
        return error;
    }
    d.receiveOut(data, length);
    *actual = length;
    return LIBUSB_SUCCESS;
}

// Answers one IN transfer; waits under `lock` for data, an unplug or the time-out.
int inTransfer(std::unique_lock<std::mutex> &lock, libusb_device *device, unsigned char *data, int length, int *actual,
               unsigned timeoutMs)
{
    SimBus &b = bus();
    // A time-out of 0 means no limit in libusb; here it becomes 60 seconds. A cap of 0 means no
    // cap. With a cap of 200, both 0 and 5000 wait 200 ms, while 50 stays 50.
    unsigned waitMs = timeoutMs ? timeoutMs : 60000;
    if (b.timeoutCapMs && waitMs > b.timeoutCapMs)
        waitMs = b.timeoutCapMs;
    const auto deadline = SimDevice::Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Looked up again on each pass, because the wait below releases the lock and the device
        // may be unplugged before it returns. A pointer kept from an earlier pass could be stale.
        SimDevice *d = b.live(device);
        if (!d)
            return LIBUSB_ERROR_NO_DEVICE;
        // Injected errors go before any data. Each one answers a single transfer, and counts in
        // inTotal like a normal answer.
        if (!d->inErrors.empty()) {
            const int error = d->inErrors.front();
            d->inErrors.pop_front();
            ++d->inTotal;
            b.answered.notify_all();
            return error;
        }
        const auto now = SimDevice::Clock::now();
        std::size_t n = 0;
        uint8_t packet[112];
        // The order of sources matters: a due acknowledgement overtakes queued packets, and those
        // go before generated ones. -1 means that no acknowledgement is due, so it is reset here
        // to be sent once.
        if (d->ackDue >= 0) {
            const uint8_t ack[2] = {'t', uint8_t(d->ackDue)};
            d->ackDue = -1;
            n = std::min<std::size_t>(2, std::size_t(length));
            std::memcpy(data, ack, n);
        } else if (!d->inQueue.empty()) {
            const std::vector<uint8_t> bytes = std::move(d->inQueue.front());
            d->inQueue.pop_front();
            // The packet has already left the queue, so one too long for the buffer is lost, not
            // offered again. A 64-byte packet read with length 32 gives an overflow, with nothing
            // copied and *actual still 0.
            if (bytes.size() > std::size_t(length)) {
                ++d->inTotal;
                b.answered.notify_all();
                return LIBUSB_ERROR_OVERFLOW;
            }
            n = bytes.size();
            if (n > 0) // an empty packet has no bytes to copy from
                std::memcpy(data, bytes.data(), n);
        } else if ((n = d->generate(now, packet)) > 0) {
            // A generated packet is cut to the caller's length, where a queued one would overflow.
            n = std::min<std::size_t>(n, std::size_t(length));
            // In this idle mode a device that generates nothing answers at once with success and
            // zero bytes, so the time-out is never reached.
            std::memcpy(data, packet, n);
        } else if (!d->generating && d->idleMode == USBSIM_IDLE_EMPTY) {
            n = 0;
        } else if (now >= deadline) {
            ++d->inTotal;
            b.answered.notify_all();
            return LIBUSB_ERROR_TIMEOUT;
        } else {
            // Sleeps with the lock released until the deadline, or until the next generated packet
            // if that is sooner. A notify on `changed` ends the wait early; since the loop checks
            // everything again, a spurious wake-up does no harm.
            b.changed.wait_until(lock, d->generating ? std::min(deadline, d->nextDue()) : deadline);
            continue;
        }
        *actual = int(n);
        ++d->inTotal;
        b.answered.notify_all();
        return LIBUSB_SUCCESS;
    }
}

} // namespace

extern "C" {

int libusb_init(libusb_context **ctx)
{
    const char *script = std::getenv("USBSIM_SCRIPT");
    bool load = false;
    {
        // The script is marked as loaded under the lock and before loading starts, so two threads
        // in libusb_init cannot both load it. The load itself runs after the lock is released. An
        // empty USBSIM_SCRIPT counts as unset.
        std::lock_guard<std::mutex> lock(bus().mutex);
        if (bus().initError)
            return bus().initError;
        ++bus().initCount;
        load = script && *script && !bus().scriptLoaded;
        bus().scriptLoaded = bus().scriptLoaded || load;
    }
    if (load && usbsim_load_script(script) != 0)
        return LIBUSB_ERROR_OTHER;
    // The context is just the address of the one bus. The calls here never look inside it; they
    // only pass it on to hotplug callbacks.
    if (ctx)
        *ctx = reinterpret_cast<libusb_context *>(&bus());
    return LIBUSB_SUCCESS;
}

void libusb_exit(libusb_context *)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    --bus().initCount;
}

int libusb_has_capability(uint32_t capability)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    // Hotplug is the one capability that can be reported, and the bus setting decides it; other
    // capabilities give 0.
    return capability == LIBUSB_CAP_HAS_HOTPLUG ? int(bus().hotplugSupported) : 0;
}

const char *libusb_error_name(int code)
{
    switch (code) {
    case LIBUSB_SUCCESS:
        return "LIBUSB_SUCCESS";
    case LIBUSB_ERROR_IO:
        return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM:
        return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS:
        return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE:
        return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND:
        return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY:
        return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT:
        return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW:
        return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE:
        return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED:
        return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM:
        return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return "LIBUSB_ERROR_NOT_SUPPORTED";
    default:
        return "LIBUSB_ERROR_OTHER";
    }
}

const char *libusb_strerror(int code)
{
    switch (code) {
    case LIBUSB_SUCCESS:
        return "Success";
    case LIBUSB_ERROR_IO:
        return "Input/Output Error";
    case LIBUSB_ERROR_INVALID_PARAM:
        return "Invalid parameter";
    case LIBUSB_ERROR_ACCESS:
        return "Access denied (insufficient permissions)";
    case LIBUSB_ERROR_NO_DEVICE:
        return "No such device (it may have been disconnected)";
    case LIBUSB_ERROR_NOT_FOUND:
        return "Entity not found";
    case LIBUSB_ERROR_BUSY:
        return "Resource busy";
    case LIBUSB_ERROR_TIMEOUT:
        return "Operation timed out";
    case LIBUSB_ERROR_OVERFLOW:
        return "Overflow";
    case LIBUSB_ERROR_PIPE:
        return "Pipe error";
    case LIBUSB_ERROR_INTERRUPTED:
        return "System call interrupted (perhaps due to signal)";
    case LIBUSB_ERROR_NO_MEM:
        return "Insufficient memory";
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return "Operation not supported or unimplemented on this platform";
    default:
        return "Other error";
    }
}

// Each listed device gains a reference while the lock is held, so it stays valid for the caller
// after an unplug. The array has one zeroed slot more than there are devices, the end mark
// libusb_free_device_list walks to: two devices take three slots and return 2.
ssize_t libusb_get_device_list(libusb_context *, libusb_device ***list)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    std::vector<libusb_device *> found;
    for (auto &[id, d] : bus().devices)
        if (d->plugged)
            found.push_back(d->device);
    auto **out = static_cast<libusb_device **>(std::calloc(found.size() + 1, sizeof(libusb_device *)));
    if (!out)
        return LIBUSB_ERROR_NO_MEM;
    for (std::size_t i = 0; i < found.size(); ++i) {
        found[i]->refs.fetch_add(1);
        out[i] = found[i];
    }
    *list = out;
    return ssize_t(found.size());
}

void libusb_free_device_list(libusb_device **list, int unrefDevices)
{
    if (!list)
        return;
    // With unrefDevices at 0 only the array goes, and the caller still owns one reference for each
    // device in it.
    if (unrefDevices)
        for (libusb_device **p = list; *p; ++p)
            SimBus::unref(*p);
    std::free(list);
}

libusb_device *libusb_ref_device(libusb_device *device)
{
    // The count is atomic, so no lock is taken. That is what lets libusb_open and the hotplug
    // registration call this while they hold the bus mutex.
    device->refs.fetch_add(1);
    return device;
}

void libusb_unref_device(libusb_device *device)
{
    SimBus::unref(device);
}

int libusb_get_device_descriptor(libusb_device *device, libusb_device_descriptor *descriptor)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    SimDevice *d = bus().find(device->simId);
    if (!d)
        return LIBUSB_ERROR_NO_DEVICE;
    // Fields not set below read as 0. When the device is not found the descriptor is left
    // untouched, which the event loop relies on.
    std::memset(descriptor, 0, sizeof *descriptor);
    descriptor->bLength = LIBUSB_DT_DEVICE_SIZE;
    descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
    // Binary-coded decimal for USB 2.0.
    descriptor->bcdUSB = 0x0200;
    descriptor->idVendor = d->vendor;
    descriptor->idProduct = d->product;
    descriptor->bNumConfigurations = 1;
    return LIBUSB_SUCCESS;
}

uint8_t libusb_get_bus_number(libusb_device *device)
{
    return device->bus;
}

uint8_t libusb_get_port_number(libusb_device *device)
{
    return device->port;
}

uint8_t libusb_get_device_address(libusb_device *device)
{
    return device->address;
}

int libusb_open(libusb_device *device, libusb_device_handle **handle)
{
    simulateLatency();
    std::lock_guard<std::mutex> lock(bus().mutex);
    SimDevice *d = bus().live(device);
    if (!d)
        return LIBUSB_ERROR_NO_DEVICE;
    // openTotal counts attempts on a live device, including those that openError refuses;
    // openHandles counts only the handles that were given out.
    ++d->openTotal;
    if (d->openError)
        return d->openError;
    // The handle owns this reference until libusb_close drops it.
    libusb_ref_device(device);
    *handle = new libusb_device_handle{device};
    ++d->openHandles;
    return LIBUSB_SUCCESS;
}

void libusb_close(libusb_device_handle *handle)
{
    if (!handle)
        return;
    {
        // The lock covers only the count. The handle's device is still needed for the lookup, so
        // its reference is dropped afterwards and the handle itself is deleted last.
        std::lock_guard<std::mutex> lock(bus().mutex);
        if (SimDevice *d = bus().find(handle->device->simId))
            --d->openHandles;
    }
    SimBus::unref(handle->device);
    delete handle;
}

libusb_device *libusb_get_device(libusb_device_handle *handle)
{
    return handle->device;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle *, int)
{
    // The simulation has no kernel driver to detach, so the request simply succeeds.
    return LIBUSB_SUCCESS;
}

int libusb_claim_interface(libusb_device_handle *handle, int)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    SimDevice *d = bus().live(handle->device);
    if (!d)
        return LIBUSB_ERROR_NO_DEVICE;
    if (d->claimError)
        return d->claimError;
    // One flag for the whole device: the interface number is ignored, a second claim also
    // succeeds, and a release through one handle ends the claim for all of them. Without it, bulk
    // transfers fail with an I/O error.
    d->claimed = true;
    return LIBUSB_SUCCESS;
}

int libusb_release_interface(libusb_device_handle *handle, int)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    SimDevice *d = bus().live(handle->device);
    if (!d)
        return LIBUSB_ERROR_NO_DEVICE;
    d->claimed = false;
    return LIBUSB_SUCCESS;
}

int libusb_clear_halt(libusb_device_handle *handle, unsigned char)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    // No halt state is kept, so this only tells whether the device is still there.
    return bus().live(handle->device) ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}

int libusb_bulk_transfer(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data, int length,
                         int *actual, unsigned int timeout)
{
    *actual = 0;
    // Must come before the lock is taken, since simulateLatency locks the same mutex.
    simulateLatency();
    std::unique_lock<std::mutex> lock(bus().mutex);
    SimDevice *d = bus().live(handle->device);
    if (!d)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!d->claimed)
        return LIBUSB_ERROR_IO;
    // Only the direction bit counts, not the endpoint number: 0x81 reads and 0x02 writes.
    // inTransfer gets the lock itself because it has to release it while waiting.
    if (endpoint & LIBUSB_ENDPOINT_IN)
        return inTransfer(lock, handle->device, data, length, actual, timeout);
    const int rc = outTransfer(*d, data, length, actual);
    // The hook, its argument and the device id are copied while locked, and the hook runs after
    // the unlock, so it may call back into the simulator without deadlocking. `d` must not be used
    // past the unlock.
    const usbsim_out_hook hook = bus().outHook;
    void *user = bus().outHookUser;
    const int id = d->id;
    lock.unlock();
    if (rc == LIBUSB_SUCCESS && hook)
        hook(id, data, length, user);
    return rc;
}

int libusb_hotplug_register_callback(libusb_context *ctx, int events, int flags, int vendor, int product, int,
                                     libusb_hotplug_callback_fn callback, void *userData,
                                     libusb_hotplug_callback_handle *handle)
{
    // Devices already on the bus are announced only when the caller asks for them, from within
    // this call, as libusb does.
    std::vector<libusb_device *> present;
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(bus().mutex);
        if (!bus().hotplugSupported)
            return LIBUSB_ERROR_NOT_SUPPORTED;
        id = bus().nextRegistration++;
        // Storing lastEvent keeps events that are already queued from this registration. If it is
        // 5, event 5 is skipped and event 6 is delivered.
        bus().registrations[id] = {id, events, vendor, product, callback, userData, bus().lastEvent};
        if ((flags & LIBUSB_HOTPLUG_ENUMERATE) && (events & LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)) {
            for (auto &[deviceId, d] : bus().devices) {
                const bool matches = d->plugged && (vendor == LIBUSB_HOTPLUG_MATCH_ANY || vendor == d->vendor)
                                     && (product == LIBUSB_HOTPLUG_MATCH_ANY || product == d->product);
                // Referenced under the lock, because the callbacks run without it and the device
                // may be unplugged in between.
                if (matches)
                    present.push_back(libusb_ref_device(d->device));
            }
        }
    }
    // Written before the callbacks below run, so they can already use the handle.
    if (handle)
        *handle = id;
    bool registered = true;
    // A nonzero return ends the registration and the remaining devices are not announced, but the
    // loop goes on so that each one's reference is dropped.
    for (libusb_device *device : present) {
        if (registered && callback(ctx, device, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, userData)) {
            libusb_hotplug_deregister_callback(ctx, id);
            registered = false;
        }
        SimBus::unref(device);
    }
    return LIBUSB_SUCCESS;
}

void libusb_hotplug_deregister_callback(libusb_context *, libusb_hotplug_callback_handle handle)
{
    {
        std::lock_guard<std::mutex> lock(bus().mutex);
        bus().registrations.erase(handle);
    }
    // Wakes threads in libusb_handle_events_timeout_completed so that they look at their
    // `completed` flag again. The lock is released first, so they can take it at once.
    bus().changed.notify_all();
}

int libusb_handle_events_timeout_completed(libusb_context *ctx, timeval *tv, int *completed)
{
    // A null tv waits 60 seconds; a tv of 1 s and 500000 us waits 1.5 seconds.
    const auto wait = tv ? std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec)
                         : std::chrono::microseconds(60000000);
    std::deque<SimBus::Event> due;
    std::vector<SimBus::Registration> registrations;
    {
        std::unique_lock<std::mutex> lock(bus().mutex);
        bus().changed.wait_for(lock, wait, [&] { return !bus().events.empty() || (completed && *completed); });
        // The swap gives this call the queued events and the device references they carry, so no
        // other thread delivers them too. Registrations are copied so that the callbacks run
        // unlocked and may register or deregister.
        due.swap(bus().events);
        for (auto &[id, r] : bus().registrations)
            registrations.push_back(r);
    }
    for (const SimBus::Event &e : due) {
        // Zeroed first: if the device can no longer be found, vendor and product read as 0, and
        // filters for other values do not match.
        libusb_device_descriptor descriptor{};
        (void)libusb_get_device_descriptor(e.device, &descriptor);
        for (auto &r : registrations) {
            // A handle of 0 marks a copy whose callback has asked to stop, and `since` leaves out
            // events older than the registration.
            const bool matches = r.handle != 0 && e.sequence > r.since && (r.events & e.event)
                                 && (r.vendor == LIBUSB_HOTPLUG_MATCH_ANY || r.vendor == descriptor.idVendor)
                                 && (r.product == LIBUSB_HOTPLUG_MATCH_ANY || r.product == descriptor.idProduct);
            if (matches && r.callback(ctx, e.device, e.event, r.userData)) {
                libusb_hotplug_deregister_callback(ctx, r.handle);
                r.handle = 0; // no further events for it
            }
        }
        // Drops the event's own reference, whether or not a callback matched.
        SimBus::unref(e.device);
    }
    return LIBUSB_SUCCESS;
}

} // extern "C"
