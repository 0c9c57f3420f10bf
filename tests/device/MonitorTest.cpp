// dvusb-monitor end to end: a separate process on a scripted simulated bus. Each test reads
// the monitor's output until what it waits for is there, then stops it as a user would.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

class Monitor
{
public:
    Monitor(const QByteArray &script, const QStringList &args)
    {
        EXPECT_TRUE(m_dir.isValid());
        QFile file(m_dir.filePath("bus.usbsim"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("USBSIM_SCRIPT", file.fileName());
        m_process.setProcessEnvironment(env);
        m_process.start(DVUSB_MONITOR, args);
        EXPECT_TRUE(m_process.waitForStarted(30000));
    }
    ~Monitor()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // Reads the output until `done` holds; false when the monitor ended or 30 s went by first.
    bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            read();
            if (done())
                return true;
            if (m_process.state() == QProcess::NotRunning || timer.elapsed() > 30000)
                return false;
            m_process.waitForReadyRead(50);
        }
    }
    // SIGTERM, as at a Ctrl+C; the exit code.
    int stop()
    {
        m_process.terminate();
        EXPECT_TRUE(m_process.waitForFinished(30000));
        read();
        EXPECT_TRUE(m_partial.isEmpty()) << "a line cut short: " << m_partial.constData();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    int exitCode()
    {
        EXPECT_TRUE(m_process.waitForFinished(30000));
        read();
        return m_process.exitCode();
    }

    int count(const char *event) const
    {
        return int(
            std::count_if(lines.begin(), lines.end(), [&](const QJsonObject &o) { return o["event"] == event; }));
    }

    std::vector<QJsonObject> lines;
    QByteArray errors;

private:
    void read()
    {
        errors += m_process.readAllStandardError();
        m_partial += m_process.readAllStandardOutput();
        for (int end; (end = m_partial.indexOf('\n')) >= 0;) {
            const QByteArray line = m_partial.left(end);
            m_partial.remove(0, end + 1);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            EXPECT_TRUE(doc.isObject()) << line.constData();
            lines.push_back(doc.object());
        }
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_partial;
};

bool fullyLinked(const QJsonObject &o)
{
    const QJsonArray linked = o["linked"].toArray();
    return o["event"] == "status" && linked.size() == 17
           && std::all_of(linked.begin(), linked.end(), [](const QJsonValue &v) { return v.toBool(); });
}

TEST(DvusbMonitorTest, ListsTheScriptedSuitWithEveryNodeLinked)
{
    Monitor m("router bus=1 port=1 address=5 suit=7 rate=50 battery=77 quat=0.5,0.5,-0.5,0.5\n"
              "plate bus=1 port=2 address=6\n",
              {"--frames"});
    ASSERT_TRUE(m.waitFor([&] {
        return m.count("frame") > 17 && std::any_of(m.lines.begin(), m.lines.end(), fullyLinked);
    })) << m.errors.constData();
    EXPECT_EQ(m.stop(), 0);
    EXPECT_EQ(m.count("suit"), 1);
    for (const QJsonObject &o : m.lines) {
        if (o["event"] == "suit") {
            EXPECT_EQ(o["suit"].toInt(), 7);
            EXPECT_EQ(o["kind"].toString(), "DARVETH_K7");
        } else if (o["event"] == "status") {
            EXPECT_EQ(o["linked"].toArray().size(), 17);
            if (fullyLinked(o)) {
                EXPECT_EQ(o["battery"].toArray().at(16).toInt(), 77);
            }
        } else if (o["event"] == "frame") {
            EXPECT_EQ(o["quat"].toArray(), (QJsonArray{0.5, 0.5, -0.5, 0.5}));
        } else {
            ADD_FAILURE() << "unexpected event " << o["event"].toString().toStdString();
        }
    }
}

// A scripted re-plug: the router goes, another comes on the same port, the suit stays one.
TEST(DvusbMonitorTest, ScriptedReplugKeepsOneSuit)
{
    Monitor m("router bus=1 port=1 address=5 suit=7 rate=50 unplug_after_ms=400\n"
              "router bus=1 port=1 address=6 suit=7 rate=50 plug_after_ms=600\n",
              {"--frames"});
    // Frames from the second router: counted from when it was opened.
    int framesAtReplug = -1;
    ASSERT_TRUE(m.waitFor([&] {
        if (framesAtReplug < 0
            && m.errors.contains("Create and start Thread for USB of :<REFCNT 1, BUS 01, PORT 01, DEVICE 06>"))
            framesAtReplug = m.count("frame");
        return framesAtReplug >= 0 && m.count("frame") > framesAtReplug + 17;
    })) << m.errors.constData();
    EXPECT_EQ(m.stop(), 0);
    EXPECT_EQ(m.count("suit"), 1);
    EXPECT_TRUE(m.errors.contains("Detect Device Change, erase device:DeviceHier:<BUS:PORT:DEVICE:ROLE:STAT>01 01 05"));
}

// Faults written in the script hit the router in the running process: it is given up, opened
// again while still plugged, and its frames go on.
TEST(DvusbMonitorTest, ScriptedTransferFaultsAreSurvived)
{
    Monitor m("router bus=1 port=1 address=5 suit=7 rate=50\n"
              "fault bus=1 port=1 address=5 at_ms=300 in=pipe count=4\n",
              {"--frames"});
    int framesAtReopen = -1;
    ASSERT_TRUE(m.waitFor([&] {
        if (framesAtReopen < 0 && m.errors.count("Create and start Thread for USB of :") == 2)
            framesAtReopen = m.count("frame");
        return framesAtReopen >= 0 && m.count("frame") > framesAtReopen + 17;
    })) << m.errors.constData();
    EXPECT_EQ(m.stop(), 0);
    EXPECT_EQ(m.errors.count("[ERROR] Error No is: -9\r\n"), 1);
    EXPECT_EQ(m.count("suit"), 1);
}

// Stopped while a fast suit pours frames in: the library ends before the output it writes to,
// and the last line is whole.
TEST(DvusbMonitorTest, StopsCleanlyWhileFramesFlow)
{
    Monitor m("latency_us 0\nrouter bus=1 port=1 address=5 suit=7 rate=0\n", {"--frames"});
    ASSERT_TRUE(m.waitFor([&] { return m.count("frame") > 2000; })) << m.errors.constData();
    EXPECT_EQ(m.stop(), 0);
}

TEST(DvusbMonitorTest, BadScriptIsReportedAndLeavesTheBusEmpty)
{
    Monitor m("router bus=1 port=1 address=5 suit=7\nroutr bus=1\n", {});
    ASSERT_TRUE(m.waitFor([&] { return m.errors.contains("libusb cannot be initialised"); })) << m.errors.constData();
    EXPECT_EQ(m.stop(), 0);
    EXPECT_TRUE(m.lines.empty());
    EXPECT_TRUE(m.errors.contains(":2: unknown item 'routr'")) << m.errors.constData();
}

TEST(DvusbMonitorTest, CalibrateReachesTheSuitsRouter)
{
    Monitor m("router bus=1 port=1 address=5 suit=9 rate=50\n", {"--calibrate", "9"});
    ASSERT_TRUE(m.waitFor([&] { return m.count("command") > 0; })) << m.errors.constData();
    EXPECT_EQ(m.stop(), 0);
    const auto it =
        std::find_if(m.lines.begin(), m.lines.end(), [](const QJsonObject &o) { return o["event"] == "command"; });
    EXPECT_EQ((*it)["result"].toInt(), 0);
}

TEST(DvusbMonitorTest, RejectsABadSuitNumber)
{
    Monitor m("", {"--close-all", "seven"});
    EXPECT_EQ(m.exitCode(), 2);
}

} // namespace
