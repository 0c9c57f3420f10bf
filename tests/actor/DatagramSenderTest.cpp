// The forwarder's sending seen through its calls to the C library: this test program puts its
// own send() in front of the C library's, writes down which thread made each call and what it
// sent, and can hold the calls of other threads back, as targets slower to reach than the poses
// come would.

#include "LoopbackReceiver.h"

#include "actor/DatagramSender.h"
#include "actor/UdpSocket.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Call
{
    std::thread::id thread;
    QByteArray bytes;
};

std::mutex callsMutex;
std::condition_variable callsChanged;
std::vector<Call> calls;
bool holding = false;
std::thread::id testThread;

} // namespace

extern "C" ssize_t send(int fd, const void *data, size_t length, int flags)
{
    {
        std::unique_lock<std::mutex> lock(callsMutex);
        calls.push_back({std::this_thread::get_id(), QByteArray(static_cast<const char *>(data), int(length))});
        callsChanged.notify_all();
        // The test's own thread is never held: a send made there is a failure to report, not wait on.
        callsChanged.wait(lock, [] { return !holding || std::this_thread::get_id() == testThread; });
    }
    static const auto real = reinterpret_cast<ssize_t (*)(int, const void *, size_t, int)>(::dlsym(RTLD_NEXT, "send"));
    return real(fd, data, length, flags);
}

namespace {

class DatagramSending : public ::testing::Test
{
protected:
    DatagramSending()
    {
        const std::lock_guard<std::mutex> lock(callsMutex);
        calls.clear();
        holding = false;
        testThread = std::this_thread::get_id();
    }
    ~DatagramSending() override { hold(false); }

    static void hold(bool held)
    {
        {
            const std::lock_guard<std::mutex> lock(callsMutex);
            holding = held;
        }
        callsChanged.notify_all();
    }
    static bool waitForCalls(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(callsMutex);
        return callsChanged.wait_for(lock, std::chrono::seconds(5), [count] { return calls.size() >= count; });
    }

    QString settingsWith(const QList<LoopbackReceiver *> &receivers)
    {
        QStringList targets;
        for (LoopbackReceiver *receiver : receivers)
            targets << receiver->target();
        const QString path = dir.filePath("config.ini");
        QSettings(path, QSettings::IniFormat).setValue("NetUDP/AddressList", targets.join(';') + ';');
        return path;
    }

    static QByteArray numbered(std::uint32_t n) { return QByteArray(reinterpret_cast<const char *>(&n), sizeof n); }

    QTemporaryDir dir;
    const QByteArray on = QByteArray::fromHex("01000000");
};

// However many targets there are, the thread that poses only hands the datagram over: every
// send is made by another thread, in the order the datagrams were handed over, to every target.
TEST_F(DatagramSending, PosesLeaveFromAThreadOfTheirOwnInOrder)
{
    LoopbackReceiver first, second, third;
    UdpSocket forwarder(settingsWith({&first, &second, &third}));
    forwarder.sendSwitchPacket();
    forwarder.enabled = true;
    QList<QByteArray> expected{on};
    // No more than wait at once, so that none gives way.
    for (std::uint32_t n = 100; n < 100 + DatagramSender::waitingPoses; ++n) {
        forwarder.sendData(numbered(n).constData(), 4);
        expected << numbered(n);
    }
    forwarder.sendSwitchPacket();
    expected << on;

    for (LoopbackReceiver *receiver : {&first, &second, &third})
        EXPECT_EQ(receiver->receive(expected.size()), expected);
    const std::lock_guard<std::mutex> lock(callsMutex);
    ASSERT_EQ(calls.size(), 3u * std::size_t(expected.size()));
    for (const Call &call : calls)
        EXPECT_NE(call.thread, testThread) << "a datagram was sent on the posing thread";
}

// Targets slower to reach than the poses come: the newest poses wait, the oldest waiting ones
// give way, and a switch datagram is never dropped.
TEST_F(DatagramSending, SlowTargetsDropTheOldestWaitingPosesNeverASwitch)
{
    LoopbackReceiver receiver;
    UdpSocket forwarder(settingsWith({&receiver}));
    hold(true);
    forwarder.sendSwitchPacket();
    ASSERT_TRUE(waitForCalls(1)) << "the switch was not sent";
    forwarder.enabled = true;
    const std::uint32_t handedOver = 300;
    for (std::uint32_t n = 100; n < handedOver; ++n)
        forwarder.sendData(numbered(n).constData(), 4); // returns while the switch is held
    forwarder.sendSwitchPacket();
    hold(false);

    QList<QByteArray> expected{on};
    for (std::uint32_t n = handedOver - std::uint32_t(DatagramSender::waitingPoses); n < handedOver; ++n)
        expected << numbered(n);
    expected << on;
    EXPECT_EQ(receiver.receive(expected.size()), expected);
}

// Slow targets and one actor whose poses come fast: it keeps only its newest few waiting, so the
// poses of the other actors, handed over before them, still leave.
TEST_F(DatagramSending, SlowTargetsLetNoActorCrowdOutTheOthers)
{
    LoopbackReceiver receiver;
    UdpSocket forwarder(settingsWith({&receiver}));
    hold(true);
    forwarder.sendSwitchPacket();
    ASSERT_TRUE(waitForCalls(1)) << "the switch was not sent";
    forwarder.enabled = true;
    // The pose header as far as the frame: type, name length, name, suit, 0, frame.
    const auto poseOf = [](char actor, std::uint32_t frame) {
        QByteArray datagram = QByteArray::fromHex("eb0302") + QByteArray("A") + actor;
        const std::uint32_t suit = std::uint32_t(actor);
        datagram += QByteArray(reinterpret_cast<const char *>(&suit), 4) + '\0';
        return datagram + QByteArray(reinterpret_cast<const char *>(&frame), 4);
    };
    const auto send = [&](const QByteArray &datagram) {
        forwarder.sendData(datagram.constData(), uint16_t(datagram.size()));
    };
    const char others[] = "bcdefghijkl";
    for (const char *actor = others; *actor; ++actor)
        send(poseOf(*actor, 1));
    const std::uint32_t busyFrames = 100;
    for (std::uint32_t frame = 1; frame <= busyFrames; ++frame)
        send(poseOf('a', frame));
    forwarder.sendSwitchPacket();
    hold(false);

    QList<QByteArray> expected{on};
    for (const char *actor = others; *actor; ++actor)
        expected << poseOf(*actor, 1);
    for (std::uint32_t frame = busyFrames - std::uint32_t(DatagramSender::waitingPosesOfAnActor) + 1;
         frame <= busyFrames; ++frame)
        expected << poseOf('a', frame);
    expected << on;
    EXPECT_EQ(receiver.receive(expected.size()), expected);
}

} // namespace
