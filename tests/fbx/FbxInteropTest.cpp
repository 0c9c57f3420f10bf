// Independent readers open the files we write: assimp always, Blender when it is installed
// (scripts/install-deps --interop). Each test skips with a clear line when its reader is absent,
// except where the readers were installed on purpose: under CI (CI=true) and in
// `scripts/test --interop` (STRIVORA_REQUIRE_INTEROP=1), a missing reader is a failure.
#include "RigFbxBuilder.h"
#include "RigTable.h"
#include "fbx/FbxScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

// Skips the calling test when a reader is missing; fails it where the readers are required.
#define SKIP_WITHOUT_READER(message)                                                                                   \
    do {                                                                                                               \
        if (qEnvironmentVariable("CI") == QLatin1String("true")                                                        \
            || qEnvironmentVariable("STRIVORA_REQUIRE_INTEROP") == QLatin1String("1"))                                 \
            FAIL() << message << ", though this run requires it";                                                      \
        GTEST_SKIP() << message << "; interop check skipped";                                                          \
    } while (false)

namespace {

// An exit code of -1 stands for a run that did not end normally, whether by timeout or by crash.
struct Output
{
    int exitCode = -1;
    QString text;
};

// Blocks until the program ends or the time is up. After a kill it waits again, so that the
// process is gone before the QProcess is destroyed. Both output streams are merged, which puts
// error messages into the text that the tests print on failure.
Output run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Output output;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        output.text = "timed out";
        return output;
    }
    // The exit code means nothing after a crash, so it is read only after a normal exit.
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.text = QString::fromUtf8(process.readAll());
    return output;
}

// The export template with a second of Hips and Spine keys, written as the exporter does.
fbx::FbxDocument animatedTemplate()
{
    // The optionals are dereferenced unchecked, so the template must contain a stack, a layer and
    // both bones.
    fbx::FbxScene scene;
    scene.setDocument(rig::RigFbxBuilder::exportTemplate());
    const auto layer = *scene.firstAnimLayer(*scene.firstAnimStack());
    for (const char *bone : {"Hips", "Spine"}) {
        const auto node = scene.curveNode(*scene.findModel(bone), "Lcl Rotation", layer, true);
        // Frame 30 is included: 31 keys span exactly one second, the length that the Blender test
        // measures. The curve is created on frame 0 and found again on later frames.
        for (int frame = 0; frame <= 30; ++frame)
            for (const char *axis : {"X", "Y", "Z"})
                scene.curve(*node, axis, true)->addKey(fbx::FbxTime::fromSeconds(frame / 30.0), float(frame));
    }
    // The document goes through a file, so callers get what a reader sees after a save. It must be
    // read before returning, because the directory is deleted with its object.
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("animated.fbx").toStdString();
    std::string error;
    EXPECT_TRUE(scene.save(path, 0, error)) << error;
    fbx::FbxDocument document;
    EXPECT_TRUE(fbx::readFbxFile(path, document, error)) << error;
    return document;
}

// Holding a function instead of a document delays the building until a test asks for it, and gives
// each call a fresh document to change.
struct File
{
    const char *name;
    fbx::FbxDocument (*make)();
};

const File files[] = {{"KaActorRig", rig::RigFbxBuilder::actorRig},
                      {"KaBindActorForFBX", rig::RigFbxBuilder::exportTemplate},
                      {"animated", animatedTemplate}};

// Works on its own copy, so the caller's document keeps its version.
fbx::FbxDocument version75(fbx::FbxDocument document)
{
    document.version = 7500;
    return document;
}

// A failed write is recorded but the path is still returned, and the reader then fails on it too.
// Names must differ within one directory, or a later file replaces an earlier one.
QString write(const QTemporaryDir &dir, const QString &name, const fbx::FbxDocument &document,
              fbx::FbxEncoding encoding)
{
    const QString path = QDir(dir.path()).filePath(name);
    std::string error;
    EXPECT_TRUE(fbx::writeFbxFile(path.toStdString(), document, encoding, error)) << error;
    return path;
}

TEST(FbxInterop, AssimpListsEveryBoneOfEveryFile)
{
    const QString assimp = QStandardPaths::findExecutable("assimp");
    if (assimp.isEmpty())
        SKIP_WITHOUT_READER("assimp is not installed (Debian package assimp-utils)");
    QTemporaryDir dir;
    // Three documents in two encodings and two versions make 12 runs, with file names such as
    // KaActorRig-bin-7400.fbx.
    for (const File &file : files) {
        for (auto encoding : {fbx::FbxEncoding::Binary, fbx::FbxEncoding::Ascii}) {
            for (std::uint32_t version : {7400u, 7500u}) {
                fbx::FbxDocument document = file.make();
                document.version = version;
                const QString name = QString("%1-%2-%3.fbx")
                                         .arg(file.name)
                                         .arg(encoding == fbx::FbxEncoding::Binary ? "bin" : "ascii")
                                         .arg(version);
                const Output out = run(assimp, {"info", write(dir, name, document, encoding)}, 60000);
                ASSERT_EQ(out.exitCode, 0) << name.toStdString() << "\n" << out.text.toStdString();
                for (const rig::RigBone &bone : rig::rigBones())
                    EXPECT_TRUE(out.text.contains(QString::fromStdString(bone.name)))
                        << name.toStdString() << " lacks " << bone.name;
            }
        }
    }
}

TEST(FbxInterop, BlenderImportsAnArmatureStandingOnTheFloor)
{
    const QString blender = QStandardPaths::findExecutable("blender");
    if (blender.isEmpty())
        SKIP_WITHOUT_READER("Blender is not installed (scripts/install-deps --interop)");
    const QString script = qEnvironmentVariable("STRIVORA_BLENDER_SCRIPT");
    // Once Blender is found, a missing script path is a failure and not a reason to skip.
    ASSERT_FALSE(script.isEmpty());
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        fbx::FbxDocument document;
        bool animated;
    } cases[] = {{"KaActorRig.fbx", rig::RigFbxBuilder::actorRig(), false},
                 {"KaActorRig-7.5.fbx", version75(rig::RigFbxBuilder::actorRig()), false},
                 {"KaBindActorForFBX.fbx", rig::RigFbxBuilder::exportTemplate(), false},
                 {"animated.fbx", animatedTemplate(), true}};
    for (const auto &c : cases) {
        const QString path = write(dir, c.name, c.document, fbx::FbxEncoding::Binary);
        // Factory startup keeps the user's own settings and add-ons out of the result. Blender
        // leaves the arguments after "--" to the script. The limit is four minutes for each file.
        const Output out = run(blender, {"--background", "--factory-startup", "--python", script, "--", path}, 240000);
        // Blender can exit with 0 even when its Python script raised an error, so success is
        // judged by the line the script prints.
        ASSERT_TRUE(out.text.contains("IMPORT OK")) << c.name << "\n" << out.text.toStdString();
        std::map<std::string, double> heads;
        double first = -1, last = -1;
        for (const QString &line : out.text.split('\n')) {
            const QStringList words = line.trimmed().split(' ');
            // Lines are told apart by first word and word count, and other output is ignored. In a
            // BONE line the third word is the name and the fourth the height of the bone's head. A
            // name containing a space would change the count and be missed.
            if (words.size() == 4 && words[0] == "BONE")
                heads[words[2].toStdString()] = words[3].toDouble();
            if (words.size() == 3 && words[0] == "RANGE") {
                first = words[1].toDouble();
                last = words[2].toDouble();
            }
        }
        EXPECT_EQ(heads.size(), rig::rigBones().size()) << c.name;
        for (const rig::RigBone &bone : rig::rigBones())
            EXPECT_TRUE(heads.count(bone.name)) << c.name << " lacks " << bone.name;
        // Indexing the map adds 0.0 for a missing name, which would satisfy the toe check below.
        // The size and name checks therefore come first, before these lookups can add entries.
        EXPECT_NEAR(heads["HeadNub"], 1.75, 1e-3) << c.name;
        EXPECT_NEAR(heads["LeftToeBaseNub"], 0.0, 1e-3) << c.name;
        if (c.animated) { // Blender numbers frames from its scene start; one second at 30 fps
            // Only the difference is compared, so a range of 1 to 31 passes just as 0 to 30 does.
            EXPECT_EQ(last - first, 30.0) << c.name;
        }
    }
}

} // namespace
