// The export's writers behind their one interface: the same steps give each format its file,
// a writer serves export after export, and an export that does not finish leaves an earlier
// file of its name as it was.
#include "BvhStrictReader.h"
#include "ExportTestSupport.h"
#include "SwingingActorTest.h"
#include "TestPaths.h"
#include "animation/ExportSampler.h"
#include "animation/ExportSkeleton.h"
#include "animation/bvhWriter.h"
#include "animation/fbxWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace exportfixture;

namespace {

constexpr double step = 1.0 / 30;

// Frames in a written file, as a reader of the format counts them; -1 when it does not read.
int bvhFrames(const std::string &path)
{
    bvhcheck::File file;
    std::string error;
    return bvhcheck::read(readFile(QString::fromStdString(path)), file, error) ? file.frameCount : -1;
}

// Counts the keys on the X rotation curve of Hips, in the first layer of the first stack. Each
// lookup runs only when the one before it found something, so any missing link ends as -1 and not
// as a bad dereference.
int fbxFrames(const std::string &path)
{
    fbx::FbxScene scene;
    std::string error;
    if (!scene.load(path, error))
        return -1;
    const auto stack = scene.firstAnimStack();
    const auto layer = stack ? scene.firstAnimLayer(*stack) : std::nullopt;
    const auto hips = scene.findModel("Hips");
    const auto rotation = layer && hips ? scene.curveNode(*hips, "Lcl Rotation", *layer) : std::nullopt;
    const fbx::FbxAnimCurve *curve = rotation ? scene.curve(*rotation, "X") : nullptr;
    return curve ? int(curve->keyCount()) : -1;
}

struct WriterCase
{
    // Becomes part of the test's name, so it has to stay unique among the cases and made of
    // letters and digits.
    const char *name;
    // The FBX writer format; none for BVH.
    const char *fbxType;
    const char *extension;
    int (*framesIn)(const std::string &path);
};

std::unique_ptr<AnimationWriter> writerOf(const WriterCase &c)
{
    if (!c.fbxType)
        return std::make_unique<bvhWriter>();
    auto writer = std::make_unique<fbxWriter>();
    writer->setType(c.fbxType);
    return writer;
}

void PrintTo(const WriterCase &c, std::ostream *out)
{
    *out << c.name;
}

class WriterContract : public SwingingActorTest<testing::TestWithParam<WriterCase>>
{
protected:
    void SetUp() override
    {
        // A failed assertion in the base only leaves the base's SetUp, so the flag is checked
        // before the actor is dereferenced.
        SwingingActorTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(skeleton.capture(*actor, error)) << error;
        writer = writerOf(GetParam());
    }

    std::string base(const char *name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    // Writers are opened with a path without extension and add their own, so "take" becomes
    // "take.bvh" or "take.fbx".
    std::string target(const char *name) const { return base(name) + "." + GetParam().extension; }

    // Opens the writer, describes the skeleton with the begin pose and hands it the frames after
    // it: the export of `frames` frames up to its finish.
    bool writeUpToFinish(const std::string &path, int frames, AnimationWriter::Failure &failure)
    {
        ExportSampler sampler;
        sampler.capture(replayed->sharedTake(), ReplayKeys(*actor), skeleton, 0.0);
        std::vector<boneSample> samples;
        // The pose at 0.0 goes in through describe and counts as the first frame, which is why the
        // loop starts at 1: for 10 frames there are nine writeFrame calls, the last at 9/30 s.
        sampler.sampleAt(0.0, samples);
        if (!writer->open(path, failure) || !writer->describe(skeleton, samples, frames, step, failure))
            return false;
        for (int i = 1; i < frames; ++i) {
            sampler.sampleAt(i * step, samples);
            writer->writeFrame(samples);
        }
        return true;
    }

    // Declared before the writer and so destroyed after it: the folder is removed once the writer
    // is gone.
    QTemporaryDir dir;
    ExportSkeleton skeleton;
    std::unique_ptr<AnimationWriter> writer;
};

TEST_P(WriterContract, FinishPutsEveryExportOfOneWriterInPlace)
{
    // Both rounds use one writer and one name but different lengths. A file kept from the first
    // round would count 10 frames where 25 are expected.
    for (int frames : {10, 25}) {
        AnimationWriter::Failure failure;
        ASSERT_TRUE(writeUpToFinish(base("take"), frames, failure)) << failure.detail;
        EXPECT_EQ(writer->path(), target("take"));
        ASSERT_TRUE(writer->finish(failure)) << failure.detail;
        EXPECT_EQ(GetParam().framesIn(target("take")), frames);
        EXPECT_TRUE(leftovers(dir.path()).isEmpty()) << frames;
    }
}

TEST_P(WriterContract, DiscardLeavesTheEarlierFileAndTheWriterReady)
{
    writeFile(QString::fromStdString(target("take")), "an earlier export");
    AnimationWriter::Failure failure;
    ASSERT_TRUE(writeUpToFinish(base("take"), 20, failure)) << failure.detail;
    writer->discard();
    EXPECT_EQ(readFile(QString::fromStdString(target("take"))), "an earlier export");
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());

    // The same writer goes on after the discard, under another name; frames left over from the 20
    // it had been handed would make the count differ from 5.
    ASSERT_TRUE(writeUpToFinish(base("next"), 5, failure)) << failure.detail;
    ASSERT_TRUE(writer->finish(failure)) << failure.detail;
    EXPECT_EQ(GetParam().framesIn(target("next")), 5);
}

TEST_P(WriterContract, AFolderThatTakesNoFileFailsAtOpenInTheUsersWords)
{
    AnimationWriter::Failure failure;
    EXPECT_FALSE(writer->open(base("missing/take"), failure));
    EXPECT_EQ(failure.reason, QStringLiteral("无法在所选目录中创建文件"));
    EXPECT_FALSE(failure.detail.empty());
    // Discard is also called after an open that failed, and neither call may create the missing
    // folder.
    writer->discard();
    EXPECT_FALSE(QDir(dir.path()).exists("missing"));
}

// A null type selects bvhWriter. The two FBX rows share extension and frame counter and differ
// only in the encoding asked of the writer.
const WriterCase writers[] = {
    {"Bvh", nullptr, "bvh", bvhFrames},
    {"FbxBinary", "FBX binary", "fbx", fbxFrames},
    {"FbxAscii", "FBX ascii", "fbx", fbxFrames},
};

INSTANTIATE_TEST_SUITE_P(Formats, WriterContract, testing::ValuesIn(writers),
                         [](const testing::TestParamInfo<WriterCase> &info) { return info.param.name; });

} // namespace
