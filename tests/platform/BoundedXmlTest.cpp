/*
 * Tests the XML parser that checks size and nesting depth before a QDomDocument is built. Inputs
 * come mostly from nested(), which puts each opening tag on its own line, so the line number in an
 * error tells at which depth parsing stopped. The parameterised test covers both sides of each
 * limit, and the rest cover extreme depth, reading from a device and the choice of text decoding.
 */
#include "platform/BoundedXml.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cctype>

namespace {

// `depth` elements, each inside the one before, padded with a comment to `bytes` bytes.
QByteArray nested(int depth, int bytes = 0)
{
    QByteArray xml;
    // The line break makes the tag of level n stand on line n.
    for (int i = 0; i < depth; ++i)
        xml += "<a>\n";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    if (bytes > 0) {
        // The 7 is the length of the comment's own marks, four characters before and three after.
        // Two levels take 16 bytes, so 1000 bytes need a padding of 977. The size asked for has to
        // leave room for elements and marks; the comment stands after the root element and adds no
        // depth.
        const int padding = bytes - xml.size() - 7;
        xml += "<!--" + QByteArray(padding, 'x') + "-->";
    }
    return xml;
}

struct LimitCase
{
    const char *name;
    QByteArray xml;
    BoundedXml::Error::Kind kind;
    // Expected line of the error, 0 where there is none to name: on success and when the input is
    // refused for its size.
    qint64 line;
};

// GoogleTest finds this overload through the argument's type and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const LimitCase &c, std::ostream *out)
{
    *out << c.name;
}

class BoundedXmlLimits : public testing::TestWithParam<LimitCase>
{
};

// Limits in pairs: up to the limit the tree is built, one beyond it is refused before.
TEST_P(BoundedXmlLimits, RefusesWhatIsLargerOrDeeperThanAllowed)
{
    const LimitCase &c = GetParam();
    // At most 1000 bytes and 16 levels; the cases below are built around these two numbers.
    const BoundedXml::Limits limits{1000, 16};
    QDomDocument document;
    BoundedXml::Error error;
    const bool parsed = BoundedXml::parse(c.xml, limits, document, error);
    EXPECT_EQ(parsed, c.kind == BoundedXml::Error::None);
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(document.isNull(), !parsed) << "no tree is built for refused input";
}

INSTANTIATE_TEST_SUITE_P(Inputs, BoundedXmlLimits,
                         testing::Values(LimitCase{"16 levels", nested(16), BoundedXml::Error::None, 0},
                                         LimitCase{"17 levels", nested(17), BoundedXml::Error::TooDeep, 17},
                                         LimitCase{"1000 bytes", nested(2, 1000), BoundedXml::Error::None, 0},
                                         LimitCase{"1001 bytes", nested(2, 1001), BoundedXml::Error::TooLarge, 0},
                                         LimitCase{"unclosed", "<a>\n<b>\n</a>", BoundedXml::Error::Malformed, 3},
                                         LimitCase{"empty", "", BoundedXml::Error::Malformed, 1}),
                         [](const testing::TestParamInfo<LimitCase> &info) {
                             // Test names may not contain spaces, so "16 levels" becomes
                             // "16_levels". The cast is needed because isalnum is undefined for
                             // negative char values.
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Qt's tree builder overflows the stack from about 30,000 levels.
TEST(BoundedXml, FortyThousandLevelsWithinTheSizeAreRefusedWithoutACrash)
{
    const QByteArray xml = nested(40000);
    QDomDocument document;
    BoundedXml::Error error;
    EXPECT_FALSE(BoundedXml::parse(xml, {xml.size(), 16}, document, error));
    EXPECT_EQ(error.kind, BoundedXml::Error::TooDeep);
    EXPECT_EQ(error.line, 17);
    EXPECT_EQ(error.message, QStringLiteral("nests deeper than 16 levels"));
}

TEST(BoundedXml, ReadsNoMoreOfADeviceThanOneByteBeyondTheLimit)
{
    QByteArray bytes = nested(2, 4000);
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    QDomDocument document;
    BoundedXml::Error error;
    EXPECT_FALSE(BoundedXml::parse(device, {1000, 16}, document, error));
    EXPECT_EQ(error.kind, BoundedXml::Error::TooLarge);
    // One byte past the limit is enough to know that the input is too large, so the remaining 2999
    // stay unread.
    EXPECT_EQ(device.pos(), 1001);

    // Without going back the second parse would start at byte 1001, in the middle of the padding.
    device.seek(0);
    EXPECT_TRUE(BoundedXml::parse(device, {4000, 16}, document, error));
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("a"));
}

// Text the update service sends is UTF-8 whatever its declaration says.
TEST(BoundedXml, DecodesAsDeclaredOrAsUtf8)
{
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>") + "\xc3\xa9" + "</a>";
    QDomDocument document;
    BoundedXml::Error error;
    ASSERT_TRUE(BoundedXml::parse(xml, {1000, 16}, document, error));
    // The same two bytes are two characters in ISO-8859-1 and a single one in UTF-8, so the text
    // shows which decoding was used. The first call follows the declaration, the second overrides
    // it.
    EXPECT_EQ(document.documentElement().text(), QString::fromLatin1("\xc3\xa9"));
    ASSERT_TRUE(BoundedXml::parse(xml, {1000, 16}, document, error, BoundedXml::Decoding::Utf8));
    EXPECT_EQ(document.documentElement().text(), QString::fromUtf8("\xc3\xa9"));
}

} // namespace
