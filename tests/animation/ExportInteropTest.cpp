// Independent readers open every export: assimp always, Blender when it is installed
// (scripts/install-deps --interop). Each must find the take's frame count and rate, and each
// exported joint's rotation (within 0.1 degrees) and position at sampled frames, for a take
// the solver made of a walk and for every bone swinging about an axis of its own. A missing
// reader skips its test, unless STRIVORA_REQUIRE_INTEROP is set (./scripts/test --interop).
#include "ExportTestSupport.h"
#include "TestPaths.h"
#include "animation/ExportSampler.h"
#include "animation/ExportSkeleton.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <tuple>

using namespace exportfixture;

namespace {

// The file is sampled at this rate while the take is keyed at takeRate, so the exported frames do
// not line up one to one with the take's own frames.
constexpr int rate = 30;
constexpr double duration = 2.0;
constexpr double maxDegrees = 0.1;

// One export format. `type` is handed to the exporter and also decides isFbx(); `extension` must
// be the one the export gives its file, because SetUp builds the path the readers open from it.
struct Format
{
    const char *name;
    const char *type;
    const char *extension;
    bool blenderReads; // Blender's FBX importer refuses ASCII files altogether
};

// Runs a program and returns what it wrote. The exit code is not looked at, so callers judge
// success by the result: a JSON file that parses, or an "IMPORT OK" line.
QString output(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    // Error messages join the normal output, so a failing assertion that prints the log also shows
    // what the reader complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // kill() only asks for the end; this second wait lets the process go before the QProcess
        // is destroyed.
        process.waitForFinished();
        return "timed out";
    }
    return QString::fromUtf8(process.readAll());
}

// Which motion the exported take holds.
struct TakeMotion
{
    const char *name;
    bool solvedWalk;
};

class ExportInterop : public testing::TestWithParam<std::tuple<Format, TakeMotion>>
{
protected:
    // Builds the whole chain for each test: actor, motion, replayed take, exported file. The tests
    // later pose the same actor again to get the expected values.
    void SetUp() override
    {
        actor = loadTemplateActor(testpaths::runDir());
        ASSERT_TRUE(actor);
        const Motion motion =
            std::get<TakeMotion>(GetParam()).solvedWalk ? solvedWalk(*actor, duration) : swingMotion();
        // solvedWalk gives empty functions when the solver refuses the take, and calling an empty
        // std::function on the next line would throw.
        ASSERT_TRUE(motion.rotation);
        // With the Hips standing still, a reader that lost the translation could still match every
        // position.
        ASSERT_GT((motion.translation(duration) - motion.translation(0.0)).length(), 0.1) << "the take does not move";
        replayed = installReplay(*actor, motion, duration, takeRate);
        ASSERT_TRUE(replayed);
        // The export gets the path without an extension, and the file is then looked for with it,
        // as in "take" and "take.bvh".
        file = QDir(dir.path()).filePath(QString("take.") + format().extension);
        const Outcome outcome = runExport(exporter, replayed.get(), format().type, QDir(dir.path()).filePath("take"),
                                          0.0, duration, 1.0 / rate);
        ASSERT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join("\n").toStdString();
    }

    // The reader's path; empty (and the test skipped or failed) when it is not installed.
    QString reader(const char *name, const char *package)
    {
        // A missing reader is reported with ADD_FAILURE because fatal assertions cannot be used in
        // a function that returns a value. The caller must end its test on the empty path.
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty()) {
            if (qEnvironmentVariableIsSet("STRIVORA_REQUIRE_INTEROP"))
                ADD_FAILURE() << name << " is not installed (" << package << ")";
            else
                std::cout << "[  SKIPPED ] " << name << " is not installed (" << package
                          << "); interop check skipped\n";
        }
        return path;
    }

    static const Format &format() { return std::get<Format>(GetParam()); }
    bool isFbx() const { return QString(format().type).contains("FBX"); }
    // Frames the file holds: the begin pose, then every sample.
    int frames() const { return ExportSampler::sampleCount(0.0, duration, 1.0 / rate) + 1; }
    // The take's time of a frame of the file.
    double timeOf(int frame) const
    {
        // Adds the steps one by one, because frame * step can round differently from the repeated
        // sum. 300 additions of 1/30, for example, end just short of 10.
        double t = 0.0;
        for (int k = 0; k < frame; ++k)
            t += 1.0 / rate;
        return t;
    }
    // The begin pose, one about a third in, and the last: 61 frames would give 0, 20 and 60.
    std::vector<int> sampledFrames() const { return {0, frames() / 3, frames() - 1}; }

    // Removed with its files when the fixture goes. Being declared first, it is destroyed last,
    // after the exporter.
    QTemporaryDir dir;
    osg::ref_ptr<ActorModel> actor;
    std::shared_ptr<ReplayedTake> replayed;
    exportData exporter;
    QString file;
};

// assimp's scene as its JSON export writes it: nodes with their matrices, one animation.
struct AssimpScene
{
    struct Node
    {
        QString name;
        // Index into `nodes`, -1 for the root.
        int parent;
        osg::Matrixd matrix; // osg's row-vector form
    };
    std::vector<Node> nodes; // parents first
    double ticksPerSecond = 0;
    // Animation channels by the name of the node they move; a node without one keeps its rest
    // matrix.
    std::map<QString, QJsonObject> channels;

    // Appends the node, then its children, depth first. A parent thus has a lower index than its
    // children, which world() relies on.
    void addNode(const QJsonObject &node, int parent)
    {
        const QJsonArray m = node["transformation"].toArray();
        // assimp stores rows of a column-vector matrix; osg wants the transpose.
        osg::Matrixd matrix;
        // The translation, at m[3], m[7] and m[11] in assimp's rows, lands in matrix(3, 0..2),
        // where getTrans() reads it.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix(c, r) = m[r * 4 + c].toDouble();
        nodes.push_back({node["name"].toString(), parent, matrix});
        // Taken before the recursion, which makes `nodes` grow. An index also stays valid when the
        // vector reallocates.
        const int self = int(nodes.size()) - 1;
        for (const QJsonValue child : node["children"].toArray())
            addNode(child.toObject(), self);
    }

    // Key `index` of a channel's keys, the last one when it has fewer.
    static QJsonArray key(const QJsonObject &channel, const char *kind, int index)
    {
        const QJsonArray keys = channel[kind].toArray();
        // Element 1 of a key holds its value. A channel with a single key gives that key at every
        // index: min(20, 0) is 0.
        return keys[std::min(index, keys.size() - 1)].toArray()[1].toArray();
    }

    // World matrices of every node at a key, or at rest (index -1).
    std::vector<osg::Matrixd> world(int index) const
    {
        // One pass is enough, since a parent's world matrix is finished before its children need
        // it.
        std::vector<osg::Matrixd> result(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            osg::Matrixd local = nodes[i].matrix;
            const auto channel = channels.find(nodes[i].name);
            // The keys replace the node's rest matrix; they are not applied on top of it.
            if (index >= 0 && channel != channels.end()) {
                const QJsonArray p = key(channel->second, "positionkeys", index);
                const QJsonArray q = key(channel->second, "rotationkeys", index);
                const QJsonArray s = key(channel->second, "scalingkeys", index);
                // In row-vector form the leftmost factor acts first: scale, rotate, translate. The
                // key stores the quaternion's scalar first, while osg::Quat takes it last, hence
                // q[0] at the end.
                local = osg::Matrixd::scale(s[0].toDouble(), s[1].toDouble(), s[2].toDouble())
                        * osg::Matrixd::rotate(
                            osg::Quat(q[1].toDouble(), q[2].toDouble(), q[3].toDouble(), q[0].toDouble()))
                        * osg::Matrixd::translate(p[0].toDouble(), p[1].toDouble(), p[2].toDouble());
            }
            result[i] = nodes[i].parent < 0 ? local : local * result[std::size_t(nodes[i].parent)];
        }
        return result;
    }

    int find(const QString &name) const
    {
        // The first node of that name wins. -1 must be ruled out before the result is cast to an
        // unsigned index.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].name == name)
                return int(i);
        return -1;
    }
};

// Has assimp convert the export to JSON, rebuilds the node matrices from it and compares each
// joint with the actor posed at the same time.
TEST_P(ExportInterop, AssimpReadsTheTake)
{
    const QString assimp = reader("assimp", "Debian package assimp-utils");
    if (assimp.isEmpty())
        return;
    const QString json = QDir(dir.path()).filePath("take.json");
    const QString log = output(assimp, {"export", file, json, "-fassjson"}, 120000);
    const QJsonObject root = QJsonDocument::fromJson(readFile(json).c_str()).object();
    // A JSON file that is absent or does not parse gives an empty object, so the log tells why.
    ASSERT_FALSE(root.isEmpty()) << log.toStdString();
    AssimpScene scene;
    scene.addNode(root["rootnode"].toObject(), -1);
    const QJsonArray animations = root["animations"].toArray();
    ASSERT_EQ(animations.size(), 1);
    const QJsonObject animation = animations[0].toObject();
    EXPECT_NEAR(animation["tickspersecond"].toDouble(), rate, 0.01);
    for (const QJsonValue channel : animation["channels"].toArray())
        scene.channels[channel.toObject()["name"].toString()] = channel.toObject();

    // These checks come first because the comparison below indexes with find()'s result and uses
    // the frame number as key index, which needs one rotation key per frame.
    for (const char *name : ExportSkeleton::jointNames()) {
        ASSERT_GE(scene.find(name), 0) << name << "\n" << log.toStdString();
        ASSERT_TRUE(scene.channels.count(name)) << name;
        EXPECT_EQ(scene.channels[name]["rotationkeys"].toArray().size(), frames()) << name;
    }
    const std::vector<osg::Matrixd> rest = scene.world(-1);
    for (int frame : sampledFrames()) {
        // jointPose reads the actor's current pose, so this must come before the joints of the
        // frame are compared.
        poseAt(*actor, timeOf(frame));
        const std::vector<osg::Matrixd> posed = scene.world(frame);
        for (const char *name : ExportSkeleton::jointNames()) {
            const std::size_t node = std::size_t(scene.find(name));
            const JointPose expected = jointPose(*actor, name);
            // Undoes the rest rotation, then applies the pose, leaving the turn from rest in the
            // file's axes. A joint resting at 30 degrees about Z and posed at 50 about Z gives 20,
            // the same measure as JointPose::rotation.
            const osg::Quat turn = rotationOf(rest[node]).inverse() * rotationOf(posed[node]);
            EXPECT_LT(angleBetween(turn, toFileAxes(expected.rotation)), maxDegrees) << name << " frame " << frame;
            // The file's unit is the centimetre, so this allows one millimetre.
            EXPECT_LT((posed[node].getTrans() - toFileAxes(expected.position)).length(), 0.1)
                << name << " frame " << frame;
        }
    }
}

TEST_P(ExportInterop, BlenderReadsTheTake)
{
    if (!format().blenderReads)
        GTEST_SKIP() << "Blender imports binary FBX files only";
    const QString blender = reader("blender", "scripts/install-deps --interop");
    if (blender.isEmpty())
        return;
    const QString script = qEnvironmentVariable("STRIVORA_BLENDER_EXPORT_SCRIPT");
    ASSERT_FALSE(script.isEmpty());
    // Blender leaves what follows "--" to the script: the file, then the frames to report. Factory
    // settings keep the user's own configuration out of the result.
    QStringList arguments = {"--background", "--factory-startup", "--python", script, "--", file};
    for (int frame : sampledFrames())
        arguments << QString::number(frame);
    const QString out = output(blender, arguments, 240000);
    ASSERT_TRUE(out.contains("IMPORT OK")) << out.toStdString();

    // Blender's world is the model's axes; BVH keeps the file's centimetres, FBX gives metres.
    const double unit = isFbx() ? 1.0 : 100.0;
    // Without a RANGE line these starting values give -1 - 0 + 1 = 0 frames, and without an FPS
    // line the rate stays 0, so both checks below fail.
    double fps = 0, first = 0, last = -1;
    std::map<std::pair<int, std::string>, std::pair<osg::Quat, osg::Vec3d>> poses;
    // Picks the script's lines out of Blender's other output by first word and word count. Names
    // are split at spaces too, so a joint name must not contain one.
    for (const QString &line : out.split('\n')) {
        const QStringList w = line.trimmed().split(' ');
        if (w.size() == 2 && w[0] == "FPS")
            fps = w[1].toDouble();
        if (w.size() == 3 && w[0] == "RANGE") {
            first = w[1].toDouble();
            last = w[2].toDouble();
        }
        // Frame, joint, quaternion with the scalar first, position: the scalar w[3] moves to the
        // end for osg::Quat.
        if (w.size() == 10 && w[0] == "POSE")
            poses[{w[1].toInt(), w[2].toStdString()}] = {
                osg::Quat(w[4].toDouble(), w[5].toDouble(), w[6].toDouble(), w[3].toDouble()),
                osg::Vec3d(w[7].toDouble(), w[8].toDouble(), w[9].toDouble())};
    }
    EXPECT_NEAR(fps, rate, 0.01);
    EXPECT_EQ(last - first + 1, frames());
    for (int frame : sampledFrames()) {
        poseAt(*actor, timeOf(frame));
        for (const char *name : ExportSkeleton::jointNames()) {
            const auto pose = poses.find({frame, name});
            // A joint the script did not report ends the test here, before the iterator is
            // dereferenced.
            ASSERT_NE(pose, poses.end()) << name << " frame " << frame;
            const JointPose expected = jointPose(*actor, name);
            // Compared without removing a rest rotation, so the script has to print the turn from
            // rest, not the joint's plain orientation.
            EXPECT_LT(angleBetween(pose->second.first, expected.rotation), maxDegrees) << name << " frame " << frame;
            // One millimetre in either unit: 0.001 m for FBX, 0.1 cm for BVH.
            EXPECT_LT((pose->second.second - expected.position * unit).length(), 0.001 * unit)
                << name << " frame " << frame;
        }
    }
}

// Three formats times two motions make six instances of each test.
INSTANTIATE_TEST_SUITE_P(Formats, ExportInterop,
                         testing::Combine(testing::Values(Format{"Bvh", "Biovision BVH", "bvh", true},
                                                          Format{"FbxBinary", "FBX binary", "fbx", true},
                                                          Format{"FbxAscii", "FBX ascii", "fbx", false}),
                                          testing::Values(TakeMotion{"SolvedWalk", true}, TakeMotion{"Swing", false})),
                         [](const testing::TestParamInfo<ExportInterop::ParamType> &info) {
                             // Joins both names, as in "FbxAsciiSwing". GoogleTest wants them
                             // unique and without spaces or punctuation.
                             return std::string(std::get<Format>(info.param).name)
                                    + std::get<TakeMotion>(info.param).name;
                         });

} // namespace
