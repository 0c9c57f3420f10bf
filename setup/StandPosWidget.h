#pragma once

#include <QWidget>

// The calibration page of the actor panel. So far it only announces finished calibrations.
class StandPosWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    // Emitted at the end of every calibration.
    void startStandarding();
};
