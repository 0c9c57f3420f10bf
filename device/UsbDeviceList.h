#pragma once

#include <cstddef>

struct libusb_device;

// The devices on the bus at one moment, released (and unreferenced) when it goes.
class UsbDeviceList
{
public:
    UsbDeviceList();
    ~UsbDeviceList();
    UsbDeviceList(const UsbDeviceList &) = delete;
    UsbDeviceList &operator=(const UsbDeviceList &) = delete;

    // False when the bus could not be listed or holds no device.
    bool valid() const { return m_count > 0; }
    libusb_device *const *begin() const { return m_devices; }
    libusb_device *const *end() const { return m_devices + (m_count > 0 ? m_count : 0); }

private:
    libusb_device **m_devices = nullptr;
    long m_count = 0;
};
