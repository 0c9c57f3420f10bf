/*
 * Loads the two actor models through osgDB's reader registry and checks the scene graph that comes
 * back: skeleton, bones, rest positions, skin, material and orientation. The later tests skip
 * files: they assemble small FbxDocument trees in memory and hand them to FbxSceneGraphBuilder, so
 * one property at a time can be varied. Collector gathers the skeletons and bones of a loaded
 * graph as raw pointers, and worldPosition turns such a bone into a point in world space. Both
 * depend on the caller keeping the loaded node referenced while the pointers are in use.
 */
#include "RigBodyMesh.h"
#include "RigTable.h"
#include "TestPaths.h"
#include "fbx/osg/FbxSceneGraphBuilder.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <gtest/gtest.h>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osgAnimation/Bone>
#include <osgAnimation/RigGeometry>
#include <osgAnimation/Skeleton>
#include <osgAnimation/UpdateBone>
#include <osgDB/ReadFile>
#include <osgUtil/UpdateVisitor>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <map>

namespace {

class Collector : public osg::NodeVisitor
{
public:
    // Skeleton and Bone both derive from MatrixTransform, whose default visitor handling falls
    // back to the Transform overload, so the single apply below sees them all. The mode descends
    // into children whatever their node masks.
    Collector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Transform &node) override
    {
        if (auto *skeleton = dynamic_cast<osgAnimation::Skeleton *>(&node))
            skeletons.push_back(skeleton);
        // Bones are keyed by name, so two bones of the same name leave one entry, the one visited
        // last.
        if (auto *bone = dynamic_cast<osgAnimation::Bone *>(&node))
            bones[bone->getName()] = bone;
        // Without this call the visit would end at the first transform, which is the root itself.
        traverse(node);
    }
    std::vector<osgAnimation::Skeleton *> skeletons;
    std::map<std::string, osgAnimation::Bone *> bones;
};

// The reader has to be registered before the read, since osgDB picks it by the file's extension. A
// failed read gives a null pointer, which the callers assert on before they use the node.
osg::ref_ptr<osg::Node> readModel(const char *name = "KaActorRig.fbx")
{
    fbx::registerFbxReader();
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    const QString path = QDir(testpaths::runDir()).filePath(QString("Resources/Models/") + name);
    return osgDB::readRefNodeFile(path.toStdString(), options.get());
}

osg::Vec3d worldPosition(osgAnimation::Bone *bone)
{
    // With osg's row vectors, the origin times a matrix is that matrix's translation. The path
    // runs from the top of the graph down to and including the bone, so a turn added to the root
    // counts too. front() needs at least one path.
    return osg::Vec3d() * osg::computeLocalToWorld(bone->getParentalNodePaths().front());
}

TEST(ReaderWriterFBX, BuildsOneSkeletonOfAnimatedBones)
{
    osg::ref_ptr<osg::Node> node = readModel();
    ASSERT_TRUE(node);
    auto *root = dynamic_cast<osg::MatrixTransform *>(node.get());
    ASSERT_NE(root, nullptr) << "the root must be a MatrixTransform";
    Collector collector;
    node->accept(collector);
    // This is an assertion, not an expectation, because front() further down would be undefined on
    // an empty list.
    ASSERT_EQ(collector.skeletons.size(), 1u);
    EXPECT_EQ(collector.bones.size(), rig::rigBones().size());
    for (const rig::RigBone &bone : rig::rigBones()) {
        const auto found = collector.bones.find(bone.name);
        ASSERT_NE(found, collector.bones.end()) << bone.name;
        auto *update = dynamic_cast<osgAnimation::UpdateBone *>(found->second->getUpdateCallback());
        ASSERT_NE(update, nullptr) << bone.name;
        EXPECT_FALSE(update->getStackedTransforms().empty()) << bone.name;
        const osgAnimation::Bone *parent = found->second->getBoneParent();
        // A bone that hangs directly under the skeleton has no parent bone and compares as an
        // empty string, which is therefore what the table must hold as the root bone's parent.
        EXPECT_EQ(parent ? parent->getName() : std::string(), bone.parent) << bone.name;
        // The actor measures its bone lengths from these skeleton-space rest positions.
        osg::Vec3d expected;
        // The accessors return references, so the table position is written straight into the
        // vector.
        rig::rigBonePosition(rig::rigBoneIndex(bone.name), expected.x(), expected.y(), expected.z());
        // Skeleton space leaves out the root's matrix, so this holds without the half turn the
        // other tests add.
        EXPECT_LT((found->second->getMatrixInSkeletonSpace().getTrans() - expected).length(), 1e-9) << bone.name;
    }
    // The skin is a direct non-bone child of the skeleton.
    int rigGeometries = 0;
    osgAnimation::Skeleton *skeleton = collector.skeletons.front();
    for (unsigned i = 0; i < skeleton->getNumChildren(); ++i)
        if (auto *geode = dynamic_cast<osg::Geode *>(skeleton->getChild(i)))
            for (unsigned d = 0; d < geode->getNumDrawables(); ++d)
                rigGeometries += dynamic_cast<osgAnimation::RigGeometry *>(geode->getDrawable(d)) != nullptr;
    EXPECT_EQ(rigGeometries, 1);
}

// Both models, the Z-up one in metres and the Y-up one in centimetres, stand on the floor
// once the program has added its half turn.
class ReaderWriterFBXModels : public testing::TestWithParam<const char *>
{
};

TEST_P(ReaderWriterFBXModels, ProgramHalfTurnStandsTheActorOnTheFloor)
{
    osg::ref_ptr<osg::Node> node = readModel(GetParam());
    ASSERT_TRUE(node);
    auto *root = static_cast<osg::MatrixTransform *>(node.get());
    // preMult puts the turn nearer to the children than the root's own matrix: a point is first
    // turned about X, then goes through what the reader stored in the root.
    root->preMult(osg::Matrixd::rotate(3.141592653589793, osg::Vec3d(1, 0, 0)));
    osgUtil::UpdateVisitor update;
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    update.setFrameStamp(stamp.get());
    // The update traversal runs the bones' UpdateBone callbacks, which rebuild each matrix from
    // its stacked transforms. The positions below thus test those transforms and not just the
    // matrices as loaded.
    node->accept(update);

    Collector collector;
    node->accept(collector);
    // at() throws for a missing bone, which GoogleTest reports as a failure of this test.
    const double head = worldPosition(collector.bones.at("HeadNub")).z();
    const double leftToe = worldPosition(collector.bones.at("LeftToeBaseNub")).z();
    const double rightToe = worldPosition(collector.bones.at("RightToeBaseNub")).z();
    // The same 1.75 is expected of both models, so the file in centimetres must come out scaled to
    // metres.
    EXPECT_NEAR(head, 1.75, 1e-4);
    EXPECT_NEAR(leftToe, 0.0, 1e-6);
    EXPECT_NEAR(rightToe, 0.0, 1e-6);
    // The performer faces -Y with the left side at +X.
    EXPECT_GT(worldPosition(collector.bones.at("LeftHand")).x(), 0.1);
    EXPECT_LT(worldPosition(collector.bones.at("LeftToeBaseNub")).y(), -0.1);
}

INSTANTIATE_TEST_SUITE_P(Models, ReaderWriterFBXModels, testing::Values("KaActorRig.fbx", "KaBindActorForFBX.fbx"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the part from the dot on is cut: "KaActorRig.fbx" becomes
                             // "KaActorRig".
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

// The actor template in its rest pose: nothing of the body below the floor, on which the toes
// rest, and the body in the generator's colour.
TEST(ReaderWriterFBX, ActorRigRestsOnTheFloorInItsOwnColour)
{
    osg::ref_ptr<osg::Node> node = readModel();
    ASSERT_TRUE(node);
    static_cast<osg::MatrixTransform *>(node.get())->preMult(osg::Matrixd::rotate(osg::PI, osg::X_AXIS));
    Collector collector;
    node->accept(collector);
    osgAnimation::Skeleton *skeleton = collector.skeletons.front();
    const osg::Matrixd toWorld = osg::computeLocalToWorld(skeleton->getParentalNodePaths().front());
    osg::Geode *body = nullptr;
    // The condition on body ends the search at the first Geode; bones among the children fail the
    // cast and are passed over.
    for (unsigned i = 0; i < skeleton->getNumChildren() && !body; ++i)
        body = dynamic_cast<osg::Geode *>(skeleton->getChild(i));
    ASSERT_TRUE(body);
    auto *rig = dynamic_cast<osgAnimation::RigGeometry *>(body->getDrawable(0));
    ASSERT_TRUE(rig && rig->getSourceGeometry());
    const auto *vertices = static_cast<const osg::Vec3Array *>(rig->getSourceGeometry()->getVertexArray());
    // The start value lies far above the model, so an empty vertex array would fail the check
    // below instead of passing it.
    double lowest = 1e9;
    for (const osg::Vec3 &v : *vertices)
        lowest = std::min(lowest, (osg::Vec3d(v) * toWorld).z());
    EXPECT_NEAR(lowest, 0.0, 1e-6);

    ASSERT_TRUE(body->getStateSet()) << "the body has no material";
    const auto *material =
        dynamic_cast<const osg::Material *>(body->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    ASSERT_TRUE(material);
    const osg::Vec4 colour(rig::bodyColour[0], rig::bodyColour[1], rig::bodyColour[2], 1.0);
    EXPECT_LT((material->getAmbient(osg::Material::FRONT) - colour).length(), 1e-6);
    // Halving the colour halves its alpha as well, from 1 to 0.5; the extra vector makes up for
    // that. The expected diffuse colour is half the body colour with an alpha of 1.
    EXPECT_LT((material->getDiffuse(osg::Material::FRONT) - colour * 0.5f - osg::Vec4(0, 0, 0, 0.5f)).length(), 1e-6);
}

TEST(ReaderWriterFBX, ZUpRootOfAZUpFileIsTheHalfTurnTheProgramCancels)
{
    osg::ref_ptr<osg::Node> node = readModel();
    ASSERT_TRUE(node);
    // The reference points into the root node, which the ref_ptr above keeps alive.
    const osg::Matrixd &matrix = static_cast<osg::MatrixTransform *>(node.get())->getMatrix();
    const osg::Matrixd halfTurn = osg::Matrixd::rotate(osg::PI, osg::X_AXIS);
    // Elements are compared with a tolerance because the sine of the rounded pi is not exactly
    // zero.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(matrix(row, column), halfTurn(row, column), 1e-12) << row << "," << column;
}

TEST(ReaderWriterFBX, MissingAndBrokenFilesGiveErrors)
{
    // Calling the reader directly shows its status codes, which readRefNodeFile would reduce to a
    // null node.
    fbx::ReaderWriterFBX reader;
    EXPECT_EQ(reader.readNode("/nonexistent/none.fbx", nullptr).status(),
              osgDB::ReaderWriter::ReadResult::FILE_NOT_FOUND);
    QTemporaryDir dir;
    const std::string broken = QDir(dir.path()).filePath("broken.fbx").toStdString();
    // The explicit length of 28 keeps the NUL bytes inside the literal; without it the string
    // would end after 20 characters. The temporary stream is destroyed at the end of the
    // statement, so the file is written and closed before it is read.
    std::ofstream(broken, std::ios::binary) << std::string("Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0\x30", 28);
    const auto result = reader.readNode(broken, nullptr);
    EXPECT_EQ(result.status(), osgDB::ReaderWriter::ReadResult::ERROR_IN_READING_FILE);
    EXPECT_NE(result.message().find("FBX"), std::string::npos) << result.message();
    // This file does not exist either, so the result shows that a foreign extension takes
    // precedence over a missing file.
    EXPECT_EQ(reader.readNode("model.obj", nullptr).status(), osgDB::ReaderWriter::ReadResult::FILE_NOT_HANDLED);
}

// An unskinned quad placed by its model, its normals given through an index array.
fbx::FbxDocument quadDocument()
{
    using fbx::FbxRecord;
    fbx::FbxDocument document;
    // Each record is filled before a sibling is added beside it, so no reference is used after the
    // container holding its record has grown. Keep that order when extending the document.
    FbxRecord &objects = document.records.emplace_back("Objects");
    // The length counts the two separator bytes between name and class: 4 + 2 + 5 = 11.
    FbxRecord &model = objects.add("Model", {std::int64_t{1}, std::string("Quad\0\1Model", 11), "Mesh"});
    model.add("Properties70").add("P", {"Lcl Translation", "Lcl Translation", "", "A", 0.0, 0.0, 1.0});
    FbxRecord &geometry = objects.add("Geometry", {std::int64_t{2}, std::string("\0\1Geometry", 10), "Mesh"});
    geometry.add("Vertices", {std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}});
    // FBX marks the last corner of a polygon by storing the complement of its index, so ~3, which
    // is -4, means vertex 3 and closes the quad.
    geometry.add("PolygonVertexIndex", {std::vector<std::int32_t>{0, 1, 2, ~3}});
    FbxRecord &normals = geometry.add("LayerElementNormal", {std::int32_t{0}});
    normals.add("MappingInformationType", {"ByPolygonVertex"});
    normals.add("ReferenceInformationType", {"IndexToDirect"});
    // Two normals are stored, +Z and then -Z, and the four indices below all pick the second. A
    // builder that ignored the index array would give the first corner +Z.
    normals.add("Normals", {std::vector<double>{0, 0, 1, 0, 0, -1}});
    normals.add("NormalsIndex", {std::vector<std::int32_t>{1, 1, 1, 1}});
    FbxRecord &connections = document.records.emplace_back("Connections");
    // An "OO" connection names the child's id first and then the parent's, with 0 for the scene
    // root: model 1 hangs under the root and geometry 2 under the model.
    connections.add("C", {"OO", std::int64_t{1}, std::int64_t{0}});
    connections.add("C", {"OO", std::int64_t{2}, std::int64_t{1}});
    return document;
}

TEST(FbxSceneGraphBuilder, PlacesUnskinnedMeshesAndFollowsIndexedNormals)
{
    fbx::FbxSceneGraphBuilder builder(quadDocument());
    std::string error;
    // With false a document without bones is accepted; the end of this test passes true and
    // expects the missing bones to be an error.
    osg::ref_ptr<osg::MatrixTransform> root = builder.build(false, error);
    ASSERT_TRUE(root) << error;
    ASSERT_EQ(root->getNumChildren(), 1u) << "no skeleton without bones, just the mesh";
    auto *geode = dynamic_cast<osg::Geode *>(root->getChild(0));
    ASSERT_NE(geode, nullptr);
    auto *geometry = geode->getDrawable(0)->asGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->getPrimitiveSet(0)->getNumIndices(), 6u) << "the quad becomes two triangles";
    const auto *vertices = static_cast<const osg::Vec3Array *>(geometry->getVertexArray());
    const auto *normals = static_cast<const osg::Vec3Array *>(geometry->getNormalArray());
    ASSERT_EQ(vertices->size(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        // The vertices are stored at z = 0, so the 1 comes from the model's translation. The Geode
        // sits directly under the root, with no transform between them to carry it.
        EXPECT_FLOAT_EQ((*vertices)[i].z(), 1.0f) << i;
        EXPECT_FLOAT_EQ((*normals)[i].z(), -1.0f) << i;
    }

    // Braces are needed here: with parentheses the line would declare a function.
    fbx::FbxSceneGraphBuilder empty{fbx::FbxDocument()};
    EXPECT_FALSE(empty.build(true, error));
    EXPECT_NE(error.find("no bones"), std::string::npos) << error;
}

// A mesh takes the diffuse and ambient colours of its model's material, each scaled by its
// factor; a mesh without a material gets none.
TEST(FbxSceneGraphBuilder, MaterialColoursTheMesh)
{
    using fbx::FbxRecord;
    for (const bool withMaterial : {true, false}) {
        fbx::FbxDocument document = quadDocument();
        if (withMaterial) {
            FbxRecord &material =
                document.record("Objects")->add("Material", {std::int64_t{3}, std::string("Skin\0\1Material", 14), ""});
            FbxRecord &table = material.add("Properties70");
            // With the factor of 0.5 the diffuse colour becomes 0.1, 0.2, 0.3. The ambient colour
            // has no factor in this table and is expected unchanged.
            table.add("P", {"DiffuseColor", "Color", "", "A", 0.2, 0.4, 0.6});
            table.add("P", {"DiffuseFactor", "Number", "", "A", 0.5});
            table.add("P", {"AmbientColor", "Color", "", "A", 0.3, 0.3, 0.1});
            // The material is connected to the model, id 1, and not to the geometry, id 2.
            document.record("Connections")->add("C", {"OO", std::int64_t{3}, std::int64_t{1}});
        }
        fbx::FbxSceneGraphBuilder builder(std::move(document));
        std::string error;
        osg::ref_ptr<osg::MatrixTransform> root = builder.build(false, error);
        ASSERT_TRUE(root) << error;
        const osg::StateSet *state = root->getChild(0)->getStateSet();
        // Without a material the state set may be null, so it is tested before the lookup.
        const auto *material =
            state ? dynamic_cast<const osg::Material *>(state->getAttribute(osg::StateAttribute::MATERIAL)) : nullptr;
        ASSERT_EQ(material != nullptr, withMaterial);
        if (material) {
            // Diffuse is read from the front face and ambient from the back, so a material set for
            // one face alone would fail.
            EXPECT_LT((material->getDiffuse(osg::Material::FRONT) - osg::Vec4(0.1f, 0.2f, 0.3f, 1.0f)).length(), 1e-6);
            EXPECT_LT((material->getAmbient(osg::Material::BACK) - osg::Vec4(0.3f, 0.3f, 0.1f, 1.0f)).length(), 1e-6);
        }
    }
}

// A model's rotation: Euler angles in its rotation order (first axis first), after its
// pre-rotation is applied last, as FBX composes them.
TEST(FbxSceneGraphBuilder, ComposesRotationOrderAndPreRotation)
{
    // Each case sends the X axis through the matrix. Turns of 90 about X and Z show the order: X
    // first leaves the axis alone and Z then takes it to Y, while Z first takes it to Y and X then
    // lifts it to Z. In the last case the axis turns to Y, and adding (2, 0, 3) gives (2, 1, 3).
    const struct
    {
        const char *name;
        osg::Vec3d rotation;
        int order;
        osg::Vec3d preRotation, translation;
        osg::Vec3d input, expected;
    } cases[] = {
        {"X then Z", {90, 0, 90}, 0, {}, {}, {1, 0, 0}, {0, 1, 0}},
        {"Z then X", {90, 0, 90}, 5, {}, {}, {1, 0, 0}, {0, 0, 1}},
        {"rotation before pre-rotation", {90, 0, 0}, 0, {0, 0, 90}, {}, {1, 0, 0}, {0, 1, 0}},
        {"translation after rotation", {0, 0, 90}, 0, {}, {2, 0, 3}, {1, 0, 0}, {2, 1, 3}},
    };
    for (const auto &c : cases) {
        using fbx::FbxRecord;
        fbx::FbxDocument document;
        FbxRecord &model = document.records.emplace_back("Objects").add(
            "Model", {std::int64_t{5}, std::string("Node\0\1Model", 11), "Null"});
        FbxRecord &table = model.add("Properties70");
        table.add("P", {"Lcl Rotation", "Lcl Rotation", "", "A", c.rotation.x(), c.rotation.y(), c.rotation.z()});
        table.add("P", {"RotationOrder", "enum", "", "", std::int32_t(c.order)});
        table.add("P",
                  {"PreRotation", "Vector3D", "Vector", "", c.preRotation.x(), c.preRotation.y(), c.preRotation.z()});
        table.add("P", {"Lcl Translation", "Lcl Translation", "", "A", c.translation.x(), c.translation.y(),
                        c.translation.z()});
        fbx::FbxSceneGraphBuilder builder(document);
        // The matrix is asked for by object id, without a call to build() and without a
        // "Connections" record. The vector stands on the left, as osg multiplies rows.
        const osg::Vec3d result = c.input * builder.localMatrix(5);
        EXPECT_LT((result - c.expected).length(), 1e-12)
            << c.name << ": (" << result.x() << ", " << result.y() << ", " << result.z() << ")";
    }
}

} // namespace
