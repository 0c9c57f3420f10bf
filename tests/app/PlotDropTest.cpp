/*
 * Drops damaged, overlong and altered records on a plot area and checks that it either takes a
 * record whole or keeps its former source. The tests encode a valid item, change its bytes and
 * send it through the fixture's drop(), which expects the events themselves to be accepted even
 * when the content is then ignored. The offsets used here follow the 42-byte record: kind at 0,
 * row at 4, suit at 6 and a 32-byte name from 10.
 */
#include "PlotFixture.h"

#include <QtEndian>

#include <cctype>

namespace {

// A record as another program might drop it: a valid one with one thing broken.
struct Corruption
{
    const char *what;
    // Changes a valid record of node 4 on suit 7 in place. A lambda without captures converts to
    // this plain function pointer.
    void (*apply)(QByteArray &record);
};

void PrintTo(const Corruption &c, std::ostream *os)
{
    *os << c.what;
}

// Offset 6 is not aligned for an int32, so the value is written through qToLittleEndian() and not
// through a cast pointer. The non-const data() detaches the array, which leaves other copies of
// the record unchanged.
void setInt32(QByteArray &record, int offset, int32_t value)
{
    qToLittleEndian<qint32>(value, reinterpret_cast<uchar *>(record.data()) + offset);
}

const Corruption corruptions[] = {
    {"kind 4", [](QByteArray &r) { setInt32(r, 0, 4); }},
    {"kind -1", [](QByteArray &r) { setInt32(r, 0, -1); }},
    {"kind 0x7fffffff", [](QByteArray &r) { setInt32(r, 0, 0x7fffffff); }},
    {"node row 17", [](QByteArray &r) { r[4] = char(17); }},
    {"node row 255", [](QByteArray &r) { r[4] = char(255); }},
    {"segment row 23",
     [](QByteArray &r) {
         // The kind has to change as well, because row limits differ by kind: 17, 23 and 22 are
         // the first rows past the end for nodes, segments and joints.
         setInt32(r, 0, SelItem::SkeletonSegment);
         r[4] = char(23);
     }},
    {"joint row 22",
     [](QByteArray &r) {
         setInt32(r, 0, SelItem::Joint);
         r[4] = char(22);
     }},
    {"suit -1", [](QByteArray &r) { setInt32(r, 6, -1); }},
    {"suit 0x1000000", [](QByteArray &r) { setInt32(r, 6, 0x1000000); }},
    {"41 bytes", [](QByteArray &r) { r.chop(1); }},
    {"10 bytes", [](QByteArray &r) { r.truncate(10); }},
    {"no bytes", [](QByteArray &r) { r.clear(); }},
};

class CorruptDrop : public PlotFixture, public ::testing::WithParamInterface<Corruption>
{
};

TEST_P(CorruptDrop, IsIgnoredAndTheAreaKeepsItsSource)
{
    drop(area0, SelItem::make(SelItem::SkeletonSegment, 2, 7, QStringLiteral("Actor1(Live)")));
    // Halted first, so that a running dock afterwards could only come from the corrupt drop.
    dock.haltPlot();

    QByteArray record = SelItem::make(SelItem::SensorNode, 4, 7, QStringLiteral("Actor1(Live)")).encode();
    GetParam().apply(record);
    drop(area0, record);

    EXPECT_EQ(title(area0), QStringLiteral("Actor1(Live)/L3"));
    EXPECT_EQ(int32_t(area0->selection().kind), SelItem::SkeletonSegment);
    EXPECT_FALSE(dock.isRunning()) << "an ignored drop starts nothing";
}

INSTANTIATE_TEST_SUITE_P(Records, CorruptDrop, ::testing::ValuesIn(corruptions),
                         [](const ::testing::TestParamInfo<Corruption> &info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so "kind -1" becomes "kind__1". Two descriptions that
                             // differ only in punctuation would collide. The uchar cast keeps
                             // isalnum() defined for negative chars.
                             std::string name;
                             for (const char *c = info.param.what; *c; ++c)
                                 name += std::isalnum(uchar(*c)) ? *c : '_';
                             return name;
                         });

using PlotDrop = PlotFixture;

// The name fills all 32 bytes without a terminating zero, so reading has to stop at the field's
// length. A record longer than 42 bytes is still accepted and its tail ignored.
TEST_F(PlotDrop, ANameFillingItsFieldIsReadToTheFieldsEndOnly)
{
    QByteArray record = SelItem::make(SelItem::Joint, 5, 7, QString()).encode();
    record.replace(10, 32, QByteArray(32, 'N'));
    record.append("tail that is not part of the record");
    drop(area0, record);
    EXPECT_EQ(title(area0), QString(32, QLatin1Char('N')) + QStringLiteral("/C1Head"));
}

// Every byte of a dropped record changed in turn: each drop is either taken whole or ignored.
TEST_F(PlotDrop, NoSingleByteChangeBreaksTheArea)
{
    // 42 positions with 6 values each make 252 drops on the same area, so an ignored drop leaves
    // the item taken earlier. After each one the kind must be known and the row below that kind's
    // limit.
    const QByteArray valid = SelItem::make(SelItem::SensorNode, 16, 7, QStringLiteral("Actor1(Live)")).encode();
    for (int at = 0; at < valid.size(); ++at) {
        for (const char value : {'\x00', '\x01', '\x16', '\x7f', '\x80', '\xff'}) {
            QByteArray record = valid;
            record[at] = value;
            drop(area0, record);
            const int32_t kind = area0->selection().kind;
            ASSERT_TRUE(kind >= SelItem::NoSource && kind <= SelItem::Joint) << at;
            if (kind != SelItem::NoSource) {
                ASSERT_LT(area0->selection().row, SelItem::rowCount(kind)) << at;
            }
        }
    }
}

} // namespace
