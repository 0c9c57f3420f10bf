#pragma once

#include "fbx/FbxProperty.h"

#include <string>
#include <vector>

namespace fbx {

// One node of an FBX file: a name, its values and its nested records. Records the program
// does not know are kept as they are, so they survive a read and a write.
struct FbxRecord
{
    std::string name;
    std::vector<FbxProperty> properties;
    std::vector<FbxRecord> children;
    // A binary record with a nested block (ended by a null record) even without children;
    // kept so that files of other writers are written back unchanged.
    bool nestedBlock = false;

    FbxRecord() = default;
    explicit FbxRecord(std::string recordName, std::vector<FbxProperty> values = {})
        : name(std::move(recordName)), properties(std::move(values))
    {
    }

    // The first child of that name, or null.
    const FbxRecord *child(const std::string &childName) const;
    FbxRecord *child(const std::string &childName);
    // Appends a child and returns it.
    FbxRecord &add(std::string childName, std::vector<FbxProperty> values = {});
    // The value at index, or null when the record has fewer values.
    const FbxProperty *property(std::size_t index) const;

    // Same name, values and children (the storage of arrays aside).
    bool operator==(const FbxRecord &other) const;
    bool operator!=(const FbxRecord &other) const { return !(*this == other); }
};

} // namespace fbx
