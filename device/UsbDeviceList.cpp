/*
 * Lists devices through libusb's default context and frees only successful listings.
 */
#include "device/UsbDeviceList.h"

#include <libusb.h>

UsbDeviceList::UsbDeviceList() : m_count(libusb_get_device_list(nullptr, &m_devices)) {}

UsbDeviceList::~UsbDeviceList()
{
    if (m_count >= 0)
        libusb_free_device_list(m_devices, 1);
}
