/*
 * Swaps the two halves of an object name around its separator, so that the class comes last in
 * binary files and first in ASCII ones, and looks up array element types by exact record name.
 */
#include "fbx/FbxAsciiText.h"

#include <map>

namespace fbx::ascii {

namespace {
// The length is passed because the separator starts with NUL, where a plain C string would end.
const std::string binarySeparator("\0\1", 2);
const std::string asciiSeparator("::");
} // namespace

std::string objectNameToAscii(const std::string &binaryName)
{
    const std::size_t at = binaryName.find(binarySeparator);
    if (at == std::string::npos)
        return binaryName;
    return binaryName.substr(at + 2) + asciiSeparator + binaryName.substr(0, at);
}

std::string objectNameFromAscii(const std::string &asciiName)
{
    // Only the first "::" splits, so "Model::a::b" becomes "a::b\0\1Model" and converts back
    // unchanged.
    const std::size_t at = asciiName.find(asciiSeparator);
    if (at == std::string::npos)
        return asciiName;
    return asciiName.substr(at + 2) + binarySeparator + asciiName.substr(0, at);
}

char arrayTypeHint(const std::string &recordName)
{
    static const std::map<std::string, char> hints = {
        {"KeyTime", 'l'},      {"KeyValueFloat", 'f'},   {"KeyAttrDataFloat", 'f'},
        {"KeyAttrFlags", 'i'}, {"KeyAttrRefCount", 'i'}, {"PolygonVertexIndex", 'i'},
        {"Indexes", 'i'},      {"Edges", 'i'},           {"Materials", 'i'},
        {"UVIndex", 'i'},      {"NormalsIndex", 'i'},    {"Vertices", 'd'},
        {"Normals", 'd'},      {"NormalsW", 'd'},        {"Weights", 'd'},
        {"Transform", 'd'},    {"TransformLink", 'd'},   {"Matrix", 'd'},
        {"UV", 'd'},           {"Colors", 'd'},
    };
    const auto it = hints.find(recordName);
    return it == hints.end() ? 0 : it->second;
}

} // namespace fbx::ascii
