#pragma once

#include "fbx/FbxDocument.h"

namespace fbx {

// Writes binary FBX 7.4 (32-bit record headers) or 7.5 (64-bit) with the header, null-record
// and footer layout that strict readers such as Blender's insist on.
class FbxBinaryWriter
{
public:
    [[nodiscard]] static bool write(const FbxDocument &document, std::vector<std::uint8_t> &bytes, std::string &error,
                                    FbxDeflate deflate = FbxDeflate::Default);
};

} // namespace fbx
