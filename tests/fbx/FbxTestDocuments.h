#pragma once

#include "fbx/FbxDocument.h"

#include <vector>

namespace fbxtest {

// A small document that uses every value type, compressed and plain arrays and records the
// program knows nothing about.
fbx::FbxDocument everyTypeDocument(std::uint32_t version);
// Binary bytes of a document; fails the calling test on a write error.
std::vector<std::uint8_t> binaryBytes(const fbx::FbxDocument &document);

} // namespace fbxtest
