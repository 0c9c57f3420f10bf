// libFuzzer entry for the FBX parser: any input must parse or fail with a reason, never
// crash; whatever parses must write and read back to the same tree.
#include "fbx/FbxBinaryWriter.h"
#include "fbx/FbxScene.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    fbx::FbxDocument document;
    std::string error;
    if (!fbx::parseFbx(bytes, document, error)) {
        if (error.empty())
            std::abort(); // a refusal must say why
        return 0;
    }
    std::vector<std::uint8_t> written;
    if (fbx::FbxBinaryWriter::write(document, written, error)) {
        fbx::FbxDocument again;
        if (!fbx::parseFbx(written, again, error) || !(again == document))
            std::abort();
    }
    fbx::FbxScene scene;
    scene.setDocument(std::move(document));
    for (auto model : scene.childModels(fbx::FbxScene::rootId))
        (void)scene.childModels(model);
    if (const auto stack = scene.firstAnimStack())
        (void)scene.firstAnimLayer(*stack);
    return 0;
}
