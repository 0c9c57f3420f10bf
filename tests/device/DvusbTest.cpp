#include "SimBusFixture.h"

#include "device/USBReadWorker.h"
#include "device/dvusb.h"

#include <libusb.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace {

// The library object with what it announces recorded, and the packet counter of every frame
// its suits pass on.
struct Library
{
    std::mutex lock;
    std::map<uint32_t, int> created;                    // suit number -> newSuitCreated count
    std::map<uint32_t, std::vector<uint16_t>> counters; // suit number -> frames passed on
    std::vector<uint32_t> plugCounts;
    std::vector<std::string> openFailures;
    std::unique_ptr<dvusb> usb = std::make_unique<dvusb>(); // goes first: its threads use the above

    Library()
    {
        // On the read thread that made the suit, before its next frame.
        QObject::connect(
            usb.get(), &dvusb::newSuitCreated, usb.get(),
            [this](MotionCaptureSuit_Property, uint32_t n) {
                {
                    std::lock_guard<std::mutex> l(lock);
                    ++created[n];
                }
                QObject::connect(
                    usb->getMotionCaptureSuit(n), &MotionCaptureSuit::newDatafromSuit, usb.get(),
                    [this](const SensorFrame &f) {
                        std::lock_guard<std::mutex> l(lock);
                        counters[f.suitNumber()].push_back(f.packetCounter);
                    },
                    Qt::DirectConnection);
            },
            Qt::DirectConnection);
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
    std::vector<uint32_t> suitNumbers()
    {
        std::lock_guard<std::mutex> l(lock);
        std::vector<uint32_t> out;
        for (const auto &entry : created)
            out.push_back(entry.first);
        return out;
    }
    std::size_t framesOf(uint32_t n)
    {
        std::lock_guard<std::mutex> l(lock);
        return counters[n].size();
    }
    bool sawCounter(uint32_t n, uint16_t counter)
    {
        std::lock_guard<std::mutex> l(lock);
        const auto &c = counters[n];
        return std::find(c.begin(), c.end(), counter) != c.end();
    }
    // Frames of suit `n` whose counter is `from` or more.
    long framesFrom(uint32_t n, uint16_t from)
    {
        std::lock_guard<std::mutex> l(lock);
        const auto &c = counters[n];
        return long(std::count_if(c.begin(), c.end(), [from](uint16_t k) { return k >= from; }));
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
    static int addPlate(uint8_t address)
    {
        return usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_PLATE, 1, 2, address);
    }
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
    captureOutput();
    lib.usb->initUSB();
    std::string out = capturedOutput();
    EXPECT_EQ(countLines(out, "DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 01 05 DARVETH K7 Router 01\r"), 1);
    EXPECT_EQ(countLines(out, "DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 02 06 DARVETH K7 ChargePlate 01\r"), 1);
    EXPECT_EQ(countLines(out, "DeviceHier:"), 2);
    EXPECT_EQ(countLines(out, "Create and start Thread for USB of :<REFCNT 1, BUS 01, PORT 01, DEVICE 05>"), 1);
    EXPECT_EQ(usbsim_open_handles(router), 1);
    EXPECT_EQ(usbsim_open_handles(plate), 0);
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(7) == 1; }));
    MotionCaptureSuit *suit = lib.usb->getMotionCaptureSuit(7);
    ASSERT_NE(suit, nullptr);
    EXPECT_EQ(lib.usb->getMotionCaptureSuit(8), nullptr);

    // A second router.
    captureOutput();
    const int second = addRouter(11, 5);
    ASSERT_TRUE(waitUntil([&] { return lib.plugCounts.size() == 1; }));
    out = capturedOutput();
    EXPECT_EQ(lib.plugCounts.back(), 3u);
    EXPECT_EQ(countLines(out, "Detect Device Change, add device:DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 05 11"), 1);
    EXPECT_EQ(usbsim_open_handles(second), 1);

    // Pull the first: its worker reports, the change erases it, the suit stays.
    captureOutput();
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
    QObject::connect(
        suit, &MotionCaptureSuit::newDatafromSuit, suit, [&](const SensorFrame &) { ++frames; }, Qt::DirectConnection);
    const int again = addRouter(12, 6);
    feedSuit(again, 7, 50);
    ASSERT_TRUE(waitUntil([&] { return frames > 5; }));
    EXPECT_EQ(lib.createdCount(7), 1);
    EXPECT_EQ(lib.suitsCreated(), 1u);
}

// Runs `f` and returns what it printed.
template <typename F>
std::string printedBy(F f)
{
    SimBusFixture::captureOutput();
    f();
    return SimBusFixture::capturedOutput();
}

struct OpenFailCase
{
    const char *name;
    bool atClaim;
    int error;
    const char *text;
};

void PrintTo(const OpenFailCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenFailure : public DvusbTest, public testing::WithParamInterface<OpenFailCase>
{
};

// A router that cannot be opened or claimed (another program holds it) is reported once, holds
// no handle, and is tried again and again until it opens, without any device change.
TEST_P(OpenFailure, IsReportedOnceAndRetriedUntilItOpens)
{
    const OpenFailCase c = GetParam();
    const int router = addRouter(5);
    c.atClaim ? usbsim_set_claim_error(router, c.error) : usbsim_set_open_error(router, c.error);
    Library lib;
    captureOutput();
    lib.usb->initUSB();
    EXPECT_EQ(usbsim_open_handles(router), 0);
    ASSERT_TRUE(waitUntil([&] { return usbsim_open_total(router) >= 2; }));

    c.atClaim ? usbsim_set_claim_error(router, 0) : usbsim_set_open_error(router, 0);
    ASSERT_TRUE(waitUntil([&] { return usbsim_open_handles(router) == 1 && usbsim_claimed(router) == 1; }));
    const std::string out = capturedOutput();
    EXPECT_EQ(lib.openFailures, std::vector<std::string>{"USB device is opened in other software.\r\n"});
    EXPECT_EQ(countLines(out, std::string("[ERROR]USB device is opened in other software. (") + c.text + ")\r"), 1);
    EXPECT_EQ(countLines(out, "Detect Device Change"), 0);
    EXPECT_EQ(countLines(out, "Some Device Disabled or Enabled!"), 0);
}

INSTANTIATE_TEST_SUITE_P(DvusbTest, OpenFailure,
                         testing::Values(OpenFailCase{"OpenDenied", false, LIBUSB_ERROR_ACCESS,
                                                      "Access denied (insufficient permissions)"},
                                         OpenFailCase{"ClaimBusy", true, LIBUSB_ERROR_BUSY, "Resource busy"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A router pulled out and another plugged in before the change is handled: both are seen.
TEST_F(DvusbTest, UnplugAndReplugInOneChangeOpensTheNewRouter)
{
    const int first = addRouter(5);
    feedSuit(first, 7, 50);
    Library lib;
    lib.usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(7) == 1; }));
    captureOutput();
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

struct GiveUpCase
{
    const char *name;
    int error;
    int count;
};

void PrintTo(const GiveUpCase &c, std::ostream *os)
{
    *os << c.name;
}

class GivenUpRouter : public DvusbTest, public testing::WithParamInterface<GiveUpCase>
{
};

// A worker that gave up on transfer errors while its router stays plugged: the router is opened
// again after a short while, without any device change, and its suit goes on.
TEST_P(GivenUpRouter, IsOpenedAgainWhileStillPlugged)
{
    const GiveUpCase c = GetParam();
    const int router = addRouter(5);
    feedSuit(router, 7, 50);
    Library lib;
    captureOutput();
    lib.usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return lib.framesOf(7) > 0; }));
    usbsim_inject_in_error(router, c.error, c.count);
    ASSERT_TRUE(waitUntil([&] { return usbsim_open_total(router) == 2 && usbsim_open_handles(router) == 1; }));
    const std::size_t before = lib.framesOf(7);
    ASSERT_TRUE(waitUntil([&] { return lib.framesOf(7) > before + 17; }));
    const std::string out = capturedOutput();
    EXPECT_EQ(countLines(out, "[ERROR] Error No is: " + std::to_string(c.error) + "\r"), 1);
    EXPECT_EQ(countLines(out, "router unplug!!!"), 1);
    EXPECT_EQ(countLines(out, "Create and start Thread for USB of :<REFCNT 1, BUS 01, PORT 01, DEVICE 05>"), 2);
    EXPECT_EQ(countLines(out, "Some Device Disabled or Enabled!"), 0);
    EXPECT_TRUE(lib.plugCounts.empty());
    EXPECT_EQ(lib.createdCount(7), 1);
}

constexpr int workerRetries = USBReadWorker::MaxTransientErrors;

INSTANTIATE_TEST_SUITE_P(DvusbTest, GivenUpRouter,
                         testing::Values(GiveUpCase{"Stalls", LIBUSB_ERROR_PIPE, workerRetries + 1},
                                         GiveUpCase{"Overflows", LIBUSB_ERROR_OVERFLOW, workerRetries + 1},
                                         GiveUpCase{"InputOutputError", LIBUSB_ERROR_IO, 1},
                                         GiveUpCase{"NoDeviceWhilePlugged", LIBUSB_ERROR_NO_DEVICE, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

struct ReplugCase
{
    const char *name;
    bool hotplug;
};

void PrintTo(const ReplugCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplugAtTheSamePlace : public DvusbTest, public testing::WithParamInterface<ReplugCase>
{
};

// A suit-7 router swapped for a suit-9 router at the same bus, port and address between two
// looks at the bus: the new one is a new router with a suit of its own, and suit 7 has none.
TEST_P(ReplugAtTheSamePlace, IsANewRouter)
{
    usbsim_set_hotplug_supported(GetParam().hotplug);
    const int first = addRouter(5);
    feedSuit(first, 7, 50);
    Library lib;
    lib.usb->initUSB();
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(7) == 1; }));

    captureOutput();
    usbsim_unplug(first);
    const int second = addRouter(5);
    feedSuit(second, 9, 50);
    ASSERT_TRUE(waitUntil([&] { return lib.createdCount(9) == 1; }));
    EXPECT_EQ(lib.usb->allNodes2Calibration(9, _cali_TypeDef{}), 0);
    EXPECT_EQ(lib.usb->allNodes2Calibration(7, _cali_TypeDef{}), -1);
    ASSERT_TRUE(waitUntil([&] { return usbsim_command_total(second) > 0; }));
    const std::string out = capturedOutput();
    EXPECT_EQ(countLines(out, "Fatal Error!!! suitNum should not changed!"), 0);
    EXPECT_EQ(countLines(out, "Detect Device Change, erase device:DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 01 05"), 1);
    EXPECT_EQ(countLines(out, "Detect Device Change, add device:DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 01 05"), 1);
    EXPECT_EQ(lib.plugCounts, std::vector<uint32_t>{1});
    EXPECT_EQ(usbsim_open_handles(first), 0);
    EXPECT_EQ(usbsim_open_handles(second), 1);
    EXPECT_EQ(lib.usb->getMotionCaptureSuit(7)->getPtrDVUSBDeviceHier(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(DvusbTest, ReplugAtTheSamePlace,
                         testing::Values(ReplugCase{"HotPlug", true}, ReplugCase{"PolledBus", false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct StrayCase
{
    const char *name;
    std::vector<uint32_t> packageWords; // queued on the router in this order
    int randomAfter;                    // random package words that follow them
    uint32_t otherRouterSuit;           // a second router's suit, made first; 0 for none
    std::vector<uint32_t> suits;        // the suits that exist afterwards
};

void PrintTo(const StrayCase &c, std::ostream *os)
{
    *os << c.name;
}

class StrayPackets : public DvusbTest, public testing::WithParamInterface<StrayCase>
{
};

// Suits are made only for the number a router reports as its own. A packet of another number
// reaches that suit when it exists and is dropped when it does not.
TEST_P(StrayPackets, MakeNoSuit)
{
    const StrayCase c = GetParam();
    const int router = addRouter(5);
    usbsim_set_idle(router, USBSIM_IDLE_EMPTY);
    if (c.otherRouterSuit)
        feedSuit(addRouter(6, 2), c.otherRouterSuit, 50);
    Library lib;
    lib.usb->initUSB();
    if (c.otherRouterSuit) {
        ASSERT_TRUE(waitUntil([&] { return lib.createdCount(c.otherRouterSuit) == 1; }));
    }

    // Counters from 0xF000 on tell this router's frames from the other router's.
    const uint16_t firstCounter = 0xF000;
    uint16_t counter = firstCounter;
    auto queue = [&](uint32_t packageWord) {
        const auto packet = longPacket(packageWord, counter++);
        usbsim_queue_in(router, packet.data(), packet.size());
    };
    uint32_t own = 0;
    long toOther = 0;
    for (uint32_t word : c.packageWords) {
        queue(word);
        own = own ? own : word >> 8;
        toOther += own && own != c.otherRouterSuit && (word >> 8) == c.otherRouterSuit;
    }
    std::mt19937 random(13);
    for (int i = 0; i < c.randomAfter; ++i)
        queue(uint32_t(random()));
    ASSERT_NE(own, 0u);
    const uint16_t last = counter;
    queue(own << 8); // the last packet, on the router's own suit
    ASSERT_TRUE(waitUntil([&] { return lib.sawCounter(own, last); }, 60000));

    EXPECT_EQ(lib.suitNumbers(), c.suits);
    if (c.otherRouterSuit) {
        EXPECT_EQ(lib.framesFrom(c.otherRouterSuit, firstCounter), toOther);
    }
    for (uint32_t n : {0u, 9u, 0xFFFFFFu}) {
        if (std::find(c.suits.begin(), c.suits.end(), n) == c.suits.end()) {
            EXPECT_EQ(lib.usb->getMotionCaptureSuit(n), nullptr) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    DvusbTest, StrayPackets,
    testing::Values(StrayCase{"OtherNumbers", {0x703, 0x904, 0xFFFFFF05, 0x006, 0x907}, 0, 0, {7}},
                    StrayCase{"ZeroIsNoSuitAndTeachesNothing", {0x001, 0x002, 0x503}, 0, 0, {5}},
                    StrayCase{"RandomPackets", {0x701}, 3000, 0, {7}},
                    StrayCase{"KnownSuitOfAnotherRouterIsFed", {0x701, 0x902, 0x903, 0x1104}, 0, 9, {7, 9}}),
    [](const auto &info) { return std::string(info.param.name); });

struct EarlyCase
{
    const char *name;
    bool changeFirst; // a device change is handled before initUSB
    bool initTwice;
};

void PrintTo(const EarlyCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenedOnce : public DvusbTest, public testing::WithParamInterface<EarlyCase>
{
};

// However device changes and initUSB fall, a router gets one handle and one read worker.
TEST_P(OpenedOnce, WhateverComesBeforeInit)
{
    const EarlyCase c = GetParam();
    const int router = addRouter(5);
    feedSuit(router, 7, 50);
    Library lib;
    captureOutput();
    // The event loop ran between the constructor and initUSB, and the watcher reported a change.
    if (c.changeFirst) {
        EXPECT_TRUE(QMetaObject::invokeMethod(lib.usb.get(), "slotDeviceChanged", Qt::DirectConnection,
                                              Q_ARG(QString, QStringLiteral("UserDefDev"))));
    }
    lib.usb->initUSB();
    if (c.initTwice)
        lib.usb->initUSB();
    const bool flowing = waitUntil([&] { return lib.framesOf(7) > 17; });
    const std::string out = capturedOutput();
    ASSERT_TRUE(flowing);
    EXPECT_EQ(usbsim_open_total(router), 1u);
    EXPECT_EQ(usbsim_open_handles(router), 1);
    EXPECT_EQ(countLines(out, "Create and start Thread for USB of :"), 1);
    EXPECT_EQ(lib.usb->allNodes2Calibration(7, _cali_TypeDef{}), 0);
}

INSTANTIATE_TEST_SUITE_P(DvusbTest, OpenedOnce,
                         testing::Values(EarlyCase{"ChangeBeforeInit", true, false},
                                         EarlyCase{"InitTwice", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Without libusb the library has no device, and says why.
TEST_F(DvusbTest, FailedLibusbInitialisationIsReported)
{
    const int router = addRouter(5);
    feedSuit(router, 7, 50);
    usbsim_set_init_error(LIBUSB_ERROR_ACCESS);
    captureOutput();
    {
        Library lib;
        lib.usb->initUSB();
        EXPECT_EQ(lib.usb->getMotionCaptureSuit(7), nullptr);
    }
    const std::string out = capturedOutput();
    EXPECT_EQ(countLines(out, "libusb cannot be initialised (Access denied (insufficient permissions)): no router "
                              "will be found.\r"),
              1);
    EXPECT_EQ(countLines(out, "[ERROR]<TIME:"), 1);
    EXPECT_EQ(usbsim_open_total(router), 0u);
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

std::vector<uint8_t> golden(const char *head)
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
    EXPECT_EQ(lastCommandFrame(router), golden("73 00000000 46 10 01 3e050000 2211 b80b e803 2823 ddccbbaa 04030201"));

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
    });
    EXPECT_EQ(countLines(out, "Do not find pack.\r"), 2);
    EXPECT_EQ(usbsim_command_total(silent), 0u);

    // The router is gone but the change has not been handled yet: its worker has stopped.
    usbsim_unplug(router);
    MotionCaptureSuit *suit = lib.usb->getMotionCaptureSuit(5);
    ASSERT_TRUE(waitWithoutEvents([&] { return suit->getPtrDVUSBDeviceHier() == nullptr; }));
    out = printedBy([&] { EXPECT_EQ(lib.usb->allNodes2Calibration(5, _cali_TypeDef{}), -1); });
    EXPECT_EQ(countLines(out, "USB readworker is not running, abort send msg to node.\r"), 1);
}

// Two read threads delivering the first frames of one new suit at the same moment make one suit.
TEST_F(DvusbTest, ConcurrentFirstFramesMakeOneSuit)
{
    Library lib;
    std::atomic<uint32_t> go{0};
    auto deliver = [&] {
        for (uint32_t n = 100; n < 300; ++n) {
            while (go.load() < n) // both threads start on each number together
                std::this_thread::yield();
            SensorFrame frame{};
            frame.packageWord = n << 8;
            QMetaObject::invokeMethod(lib.usb.get(), "onRecDataFromHier", Qt::DirectConnection,
                                      Q_ARG(SensorFrame, frame));
        }
    };
    std::thread a(deliver), b(deliver);
    bool everyOne = true;
    for (uint32_t n = 100; n < 300 && everyOne; ++n) {
        go = n;
        everyOne = waitUntil([&] { return lib.createdCount(n) > 0; });
    }
    go = 300;
    a.join();
    b.join();
    EXPECT_TRUE(everyOne);
    std::lock_guard<std::mutex> l(lib.lock);
    EXPECT_EQ(lib.created.size(), 200u);
    for (const auto &[n, count] : lib.created)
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
