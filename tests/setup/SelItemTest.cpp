/*
 * Checks the 42-byte selection record field by field: a little-endian 32-bit kind, one byte of
 * row, a marker byte, a 32-bit suit number and a 32-byte name padded with zeros. Records are built
 * with `make`, encoded, decoded and compared as bytes, so a change of layout, range or refusal
 * text shows here. The last test feeds in damaged records and accepts either a refusal with a text
 * or values in range.
 */
#include "setup/SelItem.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SelItem, ANodeRowIsTheDocumentedBytes)
{
    const SelItem item = SelItem::make(SelItem::SensorNode, 4, 7, QStringLiteral("Actor1(Live)"));
    // clang-format off
    const QByteArray expected = QByteArray::fromHex("01000000" "04" "ff" "07000000") + QByteArray("Actor1(Live)")
                                + QByteArray(20, '\0');
    // clang-format on
    EXPECT_EQ(item.encode(), expected);

    const std::unique_ptr<QMimeData> data(item.toMimeData());
    EXPECT_EQ(data->data(QStringLiteral("kinematics/selItem")), expected);
}

TEST(SelItem, RecordsOfEveryKindReadBackAsWritten)
{
    // The first three use the last row of their kind (16 of 17 rows, 22 of 23, 21 of 22), and the
    // suit numbers reach both ends, 0 and 0xFFFFFF. The fourth passes row 9 without a source and
    // must come out with row 0 and marker 0.
    const SelItem items[] = {
        SelItem::make(SelItem::SensorNode, 16, 0, QStringLiteral("Actor1(Live)")),
        SelItem::make(SelItem::SkeletonSegment, 22, 0xFFFFFF, QStringLiteral("演员一号")),
        SelItem::make(SelItem::Joint, 21, 3, QString()),
        SelItem::make(SelItem::NoSource, 9, 3, QStringLiteral("x")),
    };
    for (const SelItem &item : items) {
        const std::optional<SelItem> read = SelItem::decode(item.encode());
        ASSERT_TRUE(read) << item.kind;
        EXPECT_EQ(read->encode(), item.encode());
        EXPECT_EQ(read->actorName(), item.actorName());
        EXPECT_EQ(read->marker, item.kind == SelItem::NoSource ? 0 : 255);
    }
    EXPECT_EQ(items[3].row, 0) << "a record without source has row 0";
}

TEST(SelItem, ANameIsCutTo31BytesBetweenCharacters)
{
    const QString ascii(40, QLatin1Char('a'));
    EXPECT_EQ(SelItem::make(SelItem::Joint, 0, 1, ascii).actorName(), ascii.left(31));
    // Eleven three-byte characters: the eleventh would end at byte 33.
    const QString wide(11, QChar(0x6f14));
    const SelItem item = SelItem::make(SelItem::Joint, 0, 1, wide);
    EXPECT_EQ(item.actorName(), wide.left(10));
    // Ten characters take 30 bytes, so bytes 40 and 41 of the record stay zero instead of holding
    // part of the eleventh.
    EXPECT_EQ(item.encode().mid(10 + 30), QByteArray(2, '\0'));
}

struct Refusal
{
    QByteArray bytes;
    const char *reason;
};

TEST(SelItem, RecordsOutOfRangeAreRefusedWithTheReason)
{
    // Overwrites in place, so the record keeps its 42 bytes and is not refused for its length
    // instead.
    auto with = [](int offset, const QByteArray &bytes) {
        QByteArray record = SelItem::make(SelItem::SensorNode, 4, 7, QStringLiteral("A")).encode();
        record.replace(offset, bytes.size(), bytes);
        return record;
    };
    // Numbers are little-endian: `00000001` at offset 6 reads as 0x01000000, which is 16777216.
    // Five bytes at offset 0 set kind and row together: `0200000017` is kind 2 with row 0x17, 23.
    const Refusal refusals[] = {
        {QByteArray(41, '\0'), "truncated: 41 of 42 bytes"},
        {with(0, QByteArray::fromHex("04000000")), "unknown kind 4"},
        {with(0, QByteArray::fromHex("ffffffff")), "unknown kind -1"},
        {with(4, QByteArray::fromHex("11")), "row 17 outside the 17 rows of kind 1"},
        {with(0, QByteArray::fromHex("0200000017")), "row 23 outside the 23 rows of kind 2"},
        {with(0, QByteArray::fromHex("0300000016")), "row 22 outside the 22 rows of kind 3"},
        {with(6, QByteArray::fromHex("ffffffff")), "suit number -1 out of range"},
        {with(6, QByteArray::fromHex("00000001")), "suit number 16777216 out of range"},
    };
    for (const Refusal &r : refusals) {
        QString error;
        EXPECT_FALSE(SelItem::decode(r.bytes, &error)) << r.reason;
        EXPECT_EQ(error, QString::fromLatin1(r.reason));
    }
    // Just inside each limit.
    EXPECT_TRUE(SelItem::decode(with(0, QByteArray::fromHex("0300000015"))));
    EXPECT_TRUE(SelItem::decode(with(6, QByteArray::fromHex("ffffff00"))));
}

// Every cut and every changed byte gives either a clean refusal or a record in range.
TEST(SelItem, CorruptionSweep)
{
    const QByteArray valid = SelItem::make(SelItem::SkeletonSegment, 22, 0x123456, QStringLiteral("演员")).encode();
    std::vector<QByteArray> inputs;
    for (int length = 0; length <= valid.size(); ++length)
        inputs.push_back(valid.left(length));
    for (int at = 0; at < valid.size(); ++at) {
        // The values sit around the limits: kinds 3 and 4, rows 0x16 (22) and 0x17 (23), the sign
        // bit, and 0xc3, which starts a two-byte UTF-8 character.
        for (const char value : {'\x00', '\x01', '\x03', '\x04', '\x16', '\x17', '\x7f', '\x80', '\xc3', '\xff'}) {
            QByteArray changed = valid;
            changed[at] = value;
            inputs.push_back(changed);
        }
    }
    int refused = 0;
    for (const QByteArray &input : inputs) {
        QString error;
        const std::optional<SelItem> item = SelItem::decode(input, &error);
        if (!item) {
            EXPECT_FALSE(error.isEmpty());
            ++refused;
            continue;
        }
        const int32_t kind = item->kind;
        const int32_t suit = item->suitNumber;
        ASSERT_GE(kind, SelItem::NoSource);
        ASSERT_LE(kind, SelItem::Joint);
        if (kind != SelItem::NoSource) {
            ASSERT_LT(item->row, SelItem::rowCount(kind));
        }
        ASSERT_GE(suit, 0);
        ASSERT_LE(suit, 0xFFFFFF);
        ASSERT_LE(item->actorName().toUtf8().size(), 32 * 3) << "replacement characters at most";
    }
    // The 42 lengths from 0 to 41 must be refused; a higher count means that some changed bytes
    // were refused too, such as a first byte of 4, which gives kind 4.
    EXPECT_GT(refused, 42) << "every cut short of 42 bytes at least";
}

} // namespace
