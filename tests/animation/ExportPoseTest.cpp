// What the exported files say about the take: read back by a strict BVH reader of the tests
// and by the FBX layer, and compared with the actor posed by osgAnimation at the same times.
#include "BvhStrictReader.h"
#include "ExportTestSupport.h"
#include "TestPaths.h"
#include "animation/ExportSampler.h"
#include "animation/ExportSkeleton.h"
#include "fbx/FbxScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace exportfixture;

namespace {

struct PoseCase
{
    const char *name;
    bool turnedRestFrames; // bones whose rest frames are turned against their parents'
    double begin, end;
    int rate;
};

void PrintTo(const PoseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExportedPose : public testing::TestWithParam<PoseCase>
{
protected:
    void SetUp() override
    {
        actor = loadTemplateActor(testpaths::runDir());
        ASSERT_TRUE(actor);
        if (GetParam().turnedRestFrames) {
            turnRestFrames(*actor);
            actor->initGlobalQuat();
        }
        replayed = installReplay(*actor, swingMotion(), 3.0, 100.0);
        ASSERT_TRUE(replayed);
    }

    QString run(const char *type)
    {
        const PoseCase &c = GetParam();
        const Outcome outcome =
            runExport(exporter, replayed.get(), type, QDir(dir.path()).filePath("take"), c.begin, c.end, 1.0 / c.rate);
        EXPECT_TRUE(outcome.started);
        EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join("\n").toStdString();
        EXPECT_EQ(outcome.progress.count(100), 1);
        EXPECT_EQ(outcome.progress.value(outcome.progress.size() - 1), 100);
        return QDir(dir.path()).filePath(QString("take.") + (QString(type).contains("FBX") ? "fbx" : "bvh"));
    }

    int sampleCount() const
    {
        const PoseCase &c = GetParam();
        return ExportSampler::sampleCount(c.begin, c.end, 1.0 / c.rate);
    }

    QTemporaryDir dir;
    osg::ref_ptr<ActorModel> actor;
    std::shared_ptr<ReplayedTake> replayed;
    exportData exporter;
};

struct Record
{
    const char *name;
    const char *parent;
};

// The file's hierarchy: the legs hang under Spine1, an End Site after each chain's last joint.
const Record hierarchy[] = {{"Hips", ""},
                            {"Spine", "Hips"},
                            {"Spine1", "Spine"},
                            {"Spine2", "Spine1"},
                            {"Spine3", "Spine2"},
                            {"Spine4", "Spine3"},
                            {"Neck", "Spine4"},
                            {"Head", "Neck"},
                            {"Head/End Site", "Head"},
                            {"RightShoulder", "Neck"},
                            {"RightArm", "RightShoulder"},
                            {"RightForeArm", "RightArm"},
                            {"RightHand", "RightForeArm"},
                            {"RightHand/End Site", "RightHand"},
                            {"LeftShoulder", "Neck"},
                            {"LeftArm", "LeftShoulder"},
                            {"LeftForeArm", "LeftArm"},
                            {"LeftHand", "LeftForeArm"},
                            {"LeftHand/End Site", "LeftHand"},
                            {"RightUpLeg", "Spine1"},
                            {"RightLeg", "RightUpLeg"},
                            {"RightFoot", "RightLeg"},
                            {"RightToeBase", "RightFoot"},
                            {"RightToeBase/End Site", "RightToeBase"},
                            {"LeftUpLeg", "Spine1"},
                            {"LeftLeg", "LeftUpLeg"},
                            {"LeftFoot", "LeftLeg"},
                            {"LeftToeBase", "LeftFoot"},
                            {"LeftToeBase/End Site", "LeftToeBase"}};

// The bone of the model whose rest position an End Site gives.
std::string endBoneOf(const std::string &record)
{
    const std::string parent = record.substr(0, record.find('/'));
    if (parent == "Head")
        return "HeadNub";
    if (parent == "RightHand" || parent == "LeftHand")
        return parent + "Middle1";
    return parent + "Nub";
}

TEST_P(ExportedPose, BvhJointsFollowTheReplayedPose)
{
    const QString path = run("Biovision BVH");
    bvhcheck::File file;
    std::string error;
    ASSERT_TRUE(bvhcheck::read(readFile(path), file, error)) << error;

    ASSERT_EQ(file.joints.size(), std::size(hierarchy));
    for (std::size_t i = 0; i < file.joints.size(); ++i) {
        const bvhcheck::Joint &joint = file.joints[i];
        EXPECT_EQ(joint.name, hierarchy[i].name);
        EXPECT_EQ(joint.parent < 0 ? "" : file.joints[std::size_t(joint.parent)].name, hierarchy[i].parent);
        const std::vector<std::string> rotations{"Zrotation", "Xrotation", "Yrotation"};
        std::vector<std::string> channels = rotations;
        if (joint.parent < 0)
            channels.insert(channels.begin(), {"Xposition", "Yposition", "Zposition"});
        EXPECT_EQ(joint.channels, joint.endSite ? std::vector<std::string>() : channels) << joint.name;
    }
    EXPECT_EQ(file.frameCount, sampleCount() + 1); // the begin pose, then every sample
    EXPECT_DOUBLE_EQ(file.frameTime, std::stod(std::to_string(1.0 / GetParam().rate)));

    const PoseCase &c = GetParam();
    for (int frame : {0, 1, file.frameCount / 2, file.frameCount - 1}) {
        double t = c.begin;
        for (int k = 0; k < frame; ++k)
            t += 1.0 / c.rate;
        poseAt(*actor, t);
        const std::vector<bvhcheck::Pose> poses = bvhcheck::evaluate(file, frame);
        for (std::size_t i = 0; i < file.joints.size(); ++i) {
            const std::string &name = file.joints[i].name;
            const JointPose expected = jointPose(*actor, file.joints[i].endSite ? endBoneOf(name) : name);
            EXPECT_LT((poses[i].position - toFileAxes(expected.position)).length(), 1e-3)
                << name << " at frame " << frame;
            if (!file.joints[i].endSite) {
                EXPECT_LT(angleBetween(poses[i].rotation, toFileAxes(expected.rotation)), 1e-3)
                    << name << " at frame " << frame;
            }
        }
    }
}

// A properties-table value of an object or of the global settings.
double propertyValue(const fbx::FbxRecord *owner, const std::string &name)
{
    const fbx::FbxRecord *table = owner ? owner->child("Properties70") : nullptr;
    if (table)
        for (const fbx::FbxRecord &p : table->children)
            if (p.properties.size() >= 5 && p.properties[0].toString() == name)
                return p.properties[4].toDouble();
    return -1;
}

// The rotation of FBX Euler angles, X applied first.
osg::Quat fromXyzDegrees(float x, float y, float z)
{
    const auto about = [](float degrees, const osg::Vec3d &axis) {
        return osg::Quat(osg::DegreesToRadians(double(degrees)), axis);
    };
    return about(x, osg::X_AXIS) * about(y, osg::Y_AXIS) * about(z, osg::Z_AXIS);
}

TEST_P(ExportedPose, FbxKeysAreTheLocalTransformsInTheTemplatesAxes)
{
    const QString path = run("FBX binary");
    fbx::FbxScene scene;
    std::string error;
    ASSERT_TRUE(scene.load(path.toStdString(), error)) << error;
    const auto stack = scene.firstAnimStack();
    ASSERT_TRUE(stack);
    const auto layer = scene.firstAnimLayer(*stack);
    ASSERT_TRUE(layer);

    const PoseCase &c = GetParam();
    const int keys = sampleCount() + 1; // the begin pose, then every sample
    const fbx::FbxTime lastKey = fbx::FbxTime::fromSeconds((keys - 1) * (1.0 / c.rate));
    for (const char *name : ExportSkeleton::jointNames()) {
        const auto model = scene.findModel(name);
        ASSERT_TRUE(model) << name;
        const auto rotationNode = scene.curveNode(*model, "Lcl Rotation", *layer);
        ASSERT_TRUE(rotationNode) << name;
        const fbx::FbxAnimCurve *curves[3] = {scene.curve(*rotationNode, "X"), scene.curve(*rotationNode, "Y"),
                                              scene.curve(*rotationNode, "Z")};
        for (const fbx::FbxAnimCurve *curve : curves) {
            ASSERT_NE(curve, nullptr) << name;
            ASSERT_EQ(curve->keyCount(), std::size_t(keys)) << name;
            EXPECT_EQ(curve->key(curve->keyCount() - 1).time, lastKey) << name;
        }
        const auto translationNode = scene.curveNode(*model, "Lcl Translation", *layer);
        EXPECT_EQ(bool(translationNode), std::string(name) == "Hips");
        for (int key : {0, keys / 2, keys - 1}) {
            double t = c.begin;
            for (int k = 0; k < key; ++k)
                t += 1.0 / c.rate;
            poseAt(*actor, t);
            const osgAnimation::Bone *bone = actor->findBone(name);
            const osg::Quat keyed =
                fromXyzDegrees(curves[0]->key(std::size_t(key)).value, curves[1]->key(std::size_t(key)).value,
                               curves[2]->key(std::size_t(key)).value);
            EXPECT_LT(angleBetween(keyed, toFileAxes(bone->getMatrix().getRotate())), 1e-3)
                << name << " at key " << key;
            if (translationNode) {
                const osg::Vec3d expected = toFileAxes(bone->getMatrix().getTrans());
                for (int axis = 0; axis < 3; ++axis) {
                    const fbx::FbxAnimCurve *curve = scene.curve(*translationNode, std::string(1, char('X' + axis)));
                    ASSERT_NE(curve, nullptr);
                    EXPECT_NEAR(curve->key(std::size_t(key)).value, expected[axis], 1e-3)
                        << name << " at key " << key << " axis " << axis;
                }
            }
        }
    }
    // The stack and the document's time line cover every key, at the export's rate.
    const fbx::FbxScene &read = scene;
    const fbx::FbxRecord *settings = read.document().record("GlobalSettings");
    EXPECT_EQ(propertyValue(read.object(*stack), "LocalStart"), 0);
    EXPECT_EQ(propertyValue(read.object(*stack), "LocalStop"), double(lastKey.ticks()));
    EXPECT_EQ(propertyValue(read.object(*stack), "ReferenceStop"), double(lastKey.ticks()));
    EXPECT_EQ(propertyValue(settings, "TimeSpanStop"), double(lastKey.ticks()));
    EXPECT_EQ(propertyValue(settings, "TimeMode"), c.rate == 30 ? 6 : 3);
}

// Poses of an FBX file's models, as a reader plays them: each model's local transform from its
// properties, with "Lcl Rotation" and "Lcl Translation" taken from the layer's curves at a key.
class FbxPoses
{
public:
    FbxPoses(const fbx::FbxScene &scene, fbx::FbxScene::ObjectId layer) : m_scene(scene), m_layer(layer) {}

    // World matrix (osg's row-vector form) of a model at key `key`, or at rest (-1).
    osg::Matrixd world(fbx::FbxScene::ObjectId model, int key) const
    {
        osg::Matrixd m;
        for (int depth = 0; depth < 64 && model != fbx::FbxScene::rootId; ++depth) {
            const osg::Vec3d translation = value(model, "Lcl Translation", key);
            const osg::Quat rotation = fromXyz(property(model, "PostRotation")).inverse()
                                       * fromXyz(value(model, "Lcl Rotation", key))
                                       * fromXyz(property(model, "PreRotation"));
            m = m * osg::Matrixd::rotate(rotation) * osg::Matrixd::translate(translation);
            const auto parent = m_scene.parentModel(model);
            if (!parent)
                break;
            model = *parent;
        }
        return m;
    }
    // The time of key `key` of a model's rotation curves.
    double keyTime(fbx::FbxScene::ObjectId model, int key) const
    {
        const fbx::FbxAnimCurve *x = curve(model, "Lcl Rotation", "X");
        return x ? x->key(std::size_t(key)).time.seconds() : -1.0;
    }

private:
    static osg::Quat fromXyz(const osg::Vec3d &degrees)
    {
        return fromXyzDegrees(float(degrees.x()), float(degrees.y()), float(degrees.z()));
    }
    osg::Vec3d property(fbx::FbxScene::ObjectId model, const char *name) const
    {
        const fbx::FbxRecord *p = m_scene.modelProperty(model, name);
        if (!p || p->properties.size() < 7)
            return osg::Vec3d();
        return osg::Vec3d(p->properties[4].toDouble(), p->properties[5].toDouble(), p->properties[6].toDouble());
    }
    const fbx::FbxAnimCurve *curve(fbx::FbxScene::ObjectId model, const char *name, const char *axis) const
    {
        auto &scene = const_cast<fbx::FbxScene &>(m_scene);
        const auto node = scene.curveNode(model, name, m_layer);
        return node ? scene.curve(*node, axis) : nullptr;
    }
    osg::Vec3d value(fbx::FbxScene::ObjectId model, const char *name, int key) const
    {
        osg::Vec3d v = property(model, name);
        for (int axis = 0; key >= 0 && axis < 3; ++axis)
            if (const fbx::FbxAnimCurve *c = curve(model, name, std::string(1, char('X' + axis)).c_str()))
                v[axis] = c->key(std::size_t(key)).value;
        return v;
    }

    const fbx::FbxScene &m_scene;
    fbx::FbxScene::ObjectId m_layer;
};

// Both files of one take, read back, pose every joint alike at every time: frame i of the BVH
// and key i of the FBX are both the pose at begin + i steps.
TEST_P(ExportedPose, BvhAndFbxAgreeAtEqualTimes)
{
    const PoseCase &c = GetParam();
    bvhcheck::File bvh;
    std::string error;
    ASSERT_TRUE(bvhcheck::read(readFile(run("Biovision BVH")), bvh, error)) << error;
    fbx::FbxScene scene;
    ASSERT_TRUE(scene.load(run("FBX binary").toStdString(), error)) << error;
    const auto stack = scene.firstAnimStack();
    ASSERT_TRUE(stack);
    const auto layer = scene.firstAnimLayer(*stack);
    ASSERT_TRUE(layer);
    const FbxPoses fbxPoses(scene, *layer);

    const int keys = sampleCount() + 1;
    EXPECT_EQ(bvh.frameCount, keys);
    // The worst disagreement over every joint of every compared frame.
    double worstDegrees = 0.0, worstCentimetres = 0.0;
    std::string worstTurn, worstPlace;
    for (int frame = 0; frame < std::min(keys, bvh.frameCount); frame += std::max(1, keys / 7)) {
        const std::vector<bvhcheck::Pose> bvhPoses = bvhcheck::evaluate(bvh, frame);
        for (const char *name : ExportSkeleton::jointNames()) {
            const auto model = scene.findModel(name);
            ASSERT_TRUE(model) << name;
            EXPECT_NEAR(fbxPoses.keyTime(*model, frame), frame / double(c.rate), 1e-6) << name << " key " << frame;
            const osg::Matrixd posed = fbxPoses.world(*model, frame);
            const bvhcheck::Pose &fromBvh = bvhPoses[std::size_t(bvhcheck::jointIndex(bvh, name))];
            const std::string where = std::string(name) + " at frame " + std::to_string(frame);
            // The FBX keys turn each joint from the template's frame to its pose; the BVH's
            // rotations turn it from the actor's rest, which both files start from.
            const osg::Quat rest = toFileAxes(actor->getBoneQuat(name));
            const double degrees = angleBetween(rest.inverse() * rotationOf(posed), fromBvh.rotation);
            if (degrees > worstDegrees) {
                worstDegrees = degrees;
                worstTurn = where;
            }
            const double centimetres = (posed.getTrans() - fromBvh.position).length();
            if (centimetres > worstCentimetres) {
                worstCentimetres = centimetres;
                worstPlace = where;
            }
        }
    }
    EXPECT_LT(worstDegrees, 0.01) << worstTurn << ", " << 1.0 / c.rate << " s a frame";
    // The FBX places its joints by the template's offsets, which the turned rest frames leave as
    // they were: only the rotations can agree there.
    if (!c.turnedRestFrames) {
        EXPECT_LT(worstCentimetres, 0.1) << worstPlace << ", " << 1.0 / c.rate << " s a frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Takes, ExportedPose,
                         testing::Values(PoseCase{"WholeTake", false, 0.0, 3.0, 30},
                                         PoseCase{"TurnedRestFrames", true, 0.0, 3.0, 30},
                                         PoseCase{"RangeFromOneToTwoSeconds", false, 1.0, 2.0, 60}),
                         [](const testing::TestParamInfo<PoseCase> &info) { return info.param.name; });

struct CountCase
{
    double begin, end, step;
    int samples;
};

TEST(ExportSampleCount, FirstSampleAtOrAfterTheEndIsTheLast)
{
    const CountCase cases[] = {
        // 10 s at 30 fps: 1/30, 2/30 ... as the loop adds them, the 300th falls just short of
        // 10 s, so the first at or after it is the 301st.
        {0.0, 10.0, 1.0 / 30, 301},
        {1.0, 2.0, 1.0 / 60, 61}, // a range from frame 60 to 120 of a 60 fps time line
        {0.0, 0.0, 1.0 / 24, 1},  // an empty range still takes one sample
        {0.0, 0.05, 0.02, 3},     // 0.02, 0.04, 0.06
    };
    for (const CountCase &c : cases) {
        const int n = ExportSampler::sampleCount(c.begin, c.end, c.step);
        EXPECT_EQ(n, c.samples) << c.begin << " to " << c.end;
        double t = c.begin;
        for (int k = 0; k < n; ++k)
            t += c.step;
        EXPECT_GE(t, c.end);
        EXPECT_LT(t - c.step, c.end + (n == 1 ? c.step : 0.0));
    }
}

} // namespace
