#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

struct SensorFrame;
struct libusb_device;
class USBReadWorker;

// One device of the table seen on the bus: where it sits, what it is, and for an opened router
// its read worker, which emits the router's frames and its unplug through this object. It holds
// libusb's object of the device, so a device plugged in again at the same place, which libusb
// gives a new object, is another device.
class DVUSBDeviceHierarchy : public QObject
{
    Q_OBJECT
public:
    enum State { Built = 0, Enumerated = 1, Opened = 2 };

    DVUSBDeviceHierarchy();
    // Stops the read worker and waits for its thread before the hierarchy goes away.
    ~DVUSBDeviceHierarchy() override;

    // Takes a reference to the device, released when the hierarchy goes.
    void setDevice(libusb_device *device);
    libusb_device *device() const { return m_device; }
    void setLocation(uint8_t bus, uint8_t port, uint8_t address);
    uint8_t busNumber() const { return m_bus; }
    uint8_t portNumber() const { return m_port; }
    uint8_t deviceAddress() const { return m_address; }
    int role() const { return m_role; }
    void setRole(int role) { m_role = role; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    uint32_t suitNumber() const { return m_suitNumber.load(std::memory_order_acquire); }
    // Learns the router's suit from its first packet; true when `n` was taken (the number was 0).
    bool learnSuitNumber(uint32_t n);

    USBReadWorker *readWorker() const { return m_worker.get(); }
    // Takes the worker; an earlier one is stopped and deleted first.
    void setReadWorker(std::unique_ptr<USBReadWorker> worker);
    // True when the router was opened and its worker has given up (on an error or a stop).
    bool workerFinished() const;
    // An open failure is reported once, until the router opens again.
    bool openFailureReported() const { return m_openFailureReported; }
    void setOpenFailureReported(bool reported) { m_openFailureReported = reported; }

    void print() const;

signals:
    void newDatafromRWorker(const SensorFrame &sf, DVUSBDeviceHierarchy *hier);
    void routerUnplug(uint32_t suitNumber, DVUSBDeviceHierarchy *hier);

private:
    uint8_t m_bus = 0;
    uint8_t m_port = 0;
    uint8_t m_address = 0;
    int m_role = 2;
    int m_state = Built;
    bool m_openFailureReported = false;
    libusb_device *m_device = nullptr;
    std::unique_ptr<USBReadWorker> m_worker;
    std::atomic<uint32_t> m_suitNumber{0};
};
