#pragma once

#include <QDockWidget>

// The plot dock "制图" with the curves of sensor and joint data. So far it only takes part in
// the main window's wiring.
class PlotShowerDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit PlotShowerDock(QWidget *parent = nullptr);

signals:
    void sigPlotShowerDockClose();

protected:
    void closeEvent(QCloseEvent *event) override;
};
