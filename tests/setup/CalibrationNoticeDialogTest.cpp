// The node calibration notice in a scratch working directory: its node table, the "不再提示"
// setting, the page buttons, the context menu and the two clears against a recording sender.

#include "QStringPrinter.h"
#include "TestPaths.h"

#include "platform/TickCount.h"
#include "setup/CalibrationNoticeDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using Status = MotionCaptureSuit::DVK7SensorStatus;

constexpr uint32_t suit = 5;

// The package word that addresses a node: the suit number above the low byte, the table column in
// it. Column 7 of suit 5 gives 5 * 256 + 7 = 1287.
uint32_t word(int column)
{
    return suit * 256 + uint32_t(column);
}

// One character per node: '.' not linked, 'M' disturbed, 'c' calibrated, 'x' not calibrated.
std::vector<Status> statuses(const std::string &nodes)
{
    // The list is as long as the string, so a short string leaves the later nodes unreported. Only
    // 'c' gets calibration 3; a disturbed or unlinked node gets 1.
    std::vector<Status> list;
    for (char node : nodes) {
        Status status{};
        status.link = node != '.';
        status.magnetic = node == 'M';
        status.calibration = node == 'c' ? 3 : 1;
        list.push_back(status);
    }
    return list;
}

// Runs each test in an empty temporary directory, because the dialog finds "config.ini" relative
// to the current one. It also records each package word the dialog sends, and lets a test react to
// a send through a hook.
class Notice : public ::testing::Test
{
protected:
    // The members are initialised before this body runs, so previousDir already holds the old
    // directory when the current one changes.
    Notice() { QDir::setCurrent(dir.path()); }
    ~Notice() override
    {
        // The dialog goes while its scratch directory is still current. The directory itself is
        // removed after this body, once the process has left it.
        delete dialog;
        QDir::setCurrent(previousDir);
    }

    void open(const QByteArray &config = {})
    {
        // A null array means no file at all, whereas an empty one would create an empty file. The
        // file is closed at the end of this block, so its content is complete before the dialog is
        // constructed.
        if (!config.isNull()) {
            QFile file(QStringLiteral("config.ini"));
            file.open(QIODevice::WriteOnly);
            file.write(config);
        }
        dialog = new CalibrationNoticeDialog;
        dialog->setClearSender([this](uint32_t packageWord) {
            // The word is recorded before the hook runs, so a hook that tests sent.size() counts
            // the send that triggered it.
            sent.push_back(packageWord);
            if (afterSend)
                afterSend();
        });
    }

    // A dialog bound to `suit` whose table shows `nodes`.
    void openShowing(const std::string &nodes)
    {
        open();
        dialog->onSetCurActor(suit, QStringLiteral("Actor1(Live)"));
        dialog->onSensorStatusChanged(statuses(nodes));
    }

    template <class T>
    T *child(const char *name) const
    {
        // A missing child is recorded as a failure under its name, and null is returned.
        T *found = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QTableWidget *table() const { return child<QTableWidget>("nodeCalibrationTable"); }
    QString cellText(int column) const { return table()->item(0, column)->text(); }

    void waitForClears()
    {
        // Waiting this way keeps the event loop running, which the clear's timers need. The
        // assertion ends only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog->isClearing(); }, 10000));
    }

    const QString previousDir = QDir::currentPath();
    QTemporaryDir dir;
    // The dialog deletes itself when closed; this pointer then turns null, so the delete in the
    // destructor does nothing and a test can watch for the closing.
    QPointer<CalibrationNoticeDialog> dialog;
    std::vector<uint32_t> sent;
    std::function<void()> afterSend;
};

TEST_F(Notice, FormShowsThreePagesAndSeventeenEmptyCells)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("节点校准"));
    EXPECT_EQ(dialog->size(), QSize(980, 635));
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    auto *pages = child<QTabWidget>("showCalibrationStepsWidget");
    ASSERT_EQ(pages->count(), 3);
    EXPECT_TRUE(pages->tabBar()->isHidden());
    QTableWidget *nodes = table();
    ASSERT_EQ(nodes->rowCount(), 1);
    ASSERT_EQ(nodes->columnCount(), 17);
    EXPECT_EQ(nodes->horizontalHeaderItem(0)->text(), QStringLiteral("骻 部"));
    EXPECT_EQ(nodes->horizontalHeaderItem(16)->text(), QStringLiteral("右 脚"));
    EXPECT_EQ(nodes->verticalHeaderItem(0)->text(), QStringLiteral("校准状态"));
    for (int column = 0; column < 17; ++column)
        EXPECT_EQ(cellText(column), QString()) << column;
}

TEST_F(Notice, PagesShowTheRunTreePictures)
{
    // The pictures are looked up from the current directory, so it has to change before the dialog
    // is built. The fixture's destructor changes it back.
    QDir::setCurrent(testpaths::runDir());
    open();
    int pictures = 0;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        pictures += !label->pixmap(Qt::ReturnByValue).isNull();
    EXPECT_EQ(pictures, 6); // welcome, two on the connection page, three poses
}

TEST_F(Notice, CellsFollowLinkMagneticFlagAndCalibration)
{
    struct Case
    {
        uint8_t link, magnetic, calibration;
        const char *before, *after;
    } cases[] = {
        // clang-format off
        {0, 0, 3, "√", ""},   // not linked, whatever else it reports
        {1, 1, 3, "", "M"},   // disturbed, calibrated or not
        {1, 1, 0, "", "M"},
        {1, 0, 3, "", "√"},
        {1, 0, 0, "", "×"},
        {1, 0, 2, "", "×"},
        {1, 2, 3, "×", "×"},  // an unknown magnetic flag leaves the cell alone
        // clang-format on
    };
    open();
    for (const Case &c : cases) {
        // Each case starts from a known text that mostly differs from the expected one, so a cell
        // that was not updated is noticed.
        table()->item(0, 4)->setText(QString::fromUtf8(c.before));
        std::vector<Status> list = statuses(std::string(17, '.'));
        list[4].link = c.link;
        list[4].magnetic = c.magnetic;
        list[4].calibration = c.calibration;
        dialog->onSensorStatusChanged(list);
        EXPECT_EQ(cellText(4), QString::fromUtf8(c.after))
            << int(c.link) << ' ' << int(c.magnetic) << ' ' << int(c.calibration);
    }
    // A short list updates the nodes it holds; values past the seventeenth are ignored.
    dialog->onSensorStatusChanged(statuses("cx"));
    EXPECT_EQ(cellText(0), QStringLiteral("√"));
    EXPECT_EQ(cellText(1), QStringLiteral("×"));
    // Still the text of the last case above: the list of two nodes ends before column 4.
    EXPECT_EQ(cellText(4), QStringLiteral("×"));
    dialog->onSensorStatusChanged(statuses(std::string(20, 'M')));
    EXPECT_EQ(cellText(16), QStringLiteral("M"));
}

TEST_F(Notice, DontShowAgainWritesTheSettingOnlyWhenToggled)
{
    struct Case
    {
        QByteArray config; // null: no "config.ini"
        bool checked;
    } cases[] = {
        {QByteArray(), true},
        {QByteArray("[Other]\nX=1\n"), true},
        {QByteArray("[MagneticCalibration]\nNOTICE=false\n"), true},
        {QByteArray("[MagneticCalibration]\nNOTICE=true\n"), false},
    };
    for (const Case &c : cases) {
        QFile::remove(QStringLiteral("config.ini"));
        open(c.config);
        // The box says the opposite of the setting: it starts unchecked only where NOTICE is true,
        // and a missing file or key counts as false.
        auto *box = child<QCheckBox>("notNoticeCheckBox");
        EXPECT_EQ(box->isChecked(), c.checked) << c.config.constData();
        // Opening the dialog must not write: an absent file stays absent, and an existing one
        // keeps its exact bytes.
        EXPECT_EQ(QFile::exists(QStringLiteral("config.ini")), !c.config.isNull()) << c.config.constData();
        if (!c.config.isNull()) {
            QFile file(QStringLiteral("config.ini"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.config);
        }
        // Setting a box to the state it already has emits no signal, so the opposite state comes
        // first. Both rounds are then real changes.
        for (bool check : {!c.checked, c.checked}) {
            box->setChecked(check);
            const QSettings settings(QStringLiteral("config.ini"), QSettings::IniFormat);
            ASSERT_TRUE(settings.contains(QStringLiteral("MagneticCalibration/NOTICE")));
            EXPECT_EQ(settings.value(QStringLiteral("MagneticCalibration/NOTICE")).toBool(), !check);
        }
        delete dialog;
    }
}

TEST_F(Notice, PageButtonsEnableWhatLeadsAway)
{
    open();
    auto *pages = child<QTabWidget>("showCalibrationStepsWidget");
    auto *previous = child<QPushButton>("preBtn");
    auto *next = child<QPushButton>("nextBtn");
    struct Step
    {
        QPushButton *button;
        int page;
        bool previousEnabled, nextEnabled;
    } steps[] = {
        {nullptr, 0, false, true}, {next, 1, true, true},      {next, 2, true, false},
        {previous, 1, true, true}, {previous, 0, false, true},
    };
    // A disabled button ignores click(), so each step also relies on the enabled state the step
    // before it left.
    for (const Step &step : steps) {
        if (step.button)
            step.button->click();
        EXPECT_EQ(pages->currentIndex(), step.page);
        EXPECT_EQ(previous->isEnabled(), step.previousEnabled) << step.page;
        EXPECT_EQ(next->isEnabled(), step.nextEnabled) << step.page;
    }
    child<QPushButton>("finishBtn")->click();
    // Deletion on close is deferred to the event loop, so the pointer turns null only while events
    // are processed.
    EXPECT_TRUE(QTest::qWaitFor([this] { return dialog.isNull(); }, 5000));
}

TEST_F(Notice, ContextMenuOpensOnlyOverANonEmptyCell)
{
    struct Case
    {
        char node;
        bool opens;
    } cases[] = {{'.', false}, {'x', true}, {'c', true}, {'M', true}};
    for (const Case &c : cases) {
        openShowing(std::string(3, '.') + c.node);
        dialog->show();
        QTableWidget *nodes = table();
        const QPoint point = nodes->visualItemRect(nodes->item(0, 3)).center();
        QStringList seen;
        // Queued before the menu is requested. If the menu runs an event loop of its own, this
        // fires inside it, notes the actions and closes the popup, without which the test would
        // hang.
        QTimer::singleShot(0, [&seen] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                for (QAction *action : popup->actions())
                    seen << action->text();
                popup->close();
            }
        });
        emit nodes->customContextMenuRequested(point);
        // Where no menu opened, the timer is still pending. It has to fire here, while the list it
        // refers to still exists.
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, c.opens ? QStringList{QStringLiteral("清空磁场")} : QStringList()) << c.node;
        // The request selects the cell under the pointer even when it is empty and no menu opens.
        EXPECT_EQ(nodes->currentColumn(), 3);
        delete dialog;
    }
}

// The system tick as a GUI thread sees it that gets to each check `stepMs` after the one
// before, whatever the timers asked for.
class SteppedTick
{
public:
    explicit SteppedTick(uint64_t stepMs)
    {
        now = 0;
        step = stepMs;
        // fetch_add returns the value before the addition, so with a step of 20 the readings are
        // 0, 20, 40 and so on. The function captures nothing, so its state is static, and two
        // objects alive at once would disturb each other.
        TickCount::setSource([] { return now.fetch_add(step); });
    }
    ~SteppedTick() { TickCount::setSource(nullptr); }

private:
    static inline std::atomic<uint64_t> now{0};
    static inline std::atomic<uint64_t> step{0};
};

TEST_F(Notice, ClearingANodeRepeatsWhileItShowsCalibrated)
{
    struct Case
    {
        char node;
        size_t flipAfter; // sends after which the node reports itself not calibrated; 0: never
        uint64_t checkMs; // between two checks
        size_t sends;
    } cases[] = {
        // clang-format off
        {'x', 0, 20, 1},   // never calibrated: the first send only
        {'M', 0, 20, 1},
        {'c', 3, 20, 3},   // stops sending once the node no longer shows "√"
        {'c', 0, 20, 51},  // at once, then on each 20 ms mark up to 1000 ms
        {'c', 0, 100, 11}, // a slow GUI thread: fewer checks in the same second, not a longer time
        // clang-format on
    };
    // At 20 ms between checks, the immediate send and 1000 / 20 = 50 marks make 51 sends; at 100
    // ms it is 1 + 1000 / 100 = 11.
    for (const Case &c : cases) {
        const SteppedTick tick(c.checkMs);
        openShowing(std::string(7, 'x') + c.node);
        sent.clear();
        // The hook refers to this round's case. It is not called after the round, because the
        // dialog that triggers it is deleted at the end.
        afterSend = [&] {
            if (sent.size() == c.flipAfter)
                dialog->onSensorStatusChanged(statuses(std::string(8, 'x')));
        };
        // The action works on the current cell, so the node has to be selected before it is
        // triggered.
        table()->setCurrentCell(0, 7);
        dialog->findChild<QAction *>(QStringLiteral("clearNodeAction"))->trigger();
        ASSERT_FALSE(sent.empty()) << "sent at once";
        waitForClears();
        EXPECT_EQ(sent, std::vector<uint32_t>(c.sends, word(7))) << c.node << ' ' << c.flipAfter << ' ' << c.checkMs;
        delete dialog;
    }
}

TEST_F(Notice, ClearingAllNodesMakesPassesOverCalibratedNodes)
{
    openShowing("..c..c.xM");
    afterSend = [&] {
        // Columns 2 and 5 are calibrated, so the fourth send ends the second pass. Changing the
        // states earlier would cut that pass short.
        if (sent.size() == 4)
            dialog->onSensorStatusChanged(statuses("..x..x"));
    };
    child<QPushButton>("clearAllMagneticBtn")->click();
    EXPECT_TRUE(sent.empty()) << "each command waits its spacing";
    waitForClears();
    // A second pass because the first sent; no third, because the second found nothing left.
    EXPECT_EQ(sent, (std::vector<uint32_t>{word(2), word(5), word(2), word(5)}));

    sent.clear();
    afterSend = nullptr;
    dialog->onSensorStatusChanged(statuses(std::string(17, 'x')));
    child<QPushButton>("clearAllMagneticBtn")->click();
    // With no calibrated node to clear, the request is over by the time click() returns, and no
    // timer is left running.
    EXPECT_FALSE(dialog->isClearing());
    EXPECT_TRUE(sent.empty());

    // Nodes that stay calibrated: whole passes until the time limit.
    dialog->onSensorStatusChanged(statuses(std::string(17, 'c')));
    child<QPushButton>("clearAllMagneticBtn")->click();
    waitForClears();
    ASSERT_GE(sent.size(), 17u);
    EXPECT_EQ(sent.size() % 17, 0u);
    // A pass takes at least 17 spacings, and none starts after the limit.
    constexpr int passTime = 17 * NodeCalibrationClearer::SpacingMs;
    // The division counts the passes that can start after the first one within the limit, and the
    // 1 adds the first, which starts at once.
    EXPECT_LE(sent.size(), 17u * (NodeCalibrationClearer::LimitMs / passTime + 1));
}

TEST_F(Notice, ClearRequestsRunOneAtATime)
{
    openShowing("..c....x");
    table()->setCurrentCell(0, 7);
    afterSend = [&] {
        // Column 2 is the only calibrated node, so each pass is one send. After the third it shows
        // as not calibrated and the running clear ends. The waiting request then sends once for
        // column 7, which was never calibrated.
        if (sent.size() == 3)
            dialog->onSensorStatusChanged(statuses("..x....x"));
    };
    dialog->onClearAllNodesCalibrationData();
    dialog->onClearNodeCalibrationData();
    EXPECT_TRUE(sent.empty()) << "the node's clear waits for the running one";
    waitForClears();
    EXPECT_EQ(sent, (std::vector<uint32_t>{word(2), word(2), word(2), word(7)}));
}

TEST_F(Notice, PlaceholderSuitSendsNothingAndSaysWhy)
{
    openShowing("ccc");
    dialog->onSetCurActor(0, QStringLiteral("Actor1(Live)"));
    auto *clearAll = child<QPushButton>("clearAllMagneticBtn");
    EXPECT_FALSE(clearAll->isEnabled());
    EXPECT_TRUE(child<QLabel>("actorNameLabel")->text().contains(QStringLiteral("编号0")));
    table()->setCurrentCell(0, 1);
    // The slots are called directly because the disabled button would swallow a click; they have
    // to refuse suit 0 by themselves.
    dialog->onClearNodeCalibrationData();
    dialog->onClearAllNodesCalibrationData();
    EXPECT_FALSE(dialog->isClearing());
    EXPECT_TRUE(sent.empty());
    // Binding a real suit again lifts the block, so the disabled state follows the current suit
    // number.
    dialog->onSetCurActor(suit, QStringLiteral("Actor1(Live)"));
    EXPECT_TRUE(clearAll->isEnabled());
}

} // namespace
