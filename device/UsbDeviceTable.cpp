/*
 * Matches libusb devices against the table by vendor and product id, and opens and closes a
 * router's handle. Both query functions go through lookUp and fold its three outcomes into their
 * own result. A handle from openRouter holds interface 0 and goes back through closeRouter.
 */
#include "device/UsbDeviceTable.h"

#include "device/DvPrint.h"

#include <libusb.h>

namespace {

// Index of the table entry that matches the device, RoleForeign when none, -1 when the
// descriptor cannot be read.
int lookUp(libusb_device *device, const char *caller)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS) {
        dvPrint("[ERROR]<%s>Can not get usb descriptor.\r\n", caller);
        return -1;
    }
    for (int role = 0; role < int(std::size(UsbDeviceTable::entries)); ++role) {
        const auto &e = UsbDeviceTable::entries[role];
        if (e.vendorId == descriptor.idVendor && e.productId == descriptor.idProduct)
            return role;
    }
    return UsbDeviceTable::RoleForeign;
}

} // namespace

bool isDVCetifiedUSBDevice(libusb_device *device)
{
    const int role = lookUp(device, "isDVCetifiedUSBDevice");
    // An unreadable descriptor (-1) and a foreign device both give false; role 0, the router, is a
    // match, hence the >= test.
    return role >= 0 && role != UsbDeviceTable::RoleForeign;
}

int getDVDeviceRole(libusb_device *device)
{
    const int role = lookUp(device, "getDVDeviceRole");
    // An unreadable descriptor counts as RoleForeign, so callers never see -1.
    return role < 0 ? UsbDeviceTable::RoleForeign : role;
}

libusb_device_handle *UsbDeviceTable::openRouter(libusb_device *device, std::string &error)
{
    libusb_device_handle *handle = nullptr;
    int rc = libusb_open(device, &handle);
    if (rc != LIBUSB_SUCCESS) {
        error = libusb_strerror(rc);
        return nullptr;
    }
    // Not every platform can detach; the claim below reports what matters.
    (void)libusb_set_auto_detach_kernel_driver(handle, 1);
    rc = libusb_claim_interface(handle, 0);
    if (rc != LIBUSB_SUCCESS) {
        error = libusb_strerror(rc);
        // The handle is already open here, so a failed claim must close it or it would leak.
        libusb_close(handle);
        return nullptr;
    }
    return handle;
}

void UsbDeviceTable::closeRouter(libusb_device_handle *handle)
{
    if (!handle)
        return;
    libusb_release_interface(handle, 0);
    libusb_close(handle);
}
