#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;

// The calibration page of the actor panel. So far it keeps the current actor and its status
// text, refuses the placeholder actor, and announces finished calibrations.
class StandPosWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StandPosWidget(QWidget *parent = nullptr);

    // The actor the page calibrates, set by the actor panel.
    void setCurrentActor(uint32_t suitNumber, const QString &actorName);
    // The status label "StandardingTips": the current actor's calibration status.
    QLabel *statusTips() const { return standardingTips; }

    uint32_t suitNumber = 0;
    QString actorName;

public slots:
    // The main window's calibrate command; the placeholder actor is refused.
    void onAutoStartCalibration();

signals:
    // Emitted at the end of every calibration.
    void startStandarding();

private:
    QLabel *standardingTips;
};
