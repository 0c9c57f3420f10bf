#pragma once

#include "fbx/FbxAnimCurve.h"
#include "fbx/FbxDocument.h"
#include "fbx/FbxWriterRegistry.h"

#include <map>
#include <memory>
#include <optional>

namespace fbx {

// The object graph of an FBX document: models and their hierarchy, animation stacks, layers,
// curve nodes and curves, found through the file's connections. Changes go straight into
// the document, so everything the scene does not know is written back untouched.
class FbxScene
{
public:
    using ObjectId = std::int64_t;
    // The implicit root that top-level models connect to.
    static constexpr ObjectId rootId = 0;

    [[nodiscard]] bool load(const std::string &path, std::string &error);
    void setDocument(FbxDocument document);
    const FbxDocument &document() const { return m_document; }

    // Writes the scene, curves included, in the format at that index of the writer registry.
    [[nodiscard]] bool save(const std::string &path, int formatIndex, std::string &error, std::string *note = nullptr,
                            FbxDeflate deflate = FbxDeflate::Default);

    // Object identity: name without the class suffix, class ("Model") and subclass ("LimbNode").
    std::string name(ObjectId id) const;
    std::string subclass(ObjectId id) const;
    std::string objectType(ObjectId id) const; // the record name: "Model", "AnimationStack" ...
    bool exists(ObjectId id) const { return m_index.count(id) != 0; }

    // The first model of that name in the file's object order.
    std::optional<ObjectId> findModel(const std::string &modelName) const;
    // Child models in connection order; the root's children are the top-level models.
    std::vector<ObjectId> childModels(ObjectId parent) const;
    std::optional<ObjectId> parentModel(ObjectId model) const;

    std::optional<ObjectId> firstAnimStack() const;
    std::optional<ObjectId> firstAnimLayer(ObjectId stack) const;

    // The curve node animating a model property ("Lcl Rotation", "Lcl Translation") on a layer.
    std::optional<ObjectId> curveNode(ObjectId model, const std::string &property, ObjectId layer, bool create = false);
    // The curve of a component ("X", "Y", "Z") of a curve node; null when absent and not created.
    FbxAnimCurve *curve(ObjectId curveNode, const std::string &component, bool create = false);

    // The stack plays from start to stop (its local and reference spans), and the document's
    // time span is the same, so readers show and play every key.
    void setTimeSpan(ObjectId stack, FbxTime start, FbxTime stop);
    // The document's frame rate: the standard time mode of that rate, or a custom rate.
    void setFrameRate(double framesPerSecond);

    // A model's "Properties70" value by name (e.g. "Lcl Translation"), or null.
    const FbxRecord *modelProperty(ObjectId model, const std::string &property) const;

    // Generic access for readers that build their own structures.
    const FbxRecord *object(ObjectId id) const;
    std::vector<ObjectId> objectsOfType(const std::string &type) const;
    // Objects of a type linked to `parent` (object-to-object links), in connection order.
    std::vector<ObjectId> sourcesOf(ObjectId parent, const std::string &type) const;

private:
    struct Link
    {
        ObjectId child;
        ObjectId parent;
        std::string property; // empty for object-to-object links
    };

    FbxRecord *object(ObjectId id);
    void reindex();
    ObjectId addObject(FbxRecord record);
    void connect(ObjectId child, ObjectId parent, const std::string &property = {});
    std::vector<ObjectId> sources(ObjectId parent, const std::string &type, const std::string &property) const;
    void flushCurves();

    FbxDocument m_document;
    std::map<ObjectId, std::size_t> m_index; // object id -> index in "Objects"
    std::vector<Link> m_links;
    std::map<ObjectId, FbxAnimCurve> m_curves;
    ObjectId m_nextId = 1;
};

} // namespace fbx
