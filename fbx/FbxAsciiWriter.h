#pragma once

#include "fbx/FbxDocument.h"

namespace fbx {

// Writes the ASCII form of FBX 7.x. Numbers are written locale-free in their shortest exact
// form; real numbers always carry a point so that they read back as reals.
class FbxAsciiWriter
{
public:
    static std::string write(const FbxDocument &document);
};

} // namespace fbx
