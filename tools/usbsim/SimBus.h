#pragma once

#include "SimDevice.h"

#include <libusb.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

// The opaque libusb objects of the simulation.
struct libusb_device
{
    int simId;
    std::atomic<int> refs{1};
    uint8_t bus, port, address;
};

struct libusb_device_handle
{
    libusb_device *device;
};

// The simulated bus: every device, open handle, hot-plug registration and pending hot-plug
// event. One lock guards it all; transfers wait on its condition outside any sleep.
class SimBus
{
public:
    static SimBus &instance();

    std::mutex mutex;
    std::condition_variable changed;  // data, devices or settings changed: transfers look again
    std::condition_variable answered; // an IN transfer was answered

    std::map<int, std::unique_ptr<SimDevice>> devices;
    int nextId = 1;
    unsigned latencyUs = 100;
    unsigned timeoutCapMs = 0;
    bool hotplugSupported = true;
    int initCount = 0;
    bool scriptLoaded = false;
    usbsim_out_hook outHook = nullptr;
    void *outHookUser = nullptr;

    int initError = 0;

    struct Registration
    {
        int handle;
        int events;
        int vendor, product;
        libusb_hotplug_callback_fn callback;
        void *userData;
        uint64_t since; // the last event that happened before it was registered
    };
    std::map<int, Registration> registrations;
    int nextRegistration = 1;
    struct Event
    {
        libusb_device *device; // one reference held by the event
        libusb_hotplug_event event;
        uint64_t sequence;
    };
    std::deque<Event> events;
    uint64_t lastEvent = 0;

    // Under the lock: the device an id names, or nullptr.
    SimDevice *find(int id);
    // Under the lock: the plugged device a libusb device stands for, or nullptr when unplugged.
    SimDevice *live(libusb_device *device);

    // Under the lock: queues a hot-plug event for the callbacks registered now, as libusb does;
    // takes a reference to `device` for it.
    void notify(libusb_device *device, libusb_hotplug_event event);

    int addDevice(uint16_t vendor, uint16_t product, uint8_t bus, uint8_t port, uint8_t address);
    int unplug(int id);
    void reset();

    static void unref(libusb_device *device);
};
