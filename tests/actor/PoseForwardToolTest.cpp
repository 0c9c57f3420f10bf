// The pose-forward tool against a simulated router: switch datagram, pose datagrams of the
// suit, switch datagram again at the end, all received on 127.0.0.1.

#include "LoopbackReceiver.h"
#include "TestPaths.h"

#include "actor/PoseDatagram.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

TEST(PoseForwardTool, ForwardsTheSimulatedSuitBetweenTwoSwitches)
{
    LoopbackReceiver receiver;
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&file) << "[NetUDP]\nAddressList=" << receiver.target() << ";\n[TransUDP]\nEuler=false\n";
    }
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USBSIM_SCRIPT"),
               testpaths::sourceDir() + QStringLiteral("/tools/usbsim/simulated-suit.usbsim"));
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(testpaths::runDir());
    tool.start(QStringLiteral(POSE_FORWARD), {QStringLiteral("--seconds"), QStringLiteral("1"),
                                              QStringLiteral("--config"), config});
    ASSERT_TRUE(tool.waitForFinished(15000)) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QList<QByteArray> all = receiver.settle(200);
    ASSERT_GE(all.size(), 3);
    EXPECT_EQ(all.first(), QByteArray::fromHex("01000000"));
    EXPECT_EQ(all.last(), QByteArray::fromHex("01000000"));
    for (int i = 1; i + 1 < all.size(); ++i) {
        pose::Datagram d;
        std::string error;
        ASSERT_TRUE(pose::read(reinterpret_cast<const uint8_t *>(all[i].constData()), size_t(all[i].size()), d, error))
            << error;
        EXPECT_EQ(d.suit, 7u);
        EXPECT_EQ(d.name, "Actor7(Live)");
        EXPECT_EQ(all[i].size(), 128 + 23 * (12 + 8)) << "positions and quaternions, no Euler angles";
    }
}

} // namespace
