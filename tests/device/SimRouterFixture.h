#pragma once

#include "UsbSim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct libusb_device_handle;

// A clean simulated bus for each test, with helpers to add and open routers.
class SimRouterFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static int addRouter(uint8_t address, uint8_t port = 1, uint8_t bus = 1);
    // Opens the router at `address` the way the library does (interface 0 claimed).
    static libusb_device_handle* openRouter(uint8_t address);
    // A generated suit whose nodes report at `rateHz` (0: one packet per poll).
    static void feedSuit(int id, uint32_t suitNumber, double rateHz = 0);
    static std::vector<uint8_t> longPacket(uint32_t packageWord, uint16_t counter = 0);

    // Counts the lines of captured output that contain `needle`.
    static int countLines(const std::string& text, const std::string& needle);
};
