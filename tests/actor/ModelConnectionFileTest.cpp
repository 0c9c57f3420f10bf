/*
 * Writes small connection files into a temporary directory, loads them with
 * ModelConnection::loadFile and checks either the entries read or the exact error and the state
 * left behind. The helpers build on each other: entries() and nested() make list content,
 * connectionFile() wraps it in a document and writeFile() puts it on disk. The last tests need no
 * file: they fill an Entry by hand and compare boneRotation() with quaternion arithmetic done here
 * independently.
 */
#include "TestPaths.h"

#include "actor/ModelConnection.h"
#include "actor/NameTables.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

// The QFile closes, and so flushes, as the function returns, so the loader finds the whole
// content. The file lives no longer than `dir`, which the caller must keep in scope until the load
// is done.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("test.mcc"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

// Three line breaks stand before `list`, which fixes the line numbers the error tests expect. The
// list already sits two elements deep, so nested(15) inside it reaches depth 17.
QByteArray connectionFile(const QByteArray &list)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ModelConnection>\n"
           "<dataPackageNumber>7</dataPackageNumber><modelFileName>rig.fbx</modelFileName>"
           "<internaltype>biped</internaltype><connectionList>\n"
           + list + "</connectionList></ModelConnection>\n";
}

TEST(ModelConnectionFile, ReadsEveryChildOfTheListAsAnEntry)
{
    QTemporaryDir dir;
    // The three children stand side by side with different kinds and element names, since neither
    // may decide whether a child becomes an entry.
    const QByteArray list =
        "<c sensorType=\"3\" nodeName=\"头\" connectedBone=\"Head\" parentType=\"2\" qx=\"0.5\" qy=\"-0.5\" "
        "qz=\"0.25\" qw=\"0.75\" rotationpattern=\"1\" navigatenode=\"0\" RotateYFirst=\"No\" PosOneZRotate=\"1.5\"/>"
        "<!-- a comment is a child too -->"
        "<other sensorType=\"x9\" qx=\"1e-1\" qw=\"1\" RotateYFirst=\"no\" navigatenode=\"-2\"/>";
    ModelConnection connection;
    ASSERT_TRUE(connection.loadFile(writeFile(dir, connectionFile(list))));
    EXPECT_FALSE(connection.isModified());
    EXPECT_EQ(connection.getSuitNumber(), 7u);
    EXPECT_EQ(connection.getModelFileName(), QStringLiteral("rig.fbx"));
    EXPECT_EQ(connection.getInternalType(), QStringLiteral("biped"));

    const QList<ModelConnection::Entry *> entries = connection.getEntries();
    ASSERT_EQ(entries.size(), 3);
    const ModelConnection::Entry &head = *entries[0];
    EXPECT_EQ(head.sensorType, 3u);
    EXPECT_EQ(head.nodeName, QStringLiteral("头"));
    EXPECT_EQ(head.connectedBone, QStringLiteral("Head"));
    EXPECT_EQ(head.parentType, 2u);
    // osg::Quat takes x, y, z, w, the order of the qx to qw attributes.
    EXPECT_EQ(head.fileRotation, osg::Quat(0.5, -0.5, 0.25, 0.75));
    EXPECT_EQ(head.rotationpattern, 1);
    EXPECT_FALSE(head.RotateYFirst);
    EXPECT_FLOAT_EQ(head.PosOneZRotate, 1.5f);

    // The comment: every attribute empty, so 0 (and RotateYFirst true).
    EXPECT_EQ(entries[1]->sensorType, 0u);
    EXPECT_TRUE(entries[1]->RotateYFirst);
    // A zero rotation is accepted for this entry, whose sensorType is 0, while the table below
    // expects it to fail the load for sensorType 3.
    EXPECT_EQ(entries[1]->fileRotation, osg::Quat(0, 0, 0, 0));

    // Non-numeric reads as 0, missing "qx".."qz" give zero components, only "No" is false.
    const ModelConnection::Entry &other = *entries[2];
    EXPECT_EQ(other.sensorType, 0u);
    EXPECT_EQ(other.navigatenode, -2);
    EXPECT_EQ(other.fileRotation, osg::Quat(0.1, 0, 0, 1));
    EXPECT_TRUE(other.RotateYFirst);

    EXPECT_EQ(connection.findEntryBySensor(3), entries[0]);
    EXPECT_EQ(connection.findEntryBySensor(20), nullptr);
    EXPECT_EQ(connection.fileRotationOf(3), osg::Quat(0.5, -0.5, 0.25, 0.75));
    EXPECT_FALSE(connection.fileRotationOf(20).has_value());
}

QByteArray entries(int count)
{
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += "<c sensorType=\"" + QByteArray::number(i % 17 + 1) + "\" connectedBone=\"Head\" qw=\"1\"/>\n";
    return list;
}

// With `closed` false the end tags are left out, so the document is also malformed; the loader has
// to report the depth before it meets the mismatched tag.
QByteArray nested(int depth, bool closed = true)
{
    return QByteArray("<a>").repeated(depth) + QByteArray(closed ? "</a>" : "").repeated(depth);
}

struct BadFileCase
{
    const char *what;
    QByteArray content; // empty: no file at all
    const char *errorPart;
};

// gtest finds this overload through the namespace of BadFileCase and names a failing row by it,
// instead of dumping the struct's bytes.
void PrintTo(const BadFileCase &c, std::ostream *os)
{
    *os << c.what;
}

class BadConnectionFile : public testing::TestWithParam<BadFileCase>
{
};

// connectionFile() puts the first entry of the list on line 4.
TEST_P(BadConnectionFile, GivesAClearErrorAndNoEntries)
{
    const BadFileCase &c = GetParam();
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("absent.mcc"));
    if (!c.content.isEmpty())
        path = writeFile(dir, c.content);
    ModelConnection connection;
    // Capturing has to start before the load. The comparison below is for equality, so the error
    // must be printed exactly once with nothing around it.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(connection.loadFile(path));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(connection.errorString().contains(QLatin1String(c.errorPart)))
        << connection.errorString().toStdString();
    EXPECT_EQ(printed, "[ERROR]" + connection.errorString().toStdString() + "\r\n");
    EXPECT_TRUE(connection.getEntries().isEmpty());
    EXPECT_TRUE(connection.isModified());
}

// Rows are built to break one limit and stay within the others. 40,000 unclosed tags take 120,000
// bytes, below 256 KiB, so depth is what fails; 65 entries take about 3 KB, so the count fails;
// 20,000 entries take over 900 KB and are refused for size instead. The "empty" row holds a space
// because empty content means that no file is written. 1e999 overflows a double, so it belongs
// with the infinite rows.
INSTANTIATE_TEST_SUITE_P(
    Table, BadConnectionFile,
    testing::Values(
        BadFileCase{"missing", QByteArray(), "does not exist"},
        BadFileCase{"malformed", "<ModelConnection><connectionList><c sensorType=\"1\"></ModelConnection>", "line"},
        BadFileCase{"wrong root", "<BonesLength><connectionList><c sensorType=\"1\"/></connectionList></BonesLength>",
                    "ModelConnection"},
        BadFileCase{"empty", " ", "line"},
        BadFileCase{"nested 40,000 deep", connectionFile(nested(40000, false)), "nests deeper"},
        BadFileCase{"nested 17 deep", connectionFile(nested(15)), "nests deeper than a connection file can at line 4"},
        BadFileCase{"larger than 256 KiB", connectionFile(entries(17) + "<!--" + QByteArray(256 * 1024, 'x') + "-->"),
                    "larger than a connection file"},
        BadFileCase{"20,000 entries", connectionFile(entries(20000)), "larger than a connection file"},
        BadFileCase{"65 entries", connectionFile(entries(65)), "65 entries"},
        BadFileCase{"no connectionList", connectionFile("").replace("<connectionList></connectionList>", ""),
                    "binds no sensor"},
        BadFileCase{"empty connectionList", connectionFile(""), "binds no sensor"},
        BadFileCase{"only a comment in the list", connectionFile("<!-- none -->"), "binds no sensor"},
        BadFileCase{"qw missing", connectionFile(entries(2) + "<c sensorType=\"3\" qx=\"1\"/>"),
                    "entry at line 6 has no number \"qw\""},
        BadFileCase{"qw not a number", connectionFile("<c sensorType=\"3\" qw=\"one\"/>"),
                    "entry at line 4 has no number \"qw\""},
        BadFileCase{"NaN", connectionFile("<c sensorType=\"3\" qx=\"nan\" qw=\"1\"/>"),
                    "entry at line 4 has a rotation that is not finite"},
        BadFileCase{"infinite", connectionFile("<c sensorType=\"3\" qy=\"-inf\" qw=\"1\"/>"),
                    "entry at line 4 has a rotation that is not finite"},
        BadFileCase{"beyond a double", connectionFile("<c sensorType=\"3\" qw=\"1e999\"/>"),
                    "entry at line 4 has a rotation that is not finite"},
        BadFileCase{"zero", connectionFile(entries(1) + "<c sensorType=\"3\" qx=\"0\" qy=\"0\" qz=\"0\" qw=\"0\"/>"),
                    "entry at line 5 has a zero rotation"}));

// Limits in pairs: the largest connection file still reads.
TEST(ModelConnectionFile, SixtyFourEntriesSixteenLevelsRead)
{
    QTemporaryDir dir;
    ModelConnection connection;
    // 63 entries and one more make 64. Its depth is two wrapping elements, the entry itself and 13
    // nested ones, 16 in all; one more of either is refused in the table above.
    ASSERT_TRUE(connection.loadFile(writeFile(dir, connectionFile(entries(63) + "<c qw=\"1\">" + nested(13) + "</c>"))))
        << connection.errorString().toStdString();
    EXPECT_EQ(connection.getEntries().size(), 64);
}

TEST(ModelConnectionFile, StandardBipedTemplateBindsEachSensorToItsBone)
{
    ModelConnection connection;
    ASSERT_TRUE(connection.loadFile(testpaths::runDir() + QStringLiteral("/Resources/Templates/stdBipedModel.mcc")))
        << connection.errorString().toStdString();
    const QList<ModelConnection::Entry *> entries = connection.getEntries();
    ASSERT_EQ(entries.size(), 17);
    // Bones the template must leave unbound. The bone table has 23 rows, so 17 different known
    // bones outside these six are exactly the rest, each bound once.
    const std::set<std::string> fixedBones{"Spine1", "Spine2", "Spine4", "Neck", "RightToeBase", "LeftToeBase"};
    std::set<QString> bones;
    for (int i = 0; i < 17; ++i) {
        const ModelConnection::Entry &e = *entries[i];
        EXPECT_EQ(e.sensorType, unsigned(i + 1));
        EXPECT_EQ(e.nodeName, QString::fromUtf8(names::sensorPlaceNames[i]));
        EXPECT_TRUE(names::modelBoneIndex(e.connectedBone.toStdString()).has_value()) << e.connectedBone.toStdString();
        EXPECT_EQ(fixedBones.count(e.connectedBone.toStdString()), 0u) << e.connectedBone.toStdString();
        bones.insert(e.connectedBone);
        EXPECT_EQ(e.fileRotation, osg::Quat(0, 0, 0, 1));
        EXPECT_EQ(e.rotationpattern, 0);
        const bool foot = e.sensorType == 14 || e.sensorType == 17;
        EXPECT_EQ(e.navigatenode != 0, foot) << e.sensorType;
    }
    // A set drops duplicates, so 17 names here mean that no two sensors share a bone.
    EXPECT_EQ(bones.size(), 17u);
    EXPECT_EQ(connection.findEntryBySensor(14)->connectedBone, QStringLiteral("LeftFoot"));
    EXPECT_EQ(connection.findEntryBySensor(17)->connectedBone, QStringLiteral("RightFoot"));
}

// Quaternions as w, x, y, z with the Hamilton product, written apart from OpenSceneGraph.
struct H
{
    double w, x, y, z;
};

// The order of the factors matters: osg::Quat's own product takes them the other way round, so a
// formula copied from here into osg code needs its factors swapped.
H mul(const H &a, const H &b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// Conjugate divided by the squared length, which is 0.99 for `file` and 0.9 for `pose` below; the
// conjugate alone would be right for unit quaternions only. A zero quaternion would divide by
// zero.
H inverse(const H &q)
{
    const double n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    return {q.w / n, -q.x / n, -q.y / n, -q.z / n};
}

osg::Quat toOsg(const H &q)
{
    return osg::Quat(q.x, q.y, q.z, q.w);
}

// Compares component by component, so q and -q count as different although they turn a vector
// alike: the sign is part of what is checked.
void expectNear(const osg::Quat &actual, const H &expected)
{
    EXPECT_NEAR(actual.x(), expected.x, 1e-12);
    EXPECT_NEAR(actual.y(), expected.y, 1e-12);
    EXPECT_NEAR(actual.z(), expected.z, 1e-12);
    EXPECT_NEAR(actual.w(), expected.w, 1e-12);
}

TEST(ModelConnectionRotation, EachPatternMatchesTheHamiltonFormula)
{
    // Not unit on purpose: the inverses must divide by the squared length.
    const H file{0.8, 0.1, -0.5, 0.3};
    const H pose{0.6, -0.2, 0.1, 0.7};
    const H mount{0.9, 0.3, 0.2, -0.1};
    const H q{0.5, 0.5, -0.5, 0.5};

    ModelConnection::Entry entry;
    entry.fileRotation = toOsg(file);
    entry.poseReading = toOsg(pose);
    entry.coordConversion = toOsg(mount);

    entry.rotationpattern = 0;
    expectNear(ModelConnection::boneRotation(entry, toOsg(q)), mul(mul(mul(inverse(file), q), inverse(pose)), file));
    // 1 and -3 must give the same result, as the choice is between zero and nonzero. This formula
    // uses `mount` and leaves `file` out, the reverse of pattern 0.
    for (int pattern : {1, -3}) {
        entry.rotationpattern = pattern;
        expectNear(ModelConnection::boneRotation(entry, toOsg(q)),
                   mul(mul(mul(mount, inverse(pose)), q), inverse(mount)));
    }
}

// The entry's rotations are left at their defaults, so this also requires those defaults to be
// identities; both formulas then reduce to q.
TEST(ModelConnectionRotation, IdentityRotationsPassTheSensorThrough)
{
    const H q{0.5, 0.5, -0.5, 0.5};
    ModelConnection::Entry entry;
    for (int pattern : {0, 1}) {
        entry.rotationpattern = pattern;
        expectNear(ModelConnection::boneRotation(entry, toOsg(q)), q);
    }
}

} // namespace
