/*
 * Treats a document as a graph: the children of the Objects record are nodes with ids, and the
 * entries of Connections link them. setDocument stores the records and reindex derives a map from
 * id to position and a list of links; addObject and connect then change records and lookup data
 * together. Animation curves are decoded on first use into a cache, so a curve's record lags
 * behind the caller's edits until flushCurves runs, as save does before writing.
 */
#include "fbx/FbxScene.h"

#include <algorithm>
#include <limits>

namespace fbx {

namespace {

// The length is given because the text starts with a zero byte, which would otherwise end it at
// once.
const std::string separator("\0\1", 2);

std::string objectNameOf(const FbxRecord &record)
{
    // Value 1 holds the name, the separator and a class: "Cube", separator, "Model" gives "Cube".
    // Without a separator, find returns npos and the whole text is the name.
    const FbxProperty *value = record.property(1);
    if (!value)
        return {};
    const std::string &full = value->toString();
    return full.substr(0, full.find(separator));
}

FbxRecord &objectsOf(FbxDocument &document)
{
    if (FbxRecord *objects = document.record("Objects"))
        return *objects;
    // Adding a top-level record may move the others, so references to them taken earlier must not
    // be used afterwards.
    document.records.emplace_back("Objects");
    return document.records.back();
}

// Curve nodes are named like the SDK names them; readers show these names.
std::string curveNodeName(const std::string &property)
{
    if (property == "Lcl Translation")
        return "T";
    if (property == "Lcl Rotation")
        return "R";
    if (property == "Lcl Scaling")
        return "S";
    return property;
}

// Sets the value of a "P" entry of a properties table, adding the entry when it is missing.
void setP(FbxRecord &table, const char *name, const char *type, const char *label, FbxProperty value)
{
    for (FbxRecord &p : table.children) {
        if (p.name == "P" && !p.properties.empty() && p.properties[0].toString() == name) {
            // Keeps the entry's name, type and label as they are and drops everything from the
            // fifth value on, so the new value lands at index 4, where a newly added entry has it
            // too.
            p.properties.resize(4);
            p.properties.push_back(std::move(value));
            return;
        }
    }
    table.add("P", {name, type, label, "", std::move(value)});
}

FbxRecord &propertiesOf(FbxRecord &record)
{
    if (FbxRecord *table = record.child("Properties70"))
        return *table;
    return record.add("Properties70");
}

FbxRecord &globalSettingsOf(FbxDocument &document)
{
    if (FbxRecord *settings = document.record("GlobalSettings"))
        return *settings;
    document.records.emplace_back("GlobalSettings");
    return document.records.back();
}

} // namespace

bool FbxScene::load(const std::string &path, std::string &error)
{
    FbxDocument document;
    if (!readFbxFile(path, document, error))
        return false;
    setDocument(std::move(document));
    return true;
}

void FbxScene::setDocument(FbxDocument document)
{
    m_document = std::move(document);
    // Cached curves are keyed by ids of the previous document and would otherwise be written into
    // records of the new one.
    m_curves.clear();
    reindex();
}

void FbxScene::reindex()
{
    m_index.clear();
    m_links.clear();
    m_nextId = 1;
    if (const FbxRecord *objects = m_document.record("Objects")) {
        for (std::size_t i = 0; i < objects->children.size(); ++i) {
            const FbxProperty *id = objects->children[i].property(0);
            // Records without a numeric id cannot be connected to, so they stay out of the index.
            if (!id || !id->isNumber())
                continue;
            const ObjectId value = id->toInt64();
            // emplace keeps the first record when an id occurs twice.
            m_index.emplace(value, i);
            // With ids 5 and 9 the next id is 10. At the largest possible id the counter stays put
            // instead of overflowing, and addObject then finds that id taken.
            if (value >= m_nextId)
                m_nextId = value < std::numeric_limits<ObjectId>::max() ? value + 1 : value;
        }
    }
    if (const FbxRecord *connections = m_document.record("Connections")) {
        for (const FbxRecord &c : connections->children) {
            if (c.name != "C" || c.properties.size() < 3)
                continue;
            const std::string &kind = c.properties[0].toString();
            Link link{c.properties[1].toInt64(), c.properties[2].toInt64(), {}};
            // "OO" links two objects; "OP" links an object to a named property of the parent. An
            // "OP" entry without its property name falls through to the next test and is skipped,
            // like other kinds.
            if (kind == "OP" && c.properties.size() >= 4)
                link.property = c.properties[3].toString();
            else if (kind != "OO")
                continue;
            m_links.push_back(std::move(link));
        }
    }
}

const FbxRecord *FbxScene::object(ObjectId id) const
{
    const auto it = m_index.find(id);
    const FbxRecord *objects = m_document.record("Objects");
    // The index stores positions, not pointers, so it survives growth of the children. Removing or
    // reordering them calls for reindex.
    if (it == m_index.end() || !objects || it->second >= objects->children.size())
        return nullptr;
    return &objects->children[it->second];
}

FbxRecord *FbxScene::object(ObjectId id)
{
    return const_cast<FbxRecord *>(static_cast<const FbxScene *>(this)->object(id));
}

std::string FbxScene::name(ObjectId id) const
{
    const FbxRecord *record = object(id);
    return record ? objectNameOf(*record) : std::string();
}

std::string FbxScene::subclass(ObjectId id) const
{
    const FbxRecord *record = object(id);
    const FbxProperty *value = record ? record->property(2) : nullptr;
    return value ? value->toString() : std::string();
}

std::string FbxScene::objectType(ObjectId id) const
{
    const FbxRecord *record = object(id);
    return record ? record->name : std::string();
}

std::optional<FbxScene::ObjectId> FbxScene::findModel(const std::string &modelName) const
{
    const FbxRecord *objects = m_document.record("Objects");
    if (!objects)
        return std::nullopt;
    for (const FbxRecord &record : objects->children) {
        const FbxProperty *id = record.property(0);
        if (record.name == "Model" && id && objectNameOf(record) == modelName)
            return id->toInt64();
    }
    return std::nullopt;
}

std::vector<FbxScene::ObjectId> FbxScene::sources(ObjectId parent, const std::string &type,
                                                  const std::string &property) const
{
    std::vector<ObjectId> result;
    // Results follow the order of the connections. An empty property matches only object-to-object
    // links, and a link to an id without a record has an empty type, so it does not match a real
    // type name.
    for (const Link &link : m_links)
        if (link.parent == parent && link.property == property && objectType(link.child) == type)
            result.push_back(link.child);
    return result;
}

std::vector<FbxScene::ObjectId> FbxScene::objectsOfType(const std::string &type) const
{
    std::vector<ObjectId> result;
    if (const FbxRecord *objects = m_document.record("Objects"))
        for (const FbxRecord &record : objects->children)
            if (record.name == type && record.property(0))
                result.push_back(record.properties[0].toInt64());
    return result;
}

std::vector<FbxScene::ObjectId> FbxScene::sourcesOf(ObjectId parent, const std::string &type) const
{
    return sources(parent, type, {});
}

std::vector<FbxScene::ObjectId> FbxScene::childModels(ObjectId parent) const
{
    return sources(parent, "Model", {});
}

std::optional<FbxScene::ObjectId> FbxScene::parentModel(ObjectId model) const
{
    for (const Link &link : m_links)
        if (link.child == model && link.property.empty()
            && (link.parent == rootId || objectType(link.parent) == "Model"))
            return link.parent;
    return std::nullopt;
}

std::optional<FbxScene::ObjectId> FbxScene::firstAnimStack() const
{
    // First in the order of the Objects record, whereas firstAnimLayer goes by the order of the
    // connections.
    const auto stacks = objectsOfType("AnimationStack");
    if (stacks.empty())
        return std::nullopt;
    return stacks.front();
}

std::optional<FbxScene::ObjectId> FbxScene::firstAnimLayer(ObjectId stack) const
{
    const auto layers = sources(stack, "AnimationLayer", {});
    if (layers.empty())
        return std::nullopt;
    return layers.front();
}

void FbxScene::setTimeSpan(ObjectId stack, FbxTime start, FbxTime stop)
{
    // An unknown stack is passed over, but the global time span below is still set.
    if (FbxRecord *record = object(stack)) {
        FbxRecord &table = propertiesOf(*record);
        setP(table, "LocalStart", "KTime", "Time", start.ticks());
        setP(table, "LocalStop", "KTime", "Time", stop.ticks());
        setP(table, "ReferenceStart", "KTime", "Time", start.ticks());
        setP(table, "ReferenceStop", "KTime", "Time", stop.ticks());
    }
    FbxRecord &settings = propertiesOf(globalSettingsOf(m_document));
    setP(settings, "TimeSpanStart", "KTime", "Time", start.ticks());
    setP(settings, "TimeSpanStop", "KTime", "Time", stop.ticks());
}

void FbxScene::setFrameRate(double framesPerSecond)
{
    // The file's time modes of whole rates; any other rate is custom (mode 14).
    static const std::pair<double, std::int32_t> modes[] = {{120, 1}, {100, 2}, {60, 3},  {50, 4},  {48, 5},
                                                            {30, 6},  {25, 10}, {24, 11}, {96, 15}, {72, 16}};
    // The comparison is exact: 30 gives mode 6, while 29.97 matches no entry and stays at 14.
    std::int32_t mode = 14;
    for (const auto &[rate, value] : modes)
        if (rate == framesPerSecond)
            mode = value;
    FbxRecord &settings = propertiesOf(globalSettingsOf(m_document));
    setP(settings, "TimeMode", "enum", "", mode);
    // Written for whole rates as well, so the stored rate agrees with the mode.
    setP(settings, "CustomFrameRate", "double", "Number", framesPerSecond);
}

const FbxRecord *FbxScene::modelProperty(ObjectId model, const std::string &property) const
{
    const FbxRecord *record = object(model);
    const FbxRecord *table = record ? record->child("Properties70") : nullptr;
    if (!table)
        return nullptr;
    for (const FbxRecord &p : table->children)
        if (p.name == "P" && !p.properties.empty() && p.properties[0].toString() == property)
            return &p;
    return nullptr;
}

FbxScene::ObjectId FbxScene::addObject(FbxRecord record)
{
    // New ids count up from the largest in the file; once the largest possible id is taken,
    // the lowest free one is used.
    ObjectId id = m_nextId;
    // Happens when the counter has stopped at the largest id and that id is in use. The search
    // starts just above rootId, which must not be given to an object.
    if (exists(id)) {
        id = rootId + 1;
        while (exists(id))
            ++id;
    } else if (m_nextId < std::numeric_limits<ObjectId>::max()) {
        ++m_nextId;
    }
    // The id goes in front, so callers pass only name and subclass; these move to values 1 and 2,
    // where name and subclass look for them.
    record.properties.insert(record.properties.begin(), FbxProperty(id));
    FbxRecord &objects = objectsOf(m_document);
    // The position is taken before the push, when the size is still the index the new record will
    // get.
    m_index[id] = objects.children.size();
    objects.children.push_back(std::move(record));
    return id;
}

void FbxScene::connect(ObjectId child, ObjectId parent, const std::string &property)
{
    FbxRecord *connections = m_document.record("Connections");
    if (!connections) {
        m_document.records.emplace_back("Connections");
        connections = &m_document.records.back();
    }
    if (property.empty())
        connections->add("C", {"OO", child, parent});
    else
        connections->add("C", {"OP", child, parent, property});
    // Mirrors the new record in the link list, so queries see the connection without a reindex.
    m_links.push_back({child, parent, property});
}

std::optional<FbxScene::ObjectId> FbxScene::curveNode(ObjectId model, const std::string &property, ObjectId layer,
                                                      bool create)
{
    // A property can have one curve node in each layer, so a node linked to the property counts
    // only if it is also linked to the requested layer.
    for (ObjectId node : sources(model, "AnimationCurveNode", property)) {
        const auto inLayer = std::find_if(m_links.begin(), m_links.end(), [&](const Link &link) {
            return link.child == node && link.parent == layer && link.property.empty();
        });
        if (inLayer != m_links.end())
            return node;
    }
    // Both ends must exist before anything is added, so a refused call leaves the document
    // unchanged.
    if (!create || !exists(model) || !exists(layer))
        return std::nullopt;
    FbxRecord record("AnimationCurveNode", {curveNodeName(property) + separator + "AnimCurveNode", ""});
    FbxRecord &table = record.add("Properties70");
    // Each axis starts with a default of 0; the names match the channels that curve connects to,
    // such as "d|X" for component "X".
    for (const char *axis : {"d|X", "d|Y", "d|Z"})
        table.add("P", {axis, "Number", "", "A", 0.0});
    const ObjectId id = addObject(std::move(record));
    // Both links are needed: a later call finds the node through the model's property and then
    // checks the layer.
    connect(id, layer);
    connect(id, model, property);
    return id;
}

FbxAnimCurve *FbxScene::curve(ObjectId curveNode, const std::string &component, bool create)
{
    const std::string channel = "d|" + component;
    std::optional<ObjectId> id;
    const auto found = sources(curveNode, "AnimationCurve", channel);
    if (!found.empty()) {
        // If several curves share a channel, the first connected one is used.
        id = found.front();
    } else if (create && objectType(curveNode) == "AnimationCurveNode") {
        id = addObject(FbxRecord("AnimationCurve", {separator + "AnimCurve", ""}));
        connect(*id, curveNode, channel);
        // A new curve has no keys to decode, so an empty one goes straight into the cache;
        // flushCurves fills its record later.
        m_curves[*id] = FbxAnimCurve();
        return &m_curves[*id];
    }
    // Reached without an id when the channel has no curve and creation was not asked for, or
    // curveNode is not an AnimationCurveNode.
    if (!id)
        return nullptr;
    auto it = m_curves.find(*id);
    // Decoded once only: reading the record again would lose edits that have not been flushed.
    if (it == m_curves.end()) {
        FbxAnimCurve loaded;
        std::string ignored;
        // A curve whose arrays disagree starts empty: it gets the keys the caller adds.
        if (!loaded.read(*object(*id), ignored))
            loaded = FbxAnimCurve();
        it = m_curves.emplace(*id, std::move(loaded)).first;
    }
    return &it->second;
}

void FbxScene::flushCurves()
{
    // Writes back each cached curve, including those that were only looked at. Ids without a
    // record are skipped, and the cache is kept, so editing can go on after a save.
    for (const auto &[id, curve] : m_curves)
        if (FbxRecord *record = object(id))
            curve.writeTo(*record);
}

bool FbxScene::save(const std::string &path, int formatIndex, std::string &error, std::string *note, FbxDeflate deflate)
{
    // Must precede the write, which sees only the records and not the cached curves.
    flushCurves();
    return writeFbxFile(path, m_document, FbxWriterRegistry::encodingFor(formatIndex, note), error, deflate);
}

} // namespace fbx
