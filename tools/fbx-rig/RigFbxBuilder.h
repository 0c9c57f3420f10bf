#pragma once

#include "fbx/FbxDocument.h"

namespace rig {

// Builds the program's FBX models from the rig table, deterministically (fixed ids, fixed
// time stamp), so that regenerating them gives the same bytes.
class RigFbxBuilder
{
public:
    // "KaActorRig.fbx": Z up, metres, the skeleton and a simple body mesh skinned to it.
    static fbx::FbxDocument actorRig();
    // "KaBindActorForFBX.fbx": the export template: the same bones, Y up and centimetres as the
    // exporter writes its keys, one animation stack with one layer and no curves yet.
    static fbx::FbxDocument exportTemplate();
};

} // namespace rig
