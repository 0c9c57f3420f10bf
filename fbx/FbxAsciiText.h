#pragma once

#include <string>

// Conversions between the binary and the ASCII spelling of object names: binary files store
// "Hips\0\1Model" where ASCII files write "Model::Hips".
namespace fbx::ascii {

std::string objectNameToAscii(const std::string &binaryName);
std::string objectNameFromAscii(const std::string &asciiName);
// The element type that an array record of this name holds in binary files (0 when unknown).
char arrayTypeHint(const std::string &recordName);

} // namespace fbx::ascii
