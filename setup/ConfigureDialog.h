#pragma once

#include <QDialog>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <array>
#include <memory>

class QMenuBar;
class QRadioButton;
class QTreeWidgetItem;
class Ui_ConfigureDialog;

// The options dialog "选项": shortcut keys of the main window's menu commands, UDP forwarding
// targets, forwarding rules and the calibration wait time. It reads "config.ini" when it opens
// and writes it on Apply or OK; changed forwarding settings go straight into the running UDP
// sender. Built anew, modal, for every opening; deletes itself when closed.
class ConfigureDialog : public QDialog
{
    Q_OBJECT
public:
    // The shortcut page lists the commands of `parent`'s menu bar when it is a main window.
    explicit ConfigureDialog(QWidget *parent = nullptr);
    ~ConfigureDialog() override;

signals:
    // The shortcut keys were written; the main window applies them to its menus.
    void shortcutKeysSaved();

public slots:
    void onCurMenuChanged(int index);
    void onQuitBtnClicked();
    void onApplyBtnClicked();
    void onConfirmBtnClicked();
    void onAddAddressBtnClicked();
    void onDeleteSelectAddrItem();
    void onIPRightClicked(const QPoint &point);
    void onIPItemClicked(QTreeWidgetItem *item, int column);
    void onCurCommand();
    void onItemClicked(QTreeWidgetItem *item, int column);
    void onClearShortCutKey();
    void onResetShortCutKeys();
    void onNeedSaveCurrentTab();

protected:
    // On the shortcut page every key press, wherever the focus is, becomes the current command's
    // shortcut; no key press reaches the standard dialog handling (Esc never closes it).
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using CommandList = QVector<QPair<QString, QString>>; // (command text, shortcut text)
    enum Page { ShortcutPage = 0, TargetPage = 1, WaitTimePage = 2, RulesPage = 3 };

    void loadShortcutKeys();
    void loadDefaultShortcutKeys();
    void saveShortcutKeys();
    bool isShortcutUsed(const QString &shortcut) const;
    void captureShortcut(QKeyEvent *event);
    void setCurrentShortcut(const QString &shortcut);
    void loadAddressList();
    void saveAddressList();
    void addAddressRow(const QString &ip, const QString &port);
    void showAddressMenu();
    void fillLocalAddresses();
    void loadWaitTime();
    void saveWaitTime();
    void loadTransRules();
    void saveTransRules();
    int currentPage() const;
    // The rotation-order buttons in the order of the sender's codes 0 to 5.
    std::array<QRadioButton *, 6> axisOrderButtons() const;

    std::unique_ptr<Ui_ConfigureDialog> ui;
    QMenuBar *m_menuBar = nullptr;
    QVector<CommandList> m_commandLists;
    int m_currentMenu = 0;
    QSet<int> m_changedPages;
    int m_rememberedRow = -1;
};
