#pragma once

#include <QDockWidget>
#include <QIcon>

#include <array>
#include <memory>
#include <vector>

class PlotAreaMgr;
class PlotSources;

namespace Ui {
class PlotShowerDock;
}

// The plot dock "制图": four curve areas laid out one, two or four at a time, started and
// halted together, with the latest angles and position of one chosen area beside them.
class PlotShowerDock : public QDockWidget
{
    Q_OBJECT
public:
    // How the areas share the dock; the values are the entries of the split choice.
    enum Split_MxN { Split1x1, Split1x2, Split2x1, Split2x2, Split4x1 };
    Q_ENUM(Split_MxN)

    static constexpr int AreaCount = 4;

    // `sources` feeds the areas; null for the program's (AppContext's).
    explicit PlotShowerDock(QWidget *parent = nullptr, PlotSources *sources = nullptr);
    ~PlotShowerDock() override;

    // Area 0 to 3; null outside.
    PlotAreaMgr *plotArea(int index) const;
    void startPlot();
    void haltPlot();
    bool isRunning() const { return m_running; }
    int currentSplit() const { return m_split; }

signals:
    void sigPlotShowerDockClose();

public slots:
    void onSetWinSplit(int split);
    void onSetWdIndexDetail(int index);
    void onHaltStartClick();
    void onPlotAreaFocus();
    void onRefreshTransRot(const std::vector<float> &angle, const std::vector<float> &position);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Takes every plot out of the grid, parentless.
    void clearGrid();

    std::unique_ptr<Ui::PlotShowerDock> ui;
    std::array<std::unique_ptr<PlotAreaMgr>, AreaCount> m_areas;
    bool m_running = false;
    int m_split = Split1x1;
    const QString m_resumeText = QStringLiteral("Resume");
    const QString m_haltText = QStringLiteral("Halt  ");
    QIcon m_playIcon;
    QIcon m_pauseIcon;
};
