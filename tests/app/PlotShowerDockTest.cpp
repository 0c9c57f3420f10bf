/*
 * Checks the dock around the plot areas: the number format of its detail fields, the grid layouts,
 * the choice of the detail area and the button that runs or halts all areas. The tests work the
 * form's real widgets and read the results back from the grid, the curves and the line edits.
 * Samples of the chosen detail area fill the six fields, and pressing a plot moves that choice.
 * Taking an area out of the grid changes only where it is shown, not whether it samples.
 */
#include "PlotFixture.h"

#include "app/PlotNumber.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Trailing zeros are dropped after rounding, so 9999.999 becomes "10000", and large values never
// switch to an exponent. The last value is an exact tie in binary, and it rounds away from zero to
// .13.
TEST(PlotNumber, TwoDecimalsAtMostAndTheSignOfNegatives)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0"},         {0.123456, "0.12"},   {-0.5, "-0.5"},           {-5.4321, "-5.43"},
        {54.321, "54.32"},  {543.21, "543.21"},   {5432.1, "5432.1"},       {9999.999, "10000"},
        {12345.0, "12345"}, {-12345.0, "-12345"}, {123456.78, "123456.78"}, {-98765432.125, "-98765432.13"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPlotNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

// The widgets are found by their object names in the form, so a name changed there gives a null
// pointer here. The dock belongs to the base class and therefore exists before these members are
// initialised.
class PlotDock : public PlotFixture
{
protected:
    QComboBox *splitChoice = dock.findChild<QComboBox *>(QStringLiteral("CBX_SplitWin"));
    QComboBox *detailChoice = dock.findChild<QComboBox *>(QStringLiteral("CBX_WdIndexDetail"));
    QPushButton *haltStart = dock.findChild<QPushButton *>(QStringLiteral("PB_HaltStart"));
    QGridLayout *grid = dock.findChild<QGridLayout *>(QStringLiteral("gridLayout"));

    QString field(const char *name) const { return dock.findChild<QLineEdit *>(QString::fromLatin1(name))->text(); }
    // Row and column of the area's plot in the grid; (-1, -1) when it is out.
    std::pair<int, int> cellOf(int area) const
    {
        const int index = grid->indexOf(dock.plotArea(area)->plotWidget());
        if (index < 0)
            return {-1, -1};
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // Every layout gives a plot exactly one cell, so row and column describe its place fully.
        EXPECT_EQ(rowSpan * columnSpan, 1);
        return {row, column};
    }
};

TEST_F(PlotDock, StartsHaltedWithOneAreaAndTheFormsChoices)
{
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("制图"));
    EXPECT_EQ(haltStart->text(), QStringLiteral("Resume"));
    EXPECT_EQ(splitChoice->count(), 5);
    EXPECT_EQ(splitChoice->itemText(3), QStringLiteral("2x2 网格排列"));
    EXPECT_EQ(detailChoice->itemText(3), QStringLiteral("绘图区4"));
    EXPECT_EQ(cellOf(0), std::make_pair(0, 0));
    EXPECT_EQ(grid->count(), 1);
    for (const char *name : {"LE_Pitch", "LE_Roll", "LE_Yaw", "LE_XCord", "LE_YCord", "LE_ZCord"})
        EXPECT_EQ(field(name), QStringLiteral("0")) << name;
}

TEST_F(PlotDock, EverySplitPutsItsAreasInTheirCells)
{
    using Cells = std::vector<std::pair<int, int>>;
    // Indexed by the split's number, then by area: one plot, two side by side, two stacked, 2x2,
    // and four in a column.
    const Cells splits[] = {
        {{0, 0}, {-1, -1}, {-1, -1}, {-1, -1}}, {{0, 0}, {0, 1}, {-1, -1}, {-1, -1}},
        {{0, 0}, {1, 0}, {-1, -1}, {-1, -1}},   {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
    };
    // Neighbouring values differ because setCurrentIndex() signals nothing when the index stays
    // the same. The order makes the grid both grow and shrink: 4, 1, 4, 2 and 2 areas.
    for (int split : {3, 0, 4, 1, 2}) {
        splitChoice->setCurrentIndex(split);
        EXPECT_EQ(dock.currentSplit(), split);
        for (int area = 0; area < 4; ++area) {
            EXPECT_EQ(cellOf(area), splits[split][std::size_t(area)]) << "split " << split << " area " << area;
            if (splits[split][std::size_t(area)].first < 0) {
                // Removing a widget from a layout alone leaves it a child of its parent, so the
                // parent is checked as well as the cell.
                EXPECT_EQ(dock.plotArea(area)->plotWidget()->parent(), nullptr);
            }
        }
    }
    // Called directly, since the combo box has only the entries 0 to 4.
    dock.onSetWinSplit(5);
    EXPECT_EQ(grid->count(), 0) << "an unknown split leaves the grid empty";
}

// Area 3 gets its source while visible and is then taken out by the 1x1 split, yet the next frame
// must still reach its curve.
TEST_F(PlotDock, AreasOutOfTheGridKeepRunning)
{
    ActorModelCallback &actor = sources.addActor(3);
    splitChoice->setCurrentIndex(PlotShowerDock::Split2x2);
    drop(dock.plotArea(3), SelItem::make(SelItem::SkeletonSegment, 0, 3, QStringLiteral("A")));
    splitChoice->setCurrentIndex(PlotShowerDock::Split1x1);
    emit actor.algCalcPos(makeSolverOutputs());
    EXPECT_EQ(points(dock.plotArea(3)), 1);
}

// Both areas receive the same frame, but only the detail area feeds the fields: area 0 shows x as
// 1, the press resets the field to 0, and the next frame brings area 3's -12345.
TEST_F(PlotDock, PressingAPlotMakesItTheDetailArea)
{
    ActorModelCallback &actor = sources.addActor(3);
    splitChoice->setCurrentIndex(PlotShowerDock::Split2x2);
    drop(area0, SelItem::make(SelItem::SkeletonSegment, 0, 3, QStringLiteral("A")));
    drop(dock.plotArea(3), SelItem::make(SelItem::SkeletonSegment, 5, 3, QStringLiteral("A")));
    std::vector<boneOutput> pos = makeSolverOutputs();
    pos[0].position = {1.0f, 2.0f, 3.0f};
    pos[5].position = {-12345.0f, 0.123f, 54.321f};
    const float h = std::sqrt(0.5f);
    // A turn of -90 degrees about z, since cos 45° is h and sin -45° is -h; this is the "-90"
    // expected in LE_Pitch.
    pos[5].rotationA = {h, 0.0f, 0.0f, -h};
    emit actor.algCalcPos(pos);
    EXPECT_EQ(field("LE_XCord"), QStringLiteral("1")) << "area 0 feeds the fields at first";

    QTest::mousePress(dock.plotArea(3)->plotWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(detailChoice->currentIndex(), 3);
    for (int area = 0; area < 4; ++area)
        EXPECT_EQ(dock.plotArea(area)->plotWidget()->xAxis2->labelColor(),
                  area == 3 ? QColor(Qt::red) : QColor(Qt::white));
    EXPECT_EQ(field("LE_XCord"), QStringLiteral("0")) << "until area 3's next sample";

    emit actor.algCalcPos(pos);
    const QVector3D angles = QQuaternion(h, 0.0f, 0.0f, -h).toEulerAngles();
    // Fixes which component goes where: LE_Yaw shows the x angle, LE_Roll y and LE_Pitch z.
    EXPECT_EQ(field("LE_Yaw"), formatPlotNumber(angles.x()));
    EXPECT_EQ(field("LE_Roll"), formatPlotNumber(angles.y()));
    EXPECT_EQ(field("LE_Pitch"), QStringLiteral("-90"));
    EXPECT_EQ(field("LE_XCord"), QStringLiteral("-12345"));
    EXPECT_EQ(field("LE_YCord"), QStringLiteral("0.12"));
    EXPECT_EQ(field("LE_ZCord"), QStringLiteral("54.32"));
}

// The areas are set up without a start, so the click alone must connect all four. Of the two
// frames, only the one sent between the clicks may add a point.
TEST_F(PlotDock, TheButtonRunsAndHaltsAllAreas)
{
    ActorModelCallback &actor = sources.addActor(3);
    for (int area = 0; area < 4; ++area) {
        dock.plotArea(area)->setSelection(SelItem::make(SelItem::Joint, uint8_t(area), 3, QStringLiteral("A")));
        dock.plotArea(area)->setupPlotArea();
    }
    haltStart->click();
    EXPECT_TRUE(dock.isRunning());
    EXPECT_EQ(haltStart->text(), QStringLiteral("Halt  "));
    emit actor.algCalcPos(makeSolverOutputs());
    haltStart->click();
    EXPECT_FALSE(dock.isRunning());
    EXPECT_EQ(haltStart->text(), QStringLiteral("Resume"));
    emit actor.algCalcPos(makeSolverOutputs());
    for (int area = 0; area < 4; ++area)
        EXPECT_EQ(points(dock.plotArea(area)), 1) << area;
}

TEST_F(PlotDock, ClosingTellsTheWindow)
{
    QSignalSpy closed(&dock, &PlotShowerDock::sigPlotShowerDockClose);
    dock.show();
    dock.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dock.isVisible());
}

} // namespace
