// dvusb-monitor end to end: a separate process on a scripted simulated bus.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct MonitorRun
{
    int exitCode = -1;
    std::vector<QJsonObject> lines;
};

MonitorRun runMonitor(const QByteArray& script, const QStringList& args)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QFile file(dir.filePath("bus.usbsim"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("USBSIM_SCRIPT", file.fileName());
    p.setProcessEnvironment(env);
    p.start(DVUSB_MONITOR, args);
    EXPECT_TRUE(p.waitForFinished(15000));
    MonitorRun run;
    run.exitCode = p.exitCode();
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        EXPECT_TRUE(doc.isObject()) << line.constData();
        run.lines.push_back(doc.object());
    }
    return run;
}

TEST(DvusbMonitorTest, ListsTheScriptedSuitWithEveryNodeLinked)
{
    const MonitorRun run = runMonitor("router bus=1 port=1 address=5 suit=7 rate=50 battery=77\n"
                               "plate bus=1 port=2 address=6\n",
                               {"--seconds", "3"});
    EXPECT_EQ(run.exitCode, 0);
    int suits = 0, fullyLinked = 0;
    for (const QJsonObject& o : run.lines) {
        if (o["event"] == "suit") {
            ++suits;
            EXPECT_EQ(o["suit"].toInt(), 7);
            EXPECT_EQ(o["kind"].toString(), "DARVETH_K7");
        } else if (o["event"] == "status") {
            const QJsonArray linked = o["linked"].toArray();
            EXPECT_EQ(linked.size(), 17);
            fullyLinked += std::all_of(linked.begin(), linked.end(), [](const QJsonValue& v) { return v.toBool(); });
            EXPECT_EQ(o["battery"].toArray().at(16).toInt(), 77);
        } else {
            ADD_FAILURE() << "unexpected event " << o["event"].toString().toStdString();
        }
    }
    EXPECT_EQ(suits, 1);
    EXPECT_GE(fullyLinked, 1);
}

TEST(DvusbMonitorTest, CalibrateReachesTheSuitsRouter)
{
    const MonitorRun run = runMonitor("router bus=1 port=1 address=5 suit=9 rate=50\n", {"--seconds", "2", "--calibrate", "9"});
    EXPECT_EQ(run.exitCode, 0);
    const auto it = std::find_if(run.lines.begin(), run.lines.end(),
                                 [](const QJsonObject& o) { return o["event"] == "command"; });
    ASSERT_NE(it, run.lines.end());
    EXPECT_EQ((*it)["result"].toInt(), 0);
}

TEST(DvusbMonitorTest, RejectsABadSuitNumber)
{
    EXPECT_EQ(runMonitor("", {"--close-all", "seven"}).exitCode, 2);
}

} // namespace
