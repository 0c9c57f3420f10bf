#pragma once

#include "device/UsbDeviceList.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <libusb.h>

#include <atomic>
#include <memory>
#include <thread>

// Follows devices coming and going on the USB bus and reports each burst of changes as one
// deviceChanged("UserDefDev") on the watcher's own thread. Uses libusb's hot-plug events, and
// where the platform has none re-enumerates the bus every second.
class QDeviceWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int SettleMs = 20; // changes closer than this are reported once
    static constexpr int PollIntervalMs = 1000;

    explicit QDeviceWatcher(QObject *parent = nullptr);
    ~QDeviceWatcher() override;

    [[nodiscard]] bool start();
    void stop();

signals:
    void deviceAdded(const QString &dev);
    void deviceChanged(const QString &dev);
    void deviceRemoved(const QString &dev);

private:
    static int LIBUSB_CALL hotplugCallback(libusb_context *ctx, libusb_device *device, libusb_hotplug_event event,
                                           void *user);
    void pollBus();

    QTimer m_settle;
    QTimer m_poll;
    // The devices of the last poll, held so that libusb gives a device that comes in their
    // place (even at the same address) an object of its own.
    std::unique_ptr<UsbDeviceList> m_lastPoll;
    int m_hotplugHandle = 0;
    std::atomic<bool> m_stopEvents{false};
    std::thread m_events;
};
