// The node status tree: its rows, what each column shows, the status updates of a suit, and the
// model checks views rely on.

#include "ModelChecks.h"
#include "QStringPrinter.h"

#include "setup/deviceTreeItem.h"
#include "setup/deviceTreeModel.h"

#include <QIcon>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Status = MotionCaptureSuit::DVK7SensorStatus;

// Makes `count` equal records, one per node in node order. The values go in by position: link
// first, battery third, magnetic fifth, so a change in the member order of the status struct would
// feed the tests wrong bytes without an error here. The count is free, which lets the tests pass
// lists shorter or longer than a suit's 17 nodes.
std::vector<Status> statuses(size_t count, uint8_t link, uint8_t battery, uint8_t magnetic)
{
    return std::vector<Status>(count, Status{link, 0, battery, 0, magnetic, 0, 3, 0});
}

// Suits 7 and 8 sit at rows 0 and 1. Suit numbers and rows never coincide, so code that took one
// for the other would miss its row.
class DeviceTree : public ::testing::Test
{
protected:
    DeviceTree()
    {
        model.addActorRow(7);
        model.addActorRow(8);
    }

    // The parent is taken at column 0 whatever `column` is, because node rows hang below the first
    // column of their actor row only.
    QModelIndex node(int actorRow, int node, int column = 0) const
    {
        return model.index(node, column, model.index(actorRow, 0));
    }
    QString text(const QModelIndex &index) const { return model.data(index).toString(); }

    deviceTreeModel model;
    // Declared after the model whose address it takes: it is attached before the constructor adds
    // the two rows, and goes before the model does.
    ModelChecks checks{&model};
};

TEST_F(DeviceTree, ActorRowsHoldSeventeenNamedNodesOfTheirSuit)
{
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("设备"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("磁干扰"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("电量"));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());

    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(text(model.index(0, 0)), QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(text(model.index(1, 0)), QStringLiteral("Actor2(Live)"));
    EXPECT_EQ(model.nextActorName(), QStringLiteral("Actor3(Live)"));
    ASSERT_EQ(model.rowCount(model.index(1, 0)), 17);
    EXPECT_EQ(text(node(1, 0)), QStringLiteral("胯"));
    EXPECT_EQ(text(node(1, 16)), QStringLiteral("右脚"));
    // A node resolves to the suit and name of the actor row above it, from whichever column the
    // index comes.
    for (const QModelIndex &index : {model.index(1, 0), node(1, 4), node(1, 16, 2)}) {
        EXPECT_EQ(model.itemAt(index).suitNumber, 8u);
        EXPECT_EQ(model.itemAt(index).name, QStringLiteral("Actor2(Live)"));
    }
    EXPECT_EQ(model.itemAt(QModelIndex()).suitNumber, 0u) << "the invisible root stands for no suit";
    EXPECT_TRUE(model.itemAt(QModelIndex()).name.isEmpty());

    EXPECT_TRUE(model.flags(node(0, 4)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled) << "actor rows are not dragged";
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags) << "nor the empty area";
    // Node 4 of Actor1(Live), suit 7: kind 1, the row, 255, the suit number, the name, zeros.
    const std::unique_ptr<QMimeData> dragged(model.mimeData({node(0, 4, 1)}));
    // The index was in column 1, yet the payload names only row 4. The numbers are little-endian,
    // and the 12 characters of the name plus 20 zeros fill a 32-byte field, which gives 42 bytes
    // in all.
    ASSERT_TRUE(dragged);
    // clang-format off
    const QByteArray expected = QByteArray::fromHex("01000000" "04" "ff" "07000000") + QByteArray("Actor1(Live)")
                                + QByteArray(20, '\0');
    // clang-format on
    EXPECT_EQ(dragged->data(QString::fromLatin1(SelItem::mimeType)).toHex(), expected.toHex());
    EXPECT_EQ(model.mimeData({}), nullptr);

    // Removal shifts rows but renames nothing: suit 8 moves up to row 0 and stays Actor2(Live).
    // The second removal finds no row of suit 7 and returns false.
    ASSERT_TRUE(model.removeActorRow(7));
    EXPECT_EQ(text(model.index(0, 0)), QStringLiteral("Actor2(Live)"));
    EXPECT_FALSE(model.removeActorRow(7));
    EXPECT_EQ(checks.failures(), QStringList());
}

TEST_F(DeviceTree, NodeColumnsShowLinkMagneticDisturbanceAndBattery)
{
    // A node starts unlinked, undisturbed, at 0 %; the suit row shows only its name.
    EXPECT_EQ(text(node(0, 3, 2)), QStringLiteral("0%"));
    EXPECT_FALSE(model.data(node(0, 3, 1)).isValid());
    EXPECT_FALSE(model.data(model.index(0, 2)).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(node(0, 3, 2), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(node(0, 3), Qt::ToolTipRole).isValid());

    struct Case
    {
        uint8_t battery;
        const char *text;
    };
    // 100 still shows as a percentage, while 101 is the charging code and not a charge level.
    for (const Case &c : {Case{101, "充电中"}, Case{57, "57%"}, Case{100, "100%"}, Case{0, "0%"}}) {
        model.onSensorStatusChanged(7, statuses(17, 1, c.battery, 1));
        EXPECT_EQ(text(node(0, 3, 2)), QString::fromUtf8(c.text)) << "battery " << int(c.battery);
    }
    EXPECT_TRUE(model.data(node(0, 3, 0), Qt::DecorationRole).canConvert<QIcon>());
    // A reference into the model, not a copy: the reads after the next update see the new state
    // through it. It holds only while the row exists.
    const deviceTreeItem &item = model.itemAt(node(0, 3));
    EXPECT_TRUE(item.linked);
    EXPECT_TRUE(item.magnetic);
    // 2 is nonzero but not 1, so a plain truth test of either byte would fail here.
    model.onSensorStatusChanged(7, statuses(17, 2, 0, 2));
    EXPECT_FALSE(item.linked) << "only a link byte of 1 means linked";
    EXPECT_FALSE(item.magnetic) << "only a magnetic byte of 1 means disturbed";
    EXPECT_EQ(checks.failures(), QStringList());
}

TEST_F(DeviceTree, StatusUpdatesReportOnlyTheRowsThatChanged)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.onSensorStatusChanged(8, statuses(17, 1, 90, 0));
    // One signal per node, in node order, which is why entry 4 below belongs to node 4. Its two
    // arguments are the first and the last changed cell, columns 0 and 2.
    ASSERT_EQ(changed.count(), 17);
    EXPECT_EQ(changed.at(4).at(0).toModelIndex(), node(1, 4, 0));
    EXPECT_EQ(changed.at(4).at(1).toModelIndex(), node(1, 4, 2)) << "the whole row";

    changed.clear();
    model.onSensorStatusChanged(8, statuses(17, 1, 90, 0));
    EXPECT_EQ(changed.count(), 0) << "the same status again changes nothing";

    std::vector<Status> one = statuses(17, 1, 90, 0);
    // A single byte differs from the stored status, 89 against 90, so only node 5 is reported.
    one[5].battery = 89;
    model.onSensorStatusChanged(8, one);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), node(1, 5));

    changed.clear();
    model.onSensorStatusChanged(9, statuses(17, 1, 50, 1));
    EXPECT_EQ(changed.count(), 0) << "a suit without a row changes nothing";

    // Four records reach nodes 0 to 3. Node 4 keeps the 0 % it started with.
    model.onSensorStatusChanged(7, statuses(4, 1, 50, 0));
    EXPECT_EQ(changed.count(), 4) << "a short list updates the rows it covers";
    EXPECT_EQ(text(node(0, 3, 2)), QStringLiteral("50%"));
    EXPECT_EQ(text(node(0, 4, 2)), QStringLiteral("0%"));

    changed.clear();
    // Nodes 0 to 3 already hold this status from the short list, so of the 17 nodes only 4 to 16
    // change: 13 signals for 40 records.
    model.onSensorStatusChanged(7, statuses(40, 1, 50, 0));
    EXPECT_EQ(changed.count(), 13) << "records past the 17th are not read";
    EXPECT_EQ(checks.failures(), QStringList());
}

TEST_F(DeviceTree, StatusGoesToTheLastRowOfItsSuit)
{
    // A suit number is no unique key: suit 7 now has rows 0 and 2. An update goes to the later one
    // alone, and the older row keeps its initial values.
    model.addActorRow(7);
    model.onSensorStatusChanged(7, statuses(17, 1, 60, 0));
    EXPECT_EQ(text(node(2, 0, 2)), QStringLiteral("60%"));
    EXPECT_EQ(text(node(0, 0, 2)), QStringLiteral("0%"));
}

TEST_F(DeviceTree, EditableTreeOperationsKeepTheModelConsistent)
{
    // Cells and headers take opposite roles: cells refuse the edit role, headers refuse the
    // display role. The calls without a role succeed on the model's own defaults, so passing a
    // role explicitly can turn a working call into a refused one.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x"), Qt::EditRole)) << "display role only";
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("x")));
    EXPECT_FALSE(model.setData(QModelIndex(), QStringLiteral("x")));
    EXPECT_FALSE(model.setHeaderData(0, Qt::Horizontal, QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_FALSE(model.setHeaderData(0, Qt::Vertical, QStringLiteral("x")));
    EXPECT_FALSE(model.setHeaderData(3, Qt::Horizontal, QStringLiteral("x")));
    ASSERT_TRUE(model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Device")));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Device"));

    EXPECT_FALSE(model.index(0, 0, model.index(0, 1)).isValid()) << "rows hang below the first column only";
    EXPECT_FALSE(model.index(17, 0, model.index(0, 0)).isValid());
    // Position 5 lies past the two actor rows, so nothing is inserted. Position 3 in the next call
    // equals the column count and therefore appends.
    EXPECT_FALSE(model.insertRows(5, 1));
    ASSERT_TRUE(model.insertColumns(3, 1));
    EXPECT_EQ(model.columnCount(node(1, 2)), 4) << "columns change in the whole tree";
    EXPECT_TRUE(model.data(node(1, 2, 3), Qt::DecorationRole).canConvert<QIcon>()) << "a further column's icon";
    // Removes the three original columns and the added one. The rows go with them, so indexes
    // taken earlier are no longer usable.
    ASSERT_TRUE(model.removeColumns(0, 4));
    EXPECT_EQ(model.rowCount(), 0) << "no column, no row";
    EXPECT_EQ(checks.failures(), QStringList());
}

} // namespace
