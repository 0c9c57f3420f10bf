#pragma once

#include <cstdint>
#include <string>

struct libusb_device;
struct libusb_device_handle;

// The devices of the suit system on the bus. The index of an entry is the device role.
struct UsbDeviceTable
{
    struct Entry
    {
        const char *name;
        uint16_t vendorId;
        uint16_t productId;
    };

    static constexpr int RoleRouter = 0;
    static constexpr int RoleChargePlate = 1;
    static constexpr int RoleForeign = 2;
    static constexpr Entry entries[2] = {
        {"DARVETH K7 Router", 0x1483, 0x5751},
        {"DARVETH K7 ChargePlate", 0x1483, 0x5752},
    };

    // Opens a router and claims interface 0, detaching a kernel driver. On failure returns
    // nullptr, with libusb's own text of the error in `error`.
    [[nodiscard]] static libusb_device_handle *openRouter(libusb_device *device, std::string &error);
    // Releases interface 0 and closes the handle.
    static void closeRouter(libusb_device_handle *handle);
};

// True for a device of the table (vendor and product match).
[[nodiscard]] bool isDVCetifiedUSBDevice(libusb_device *device);
// The role of a device: its table index, or RoleForeign.
[[nodiscard]] int getDVDeviceRole(libusb_device *device);
