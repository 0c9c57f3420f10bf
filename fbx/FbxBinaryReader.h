#pragma once

#include "fbx/FbxDocument.h"

namespace fbx {

// Reads binary FBX 7.x: 32-bit record headers up to 7.4, 64-bit from 7.5, arrays plain or
// zlib-compressed. Every count is checked against the bytes that are really there.
class FbxBinaryReader
{
public:
    static bool isBinary(const std::vector<std::uint8_t> &bytes);
    [[nodiscard]] static bool read(const std::vector<std::uint8_t> &bytes, FbxDocument &document, std::string &error);
};

} // namespace fbx
