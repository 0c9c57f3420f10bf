/*
 * Gives each test a reset simulated bus with libusb initialised, and helpers that add routers,
 * feed them, build packets and read the log output. captureOutput and capturedOutput belong
 * together as a pair; the file-wide `capturing` flag remembers an open capture between them.
 */
#include "SimBusFixture.h"

#include "SensorPacketEncoder.h"

#include "platform/DiagnosticLog.h"

#include <libusb.h>

#include <sstream>

void SimBusFixture::SetUp()
{
    usbsim_reset();
    ASSERT_EQ(libusb_init(nullptr), 0);
}

namespace {
bool capturing = false;
}

void SimBusFixture::TearDown()
{
    // GoogleTest allows one capture of standard output at a time, so one left open would abort the
    // next captureOutput.
    if (capturing)
        (void)capturedOutput();
    usbsim_reset();
    libusb_exit(nullptr);
}

int SimBusFixture::addRouter(uint8_t address, uint8_t port, uint8_t bus)
{
    return usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, bus, port, address);
}

void SimBusFixture::feedSuit(int id, uint32_t suitNumber, double rateHz)
{
    usbsim_suit suit;
    usbsim_default_suit(&suit, suitNumber, rateHz);
    ASSERT_EQ(usbsim_set_suit(id, &suit), 0);
}

std::vector<uint8_t> SimBusFixture::longPacket(uint32_t packageWord, uint16_t counter)
{
    usbsim::PacketFields f;
    f.packageWord = packageWord;
    f.counter = counter;
    f.flags = 0x0001;
    f.quat[0] = 1 << 30;
    // The longest long packet takes 112 bytes; this one, with a 9-byte header and a quaternion of
    // 16, shrinks to 25.
    std::vector<uint8_t> out(112);
    out.resize(usbsim::encodePacket(f, false, out.data()));
    return out;
}

int SimBusFixture::countLines(const std::string &text, const std::string &needle)
{
    std::istringstream lines(text);
    int n = 0;
    for (std::string line; std::getline(lines, line);)
        n += line.find(needle) != std::string::npos;
    return n;
}

void SimBusFixture::captureOutput()
{
    // Lines printed before (by an earlier test's library going away) stay out.
    EXPECT_TRUE(DiagnosticLog::flush());
    capturing = true;
    testing::internal::CaptureStdout();
}

std::string SimBusFixture::capturedOutput()
{
    EXPECT_TRUE(DiagnosticLog::flush());
    capturing = false;
    return testing::internal::GetCapturedStdout();
}
