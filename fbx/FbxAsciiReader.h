#pragma once

#include "fbx/FbxDocument.h"

namespace fbx {

// Reads the ASCII form of FBX 7.x. Integers read as 32-bit values (64-bit when larger), reals
// as doubles, arrays by the element type that binary files use for that record.
class FbxAsciiReader
{
public:
    [[nodiscard]] static bool read(const std::vector<std::uint8_t> &bytes, FbxDocument &document, std::string &error);
};

} // namespace fbx
