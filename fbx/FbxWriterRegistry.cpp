/*
 * Holds the fixed table of export formats and resolves an index into it to an encoding that can
 * really be written. Callers get an index from find, or pick one from formats, and hand it to
 * encodingFor.
 */
#include "fbx/FbxWriterRegistry.h"

namespace fbx {

const std::vector<FbxWriterRegistry::Format> &FbxWriterRegistry::formats()
{
    // Positions are the indexes callers pass around, so reordering changes their meaning. Entry 0
    // must stay the binary format, because encodingFor names it as the fallback.
    static const std::vector<Format> list = {
        {"FBX binary (*.fbx)", FbxEncoding::Binary, true},
        {"FBX ascii (*.fbx)", FbxEncoding::Ascii, true},
        {"FBX encrypted (*.fbx)", FbxEncoding::Binary, false},
        {"FBX 6.0 binary (*.fbx)", FbxEncoding::Binary, false},
        {"FBX 6.0 ascii (*.fbx)", FbxEncoding::Ascii, false},
        {"FBX 6.0 encrypted (*.fbx)", FbxEncoding::Binary, false},
    };
    return list;
}

int FbxWriterRegistry::find(const std::string &text)
{
    const auto &list = formats();
    // The first match wins: "ascii" gives 1, although entry 4 contains it too.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].description.find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

FbxEncoding FbxWriterRegistry::encodingFor(int index, std::string *note)
{
    const auto &list = formats();
    if (index >= 0 && static_cast<std::size_t>(index) < list.size() && list[std::size_t(index)].writable)
        return list[std::size_t(index)].encoding;
    if (note) {
        const std::string name = index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)].description
                                                                                : "format " + std::to_string(index);
        *note = name + " cannot be written; wrote " + list[0].description + " instead";
    }
    return FbxEncoding::Binary;
}

} // namespace fbx
