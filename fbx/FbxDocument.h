#pragma once

#include "fbx/FbxRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fbx {

enum class FbxEncoding { Binary, Ascii };
// How binary files deflate their arrays: at zlib's default level, or at its fastest level
// (long takes' key arrays in a fraction of the time, a few percent larger).
enum class FbxDeflate { Default, Fastest };

// A whole FBX file: its version (7400 for 7.4) and its top-level records.
struct FbxDocument
{
    std::uint32_t version = 7400;
    FbxEncoding encoding = FbxEncoding::Binary;
    std::vector<FbxRecord> records;

    const FbxRecord *record(const std::string &name) const;
    FbxRecord *record(const std::string &name);
    bool operator==(const FbxDocument &other) const { return version == other.version && records == other.records; }
};

// Reads a binary or ASCII FBX 7.x file from bytes; on failure `error` says why and where.
[[nodiscard]] bool parseFbx(const std::vector<std::uint8_t> &bytes, FbxDocument &document, std::string &error);
// Reads a file (path in UTF-8); a missing file says so in `error`.
[[nodiscard]] bool readFbxFile(const std::string &path, FbxDocument &document, std::string &error);
// Writes the document in the given encoding; binary keeps the document's version (7.4 or 7.5).
[[nodiscard]] bool writeFbxFile(const std::string &path, const FbxDocument &document, FbxEncoding encoding,
                                std::string &error, FbxDeflate deflate = FbxDeflate::Default);

} // namespace fbx
