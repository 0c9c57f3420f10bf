#include "SimBusFixture.h"

#include "device/dvusb.h"

#include <libusb.h>

#include <QElapsedTimer>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace {

using testing::internal::CaptureStdout;

// The library object with what it announces recorded.
struct Library
{
    std::mutex lock;
    std::map<uint32_t, int> created; // suit number -> newSuitCreated count
    std::vector<uint32_t> plugCounts;
    std::vector<std::string> openFailures;
    std::unique_ptr<dvusb> usb = std::make_unique<dvusb>(); // goes first: its threads use the above

    Library()
    {
        QObject::connect(usb.get(), &dvusb::newSuitCreated, usb.get(),
            [this](MotionCaptureSuit_Property, uint32_t n) {
                std::lock_guard<std::mutex> l(lock);
                ++created[n];
            }, Qt::DirectConnection);
        QObject::connect(usb.get(), &dvusb::usbPlugedUnpluged, usb.get(),
                         [this](uint32_t n) { plugCounts.push_back(n); });
        QObject::connect(usb.get(), &dvusb::usbOpenFailed, usb.get(),
                         [this](std::string d) { openFailures.push_back(d); });
    }
    int createdCount(uint32_t n)
    {
        std::lock_guard<std::mutex> l(lock);
        return created.count(n) ? created[n] : 0;
    }
    std::size_t suitsCreated()
    {
        std::lock_guard<std::mutex> l(lock);
        return created.size();
    }
};

class DvusbTest : public SimBusFixture
{
public:
    void SetUp() override
    {
        SimBusFixture::SetUp();
        // Silent routers answer quickly, so stopping their workers is quick too.
        usbsim_set_timeout_cap_ms(50);
    }

protected:
    static int addPlate(uint8_t address) { return usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_PLATE, 1, 2, address); }
    static int addForeign(uint8_t address) { return usbsim_add_device(0x046d, 0xc077, 1, 3, address); }
};

// Plugging, unplugging and plugging again: suits outlive their routers.
TEST_F(DvusbTest, RoutersComeAndGoWhileSuitsStay)
{
    const int router = addRouter(5);
    feedSuit(router, 7, 50);
    const int plate = addPlate(6);
    addForeign(9);
    usbsim_add_device(USBSIM_VENDOR, 0x1234, 1, 4, 10); // our vendor, not our product
    std::atomic<int> frames{0};
    Library lib;
    CaptureStdout();
    lib.usb->initUSB();
    std::string out = capturedOutput();
    EXPECT_EQ(countLines(out, "DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 01 05 DARVETH K7 Router 01\r"), 1);
    EXPECT_EQ(countLines(out, "DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 02 06 DARVETH K7 ChargePlate 01\r"), 1);
    EXPECT_EQ(countLines(out, "DeviceHier:"), 2);
    EXPECT_EQ(countLines(out, "Create and start Thread for USB of :<REFCNT 1, BUS 01, PORT 01, DEVICE 05>"), 1);
    EXPECT_EQ(usbsim_open_handles(router), 1);
    EXPECT_EQ(usbsim_open_handles(plate), 0);
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(7) == 1; }));
    MotionCaptureSuit* suit = lib.usb->getMotionCaptureSuit(7);
    ASSERT_NE(suit, nullptr);
    EXPECT_EQ(lib.usb->getMotionCaptureSuit(8), nullptr);

    // A second router.
    CaptureStdout();
    const int second = addRouter(11, 5);
    ASSERT_TRUE(waitUntil([&] { return lib.plugCounts.size() == 1; }));
    out = capturedOutput();
    EXPECT_EQ(lib.plugCounts.back(), 3u);
    EXPECT_EQ(countLines(out, "Detect Device Change, add device:DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 05 11"), 1);
    EXPECT_EQ(usbsim_open_handles(second), 1);

    // Pull the first: its worker reports, the change erases it, the suit stays.
    CaptureStdout();
    usbsim_unplug(router);
    ASSERT_TRUE(waitUntil([&] { return lib.plugCounts.size() == 2; }));
    out = capturedOutput();
    EXPECT_EQ(lib.plugCounts.back(), 2u);
    EXPECT_EQ(countLines(out, "router unplug!!!"), 1);
    EXPECT_EQ(countLines(out, "Detect Device Change, erase device:DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 01 05"), 1);
    EXPECT_LT(out.find("router unplug!!!"), out.find("Detect Device Change, erase device:"));
    EXPECT_EQ(usbsim_open_handles(router), 0);
    EXPECT_EQ(lib.usb->getMotionCaptureSuit(7), suit);
    EXPECT_EQ(suit->getPtrDVUSBDeviceHier(), nullptr);

    // The suit comes back on another port: same suit object, no second announcement.
    QObject::connect(suit, &MotionCaptureSuit::newDatafromSuit, suit, [&](const SensorFrame&) { ++frames; },
                     Qt::DirectConnection);
    const int again = addRouter(12, 6);
    feedSuit(again, 7, 50);
    ASSERT_TRUE(waitUntil([&] { return frames > 5; }));
    EXPECT_EQ(lib.createdCount(7), 1);
    EXPECT_EQ(lib.suitsCreated(), 1u);
}

// Runs `f` and returns what it printed while the events it caused were handled for `ms`.
template <typename F>
std::string printedBy(F f, int ms = 200)
{
    CaptureStdout();
    f();
    SimBusFixture::waitUntil([] { return false; }, ms);
    return SimBusFixture::capturedOutput();
}

struct OpenFailCase
{
    const char* name;
    bool atClaim;
    int error;
    const char* text;
};

class OpenFailure : public DvusbTest, public testing::WithParamInterface<OpenFailCase> {};

// A router that cannot be opened or claimed is reported, holds no handle, and is tried again at
// the next device change, even one that changed none of our devices.
TEST_P(OpenFailure, IsReportedAndRetriedAtTheNextChange)
{
    const OpenFailCase c = GetParam();
    const int router = addRouter(5);
    c.atClaim ? usbsim_set_claim_error(router, c.error) : usbsim_set_open_error(router, c.error);
    Library lib;
    const std::string out = printedBy([&] { lib.usb->initUSB(); }, 0);
    EXPECT_EQ(lib.openFailures, std::vector<std::string>{"USB device is opened in other software.\r\n"});
    EXPECT_EQ(countLines(out, std::string("[ERROR]USB device is opened in other software. (") + c.text + ")\r"), 1);
    EXPECT_EQ(usbsim_open_handles(router), 0);

    c.atClaim ? usbsim_set_claim_error(router, 0) : usbsim_set_open_error(router, 0);
    const std::string later = printedBy([&] { addForeign(9); });
    EXPECT_EQ(countLines(later, "Some Device Disabled or Enabled!\r"), 1);
    EXPECT_TRUE(lib.plugCounts.empty());
    EXPECT_EQ(usbsim_open_handles(router), 1);
    EXPECT_EQ(usbsim_claimed(router), 1);
}

INSTANTIATE_TEST_SUITE_P(DvusbTest, OpenFailure,
    testing::Values(OpenFailCase{"OpenDenied", false, LIBUSB_ERROR_ACCESS, "Access denied (insufficient permissions)"},
                    OpenFailCase{"ClaimBusy", true, LIBUSB_ERROR_BUSY, "Resource busy"}),
    [](const auto& info) { return std::string(info.param.name); });

// A router pulled out and another plugged in before the change is handled: both are seen.
TEST_F(DvusbTest, UnplugAndReplugInOneChangeOpensTheNewRouter)
{
    const int first = addRouter(5);
    feedSuit(first, 7, 50);
    Library lib;
    lib.usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(7) == 1; }));
    CaptureStdout();
    usbsim_unplug(first);
    const int second = addRouter(6);
    feedSuit(second, 7, 50);
    ASSERT_TRUE(waitUntil([&] { return usbsim_open_handles(second) == 1; }));
    const std::string out = capturedOutput();
    EXPECT_EQ(countLines(out, "Detect Device Change, erase device:"), 1);
    EXPECT_EQ(countLines(out, "Detect Device Change, add device:"), 1);
    EXPECT_EQ(lib.plugCounts, std::vector<uint32_t>{1});
    EXPECT_EQ(usbsim_open_handles(first), 0);
}

// A router given up after repeated transfer errors is opened again at the next device change.
TEST_F(DvusbTest, GivenUpRouterIsReopenedAtTheNextChange)
{
    const int router = addRouter(5);
    usbsim_inject_in_error(router, LIBUSB_ERROR_PIPE, 4); // one more than the worker retries
    Library lib;
    CaptureStdout();
    lib.usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return usbsim_open_handles(router) == 0; }));
    EXPECT_EQ(countLines(capturedOutput(), "[ERROR] Error No is: -9\r"), 1);

    feedSuit(router, 7, 50);
    addForeign(9);
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(7) == 1; }));
    EXPECT_EQ(usbsim_open_handles(router), 1);
}

// A router that learnt suit 7 and then carried suit 9 created suit 9; when it goes, suit 9 must
// not keep a pointer to its hierarchy, which the device change destroys.
TEST_F(DvusbTest, UnplugClearsTheRouterOfEverySuitItCreated)
{
    const int router = addRouter(5);
    feedSuit(router, 7, 50);
    Library lib;
    lib.usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(7) == 1; }));
    feedSuit(router, 9, 50);
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(9) == 1; }));
    MotionCaptureSuit* second = lib.usb->getMotionCaptureSuit(9);
    ASSERT_NE(second->getPtrDVUSBDeviceHier(), nullptr);
    usbsim_unplug(router);
    ASSERT_TRUE(waitUntil([&] { return lib.plugCounts.size() == 1; }));
    EXPECT_EQ(second->getPtrDVUSBDeviceHier(), nullptr);
    EXPECT_EQ(lib.usb->getMotionCaptureSuit(7)->getPtrDVUSBDeviceHier(), nullptr);
}

// The OUT frame that carried the last command, in full.
std::vector<uint8_t> lastCommandFrame(int id)
{
    uint8_t frame[512];
    for (unsigned back = 0; usbsim_out_frame(id, back, frame) == 0; ++back)
        if (frame[0] == 's')
            return {frame, frame + 512};
    return {};
}

std::vector<uint8_t> golden(const char* head)
{
    const QByteArray bytes = QByteArray::fromHex(head);
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    out.resize(512, 0);
    return out;
}

TEST_F(DvusbTest, CommandFramesReachTheRouterOfTheSuit)
{
    const int router = addRouter(5);
    feedSuit(router, 5, 20);
    Library lib;
    lib.usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(5) == 1; }));

    lib.usb->closeAllNodes(5);
    ASSERT_TRUE(waitUntil([&] { return usbsim_command_total(router) == 1; }));
    EXPECT_EQ(lastCommandFrame(router), golden("73 00000000 46 40 03 3e050000"));

    const _cali_TypeDef cali{0x1122, 3000, 1000, 9000, 0xAABBCCDD, 0x01020304};
    EXPECT_EQ(lib.usb->allNodes2Calibration(5, cali), 0);
    ASSERT_TRUE(waitUntil([&] { return usbsim_command_total(router) == 2; }));
    EXPECT_EQ(lastCommandFrame(router),
              golden("73 00000000 46 10 01 3e050000 2211 b80b e803 2823 ddccbbaa 04030201"));

    lib.usb->closeNode(0x503);
    ASSERT_TRUE(waitUntil([&] { return usbsim_command_total(router) == 3; }));
    EXPECT_EQ(lastCommandFrame(router), golden("73 00000000 46 40 03 03050000"));
    lib.usb->clearNodeCalibrationData(0x504);
    ASSERT_TRUE(waitUntil([&] { return usbsim_command_total(router) == 4; }));
    EXPECT_EQ(lastCommandFrame(router), golden("73 00000000 46 40 04 04050000"));
}

// Commands that no running router can carry are dropped with -1.
TEST_F(DvusbTest, CommandsWithoutACarryingRouterAreRefused)
{
    const int silent = addRouter(4, 2); // opened, never delivers, so its suit number stays 0
    const int router = addRouter(5);
    feedSuit(router, 5, 20);
    Library lib;
    lib.usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(5) == 1; }));
    EXPECT_EQ(usbsim_open_handles(silent), 1);

    std::string out = printedBy([&] {
        EXPECT_EQ(lib.usb->allNodes2Calibration(6, _cali_TypeDef{}), -1);
        EXPECT_EQ(lib.usb->allNodes2Calibration(0, _cali_TypeDef{}), -1);
    }, 0);
    EXPECT_EQ(countLines(out, "Do not find pack.\r"), 2);
    EXPECT_EQ(usbsim_command_total(silent), 0u);

    // The router is gone but the change has not been handled yet: its worker has stopped.
    usbsim_unplug(router);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (usbsim_open_handles(router) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    out = printedBy([&] { EXPECT_EQ(lib.usb->allNodes2Calibration(5, _cali_TypeDef{}), -1); }, 0);
    EXPECT_EQ(countLines(out, "USB readworker is not running, abort send msg to node.\r"), 1);
}

// Two routers delivering the first frames of one new suit at the same moment make one suit.
TEST_F(DvusbTest, ConcurrentFirstFramesMakeOneSuit)
{
    const int a = addRouter(5, 1);
    const int b = addRouter(6, 2);
    Library lib;
    lib.usb->initUSB();
    for (uint32_t n = 100; n < 200; ++n) {
        feedSuit(a, n, 0);
        feedSuit(b, n, 0);
        ASSERT_TRUE(waitUntil([&] { return lib.createdCount(n) > 0; }));
    }
    usbsim_set_suit(a, nullptr);
    usbsim_set_suit(b, nullptr);
    std::lock_guard<std::mutex> l(lib.lock);
    EXPECT_EQ(lib.created.size(), 100u);
    for (const auto& [n, count] : lib.created)
        EXPECT_EQ(count, 1) << n;
}

TEST_F(DvusbTest, DestructionEndsEveryThreadPromptly)
{
    const int a = addRouter(5, 1);
    const int b = addRouter(6, 2);
    // Three routers that never answer: their workers wait out whole time-outs, together.
    const int silent[] = {addRouter(7, 3), addRouter(8, 4), addRouter(9, 5)};
    usbsim_set_timeout_cap_ms(0);
    feedSuit(a, 1, 60);
    feedSuit(b, 2, 60);
    auto lib = std::make_unique<Library>();
    lib->usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return lib->suitsCreated() == 2; }));
    QElapsedTimer timer;
    timer.start();
    lib.reset();
    EXPECT_LT(timer.elapsed(), 2500);
    for (int id : {a, b, silent[0], silent[1], silent[2]})
        EXPECT_EQ(usbsim_open_handles(id), 0);
}

TEST_F(DvusbTest, BusIsPolledWhereHotplugIsMissing)
{
    usbsim_set_hotplug_supported(0);
    Library lib;
    lib.usb->initUSB();
    const int router = addRouter(5);
    ASSERT_TRUE(waitUntil([&] { return usbsim_open_handles(router) == 1; }, 5000));
    EXPECT_EQ(lib.plugCounts, std::vector<uint32_t>{1});
}

} // namespace
