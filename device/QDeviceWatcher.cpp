/*
 * Turns USB arrivals and departures into deviceChanged by one of two routes chosen in start().
 * With hot-plug support, a libusb event thread runs the callback, which only restarts a settle
 * timer on the watcher's thread. Otherwise a repeating timer compares bus listings. stop() ends
 * either route and also runs from the destructor.
 */
#include "device/QDeviceWatcher.h"

#include <algorithm>

namespace {
const QString changeText = QStringLiteral("UserDefDev");
}

QDeviceWatcher::QDeviceWatcher(QObject *parent) : QObject(parent)
{
    // Each start() restarts the 20 ms countdown, so events at 0, 8 and 15 ms give one signal at
    // about 35 ms.
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { emit deviceChanged(changeText); });
    m_poll.setInterval(PollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &QDeviceWatcher::pollBus);
}

QDeviceWatcher::~QDeviceWatcher()
{
    stop();
}

bool QDeviceWatcher::start()
{
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        libusb_hotplug_callback_handle handle = 0;
        const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
        // With flags 0, devices already attached cause no callback; only later changes do.
        const int rc =
            libusb_hotplug_register_callback(nullptr, events, 0, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                             LIBUSB_HOTPLUG_MATCH_ANY, &QDeviceWatcher::hotplugCallback, this, &handle);
        if (rc == LIBUSB_SUCCESS) {
            m_hotplugHandle = handle;
            m_stopEvents = false;
            // libusb delivers hot-plug events only from a thread that handles its events.
            m_events = std::thread([this] {
                while (!m_stopEvents.load(std::memory_order_acquire)) {
                    // The 100 ms limit lets the loop recheck the stop flag even on a quiet bus.
                    timeval tv{0, 100000};
                    libusb_handle_events_timeout_completed(nullptr, &tv, nullptr);
                }
            });
            return true;
        }
        qWarning("QDeviceWatcher: hot-plug registration failed (%s), polling the bus", libusb_strerror(rc));
    }
    // This baseline makes the first poll report only what changed since start().
    m_lastPoll = std::make_unique<UsbDeviceList>();
    m_poll.start();
    return true;
}

void QDeviceWatcher::stop()
{
    m_poll.stop();
    m_settle.stop();
    m_lastPoll.reset();
    if (m_hotplugHandle) {
        // The flag must be set before the join, or the event thread would never leave its loop.
        m_stopEvents = true;
        libusb_hotplug_deregister_callback(nullptr, m_hotplugHandle);
        if (m_events.joinable())
            m_events.join();
        m_hotplugHandle = 0;
    }
}

int QDeviceWatcher::hotplugCallback(libusb_context *, libusb_device *, libusb_hotplug_event, void *user)
{
    // Runs on the event thread; the change is handled on the watcher's thread.
    auto *self = static_cast<QDeviceWatcher *>(user);
    // A QTimer may only be started from its own thread, hence the queued call.
    QMetaObject::invokeMethod(&self->m_settle, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    // Returning nonzero would make libusb deregister the callback.
    return 0;
}

void QDeviceWatcher::pollBus()
{
    auto now = std::make_unique<UsbDeviceList>();
    auto sameDevices = [](const UsbDeviceList &a, const UsbDeviceList &b) {
        return std::is_permutation(a.begin(), a.end(), b.begin(), b.end());
    };
    if (m_lastPoll && sameDevices(*now, *m_lastPoll))
        return;
    m_lastPoll = std::move(now);
    emit deviceChanged(changeText);
}
