#pragma once

#include "device/MotionCaptureSuit.h"
#include "setup/NodeCalibrationClearer.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPoint;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The node calibration notice "节点校准": three pages leading through the magnetic calibration of
// the nodes (welcome, connecting, calibrating), a live table of the current suit's nodes, and the
// commands that clear the calibration of one node or of every calibrated node so that they
// calibrate again. "不再提示" decides whether the main window opens it at start. A modal dialog
// that deletes itself when closed; GUI thread only.
class CalibrationNoticeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalibrationNoticeDialog(QWidget *parent = nullptr);

    // The suit of the current actor; 0 (no suit) until one is set.
    uint32_t suitNumber = 0;

    // Shows a page and enables the buttons that lead away from it.
    void setCurrentTab(int index);
    // Where the clear commands go; the USB library by default.
    void setClearSender(NodeCalibrationClearer::Sender sender) { m_clearer.setSender(std::move(sender)); }
    bool isClearing() const { return m_clearer.isRunning(); }

public slots:
    void onExit();
    void onLastTab();
    void onNextTab();
    void onChangeNoticeStatus(int state);
    void onClearNodeCalibrationData();
    void onClearAllNodesCalibrationData();
    void onConnectionListMenu(const QPoint &point);
    void onSetCurActor(const uint32_t &suitNum, const QString &actorName);
    void onSensorStatusChanged(std::vector<MotionCaptureSuit::DVK7SensorStatus> statuses);

private:
    // Builds the pages and the bottom bar; the objects below carry the form's names.
    void buildForm();
    QWidget *buildWelcomePage();
    QWidget *buildConnectionPage();
    QWidget *buildCalibrationPage();
    void makeConnections();

    QTabWidget *showCalibrationStepsWidget = nullptr;
    QLabel *actorNameLabel = nullptr;
    QTableWidget *nodeCalibrationTable = nullptr;
    QPushButton *clearAllMagneticBtn = nullptr;
    QCheckBox *notNoticeCheckBox = nullptr;
    QPushButton *preBtn = nullptr;
    QPushButton *nextBtn = nullptr;
    QPushButton *finishBtn = nullptr;
    QAction *clearNodeAction = nullptr;
    NodeCalibrationClearer m_clearer;
};
