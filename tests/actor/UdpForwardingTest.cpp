#include "LoopbackReceiver.h"

#include "actor/NetAddress.h"
#include "actor/UdpSocket.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct AddressCase
{
    const char *text;
    bool accepted;
    const char *address; // when accepted
    uint16_t port;
};

class NetAddressParse : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(NetAddressParse, AcceptsOnlyDottedIpv4WithAUsablePort)
{
    const AddressCase &c = GetParam();
    NetAddress target;
    target.address = QHostAddress(QStringLiteral("10.9.8.7"));
    target.port = 4242;
    ASSERT_EQ(target.parse(QString::fromUtf8(c.text)), c.accepted) << c.text;
    if (c.accepted) {
        EXPECT_EQ(target.address, QHostAddress(QString::fromLatin1(c.address)));
        EXPECT_EQ(target.port, c.port);
    } else {
        // A rejected text leaves the record as it was.
        EXPECT_EQ(target.address, QHostAddress(QStringLiteral("10.9.8.7")));
        EXPECT_EQ(target.port, 4242);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NetAddressParse,
    ::testing::Values(AddressCase{"127.0.0.1:5001", true, "127.0.0.1", 5001},
                      AddressCase{"192.168.1.20:65535", true, "192.168.1.20", 65535},
                      AddressCase{"10.0.0.1:10", true, "10.0.0.1", 10},
                      AddressCase{" 127.0.0.1:5001 ", true, "127.0.0.1", 5001},
                      AddressCase{"127.0.0.1:7", false, "", 0},      // one-digit port
                      AddressCase{"127.0.0.1:65536", false, "", 0},  // would wrap to 0
                      AddressCase{"127.0.0.1:70000", false, "", 0},  // would wrap to 4464
                      AddressCase{"127.0.0.1:00", false, "", 0},
                      AddressCase{"localhost:5001", false, "", 0},
                      AddressCase{"300.1.1.1:5001", false, "", 0},
                      AddressCase{"x127.0.0.1:5001", false, "", 0},  // text around the match
                      AddressCase{"127.0.0.1:5001x", false, "", 0},
                      AddressCase{"", false, "", 0}));

struct ListCase
{
    const char *list;
    std::vector<uint16_t> ports;
};

class AddressListParse : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(AddressListParse, KeepsTheValidEntriesInOrder)
{
    const QList<NetAddress> targets = UdpSocket::parseAddressList(QString::fromLatin1(GetParam().list));
    std::vector<uint16_t> ports;
    for (const NetAddress &t : targets)
        ports.push_back(t.port);
    EXPECT_EQ(ports, GetParam().ports);
}

INSTANTIATE_TEST_SUITE_P(Table, AddressListParse,
    ::testing::Values(ListCase{"127.0.0.1:5001;127.0.0.1:5002;", {5001, 5002}},
                      ListCase{"127.0.0.1:5001;host.example:5002;", {5001}},
                      ListCase{"127.0.0.1:5;127.0.0.1:5003", {5003}},
                      ListCase{"127.0.0.1:99999;;127.0.0.1:6000;", {6000}},
                      ListCase{"", {}}));

QString writeSettings(const QTemporaryDir &dir, const QList<QPair<QString, QString>> &values)
{
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QSettings settings(path, QSettings::IniFormat);
    for (const auto &kv : values)
        settings.setValue(kv.first, kv.second);
    settings.sync();
    return path;
}

TEST(UdpSocketSettings, ReadsRulesAxisOrderAndTargets)
{
    QTemporaryDir dir;
    struct Case
    {
        QList<QPair<QString, QString>> values;
        bool quat, euler, boneLen;
        int axisOrder;
        int targets;
    };
    const Case cases[] = {
        {{}, true, true, true, 0, 0},
        {{{"TransUDP/Quat", "false"}, {"TransUDP/Euler", "0"}, {"TransUDP/AxisOrder", "ZYX"}}, false, false, true, 5, 0},
        {{{"TransUDP/AxisOrder", "YZX"}, {"TransUDP/BoneLen", "false"}}, true, true, false, 3, 0},
        {{{"TransUDP/AxisOrder", "xyz"}, {"NetUDP/AddressList", "127.0.0.1:5001;1.2.3.4:80;"}}, true, true, true, 0, 2},
    };
    for (const Case &c : cases) {
        QFile::remove(dir.filePath(QStringLiteral("config.ini")));
        UdpSocket forwarder(writeSettings(dir, c.values));
        EXPECT_EQ(forwarder.sendQuat, c.quat);
        EXPECT_EQ(forwarder.sendEuler, c.euler);
        EXPECT_EQ(forwarder.sendBoneLen, c.boneLen);
        EXPECT_EQ(forwarder.axisOrder, c.axisOrder);
        EXPECT_EQ(forwarder.targets.size(), c.targets);
        EXPECT_FALSE(forwarder.enabled) << "forwarding always starts off";
    }
}

TEST(UdpSocketSend, SwitchDatagramAtEachToggleAndFramesOnlyWhileOn)
{
    LoopbackReceiver first, second;
    QTemporaryDir dir;
    UdpSocket forwarder(writeSettings(dir, {{"NetUDP/AddressList", first.target() + ";" + second.target() + ";"}}));
    ASSERT_EQ(forwarder.targets.size(), 2);

    const char frame[] = "pose";
    forwarder.sendData(frame, 4); // off: dropped
    forwarder.sendSwitchPacket();
    forwarder.enabled = true;
    forwarder.sendData(frame, 4);
    forwarder.sendSwitchPacket();
    forwarder.enabled = false;
    forwarder.sendData(frame, 4); // off again: dropped

    const QByteArray on = QByteArray::fromHex("01000000");
    const QList<QByteArray> expected{on, QByteArray("pose"), on};
    EXPECT_EQ(first.receive(3), expected);
    EXPECT_EQ(second.receive(3), expected);
    EXPECT_EQ(first.settle(), expected) << "nothing after the second switch";
}

} // namespace
