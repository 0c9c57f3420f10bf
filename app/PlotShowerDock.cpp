/*
 * Drives four curve areas that live as long as the dock, moving their plot widgets in and out of
 * one grid as the split changes. Start and halt go to all four areas, so plots outside the grid
 * keep running too. The detail fields follow at most one area through a NewAnglePostition
 * connection, which moves when the detail index changes. An area's UserFocusOn signal sets that
 * index through the combo box, so pressing a plot and choosing from the list take the same path.
 */
#include "app/PlotShowerDock.h"

#include "app/PlotAreaMgr.h"
#include "app/PlotNumber.h"
#include "app/PlotSources.h"
#include "app/PlotWidget.h"

#include "ui_PlotShowerDock.h"

namespace {

struct Cell
{
    int row;
    int column;
};

// Grid cells of areas 0, 1, ... for each split.
const std::vector<Cell> splitCells[] = {
    {{0, 0}}, {{0, 0}, {0, 1}}, {{0, 0}, {1, 0}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
};

} // namespace

PlotShowerDock::PlotShowerDock(QWidget *parent, PlotSources *sources)
    : QDockWidget(parent), ui(std::make_unique<Ui::PlotShowerDock>())
{
    ui->setupUi(this);
    PlotSources &feed = sources ? *sources : PlotSources::fromContext();
    for (auto &area : m_areas) {
        area = std::make_unique<PlotAreaMgr>(this, feed);
        // Creates the area's widget. plotWidget() is null before this, and the grid and focus code
        // use it without a check.
        area->setupPlotArea();
        connect(area.get(), &PlotAreaMgr::UserFocusOn, this, &PlotShowerDock::onPlotAreaFocus);
    }
    // Only area 0 starts in the grid, matching the initial m_split of Split1x1.
    ui->gridLayout->addWidget(m_areas[0]->plotWidget(), 0, 0);

    connect(ui->CBX_SplitWin, qOverload<int>(&QComboBox::currentIndexChanged), this, &PlotShowerDock::onSetWinSplit);
    connect(ui->CBX_WdIndexDetail, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PlotShowerDock::onSetWdIndexDetail);
    connect(ui->PB_HaltStart, &QPushButton::clicked, this, &PlotShowerDock::onHaltStartClick);
    // The detail fields begin with area 0; onSetWdIndexDetail drops this connection when another
    // index is chosen.
    connect(m_areas[0].get(), &PlotAreaMgr::NewAnglePostition, this, &PlotShowerDock::onRefreshTransRot);

    m_playIcon = QIcon(QStringLiteral("Resources/Images/play.png"));
    m_pauseIcon = QIcon(QStringLiteral("Resources/Images/pause.png"));
    ui->PB_HaltStart->setText(m_resumeText);
    ui->PB_HaltStart->setIcon(m_playIcon);
    ui->PB_HaltStart->setEnabled(true);
}

PlotShowerDock::~PlotShowerDock() = default;

PlotAreaMgr *PlotShowerDock::plotArea(int index) const
{
    return index >= 0 && index < AreaCount ? m_areas[std::size_t(index)].get() : nullptr;
}

void PlotShowerDock::startPlot()
{
    for (auto &area : m_areas)
        area->startSource();
    ui->PB_HaltStart->setText(m_haltText);
    ui->PB_HaltStart->setIcon(m_pauseIcon);
    ui->PB_HaltStart->setEnabled(true);
    m_running = true;
}

void PlotShowerDock::haltPlot()
{
    for (auto &area : m_areas)
        area->stopSource();
    ui->PB_HaltStart->setText(m_resumeText);
    ui->PB_HaltStart->setIcon(m_playIcon);
    m_running = false;
}

void PlotShowerDock::onHaltStartClick()
{
    if (m_running)
        haltPlot();
    else
        startPlot();
}

void PlotShowerDock::clearGrid()
{
    // takeAt(0) moves the remaining items down, so index 0 is read until it yields null. The
    // caller owns a taken item, and deleting it leaves its widget alive for the area that still
    // points to it.
    while (QLayoutItem *item = ui->gridLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->setParent(nullptr);
        delete item;
    }
}

void PlotShowerDock::onSetWinSplit(int newSplit)
{
    clearGrid();
    // An index outside the table, such as the -1 of a combo box without a choice, leaves the grid
    // empty but is still stored in m_split.
    if (newSplit >= 0 && newSplit < int(std::size(splitCells))) {
        const std::vector<Cell> &cells = splitCells[newSplit];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            PlotWidget *plot = m_areas[i]->plotWidget();
            ui->gridLayout->addWidget(plot, cells[i].row, cells[i].column);
            // Losing its parent in clearGrid hid the widget, so it has to be shown again.
            plot->show();
        }
    }
    m_split = newSplit;
}

void PlotShowerDock::onPlotAreaFocus()
{
    for (int i = 0; i < AreaCount; ++i) {
        PlotAreaMgr *area = m_areas[std::size_t(i)].get();
        const bool pressed = area == sender();
        area->plotWidget()->xAxis2->setLabelColor(pressed ? Qt::red : Qt::white);
        area->plotWidget()->replot(QCustomPlot::rpRefreshHint);
        // The combo box signals only a changed index, so pressing the area already chosen does not
        // reset the detail fields to 0.
        if (pressed)
            ui->CBX_WdIndexDetail->setCurrentIndex(i);
    }
}

void PlotShowerDock::onSetWdIndexDetail(int index)
{
    // The previous index is not kept, so every area is disconnected. A connection left over would
    // mix two areas in the fields, and a doubled one would run the slot twice per sample.
    for (auto &area : m_areas)
        disconnect(area.get(), &PlotAreaMgr::NewAnglePostition, this, &PlotShowerDock::onRefreshTransRot);
    for (QLineEdit *field : {ui->LE_Yaw, ui->LE_Roll, ui->LE_Pitch, ui->LE_XCord, ui->LE_YCord, ui->LE_ZCord})
        field->setText(QStringLiteral("0"));
    if (PlotAreaMgr *area = plotArea(index))
        connect(area, &PlotAreaMgr::NewAnglePostition, this, &PlotShowerDock::onRefreshTransRot);
}

void PlotShowerDock::onRefreshTransRot(const std::vector<float> &angle, const std::vector<float> &position)
{
    if (angle.size() < 3 || position.size() < 3)
        return;
    ui->LE_Yaw->setText(formatPlotNumber(angle[0]));
    ui->LE_Roll->setText(formatPlotNumber(angle[1]));
    ui->LE_Pitch->setText(formatPlotNumber(angle[2]));
    ui->LE_XCord->setText(formatPlotNumber(position[0]));
    ui->LE_YCord->setText(formatPlotNumber(position[1]));
    ui->LE_ZCord->setText(formatPlotNumber(position[2]));
}

void PlotShowerDock::closeEvent(QCloseEvent *event)
{
    emit sigPlotShowerDockClose();
    QDockWidget::closeEvent(event);
}
