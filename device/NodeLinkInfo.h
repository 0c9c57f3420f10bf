#pragma once

#include <cstddef>
#include <cstdint>

// One charge-plate slot as the firmware dialog lists it; 9 packed bytes.
#pragma pack(push, 1)
struct NodeLinkInfo
{
    uint8_t present;
    uint32_t nodeId;  // bits 8-31: the suit the node belongs to
    uint32_t version; // bits 16-23 major, 8-15 minor, 0-7 patch
};
#pragma pack(pop)

static_assert(sizeof(NodeLinkInfo) == 9);
static_assert(offsetof(NodeLinkInfo, present) == 0);
static_assert(offsetof(NodeLinkInfo, nodeId) == 1);
static_assert(offsetof(NodeLinkInfo, version) == 5);
