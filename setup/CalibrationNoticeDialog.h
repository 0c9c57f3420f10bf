#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;

// The node calibration notice "节点校准": a modal dialog that deletes itself when closed. So far
// it only names the actor it is shown for, and says why the placeholder actor has no nodes to
// calibrate.
class CalibrationNoticeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalibrationNoticeDialog(QWidget *parent = nullptr);

    // The suit of the current actor; 0 (no suit) until one is set.
    uint32_t suitNumber = 0;

public slots:
    void onSetCurActor(uint32_t suitNum, const QString &actorName);

private:
    QLabel *actorNameLabel;
};
