#pragma once

#include "fbx/FbxDocument.h"

#include <functional>

namespace fbx {

// Writes binary FBX 7.4 (32-bit record headers) or 7.5 (64-bit) with the header, null-record
// and footer layout that strict readers such as Blender's insist on.
class FbxBinaryWriter
{
public:
    // Takes the file's bytes in order; false when they could not be kept.
    using Sink = std::function<bool(const void *data, std::size_t size)>;

    [[nodiscard]] static bool write(const FbxDocument &document, std::vector<std::uint8_t> &bytes, std::string &error,
                                    FbxDeflate deflate = FbxDeflate::Default);
    // Hands the bytes to `sink` as they are made, so that a large file is never held whole.
    [[nodiscard]] static bool write(const FbxDocument &document, const Sink &sink, std::string &error,
                                    FbxDeflate deflate = FbxDeflate::Default);
};

} // namespace fbx
