// The simulated bus answers as libusb does: hot-plug events, empty packets, scripted faults.
#include "UsbSim.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <QTemporaryDir>

#include <fstream>
#include <vector>

namespace {

// Both ends of every test reset the simulated bus, because its functions take no bus handle: the
// state is shared by the whole process and would carry over into the next test.
class UsbSimTest : public testing::Test
{
protected:
    // A failed assertion here skips the test body, though TearDown() still runs.
    void SetUp() override
    {
        usbsim_reset();
        ASSERT_EQ(libusb_init(nullptr), 0);
    }
    void TearDown() override
    {
        usbsim_reset();
        libusb_exit(nullptr);
    }

    // Routers added here differ only in their address, which is how openAt() finds them again. The
    // id returned is the one usbsim_unplug() and usbsim_queue_in() take.
    static int addRouter(uint8_t address)
    {
        return usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, 1, address);
    }

    // Loads a script of a router at 1/2/5 followed by `lines`.
    static int loadScript(const std::string &lines)
    {
        // The folder and its script are deleted on return, so the file can be read only during the
        // load call below.
        QTemporaryDir dir;
        const std::string path = dir.filePath("bus.usbsim").toStdString();
        std::ofstream(path) << "timeout_cap_ms 5\nrouter bus=1 port=2 address=5\n" << lines;
        return usbsim_load_script(path.c_str());
    }
};

// Collects events in the order they are delivered; record() reaches it through the user pointer,
// so it must outlive the registration.
struct Seen
{
    std::vector<libusb_hotplug_event> events;
};

// Returning 0 keeps the callback registered; libusb drops a callback that returns 1.
int LIBUSB_CALL record(libusb_context *, libusb_device *, libusb_hotplug_event event, void *user)
{
    static_cast<Seen *>(user)->events.push_back(event);
    return 0;
}

// A zero timeout makes libusb deal with what is already pending and return without waiting, so a
// test that expects no event doesn't hang.
void handlePendingEvents()
{
    timeval now{0, 0};
    libusb_handle_events_timeout_completed(nullptr, &now, nullptr);
}

// The expected events are split by when they come: during the registration call, or once events
// are handled after it. A case with unplugAfter also needs routerBefore, since there is no id to
// unplug otherwise.
struct HotplugCase
{
    const char *name;
    int flags;
    bool routerBefore; // on the bus before the callback is registered
    bool routerAfter;  // plugged after
    bool unplugAfter;  // the router present before goes after
    std::vector<libusb_hotplug_event> atRegistration;
    std::vector<libusb_hotplug_event> afterwards;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const HotplugCase &c, std::ostream *os)
{
    *os << c.name;
}

class Hotplug : public UsbSimTest, public testing::WithParamInterface<HotplugCase>
{
};

// Arrivals are announced for devices that come after the registration; those already there
// only when the caller asks for them, from within the registration.
TEST_P(Hotplug, EventsFollowTheRegistration)
{
    const HotplugCase c = GetParam();
    const int before = c.routerBefore ? addRouter(5) : -1;
    Seen seen;
    libusb_hotplug_callback_handle handle = 0;
    ASSERT_EQ(libusb_hotplug_register_callback(nullptr,
                                               LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                               c.flags, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                               LIBUSB_HOTPLUG_MATCH_ANY, &record, &seen, &handle),
              LIBUSB_SUCCESS);
    // Checked before any events are handled, so only those delivered inside the registration call
    // count. Clearing the list then keeps them out of the second comparison.
    EXPECT_EQ(seen.events, c.atRegistration);
    seen.events.clear();
    if (c.routerAfter)
        addRouter(6);
    if (c.unplugAfter)
        usbsim_unplug(before);
    handlePendingEvents();
    EXPECT_EQ(seen.events, c.afterwards);
    // The callback holds a pointer to the local `seen`, so it has to go before the function
    // returns and before TearDown() resets the bus.
    libusb_hotplug_deregister_callback(nullptr, handle);
}

constexpr auto Arrived = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
constexpr auto Left = LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;

// With LIBUSB_HOTPLUG_ENUMERATE the router at address 5 gives one Arrived during registration and
// nothing afterwards; with flags 0 the same router gives nothing in either list.
INSTANTIATE_TEST_SUITE_P(
    UsbSimTest, Hotplug,
    testing::Values(
        HotplugCase{"PresentDeviceIsNotAnnounced", 0, true, false, false, {}, {}},
        HotplugCase{"EnumerateAnnouncesThePresentAtOnce", LIBUSB_HOTPLUG_ENUMERATE, true, false, false, {Arrived}, {}},
        HotplugCase{"LaterArrival", 0, false, true, false, {}, {Arrived}},
        HotplugCase{"LaterDeparture", 0, true, false, true, {}, {Left}}),
    [](const auto &info) { return std::string(info.param.name); });

// Returns null if no device has the address or the open fails; `rc` is written only when a device
// with that address was found. The caller closes the handle.
libusb_device_handle *openAt(uint8_t address, int *rc = nullptr)
{
    libusb_device_handle *handle = nullptr;
    libusb_device **list = nullptr;
    // An error gives a negative count, so the loop is skipped and null is returned.
    const ssize_t n = libusb_get_device_list(nullptr, &list);
    for (ssize_t i = 0; i < n; ++i)
        if (libusb_get_device_address(list[i]) == address) {
            const int result = libusb_open(list[i], &handle);
            if (rc)
                *rc = result;
        }
    // The 1 also drops the list's reference on each device. An open handle keeps a reference of
    // its own, so the device outlasts the list.
    libusb_free_device_list(list, 1);
    return handle;
}

// A packet of no bytes is a successful read of nothing.
TEST_F(UsbSimTest, EmptyQueuedPacketIsAReadOfNothing)
{
    const int id = addRouter(5);
    ASSERT_EQ(usbsim_queue_in(id, nullptr, 0), 0);
    libusb_device_handle *handle = openAt(5);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
    // The marker byte and the length of -1 show what the call touched: the length must become 0,
    // and 0xAA must still be there.
    uint8_t buffer[64] = {0xAA};
    int length = -1;
    // Bit 7 of the endpoint address gives the direction: 0x81 reads from endpoint 1, 0x01 writes
    // to it.
    EXPECT_EQ(libusb_bulk_transfer(handle, 0x81, buffer, sizeof buffer, &length, 100), LIBUSB_SUCCESS);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], 0xAA);
    libusb_close(handle);
}

enum class Op { In, Out, Open, Claim };

struct FaultCase
{
    const char *name;
    const char *faults; // script lines after the router's
    Op op;
    // Its size sets the number of tries. InPipeTwice has three entries: count=2 uses up two pipe
    // errors, and the third read times out because no packet is queued.
    std::vector<int> results; // of the operation, tried once per entry
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScriptedFault : public UsbSimTest, public testing::WithParamInterface<FaultCase>
{
};

// Every fault of the C interface can be written in a script, so a separate process can be
// tried against it.
TEST_P(ScriptedFault, HitsTheDeviceAtItsPlace)
{
    const FaultCase c = GetParam();
    ASSERT_EQ(loadScript(c.faults), 0);
    const int id = usbsim_find_device(1, 2, 5);
    ASSERT_GE(id, 0);

    std::vector<int> results;
    libusb_device_handle *handle = nullptr;
    // Transfers share one claimed handle over all tries, while Open and Claim start from a new
    // handle each time.
    if (c.op == Op::In || c.op == Op::Out) {
        handle = openAt(5);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
    }
    for (std::size_t i = 0; i < c.results.size(); ++i) {
        uint8_t buffer[512] = {'p'};
        int length = 0, rc = 0;
        switch (c.op) {
        case Op::In:
            rc = libusb_bulk_transfer(handle, 0x81, buffer, sizeof buffer, &length, 1000);
            break;
        case Op::Out:
            rc = libusb_bulk_transfer(handle, 0x01, buffer, sizeof buffer, &length, 1000);
            break;
        case Op::Open:
            // A refused open leaves the handle null, so the result is taken through `rc` and not
            // from the handle.
            libusb_close(openAt(5, &rc));
            break;
        case Op::Claim: {
            libusb_device_handle *h = openAt(5);
            rc = libusb_claim_interface(h, 0);
            libusb_close(h);
            break;
        }
        }
        results.push_back(rc);
    }
    if (handle)
        libusb_close(handle);
    // Comparing whole sequences checks how long a fault lasts as well as its code: without a
    // count, out=IO fails one write and the next succeeds, but open=access refuses both tries.
    EXPECT_EQ(results, c.results);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(UsbSimTest, ScriptedFault,
    testing::Values(
        FaultCase{"InPipeTwice", "fault bus=1 port=2 address=5 in=pipe count=2\n", Op::In,
                  {LIBUSB_ERROR_PIPE, LIBUSB_ERROR_PIPE, LIBUSB_ERROR_TIMEOUT}},
        FaultCase{"OutIoOnce", "fault bus=1 port=2 address=5 out=IO\n", Op::Out, {LIBUSB_ERROR_IO, LIBUSB_SUCCESS}},
        FaultCase{"InNoDeviceWhilePlugged", "fault bus=1 port=2 address=5 in=no_device\n", Op::In,
                  {LIBUSB_ERROR_NO_DEVICE, LIBUSB_ERROR_TIMEOUT}},
        FaultCase{"OpenDenied", "fault bus=1 port=2 address=5 open=access\n", Op::Open,
                  {LIBUSB_ERROR_ACCESS, LIBUSB_ERROR_ACCESS}},
        FaultCase{"OpenDeniedThenAllowed", "fault bus=1 port=2 address=5 open=access\nfault bus=1 port=2 address=5 open=none\n",
                  Op::Open, {LIBUSB_SUCCESS}},
        FaultCase{"ClaimBusy", "fault bus=1 port=2 address=5 claim=busy\n", Op::Claim, {LIBUSB_ERROR_BUSY}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

struct BadLine
{
    const char *name;
    const char *line;
    // The text expected straight after the line number in the error output.
    const char *why;
};

void PrintTo(const BadLine &c, std::ostream *os)
{
    *os << c.name;
}

class BadFault : public UsbSimTest, public testing::WithParamInterface<BadLine>
{
};

// A refused script must both return -1 and say where and why on standard error, which is captured
// only around the load.
TEST_P(BadFault, IsRefusedWithItsLine)
{
    const BadLine c = GetParam();
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadScript(std::string(c.line) + "\n"), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The faulty line is the third, after the cap and the router, so UnknownError has to print
    // ":3: unknown error 'bogus' for in".
    EXPECT_NE(err.find(std::string(":3: ") + c.why), std::string::npos) << err;
}

// The word none is refused for out= here, although ScriptedFault uses it with open= to lift an
// earlier refusal.
INSTANTIATE_TEST_SUITE_P(
    UsbSimTest, BadFault,
    testing::Values(BadLine{"UnknownError", "fault address=5 in=bogus", "unknown error 'bogus' for in"},
                    BadLine{"NoneIsNoTransferFault", "fault address=5 out=none", "unknown error 'none' for out"},
                    BadLine{"NoFault", "fault address=5", "a fault needs in=, out=, open= or claim="},
                    BadLine{"ZeroCount", "fault address=5 in=pipe count=0", "bad bus, port, address, at_ms or count"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
