/*
 * Finds, appends and compares the nested records of a node; lookups are linear and give null when
 * nothing matches.
 */
#include "fbx/FbxRecord.h"

namespace fbx {

const FbxRecord *FbxRecord::child(const std::string &childName) const
{
    for (const FbxRecord &record : children)
        if (record.name == childName)
            return &record;
    return nullptr;
}

FbxRecord *FbxRecord::child(const std::string &childName)
{
    return const_cast<FbxRecord *>(static_cast<const FbxRecord *>(this)->child(childName));
}

FbxRecord &FbxRecord::add(std::string childName, std::vector<FbxProperty> values)
{
    // The returned reference holds only until the next child is added, which may move the
    // children.
    children.emplace_back(std::move(childName), std::move(values));
    return children.back();
}

const FbxProperty *FbxRecord::property(std::size_t index) const
{
    return index < properties.size() ? &properties[index] : nullptr;
}

bool FbxRecord::operator==(const FbxRecord &other) const
{
    // Compares children recursively; nestedBlock does not take part.
    return name == other.name && properties == other.properties && children == other.children;
}

} // namespace fbx
