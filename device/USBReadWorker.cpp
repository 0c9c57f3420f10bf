/*
 * Runs a write-then-read cycle against one router until a stop is requested or a transfer fails
 * for good. Each cycle sends either a poll or the pending command, then sorts the reply into a
 * sensor frame, emitted through the hierarchy, or an acknowledgement. Other threads reach the loop
 * through the stop flag and the pending command, which a mutex guards together with its generation
 * number. Whatever ends the loop, finish() closes the handle and reports the unplug.
 */
#include "device/USBReadWorker.h"

#include "device/DVUSBDeviceHierarchy.h"
#include "device/DvPrint.h"
#include "device/SensorFrame.h"
#include "device/UsbDeviceTable.h"
#include "platform/DiagnosticLog.h"
#include "platform/TickCount.h"

#include <libusb.h>

// With a null handle the bus numbers stay 0 and run() goes straight to finish().
USBReadWorker::USBReadWorker(libusb_device_handle *handle, DVUSBDeviceHierarchy *hierarchy)
    : m_hierarchy(hierarchy), m_handle(handle)
{
    if (handle) {
        libusb_device *device = libusb_get_device(handle);
        m_bus = libusb_get_bus_number(device);
        m_port = libusb_get_port_number(device);
        m_address = libusb_get_device_address(device);
    }
    dvPrint("[INFO]Create USBReadWorker thread from thread:%d.\r\n", dvThreadId());
}

USBReadWorker::~USBReadWorker()
{
    exitReadWorker();
    // The wait must come before m_handle is touched below, because the running loop uses it and
    // finish() clears it.
    wait();
    // Orders everything the thread did before what follows, also for checkers that cannot see
    // inside QThread::wait.
    (void)m_finished.load(std::memory_order_acquire);
    // A worker that never ran still owns its handle.
    UsbDeviceTable::closeRouter(m_handle);
    dvPrint("[INFO]Destroy USBReadWorker thread from thread:%d.\r\n", dvThreadId());
}

void USBReadWorker::exitReadWorker()
{
    m_stopRequested.store(true, std::memory_order_release);
}

int USBReadWorker::onSend2Node(const nodeTran_ST2RT_TypeDef &sendStruct)
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_command = sendStruct;
    m_pending = true;
    // The first command gets generation 1, which leaves 0 free to mean a plain poll.
    ++m_generation;
    return 0;
}

int USBReadWorker::bulkWrite(int *transferred)
{
    return libusb_bulk_transfer(m_handle, EndpointOut, m_out.data(), int(OutSize), transferred, TimeoutMs);
}

int USBReadWorker::bulkRead(int *transferred)
{
    return libusb_bulk_transfer(m_handle, EndpointIn, m_in.data(), int(InSize), transferred, TimeoutMs);
}

uint64_t USBReadWorker::prepareOut()
{
    // All 512 bytes are sent every cycle, so clearing them keeps an earlier command out of the
    // next poll.
    m_out.fill(0);
    m_out[0] = 'p';
    std::lock_guard<std::mutex> lock(m_pendingLock);
    if (!m_pending)
        return 0;
    // The 134 command bytes overwrite the 'p'. The command stays pending, so it is sent again each
    // cycle until acknowledged.
    const auto bytes = m_command.toBytes();
    std::copy(bytes.begin(), bytes.end(), m_out.begin());
    return m_generation;
}

void USBReadWorker::run()
{
    dvPrint("[INFO]<TIME:%lld>Start USBReadWorker Thread ID:%d.\r\n", dvTick(), dvThreadId());
    int transientErrors = 0;
    while (m_handle && !m_stopRequested.load(std::memory_order_acquire)) {
        const uint64_t sentGeneration = prepareOut();
        int transferred = 0;
        // A failed write shows in the read that follows.
        (void)bulkWrite(&transferred);
        // Checked between the transfers too, so a stop waits for one transfer at most.
        if (m_stopRequested.load(std::memory_order_acquire))
            break;
        int length = 0;
        const int rc = bulkRead(&length);
        // A timeout doesn't end the loop, nor does it reset the transient error count; only a
        // successful read does.
        if (rc == LIBUSB_ERROR_TIMEOUT) {
            dvPrint("[WARN]<Time:%lld>Libusb Timeout,<BUS %02d, PORT %02d, DEVICE %02d>\r\n", dvTick(), m_bus, m_port,
                    m_address);
            continue;
        }
        // The count rises only for a stall or overflow. Three in a row are retried; the fourth
        // fails this test and ends the loop at the general error check below.
        if ((rc == LIBUSB_ERROR_PIPE || rc == LIBUSB_ERROR_OVERFLOW) && ++transientErrors <= MaxTransientErrors) {
            dvPrint("[WARN]<TIME:%lld>Libusb transfer error %d (%s), retry %d of %d.\r\n", dvTick(), rc,
                    libusb_strerror(rc), transientErrors, MaxTransientErrors);
            // A stalled endpoint refuses further transfers until its halt is cleared.
            if (rc == LIBUSB_ERROR_PIPE)
                (void)libusb_clear_halt(m_handle, EndpointIn);
            continue;
        }
        if (rc != LIBUSB_SUCCESS) {
            dvPrint("[ERROR] Error No is: %d\r\n", rc);
            break;
        }
        transientErrors = 0;
        // An empty read is skipped because m_in would still hold bytes of an earlier packet.
        if (length > 0)
            handleIn(length, sentGeneration);
    }
    finish();
}

void USBReadWorker::handleIn(int length, uint64_t sentGeneration)
{
    const uint8_t type = m_in[0];
    if (type == SensorFrame::LongType || type == SensorFrame::ShortType) {
        const char form = type == SensorFrame::ShortType ? SensorFrame::ShortForm : SensorFrame::LongForm;
        // parse() does no bounds checks, so this test must come first. A long packet announcing
        // only a quaternion needs 9 + 16 = 25 bytes; with 24 received it is dropped.
        if (SensorFrame::checkedLength(m_in.data(), std::size_t(length), form) == 0) {
            const uint64_t dropped = m_dropped.fetch_add(1, std::memory_order_relaxed) + 1;
            DiagnosticLog::printLimited(
                "[WARN]<TIME:%lld>Sensor packet longer than the %d bytes received, dropped (%llu so far).\r\n",
                dvTick(), length, static_cast<unsigned long long>(dropped));
            return;
        }
        SensorFrame frame;
        frame.parse(m_in.data(), form, int64_t(TickCount::nowMs()));
        if (!m_hierarchy)
            return;
        const uint32_t suit = frame.suitNumber();
        // learnSuitNumber() is asked only when the number differs from the stored one. A refusal
        // is logged, and the frame is still passed on.
        if (suit != m_hierarchy->suitNumber() && !m_hierarchy->learnSuitNumber(suit))
            DiagnosticLog::printLimited("[ERROR]Fatal Error!!! suitNum should not changed!\r\n");
        emit m_hierarchy->newDatafromRWorker(frame, m_hierarchy);
    } else if (type == 't' && length >= 2 && m_in[1] == 1) {
        // Only the command sent in this cycle counts as acknowledged; one that replaced it
        // meanwhile stays pending.
        std::lock_guard<std::mutex> lock(m_pendingLock);
        // If command 1 was sent and command 2 replaced it before the reply, 1 differs from 2 and
        // command 2 goes out in the next cycle.
        if (m_pending && sentGeneration == m_generation)
            m_pending = false;
    }
}

void USBReadWorker::finish()
{
    UsbDeviceTable::closeRouter(m_handle);
    m_handle = nullptr;
    // Set after the close, so a thread that sees loopEnded() return true also sees the handle
    // released.
    m_loopEnded.store(true, std::memory_order_release);
    dvPrint("Stop Running Thread:%d.\r\n", dvThreadId());
    if (m_hierarchy) {
        dvPrint("router unplug!!!\r\n");
        // This is emitted after a requested stop as well as after a transfer error, so receivers
        // can't take it as proof of a physical unplug.
        emit m_hierarchy->routerUnplug(m_hierarchy->suitNumber(), m_hierarchy);
    }
    m_finished.store(true, std::memory_order_release);
}
