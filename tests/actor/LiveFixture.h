#pragma once

#include "LoopbackReceiver.h"
#include "TestPaths.h"
#include "SensorPackets.h"
#include "TestRig.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/LiveActor.h"
#include "actor/UdpSocket.h"
#include "platform/TickCount.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

// A live actor on the standard connection template with a test clock, forwarding to a
// loopback receiver.
class LiveFixture : public ::testing::Test
{
protected:
    static inline std::atomic<osg::Timer_t> ticks{0};
    static osg::Timer_t tick() { return ticks.load(); }
    static void advance(double seconds)
    {
        ticks += osg::Timer_t(seconds / osg::Timer::instance()->getSecondsPerTick());
    }

    void SetUp() override
    {
        ticks = 1;
        ActorModel::setTickSource(&LiveFixture::tick);
        // Frames are handled at the tick they were stamped: no delay lines.
        TickCount::setSource([] { return uint64_t(1000); });
        forwarder = std::make_unique<UdpSocket>(dir.filePath(QStringLiteral("config.ini")));
        forwarder->targets = UdpSocket::parseAddressList(receiver.target());
        forwarder->enabled = true;
    }

    void TearDown() override
    {
        live.reset();
        TickCount::setSource(nullptr);
        ActorModel::setTickSource(nullptr);
    }

    void makeActor(uint32_t suit, bool started = true)
    {
        QString error;
        live = LiveActor::create(*testrig::buildTemplate(), suit,
                                 testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc"),
                                 publishers(), &error);
        ASSERT_TRUE(live) << error.toStdString();
        if (started)
            live->start();
    }

    // The actor's outputs: the loopback forwarder, and `recorder` when given.
    ActorPublishers publishers(ActorRecorder *recorder = nullptr) const
    {
        return ActorPublishers(nullptr, forwarder.get(), recorder, nullptr);
    }

    // One frame of the whole suit, every node reporting `wxyz`.
    void feedSuit(uint32_t suit, uint16_t counter, const std::array<double, 4> &wxyz)
    {
        for (uint32_t node = 0; node < 17; ++node)
            live->item().onNewUsbData(sensorpackets::longFrame(suit, node, counter, wxyz));
    }

    // Every datagram sent so far: a switch datagram sent last through the forwarder marks the end.
    QList<QByteArray> sentSoFar()
    {
        forwarder->sendSwitchPacket();
        return receiver.receivedBefore(QByteArray::fromHex("01000000"));
    }

    QTemporaryDir dir;
    LoopbackReceiver receiver;
    std::unique_ptr<UdpSocket> forwarder;
    std::unique_ptr<LiveActor> live;
};
