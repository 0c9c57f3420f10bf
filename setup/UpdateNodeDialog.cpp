#include "setup/UpdateNodeDialog.h"

#include "actor/AppContext.h"
#include "device/dvusb.h"
#include "setup/NetworkAssistant.h"
#include "setup/NodeUpdateNoticeDialog.h"
#include "setup/SeriousWarnDialog.h"

#include "ui_UpdateNodeDialog.h"

#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

constexpr int detectIntervalMs = 2000;
constexpr int rowHeight = 20;
const QString connectPlate = QStringLiteral("更新节点程序请连接充电板");
const QString product = QStringLiteral("DARVETH K7");
const QString category = QStringLiteral("节点");

::dvusb *usbLibrary()
{
    return AppContext::instance()->dvusb;
}

} // namespace

UpdateNodeDialog::UpdateNodeDialog(QWidget *parent)
    : QDialog(parent), detectTimer(new QTimer(this)), ui(std::make_unique<Ui_UpdateNodeDialog>()), readSlots([](int &count, NodeLinkInfo *records) {
          if (::dvusb *usb = usbLibrary())
              usb->getNodeInfoFromCharge(count, records);
      })
{
    detectTimer->setObjectName(QStringLiteral("detectTimer"));
    detectTimer->setInterval(detectIntervalMs);
    ui->setupUi(this);
    fitForm();
    assistant = new NetworkAssistant(this);

    connect(ui->updateBtn, &QPushButton::clicked, this, &UpdateNodeDialog::onStartUpdate);
    connect(assistant, &NetworkAssistant::newVersion, this, &UpdateNodeDialog::onNewVersionNotice);
    connect(detectTimer, &QTimer::timeout, this, &UpdateNodeDialog::onRefreshDialog);
    connect(detectTimer, &QTimer::timeout, this, &UpdateNodeDialog::onCheckNodesStatus);
    connect(ui->versionBox, &QComboBox::textActivated, this,
            &UpdateNodeDialog::onSelectVersion);
    connect(assistant, &NetworkAssistant::workStatus, this, &UpdateNodeDialog::onShowUpdateStatus);

    refreshNodeTables();
    showResult(connectPlate, "red");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

UpdateNodeDialog::~UpdateNodeDialog() = default;

void UpdateNodeDialog::fitForm()
{
    // The form places its widgets at fixed points with room to spare: the button grows to its
    // text, and each slot table shows its rows and columns whole, without scrolling.
    ensurePolished();
    ui->updateBtn->ensurePolished();
    ui->updateBtn->resize(std::max(ui->updateBtn->width(), ui->updateBtn->sizeHint().width()), ui->updateBtn->height());
    for (QTableWidget *table : {ui->NodeSlotTable, ui->NodeSlotTable2}) {
        table->verticalHeader()->setMinimumSectionSize(rowHeight);
        table->verticalHeader()->setDefaultSectionSize(rowHeight);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 2px 0px; }"));
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The few pixels the header's font needs come from the gap below the tables.
        table->ensurePolished();
        table->horizontalHeader()->ensurePolished();
        table->resize(table->width(), table->horizontalHeader()->sizeHint().height()
                                          + table->rowCount() * rowHeight + 2 * table->frameWidth());
    }
}

QString UpdateNodeDialog::formatFirmwareVersion(uint32_t version)
{
    return QStringLiteral("%1.%2.%3").arg((version >> 16) & 0xFF).arg((version >> 8) & 0xFF).arg(version & 0xFF);
}

void UpdateNodeDialog::showResult(const QString &text, const char *colour)
{
    ui->resultLabel->setStyleSheet(QStringLiteral("QTextBrowser#resultLabel {color: %1;}").arg(QLatin1String(colour)));
    ui->resultLabel->setText(text);
}

// Plate and detection.

void UpdateNodeDialog::onDeviceStatusChanged(int which, int count)
{
    if (which == 1)
        onChargeLinked(count > 0);
}

void UpdateNodeDialog::onChargeLinked(bool linked)
{
    plateLinked = linked;
    if (linked) {
        if (detecting)
            startDetectTimer();
        ui->resultLabel->clear();
        ui->resultLabel->setStyleSheet(QStringLiteral("QTextBrowser#resultLabel {color: white;}"));
        return;
    }
    ui->updateBtn->setEnabled(false);
    if (detectTimer->isActive()) {
        detecting = false;
        detectTimer->stop();
    }
    showResult(connectPlate, "red");
}

void UpdateNodeDialog::onStartDetectNode(bool flag)
{
    detecting = flag;
    if (!flag)
        detectTimer->stop();
    else if (plateLinked)
        startDetectTimer();
}

void UpdateNodeDialog::startDetectTimer()
{
    detectTimer->start();
}

void UpdateNodeDialog::closeEvent(QCloseEvent *event)
{
    detecting = false;
    detectTimer->stop();
    QDialog::closeEvent(event);
}

void UpdateNodeDialog::onCheckNodesStatus()
{
    if (::dvusb *usb = usbLibrary())
        usb->refreshNodeStatus();
}

// Slots of the plate and versions of the service.

void UpdateNodeDialog::onRefreshDialog()
{
    refreshNodeTables();
    refreshVersionBox();
    if (!sameSet) {
        showResult(QStringLiteral("所插入节点不属于同一套设备"), "red");
        ui->updateBtn->setEnabled(false);
    }
}

void UpdateNodeDialog::refreshNodeTables()
{
    ui->NodeSlotTable->clearContents();
    ui->NodeSlotTable2->clearContents();
    std::array<NodeLinkInfo, slotCount> records{};
    int reported = 0;
    readSlots(reported, records.data());
    presentCount = 0;
    plateSetNumber = 0;
    sameSet = true;
    for (int i = 0; i < slotCount; ++i) {
        const NodeLinkInfo record = records[std::size_t(i)];
        QString serial;
        QString version;
        if (record.present) {
            checkNodeRecord(record);
            ++presentCount;
            serial = QStringLiteral("0x") + QString::number(record.nodeId, 16);
            version = formatFirmwareVersion(record.version);
        }
        QTableWidget *table = i < 9 ? ui->NodeSlotTable : ui->NodeSlotTable2;
        const int row = i < 9 ? i : i - 9;
        const QString cells[] = {QString::number(i), serial, version};
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column, item);
        }
    }
}

void UpdateNodeDialog::checkNodeRecord(const NodeLinkInfo &record)
{
    const uint32_t set = record.nodeId >> 8;
    if (plateSetNumber == 0)
        plateSetNumber = set;
    else if (set != plateSetNumber)
        sameSet = false;
    // The service is asked for the first node seen and again for each lower version.
    if (lowestVersion == 0 || record.version < lowestVersion) {
        lowestVersion = record.version;
        ui->versionBox->clear();
        versions.clear();
        assistant->queryVersions(product, category, formatFirmwareVersion(lowestVersion),
                                 QString::number(plateSetNumber));
    }
}

void UpdateNodeDialog::refreshVersionBox()
{
    if (presentCount == 0) {
        ui->versionBox->clear();
        ui->updateBtn->setEnabled(false);
        return;
    }
    versions = assistant->versionList();
    if (versions.isEmpty())
        ui->updateBtn->setEnabled(false);
    else if (sameSet)
        ui->updateBtn->setEnabled(true);
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        if (ui->versionBox->findText(it.key(), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            ui->versionBox->addItem(it.key());
    }
}

void UpdateNodeDialog::onSelectVersion(const QString &text)
{
    showResult(versions.value(text), "white");
    assistant->selectVersion(text);
}

void UpdateNodeDialog::onStartUpdate()
{
    if (!plateLinked) {
        showResult(connectPlate, "red");
        return;
    }
    if (!assistant->selected && !versions.isEmpty())
        assistant->selectVersion(versions.firstKey());
    QString refusal;
    if (!assistant->startDownload(&refusal)) {
        // Nothing is on its way: the reason, and the dialog ready to start again.
        showResult(refusal, "red");
        return;
    }
    ui->resultLabel->setText(QStringLiteral("正在下载中，请耐心等待……"));
}

void UpdateNodeDialog::onShowUpdateStatus(const QString &res, const QString &showStyleSheet)
{
    ui->resultLabel->setText(res);
    ui->resultLabel->setStyleSheet(showStyleSheet);
}

void UpdateNodeDialog::onReciveNodeVersion(int packNo, uint32_t version)
{
    const auto known = nodeVersions.find(packNo);
    if (known == nodeVersions.end()) {
        nodeVersions[packNo] = version;
        assistant->checkOnly = true;
        assistant->queryVersions(product, category, formatFirmwareVersion(version), QString::number(packNo));
    } else if (known->second != version) {
        auto *warning = new SeriousWarnDialog(this);
        warning->show();
    }
}

void UpdateNodeDialog::onNewVersionNotice()
{
    auto *notice = new NodeUpdateNoticeDialog;
    notice->setText(QStringLiteral("有更新版本的程序可更新")
                    + QStringLiteral("\r\n\r\n更新步骤：将充电板连接电脑，将节点插入充电板，\t\t\t\t\t\t\t点击软件菜单栏“帮助”，"
                                     "然后点击“固件升级”即可更新"));
    notice->showAnimation();
    notice->show();
}
