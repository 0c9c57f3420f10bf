#include "setup/ConfigureDialog.h"

#include "actor/AppContext.h"
#include "actor/NetAddress.h"
#include "actor/SettingsFile.h"
#include "actor/UdpSocket.h"
#include "setup/CalibrationWait.h"
#include "setup/MenuShortcuts.h"

#include "ui_ConfigureDialog.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QIntValidator>
#include <QRegExpValidator>

#include <algorithm>
#include <cstdio>

namespace {

const char *const axisOrderNames[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
const QString shortcutTaken = QStringLiteral("该快捷键已经存在！");
constexpr const char *waitTimeKey = "ActorConfig/WaitTime";

} // namespace

ConfigureDialog::ConfigureDialog(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui_ConfigureDialog>())
{
    ui->setupUi(this);
    if (auto *window = qobject_cast<QMainWindow *>(parent))
        m_menuBar = window->menuBar();
    ui->optionTabWidget->setCurrentIndex(ShortcutPage);

    const struct
    {
        QTreeWidgetItem *item;
        int page;
    } pages[] = {{ui->menuTree->topLevelItem(0), ShortcutPage},
                 {ui->menuTree->topLevelItem(1), -1},
                 {ui->menuTree->topLevelItem(1)->child(0), TargetPage},
                 {ui->menuTree->topLevelItem(1)->child(1), RulesPage},
                 {ui->menuTree->topLevelItem(2), WaitTimePage}};
    for (const auto &entry : pages)
        entry.item->setData(0, Qt::UserRole, entry.page);
    ui->menuTree->expandAll();

    loadShortcutKeys();
    loadWaitTime();
    loadTransRules();

    // A dotted IPv4 address and a port, each number without leading zeros.
    static const QRegExp ipPattern(
        QStringLiteral(R"(^((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)$)"));
    static const QRegExp portPattern(
        QStringLiteral(R"(^(6553[0-5]|655[0-2]\d|65[0-4]\d{2}|6[0-4]\d{3}|[1-5]\d{4}|[1-9]\d{0,3}|0)$)"));
    ui->CBX_IPAddress->setValidator(new QRegExpValidator(ipPattern, this));
    ui->portLineEdit->setValidator(new QRegExpValidator(portPattern, this));
    ui->waitTimeEdit->setValidator(new QIntValidator(1, maxCalibrationWaitSeconds, this));
    const QString waitLimit = QStringLiteral("1~%1 秒：节点以16位毫秒数接收等待时长").arg(maxCalibrationWaitSeconds);
    ui->waitTimeEdit->setPlaceholderText(QStringLiteral("1~%1").arg(maxCalibrationWaitSeconds));
    ui->waitTimeEdit->setToolTip(waitLimit);
    ui->waitLabel->setToolTip(waitLimit);
    // Wide enough for the longest text it shows, with the theme's padding and border, in
    // whatever font the system gives it.
    const int shortcutWidth = ui->LE_ShortKey->fontMetrics().horizontalAdvance(shortcutTaken) + 24;
    ui->LE_ShortKey->setMinimumWidth(std::max(100, shortcutWidth));
    ui->optionTabWidget->tabBar()->hide();
    ui->needSaveShower->hide();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    onCurMenuChanged(ui->menuComboBox->currentIndex());
    loadAddressList();
    fillLocalAddresses();

    auto *deleteAddrAction = new QAction(QStringLiteral("删除"), this);
    deleteAddrAction->setObjectName(QStringLiteral("deleteAddrAction"));
    auto *addressMenu = new QMenu(this);
    addressMenu->setObjectName(QStringLiteral("addressMenu"));
    addressMenu->addAction(deleteAddrAction);

    connect(ui->menuComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigureDialog::onCurMenuChanged);
    connect(ui->quitBtn, &QPushButton::clicked, this, &ConfigureDialog::onQuitBtnClicked);
    connect(ui->ApplyBtn, &QPushButton::clicked, this, &ConfigureDialog::onApplyBtnClicked);
    connect(ui->confirmBtn, &QPushButton::clicked, this, &ConfigureDialog::onConfirmBtnClicked);
    connect(ui->addAddrBtn, &QPushButton::clicked, this, &ConfigureDialog::onAddAddressBtnClicked);
    connect(deleteAddrAction, &QAction::triggered, this, &ConfigureDialog::onDeleteSelectAddrItem);
    connect(ui->IPPortListWidget, &QWidget::customContextMenuRequested, this, &ConfigureDialog::onIPRightClicked);
    connect(ui->IPPortListWidget, &QTreeWidget::itemClicked, this, &ConfigureDialog::onIPItemClicked);
    connect(ui->shortcutKeyTableWidget, &QTableWidget::itemClicked, this, &ConfigureDialog::onCurCommand);
    connect(ui->menuTree, &QTreeWidget::itemClicked, this, &ConfigureDialog::onItemClicked);
    connect(ui->clearBtn, &QPushButton::clicked, this, &ConfigureDialog::onClearShortCutKey);
    connect(ui->resetBtn, &QPushButton::clicked, this, &ConfigureDialog::onResetShortCutKeys);
    connect(ui->waitTimeEdit, &QLineEdit::textChanged, this, &ConfigureDialog::onNeedSaveCurrentTab);

    // Keys pressed anywhere in the dialog come here first, so that a focused table, combo box
    // or button cannot swallow a shortcut being captured.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

ConfigureDialog::~ConfigureDialog() = default;

int ConfigureDialog::currentPage() const
{
    return ui->optionTabWidget->currentIndex();
}

// Shortcut page.

void ConfigureDialog::loadShortcutKeys()
{
    SettingsFile settings;
    m_commandLists.clear();
    const QList<QMenu *> menus = barMenus(m_menuBar);
    for (int m = 0; m < menus.size(); ++m) {
        CommandList list;
        const QList<QAction *> commands = menuCommands(menus[m]);
        for (int c = 0; c < commands.size(); ++c)
            list.append({commands[c]->text(), readMenuShortcut(settings, m, c)});
        m_commandLists.append(list);
    }
}

void ConfigureDialog::loadDefaultShortcutKeys()
{
    SettingsFile settings;
    for (int m = 0; m < m_commandLists.size(); ++m) {
        for (int c = 0; c < m_commandLists[m].size(); ++c)
            m_commandLists[m][c].second = readDefaultMenuShortcut(settings, m, c);
    }
}

void ConfigureDialog::saveShortcutKeys()
{
    {
        SettingsFile settings;
        for (int m = 0; m < m_commandLists.size(); ++m) {
            for (int c = 0; c < m_commandLists[m].size(); ++c)
                writeMenuShortcut(settings, m, c, m_commandLists[m][c].second);
        }
    }
    emit shortcutKeysSaved();
}

bool ConfigureDialog::isShortcutUsed(const QString &shortcut) const
{
    for (const CommandList &list : m_commandLists) {
        for (const auto &command : list) {
            if (command.second == shortcut)
                return true;
        }
    }
    return false;
}

void ConfigureDialog::onCurMenuChanged(int index)
{
    m_currentMenu = index;
    QTableWidget *table = ui->shortcutKeyTableWidget;
    table->clearContents();
    const CommandList commands = index >= 0 && index < m_commandLists.size() ? m_commandLists[index] : CommandList();
    table->setRowCount(commands.size());
    for (int row = 0; row < commands.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(withoutAccelerator(commands[row].first)));
        table->setItem(row, 1, new QTableWidgetItem(commands[row].second));
    }
    if (!commands.isEmpty()) {
        table->setCurrentCell(0, 0);
        ui->LE_ShortKey->setText(commands[0].second);
    }
}

void ConfigureDialog::onCurCommand()
{
    const int row = ui->shortcutKeyTableWidget->currentRow();
    if (row >= 0 && row < m_commandLists.value(m_currentMenu).size())
        ui->LE_ShortKey->setText(m_commandLists[m_currentMenu][row].second);
}

void ConfigureDialog::setCurrentShortcut(const QString &shortcut)
{
    const int row = ui->shortcutKeyTableWidget->currentRow();
    if (row < 0 || row >= m_commandLists.value(m_currentMenu).size())
        return;
    ui->LE_ShortKey->setText(shortcut);
    ui->shortcutKeyTableWidget->item(row, 1)->setText(shortcut);
    m_commandLists[m_currentMenu][row].second = shortcut;
}

void ConfigureDialog::onClearShortCutKey()
{
    setCurrentShortcut(QString());
}

void ConfigureDialog::onResetShortCutKeys()
{
    loadDefaultShortcutKeys();
    onCurMenuChanged(m_currentMenu);
}

void ConfigureDialog::captureShortcut(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        return;
    const int modifiers =
        int(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString shortcut = QKeySequence(modifiers).toString(QKeySequence::PortableText)
                             + QKeySequence(key).toString(QKeySequence::PortableText);
    const int row = ui->shortcutKeyTableWidget->currentRow();
    if (row < 0 || row >= m_commandLists.value(m_currentMenu).size())
        return;
    if (isShortcutUsed(shortcut)) {
        ui->LE_ShortKey->setText(shortcutTaken);
        return;
    }
    // The menu bar takes Alt and a menu's letter first: the command would never fire.
    const QString menu = menuOpenedBy(m_menuBar, menuShortcutKeys(shortcut));
    if (!menu.isEmpty()) {
        ui->LE_ShortKey->setText(QStringLiteral("与菜单“%1”冲突！").arg(menu));
        return;
    }
    setCurrentShortcut(shortcut);
}

void ConfigureDialog::keyPressEvent(QKeyEvent *event)
{
    if (currentPage() == ShortcutPage)
        captureShortcut(event);
    event->accept();
}

bool ConfigureDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && currentPage() == ShortcutPage) {
        captureShortcut(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Pages and buttons.

void ConfigureDialog::onItemClicked(QTreeWidgetItem *item, int)
{
    const int page = item->data(0, Qt::UserRole).toInt();
    if (page >= 0)
        ui->optionTabWidget->setCurrentIndex(page);
}

void ConfigureDialog::onNeedSaveCurrentTab()
{
    ui->needSaveShower->show();
    m_changedPages.insert(currentPage());
}

void ConfigureDialog::onApplyBtnClicked()
{
    saveShortcutKeys();
    saveTransRules();
    if (m_changedPages.contains(TargetPage))
        saveAddressList();
    if (m_changedPages.contains(WaitTimePage))
        saveWaitTime();
    ui->needSaveShower->hide();
    m_changedPages.clear();
}

void ConfigureDialog::onConfirmBtnClicked()
{
    onApplyBtnClicked();
    close();
}

void ConfigureDialog::onQuitBtnClicked()
{
    close();
}

// Forwarding targets.

void ConfigureDialog::loadAddressList()
{
    // Read as the sender reads it, so the page lists every target the sender has, a list typed
    // into the file by hand included.
    const QString list = UdpSocket::readAddressList(SettingsFile::defaultPath(), QStringLiteral("127.0.0.1:5001"));
    for (const NetAddress &target : UdpSocket::parseAddressList(list))
        addAddressRow(target.address.toString(), QString::number(target.port));
}

void ConfigureDialog::addAddressRow(const QString &ip, const QString &port)
{
    new QTreeWidgetItem(ui->IPPortListWidget, QStringList{ip, port});
}

void ConfigureDialog::saveAddressList()
{
    QString text;
    QList<NetAddress> targets;
    QTreeWidget *list = ui->IPPortListWidget;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QString entry = list->topLevelItem(row)->text(0) + QLatin1Char(':') + list->topLevelItem(row)->text(1);
        text += entry + QLatin1Char(';');
        NetAddress target;
        if (target.parse(entry))
            targets << target;
    }
    SettingsFile().setValue(QStringLiteral("NetUDP/AddressList"), text);
    if (UdpSocket *sender = AppContext::instance()->udpSocket) {
        sender->setTargets(targets);
        UdpSocket::printAddressList(targets);
    }
}

void ConfigureDialog::onAddAddressBtnClicked()
{
    const QString ip = ui->CBX_IPAddress->currentText();
    const QString port = ui->portLineEdit->text();
    if (ip.isEmpty() || port.isEmpty()) {
        std::printf("[ERROR]IP address or port number is empty!\r\n");
        return;
    }
    if (QHostAddress(ip).isNull()) {
        std::printf("[ERROR]IP Address is not correct!\r\n");
        return;
    }
    // A target is kept only when the sender would read it back from the settings file.
    NetAddress target;
    if (!target.parse(ip + QLatin1Char(':') + port)) {
        std::printf("[ERROR]Port number is not correct!\r\n");
        return;
    }
    QTreeWidget *list = ui->IPPortListWidget;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->text(0) == ip && list->topLevelItem(row)->text(1) == port) {
            std::printf("[ERROR]Already exist ip address!\r\n");
            return;
        }
    }
    addAddressRow(ip, port);
    m_changedPages.insert(currentPage());
}

void ConfigureDialog::onIPRightClicked(const QPoint &point)
{
    QTreeWidgetItem *item = ui->IPPortListWidget->itemAt(point);
    m_rememberedRow = item ? ui->IPPortListWidget->indexOfTopLevelItem(item) : -1;
    if (item)
        showAddressMenu();
}

void ConfigureDialog::showAddressMenu()
{
    findChild<QMenu *>(QStringLiteral("addressMenu"))->popup(QCursor::pos());
}

void ConfigureDialog::onDeleteSelectAddrItem()
{
    if (m_rememberedRow < 0)
        return;
    delete ui->IPPortListWidget->takeTopLevelItem(m_rememberedRow);
    m_rememberedRow = -1;
    m_changedPages.insert(currentPage());
}

void ConfigureDialog::onIPItemClicked(QTreeWidgetItem *item, int)
{
    ui->CBX_IPAddress->setEditText(item->text(0));
    ui->portLineEdit->setText(item->text(1));
}

void ConfigureDialog::fillLocalAddresses()
{
    ui->CBX_IPAddress->addItem(QStringLiteral("127.0.0.1"));
    const QString hostName = QHostInfo::localHostName();
    const QList<QHostAddress> addresses = QHostInfo::fromName(hostName).addresses();
    qDebug() << "localHostName: " << hostName;
    qDebug() << "IP Address : " << addresses;
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            ui->CBX_IPAddress->addItem(address.toString());
    }
}

// Wait time and forwarding rules.

void ConfigureDialog::loadWaitTime()
{
    ui->waitTimeEdit->setText(QString::number(AppContext::instance()->waitTime().toInt()));
}

void ConfigureDialog::saveWaitTime()
{
    const int seconds = ui->waitTimeEdit->text().toInt();
    if (seconds <= 0 || seconds > maxCalibrationWaitSeconds)
        return;
    AppContext::instance()->settingsBag->setProperty(waitTimeKey, seconds);
    SettingsFile().setValue(QString::fromLatin1(waitTimeKey), seconds);
}

std::array<QRadioButton *, 6> ConfigureDialog::axisOrderButtons() const
{
    return {ui->radioButton_xyz, ui->radioButton_xzy, ui->radioButton_yxz,
            ui->radioButton_yzx, ui->radioButton_zxy, ui->radioButton_zyx};
}

void ConfigureDialog::loadTransRules()
{
    SettingsFile settings;
    const QString one = QStringLiteral("1");
    ui->checkBox_quat->setChecked(settings.value(QStringLiteral("TransUDP/Quat"), one).toBool());
    ui->checkBox_euler->setChecked(settings.value(QStringLiteral("TransUDP/Euler"), one).toBool());
    ui->checkBox_bonelen->setChecked(settings.value(QStringLiteral("TransUDP/BoneLen"), one).toBool());
    const int order = UdpSocket::axisOrderCode(settings.value(QStringLiteral("TransUDP/AxisOrder")).toString());
    if (order >= 0)
        axisOrderButtons()[std::size_t(order)]->setChecked(true);
}

void ConfigureDialog::saveTransRules()
{
    SettingsFile settings;
    settings.setValue(QStringLiteral("TransUDP/Quat"), ui->checkBox_quat->isChecked());
    settings.setValue(QStringLiteral("TransUDP/Euler"), ui->checkBox_euler->isChecked());
    settings.setValue(QStringLiteral("TransUDP/BoneLen"), ui->checkBox_bonelen->isChecked());
    int order = -1;
    for (int code = 0; code < 6; ++code) {
        if (axisOrderButtons()[std::size_t(code)]->isChecked()) {
            settings.setValue(QStringLiteral("TransUDP/AxisOrder"), QString::fromLatin1(axisOrderNames[code]));
            order = code;
        }
    }
    UdpSocket *sender = AppContext::instance()->udpSocket;
    if (!sender)
        return;
    sender->sendQuat = ui->checkBox_quat->isChecked();
    sender->sendEuler = ui->checkBox_euler->isChecked();
    sender->sendBoneLen = ui->checkBox_bonelen->isChecked();
    if (order >= 0)
        sender->axisOrder = order;
}
