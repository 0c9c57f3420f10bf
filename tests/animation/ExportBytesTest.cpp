// The bytes of an export stay as they are: a fixed take exported in each format gives the same
// file, whatever is done to make the writers faster. A take long enough that every writer fills
// and flushes its buffers several times, with rotations and positions of both signs.
#include "ExportTestSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

using namespace exportfixture;

namespace {

struct BytesCase
{
    const char *name;
    const char *type;
    const char *extension;
    double rate;
    const char *sha256;
};

void PrintTo(const BytesCase &c, std::ostream *out)
{
    *out << c.name;
}

class ExportBytes : public testing::TestWithParam<BytesCase>
{
};

TEST_P(ExportBytes, AreThoseOfTheReferenceFile)
{
    const BytesCase &c = GetParam();
    const osg::ref_ptr<ActorModel> actor = loadTemplateActor(testpaths::runDir());
    ASSERT_TRUE(actor);
    const std::shared_ptr<ReplayedTake> replayed = installReplay(*actor, swingMotion(), 12.0, 50.0);
    ASSERT_TRUE(replayed);
    QTemporaryDir dir;
    exportData exporter;
    const QString base = QDir(dir.path()).filePath("take");
    const Outcome outcome = runExport(exporter, replayed.get(), c.type, base, 0.5, 11.5, 1.0 / c.rate);
    ASSERT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(" ").toStdString();
    const std::string bytes = readFile(base + "." + c.extension);
    ASSERT_FALSE(bytes.empty());
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
    EXPECT_EQ(digest.toHex().toStdString(), c.sha256) << bytes.size() << " bytes";
}

const BytesCase cases[] = {
    {"Bvh", "Biovision BVH", "bvh", 120, "dd06f86a0399264409d63057e13d7f116ef8066cbdad8e231bdc015f1a14d946"},
    {"FbxBinary", "FBX binary", "fbx", 120, "7c4a9b3e1b340297e7384c37d83efb0c9523811895e5c628df9e007729a8074e"},
    {"FbxBinaryAt24", "FBX binary", "fbx", 24, "5f09a6965311a62ce776ff1b705be142ad386fa106c8dac84111e9693ff03649"},
    {"FbxAscii", "FBX ascii", "fbx", 30, "511884a06ec1cbe5c5285704c59b10a69a9a286dd098b1be7059e9600ae18299"},
};

INSTANTIATE_TEST_SUITE_P(Formats, ExportBytes, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<BytesCase> &info) { return info.param.name; });

} // namespace
