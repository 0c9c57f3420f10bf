/*
 * Assembles FBX scenes as trees of records from the rig table and the body mesh. Each object added
 * gets the next id, is counted by type and is tied to others through a separate list of
 * connections between ids. The skeleton goes in first, because skinning looks up the ids of the
 * bone models. The finishing step wraps the collected objects in header, settings and definitions
 * and moves them out of the builder, so it comes last and once per builder.
 */
#include "RigFbxBuilder.h"

#include "RigBodyMesh.h"
#include "RigTable.h"

#include "fbx/FbxTime.h"

#include <map>

namespace rig {

using fbx::FbxProperty;
using fbx::FbxRecord;

namespace {

// The length is given because the text begins with a zero byte, at which a plain C string would
// end. It stands between an object's name and its class, as in Hips, separator, Model.
const std::string separator("\0\1", 2);
// Object ids count up from here, clear of 0, which connections use for the scene root, and of
// firstId - 1, which finish() gives to the document.
constexpr std::int64_t firstId = 1000000;

// An axis is an index (0 for x, 1 for y, 2 for z) with a sign of 1 or -1; the unit is the length
// of one file unit in centimetres.
struct Axes
{
    int up, upSign, front, frontSign, coord, coordSign;
    double unitCentimetres;
};
// The rig looks along -y, hence front axis 1 with sign -1; in the Y-up axes below the same
// direction has become +z.
constexpr Axes zUpMetres{2, 1, 1, -1, 0, 1, 100.0};
constexpr Axes yUpCentimetres{1, 1, 2, 1, 0, 1, 1.0};

// A P record holds four strings (name, type, label, flags) and then the values, so the strings are
// put in front here and callers pass just the values.
void addP(FbxRecord &table, const char *name, const char *type, const char *label, const char *flags,
          std::vector<FbxProperty> values)
{
    std::vector<FbxProperty> properties = {name, type, label, flags};
    properties.insert(properties.end(), values.begin(), values.end());
    table.add("P", std::move(properties));
}

FbxRecord headerExtension()
{
    FbxRecord header("FBXHeaderExtension");
    header.add("FBXHeaderVersion", {std::int32_t{1003}});
    header.add("FBXVersion", {std::int32_t{7400}});
    header.add("EncryptionType", {std::int32_t{0}});
    FbxRecord &stamp = header.add("CreationTimeStamp");
    // The same fixed moment that finish() writes as text in CreationTime; change the two together.
    const std::pair<const char *, std::int32_t> fields[] = {{"Version", 1000}, {"Year", 1970},    {"Month", 1},
                                                            {"Day", 1},        {"Hour", 10},      {"Minute", 0},
                                                            {"Second", 0},     {"Millisecond", 0}};
    for (const auto &[name, value] : fields)
        stamp.add(name, {value});
    header.add("Creator", {"Strivora fbx-rig"});
    return header;
}

// The original axes and unit repeat the current ones, so the file does not claim to have been
// converted from another system. The stop time is given in seconds and stored in FBX ticks.
FbxRecord globalSettings(const Axes &axes, double stopSeconds)
{
    FbxRecord settings("GlobalSettings");
    settings.add("Version", {std::int32_t{1000}});
    FbxRecord &table = settings.add("Properties70");
    addP(table, "UpAxis", "int", "Integer", "", {std::int32_t(axes.up)});
    addP(table, "UpAxisSign", "int", "Integer", "", {std::int32_t(axes.upSign)});
    addP(table, "FrontAxis", "int", "Integer", "", {std::int32_t(axes.front)});
    addP(table, "FrontAxisSign", "int", "Integer", "", {std::int32_t(axes.frontSign)});
    addP(table, "CoordAxis", "int", "Integer", "", {std::int32_t(axes.coord)});
    addP(table, "CoordAxisSign", "int", "Integer", "", {std::int32_t(axes.coordSign)});
    addP(table, "OriginalUpAxis", "int", "Integer", "", {std::int32_t(axes.up)});
    addP(table, "OriginalUpAxisSign", "int", "Integer", "", {std::int32_t(axes.upSign)});
    addP(table, "UnitScaleFactor", "double", "Number", "", {axes.unitCentimetres});
    addP(table, "OriginalUnitScaleFactor", "double", "Number", "", {axes.unitCentimetres});
    addP(table, "TimeMode", "enum", "", "", {std::int32_t{6}}); // 30 frames per second
    addP(table, "TimeSpanStart", "KTime", "Time", "", {std::int64_t{0}});
    addP(table, "TimeSpanStop", "KTime", "Time", "", {fbx::FbxTime::fromSeconds(stopSeconds).ticks()});
    addP(table, "CustomFrameRate", "double", "Number", "", {-1.0});
    return settings;
}

// Enough for every matrix of the rest pose, since no bone is rotated there.
std::vector<double> translationMatrix(double x, double y, double z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; // column-major, translation last
}

// Collects one scene. addSkeleton() must run before addSkinnedBody(), which finds the bones
// through models_, and finish() must be the last call.
class DocumentBuilder
{
public:
    explicit DocumentBuilder(const Axes &axes) : axes_(axes) {}

    // Converts a rig offset (Z up, metres) into the file's axes and units.
    void convert(double x, double y, double z, double &fx, double &fy, double &fz) const
    {
        // Units per metre: 1 for a file in metres, 100 for one in centimetres.
        const double scale = 100.0 / axes_.unitCentimetres;
        if (axes_.up == 2) {
            fx = x * scale, fy = y * scale, fz = z * scale;
        } else {
            // A quarter turn about x, which keeps left and right as they are: an offset of (0,
            // -0.15, -0.08) metres becomes (0, -8, 15) centimetres.
            fx = x * scale, fy = z * scale, fz = -y * scale;
        }
    }

    // Everything in the Objects record has to go through here, so that ids stay unique and the
    // counts in Definitions match. Ids follow the order of the calls: Hips gets 1000000, its
    // attribute 1000001, Spine 1000002.
    std::int64_t addObject(const std::string &type, const std::string &name, const std::string &subclass,
                           std::vector<FbxRecord> children = {})
    {
        const std::int64_t id = nextId_++;
        FbxRecord record(type, {id, name, subclass});
        record.children = std::move(children);
        objects_.children.push_back(std::move(record));
        ++counts_[type];
        return id;
    }

    // The child comes first; a parent of 0 hangs the object on the scene root.
    void connect(std::int64_t child, std::int64_t parent) { connections_.add("C", {"OO", child, parent}); }

    // Writes each bone as a model with its offset from the parent joint, plus a node attribute
    // that marks it as a skeleton limb.
    void addSkeleton()
    {
        for (const RigBone &bone : rigBones()) {
            double x, y, z;
            convert(bone.x, bone.y, bone.z, x, y, z);
            FbxRecord properties("Properties70");
            addP(properties, "Lcl Translation", "Lcl Translation", "", "A", {x, y, z});
            addP(properties, "InheritType", "enum", "", "", {std::int32_t{1}});
            addP(properties, "DefaultAttributeIndex", "int", "Integer", "", {std::int32_t{0}});
            const std::int64_t model =
                addObject("Model", bone.name + separator + "Model", "LimbNode", modelChildren(std::move(properties)));
            FbxRecord attributeProperties("Properties70");
            addP(attributeProperties, "Size", "double", "Number", "", {1.0});
            const std::int64_t attribute =
                addObject("NodeAttribute", bone.name + separator + "NodeAttribute", "LimbNode",
                          {attributeProperties, FbxRecord("TypeFlags", {"Skeleton"})});
            connect(attribute, model);
            // at() throws when the parent has no model yet, so the rig table must list parents
            // before their children. Hips has no parent and goes to the root.
            connect(model, bone.parent.empty() ? 0 : models_.at(bone.parent));
            models_[bone.name] = model;
        }
    }

    // Links the chain geometry to model, skin to geometry, cluster to skin and bone to cluster.
    // Vertices and matrices are written in the rig's own axes and metres without convert(), so
    // this goes with zUpMetres.
    void addSkinnedBody()
    {
        const BodyMesh mesh = buildBodyMesh();
        FbxRecord properties("Properties70");
        addP(properties, "DefaultAttributeIndex", "int", "Integer", "", {std::int32_t{0}});
        const std::int64_t model =
            addObject("Model", "Body" + separator + "Model", "Mesh", modelChildren(std::move(properties)));
        // Under the root and not under a bone, so that the clusters alone move the body.
        connect(model, 0);

        FbxRecord normals("LayerElementNormal", {std::int32_t{0}});
        normals.add("Version", {std::int32_t{101}});
        normals.add("Name", {""});
        // One normal per polygon corner, in the order of PolygonVertexIndex. A tube has 16
        // vertices but 48 corners (8 x 4 + 2 x 8), so its edges stay sharp.
        normals.add("MappingInformationType", {"ByPolygonVertex"});
        normals.add("ReferenceInformationType", {"Direct"});
        normals.add("Normals", {mesh.normals});
        // One material for the whole body.
        FbxRecord materials("LayerElementMaterial", {std::int32_t{0}});
        materials.add("Version", {std::int32_t{101}});
        materials.add("Name", {""});
        materials.add("MappingInformationType", {"AllSame"});
        materials.add("ReferenceInformationType", {"IndexToDirect"});
        materials.add("Materials", {std::vector<std::int32_t>{0}});
        FbxRecord layer("Layer", {std::int32_t{0}});
        layer.add("Version", {std::int32_t{100}});
        // The layer refers to its elements by type and index; both are the index 0 they were
        // created with above.
        for (const char *type : {"LayerElementNormal", "LayerElementMaterial"}) {
            FbxRecord &element = layer.add("LayerElement");
            element.add("Type", {type});
            element.add("TypedIndex", {std::int32_t{0}});
        }
        const std::int64_t geometry =
            addObject("Geometry", "Body" + separator + "Geometry", "Mesh",
                      {FbxRecord("Properties70"), FbxRecord("GeometryVersion", {std::int32_t{124}}),
                       FbxRecord("Vertices", {mesh.vertices}),
                       FbxRecord("PolygonVertexIndex", {mesh.polygonVertexIndex}), normals, materials, layer});
        connect(geometry, model);

        FbxRecord colours("Properties70");
        const auto [red, green, blue] = bodyColour;
        // The colour shows fully in ambient light; light from above brightens it by half.
        addP(colours, "AmbientColor", "Color", "", "A", {red, green, blue});
        addP(colours, "DiffuseColor", "Color", "", "A", {red, green, blue});
        addP(colours, "DiffuseFactor", "Number", "", "A", {0.5});
        const std::int64_t material =
            addObject("Material", "Body" + separator + "Material", "",
                      {FbxRecord("Version", {std::int32_t{102}}), FbxRecord("ShadingModel", {"lambert"}),
                       FbxRecord("MultiLayer", {std::int32_t{0}}), std::move(colours)});
        // The material hangs on the model, not on the geometry; index 0 in Materials means the
        // model's first one.
        connect(material, model);

        const std::int64_t skin =
            addObject("Deformer", "Skin" + separator + "Deformer", "Skin",
                      {FbxRecord("Version", {std::int32_t{101}}), FbxRecord("Link_DeformAcuracy", {50.0})});
        connect(skin, geometry);

        std::vector<FbxRecord> poseNodes;
        // The body's vertices are already in scene coordinates, so its own matrix is the identity.
        poseNodes.push_back(poseNode(model, translationMatrix(0, 0, 0)));
        // Bones that carry no vertices, such as the finger ends, get no cluster. The map runs in
        // order of bone index, which keeps the ids the same between runs.
        for (const auto &[boneIndex, influence] : mesh.influences) {
            const RigBone &bone = rigBones()[std::size_t(boneIndex)];
            double x, y, z;
            rigBonePosition(boneIndex, x, y, z);
            // Transform takes a vertex into the bone's space and TransformLink puts the bone in
            // the scene, so in the rest pose they cancel out: with a joint at height 0.9, a vertex
            // at 0.5 becomes -0.4 and returns to 0.5.
            const std::int64_t cluster =
                addObject("Deformer", bone.name + separator + "SubDeformer", "Cluster",
                          {FbxRecord("Version", {std::int32_t{100}}), FbxRecord("UserData", {"", ""}),
                           FbxRecord("Indexes", {influence.indexes}), FbxRecord("Weights", {influence.weights}),
                           FbxRecord("Transform", {translationMatrix(-x, -y, -z)}),
                           FbxRecord("TransformLink", {translationMatrix(x, y, z)})});
            connect(cluster, skin);
            connect(models_.at(bone.name), cluster);
        }
        // The bind pose lists all bones, also those without a cluster, with positions in the scene
        // rather than offsets from the parent.
        for (std::size_t i = 0; i < rigBones().size(); ++i) {
            double x, y, z;
            rigBonePosition(static_cast<int>(i), x, y, z);
            poseNodes.push_back(poseNode(models_.at(rigBones()[i].name), translationMatrix(x, y, z)));
        }
        std::vector<FbxRecord> poseChildren = {FbxRecord("Type", {"BindPose"}),
                                               FbxRecord("Version", {std::int32_t{100}}),
                                               FbxRecord("NbPoseNodes", {std::int32_t(poseNodes.size())})};
        poseChildren.insert(poseChildren.end(), poseNodes.begin(), poseNodes.end());
        // Needs no connection, as its nodes name their models by id.
        addObject("Pose", "BindPose" + separator + "Pose", "BindPose", std::move(poseChildren));
    }

    // Adds an empty take running from 0 to stopSeconds: a stack with one layer and no curves.
    void addAnimationStack(double stopSeconds)
    {
        const std::int64_t stop = fbx::FbxTime::fromSeconds(stopSeconds).ticks();
        FbxRecord properties("Properties70");
        addP(properties, "LocalStart", "KTime", "Time", "", {std::int64_t{0}});
        addP(properties, "LocalStop", "KTime", "Time", "", {stop});
        addP(properties, "ReferenceStart", "KTime", "Time", "", {std::int64_t{0}});
        addP(properties, "ReferenceStop", "KTime", "Time", "", {stop});
        const std::int64_t stack =
            addObject("AnimationStack", "Take 001" + separator + "AnimStack", "", {std::move(properties)});
        const std::int64_t layer = addObject("AnimationLayer", "BaseLayer" + separator + "AnimLayer", "");
        // back() is the layer just added, so no other object may be added between these two lines.
        objects_.children.back().nestedBlock = true; // as other writers store an empty layer
        connect(layer, stack);
    }

    // Pass the same stopSeconds as to addAnimationStack(), so that the scene's time span and the
    // take agree.
    fbx::FbxDocument finish(double stopSeconds)
    {
        fbx::FbxDocument document;
        document.version = 7400;
        document.records.push_back(headerExtension());
        // A fixed file id and creation time, so that the output never changes between runs.
        const std::uint8_t fileId[16] = {0x28, 0xb3, 0x2a, 0xeb, 0xb6, 0x24, 0xcc, 0xc2,
                                         0xbf, 0xc8, 0xb0, 0x2a, 0xa9, 0x2b, 0xfc, 0xf1};
        document.records.emplace_back(
            "FileId", std::vector<FbxProperty>{fbx::FbxBytes{std::vector<std::uint8_t>(fileId, fileId + 16)}});
        document.records.emplace_back("CreationTime", std::vector<FbxProperty>{"1970-01-01 10:00:00:000"});
        document.records.emplace_back("Creator", std::vector<FbxProperty>{"Strivora fbx-rig"});
        document.records.push_back(globalSettings(axes_, stopSeconds));
        FbxRecord documents("Documents");
        documents.add("Count", {std::int32_t{1}});
        FbxRecord &doc = documents.add("Document", {std::int64_t{firstId - 1}, "Scene", "Scene"});
        doc.add("Properties70");
        doc.add("RootNode", {std::int64_t{0}});
        document.records.push_back(std::move(documents));
        document.records.emplace_back("References");
        FbxRecord definitions("Definitions");
        definitions.add("Version", {std::int32_t{100}});
        // Has to be read before objects_ is moved out below. The export template, for instance,
        // has two objects per bone plus the stack and the layer.
        definitions.add("Count", {std::int32_t(objects_.children.size())});
        for (const auto &[type, count] : counts_) {
            FbxRecord &objectType = definitions.add("ObjectType", {type});
            objectType.add("Count", {std::int32_t(count)});
        }
        document.records.push_back(std::move(definitions));
        document.records.push_back(std::move(objects_));
        document.records.push_back(std::move(connections_));
        return document;
    }

private:
    static std::vector<FbxRecord> modelChildren(FbxRecord properties)
    {
        return {FbxRecord("Version", {std::int32_t{232}}), std::move(properties), FbxRecord("Shading", {true}),
                FbxRecord("Culling", {"CullingOff"})};
    }

    FbxRecord poseNode(std::int64_t node, std::vector<double> matrix)
    {
        FbxRecord record("PoseNode");
        record.add("Node", {node});
        record.add("Matrix", {std::move(matrix)});
        return record;
    }

    Axes axes_;
    std::int64_t nextId_ = firstId;
    FbxRecord objects_{"Objects"};
    FbxRecord connections_{"Connections"};
    // Bone name to the id of its model; filled by addSkeleton().
    std::map<std::string, std::int64_t> models_;
    // Objects per type; being sorted by name, it gives Definitions a fixed order.
    std::map<std::string, int> counts_;
};

} // namespace

// Has no animation; the one second passed to finish() just sets the time span of the scene.
fbx::FbxDocument RigFbxBuilder::actorRig()
{
    DocumentBuilder builder(zUpMetres);
    builder.addSkeleton();
    builder.addSkinnedBody();
    return builder.finish(1.0);
}

fbx::FbxDocument RigFbxBuilder::exportTemplate()
{
    DocumentBuilder builder(yUpCentimetres);
    builder.addSkeleton();
    builder.addAnimationStack(1.0);
    return builder.finish(1.0);
}

} // namespace rig
