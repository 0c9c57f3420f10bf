#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

// The node calibration notice "节点校准": a modal dialog that deletes itself when closed. So far
// it only keeps the suit it is shown for.
class CalibrationNoticeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalibrationNoticeDialog(QWidget *parent = nullptr);

    // The suit of the current actor; 0 (no suit) until one is set.
    uint32_t suitNumber = 0;

public slots:
    void onSetCurActor(uint32_t suitNum, const QString &actorName);
};
