#pragma once

#include <cstddef>
#include <cstdint>

// Fixed bytes and limits of the binary encoding shared by its reader and writer.
namespace fbx::binary {

// "Kaydara FBX Binary", two blanks, NUL, then 0x1A 0x00.
inline constexpr char magic[] = "Kaydara FBX Binary  \0\x1a";
inline constexpr std::size_t magicSize = 23;
inline constexpr std::size_t headerSize = magicSize + 4;
// From 7.5 on record headers hold 64-bit offsets and counts.
inline constexpr std::uint32_t wideHeaderVersion = 7500;
inline std::size_t nullRecordSize(std::uint32_t version)
{
    return version >= wideHeaderVersion ? 25 : 13;
}
// Nesting deeper than this is hostile: real files stay below ten levels.
inline constexpr int maxDepth = 64;
// No array may inflate to more than this, whatever its header claims.
inline constexpr std::uint64_t maxArrayBytes = 512ull << 20;
// Deflate cannot shrink data by more than about 1032 to 1.
inline constexpr std::uint64_t maxDeflateRatio = 1032;

} // namespace fbx::binary
