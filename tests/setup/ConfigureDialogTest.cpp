/*
 * Drives the settings dialog through its own widgets and checks what reaches config.ini, the UDP
 * sender and the application context. Each test may first write a config file, then calls open(),
 * which makes the sender and the dialog from that file; page helpers then fill in fields and click
 * buttons. Results are read back from the file itself as well as from the widgets, so a value that
 * is shown but not saved is noticed. The file, the sender and the dialog are new for each test,
 * while the application context is shared and has to be set up and released by the fixture.
 */
#include "QStringPrinter.h"
#include "TestPaths.h"

#include "actor/AppContext.h"
#include "actor/SettingsFile.h"
#include "actor/UdpSocket.h"
#include "setup/ConfigureDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A main window with the program's five menus (the Action menu's separator included), the
// dialog's settings file in a scratch working directory, and a UDP sender reading it.
class SettingsDialog : public ::testing::Test
{
protected:
    SettingsDialog()
    {
        // Remembered before the change, so that the destructor can leave the scratch directory
        // before QTemporaryDir removes it.
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Row m holds the commands of titles[m], so the two lists must keep the same order and
        // length. A "-" becomes a separator. The tests address commands by menu and row, so moving
        // an entry here changes what they select.
        const QStringList menus[] = {
            {"打开(&O)", "导出(&N)", "导出时间轴范围内的数据(&W)", "保存修改帧数据", "退出(&E)"},
            {"校准(&S)", "开始录制(&R)", "结束录制(&E)", "-", "运动轨迹(&T)", "重心(&G)"},
            {"节点校准(&C)", "选项(&O)"},
            {"默认布局(&R)", "设备列表(&N)", "人物栏(&A)", "时间轴(&T)", "绘图区", "面部追踪(&F)", "录制文件管理",
             "帧数据修改"},
            {"关于软件(&A)", "固件升级(&U)", "使用手册(&G)", "测试功能"},
        };
        const QStringList titles = {"文件(&F)", "动作(&A)", "设置(&S)", "窗口(&W)", "帮助(&H)"};
        for (int m = 0; m < titles.size(); ++m) {
            const QStringList &commands = menus[m];
            QMenu *menu = window.menuBar()->addMenu(titles[m]);
            for (const QString &command : commands) {
                if (command == "-")
                    menu->addSeparator();
                else
                    menu->addAction(command);
            }
        }
        // The context outlives a single test and one test changes the wait time to 5, so it is put
        // back to 3 each time.
        context()->settingsBag->setProperty("ActorConfig/WaitTime", 3);
    }
    ~SettingsDialog() override
    {
        // If the dialog has already deleted itself the QPointer is null and this does nothing.
        // Otherwise the dialog goes first, while the sender and the parent window still exist. The
        // context then drops its pointer before the sender is destroyed with the members.
        delete dialog;
        context()->udpSocket = nullptr;
        QDir::setCurrent(previousDir);
    }

    static AppContext *context() { return AppContext::instance(); }

    // Replaces the whole file. Call it before open(), because the sender and the dialog are made
    // from what the file holds at that moment.
    void writeConfig(const QByteArray &text)
    {
        QFile file(dir.filePath("config.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray configBytes() const
    {
        QFile file(dir.filePath("config.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // An absent key gives an invalid QVariant, whose toString() is empty too. Checks that a key
    // was not written therefore need isValid().
    QVariant setting(const char *key) const
    {
        return QSettings(dir.filePath("config.ini"), QSettings::IniFormat).value(key);
    }

    // Opens the dialog the way the main window does, with the sender made from the file.
    void open()
    {
        // The dialog is given nothing but its parent window, so the sender is placed in the
        // context before the dialog is made.
        sender = std::make_unique<UdpSocket>(dir.filePath("config.ini"));
        context()->udpSocket = sender.get();
        dialog = new ConfigureDialog(&window);
        // Attached once the dialog exists, so it counts the saves a test causes.
        saved = std::make_unique<QSignalSpy>(dialog.data(), &ConfigureDialog::shortcutKeysSaved);
    }

    template <typename T>
    T *child(const char *name)
    {
        // The search covers nested children too. EXPECT is used because ASSERT cannot return from
        // a function with a result; a wrong name is reported and the caller still gets nullptr.
        // The dialog must not have deleted itself yet.
        T *found = dialog->findChild<T *>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    QTableWidget *table() { return child<QTableWidget>("shortcutKeyTableWidget"); }
    QString shortKeyText() { return child<QLineEdit>("LE_ShortKey")->text(); }
    QTreeWidget *targets() { return child<QTreeWidget>("IPPortListWidget"); }
    QStringList targetRows()
    {
        QStringList rows;
        for (int i = 0; i < targets()->topLevelItemCount(); ++i)
            rows << targets()->topLevelItem(i)->text(0) + ":" + targets()->topLevelItem(i)->text(1);
        return rows;
    }
    void showPage(const char *itemText)
    {
        // Looks through every level of the tree and insists on a single exact match, so spaces
        // inside a page name count. The slot is then called directly, without a mouse click.
        const QList<QTreeWidgetItem *> items =
            child<QTreeWidget>("menuTree")->findItems(itemText, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << itemText;
        dialog->onItemClicked(items.first(), 0);
    }
    void selectCommand(int menu, int row)
    {
        // The menu comes first, because choosing it refills the table whose row is selected next.
        // Setting the current cell emits no itemClicked, so the signal is emitted by hand.
        child<QComboBox>("menuComboBox")->setCurrentIndex(menu);
        table()->setCurrentCell(row, 0);
        emit table()->itemClicked(table()->item(row, 0));
    }
    // What adding a target prints.
    std::string addTarget(const QString &ip, const QString &port)
    {
        child<QComboBox>("CBX_IPAddress")->setEditText(ip);
        child<QLineEdit>("portLineEdit")->setText(port);
        // Capture starts after the fields are filled, so the result holds what the button click
        // prints.
        testing::internal::CaptureStdout();
        child<QPushButton>("addAddrBtn")->click();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    void click(const char *button) { child<QPushButton>(button)->click(); }

    // Declared first and therefore destroyed last, after the sender and the widgets that work with
    // files in it.
    QTemporaryDir dir;
    QString previousDir;
    QMainWindow window;
    std::unique_ptr<UdpSocket> sender;
    // Turns null when the dialog deletes itself, which the closing tests check.
    QPointer<ConfigureDialog> dialog;
    std::unique_ptr<QSignalSpy> saved;
};

// The shipped settings: the user's keys and the defaults in their own sections.
const QByteArray shippedConfig =
    "[IndexMenuMap]\n0=FileKeys\n1=ActionKeys\n2=SettingsKeys\n3=WindowKeys\n4=HelpKeys\n"
    "[DefaultIndexMenuMap]\n0=DefFile\n1=DefAction\n2=DefSettings\n3=DefWindow\n4=DefHelp\n"
    "[FileKeys]\n0=Ctrl+O\n1=F11\n"
    "[ActionKeys]\n0=Alt+C\n1=F1\n3=F3\n"
    "[WindowKeys]\n0=F5\n"
    "[DefFile]\n0=Alt+O\n1=F11\n"
    "[DefAction]\n0=Alt+C\n"
    "[NetUDP]\nAddressList=\"10.0.0.1:6000;word;10.0.0.3:7\"\n"
    "[TransUDP]\nEuler=false\nAxisOrder=YZX\n";

TEST_F(SettingsDialog, WithoutAConfigFileShowsTheDefaultsAndOkWritesOnlyWhatItMust)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), "选项");
    EXPECT_FALSE(child<QTabWidget>("optionTabWidget")->tabBar()->isVisible());
    // The page offers a default row although the sender has no targets; the row does not become a
    // target until the page is changed and saved.
    EXPECT_EQ(targetRows(), QStringList{"127.0.0.1:5001"});
    EXPECT_TRUE(sender->targets().isEmpty());
    EXPECT_TRUE(child<QCheckBox>("checkBox_quat")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("checkBox_euler")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("checkBox_bonelen")->isChecked());
    for (const char *order : {"radioButton_xyz", "radioButton_xzy", "radioButton_yxz", "radioButton_yzx",
                              "radioButton_zxy", "radioButton_zyx"})
        EXPECT_FALSE(child<QRadioButton>(order)->isChecked()) << order;
    EXPECT_EQ(child<QLineEdit>("waitTimeEdit")->text(), "3");
    // The dialog is not shown in this test, so isVisible() would be false in any case;
    // isVisibleTo() tells whether the label itself is hidden.
    EXPECT_FALSE(child<QLabel>("needSaveShower")->isVisibleTo(dialog));
    ASSERT_EQ(table()->rowCount(), 5);
    EXPECT_EQ(table()->item(0, 0)->text(), "打开");
    EXPECT_EQ(table()->item(2, 0)->text(), "导出时间轴范围内的数据");
    EXPECT_EQ(table()->item(3, 0)->text(), "保存修改帧数据");
    EXPECT_EQ(table()->item(0, 1)->text(), "");
    EXPECT_EQ(child<QComboBox>("CBX_IPAddress")->itemText(0), "127.0.0.1");
    EXPECT_FALSE(QFile::exists(dir.filePath("config.ini"))) << "opening writes nothing";

    click("confirmBtn");
    // No event loop runs here, so the deferred deletion has to be delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the dialog deletes itself when closed";
    EXPECT_TRUE(sender->targets().isEmpty()) << "the target page was not changed";
    EXPECT_FALSE(setting("NetUDP/AddressList").isValid());
    EXPECT_FALSE(setting("TransUDP/AxisOrder").isValid());
    EXPECT_FALSE(setting("ActorConfig/WaitTime").isValid());
    EXPECT_EQ(setting("TransUDP/Quat").toString(), "true");
    EXPECT_EQ(setting("TransUDP/Euler").toString(), "true");
    EXPECT_EQ(setting("TransUDP/BoneLen").toString(), "true");
    // Without the section map the keys of every menu land in the top-level entries "0" .. "7".
    EXPECT_TRUE(setting("7").isValid());
    EXPECT_EQ(setting("0").toString(), "");
}

TEST_F(SettingsDialog, ReadsTheFileAndSkipsTargetsTheSenderWouldSkip)
{
    writeConfig(shippedConfig);
    open();
    EXPECT_EQ(targetRows(), QStringList{"10.0.0.1:6000"}) << "a word and a one-digit port are no targets";
    EXPECT_FALSE(child<QCheckBox>("checkBox_euler")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("radioButton_yzx")->isChecked());
    EXPECT_EQ(table()->item(0, 1)->text(), "Ctrl+O");
    EXPECT_EQ(shortKeyText(), "Ctrl+O");
    child<QComboBox>("menuComboBox")->setCurrentIndex(1);
    ASSERT_EQ(table()->rowCount(), 5) << "the separator is not a command";
    // Key numbers follow the table rows, not the menu positions: with the separator left out, this
    // command is row 3 and takes the entry 3=F3.
    EXPECT_EQ(table()->item(3, 0)->text(), "运动轨迹");
    EXPECT_EQ(table()->item(3, 1)->text(), "F3");
}

TEST_F(SettingsDialog, CapturedShortcutRefusedWhenAnyCommandHasIt)
{
    writeConfig(shippedConfig);
    open();
    dialog->show();
    // Row 1 of the Action menu, whose key in the file is F1. The steps below all act on this
    // command, each starting from the key the previous one left.
    selectCommand(1, 1);
    EXPECT_EQ(shortKeyText(), "F1") << "a click shows the command's key";

    QTest::keyClick(dialog, Qt::Key_F5);
    EXPECT_EQ(shortKeyText(), "该快捷键已经存在！") << "F5 belongs to a command of the Window menu";
    auto *shortKey = child<QLineEdit>("LE_ShortKey");
    EXPECT_GE(shortKey->width(), shortKey->fontMetrics().horizontalAdvance(shortKeyText()) + 8) << "shown whole";
    QTest::keyClick(dialog, Qt::Key_F1);
    EXPECT_EQ(shortKeyText(), "该快捷键已经存在！") << "the command's own key counts too";
    // A refusal shows its message in the edit field but leaves the key in the table alone.
    EXPECT_EQ(table()->item(1, 1)->text(), "F1");

    QTest::keyClick(dialog, Qt::Key_Control);
    EXPECT_EQ(shortKeyText(), "该快捷键已经存在！") << "a modifier alone is no key";

    // Alt and a menu title's letter open that menu: a command given them would never fire.
    QTest::keyClick(dialog, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(shortKeyText(), "与菜单“设置”冲突！");
    QTest::keyClick(dialog, Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(shortKeyText(), "与菜单“窗口”冲突！");
    EXPECT_EQ(table()->item(1, 1)->text(), "F1");
    QTest::keyClick(dialog, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(shortKeyText(), "Ctrl+S") << "only Alt opens a menu";

    QTest::keyClick(table(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shortKeyText(), "Ctrl+Shift+G") << "the focused table does not swallow the key";
    EXPECT_EQ(table()->item(1, 1)->text(), "Ctrl+Shift+G");
    // By default Esc would reject a QDialog; on this page it is captured as a key like any other.
    QTest::keyClick(table(), Qt::Key_Escape);
    EXPECT_EQ(table()->item(1, 1)->text(), "Esc");
    EXPECT_TRUE(dialog->isVisible()) << "Esc does not close the dialog";

    // On the other pages keys are no shortcuts.
    showPage("数据转发");
    // F6 belongs to no command, so on the shortcut page it would have been accepted.
    QTest::keyClick(dialog, Qt::Key_F6);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(table()->item(1, 1)->text(), "Esc");

    click("ApplyBtn");
    EXPECT_EQ(saved->count(), 1);
    EXPECT_EQ(setting("ActionKeys/1").toString(), "Esc");
    EXPECT_EQ(setting("ActionKeys/0").toString(), "Alt+C");
    EXPECT_EQ(setting("HelpKeys/3").toString(), "");
    EXPECT_EQ(setting("DefAction/1").toString(), "") << "the defaults are never written";
}

// The file is UTF-8 both ways: what a user typed into it by hand reads as typed and is written
// back as the same bytes when the dialog saves.
TEST_F(SettingsDialog, TextTypedIntoTheFileByHandSurvivesApply)
{
    writeConfig(shippedConfig + "[Notes]\nOwner=张工\n");
    open();
    click("ApplyBtn");
    // Compares raw bytes, so text rewritten in an escaped form would fail here even if it still
    // read back correctly.
    EXPECT_TRUE(configBytes().contains("\nOwner=张工\n")) << configBytes().toStdString();
    EXPECT_EQ(SettingsFile(dir.filePath("config.ini")).value("Notes/Owner").toString(), "张工");
}

TEST_F(SettingsDialog, ClearEmptiesTheCurrentCommandsKey)
{
    writeConfig(shippedConfig);
    open();
    selectCommand(0, 1);
    click("clearBtn");
    EXPECT_EQ(shortKeyText(), "");
    EXPECT_EQ(table()->item(1, 1)->text(), "");
    // The row is still selected, so the key returns to the same command. The default section also
    // lists F11, which does not count as taken.
    QTest::keyClick(dialog, Qt::Key_F11);
    EXPECT_EQ(table()->item(1, 1)->text(), "F11") << "a cleared key is free again";
}

TEST_F(SettingsDialog, RestoringDefaultsAndCancellingLeavesTheFileAsItWas)
{
    writeConfig(shippedConfig);
    const QByteArray before = configBytes();
    open();
    click("resetBtn");
    EXPECT_EQ(table()->item(0, 1)->text(), "Alt+O");
    EXPECT_EQ(shortKeyText(), "Alt+O");
    child<QComboBox>("menuComboBox")->setCurrentIndex(3);
    // The file gives this command F5 in the user's section, but the default section for the Window
    // menu has no entries.
    EXPECT_EQ(table()->item(0, 1)->text(), "") << "a menu without defaults has no keys after a restore";
    click("quitBtn");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(configBytes(), before);
    EXPECT_EQ(saved->count(), 0);
}

TEST_F(SettingsDialog, TargetsAreCheckedWhenAddedAndReachTheSenderOnApply)
{
    open();
    showPage("数据转发");
    EXPECT_EQ(addTarget("10.0.0.2", "7000"), "");
    EXPECT_EQ(addTarget("10.0.0.2", "7000"), "[ERROR]Already exist ip address!\r\n");
    // A duplicate is the same address and port together; the same address with another port is a
    // new target.
    EXPECT_EQ(addTarget("10.0.0.2", "7001"), "");
    EXPECT_EQ(addTarget("", "7002"), "[ERROR]IP address or port number is empty!\r\n");
    EXPECT_EQ(addTarget("10.0.0.", "7002"), "[ERROR]IP Address is not correct!\r\n");
    // Together with the two accepted ports below, these values mark the limits: 9 is refused and
    // 10 accepted, 65535 accepted and 65536 refused.
    for (const char *port : {"0", "9", "65536", "70000"}) {
        EXPECT_NE(addTarget("10.0.0.4", port).find("[ERROR]Port number is not correct!\r\n"), std::string::npos)
            << port;
    }
    EXPECT_EQ(addTarget("10.0.0.4", "10"), "");
    EXPECT_EQ(addTarget("10.0.0.4", "65535"), "");
    EXPECT_EQ(targetRows(),
              (QStringList{"127.0.0.1:5001", "10.0.0.2:7000", "10.0.0.2:7001", "10.0.0.4:10", "10.0.0.4:65535"}));

    // The context menu deletes the row under the pointer.
    const QRect second = targets()->visualItemRect(targets()->topLevelItem(1));
    dialog->onIPRightClicked(second.center());
    dialog->findChild<QAction *>("deleteAddrAction")->trigger();
    EXPECT_EQ(targetRows().size(), 4);
    EXPECT_EQ(targetRows().at(1), "10.0.0.2:7001");

    emit targets()->itemClicked(targets()->topLevelItem(2), 0);
    EXPECT_EQ(child<QComboBox>("CBX_IPAddress")->currentText(), "10.0.0.4");
    EXPECT_EQ(child<QLineEdit>("portLineEdit")->text(), "10");

    testing::internal::CaptureStdout();
    click("ApplyBtn");
    std::fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Address:<10.0.0.4> Port:<65535>"), std::string::npos);
    EXPECT_EQ(setting("NetUDP/AddressList").toString(), "127.0.0.1:5001;10.0.0.2:7001;10.0.0.4:10;10.0.0.4:65535;");
    ASSERT_EQ(sender->targets().size(), 4);
    EXPECT_EQ(sender->targets()[2].port, 10);
    UdpSocket reread(dir.filePath("config.ini"));
    EXPECT_EQ(reread.targets(), sender->targets()) << "what is saved is what the sender reads back";
}

// A list typed by hand without quotes, whose ";" the settings library takes for a comment: the
// page lists every target the sender forwards to, and writes every one of them back.
TEST_F(SettingsDialog, HandWrittenTargetsAreListedAndWrittenBackWhole)
{
    writeConfig("[NetUDP]\nAddressList=127.0.0.1:5001;127.0.0.1:5002;127.0.0.1:5003\n");
    open();
    const QStringList typed = {"127.0.0.1:5001", "127.0.0.1:5002", "127.0.0.1:5003"};
    EXPECT_EQ(targetRows(), typed);
    EXPECT_EQ(sender->targets().size(), 3);

    showPage("数据转发");
    EXPECT_EQ(addTarget("127.0.0.1", "6000"), "");
    click("ApplyBtn");
    // setting() reads with plain QSettings, so getting the full list back shows that the saved
    // form no longer loses what follows the first ";".
    EXPECT_EQ(setting("NetUDP/AddressList").toString(), typed.join(';') + ";127.0.0.1:6000;");
    EXPECT_EQ(UdpSocket(dir.filePath("config.ini")).targets().size(), 4);
}

TEST_F(SettingsDialog, WaitTimeSavedOnlyWhenChangedAndAboveZero)
{
    open();
    showPage("校  准");
    auto *wait = child<QLineEdit>("waitTimeEdit");
    wait->setText("5");
    EXPECT_TRUE(child<QLabel>("needSaveShower")->isVisibleTo(dialog));
    click("ApplyBtn");
    EXPECT_FALSE(child<QLabel>("needSaveShower")->isVisibleTo(dialog));
    EXPECT_EQ(setting("ActorConfig/WaitTime").toInt(), 5);
    EXPECT_EQ(context()->waitTime().toInt(), 5);

    // Zero is not taken over: the file and the context both keep the 5 saved before.
    wait->setText("0");
    click("ApplyBtn");
    EXPECT_EQ(setting("ActorConfig/WaitTime").toInt(), 5);
    EXPECT_EQ(context()->waitTime().toInt(), 5);

    // The temporary object writes the file when it is destroyed at the end of this statement,
    // before the click. The 8 differs from the saved 5 and the typed 0, so a write by the dialog
    // would show.
    QSettings(dir.filePath("config.ini"), QSettings::IniFormat).setValue("ActorConfig/WaitTime", 8);
    click("ApplyBtn");
    EXPECT_EQ(setting("ActorConfig/WaitTime").toInt(), 8) << "an unchanged page writes no wait time";
}

TEST_F(SettingsDialog, RulesReachTheFileAndTheSender)
{
    writeConfig(shippedConfig);
    open();
    // The file says YZX. Counting from 0 in the order XYZ, XZY, YXZ, YZX, ZXY, ZYX gives 3, and
    // the ZXY chosen below gives 4.
    EXPECT_EQ(sender->axisOrder, 3);
    showPage("转发规则");
    child<QCheckBox>("checkBox_quat")->setChecked(false);
    child<QCheckBox>("checkBox_euler")->setChecked(true);
    child<QRadioButton>("radioButton_zxy")->setChecked(true);
    EXPECT_FALSE(child<QRadioButton>("radioButton_yzx")->isChecked()) << "one order at a time";
    click("confirmBtn");
    EXPECT_EQ(setting("TransUDP/Quat").toString(), "false");
    EXPECT_EQ(setting("TransUDP/Euler").toString(), "true");
    EXPECT_EQ(setting("TransUDP/AxisOrder").toString(), "ZXY");
    EXPECT_FALSE(sender->sendQuat);
    EXPECT_TRUE(sender->sendEuler);
    // Neither the file nor this test sets the bone length rule, so it keeps its default of true.
    EXPECT_TRUE(sender->sendBoneLen);
    EXPECT_EQ(sender->axisOrder, 4);
    EXPECT_EQ(sender->targets().size(), 1) << "the target page was not changed";
}

} // namespace
