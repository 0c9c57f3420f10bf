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
    QByteArray errors;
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
    run.errors = p.readAllStandardError();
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
    const MonitorRun run = runMonitor("router bus=1 port=1 address=5 suit=7 rate=50 battery=77 quat=0.5,0.5,-0.5,0.5\n"
                                      "plate bus=1 port=2 address=6\n",
                                      {"--seconds", "3", "--frames"});
    EXPECT_EQ(run.exitCode, 0);
    int suits = 0, fullyLinked = 0, frames = 0;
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
        } else if (o["event"] == "frame") {
            ++frames;
            EXPECT_EQ(o["quat"].toArray(), (QJsonArray{0.5, 0.5, -0.5, 0.5}));
        } else {
            ADD_FAILURE() << "unexpected event " << o["event"].toString().toStdString();
        }
    }
    EXPECT_EQ(suits, 1);
    EXPECT_GE(fullyLinked, 1);
    EXPECT_GT(frames, 17);
}

// A scripted re-plug: the router goes, another comes on the same port, the suit stays one.
TEST(DvusbMonitorTest, ScriptedReplugKeepsOneSuit)
{
    const MonitorRun run = runMonitor("router bus=1 port=1 address=5 suit=7 rate=50 unplug_after_ms=400\n"
                                      "router bus=1 port=1 address=6 suit=7 rate=50 plug_after_ms=600\n",
                                      {"--seconds", "2"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(), [](const QJsonObject& o) { return o["event"] == "suit"; }),
              1);
    EXPECT_TRUE(run.errors.contains("Detect Device Change, erase device:DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 01 05"));
    EXPECT_TRUE(run.errors.contains("Create and start Thread for USB of :<REFCNT 1, BUS 01, PORT 01, DEVICE 06>"));
}

TEST(DvusbMonitorTest, BadScriptIsReportedAndLeavesTheBusEmpty)
{
    const MonitorRun run = runMonitor("router bus=1 port=1 address=5 suit=7\nroutr bus=1\n", {"--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_TRUE(run.errors.contains(":2: unknown item 'routr'")) << run.errors.constData();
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
