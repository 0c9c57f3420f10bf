/*
 * Turns an FBX document into an OpenSceneGraph tree: a root transform carrying the axis and unit
 * change, and below it a skeleton of bones and the meshes. The build method drives the work: it
 * first hands the start of each limb chain to addBones, then gives the remaining models to
 * buildMesh, hanging skinned results under the skeleton and the others under the root. Both paths
 * take their transforms from localMatrix, which globalMatrix chains up through the parents. Skin
 * weights and bones are tied together by name alone, so both sides read it from the same scene
 * lookup.
 */
#include "fbx/osg/FbxSceneGraphBuilder.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osgAnimation/Bone>
#include <osgAnimation/RigGeometry>
#include <osgAnimation/StackedQuaternionElement>
#include <osgAnimation/StackedScaleElement>
#include <osgAnimation/StackedTranslateElement>
#include <osgAnimation/UpdateBone>

#include <cmath>
#include <optional>

namespace fbx {

namespace {

constexpr double degrees = 3.141592653589793 / 180.0;

// A property record keeps four descriptive fields before its values, so a vector needs at least
// seven entries and its components sit at 4, 5 and 6. A missing or short record gives the
// fallback, which lets callers choose zero for rotations and one for scale.
osg::Vec3d vectorOf(const FbxRecord *p, const osg::Vec3d &fallback)
{
    if (!p || p->properties.size() < 7)
        return fallback;
    return osg::Vec3d(p->properties[4].toDouble(), p->properties[5].toDouble(), p->properties[6].toDouble());
}

// Euler angles in degrees applied in the file's rotation order, first axis first.
osg::Quat eulerToQuat(const osg::Vec3d &angles, int order)
{
    const osg::Quat x(angles.x() * degrees, osg::X_AXIS);
    const osg::Quat y(angles.y() * degrees, osg::Y_AXIS);
    const osg::Quat z(angles.z() * degrees, osg::Z_AXIS);
    // An order outside 1 to 5 is treated as order 0: X, then Y, then Z.
    switch (order) { // osg::Quat a * b applies a first
    case 1:
        return x * z * y;
    case 2:
        return y * z * x;
    case 3:
        return y * x * z;
    case 4:
        return z * x * y;
    case 5:
        return z * y * x;
    default:
        return x * y * z;
    }
}

// Unit vector of an FBX axis index (0 X, 1 Y, 2 Z) with its sign.
osg::Vec3d axisVector(int axis, int sign)
{
    // An axis index outside 0 to 2 becomes X, which keeps the write inside the vector, and a sign
    // of zero counts as positive. Axis 1 with sign -1 gives (0, -1, 0).
    osg::Vec3d v;
    v[static_cast<unsigned>(axis < 0 || axis > 2 ? 0 : axis)] = sign < 0 ? -1.0 : 1.0;
    return v;
}

// A missing record, child or value gives an empty array, so callers can loop over the result
// without checks of their own. Index arrays arrive as doubles too and are cast back where they are
// used.
std::vector<double> doubleArray(const FbxRecord *record, const char *name)
{
    const FbxRecord *child = record ? record->child(name) : nullptr;
    const FbxProperty *value = child ? child->property(0) : nullptr;
    return value ? value->toDoubleArray() : std::vector<double>();
}

std::string childText(const FbxRecord *record, const char *name)
{
    const FbxRecord *child = record ? record->child(name) : nullptr;
    const FbxProperty *value = child ? child->property(0) : nullptr;
    return value ? value->toString() : std::string();
}

} // namespace

FbxSceneGraphBuilder::FbxSceneGraphBuilder(FbxDocument document)
{
    m_scene.setDocument(std::move(document));
}

double FbxSceneGraphBuilder::globalSetting(const std::string &name, double fallback) const
{
    const FbxRecord *settings = m_scene.document().record("GlobalSettings");
    const FbxRecord *table = settings ? settings->child("Properties70") : nullptr;
    if (!table)
        return fallback;
    // The first entry of that name with a value at position 4 wins; shorter entries are passed
    // over.
    for (const FbxRecord &p : table->children)
        if (p.properties.size() >= 5 && p.properties[0].toString() == name)
            return p.properties[4].toDouble(fallback);
    return fallback;
}

osg::Matrixd FbxSceneGraphBuilder::axisConversion() const
{
    const auto setting = [this](const char *name, int fallback) {
        return static_cast<int>(globalSetting(name, fallback));
    };
    // The file's up, front and side directions go to +Z, -Y and +X: identity for a Z-up file
    // facing -Y, a quarter turn about X for a Y-up file facing +Z.
    const osg::Vec3d up = axisVector(setting("UpAxis", 1), setting("UpAxisSign", 1));
    const osg::Vec3d front = axisVector(setting("FrontAxis", 2), setting("FrontAxisSign", 1));
    const osg::Vec3d side = axisVector(setting("CoordAxis", 0), setting("CoordAxisSign", 1));
    osg::Matrixd m; // row vectors: file vector * m = Z-up vector
    // Row n is where the file's axis n lands, found from its dot products with the three
    // directions. With the default settings file Y equals up and lands on (0, 0, 1), while file Z
    // equals front and lands on (0, -1, 0).
    for (int row = 0; row < 3; ++row) {
        const osg::Vec3d e = axisVector(row, 1);
        const osg::Vec3d image =
            osg::Vec3d(0, 0, 1) * (e * up) + osg::Vec3d(0, -1, 0) * (e * front) + osg::Vec3d(1, 0, 0) * (e * side);
        for (int column = 0; column < 3; ++column)
            m(row, column) = image[static_cast<unsigned>(column)];
    }
    // The unit factor is the number of centimetres in one file unit: 1 gives a scale of 0.01, and
    // 100 gives 1.
    const double metres = globalSetting("UnitScaleFactor", 1.0) / 100.0;
    return m * osg::Matrixd::scale(metres, metres, metres);
}

osg::Matrixd FbxSceneGraphBuilder::localMatrix(ObjectId model) const
{
    const FbxRecord *orderRecord = m_scene.modelProperty(model, "RotationOrder");
    const int rotationOrder =
        orderRecord && orderRecord->properties.size() >= 5 ? static_cast<int>(orderRecord->properties[4].toInt64()) : 0;
    const osg::Vec3d translation = vectorOf(m_scene.modelProperty(model, "Lcl Translation"), osg::Vec3d());
    // The inverse post-rotation acts first, then the animated rotation, then the pre-rotation.
    // Only the middle one follows the model's rotation order; the outer two use order 0.
    const osg::Quat rotation =
        eulerToQuat(vectorOf(m_scene.modelProperty(model, "PostRotation"), osg::Vec3d()), 0).inverse()
        * eulerToQuat(vectorOf(m_scene.modelProperty(model, "Lcl Rotation"), osg::Vec3d()), rotationOrder)
        * eulerToQuat(vectorOf(m_scene.modelProperty(model, "PreRotation"), osg::Vec3d()), 0);
    const osg::Vec3d scale = vectorOf(m_scene.modelProperty(model, "Lcl Scaling"), osg::Vec3d(1, 1, 1));
    // With row vectors the leftmost factor acts first, so the translation is neither scaled nor
    // turned by the model's own scale and rotation.
    return osg::Matrixd::scale(scale) * osg::Matrixd::rotate(rotation) * osg::Matrixd::translate(translation);
}

osg::Matrixd FbxSceneGraphBuilder::globalMatrix(ObjectId model) const
{
    osg::Matrixd m;
    // Bounded walk: a hostile file may link models in a cycle.
    for (int depth = 0; depth < 256 && model != FbxScene::rootId && m_scene.exists(model); ++depth) {
        // The parent's matrix goes on the right so that the model's own transform acts first. The
        // axis and unit change is not part of the result, because build puts it on the root node.
        m = m * localMatrix(model);
        const auto parent = m_scene.parentModel(model);
        if (!parent)
            break;
        model = *parent;
    }
    return m;
}

// Decides which of build's two passes takes a model: limbs become bones, and the mesh pass skips
// them.
bool FbxSceneGraphBuilder::isLimb(ObjectId model) const
{
    const std::string kind = m_scene.subclass(model);
    return kind == "LimbNode" || kind == "Limb" || kind == "Root";
}

void FbxSceneGraphBuilder::addBones(osg::Group &parent, ObjectId model, const osg::Matrixd &parentInSkeleton)
{
    // Hostile files can nest or repeat limbs without end; real rigs have far fewer bones.
    if (++m_boneCount > 4096)
        return;
    const std::string name = m_scene.name(model);
    osg::ref_ptr<osgAnimation::Bone> bone = new osgAnimation::Bone(name);
    const osg::Matrixd local = localMatrix(model);
    osg::Vec3d translation, scale;
    osg::Quat rotation, scaleOrientation;
    local.decompose(translation, rotation, scale, scaleOrientation);

    osg::ref_ptr<osgAnimation::UpdateBone> update = new osgAnimation::UpdateBone(name);
    // The elements act on a point from last to first, so this order gives scale, rotation,
    // translation as in localMatrix. Animation channels find the callback and its elements by
    // name, and an element without a channel keeps the value given here.
    auto &stack = update->getStackedTransforms();
    stack.push_back(new osgAnimation::StackedTranslateElement("translate", translation));
    stack.push_back(new osgAnimation::StackedQuaternionElement("quaternion", rotation));
    // Scale gets an element only when it differs noticeably from one: (1, 1, 1.001) has a squared
    // difference of about 1e-6 and gets one.
    if ((scale - osg::Vec3d(1, 1, 1)).length2() > 1e-12)
        stack.push_back(new osgAnimation::StackedScaleElement("scale", scale));
    bone->setUpdateCallback(update.get());
    bone->setMatrix(local);
    // The pose in the file serves as the bind pose. The inverse matrix takes a skinned vertex into
    // the bone's own space, and while the bone stays unmoved its skeleton matrix brings the vertex
    // back to where it was.
    const osg::Matrixd inSkeleton = local * parentInSkeleton;
    bone->setMatrixInSkeletonSpace(inSkeleton);
    bone->setInvBindMatrixInSkeletonSpace(osg::Matrixd::inverse(inSkeleton));
    parent.addChild(bone.get());
    // Children need this bone's skeleton-space matrix, so it is computed before the descent. The
    // self test stops a direct loop; longer ones end at the bone limit.
    for (ObjectId child : m_scene.childModels(model))
        if (isLimb(child) && child != model)
            addBones(*bone, child, inSkeleton);
}

// Uses the first linked material alone, whatever others the model has. Colours that the file omits
// keep the defaults of osg::Material, and a null result tells buildMesh to set no state.
osg::ref_ptr<osg::Material> FbxSceneGraphBuilder::buildMaterial(ObjectId model) const
{
    const auto materials = m_scene.sourcesOf(model, "Material");
    if (materials.empty())
        return nullptr;
    // A colour property scaled by its factor (1 when absent); null when the colour is absent.
    const auto colour = [&](const char *name, const char *factorName) -> std::optional<osg::Vec4> {
        const FbxRecord *p = m_scene.modelProperty(materials.front(), name);
        if (!p || p->properties.size() < 7)
            return std::nullopt;
        const FbxRecord *f = m_scene.modelProperty(materials.front(), factorName);
        // A diffuse colour of (0.8, 0.8, 0.8) with a factor of 0.5 becomes (0.4, 0.4, 0.4); alpha
        // is always 1.
        const double factor = f && f->properties.size() >= 5 ? f->properties[4].toDouble(1.0) : 1.0;
        const osg::Vec3d rgb = vectorOf(p, osg::Vec3d()) * factor;
        return osg::Vec4(osg::Vec3(rgb), 1.0f);
    };
    osg::ref_ptr<osg::Material> material = new osg::Material;
    if (const auto diffuse = colour("DiffuseColor", "DiffuseFactor"))
        material->setDiffuse(osg::Material::FRONT_AND_BACK, *diffuse);
    if (const auto ambient = colour("AmbientColor", "AmbientFactor"))
        material->setAmbient(osg::Material::FRONT_AND_BACK, *ambient);
    return material;
}

osg::ref_ptr<osg::Node> FbxSceneGraphBuilder::buildMesh(ObjectId model, bool &skinned) const
{
    // Set before the early returns, so the caller can read it even when no mesh comes back.
    skinned = false;
    const auto geometries = m_scene.sourcesOf(model, "Geometry");
    if (geometries.empty())
        return nullptr;
    const FbxRecord *geometryRecord = m_scene.object(geometries.front());
    if (!geometryRecord)
        return nullptr;
    const std::vector<double> points = doubleArray(geometryRecord, "Vertices");
    const std::vector<double> polygons = doubleArray(geometryRecord, "PolygonVertexIndex");
    // Whole triples only: a trailing one or two coordinates do not make a point.
    const std::size_t pointCount = points.size() / 3;
    const FbxRecord *normalLayer = geometryRecord->child("LayerElementNormal");
    const std::vector<double> normals = doubleArray(normalLayer, "Normals");
    const std::vector<double> normalIndexes = doubleArray(normalLayer, "NormalsIndex");
    const bool normalsByCorner = childText(normalLayer, "MappingInformationType") == "ByPolygonVertex";
    const bool normalsIndexed = childText(normalLayer, "ReferenceInformationType") == "IndexToDirect";
    // The normal of a corner, by corner or by control point, directly or through the index array.
    const auto normalOf = [&](std::size_t corner, std::size_t point) {
        // The corner number is the position in the file's index array, not the number of the
        // output vertex, so normals stay aligned even after corners have been skipped.
        std::size_t slot = normalsByCorner ? corner : point;
        if (normalsIndexed) {
            if (slot >= normalIndexes.size() || normalIndexes[slot] < 0)
                return osg::Vec3d(0, 0, 1);
            slot = static_cast<std::size_t>(normalIndexes[slot]);
        }
        // Comparing with the number of whole triples keeps all three reads in range without
        // multiplying an unchecked slot. Missing normals become +Z.
        if (normals.size() / 3 <= slot)
            return osg::Vec3d(0, 0, 1);
        return osg::Vec3d(normals[3 * slot], normals[3 * slot + 1], normals[3 * slot + 2]);
    };

    // Every polygon corner becomes a vertex of its own, so that corners keep their normals;
    // `pointOfVertex` remembers the control point each came from, for the skin weights.
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> vertexNormals = new osg::Vec3Array;
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    std::vector<std::vector<unsigned>> verticesOfPoint(pointCount);
    const osg::Matrixd toSkeleton = globalMatrix(model);
    std::vector<unsigned> polygon;
    for (std::size_t corner = 0; corner < polygons.size(); ++corner) {
        // The last corner of a polygon is stored as the bitwise complement of its point index, so
        // that index 0 can be marked too: 0, 1, 2, -4 is a quad over points 0, 1, 2 and 3.
        const auto raw = static_cast<std::int64_t>(polygons[corner]);
        const bool last = raw < 0;
        const std::int64_t point = last ? ~raw : raw;
        if (point < 0 || static_cast<std::size_t>(point) >= pointCount) {
            polygon.clear();
            continue; // a broken index drops its polygon, not the file
        }
        const std::size_t p = static_cast<std::size_t>(point);
        const unsigned vertex = static_cast<unsigned>(vertices->size());
        // The position is transformed in double precision and narrowed to float only afterwards.
        vertices->push_back(osg::Vec3(osg::Vec3d(points[3 * p], points[3 * p + 1], points[3 * p + 2]) * toSkeleton));
        osg::Vec3d normal = osg::Matrixd::transform3x3(normalOf(corner, p), toSkeleton);
        // The model's scale can change the length of the normal, so it is brought back to one.
        normal.normalize();
        vertexNormals->push_back(osg::Vec3(normal));
        verticesOfPoint[p].push_back(vertex);
        polygon.push_back(vertex);
        if (last) {
            // Splits the polygon into a fan around its first corner: a quad of vertices 0 to 3
            // gives 0, 1, 2 and 0, 2, 3. Polygons with fewer than three corners give no triangle.
            for (std::size_t i = 2; i < polygon.size(); ++i)
                for (unsigned index : {polygon[0], polygon[i - 1], polygon[i]})
                    triangles->push_back(index);
            polygon.clear();
        }
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setName(m_scene.name(model));
    geometry->setVertexArray(vertices.get());
    geometry->setNormalArray(vertexNormals.get(), osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(triangles.get());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName(m_scene.name(model));
    // Without a material of its own a mesh would take whatever colour was drawn before it.
    if (osg::ref_ptr<osg::Material> material = buildMaterial(model))
        geode->getOrCreateStateSet()->setAttributeAndModes(material.get(), osg::StateAttribute::ON);

    osg::ref_ptr<osgAnimation::VertexInfluenceMap> influences = new osgAnimation::VertexInfluenceMap;
    // Real skins give a vertex a handful of weights; a hostile file may repeat indexes endlessly.
    const std::size_t maxWeights = vertices->size() * 16;
    std::size_t weightCount = 0;
    for (ObjectId skin : m_scene.sourcesOf(geometries.front(), "Deformer")) {
        for (ObjectId cluster : m_scene.sourcesOf(skin, "Deformer")) {
            const auto bones = m_scene.sourcesOf(cluster, "Model");
            if (bones.empty())
                continue;
            const FbxRecord *record = m_scene.object(cluster);
            const std::vector<double> indexes = doubleArray(record, "Indexes");
            const std::vector<double> weights = doubleArray(record, "Weights");
            // Clusters whose bones share a name add to the same list. The name must equal the one
            // addBones gives the bone, since the rig finds its bones by it.
            osgAnimation::VertexInfluence &influence = (*influences)[m_scene.name(bones.front())];
            influence.setName(m_scene.name(bones.front()));
            for (std::size_t i = 0; i < indexes.size() && i < weights.size() && weightCount < maxWeights; ++i) {
                const auto point = static_cast<std::int64_t>(indexes[i]);
                if (point < 0 || static_cast<std::size_t>(point) >= pointCount)
                    continue;
                // A weight belongs to a control point, so it is copied to every vertex split from
                // that point; otherwise corners that share a position would drift apart when the
                // bones move.
                for (unsigned vertex : verticesOfPoint[static_cast<std::size_t>(point)])
                    influence.push_back(osgAnimation::VertexIndexWeight(vertex, static_cast<float>(weights[i])));
                weightCount += verticesOfPoint[static_cast<std::size_t>(point)].size();
            }
        }
    }
    // A cluster linked to a bone creates an entry even if it carries no weights, so such a mesh
    // still becomes a rig.
    if (influences->empty()) {
        geode->addDrawable(geometry.get());
        return geode;
    }
    osg::ref_ptr<osgAnimation::RigGeometry> rig = new osgAnimation::RigGeometry;
    rig->setName(m_scene.name(model));
    rig->setSourceGeometry(geometry.get());
    rig->setInfluenceMap(influences.get());
    // Skinning rewrites the vertices as the bones move, so the rig is marked as changing and kept
    // out of display lists, which would hold on to an old pose.
    rig->setDataVariance(osg::Object::DYNAMIC);
    rig->setUseDisplayList(false);
    geode->addDrawable(rig.get());
    skinned = true;
    return geode;
}

osg::ref_ptr<osg::MatrixTransform> FbxSceneGraphBuilder::build(bool zUp, std::string &error)
{
    osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform;
    root->setName("RootNode");
    const osg::Matrixd halfTurn = osg::Matrixd::rotate(osg::PI, osg::X_AXIS);
    root->setMatrix(zUp ? halfTurn * axisConversion() : axisConversion());

    m_skeleton = new osgAnimation::Skeleton;
    m_skeleton->setName("Skeleton");
    // This callback makes the skeleton check and prepare its bones during the update traversal.
    m_skeleton->setDefaultUpdateCallback();
    for (ObjectId model : m_scene.objectsOfType("Model")) {
        if (!isLimb(model))
            continue;
        // A limb below another limb is reached through addBones from the start of its chain;
        // starting here as well would add it twice.
        const auto parent = m_scene.parentModel(model);
        if (parent && *parent != FbxScene::rootId && isLimb(*parent))
            continue;
        // A chain's non-bone ancestors place the whole skeleton.
        if (m_skeleton->getNumChildren() == 0 && parent && *parent != FbxScene::rootId)
            m_skeleton->setMatrix(globalMatrix(*parent));
        addBones(*m_skeleton, model, osg::Matrixd());
    }
    // Meshes come after all bones because osgAnimation expects the bones among a skeleton's
    // children to precede other nodes, so that they are updated first.
    for (ObjectId model : m_scene.objectsOfType("Model")) {
        if (isLimb(model))
            continue;
        bool skinned = false;
        osg::ref_ptr<osg::Node> mesh = buildMesh(model, skinned);
        // Models without geometry, such as plain grouping nodes, give null and are left out; their
        // transforms still count through globalMatrix.
        if (!mesh)
            continue;
        // Vertices are already placed by their model's global matrix.
        if (skinned)
            m_skeleton->addChild(mesh.get());
        else
            root->addChild(mesh.get());
    }
    // The skeleton is not yet attached at this point, so both nodes must be empty for the build to
    // fail.
    if (m_skeleton->getNumChildren() == 0 && root->getNumChildren() == 0) {
        error = "the file holds no bones and no meshes";
        return nullptr;
    }
    if (m_skeleton->getNumChildren() > 0)
        root->addChild(m_skeleton.get());
    return root;
}

} // namespace fbx
