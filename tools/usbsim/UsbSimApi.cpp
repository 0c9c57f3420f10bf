// The control interface of the simulated bus (UsbSim.h).
#include "MotionLibrary.h"
#include "SimBus.h"

#include <cstring>

namespace {

SimBus &bus()
{
    return SimBus::instance();
}

// Runs `f` on the device under the lock; -1 for an unknown id.
template <typename F>
auto withDevice(int id, F f) -> decltype(f(std::declval<SimDevice &>()))
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    SimDevice *d = bus().find(id);
    if (!d)
        return decltype(f(*d))(-1);
    return f(*d);
}

// Runs `f` under the lock and wakes the waiting transfers afterwards.
template <typename F>
int changeDevice(int id, F f)
{
    // withDevice has released the mutex by the time it returns, so threads woken below don't block
    // on a lock still held here. The notification is sent for an unknown id too, where `rc` is -1
    // and `f` never ran.
    const int rc = withDevice(id, [&](SimDevice &d) {
        f(d);
        return 0;
    });
    bus().changed.notify_all();
    return rc;
}

} // namespace

extern "C" {

void usbsim_reset(void)
{
    bus().reset();
}

int usbsim_add_device(uint16_t vendor, uint16_t product, uint8_t busNumber, uint8_t port, uint8_t address)
{
    return bus().addDevice(vendor, product, busNumber, port, address);
}

int usbsim_unplug(int id)
{
    return bus().unplug(id);
}

int usbsim_find_device(uint8_t busNumber, uint8_t port, uint8_t address)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    int found = -1;
    // The scan doesn't stop at the first hit: if several plugged devices share the same position,
    // the last one in iteration order is returned.
    for (const auto &[id, d] : bus().devices)
        if (d->plugged && d->bus == busNumber && d->port == port && d->address == address)
            found = id;
    return found;
}

int usbsim_queue_in(int id, const uint8_t *data, size_t length)
{
    // The whole buffer becomes one queue entry behind those already waiting; a length of 0 still
    // adds an entry, an empty one.
    return changeDevice(id, [&](SimDevice &d) { d.inQueue.emplace_back(data, data + length); });
}

int usbsim_set_suit(int id, const usbsim_suit *suit)
{
    // A moving suit needs the motion library; the first sample builds the motion, outside the
    // bus lock.
    usbsim_motion_sample_fn motion = nullptr;
    if (suit && suit->motion != USBSIM_MOTION_STILL) {
        usbsim_node_sample probe;
        // Failure here returns before the device is touched, so its previous suit keeps running.
        // For a null or still suit, `motion` stays null and the library is never asked for.
        motion = MotionLibrary::sampler();
        if (!motion || motion(suit->motion, 0, -1.0, &probe) != 0)
            return -1;
    }
    return changeDevice(id, [&](SimDevice &d) {
        // A null suit switches generation off but leaves the old `d.suit` values in place.
        d.generating = suit != nullptr;
        if (suit)
            d.suit = *suit;
        d.motion = motion;
        // One clock reading sets both, so the packet schedule and the motion's time start from the
        // same instant.
        d.nextPacket = d.motionStart = SimDevice::Clock::now();
        d.nextNode = 0;
        d.calibrationEntered = false;
    });
}

void usbsim_default_suit(usbsim_suit *suit, uint32_t suitNumber, double rateHz)
{
    // Zeroes the fields not assigned below, so `suit` must point to writable storage and whatever
    // it held is lost.
    std::memset(suit, 0, sizeof *suit);
    suit->suit_number = suitNumber;
    suit->flags = 0x0001 | 0x0080 | 0x0C00 | 0x2000; // quaternion, location, calibrated, battery
    suit->battery = 90;
    suit->rate_hz = rateHz;
    suit->stand_s = 5.0;
}

int usbsim_set_ack(int id, int policy, int k)
{
    return changeDevice(id, [&](SimDevice &d) {
        d.ackPolicy = policy;
        // Values below 1 are raised to 1, so 0 and -3 both give 1.
        d.ackAfter = k < 1 ? 1 : k;
        // Frames counted under the previous policy must not count towards the new one.
        d.commandFramesSinceAck = 0;
    });
}

int usbsim_set_idle(int id, int mode)
{
    return changeDevice(id, [&](SimDevice &d) { d.idleMode = mode; });
}

int usbsim_inject_in_error(int id, int error, int count)
{
    // Appends `count` copies behind errors already queued: two calls with counts 2 and 3 leave
    // five entries, in call order. `count` must not be negative, since it is converted to an
    // unsigned size.
    return changeDevice(id, [&](SimDevice &d) { d.inErrors.insert(d.inErrors.end(), std::size_t(count), error); });
}

int usbsim_inject_out_error(int id, int error, int count)
{
    return changeDevice(id, [&](SimDevice &d) { d.outErrors.insert(d.outErrors.end(), std::size_t(count), error); });
}

int usbsim_set_open_error(int id, int error)
{
    return changeDevice(id, [&](SimDevice &d) { d.openError = error; });
}

int usbsim_set_claim_error(int id, int error)
{
    return changeDevice(id, [&](SimDevice &d) { d.claimError = error; });
}

void usbsim_set_out_hook(usbsim_out_hook hook, void *user)
{
    // Hook and user pointer change under one lock, so a reader holding the mutex never sees a new
    // hook paired with an old pointer.
    std::lock_guard<std::mutex> lock(bus().mutex);
    bus().outHook = hook;
    bus().outHookUser = user;
}

void usbsim_set_latency_us(unsigned us)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    bus().latencyUs = us;
}

void usbsim_set_timeout_cap_ms(unsigned ms)
{
    {
        std::lock_guard<std::mutex> lock(bus().mutex);
        bus().timeoutCapMs = ms;
    }
    // The inner block has ended, so the mutex is free when waiting threads wake to see the new
    // cap.
    bus().changed.notify_all();
}

void usbsim_set_hotplug_supported(int supported)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    bus().hotplugSupported = supported != 0;
}

void usbsim_set_init_error(int error)
{
    std::lock_guard<std::mutex> lock(bus().mutex);
    bus().initError = error;
}

uint64_t usbsim_in_total(int id)
{
    // For an unknown id the -1 becomes 18446744073709551615 in the unsigned result, so a caller
    // testing "at least n" must rule that value out first.
    return uint64_t(withDevice(id, [](SimDevice &d) { return int64_t(d.inTotal); }));
}

uint64_t usbsim_out_total(int id)
{
    return uint64_t(withDevice(id, [](SimDevice &d) { return int64_t(d.outTotal); }));
}

int usbsim_wait_in_total(int id, uint64_t atLeast, unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(bus().mutex);
    // wait_for releases the mutex while sleeping, so the device is looked up afresh at each check.
    // An unknown id doesn't fail early: it waits out the timeout and returns 0, unless the device
    // appears meanwhile. `atLeast` is compared with the running total, not with growth since the
    // call.
    return bus().answered.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] {
                                       SimDevice *d = bus().find(id);
                                       return d && d->inTotal >= atLeast;
                                   })
               ? 1
               : 0;
}

int usbsim_out_frame(int id, unsigned back, uint8_t *out)
{
    return withDevice(id, [&](SimDevice &d) {
        const SimDevice::Frame *frame = d.outFrame(back);
        // -1 therefore means either an unknown id or no frame that far back; `out` is left
        // unwritten in both cases and otherwise needs room for a whole frame.
        if (!frame)
            return -1;
        std::memcpy(out, frame->data(), frame->size());
        return 0;
    });
}

uint64_t usbsim_command_total(int id)
{
    return uint64_t(withDevice(id, [](SimDevice &d) { return int64_t(d.commandTotal); }));
}

int usbsim_last_command(int id, usbsim_command *out)
{
    return withDevice(id, [&](SimDevice &d) {
        // Until a first command is counted there is nothing to copy, so `out` stays untouched.
        if (!d.commandTotal)
            return -1;
        *out = d.lastCommand;
        return 0;
    });
}

int usbsim_open_handles(int id)
{
    return withDevice(id, [](SimDevice &d) { return d.openHandles; });
}

uint64_t usbsim_open_total(int id)
{
    return uint64_t(withDevice(id, [](SimDevice &d) { return int64_t(d.openTotal); }));
}

int usbsim_claimed(int id)
{
    // An unknown id gives -1, which is also true in a plain condition; compare with 1 to test for
    // a claim.
    return withDevice(id, [](SimDevice &d) { return d.claimed ? 1 : 0; });
}

} // extern "C"
