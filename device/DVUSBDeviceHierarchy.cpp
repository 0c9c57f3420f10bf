/*
 * Manages what a bus device entry owns: a counted libusb reference and, optionally, a read worker
 * with its own thread. Replacing either one releases the earlier one, and passing null just
 * releases it, which is how the destructor cleans up. The suit number is atomic and can be learnt
 * only while it is still 0.
 */
#include "device/DVUSBDeviceHierarchy.h"

#include "device/DvPrint.h"
#include "device/UsbDeviceTable.h"
#include "device/USBReadWorker.h"

#include <libusb.h>

#include <cinttypes>

DVUSBDeviceHierarchy::DVUSBDeviceHierarchy() = default;

DVUSBDeviceHierarchy::~DVUSBDeviceHierarchy()
{
    // The worker goes first, so its thread has ended before the device reference is dropped.
    setReadWorker(nullptr);
    setDevice(nullptr);
}

void DVUSBDeviceHierarchy::setDevice(libusb_device *device)
{
    // The new reference is taken before the old one is released, so setting the same device again
    // cannot free it in between.
    if (device)
        libusb_ref_device(device);
    if (m_device)
        libusb_unref_device(m_device);
    m_device = device;
}

void DVUSBDeviceHierarchy::setLocation(uint8_t bus, uint8_t port, uint8_t address)
{
    m_bus = bus;
    m_port = port;
    m_address = address;
}

bool DVUSBDeviceHierarchy::learnSuitNumber(uint32_t n)
{
    // Only a stored 0 is replaced: with 5 already stored, learning 7 returns false and leaves 5.
    uint32_t expected = 0;
    return m_suitNumber.compare_exchange_strong(expected, n, std::memory_order_acq_rel);
}

void DVUSBDeviceHierarchy::setReadWorker(std::unique_ptr<USBReadWorker> worker)
{
    if (m_worker) {
        dvPrint("Delete usbReadWorker address:0x%016" PRIxPTR "\r\n", reinterpret_cast<uintptr_t>(m_worker.get()));
        m_worker->exitReadWorker();
        m_worker->wait();
    }
    m_worker = std::move(worker);
}

bool DVUSBDeviceHierarchy::workerFinished() const
{
    return m_state == Opened && m_worker && m_worker->loopEnded();
}

void DVUSBDeviceHierarchy::print() const
{
    // The role indexes the device table below, so other values must not get past this check.
    if (m_role != UsbDeviceTable::RoleRouter && m_role != UsbDeviceTable::RoleChargePlate) {
        dvPrint("DeviceHier Role Error!\r\n");
        return;
    }
    dvPrint("DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>%02d %02d %02d %s %02d\r\n", m_bus, m_port, m_address,
            UsbDeviceTable::entries[m_role].name, m_state);
}
