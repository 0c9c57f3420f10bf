// fbx-rig: writes the program's models from the rig table.
//   fbx-rig <resources folder>
// writes <folder>/Resources/Models/KaActorRig.fbx, <folder>/Resources/Models/KaBindActorForFBX.fbx
// and <folder>/axes.osgt. The output depends on nothing but the rig table.
#include "AxesModel.h"
#include "RigFbxBuilder.h"

#include <osgDB/WriteFile>

#include <cstdio>
#include <filesystem>

int main(int argc, char **argv)
{
    // The exit codes tell a caller what went wrong: 2 for a wrong command line, 1 for a file that
    // could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fbx-rig <resources folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const std::filesystem::path models = root / "Resources" / "Models";
    // Passing an error_code keeps create_directories from throwing. A folder that cannot be made
    // is not reported here; it shows up when the first model is written into it.
    std::error_code ignored;
    std::filesystem::create_directories(models, ignored);

    std::string error;
    const struct
    {
        const char *name;
        fbx::FbxDocument document;
    } files[] = {{"KaActorRig.fbx", rig::RigFbxBuilder::actorRig()},
                 {"KaBindActorForFBX.fbx", rig::RigFbxBuilder::exportTemplate()}};
    // The first failed write ends the run, so models written before it stay on disk and the axes
    // file is not attempted.
    for (const auto &file : files) {
        const std::string path = (models / file.name).string();
        if (!fbx::writeFbxFile(path, file.document, fbx::FbxEncoding::Binary, error)) {
            std::fprintf(stderr, "[ERROR]%s\n", error.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    const std::string axes = (root / "axes.osgt").string();
    // osgDB chooses the writer from the file extension, so the name must keep ".osgt".
    if (!osgDB::writeNodeFile(*rig::buildAxesModel(), axes)) {
        std::fprintf(stderr, "[ERROR]cannot write %s\n", axes.c_str());
        return 1;
    }
    std::printf("wrote %s\n", axes.c_str());
    return 0;
}
