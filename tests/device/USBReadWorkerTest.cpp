/*
 * Runs a USBReadWorker thread against a simulated router and checks its cycle: send a poll or a
 * pending command, read the answer, then deliver a frame or handle the error. Tests usually script
 * the router first, build a Harness around the opened handle, start the worker and wait for
 * transfer or frame totals. They stop the worker before comparing exact counts, since the totals
 * keep moving while it runs. However the worker ends, the tests expect its handle to be closed.
 */
#include "SimBusFixture.h"

#include "device/DVUSBDeviceHierarchy.h"
#include "device/SensorFrame.h"
#include "device/USBReadWorker.h"
#include "device/UsbDeviceList.h"
#include "device/UsbDeviceTable.h"

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// A router's hierarchy with its worker, counting what the worker emits.
struct Harness
{
    // Atomic because the direct connections below run their slots on the worker thread while the
    // test thread reads the counters.
    std::atomic<int> frames{0}, unplugs{0};
    std::atomic<uint32_t> lastPackage{0}, unplugSuit{0};
    DVUSBDeviceHierarchy hierarchy; // after the counters: its worker writes them until it stops
    USBReadWorker *worker = nullptr;

    explicit Harness(libusb_device_handle *handle)
    {
        QObject::connect(
            &hierarchy, &DVUSBDeviceHierarchy::newDatafromRWorker, &hierarchy,
            [this](const SensorFrame &f, DVUSBDeviceHierarchy *) {
                lastPackage = f.packageWord;
                ++frames;
            },
            Qt::DirectConnection);
        QObject::connect(
            &hierarchy, &DVUSBDeviceHierarchy::routerUnplug, &hierarchy,
            [this](uint32_t suit, DVUSBDeviceHierarchy *h) {
                EXPECT_EQ(h, &hierarchy);
                unplugSuit = suit;
                ++unplugs;
            },
            Qt::DirectConnection);
        auto w = std::make_unique<USBReadWorker>(handle, &hierarchy);
        // The hierarchy takes ownership in the next step, so this plain pointer is valid only as
        // long as the hierarchy.
        worker = w.get();
        hierarchy.setReadWorker(std::move(w));
    }
    void stop()
    {
        // This only asks the worker to end; the wait makes sure that it has, so that the counts
        // are final afterwards.
        worker->exitReadWorker();
        ASSERT_TRUE(worker->wait(30000));
    }
};

// Opens the router at `address` the way the library does (interface 0 claimed).
libusb_device_handle *openRouter(uint8_t address)
{
    for (libusb_device *device : UsbDeviceList()) {
        if (libusb_get_device_address(device) == address) {
            std::string error;
            libusb_device_handle *handle = UsbDeviceTable::openRouter(device, error);
            EXPECT_NE(handle, nullptr) << error;
            return handle;
        }
    }
    ADD_FAILURE() << "no device at address " << int(address);
    return nullptr;
}

class USBReadWorkerTest : public SimBusFixture
{
};

TEST_F(USBReadWorkerTest, PollFrameGoldenBytes)
{
    const int id = addRouter(5);
    usbsim_set_idle(id, USBSIM_IDLE_EMPTY);
    Harness h(openRouter(5));
    h.worker->start();
    // A second read means that at least one whole cycle is over, so an OUT frame is there to
    // inspect.
    ASSERT_TRUE(usbsim_wait_in_total(id, 2, 30000));
    h.stop();
    uint8_t frame[512];
    ASSERT_EQ(usbsim_out_frame(id, 0, frame), 0);
    // The remaining 511 bytes are zero-initialised, so the comparison covers the padding as well.
    uint8_t expected[512] = {'p'};
    EXPECT_EQ(0, std::memcmp(frame, expected, sizeof frame));
}

TEST_F(USBReadWorkerTest, TimeoutWarnsOncePerCycleAndGoesOn)
{
    // Address 5, port 3, bus 2, three different numbers, so that a mix-up in the warning text
    // would show.
    const int id = addRouter(5, 3, 2);
    // Shortens the reads, which otherwise wait up to a second each, so that three timeouts pass
    // quickly.
    usbsim_set_timeout_cap_ms(10);
    Harness h(openRouter(5));
    captureOutput();
    h.worker->start();
    ASSERT_TRUE(usbsim_wait_in_total(id, 3, 30000));
    EXPECT_TRUE(h.worker->isRunning());
    h.stop();
    const std::string out = capturedOutput();
    // One warning for each IN transfer, counted after the stop so that none is still under way.
    // The trailing \r pins the match to the end of the line.
    EXPECT_EQ(uint64_t(countLines(out, "Libusb Timeout,<BUS 02, PORT 03, DEVICE 05>\r")), usbsim_in_total(id));
    EXPECT_EQ(h.frames, 0);
}

TEST_F(USBReadWorkerTest, UnplugEndsTheWorkerOnceWithTheHandleClosed)
{
    const int id = addRouter(5);
    feedSuit(id, 7, 200);
    Harness h(openRouter(5));
    captureOutput();
    h.worker->start();
    // Frames must have arrived first, because the unplug report carries the suit number learnt
    // from them.
    ASSERT_TRUE(waitUntil([&] { return h.frames > 3; }));
    usbsim_unplug(id);
    // No stop is requested: the failing transfer alone has to end the thread.
    ASSERT_TRUE(h.worker->wait(30000));
    const std::string out = capturedOutput();
    EXPECT_EQ(h.unplugs, 1);
    EXPECT_EQ(h.unplugSuit, 7u);
    EXPECT_EQ(usbsim_open_handles(id), 0);
    // -4 is LIBUSB_ERROR_NO_DEVICE.
    EXPECT_EQ(countLines(out, "[ERROR] Error No is: -4\r"), 1);
    EXPECT_EQ(countLines(out, "router unplug!!!\r"), 1);
}

TEST_F(USBReadWorkerTest, StopBeforeRunIsKeptAndStillReportsTheUnplug)
{
    const int id = addRouter(5);
    Harness h(openRouter(5));
    // Asked for before the thread exists, so starting must not reset the request. The worker then
    // sends nothing, yet still closes its handle and reports the unplug.
    h.worker->exitReadWorker();
    h.worker->start();
    ASSERT_TRUE(h.worker->wait(30000));
    EXPECT_EQ(usbsim_out_total(id), 0u);
    EXPECT_EQ(usbsim_open_handles(id), 0);
    EXPECT_EQ(h.unplugs, 1);
}

// A stop waits for the transfer under way, not for another cycle.
TEST_F(USBReadWorkerTest, StopOfASilentRouterEndsAfterOneTransferAtMost)
{
    const int id = addRouter(5);
    Harness h(openRouter(5));
    h.worker->start();
    // Caught between a poll and its answer (the read takes up to a second).
    uint64_t out = 0, in = 0;
    ASSERT_TRUE(waitUntil([&] {
        // The IN total is read before and after the OUT total. If it did not move, the two numbers
        // belong to the same moment, and one more OUT than IN means that a poll is still waiting
        // for its answer.
        const uint64_t before = usbsim_in_total(id);
        out = usbsim_out_total(id);
        in = usbsim_in_total(id);
        return in == before && out == in + 1;
    }));
    h.worker->exitReadWorker();
    ASSERT_TRUE(h.worker->wait(30000));
    EXPECT_EQ(usbsim_out_total(id), out);
    // The read under way may still complete, but no further poll may follow it, as the unchanged
    // OUT total shows.
    EXPECT_LE(usbsim_in_total(id), in + 1);
    EXPECT_EQ(usbsim_open_handles(id), 0);
}

TEST_F(USBReadWorkerTest, DestroyingTheHierarchyStopsTheWorker)
{
    const int id = addRouter(5);
    feedSuit(id, 7);
    auto h = std::make_unique<Harness>(openRouter(5));
    h->worker->start();
    ASSERT_TRUE(waitUntil([&] { return h->frames > 0; }));
    // Members are destroyed in reverse order, so the hierarchy stops its worker while the counters
    // that the slots write still exist.
    h.reset();
    EXPECT_EQ(usbsim_open_handles(id), 0);
}

// The router's suit is learnt from its first packet; a packet of another suit keeps the first
// number, is reported and is still delivered.
TEST_F(USBReadWorkerTest, SuitLearningAndMismatch)
{
    const int id = addRouter(5);
    usbsim_set_idle(id, USBSIM_IDLE_EMPTY);
    // The suit is the part above the low byte: 7, 7, 9 and 7 again.
    for (uint32_t package : {0x703u, 0x704u, 0x903u, 0x705u})
        usbsim_queue_in(id, longPacket(package).data(), longPacket(package).size());
    Harness h(openRouter(5));
    captureOutput();
    h.worker->start();
    ASSERT_TRUE(waitUntil([&] { return h.frames == 4; }));
    h.stop();
    const std::string out = capturedOutput();
    EXPECT_EQ(h.hierarchy.suitNumber(), 7u);
    // Exactly one line: had the third packet replaced the number with 9, the fourth, from suit 7,
    // would have been reported too.
    EXPECT_EQ(countLines(out, "[ERROR]Fatal Error!!! suitNum should not changed!\r"), 1);
}

TEST_F(USBReadWorkerTest, OnlyTheFirstPacketOfATransferCounts)
{
    const int id = addRouter(5);
    usbsim_set_idle(id, USBSIM_IDLE_EMPTY);
    std::vector<uint8_t> two = longPacket(0x701);
    const auto second = longPacket(0x702);
    two.insert(two.end(), second.begin(), second.end());
    usbsim_queue_in(id, two.data(), two.size());
    Harness h(openRouter(5));
    h.worker->start();
    // Waits well past the transfer with the two packets, so that a late delivery of the second one
    // would be counted.
    ASSERT_TRUE(usbsim_wait_in_total(id, 5, 30000));
    h.stop();
    EXPECT_EQ(h.frames, 1);
    EXPECT_EQ(h.lastPackage, 0x701u);
}

// A packet shorter than its flags announce is dropped, even when the previous transfer left the
// missing bytes in the buffer.
TEST_F(USBReadWorkerTest, TruncatedPacketIsDroppedNotCompletedFromStaleBytes)
{
    const int id = addRouter(5);
    usbsim_set_idle(id, USBSIM_IDLE_EMPTY);
    const auto full = longPacket(0x701);
    usbsim_queue_in(id, full.data(), full.size());
    // The cut removes the last quaternion component, 21 bytes instead of 25. The transfer before
    // it was identical, so stale bytes would complete it without a visible difference.
    usbsim_queue_in(id, full.data(), full.size() - 4);
    const auto after = longPacket(0x702);
    usbsim_queue_in(id, after.data(), after.size());
    Harness h(openRouter(5));
    captureOutput();
    h.worker->start();
    // The two frames are the first and the third transfer. Seeing the third means that the cut one
    // between them has been handled.
    ASSERT_TRUE(waitUntil([&] { return h.frames == 2; }));
    h.stop();
    const std::string out = capturedOutput();
    EXPECT_EQ(h.worker->droppedPackets(), 1u);
    EXPECT_EQ(countLines(out, "dropped (1 so far)"), 1);
    EXPECT_EQ(h.lastPackage, 0x702u);
}

struct TransientCase
{
    const char *name;
    int error;
    // How many IN transfers in a row fail before the queued packet gets its turn.
    int count;
    // Whether the worker gets past the errors and delivers that packet.
    bool survives;
};

class TransientErrors : public SimBusFixture, public testing::WithParamInterface<TransientCase>
{
};

// Stalls and overflows are retried a few times in a row before the router is given up.
TEST_P(TransientErrors, RetriedBeforeGivingUp)
{
    const TransientCase c = GetParam();
    const int id = addRouter(5);
    usbsim_set_idle(id, USBSIM_IDLE_EMPTY);
    usbsim_inject_in_error(id, c.error, c.count);
    const auto packet = longPacket(0x701);
    usbsim_queue_in(id, packet.data(), packet.size());
    Harness h(openRouter(5));
    captureOutput();
    h.worker->start();
    if (c.survives) {
        ASSERT_TRUE(waitUntil([&] { return h.frames == 1; }));
        EXPECT_TRUE(h.worker->isRunning());
        h.stop();
    } else {
        ASSERT_TRUE(h.worker->wait(30000));
        EXPECT_EQ(h.frames, 0);
    }
    const std::string out = capturedOutput();
    // Errors that are retried successfully leave no error line; giving up logs a single one.
    EXPECT_EQ(countLines(out, "[ERROR] Error No is:"), c.survives ? 0 : 1);
    // A requested stop reports the unplug as well, so the count is one in both branches.
    EXPECT_EQ(h.unplugs, 1);
    EXPECT_EQ(usbsim_open_handles(id), 0);
}

// MaxTransientErrors failures in a row are still survived and one more is not. An I/O error is not
// retried at all.
INSTANTIATE_TEST_SUITE_P(
    USBReadWorkerTest, TransientErrors,
    testing::Values(TransientCase{"PipeRetried", LIBUSB_ERROR_PIPE, USBReadWorker::MaxTransientErrors, true},
                    TransientCase{"OverflowRetried", LIBUSB_ERROR_OVERFLOW, 2, true},
                    TransientCase{"PipeGivenUp", LIBUSB_ERROR_PIPE, USBReadWorker::MaxTransientErrors + 1, false},
                    TransientCase{"IoIsFatal", LIBUSB_ERROR_IO, 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

nodeTran_ST2RT_TypeDef command(uint32_t packageWord)
{
    return nodeTran_ST2RT_TypeDef(sendToNode::make(sendToNode::KindNodeControl, sendToNode::CmdClose, packageWord));
}

struct AckCase
{
    const char *name;
    int policy;
    int k;
    uint64_t commandFrames; // 0: sent every cycle, never acknowledged
};

class Acknowledgement : public SimBusFixture, public testing::WithParamInterface<AckCase>
{
};

// A command travels in place of the poll until the router answers 't',1.
TEST_P(Acknowledgement, CommandRepeatsUntilAcknowledged)
{
    const AckCase c = GetParam();
    const int id = addRouter(5);
    usbsim_set_idle(id, USBSIM_IDLE_EMPTY);
    usbsim_set_ack(id, c.policy, c.k);
    Harness h(openRouter(5));
    // Handed over before the start, so the very first OUT frame carries the command and the totals
    // below are exact.
    EXPECT_EQ(h.worker->onSend2Node(command(0x53E)), 0);
    h.worker->start();
    ASSERT_TRUE(usbsim_wait_in_total(id, 30, 30000));
    h.stop();
    if (c.commandFrames) {
        EXPECT_EQ(usbsim_command_total(id), c.commandFrames);
        // Index 0 is the latest OUT frame. Once the command is acknowledged, the poll must have
        // taken its place again.
        uint8_t last[512];
        ASSERT_EQ(usbsim_out_frame(id, 0, last), 0);
        EXPECT_EQ(last[0], 'p');
    } else {
        // A loose lower bound for 30 reads, enough to tell constant repetition from a command
        // given up after a few tries.
        EXPECT_GE(usbsim_command_total(id), 20u);
    }
    usbsim_command sent;
    ASSERT_EQ(usbsim_last_command(id, &sent), 0);
    EXPECT_EQ(sent.package_word, 0x53Eu);
    EXPECT_EQ(sent.command, 0x03);
}

// With three as the count, the third command frame is the one acknowledged, so three are sent. A
// refusal leaves the command pending just as silence does.
INSTANTIATE_TEST_SUITE_P(USBReadWorkerTest, Acknowledgement,
                         testing::Values(AckCase{"AtOnce", USBSIM_ACK_NOW, 1, 1},
                                         AckCase{"AfterThreePolls", USBSIM_ACK_AFTER_K, 3, 3},
                                         AckCase{"Never", USBSIM_ACK_NEVER, 1, 0},
                                         AckCase{"RefusedWithZero", USBSIM_ACK_REFUSE, 1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// A command handed over while the router is acknowledging the previous one is not lost.
TEST_F(USBReadWorkerTest, AcknowledgementClearsOnlyTheCommandSentInItsCycle)
{
    const int id = addRouter(5);
    usbsim_set_idle(id, USBSIM_IDLE_EMPTY);
    Harness h(openRouter(5));
    // The hook is a plain function with a user pointer, so the worker and the once-only flag
    // travel in this struct.
    struct Replace
    {
        USBReadWorker *worker;
        std::atomic<bool> done{false};
    } replace{h.worker};
    // Runs on the worker thread between the OUT frame that carries the first command and the IN
    // transfer that acknowledges it.
    usbsim_set_out_hook(
        [](int, const uint8_t *frame, int, void *user) {
            auto *r = static_cast<Replace *>(user);
            // Byte 8 is the low byte of the package word: 01 for 0x701 and 02 for 0x702. Only the
            // first command triggers the replacement.
            if (frame[0] == 's' && frame[8] == 0x01 && !r->done.exchange(true))
                r->worker->onSend2Node(command(0x702));
        },
        &replace);
    h.worker->onSend2Node(command(0x701));
    h.worker->start();
    ASSERT_TRUE(usbsim_wait_in_total(id, 20, 30000));
    h.stop();
    // Removed after the worker has stopped and before `replace` goes out of scope, since the hook
    // holds a pointer to it.
    usbsim_set_out_hook(nullptr, nullptr);
    // One frame for each command. If the acknowledgement of 0x701 cleared whatever was pending,
    // 0x702 would never be sent and the total would be 1.
    EXPECT_EQ(usbsim_command_total(id), 2u);
    usbsim_command sent;
    ASSERT_EQ(usbsim_last_command(id, &sent), 0);
    EXPECT_EQ(sent.package_word, 0x702u);
}

} // namespace
