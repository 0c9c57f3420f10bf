// Standard output is a pipe nobody reads while 16 suits stream through the live road: the read
// threads print a delay line with every frame and the library its own lines, yet no read
// thread may wait for the output, so every suit keeps delivering frames.

#include "TestPaths.h"
#include "TestRig.h"
#include "UsbSim.h"

#include "actor/LiveActorSet.h"
#include "device/dvusb.h"
#include "platform/TickCount.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int suitCount = 16;
constexpr uint32_t firstSuit = 100;

std::array<std::atomic<uint64_t>, suitCount> frames{};

// Every reading is a millisecond later than the one before, so every frame is handled "late".
uint64_t slowingClock()
{
    static std::atomic<uint64_t> now{1000000};
    return now++;
}

// Standard output goes to a pipe that nobody reads until unstick().
class StuckOutput
{
public:
    StuckOutput()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        if (pipe(m_pipe) == 0)
            dup2(m_pipe[1], STDOUT_FILENO);
    }
    ~StuckOutput() { unstick(); }
    // Standard output back; whatever still writes to the pipe fails instead of waiting.
    void unstick()
    {
        if (m_saved < 0)
            return;
        m_oldHandler = std::signal(SIGPIPE, SIG_IGN);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        close(m_pipe[1]);
        close(m_pipe[0]);
        m_saved = -1;
    }
    void restoreSignal() { std::signal(SIGPIPE, m_oldHandler); }

private:
    int m_saved = -1;
    int m_pipe[2] = {-1, -1};
    void (*m_oldHandler)(int) = SIG_DFL;
};

TEST(StalledOutput, SixteenSuitsKeepDeliveringFramesFor30Seconds)
{
    usbsim_reset();
    for (int i = 0; i < suitCount; ++i) {
        const int id = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, uint8_t(i + 1), uint8_t(i + 1));
        ASSERT_GE(id, 0);
        usbsim_suit suit;
        usbsim_default_suit(&suit, firstSuit + uint32_t(i), 10);
        ASSERT_EQ(usbsim_set_suit(id, &suit), 0);
    }
    TickCount::setSource(&slowingClock);

    // Nothing goes to gtest's output until the pipe is unstuck: a report would wait too.
    std::vector<std::string> stalls;
    size_t actorCount = 0;
    StuckOutput output;
    {
        auto usb = std::make_unique<dvusb>();
        QObject::connect(
            usb.get(), &dvusb::newSuitCreated, usb.get(),
            [&usb](MotionCaptureSuit_Property, uint32_t n) {
                QObject::connect(
                    usb->getMotionCaptureSuit(n), &MotionCaptureSuit::newDatafromSuit, usb.get(),
                    [](const SensorFrame &f) { ++frames.at(f.suitNumber() - firstSuit); }, Qt::DirectConnection);
            },
            Qt::DirectConnection);
        LiveActorSet actors(*usb, *testrig::buildTemplate(),
                            testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"),
                            ActorPublishers());
        usb->initUSB();

        // Every suit must gain frames in every 5 s stretch of the 30 s.
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        std::array<uint64_t, suitCount> atCheck{};
        unsigned frame = 0;
        for (int check = 1; check <= 6; ++check) {
            while (Clock::now() - start < std::chrono::seconds(5 * check)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                actors.updateAll(++frame);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            for (int i = 0; i < suitCount; ++i) {
                const uint64_t now = frames[i].load();
                if (now == atCheck[i])
                    stalls.push_back("suit " + std::to_string(firstSuit + i) + " delivered nothing in second "
                                     + std::to_string(5 * (check - 1)) + " to " + std::to_string(5 * check));
                atCheck[i] = now;
            }
        }
        actorCount = actors.size();
        output.unstick(); // a read thread stuck in the output is freed, so the library can stop
        usb.reset();      // the read threads stop before the actors go
    }
    output.restoreSignal();
    TickCount::setSource(nullptr);
    usbsim_reset();

    EXPECT_EQ(actorCount, size_t(suitCount));
    EXPECT_TRUE(stalls.empty()) << stalls.size() << " stalls, the first: " << stalls.front();
}

} // namespace
