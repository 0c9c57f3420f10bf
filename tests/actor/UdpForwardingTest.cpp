/*
 * Checks how forwarding targets are read from text and from a settings file, and which datagrams
 * then reach them. The tests climb from one address to a list, to a whole config.ini in a
 * temporary directory, and to sends between sockets on this machine. A UdpSocket takes its rules
 * and targets from the file path it is built with, while `enabled` is switched by the test. UDP
 * reports no delivery, so the send tests wait for a datagram they know must come.
 */
#include "LoopbackReceiver.h"
#include "TestPaths.h"

#include "actor/NetAddress.h"
#include "actor/UdpSocket.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One text and what parse() must make of it. For a refused text the address and port are not
// looked at.
struct AddressCase
{
    const char *text;
    bool accepted;
    const char *address; // when accepted
    uint16_t port;
};

// The quotes make an empty text and outer blanks visible in a report.
void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class NetAddressParse : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(NetAddressParse, AcceptsOnlyDottedIpv4WithAUsablePort)
{
    const AddressCase &c = GetParam();
    NetAddress target;
    // No row of the table uses this address or port, so a refused text that changed even one of
    // them is noticed.
    target.address = QHostAddress(QStringLiteral("10.9.8.7"));
    target.port = 4242;
    testing::internal::CaptureStdout();
    const bool accepted = target.parse(QString::fromUtf8(c.text));
    // The capture ends before the first check, because a failure reported while it runs would be
    // swallowed with the rest.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(accepted, c.accepted) << c.text;
    // An empty text is refused as well, but no warning is asked for. For the others only the start
    // of the output is compared, so a reason may follow "skipped".
    if (!c.accepted && *c.text != '\0') {
        EXPECT_EQ(printed.rfind(std::string("[WARN]UDP target \"") + c.text + "\" skipped", 0), 0u) << printed;
    }
    if (c.accepted) {
        EXPECT_EQ(target.address, QHostAddress(QString::fromLatin1(c.address)));
        EXPECT_EQ(target.port, c.port);
    } else {
        // A rejected text leaves the record as it was.
        EXPECT_EQ(target.address, QHostAddress(QStringLiteral("10.9.8.7")));
        EXPECT_EQ(target.port, 4242);
    }
}

// The accepted ports run from 10 to 65535. "00" has the two digits that "7" lacks and is still
// refused, as port 0 cannot be sent to. Blanks around the text are allowed, other characters are
// not.
INSTANTIATE_TEST_SUITE_P(Table, NetAddressParse,
                         ::testing::Values(AddressCase{"127.0.0.1:5001", true, "127.0.0.1", 5001},
                                           AddressCase{"192.168.1.20:65535", true, "192.168.1.20", 65535},
                                           AddressCase{"10.0.0.1:10", true, "10.0.0.1", 10},
                                           AddressCase{" 127.0.0.1:5001 ", true, "127.0.0.1", 5001},
                                           AddressCase{"127.0.0.1:7", false, "", 0},     // one-digit port
                                           AddressCase{"127.0.0.1:65536", false, "", 0}, // would wrap to 0
                                           AddressCase{"127.0.0.1:70000", false, "", 0}, // would wrap to 4464
                                           AddressCase{"127.0.0.1:00", false, "", 0},
                                           AddressCase{"localhost:5001", false, "", 0},
                                           AddressCase{"300.1.1.1:5001", false, "", 0},
                                           AddressCase{"x127.0.0.1:5001", false, "", 0}, // text around the match
                                           AddressCase{"127.0.0.1:5001x", false, "", 0},
                                           AddressCase{"127.0.0.1:5001:7000", false, "", 0},
                                           AddressCase{"", false, "", 0}));

// Only ports are compared, so the entries of a list need different ones to be told apart.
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

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, AddressListParse,
    ::testing::Values(ListCase{"127.0.0.1:5001;127.0.0.1:5002;", {5001, 5002}},
                      ListCase{"127.0.0.1:5001;host.example:5002;", {5001}},
                      ListCase{"127.0.0.1:5;127.0.0.1:5003", {5003}},
                      ListCase{"127.0.0.1:99999;;127.0.0.1:6000;", {6000}},
                      ListCase{"", {}}));
// clang-format on

QString writeSettings(const QTemporaryDir &dir, const QList<QPair<QString, QString>> &values)
{
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // QSettings puts quotes around a value with a ";" in it, so a list written here is always
    // quoted. The unquoted form needs a file written by hand, as HandWrittenAddressList does.
    QSettings settings(path, QSettings::IniFormat);
    for (const auto &kv : values)
        settings.setValue(kv.first, kv.second);
    // Puts the values on disk before the path is handed to a reader.
    settings.sync();
    return path;
}

// The row holds the raw line, key included, so it can vary quotes and blanks or comment the whole
// line out.
struct HandWrittenCase
{
    const char *line; // the line of section [NetUDP]
    std::vector<uint16_t> ports;
};

void PrintTo(const HandWrittenCase &c, std::ostream *os)
{
    *os << c.line;
}

class HandWrittenAddressList : public ::testing::TestWithParam<HandWrittenCase>
{
};

// A list typed into the file reaches every target, quoted or not: the settings library alone
// would take the first unquoted ";" for the start of a comment.
TEST_P(HandWrittenAddressList, ReachesEveryTarget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        // The line stands between another section and another key, so the reader must find the
        // right section and stop at the end of the line.
        file.write(QByteArray("[TransUDP]\nQuat=true\n\n[NetUDP]\n") + GetParam().line + "\nisBrodcast=true\n");
    }
    // Skipped entries print warnings. They are kept out of the test output and not checked here.
    testing::internal::CaptureStdout();
    const UdpSocket forwarder(path);
    testing::internal::GetCapturedStdout();
    std::vector<uint16_t> ports;
    for (const NetAddress &t : forwarder.targets())
        ports.push_back(t.port);
    // An address with two ports drops out between its neighbours, leaving 40123 and 40125. A comma
    // does not separate: the two addresses around it form one entry with text after its port, so
    // no target is left.
    EXPECT_EQ(ports, GetParam().ports) << GetParam().line;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, HandWrittenAddressList,
    ::testing::Values(HandWrittenCase{"AddressList=127.0.0.1:40123;127.0.0.1:40124;", {40123, 40124}},
                      HandWrittenCase{"AddressList=\"127.0.0.1:40123;127.0.0.1:40124;\"", {40123, 40124}},
                      HandWrittenCase{"AddressList = 127.0.0.1:40123 ; 127.0.0.1:40124", {40123, 40124}},
                      HandWrittenCase{"AddressList=127.0.0.1:40123;127.0.0.1:5001:7000;10.0.0.2:40125", {40123, 40125}},
                      HandWrittenCase{"AddressList=127.0.0.1:40123, 127.0.0.1:40124", {}},
                      HandWrittenCase{"; AddressList=127.0.0.1:40123;", {}},
                      HandWrittenCase{"AddressList=", {}}));
// clang-format on

// The shipped settings file writes its list the way the settings library reads it whole.
TEST(UdpSocketSettings, ShippedFileQuotesItsAddressList)
{
    const QString shipped = testpaths::sourceDir() + QStringLiteral("/resources/config.ini");
    ASSERT_TRUE(QFile::exists(shipped));
    const QString list =
        QSettings(shipped, QSettings::IniFormat).value(QStringLiteral("NetUDP/AddressList")).toString();
    // Plain QSettings reads the list whole only when it is quoted, so the two readings differ once
    // the quotes are lost.
    EXPECT_EQ(list, UdpSocket::readAddressList(shipped));
    // Holds only if every entry is valid and ends in ";": two targets need two of them. An empty
    // list would pass with 0 on both sides, hence the check after it.
    EXPECT_EQ(UdpSocket::parseAddressList(list).size(), list.count(QLatin1Char(';'))) << list.toStdString();
    EXPECT_FALSE(list.isEmpty());
}

TEST(UdpSocketSettings, ReadsRulesAxisOrderAndTargets)
{
    QTemporaryDir dir;
    struct Case
    {
        // Keys left out of a row must take their defaults; the first row sets none at all.
        QList<QPair<QString, QString>> values;
        bool quat, euler, boneLen;
        int axisOrder;
        int targets;
    };
    // Both "false" and "0" turn a rule off. ZYX gives 5 and YZX gives 3, while lower-case "xyz"
    // gives 0, the same as no axis order at all.
    const Case cases[] = {
        // clang-format off
        {{}, true, true, true, 0, 0},
        {{{"TransUDP/Quat", "false"}, {"TransUDP/Euler", "0"}, {"TransUDP/AxisOrder", "ZYX"}}, false, false, true, 5, 0},
        {{{"TransUDP/AxisOrder", "YZX"}, {"TransUDP/BoneLen", "false"}}, true, true, false, 3, 0},
        {{{"TransUDP/AxisOrder", "xyz"}, {"NetUDP/AddressList", "127.0.0.1:5001;1.2.3.4:80;"}}, true, true, true, 0, 2},
        // clang-format on
    };
    for (const Case &c : cases) {
        // QSettings adds to a file that exists, so without this a Quat=false from one row would
        // still hold in the next.
        QFile::remove(dir.filePath(QStringLiteral("config.ini")));
        UdpSocket forwarder(writeSettings(dir, c.values));
        EXPECT_EQ(forwarder.sendQuat, c.quat);
        EXPECT_EQ(forwarder.sendEuler, c.euler);
        EXPECT_EQ(forwarder.sendBoneLen, c.boneLen);
        EXPECT_EQ(forwarder.axisOrder, c.axisOrder);
        EXPECT_EQ(forwarder.targets().size(), c.targets);
        EXPECT_FALSE(forwarder.enabled) << "forwarding always starts off";
    }
}

TEST(UdpSocketSend, SwitchDatagramAtEachToggleAndFramesOnlyWhileOn)
{
    LoopbackReceiver first, second;
    QTemporaryDir dir;
    UdpSocket forwarder(writeSettings(dir, {{"NetUDP/AddressList", first.target() + ";" + second.target() + ";"}}));
    ASSERT_EQ(forwarder.targets().size(), 2);

    // The array has five bytes with its closing zero. The length 4 in the calls keeps that byte
    // out of the datagram.
    const char frame[] = "pose";
    forwarder.sendData(frame, 4); // off: dropped
    // Sent while forwarding is still off: switch datagrams go out whatever `enabled` says.
    forwarder.sendSwitchPacket();
    forwarder.enabled = true;
    forwarder.sendData(frame, 4);
    forwarder.sendSwitchPacket();
    forwarder.enabled = false;
    forwarder.sendData(frame, 4); // off again: dropped

    forwarder.sendSwitchPacket(); // a last switch: whatever was sent before it has arrived with it

    const QByteArray on = QByteArray::fromHex("01000000");
    // One frame and three switches, in sending order. A frame that was not dropped would put
    // another "pose" before or after them, and switching off sends the same four bytes as
    // switching on.
    const QList<QByteArray> expected{on, QByteArray("pose"), on, on};
    EXPECT_EQ(first.receive(4), expected);
    EXPECT_EQ(second.receive(4), expected);
}

// Each target keeps a socket of its own: setting new targets sends to them alone.
TEST(UdpSocketSend, NewTargetsReplaceTheOld)
{
    LoopbackReceiver first, second;
    QTemporaryDir dir;
    UdpSocket forwarder(writeSettings(dir, {{"NetUDP/AddressList", first.target() + ";"}}));
    forwarder.enabled = true;
    forwarder.sendData("one", 3);
    // From here on the first receiver must get nothing, until the next call names it again.
    forwarder.setTargets(UdpSocket::parseAddressList(second.target()));
    forwarder.sendData("two", 3);
    forwarder.setTargets(UdpSocket::parseAddressList(first.target() + ";" + second.target()));
    // Goes to both receivers as an end mark: a "two" wrongly sent to the first would be found
    // ahead of it.
    forwarder.sendSwitchPacket();

    const QByteArray on = QByteArray::fromHex("01000000");
    EXPECT_EQ(first.receivedBefore(on), QList<QByteArray>{QByteArray("one")});
    EXPECT_EQ(second.receivedBefore(on), QList<QByteArray>{QByteArray("two")});
}

// A datagram sent while nobody listened on the target's port draws a refusal, which the system
// reports to the next send on that socket instead of sending it: the receiver that starts
// listening meanwhile still gets that next datagram.
TEST(UdpSocketSend, AReceiverStartedLateGetsTheNextDatagram)
{
    uint16_t port = 0;
    {
        // Binding to port 0 lets the system choose a free port. The probe closes with this block,
        // which leaves a known port that nobody listens on.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        port = probe.localPort();
    }
    // Listed after the silent target: once the witness has the first datagram, the send to the
    // silent one was made and refused before the late receiver starts.
    QUdpSocket witness;
    ASSERT_TRUE(witness.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QTemporaryDir dir;
    UdpSocket forwarder(writeSettings(
        dir,
        {{"NetUDP/AddressList", QStringLiteral("127.0.0.1:%1;127.0.0.1:%2;").arg(port).arg(witness.localPort())}}));
    forwarder.enabled = true;
    forwarder.sendData("nobody", 6);
    // Without this wait the late receiver might start before the first send was refused, and the
    // test would prove nothing.
    ASSERT_TRUE(witness.waitForReadyRead(2000)) << "the first datagram did not leave";

    QUdpSocket late;
    // Another program can take the port between the probe and this line; that stops the test with
    // its own message.
    ASSERT_TRUE(late.bind(QHostAddress(QHostAddress::LocalHost), port)) << "the port was taken meanwhile";
    forwarder.sendData("pose", 4);
    // The first datagram may still have been on its way when the receiver started.
    QList<QByteArray> received;
    // Ends when "pose" is in, or after 2 seconds without a new datagram, so a lost one fails the
    // test instead of hanging it.
    while (!received.contains("pose") && late.waitForReadyRead(2000)) {
        while (late.hasPendingDatagrams()) {
            // The buffer is sized to the waiting datagram, since readDatagram() drops whatever
            // does not fit.
            QByteArray data(int(late.pendingDatagramSize()), '\0');
            late.readDatagram(data.data(), data.size());
            received << data;
        }
    }
    // Asks only that "pose" is among the datagrams, as "nobody" may or may not have come before
    // it.
    EXPECT_TRUE(received.contains("pose")) << "the datagram after the refusal was lost";
}

} // namespace
