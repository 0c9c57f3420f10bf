/*
 * Checks how a table of body dimensions is written as XML and read back, and which files are
 * refused. `toXml` and `parse` work on bytes in memory, while `write` and `read` do the same
 * through a file. Reading fills a table passed in by the caller: entries named in the file replace
 * those held, and a refused file leaves the table as it was. Messages are compared word for word,
 * so a changed wording has to be changed here too.
 */
#include "QStringPrinter.h"
#include "SetupFixtures.h"
#include "TestPaths.h"

#include "setup/BoneLengthTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads from the source tree. A function that returns a value cannot use a fatal assertion, so a
// file that fails to open is recorded as a failure and yields empty bytes.
QByteArray fixture(const char *name)
{
    QFile file(QDir(testpaths::sourceDir()).filePath(QStringLiteral("tests/setup/fixtures/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

BodyDimensions performer175()
{
    return setupfixtures::performer175().m_values;
}

TEST(BoneLengthTemplate, WritesTheGoldenFileAndReadsItBack)
{
    const QByteArray golden = fixture("performer175.mcc");
    // Compared byte for byte: spacing, attribute order and number format are all part of the
    // check.
    EXPECT_EQ(BoneLengthTemplate::toXml(performer175()), golden);

    BodyDimensions read;
    QString error;
    ASSERT_TRUE(BoneLengthTemplate::parse(golden, read, error)) << error.toStdString();
    ASSERT_EQ(read.size(), 15u);
    EXPECT_FLOAT_EQ(read[0], 175.0f);
    // The file holds six significant digits, so the value read is 8.51671 and not the full result
    // of the calculation.
    EXPECT_FLOAT_EQ(read[8], 8.51671f);
    EXPECT_EQ(BoneLengthTemplate::toXml(read), golden) << "six significant digits survive the round trip";
}

TEST(BoneLengthTemplate, AttributeOrderAndOtherElementsDoNotMatter)
{
    QByteArray xml = "<?xml version=\"1.0\"?><BonesLength><Note/>";
    // Entries run from 14 down to 0, with the value written before the index. The text ".5"
    // follows the first placeholder, so index 3 becomes 13 and then "13.5".
    for (int i = 14; i >= 0; --i)
        xml += QStringLiteral("<BoneLength value=\"%1.5\" index=\"%2\"/>").arg(i + 10).arg(i).toUtf8();
    // An index beyond the table is skipped without an error; the rest of the file still counts.
    xml += "<BoneLength index=\"15\" value=\"1\"/></BonesLength>";
    BodyDimensions read;
    QString error;
    ASSERT_TRUE(BoneLengthTemplate::parse(xml, read, error)) << error.toStdString();
    EXPECT_EQ(read.size(), 15u) << "an index outside 0..14 is not a dimension";
    EXPECT_FLOAT_EQ(read[3], 13.5f);
}

// A template may name only some dimensions: those it names are replaced, the others keep theirs.
TEST(BoneLengthTemplate, APartialTemplateReplacesOnlyTheDimensionsItNames)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        BodyDimensions expected;
    } cases[] = {
        {"arm span only",
         "<BonesLength><BoneLength index=\"6\" value=\"180\"/></BonesLength>",
         {{0, 175.0f}, {6, 180.0f}, {14, 18.0f}}},
        {"the last one twice",
         "<BonesLength><BoneLength index=\"14\" value=\"20\"/>"
         "<BoneLength index=\"14\" value=\"21.5\"/></BonesLength>",
         {{0, 175.0f}, {6, 170.0f}, {14, 21.5f}}},
        {"none", "<BonesLength/>", {{0, 175.0f}, {6, 170.0f}, {14, 18.0f}}},
    };
    for (const auto &c : cases) {
        // Each case starts from the same three entries. When a file names an index twice, the
        // later value wins: 20 and then 21.5 leaves 21.5.
        BodyDimensions values{{0, 175.0f}, {6, 170.0f}, {14, 18.0f}};
        QString error;
        EXPECT_TRUE(BoneLengthTemplate::parse(c.xml, values, error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(values, c.expected) << c.name;
    }
}

// A template whose values no body has, or that is no template, changes nothing and says why,
// naming the entry.
TEST(BoneLengthTemplate, RefusesWhatNoBodyMeasures)
{
    // Builds a complete template in which a single entry has the given text and the others hold
    // 10. An index of -1 matches no entry and leaves all of them valid.
    const auto withValue = [](int index, const QString &value) {
        QByteArray xml = "<BonesLength>";
        for (int i = 0; i < 15; ++i)
            xml += QStringLiteral("<BoneLength index=\"%1\" value=\"%2\"/>")
                       .arg(i)
                       .arg(i == index ? value : QStringLiteral("10"))
                       .toUtf8();
        return xml + "</BonesLength>";
    };
    // The root and `levels` elements nested in it.
    const auto nested = [](int levels) {
        // The root counts as a level. `nested(16)` is therefore 17 deep and refused, while
        // `nested(15)` is exactly 16 deep and accepted further down.
        return "<BonesLength>" + QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels)
               + "</BonesLength>";
    };
    QByteArray deep = "<BonesLength>";
    // Each level takes 7 bytes for its two tags, so 40,000 levels make about 280,000 bytes. The
    // file is over the size limit as well as too deep, and the message shows that the size is
    // judged first.
    for (int i = 0; i < 40000; ++i)
        deep += "<a>";
    for (int i = 0; i < 40000; ++i)
        deep += "</a>";
    deep += "</BonesLength>";
    // The cases reach different checks: size and structure, then whether the text is a finite
    // number that a float can hold, then whether it suits a body. 1e39 is above the largest float,
    // about 3.4e38, and so counts as no number; 1e30 fits and fails only as a dimension.
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *message;
    } cases[] = {
        {"not xml", "BonesLength", "无法读取模板文件"},
        {"another root", "<ModelConnection/>", "无法读取模板文件"},
        {"nested 40,000 deep", deep, "无法读取模板文件：文件超过 64 KB，不是模板"},
        {"nested 17 deep", nested(16), "无法读取模板文件：元素嵌套超过 16 层，不是模板"},
        {"larger than a template can be", withValue(-1, "") + "<!--" + QByteArray(64 * 1024, 'x') + "-->",
         "无法读取模板文件：文件超过 64 KB，不是模板"},
        {"word", withValue(3, "abc"), "模板文件中第 3 项的值不是数字"},
        {"empty", withValue(9, ""), "模板文件中第 9 项的值不是数字"},
        {"infinite", withValue(0, "inf"), "模板文件中第 0 项的值不是数字"},
        {"not a number", withValue(12, "nan"), "模板文件中第 12 项的值不是数字"},
        {"too large for a float", withValue(5, "1e39"), "模板文件中第 5 项的值不是数字"},
        {"zero", withValue(7, "0"), "模板文件中第 7 项的值 0 不是人体的尺寸"},
        {"negative", withValue(11, "-18.5"), "模板文件中第 11 项的值 -18.5 不是人体的尺寸"},
        {"three metres", withValue(0, "300"), "模板文件中第 0 项的值 300 不是人体的尺寸"},
        {"far too tall", withValue(1, "1e30"), "模板文件中第 1 项的值 1e30 不是人体的尺寸"},
    };
    for (const auto &c : cases) {
        // One entry is already there, so the last check would notice a table that was cleared as
        // well as one that was filled.
        BodyDimensions values{{6, 170.0f}};
        QString error;
        EXPECT_FALSE(BoneLengthTemplate::parse(c.xml, values, error)) << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(values, (BodyDimensions{{6, 170.0f}})) << c.name << ": nothing changes";
    }
    // Limits in pairs: the tallest a cell can hold still reads, and so does a file as deep as a
    // template may be.
    BodyDimensions values;
    QString error;
    EXPECT_TRUE(BoneLengthTemplate::parse(nested(15), values, error)) << error.toStdString();
    // 299.99 is accepted, while 300 is refused in the cases above.
    EXPECT_TRUE(BoneLengthTemplate::parse(withValue(0, "299.99"), values, error)) << error.toStdString();
    EXPECT_FLOAT_EQ(values[0], 299.99f);
}

TEST(BoneLengthTemplate, WriteReplacesTheFileOrReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mine.mcc");
    QString error;
    ASSERT_TRUE(BoneLengthTemplate::write(path, performer175(), error));
    BodyDimensions read;
    ASSERT_TRUE(BoneLengthTemplate::read(path, read, error));
    // Writing the values out again compares the whole table with the golden file in one step.
    EXPECT_EQ(BoneLengthTemplate::toXml(read), fixture("performer175.mcc"));

    // A missing folder is not created; the write fails.
    EXPECT_FALSE(BoneLengthTemplate::write(dir.filePath("missing/folder/mine.mcc"), read, error));
    EXPECT_EQ(error, QStringLiteral("无法写入文件"));
    EXPECT_FALSE(BoneLengthTemplate::read(dir.filePath("absent.mcc"), read, error));
    // The same string already held the message of the failed write, so this also shows that a
    // failed read puts its own in place.
    EXPECT_EQ(error, QStringLiteral("无法读取模板文件"));
}

} // namespace
