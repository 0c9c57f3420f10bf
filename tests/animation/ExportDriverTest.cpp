// The export driver: files replaced only when complete, failures reported as failures, cancel
// on the export thread, numbers independent of the locale, no NaN in a file.
#include "BvhStrictReader.h"
#include "ExportTestSupport.h"
#include "SwingingActorTest.h"
#include "TestPaths.h"
#include "actor/NameTables.h"
#include "actor/QuatToEuler.h"
#include "animation/ExportSampler.h"
#include "animation/Take.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <limits>

using namespace exportfixture;

namespace {

// Runs the event loop until `done` holds; fails after a minute.
template <typename Condition>
bool waitFor(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class ExportDriver : public SwingingActorTest<>
{
protected:
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    void removeBone(const std::string &name)
    {
        osgAnimation::Bone *bone = actor->findBone(name);
        ASSERT_NE(bone, nullptr);
        bone->getParent(0)->removeChild(bone);
    }

    // The replay of a take without frames.
    void replayWithoutFrames()
    {
        replayed = installReplay(*actor, swingMotion(), -1.0, 50.0);
        ASSERT_TRUE(replayed);
        ASSERT_EQ(replayed->take().frameCount(), 0u);
    }

    QTemporaryDir dir;
    exportData exporter;
};

struct FailureCase
{
    const char *name;
    const char *type;
    // Changes what the export meets; returns the output path without extension.
    QString (*arrange)(ExportDriver &test);
    bool withModel;
};

class ExportFailure : public ExportDriver, public testing::WithParamInterface<FailureCase>
{
public:
    using ExportDriver::path;
    using ExportDriver::removeBone;
    using ExportDriver::replayWithoutFrames;
    exportData &driver() { return exporter; }
};

QString inTheFolder(ExportDriver &test)
{
    return static_cast<ExportFailure &>(test).path("take");
}

// The export template with one joint's node renamed.
QString templateWithoutSpine2(ExportDriver &test)
{
    auto &t = static_cast<ExportFailure &>(test);
    fbx::FbxScene scene;
    std::string error;
    EXPECT_TRUE(scene.load(fbxWriter::defaultTemplatePath, error)) << error;
    fbx::FbxDocument document = scene.document();
    for (fbx::FbxRecord &object : document.record("Objects")->children)
        if (object.name == "Model" && object.properties[1].toString().rfind("Spine2", 0) == 0
            && object.properties[1].toString()[6] == '\0')
            object.properties[1] = std::string("Spine2x\0\1Model", 14);
    const std::string copy = t.path("template.fbx").toStdString();
    EXPECT_TRUE(fbx::writeFbxFile(copy, document, fbx::FbxEncoding::Binary, error)) << error;
    t.driver().setFbxTemplatePath(copy);
    return t.path("take");
}

const FailureCase failures[] = {
    {"NoModelBvh", "Biovision BVH", inTheFolder, false},
    {"NoModelFbx", "FBX binary", inTheFolder, false},
    {"JointMissingBvh", "Biovision BVH",
     [](ExportDriver &t) {
         static_cast<ExportFailure &>(t).removeBone("LeftToeBase");
         return inTheFolder(t);
     },
     true},
    {"JointMissingFbx", "FBX binary",
     [](ExportDriver &t) {
         static_cast<ExportFailure &>(t).removeBone("RightArm");
         return inTheFolder(t);
     },
     true},
    {"EndBoneMissingBvh", "Biovision BVH",
     [](ExportDriver &t) {
         static_cast<ExportFailure &>(t).removeBone("HeadNub");
         return inTheFolder(t);
     },
     true},
    {"TakeWithoutFramesBvh", "Biovision BVH",
     [](ExportDriver &t) {
         static_cast<ExportFailure &>(t).replayWithoutFrames();
         return inTheFolder(t);
     },
     true},
    {"TakeWithoutFramesFbx", "FBX binary",
     [](ExportDriver &t) {
         static_cast<ExportFailure &>(t).replayWithoutFrames();
         return inTheFolder(t);
     },
     true},
    {"TemplateMissing", "FBX binary",
     [](ExportDriver &t) {
         static_cast<ExportFailure &>(t).driver().setFbxTemplatePath("Resources/Models/NoSuchTemplate.fbx");
         return inTheFolder(t);
     },
     true},
    {"TemplateLacksAJoint", "FBX binary", templateWithoutSpine2, true},
    {"FolderMissingBvh", "Biovision BVH",
     [](ExportDriver &t) { return static_cast<ExportFailure &>(t).path("missing/take"); }, true},
    {"FolderMissingFbx", "FBX ascii",
     [](ExportDriver &t) { return static_cast<ExportFailure &>(t).path("missing/take"); }, true},
};

// The user reads why in Chinese: no English beyond the names of the formats and the joints.
bool inTheUsersWords(QString text)
{
    text.remove(QStringLiteral("FBX")).remove(QStringLiteral("BVH"));
    return !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

TEST_P(ExportFailure, IsReportedAndKeepsTheEarlierFile)
{
    const FailureCase &c = GetParam();
    const QString base = c.arrange(*this);
    const QString target = base + (QString(c.type).contains("FBX") ? ".fbx" : ".bvh");
    writeFile(target, "an earlier export");

    const Outcome outcome =
        runExport(exporter, c.withModel ? replayed.get() : nullptr, c.type, base, 0.0, 1.0, 1.0 / 30);
    EXPECT_FALSE(outcome.started);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures[0].startsWith(QStringLiteral("导出未能开始："))) << outcome.failures[0].toStdString();
    EXPECT_TRUE(inTheUsersWords(outcome.failures[0])) << outcome.failures[0].toStdString();
    EXPECT_FALSE(outcome.progress.contains(100));
    if (QFileInfo(target).dir().exists()) {
        EXPECT_EQ(readFile(target), "an earlier export");
    }
    EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << leftovers(dir.path()).join(" ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFailure, testing::ValuesIn(failures),
                         [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

// A file that cannot take its name at the end (a folder of that name is in the way) fails
// after the loop: reported, never 100 %, nothing left behind.
TEST_F(ExportDriver, WriteFailureAtTheEndIsReported)
{
    for (const char *type : {"Biovision BVH", "FBX binary"}) {
        const QString base = path(QString("blocked-") + (QString(type).contains("FBX") ? "fbx" : "bvh"));
        ASSERT_TRUE(QDir().mkpath(base + (QString(type).contains("FBX") ? ".fbx" : ".bvh")));
        const Outcome outcome = runExport(exporter, replayed.get(), type, base, 0.0, 1.0, 1.0 / 30);
        EXPECT_TRUE(outcome.started) << type;
        ASSERT_EQ(outcome.failures.size(), 1) << type;
        EXPECT_TRUE(outcome.failures[0].startsWith(QStringLiteral("导出文件未能写完：")));
        EXPECT_TRUE(inTheUsersWords(outcome.failures[0])) << outcome.failures[0].toStdString();
        EXPECT_FALSE(outcome.progress.contains(100)) << type;
        EXPECT_EQ(outcome.progress.value(outcome.progress.size() - 1), 0) << type;
        EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << type;
    }
}

// The export holds the take: a take unloaded right after the export started is exported whole;
// the replay is told which take is being exported until the end.
TEST_F(ExportDriver, AnUnloadedTakeStillExportsWhole)
{
    exporter.setTarget("Biovision BVH", path("copy"));
    QThread thread;
    exporter.moveToThread(&thread);
    const Take *exported = &replayed->take();
    EXPECT_FALSE(exporter.isExporting(exported));
    ASSERT_TRUE(exporter.exportAnimation(actor.get(), replayed->sharedTake(), 0.0, 2.0, 1.0 / 30));
    EXPECT_TRUE(exporter.isExporting(exported));
    // The replay lets go of the take and its actor.
    replayed.reset();
    actor = nullptr;
    int last = -1;
    QObject context;
    QObject::connect(&exporter, &exportData::onSendProgressBarValue, &context, [&](int v) { last = v; });
    thread.start();
    EXPECT_TRUE(waitFor([&] { return last == 100; }));
    EXPECT_FALSE(exporter.isExporting(exported));
    thread.quit();
    thread.wait();
    bvhcheck::File file;
    std::string error;
    EXPECT_TRUE(bvhcheck::read(readFile(path("copy.bvh")), file, error)) << error;
    EXPECT_EQ(file.frameCount, ExportSampler::sampleCount(0.0, 2.0, 1.0 / 30) + 1); // the begin pose first
}

// The export thread: cancel stops the loop and removes what it wrote.
class ExportOnThread : public ExportDriver
{
protected:
    void SetUp() override
    {
        ExportDriver::SetUp();
        exporter.moveToThread(&thread);
        QObject::connect(&exporter, &exportData::onSendProgressBarValue, &context, [this](int v) { progress << v; });
    }
    void TearDown() override
    {
        thread.quit();
        thread.wait();
    }

    QThread thread;
    QObject context;
    QVector<int> progress;
};

TEST_F(ExportOnThread, CancelInTheMiddleRemovesThePartialFileAndKeepsTheEarlierOne)
{
    // A long take, so that the loop is still far from its end when the cancel comes.
    actor = loadTemplateActor(testpaths::runDir());
    replayed = installReplay(*actor, swingMotion(), 300.0, 20.0);
    ASSERT_TRUE(replayed);
    // Made before the export thread starts: the thread sees them through its start, not only
    // through Qt's event queue.
    std::atomic<bool> reached{false};
    std::atomic<bool> cancelling{false};
    for (const char *type : {"Biovision BVH", "FBX binary"}) {
        const QString base = path(QString("long-") + (QString(type).contains("FBX") ? "fbx" : "bvh"));
        const QString target = base + (QString(type).contains("FBX") ? ".fbx" : ".bvh");
        writeFile(target, "an earlier export");
        reached = false;
        cancelling = false;
        // Holds the loop at its first percent until the cancel is on its way.
        const QMetaObject::Connection hold = QObject::connect(
            &exporter, &exportData::onSendProgressBarValue, &exporter,
            [&](int v) {
                if (v >= 1 && !reached.exchange(true))
                    while (!cancelling)
                        QThread::yieldCurrentThread();
            },
            Qt::DirectConnection);
        progress.clear();
        exporter.setTarget(type, base);
        if (!thread.isRunning())
            thread.start();
        ASSERT_TRUE(exporter.exportAnimation(actor.get(), replayed->sharedTake(), 0.0, 300.0, 1.0 / 120));
        ASSERT_TRUE(waitFor([&] { return reached.load(); }));
        cancelling = true;
        exporter.cancel();
        QObject::disconnect(hold);
        QCoreApplication::processEvents();
        EXPECT_EQ(readFile(target), "an earlier export") << type;
        EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << type;
        EXPECT_FALSE(progress.contains(100)) << type;
    }
}

TEST_F(ExportOnThread, CancelBeforeTheLoopStartsWritesNothing)
{
    exporter.setTarget("Biovision BVH", path("early"));
    ASSERT_TRUE(exporter.exportAnimation(actor.get(), replayed->sharedTake(), 0.0, 2.0, 1.0 / 30));
    exporter.cancel();
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    // Everything posted before this marker has run on the export thread when it arrives. Posted
    // before the thread starts, so the thread sees the marker through its start.
    std::atomic<bool> drained{false};
    QMetaObject::invokeMethod(
        &exporter, [&] { drained = true; }, Qt::QueuedConnection);
    thread.start();
    ASSERT_TRUE(waitFor([&] { return drained.load(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(path("early.bvh")));
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(ExportOnThread, ExportsOneAfterAnotherAndCancelAfterTheEndDeletesNothing)
{
    thread.start();
    for (const char *name : {"first", "second"}) {
        progress.clear();
        exporter.setTarget("Biovision BVH", path(name));
        ASSERT_TRUE(exporter.exportAnimation(actor.get(), replayed->sharedTake(), 0.0, 2.0, 1.0 / 30));
        ASSERT_TRUE(waitFor([&] { return progress.contains(100); }));
        EXPECT_EQ(progress.count(100), 1);
        bvhcheck::File file;
        std::string error;
        EXPECT_TRUE(bvhcheck::read(readFile(path(name) + ".bvh"), file, error)) << name << ": " << error;
    }
    exporter.cancel();
    EXPECT_TRUE(QFileInfo::exists(path("second.bvh")));
}

// The FBX writer refills the key memory of its last export: a longer export, then a shorter
// one, then the first again give the files that fresh exporters give.
TEST_F(ExportDriver, ExportsAfterOneAnotherWriteTheFilesOfFreshExporters)
{
    const std::shared_ptr<ReplayedTake> shorter = installReplay(*actor, swingMotion(), 1.0, 50.0);
    ASSERT_TRUE(shorter);
    const auto exportWith = [&](exportData &by, const ReplayedTake *take, const QString &name, double end) {
        const Outcome outcome = runExport(by, take, "FBX binary", path(name), 0.0, end, 1.0 / 60);
        EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(" ").toStdString();
        return readFile(path(name + ".fbx"));
    };
    const std::string longFirst = exportWith(exporter, replayed.get(), "long1", 2.0);
    const std::string shortAfter = exportWith(exporter, shorter.get(), "short1", 1.0);
    const std::string longAgain = exportWith(exporter, replayed.get(), "long2", 2.0);
    exportData fresh;
    EXPECT_EQ(shortAfter, exportWith(fresh, shorter.get(), "short2", 1.0));
    EXPECT_FALSE(longFirst.empty());
    EXPECT_EQ(longAgain, longFirst);
}

// With the view back on the live actors, the take's actor is hidden: it exports all the same.
TEST_F(ExportDriver, AHiddenReplayActorExports)
{
    actor->model()->setNodeMask(0);
    for (const char *type : {"Biovision BVH", "FBX binary"}) {
        const Outcome outcome = runExport(exporter, replayed.get(), type, path("hidden"), 0.0, 2.0, 1.0 / 30);
        EXPECT_TRUE(outcome.started) << type;
        EXPECT_TRUE(outcome.failures.isEmpty()) << type << ": " << outcome.failures.join(" ").toStdString();
    }
    bvhcheck::File file;
    std::string error;
    EXPECT_TRUE(bvhcheck::read(readFile(path("hidden.bvh")), file, error)) << error;
    EXPECT_TRUE(QFileInfo::exists(path("hidden.fbx")));
}

TEST_F(ExportDriver, ClosingWithAnExportNotYetRunFinishesIt)
{
    QThread thread; // ended before it ran the loop, as at the program's close
    auto *pending = new exportData;
    pending->moveToThread(&thread);
    pending->setTarget("Biovision BVH", path("closing"));
    ASSERT_TRUE(pending->exportAnimation(actor.get(), replayed->sharedTake(), 0.0, 2.0, 1.0 / 30));
    delete pending;
    bvhcheck::File file;
    std::string error;
    EXPECT_TRUE(bvhcheck::read(readFile(path("closing.bvh")), file, error)) << error;
}

TEST_F(ExportDriver, ARotationRoundedPastTheAxisLimitIsWrittenAsNinetyDegrees)
{
    // A quarter turn about X whose rotation matrix, in the file's axes, rounds sin X past 1; its
    // components are floats, as a take holds them.
    const osg::Quat quarterTurn(0.690257847f, -3.17546835e-07f, 3.17546892e-07f, 0.690257847f);
    const osg::Quat inFile = toFileAxes(quarterTurn);
    ASSERT_GT(quatToRotationMatrix(inFile)[7], 1.0);
    ASSERT_EQ(actor->getBoneQuat("Spine2"), osg::Quat()) << "the rest frame leaves the frame's rotation as it is";
    // A take of one frame: Spine2 turned so, every other bone at rest.
    Motion turn;
    turn.rotation = [&quarterTurn](int bone, double) {
        return std::string(names::modelBoneNames[std::size_t(bone)]) == "Spine2" ? quarterTurn : osg::Quat();
    };
    turn.translation = [](double) { return osg::Vec3(); };
    replayed = installReplay(*actor, turn, 0.0, 50.0);
    ASSERT_TRUE(replayed);

    const Outcome outcome = runExport(exporter, replayed.get(), "Biovision BVH", path("quarter"), 0.0, 1.0, 1.0 / 30);
    ASSERT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(" ").toStdString();
    const std::string text = readFile(path("quarter.bvh"));
    EXPECT_EQ(text.find("nan"), std::string::npos);
    bvhcheck::File file;
    std::string error;
    ASSERT_TRUE(bvhcheck::read(text, file, error)) << error;
    // Channel values of Spine2: after Hips (6) and Spine, Spine1 (3 each): Z, X, Y.
    for (const std::vector<double> &frame : file.frames)
        EXPECT_NEAR(frame[6 + 3 + 3 + 1], 90.0, 1e-4);
}

// A joint whose rotation is not a number fails the export, naming the joint, whichever thread
// of the writer meets it: the earlier file stays and nothing is left beside it.
TEST_F(ExportDriver, ARotationThatIsNotANumberFailsTheExport)
{
    // A take whose LeftForeArm rotation is not a number in every frame, every other bone swinging.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Motion swing = swingMotion();
    Motion broken = swing;
    broken.rotation = [&swing, nan](int bone, double t) {
        return std::string(names::modelBoneNames[std::size_t(bone)]) == "LeftForeArm" ? osg::Quat(nan, 0.0, 0.0, 1.0)
                                                                                      : swing.rotation(bone, t);
    };
    replayed = installReplay(*actor, broken, 10.0, 50.0);
    ASSERT_TRUE(replayed);
    for (const char *type : {"Biovision BVH", "FBX binary"}) {
        const bool bvh = !QString(type).contains("FBX");
        const QString base = path(bvh ? "nan-bvh" : "nan-fbx");
        const QString target = base + (bvh ? ".bvh" : ".fbx");
        writeFile(target, "an earlier export");
        // Long enough for several batches of frame lines.
        const Outcome outcome = runExport(exporter, replayed.get(), type, base, 0.0, 10.0, 1.0 / 120);
        EXPECT_TRUE(outcome.started) << type;
        ASSERT_EQ(outcome.failures.size(), 1) << type;
        EXPECT_TRUE(outcome.failures[0].startsWith(QStringLiteral("导出文件未能写完："))) << type;
        EXPECT_EQ(outcome.failures[0], QStringLiteral("导出文件未能写完：关节 LeftForeArm 的旋转不是有效数值")) << type;
        EXPECT_FALSE(outcome.progress.contains(100)) << type;
        EXPECT_EQ(readFile(target), "an earlier export") << type;
        EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << type;
    }
}

// A locale with a decimal comma, compiled into a folder of the test's own.
bool useCommaLocale(const QString &folder)
{
    if (QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", QDir(folder).filePath("de_DE.UTF-8")}) != 0)
        return false;
    qputenv("LOCPATH", folder.toLocal8Bit());
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST_F(ExportDriver, NumbersAreWrittenTheSameWhateverTheLocale)
{
    const auto exportBoth = [&](const QString &prefix) {
        for (const char *type : {"Biovision BVH", "FBX ascii"}) {
            const Outcome outcome = runExport(exporter, replayed.get(), type, path(prefix + type), 0.0, 1.0, 1.0 / 30);
            EXPECT_TRUE(outcome.failures.isEmpty()) << type;
        }
    };
    exportBoth("c-");
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    QTemporaryDir locales;
    if (!useCommaLocale(locales.path())) {
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no de_DE locale could be compiled (Debian package locales); locale check skipped";
    }
    char comma[16];
    std::snprintf(comma, sizeof comma, "%.1f", 1.5);
    EXPECT_STREQ(comma, "1,5") << "the locale writes a decimal comma";
    exportBoth("de-");
    std::setlocale(LC_ALL, previous.c_str());
    qunsetenv("LOCPATH");
    for (const char *type : {"Biovision BVH.bvh", "FBX ascii.fbx"}) {
        const std::string c = readFile(path(QString("c-") + type));
        EXPECT_FALSE(c.empty()) << type;
        EXPECT_EQ(readFile(path(QString("de-") + type)), c) << type;
    }
}

} // namespace
