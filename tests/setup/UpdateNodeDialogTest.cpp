/*
 * Drives the firmware dialog and its sliding notice through public slots and child widgets found
 * by object name, with a local HTTP server as the update service. The fixture points config.ini at
 * that server and hands the dialog a slot array through a reader callback. A typical test fills
 * the plate, calls build() and onRefreshDialog(), then waits until the requests are counted and
 * the network managers are gone. Tests that offer a version refresh once more after the answer,
 * before they read the version box or start an update.
 */
#include "QStringPrinter.h"
#include "LocalHttpServer.h"

#include "setup/NetworkAssistant.h"
#include "setup/NodeUpdateNoticeDialog.h"
#include "setup/SeriousWarnDialog.h"
#include "setup/UpdateNodeDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <array>

namespace {

// The set goes above the low byte, which is fixed, so node(5, ...) carries the id 0x52a that the
// table shows. The version has one byte per part: 0x010203 reads as 1.2.3.
NodeLinkInfo node(uint32_t set, uint32_t version)
{
    return NodeLinkInfo{1, (set << 8) | 0x2A, version};
}

// The firmware dialog with a charge plate the test fills and the update service on 127.0.0.1.
class FirmwareDialog : public ::testing::Test
{
protected:
    // The working directory and config.ini are set up here, before a test creates its dialog, so
    // that the dialog already finds the local server's address. The server is a member and
    // therefore exists before this body runs.
    FirmwareDialog()
    {
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QSettings(dir.filePath("config.ini"), QSettings::IniFormat).setValue("Update/Host", server.host());
    }
    ~FirmwareDialog() override
    {
        // Notices are top-level windows that can outlive the test's checks. Deleting them keeps
        // the count of notices in a later test right; the loop walks a copy of the list, so
        // deleting inside it is allowed.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<NodeUpdateNoticeDialog *>(widget))
                delete widget;
        }
        // The members are destroyed after this body, so the temporary directory is no longer the
        // current one when it is removed.
        QDir::setCurrent(previousDir);
    }

    // A dialog reading the plate's slots from `plate`.
    void build()
    {
        // A second call replaces the dialog: the new one is constructed before the assignment
        // destroys the old one.
        dialog = std::make_unique<UpdateNodeDialog>();
        // The reader looks at `plate` at the time of the call, so a test can change a slot between
        // two refreshes. Records keep their slot index while `count` is the number of present
        // ones: a single node in slot 4 gives a count of 1 and lies at records[4].
        dialog->setSlotReader([this](int &count, NodeLinkInfo *records) {
            ++reads;
            count = 0;
            for (std::size_t i = 0; i < plate.size(); ++i) {
                records[i] = plate[i];
                count += plate[i].present ? 1 : 0;
            }
        });
    }
    QString cell(int slot, int column)
    {
        auto *table = dialog->findChild<QTableWidget *>(slot < 9 ? "NodeSlotTable" : "NodeSlotTable2");
        const QTableWidgetItem *item = table->item(slot % 9, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QTextBrowser *result() { return dialog->findChild<QTextBrowser *>("resultLabel"); }
    QPushButton *updateButton() { return dialog->findChild<QPushButton *>("updateBtn"); }
    QComboBox *versionBox() { return dialog->findChild<QComboBox *>("versionBox"); }
    QTimer *detectTimer() { return dialog->findChild<QTimer *>("detectTimer"); }
    // The version each request asked about.
    QStringList askedVersions()
    {
        QStringList asked;
        for (const QString &target : server.targets)
            asked << QUrlQuery(QUrl(target)).queryItemValue("version");
        // Sorted, so that a test does not depend on the order in which the requests reached the
        // server.
        asked.sort();
        return asked;
    }
    // Waits until the service has answered `count` requests and the answers were read.
    void waitForRequests(int count)
    {
        // The count runs from the last time `targets` was cleared, not from this call: waiting for
        // 2 after waiting for 1 waits for one more request. A failed ASSERT leaves only this
        // helper, and the test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.targets.size() >= count; }, 10000));
        // The server has seen the request before the dialog has read the answer. A network manager
        // below the assistant is taken as the sign of a request still under way.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !dialog->networkAssistant()->findChild<QNetworkAccessManager *>(); }, 10000));
        // Runs the pending deleteLater() calls now, so that leftovers of the request do not reach
        // into the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    QString previousDir;
    LocalHttpServer server;
    std::array<NodeLinkInfo, UpdateNodeDialog::slotCount> plate{};
    int reads = 0;
    // Declared last and so destroyed first, while the plate and the server that it uses still
    // exist.
    std::unique_ptr<UpdateNodeDialog> dialog;
};

TEST_F(FirmwareDialog, WithoutAPlateItListsEmptySlotsAndAsksNothing)
{
    // Created without build(), so no slot reader is set and the refresh below has to do without
    // one.
    dialog = std::make_unique<UpdateNodeDialog>();
    EXPECT_EQ(dialog->windowTitle(), "固件升级");
    for (int slot = 0; slot < 17; ++slot) {
        EXPECT_EQ(cell(slot, 0), QString::number(slot));
        EXPECT_EQ(cell(slot, 1), "");
        EXPECT_EQ(cell(slot, 2), "");
    }
    EXPECT_EQ(cell(17, 0), "<none>") << "the right table has a spare row";
    EXPECT_EQ(result()->toPlainText(), "更新节点程序请连接充电板");
    EXPECT_EQ(result()->styleSheet(), "QTextBrowser#resultLabel {color: red;}");
    EXPECT_FALSE(updateButton()->isEnabled());
    EXPECT_EQ(versionBox()->count(), 0);
    // Its fixed places hold their texts whole: the button's, and every slot without scrolling.
    dialog->show();
    QTest::qWait(100); // the tables lay their items out on a timer
    EXPECT_GE(updateButton()->width(), updateButton()->sizeHint().width());
    for (const char *name : {"NodeSlotTable", "NodeSlotTable2"}) {
        const auto *table = dialog->findChild<QTableWidget *>(name);
        EXPECT_EQ(table->verticalScrollBar()->maximum(), 0) << name;
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible()) << name;
    }

    dialog->onRefreshDialog();
    // That nothing is sent can only be checked by giving a request some time to arrive.
    QTest::qWait(50);
    EXPECT_TRUE(server.targets.isEmpty());
    EXPECT_EQ(result()->toPlainText(), "更新节点程序请连接充电板");
}

// The first refresh finds 1.2.3 and the lower 1.1.0, and both are asked about. The 1.3.0 added
// later lies above the lowest version seen, so the count stays at 2.
TEST_F(FirmwareDialog, AsksTheServiceForTheLowestVersionSeen)
{
    plate[0] = node(5, 0x010203);
    plate[1] = node(5, 0x010100);
    build();
    dialog->onRefreshDialog();
    waitForRequests(2);
    EXPECT_EQ(askedVersions(), (QStringList{"1.1.0", "1.2.3"}));
    EXPECT_EQ(cell(0, 1), "0x52a");
    EXPECT_EQ(cell(1, 2), "1.1.0");
    EXPECT_EQ(QUrlQuery(QUrl(server.targets.first())).queryItemValue("sid"), "5");

    plate[2] = node(5, 0x010300);
    dialog->onRefreshDialog();
    QTest::qWait(50);
    EXPECT_EQ(server.targets.size(), 2) << "a higher version asks nothing";
}

TEST_F(FirmwareDialog, OffersTheServicesVersionsAndInstallsTheChosenOne)
{
    const QByteArray package = "<file><mcuimg1><data>AA</data></mcuimg1><slave><data>BB</data></slave></file>";
    const QString digest = QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex();
    server.routes["/pkg.xml"] = {200, package};
    // Size and digest are computed from the package itself, because the dialog refuses a download
    // whose values do not fit. The address leads back to the same server.
    server.routes["/index/index/index/"] = {
        200, "<darveth><v><version>1.3.0</version><content>修复漂移</content><update_file_url>"
                 + server.url("/pkg.xml").toUtf8() + "</update_file_url><file_size>"
                 + QByteArray::number(package.size()) + "</file_size><md5>" + digest.toUtf8()
                 + "</md5></v><status>200</status><msg/></darveth>"};
    plate[4] = node(7, 0x010200);
    build();
    std::vector<QString> installed;
    // Takes the place of writing to the nodes. It records the two images, mcuimg1 first and slave
    // second, and its true leads to the success text.
    dialog->networkAssistant()->setInstaller([&](const FirmwareInfo *images) {
        installed = {images[0].data, images[1].data};
        return true;
    });
    dialog->onChargeLinked(true);
    EXPECT_EQ(result()->toPlainText(), "");
    dialog->onRefreshDialog();
    waitForRequests(1);
    // The first refresh sends the query; this one comes after the answer, and the version box is
    // read only now.
    dialog->onRefreshDialog();
    ASSERT_EQ(versionBox()->count(), 1);
    EXPECT_EQ(versionBox()->itemText(0), "1.3.0");
    EXPECT_TRUE(updateButton()->isEnabled());

    // Qt emits textActivated only when a user picks an entry, not when code selects one, so the
    // test emits it itself.
    emit versionBox()->textActivated("1.3.0");
    EXPECT_EQ(result()->toPlainText(), "修复漂移");
    updateButton()->click();
    // No event loop has run since the click, so the answer cannot have replaced this text yet.
    EXPECT_EQ(result()->toPlainText(), "正在下载中，请耐心等待……");
    // The query and the package make two requests.
    waitForRequests(2);
    EXPECT_EQ(result()->toPlainText(), "更新节点成功");
    EXPECT_EQ(installed, (std::vector<QString>{"AA", "BB"}));
}

// The nodes sit in different tables and have equal versions, so only their sets, 5 and 6, can
// block the update. The version is still asked about, once for both nodes.
TEST_F(FirmwareDialog, NodesOfTwoSuitsBlockTheUpdate)
{
    plate[0] = node(5, 0x010000);
    plate[9] = node(6, 0x010000);
    build();
    dialog->onChargeLinked(true);
    dialog->onRefreshDialog();
    EXPECT_EQ(result()->toPlainText(), "所插入节点不属于同一套设备");
    EXPECT_FALSE(updateButton()->isEnabled());
    EXPECT_EQ(cell(9, 1), "0x62a");
    waitForRequests(1);
}

TEST_F(FirmwareDialog, DetectionRunsOnlyWhileThePlateIsLinked)
{
    build();
    dialog->onStartDetectNode(true);
    EXPECT_FALSE(detectTimer()->isActive()) << "no plate yet";
    // Detection was requested before there was a plate, and the timer runs once the plate reports
    // itself. After an unlink this is different: linking again leaves it stopped until the next
    // onStartDetectNode(true).
    dialog->onDeviceStatusChanged(1, 1);
    EXPECT_TRUE(detectTimer()->isActive());
    EXPECT_EQ(detectTimer()->interval(), 2000);

    dialog->onDeviceStatusChanged(0, 0);
    EXPECT_TRUE(detectTimer()->isActive()) << "only the charge plate counts";
    dialog->onChargeLinked(false);
    EXPECT_FALSE(detectTimer()->isActive());
    EXPECT_FALSE(updateButton()->isEnabled());
    EXPECT_EQ(result()->toPlainText(), "更新节点程序请连接充电板");
    dialog->onChargeLinked(true);
    EXPECT_FALSE(detectTimer()->isActive()) << "detection must be started again";
    dialog->onStartDetectNode(true);
    EXPECT_TRUE(detectTimer()->isActive());
    dialog->close();
    EXPECT_FALSE(detectTimer()->isActive());

    // The slot is called directly because click() does nothing on a disabled button.
    dialog->onStartUpdate();
    EXPECT_EQ(result()->toPlainText(), "没有可下载的固件版本") << "no versions: nothing is sent";
    QTest::qWait(50);
    EXPECT_TRUE(server.targets.isEmpty());
}

// A download that cannot start, or that ends without an update, says why, in red, and leaves the
// dialog as it was before the start; before, it showed "正在下载中" for ever.
TEST_F(FirmwareDialog, AFailedDownloadSaysWhyAndWaitsForNothing)
{
    const QByteArray url = server.url("/pkg.xml").toUtf8();
    // Has the 32 hex digits of an MD5 digest, so rows that use it can fail only for their other
    // fields.
    const QByteArray digest(32, 'a');
    const QByteArray package = "<file><mcuimg1><data>AA</data></mcuimg1><slave><data>BB</data></slave></file>";
    const QByteArray notXml = "<html>busy</html";
    const auto sizeOf = [](const QByteArray &body) { return QByteArray::number(body.size()); };
    const auto md5Of = [](const QByteArray &body) {
        return QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    };
    // The first four rows spoil one field each and keep the others well formed, so the reason
    // shown belongs to that field. The last three pass these checks and fail after the download.
    const struct
    {
        const char *name;
        QByteArray url, size, md5; // of the one version offered; a null url: a reply that is no XML
        QByteArray package;        // served for the download; null: the package is never asked for
        const char *reason;
    } cases[] = {
        {"foreign address", "http://localhost:1/pkg.xml", "10", digest, {}, "固件下载地址无效"},
        {"bad digest", url, "10", "xyz", {}, "固件校验码无效"},
        {"size not a number", url, "ten", digest, {}, "固件大小无效"},
        {"too large", url, QByteArray::number(NetworkAssistant::packageLimit + 1), digest, {}, "固件包超过大小上限"},
        {"reply not XML", QByteArray(), {}, {}, {}, "没有可下载的固件版本"},
        {"package digest differs", url, sizeOf(package), md5Of(package + "x"), package, "网络传输错误"},
        {"package not XML", url, sizeOf(notXml), md5Of(notXml), notXml, "固件包格式错误"},
        {"nodes refuse the package", url, sizeOf(package), md5Of(package), package, "更新节点失败"},
    };
    for (const auto &c : cases) {
        server.routes["/index/index/index/"] = {
            200, c.url.isNull() ? notXml
                                : "<darveth><v><version>1.3.0</version><content>新</content><update_file_url>" + c.url
                                      + "</update_file_url><file_size>" + c.size + "</file_size><md5>" + c.md5
                                      + "</md5></v><status>200</status><msg/></darveth>"};
        server.routes["/pkg.xml"] = {200, c.package};
        // The requests of the previous row would otherwise count towards this one's 1 or 2.
        server.targets.clear();
        plate[0] = node(7, 0x010200);
        build();
        // Stands for nodes that refuse the package; only the last row expects the reason that
        // follows from it.
        dialog->networkAssistant()->setInstaller([](const FirmwareInfo *) { return false; });
        dialog->onChargeLinked(true);
        dialog->onRefreshDialog();
        waitForRequests(1);
        dialog->onRefreshDialog();
        const bool enabledBefore = updateButton()->isEnabled();

        dialog->onStartUpdate();
        // Rows without a package get no wait: their reason has to be there as soon as
        // onStartUpdate() returns.
        if (!c.package.isNull()) {
            EXPECT_EQ(result()->toPlainText(), "正在下载中，请耐心等待……") << c.name;
            waitForRequests(2);
        }
        EXPECT_EQ(result()->toPlainText(), QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(result()->styleSheet(), "QTextBrowser#resultLabel {color: red;}") << c.name;
        EXPECT_EQ(dialog->networkAssistant()->m_mode, NetworkAssistant::QueryMode) << c.name;
        EXPECT_EQ(updateButton()->isEnabled(), enabledBefore) << c.name;
        QTest::qWait(50);
        // One request is the query alone, two are the query and the package.
        EXPECT_EQ(server.targets.size(), c.package.isNull() ? 1 : 2) << c.name << ": packages asked for";
    }
}

// The first version sets the reference and is asked about in check-only mode. Repeating it does
// nothing; 1.0.1 and 1.0.2 each add a warning but no further request.
TEST_F(FirmwareDialog, DifferingVersionsOfOneSuitWarnEachTime)
{
    server.routes["/index/index/index/"] = {200, "<darveth><status>200</status><msg/></darveth>"};
    build();
    dialog->onReciveNodeVersion(5, 0x010000);
    EXPECT_TRUE(dialog->networkAssistant()->isCheckOnly());
    waitForRequests(1);
    EXPECT_EQ(askedVersions(), QStringList{"1.0.0"});
    dialog->onReciveNodeVersion(5, 0x010000);
    EXPECT_EQ(dialog->findChildren<SeriousWarnDialog *>().size(), 0);
    dialog->onReciveNodeVersion(5, 0x010001);
    EXPECT_EQ(dialog->findChildren<SeriousWarnDialog *>().size(), 1);
    dialog->onReciveNodeVersion(5, 0x010002);
    EXPECT_EQ(dialog->findChildren<SeriousWarnDialog *>().size(), 2);
    EXPECT_EQ(server.targets.size(), 1);

    // The service's "200" in check-only mode brings the sliding notice.
    int notices = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *notice = qobject_cast<NodeUpdateNoticeDialog *>(widget)) {
            ++notices;
            EXPECT_TRUE(notice->findChild<QLabel *>("showLabel")->text().startsWith("有更新版本的程序可更新\r\n\r\n"));
        }
    }
    EXPECT_EQ(notices, 1);
    dialog->findChildren<SeriousWarnDialog *>().first()->findChild<QPushButton *>("exit_button")->click();
    // Closing only schedules the deletion, so it has to be carried out before the warnings are
    // counted again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog->findChildren<SeriousWarnDialog *>().size(), 1) << "a closed warning is released";
}

// The notice starts just below the available area and slides up by 168 pixels. With an area of
// 1920 x 1080 it goes from (1520, 1080) to (1520, 912) and back.
TEST(NodeUpdateNotice, SlidesIntoTheCornerAndOutAgain)
{
    auto *notice = new NodeUpdateNoticeDialog;
    // Becomes null when the notice is deleted, which shows that it released itself; the test never
    // deletes it.
    QPointer<NodeUpdateNoticeDialog> alive(notice);
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(notice->pos(), QPoint(area.width() - 400, area.height()));
    EXPECT_TRUE(notice->windowFlags() & Qt::FramelessWindowHint);
    notice->showAnimation();
    auto *slide = notice->findChild<QPropertyAnimation *>();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->duration(), 3000);
    EXPECT_EQ(slide->endValue().toPoint(), QPoint(area.width() - 400, area.height() - 168));
    notice->closeAnimation();
    EXPECT_EQ(slide->endValue().toPoint(), QPoint(area.width() - 400, area.height()));
    // Emitted by hand to end the slide without waiting out its three seconds.
    emit slide->finished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the notice closes and releases itself";
}

} // namespace
