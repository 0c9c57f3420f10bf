// libFuzzer entry for the scene-graph builder: whatever the parser accepts must turn into a
// scene graph or a refusal, never a crash, however the objects and links are broken.
#include "fbx/osg/FbxSceneGraphBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fbx::FbxDocument document;
    std::string error;
    if (!fbx::parseFbx(std::vector<std::uint8_t>(data, data + size), document, error))
        return 0;
    fbx::FbxSceneGraphBuilder builder(std::move(document));
    (void)builder.build(true, error);
    return 0;
}
