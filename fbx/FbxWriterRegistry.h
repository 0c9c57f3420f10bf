#pragma once

#include "fbx/FbxDocument.h"

#include <string>
#include <vector>

namespace fbx {

// The file formats an export can ask for, in a fixed order. Formats this layer cannot write
// are listed so that a choice made by description still finds them, and fall back to binary.
class FbxWriterRegistry
{
public:
    struct Format
    {
        std::string description;
        FbxEncoding encoding;
        bool writable;
    };

    static const std::vector<Format> &formats();
    // Index of the first format whose description contains the text; -1 when none does.
    static int find(const std::string &text);
    // The encoding that writing with this format index really uses; a format we cannot
    // write gives binary and, through `note`, says so.
    static FbxEncoding encodingFor(int index, std::string *note = nullptr);
};

} // namespace fbx
