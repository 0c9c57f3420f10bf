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
    installReplay(*actor, swingMotion(), 12.0, 50.0);
    QTemporaryDir dir;
    exportData exporter;
    const QString base = QDir(dir.path()).filePath("take");
    const Outcome outcome = runExport(exporter, actor.get(), c.type, base, 0.5, 11.5, 1.0 / c.rate);
    ASSERT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(" ").toStdString();
    const std::string bytes = readFile(base + "." + c.extension);
    ASSERT_FALSE(bytes.empty());
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
    EXPECT_EQ(digest.toHex().toStdString(), c.sha256) << bytes.size() << " bytes";
}

const BytesCase cases[] = {
    {"Bvh", "Biovision BVH", "bvh", 120, "922bb72748fcafddf282ea5f658df912c60f7dfe5c7abb20de6f752be082d26e"},
    {"FbxBinary", "FBX binary", "fbx", 120, "528e84353b6074aeecf9c32aa8cfaac82c6679b06a7b3770e575c2da182d2dc4"},
    {"FbxBinaryAt24", "FBX binary", "fbx", 24, "3d9d89748caee369f55652e78e94b7c19ee725e0b29ebb3cc69140cb6421c22b"},
    {"FbxAscii", "FBX ascii", "fbx", 30, "32be9ca2b2a80876242dd45ef18a0717a177ea2a135775ea61f87111b9e4d5aa"},
};

INSTANTIATE_TEST_SUITE_P(Formats, ExportBytes, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<BytesCase> &info) { return info.param.name; });

} // namespace
