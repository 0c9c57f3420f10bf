#pragma once

#include "device/NodeTranFrame.h"

#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

struct libusb_device_handle;
class DVUSBDeviceHierarchy;

// The read thread of one opened router: polls it cycle after cycle, hands each sensor packet to
// the router's hierarchy as a SensorFrame, and carries a pending node command in place of the
// poll until the router acknowledges it. Owns the device handle and closes it when it ends.
class USBReadWorker : public QThread
{
    Q_OBJECT
public:
    static constexpr std::size_t OutSize = 512;
    static constexpr std::size_t InSize = 5120;
    static constexpr unsigned TimeoutMs = 1000;
    static constexpr unsigned char EndpointOut = 0x01;
    static constexpr unsigned char EndpointIn = 0x81;
    // Consecutive transient errors (stall, overflow) tolerated before the router is given up.
    static constexpr int MaxTransientErrors = 3;

    USBReadWorker(libusb_device_handle *handle, DVUSBDeviceHierarchy *hierarchy);
    // Stops the thread if it still runs and closes the handle if the loop never did.
    ~USBReadWorker() override;

    // True once the loop has closed the handle and reported the unplug; the thread ends next.
    bool loopEnded() const { return m_loopEnded.load(std::memory_order_acquire); }
    // Packets dropped because they were shorter than their flags announce.
    uint64_t droppedPackets() const { return m_dropped.load(std::memory_order_relaxed); }

public slots:
    // Requests the stop; the loop closes the handle and reports the unplug on its way out.
    void exitReadWorker();
    // Makes `sendStruct` the pending command, replacing one not yet acknowledged.
    int onSend2Node(const nodeTran_ST2RT_TypeDef &sendStruct);

protected:
    void run() override;

private:
    [[nodiscard]] int bulkWrite(int *transferred);
    [[nodiscard]] int bulkRead(int *transferred);
    // Fills the OUT buffer; returns the generation of the command it carries, 0 for a poll.
    uint64_t prepareOut();
    void handleIn(int length, uint64_t sentGeneration);
    void finish();

    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_loopEnded{false};
    std::atomic<bool> m_finished{false}; // released last thing in run, acquired by the destructor
    DVUSBDeviceHierarchy *m_hierarchy;
    libusb_device_handle *m_handle;
    int m_bus = 0, m_port = 0, m_address = 0;
    std::array<uint8_t, OutSize> m_out{};
    std::array<uint8_t, InSize> m_in{};

    std::mutex m_pendingLock;
    bool m_pending = false;
    uint64_t m_generation = 0; // bumped by every command handed over
    nodeTran_ST2RT_TypeDef m_command;

    std::atomic<uint64_t> m_dropped{0};
};
