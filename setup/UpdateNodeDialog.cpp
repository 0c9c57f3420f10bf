/*
 * Shows the nodes plugged into a charge plate and lets the user download firmware for them. While
 * detection is wanted and the plate is linked, a timer rereads the slots, fills the two tables and
 * offers the versions held by the network assistant. The slot pass sets the node count, the set
 * number and the same-set flag, on which the version box and the update button then depend.
 * Reports of a node version that arrive outside this polling go to the assistant as a check, which
 * can end in a notice.
 */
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
    // The pointer can be null, so callers test it before use.
    return AppContext::instance()->dvusb;
}

} // namespace

UpdateNodeDialog::UpdateNodeDialog(QWidget *parent)
    : QDialog(parent),
      m_detectTimer(new QTimer(this)),
      ui(std::make_unique<Ui_UpdateNodeDialog>()),
      m_readSlots([](int &count, NodeLinkInfo *records) {
          if (::dvusb *usb = usbLibrary())
              usb->getNodeInfoFromCharge(count, records);
      })
{
    m_detectTimer->setObjectName(QStringLiteral("detectTimer"));
    m_detectTimer->setInterval(detectIntervalMs);
    ui->setupUi(this);
    fitForm();
    // The assistant must exist before refreshNodeTables below, because a node already present
    // makes checkNodeRecord query it.
    m_assistant = new NetworkAssistant(this);

    connect(ui->updateBtn, &QPushButton::clicked, this, &UpdateNodeDialog::onStartUpdate);
    connect(m_assistant, &NetworkAssistant::newVersion, this, &UpdateNodeDialog::onNewVersionNotice);
    // Slots run in the order they were connected, so each tick shows the slot records first and
    // calls the library's refreshNodeStatus afterwards.
    connect(m_detectTimer, &QTimer::timeout, this, &UpdateNodeDialog::onRefreshDialog);
    connect(m_detectTimer, &QTimer::timeout, this, &UpdateNodeDialog::onCheckNodesStatus);
    connect(ui->versionBox, &QComboBox::textActivated, this, &UpdateNodeDialog::onSelectVersion);
    connect(m_assistant, &NetworkAssistant::workStatus, this, &UpdateNodeDialog::onShowUpdateStatus);

    refreshNodeTables();
    showResult(connectPlate, "red");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// Defined here, where Ui_UpdateNodeDialog is a complete type, as the unique_ptr holding it
// requires.
UpdateNodeDialog::~UpdateNodeDialog() = default;

void UpdateNodeDialog::fitForm()
{
    // The form places its widgets at fixed points with room to spare: the button grows to its
    // text, and each slot table shows its rows and columns whole, without scrolling.
    ensurePolished();
    // Polishing applies the style and font first; a size hint taken earlier could be too small.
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
        // The height is the header, the rows and both frame edges: a 22-pixel header, 9 rows and a
        // 1-pixel frame give 22 + 180 + 2 = 204.
        table->resize(table->width(), table->horizontalHeader()->sizeHint().height() + table->rowCount() * rowHeight
                                          + 2 * table->frameWidth());
    }
}

QString UpdateNodeDialog::formatFirmwareVersion(uint32_t version)
{
    // 0x01020A04 gives "2.10.4": the top byte is masked off and does not show.
    return QStringLiteral("%1.%2.%3").arg((version >> 16) & 0xFF).arg((version >> 8) & 0xFF).arg(version & 0xFF);
}

void UpdateNodeDialog::showResult(const QString &text, const char *colour)
{
    // The whole style sheet is replaced, so no earlier colour survives.
    ui->resultLabel->setStyleSheet(QStringLiteral("QTextBrowser#resultLabel {color: %1;}").arg(QLatin1String(colour)));
    ui->resultLabel->setText(text);
}

// Plate and detection.

void UpdateNodeDialog::onDeviceStatusChanged(int which, int count)
{
    // Only device kind 1 concerns this dialog, and a count above zero means the plate is linked.
    if (which == 1)
        onChargeLinked(count > 0);
}

void UpdateNodeDialog::onChargeLinked(bool linked)
{
    m_plateLinked = linked;
    if (linked) {
        // Detection may have been asked for before the plate was there; the timer then starts
        // here.
        if (m_detecting)
            startDetectTimer();
        ui->resultLabel->clear();
        ui->resultLabel->setStyleSheet(QStringLiteral("QTextBrowser#resultLabel {color: white;}"));
        return;
    }
    ui->updateBtn->setEnabled(false);
    // A running detection ends with the plate and must be asked for again. A request still waiting
    // for a plate has no active timer, so it survives a further unlinked report.
    if (m_detectTimer->isActive()) {
        m_detecting = false;
        m_detectTimer->stop();
    }
    showResult(connectPlate, "red");
}

void UpdateNodeDialog::onStartDetectNode(bool flag)
{
    // The wish is kept even without a plate, so that onChargeLinked can act on it later.
    m_detecting = flag;
    if (!flag)
        m_detectTimer->stop();
    else if (m_plateLinked)
        startDetectTimer();
}

void UpdateNodeDialog::startDetectTimer()
{
    // Starting a running timer restarts its interval, and the first refresh comes one full
    // interval after the start.
    m_detectTimer->start();
}

void UpdateNodeDialog::closeEvent(QCloseEvent *event)
{
    // With the flag cleared, a plate linked after closing does not restart the polling.
    m_detecting = false;
    m_detectTimer->stop();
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
    // The tables go first: they set m_presentCount and m_sameSet, which refreshVersionBox reads.
    refreshNodeTables();
    refreshVersionBox();
    // refreshVersionBox merely refrains from enabling the button for mixed sets, so a button
    // enabled earlier has to be disabled here.
    if (!m_sameSet) {
        showResult(QStringLiteral("所插入节点不属于同一套设备"), "red");
        ui->updateBtn->setEnabled(false);
    }
}

void UpdateNodeDialog::refreshNodeTables()
{
    // Removes the cell items but keeps the headers and the number of rows.
    ui->NodeSlotTable->clearContents();
    ui->NodeSlotTable2->clearContents();
    // The records start out initialised, so slots that the reader leaves alone, as when there is
    // no USB library, do not hold random values.
    std::array<NodeLinkInfo, slotCount> records{};
    int reported = 0;
    m_readSlots(reported, records.data());
    // These three describe a single pass and start afresh each time; m_lowestVersion carries over.
    m_presentCount = 0;
    m_plateSetNumber = 0;
    m_sameSet = true;
    for (int i = 0; i < slotCount; ++i) {
        const NodeLinkInfo record = records[std::size_t(i)];
        QString serial;
        QString version;
        if (record.present) {
            checkNodeRecord(record);
            ++m_presentCount;
            serial = QStringLiteral("0x") + QString::number(record.nodeId, 16);
            version = formatFirmwareVersion(record.version);
        }
        // Slots 0 to 8 fill the first table and 9 to 16 the second, so slot 12 is row 3 of the
        // second.
        QTableWidget *table = i < 9 ? ui->NodeSlotTable : ui->NodeSlotTable2;
        const int row = i < 9 ? i : i - 9;
        const QString cells[] = {QString::number(i), serial, version};
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignCenter);
            // The table takes ownership of the item.
            table->setItem(row, column, item);
        }
    }
}

void UpdateNodeDialog::checkNodeRecord(const NodeLinkInfo &record)
{
    // The low 8 bits are left out of the set number: node 0x1203 belongs to set 0x12, sent to the
    // service as "18". The first node present gives the set that the others are compared with, and
    // 0 means none has been seen yet.
    const uint32_t set = record.nodeId >> 8;
    if (m_plateSetNumber == 0)
        m_plateSetNumber = set;
    else if (set != m_plateSetNumber)
        m_sameSet = false;
    // The service is asked for the first node seen and again for each lower version.
    if (m_lowestVersion == 0 || record.version < m_lowestVersion) {
        // Because the lowest version outlives the pass, a tick that finds the same nodes sends no
        // new query. Nodes at 1.2.5 and then 1.2.3 cause two queries, and a later one at 1.2.4
        // causes none.
        m_lowestVersion = record.version;
        // The entries on offer belong to the previous query, so the box and the map are emptied
        // before the next one.
        ui->versionBox->clear();
        m_versions.clear();
        m_assistant->queryVersions(product, category, formatFirmwareVersion(m_lowestVersion),
                                   QString::number(m_plateSetNumber));
    }
}

void UpdateNodeDialog::refreshVersionBox()
{
    if (m_presentCount == 0) {
        ui->versionBox->clear();
        ui->updateBtn->setEnabled(false);
        return;
    }
    // The list is fetched on each refresh, so versions that the assistant receives after the query
    // appear at a later tick.
    m_versions = m_assistant->versionList();
    if (m_versions.isEmpty())
        ui->updateBtn->setEnabled(false);
    else if (m_sameSet)
        ui->updateBtn->setEnabled(true);
    // Only missing versions are added; refilling the box at every tick would lose the user's
    // choice.
    for (auto it = m_versions.cbegin(); it != m_versions.cend(); ++it) {
        if (ui->versionBox->findText(it.key(), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            ui->versionBox->addItem(it.key());
    }
}

void UpdateNodeDialog::onSelectVersion(const QString &text)
{
    // A text that is not in the map gives an empty description.
    showResult(m_versions.value(text), "white");
    m_assistant->selectVersion(text);
}

void UpdateNodeDialog::onStartUpdate()
{
    if (!m_plateLinked) {
        showResult(connectPlate, "red");
        return;
    }
    // The box reports only choices made by the user, so a version that is merely displayed has not
    // reached the assistant. The first key in string order is then selected.
    if (!m_assistant->hasSelection() && !m_versions.isEmpty())
        m_assistant->selectVersion(m_versions.firstKey());
    QString refusal;
    if (!m_assistant->startDownload(&refusal)) {
        // Nothing is on its way: the reason, and the dialog ready to start again.
        showResult(refusal, "red");
        return;
    }
    // Further progress arrives through workStatus and replaces this text.
    ui->resultLabel->setText(QStringLiteral("正在下载中，请耐心等待……"));
}

void UpdateNodeDialog::onShowUpdateStatus(const QString &res, const QString &showStyleSheet)
{
    ui->resultLabel->setText(res);
    // The sheet replaces the label's current one completely, so it has to carry the colour itself.
    ui->resultLabel->setStyleSheet(showStyleSheet);
}

void UpdateNodeDialog::onReciveNodeVersion(int packNo, uint32_t version)
{
    // The first report for a set is remembered and sent to the service. Repeats of that version do
    // nothing, while a different one raises the warning; the stored version stays the first, so
    // each further differing report warns again.
    const auto known = m_nodeVersions.find(packNo);
    if (known == m_nodeVersions.end()) {
        m_nodeVersions[packNo] = version;
        // Check-only mode is switched on before the query is made.
        m_assistant->setCheckOnly(true);
        m_assistant->queryVersions(product, category, formatFirmwareVersion(version), QString::number(packNo));
    } else if (known->second != version) {
        auto *warning = new SeriousWarnDialog(this);
        warning->show();
    }
}

void UpdateNodeDialog::onNewVersionNotice()
{
    auto *notice = new NodeUpdateNoticeDialog;
    notice->setText(
        QStringLiteral("有更新版本的程序可更新")
        + QStringLiteral("\r\n\r\n更新步骤：将充电板连接电脑，将节点插入充电板，\t\t\t\t\t\t\t点击软件菜单栏“帮助”，"
                         "然后点击“固件升级”即可更新"));
    notice->showAnimation();
    notice->show();
}
