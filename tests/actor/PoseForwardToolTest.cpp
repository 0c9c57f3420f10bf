// The pose-forward tool against a simulated router: switch datagram, pose datagrams of the
// suit, switch datagram again at the end, all received on 127.0.0.1; and the reason it gives
// when a file it needs cannot be used.

#include "LoopbackReceiver.h"
#include "TestPaths.h"

#include "actor/PoseDatagram.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The tool has to send these four bytes as its first and again as its last datagram; whatever
// arrives between the two must read as a pose.
const QByteArray switchDatagram = QByteArray::fromHex("01000000");

// Points the tool at the receiver through AddressList. Euler=false is what the datagram size
// checked below depends on. The file closes when the function returns, so its text is complete
// before the tool is started with the path.
QString writeConfig(const QTemporaryDir &dir, const QString &target)
{
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text))
        QTextStream(&file) << "[NetUDP]\nAddressList=" << target << ";\n[TransUDP]\nEuler=false\n";
    return path;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Environment and working folder are set before start(), because QProcess hands them to the child
// at launch. The script variable goes into a copy of this process's environment, so the tests' own
// environment stays unchanged.
void startTool(QProcess &tool, const QStringList &arguments, bool simulatedSuit)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (simulatedSuit)
        env.insert(QStringLiteral("USBSIM_SCRIPT"),
                   testpaths::sourceDir() + QStringLiteral("/tools/usbsim/simulated-suit.usbsim"));
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(testpaths::runDir());
    tool.start(QStringLiteral(POSE_FORWARD), arguments);
}

TEST(PoseForwardTool, ForwardsTheSimulatedSuitBetweenTwoSwitches)
{
    LoopbackReceiver receiver;
    QTemporaryDir dir;
    QProcess tool;
    startTool(tool, {QStringLiteral("--config"), writeConfig(dir, receiver.target())}, true);

    // Runs until stopped: the switch, then poses once the suit is found.
    QList<QByteArray> all = receiver.receiveUntil([](const QList<QByteArray> &got) { return got.size() >= 3; }, 20000);
    // Three datagrams mean the switch and at least two more, so the tool is stopped while it is
    // forwarding rather than while it still looks for the suit.
    ASSERT_GE(all.size(), 3) << tool.readAllStandardError().toStdString();
    // On Unix this sends SIGTERM, which would count as a CrashExit if the tool left it unhandled.
    // NormalExit with code 0 therefore shows that the tool caught the request and shut down in
    // order.
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(20000)) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    // The closing switch can still be on its way when the process has ended, so the wait goes on
    // until two switches are in the list. The list must also hold what came before the stop, as
    // its first entry has to be the opening switch.
    all = receiver.receiveUntil([](const QList<QByteArray> &got) { return got.count(switchDatagram) >= 2; }, 20000);
    EXPECT_EQ(all.first(), switchDatagram);
    EXPECT_EQ(all.last(), switchDatagram);
    // Leaves out the switches at both ends: of five datagrams, entries 1, 2 and 3 must be poses.
    for (int i = 1; i + 1 < all.size(); ++i) {
        pose::Datagram d;
        std::string error;
        ASSERT_TRUE(pose::read(reinterpret_cast<const uint8_t *>(all[i].constData()), size_t(all[i].size()), d, error))
            << error;
        EXPECT_EQ(d.suit, 7u);
        EXPECT_EQ(d.name, "Actor7(Live)");
        // 128 + 23 * 20 = 588 bytes; Euler angles in the datagram would make it longer.
        EXPECT_EQ(all[i].size(), 128 + 23 * (12 + 8)) << "positions and quaternions, no Euler angles";
    }
}

struct StartCase
{
    const char *what;
    const char *option;   // the option naming the file
    const char *fileName; // the file given to it
    const char *content;  // null: the file does not exist; "/": it is a folder
    const char *reason;   // part of the message on standard error
};

// GoogleTest finds this overload through the argument's namespace and prints the label for a
// failing case instead of the raw bytes of the struct.
void PrintTo(const StartCase &c, std::ostream *os)
{
    *os << c.what;
}

class PoseForwardStart : public testing::TestWithParam<StartCase>
{
};

// A file the tool cannot use stops it at once, named with the reason, before any suit appears.
TEST_P(PoseForwardStart, NamesTheFileItCannotUse)
{
    const StartCase &c = GetParam();
    LoopbackReceiver receiver;
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.fileName));
    // For null content neither branch runs, so the path is passed on although nothing exists
    // there.
    if (c.content != nullptr && QByteArray(c.content) == "/")
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(c.fileName)));
    else if (c.content != nullptr)
        writeFile(dir, QString::fromLatin1(c.fileName), c.content);
    QStringList arguments{QStringLiteral("--seconds"), QStringLiteral("5"), QStringLiteral("--") + c.option, path};
    // A case about another file still gets valid settings, so the run cannot fail on the settings
    // first and report the wrong path.
    if (QByteArray(c.option) != "config")
        arguments << QStringLiteral("--config") << writeConfig(dir, receiver.target());

    QProcess tool;
    startTool(tool, arguments, true);
    // Nobody terminates the tool here: it has to give up and exit on its own within 20 seconds.
    ASSERT_TRUE(tool.waitForFinished(20000));
    const QString error = QString::fromLocal8Bit(tool.readAllStandardError());
    EXPECT_EQ(tool.exitCode(), 1) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PoseForwardStart,
    testing::Values(
        StartCase{"missing settings", "config", "absent.ini", nullptr, "cannot read the settings file"},
        StartCase{"settings that are a folder", "config", "folder.ini", "/", "cannot read the settings file"},
        StartCase{"missing connection", "connection", "absent.mcc", nullptr, "does not exist"},
        StartCase{"malformed connection", "connection", "bad.mcc", "<ModelConnection><connectionList>",
                  "parse file failed"},
        StartCase{"connection without entries", "connection", "empty.mcc", "<ModelConnection/>", "binds no sensor"},
        StartCase{"missing model", "model", "absent.fbx", nullptr, "No such file"},
        StartCase{"model that is no FBX file", "model", "text.fbx", "not an FBX file", "FBX: "}));

} // namespace
