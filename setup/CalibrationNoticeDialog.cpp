/*
 * Leads the user page by page through node calibration while a table shows the live state of the
 * current suit's nodes. The constructor builds the form, loads the stored notice choice and only
 * then connects the signals. onSetCurActor() picks the suit whose sensor reports fill the table.
 * The marks written there are also read back: the clearer takes a tick as the sign of a calibrated
 * node, and an empty cell gets no menu. The clear commands go to the clearer with the suit number
 * and, for one node, its column.
 */
#include "setup/CalibrationNoticeDialog.h"

#include "actor/AppContext.h"
#include "actor/SettingsFile.h"
#include "device/dvusb.h"
#include "setup/PlaceholderSuit.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>

namespace {

const QString noticeKey = QStringLiteral("MagneticCalibration/NOTICE");
const QString calibratedText = QStringLiteral("√");

} // namespace

// The lambda reads the table when the clearer calls it, not here: nodeCalibrationTable is still
// null until buildForm() has run.
CalibrationNoticeDialog::CalibrationNoticeDialog(QWidget *parent)
    : QDialog(parent), m_clearer([this](int column) {
          const QTableWidgetItem *cell = nodeCalibrationTable->item(0, column);
          return cell && cell->text() == calibratedText;
      })
{
    setObjectName(QStringLiteral("CalibrationNoticeDialog"));
    setWindowTitle(QStringLiteral("节点校准"));
    setModal(true);
    // Closing deletes the dialog, so it must be created with new, and a pointer kept to it dangles
    // after onExit().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildForm();
    preBtn->setEnabled(false);
    // The box is set before the connections exist, so opening the dialog writes nothing.
    notNoticeCheckBox->setChecked(!SettingsFile().value(noticeKey, false).toBool());
    makeConnections();
}

void CalibrationNoticeDialog::makeConnections()
{
    connect(finishBtn, &QPushButton::clicked, this, &CalibrationNoticeDialog::onExit);
    connect(preBtn, &QPushButton::clicked, this, &CalibrationNoticeDialog::onLastTab);
    connect(nextBtn, &QPushButton::clicked, this, &CalibrationNoticeDialog::onNextTab);
    connect(notNoticeCheckBox, &QCheckBox::stateChanged, this, &CalibrationNoticeDialog::onChangeNoticeStatus);
    connect(clearNodeAction, &QAction::triggered, this, &CalibrationNoticeDialog::onClearNodeCalibrationData);
    connect(clearAllMagneticBtn, &QPushButton::clicked, this, &CalibrationNoticeDialog::onClearAllNodesCalibrationData);
    connect(nodeCalibrationTable, &QTableWidget::customContextMenuRequested, this,
            &CalibrationNoticeDialog::onConnectionListMenu);
}

void CalibrationNoticeDialog::setCurrentTab(int index)
{
    // The lower bound of 0 keeps the range valid for std::clamp even without pages, where count()
    // - 1 would be -1. With three pages last is 2, so a step on from page 2 asks for 3 and stays
    // at 2.
    const int last = std::max(0, showCalibrationStepsWidget->count() - 1);
    index = std::clamp(index, 0, last);
    preBtn->setEnabled(index != 0);
    nextBtn->setEnabled(index != last);
    showCalibrationStepsWidget->setCurrentIndex(index);
}

void CalibrationNoticeDialog::onExit()
{
    close();
}

void CalibrationNoticeDialog::onLastTab()
{
    setCurrentTab(showCalibrationStepsWidget->currentIndex() - 1);
}

void CalibrationNoticeDialog::onNextTab()
{
    setCurrentTab(showCalibrationStepsWidget->currentIndex() + 1);
}

void CalibrationNoticeDialog::onChangeNoticeStatus(int state)
{
    // The setting holds the opposite of the box: ticking "不再提示" stores false. The constructor
    // negates it again when reading, and a missing key reads as false, which shows the box ticked.
    SettingsFile().setValue(noticeKey, state != Qt::Checked);
}

void CalibrationNoticeDialog::onSetCurActor(const uint32_t &suitNum, const QString &actorName)
{
    // Stored for a placeholder suit too, because both clear slots test this number to refuse it.
    suitNumber = suitNum;
    QString text = QStringLiteral("当前模型：") + actorName;
    const bool placeholder = placeholdersuit::is(suitNum);
    if (placeholder)
        text += QLatin1Char('\n') + placeholdersuit::reason();
    actorNameLabel->setText(text);
    clearAllMagneticBtn->setEnabled(!placeholder);
    clearAllMagneticBtn->setToolTip(placeholder ? placeholdersuit::reason() : QString());
    if (placeholder)
        return;
    if (dvusb *usb = AppContext::instance()->dvusb) {
        if (MotionCaptureSuit *suit = usb->getMotionCaptureSuit(suitNum))
            connect(suit, &MotionCaptureSuit::sensorStatusChanged, this,
                    &CalibrationNoticeDialog::onSensorStatusChanged);
    }
}

void CalibrationNoticeDialog::onSensorStatusChanged(std::vector<MotionCaptureSuit::DVK7SensorStatus> statuses)
{
    // A report may be shorter or longer than the table; only the columns both have are touched,
    // and those past a short report keep their text.
    const size_t count = std::min<size_t>(statuses.size(), NodeCalibrationClearer::NodeCount);
    for (size_t i = 0; i < count; ++i) {
        const MotionCaptureSuit::DVK7SensorStatus &status = statuses[i];
        QTableWidgetItem *cell = nodeCalibrationTable->item(0, int(i));
        // A node without a link gets an empty cell. Of the linked ones, a magnetic value of 1 wins
        // over the calibration state, and with 0 only calibration 3 earns the tick. Another
        // magnetic value leaves the cell as it was.
        if (!status.link)
            cell->setText(QString());
        else if (status.magnetic == 1)
            cell->setText(QStringLiteral("M"));
        else if (status.magnetic == 0)
            cell->setText(status.calibration == 3 ? calibratedText : QStringLiteral("×"));
    }
}

void CalibrationNoticeDialog::onConnectionListMenu(const QPoint &point)
{
    // The cell under the pointer is the one the menu acts on, whatever was current before.
    const QModelIndex pointed = nodeCalibrationTable->indexAt(point);
    if (pointed.isValid())
        nodeCalibrationTable->setCurrentIndex(pointed);
    const QTableWidgetItem *cell = nodeCalibrationTable->currentItem();
    if (!cell || cell->text().isEmpty())
        return;
    QMenu menu(this);
    menu.addAction(clearNodeAction);
    menu.exec(QCursor::pos());
}

void CalibrationNoticeDialog::onClearNodeCalibrationData()
{
    // The column is the node's index. It is the current cell's, set by onConnectionListMenu()
    // before the menu opens, and is -1 when there is none.
    const int column = nodeCalibrationTable->currentColumn();
    if (placeholdersuit::is(suitNumber) || column < 0)
        return;
    m_clearer.clearNode(suitNumber, column);
}

void CalibrationNoticeDialog::onClearAllNodesCalibrationData()
{
    if (placeholdersuit::is(suitNumber))
        return;
    m_clearer.clearAll(suitNumber);
}
