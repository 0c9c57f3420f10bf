/*
 * Drives the firmware update check from the version query to the installed images, against an HTTP
 * server inside the test. The fixture writes the server's address into a temporary "config.ini",
 * and each test sets routes, sends a query, and may then select a version and download its
 * package. Requests are answered only while the event loop runs, so a test must wait for one reply
 * before it takes the next step. Results are read from the emitted signals, the images handed to a
 * fake installer and the targets the server received. The last test calls the package parser
 * directly.
 */
#include "QStringPrinter.h"
#include "LocalHttpServer.h"

#include "setup/FirmwarePackage.h"
#include "setup/NetworkAssistant.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The "servicepack" element stands between the two images, so code that took images by position
// instead of by name would pick the wrong second one.
const QByteArray package = "<file><mcuimg1><size>4</size><md5>m1</md5><data>AAAA</data></mcuimg1>"
                           "<servicepack><size>9</size><md5>sp</md5><data>SP</data></servicepack>"
                           "<slave><size>2</size><md5>m2</md5><data>BB</data></slave></file>";

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// What one <data> element of a version reply holds. The size and digest are texts too, so that a
// case can send malformed ones.
struct Record
{
    QString version;
    QString content;
    QString url;
    QString size;
    QString md5;
};

// `root` holding 40,000 unclosed elements, each inside the one before (120 KB): enough to
// overflow the stack of Qt's tree builder.
QByteArray nested40000(const char *root)
{
    QByteArray xml = QByteArray("<") + root + ">";
    for (int i = 0; i < 40000; ++i)
        xml += "<a>";
    return xml;
}

// Status and message follow the records, because the reader leaves out the last two children. All
// five values go into one arg() call, so a "%1" inside a value is not replaced again. Only the
// address is escaped; the other values must not hold markup.
QByteArray versionReply(const std::vector<Record> &records, const char *status = "200")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><darveth>";
    for (const Record &r : records)
        xml += QStringLiteral("<data><version>%1</version><content>%2</content><update_file_url>%3</update_file_url>"
                              "<file_size>%4</file_size><md5>%5</md5></data>")
                   .arg(r.version, r.content, r.url.toHtmlEscaped(), r.size, r.md5)
                   .toUtf8();
    return xml + "<status>" + status + "</status><msg>ok</msg></darveth>";
}

// The assistant with "config.ini" naming the local server as the update host.
class UpdateCheck : public ::testing::Test
{
protected:
    UpdateCheck()
    {
        previousDir = QDir::currentPath();
        // "config.ini" is looked up in the current directory, so the test moves into its temporary
        // one before it names the host.
        QDir::setCurrent(dir.path());
        setHost(server.host());
        assistant.setInstaller([this](const FirmwareInfo *images) {
            // Copies both images out of the pointer, so that tests can look at them after the
            // installer call has returned.
            installed = {images[0], images[1]};
            return installerAnswer;
        });
    }
    // The body of a destructor runs before the members go, so the old directory is current again
    // when the temporary one is deleted.
    ~UpdateCheck() override { QDir::setCurrent(previousDir); }

    void setHost(const QString &host)
    {
        // The temporary QSettings saves the host to the file when it is destroyed at the end of
        // this statement.
        QSettings(dir.filePath("config.ini"), QSettings::IniFormat).setValue("Update/Host", host);
    }

    // Waits for the reply of the request just sent to be handled.
    void waitForReply()
    {
        // The manager is looked up among the assistant's children, so finding none means that no
        // request was made. A failed ASSERT leaves only this helper; the calling test goes on.
        auto *manager = assistant.findChild<QNetworkAccessManager *>();
        ASSERT_TRUE(manager) << "nothing was sent";
        QSignalSpy finished(manager, &QNetworkAccessManager::finished);
        ASSERT_TRUE(finished.wait(10000));
        // Destroys now what was passed to deleteLater, so that the next findChild cannot return an
        // object that is already given up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void query()
    {
        assistant.queryVersions("DARVETH K7", "节点", "1.2.3", "5");
        waitForReply();
    }
    // Offers one version whose package is `body`, selects it and downloads it.
    void download(const QByteArray &body, const QString &digest)
    {
        // The digest is a parameter of its own, so a test can announce one that does not fit the
        // body. The announced size is always the real one. Two replies are awaited in turn: the
        // version list, which selectVersion needs, and then the package.
        server.routes["/pkg.xml"] = {200, body};
        server.routes["/index/index/index/"] = {
            200, versionReply({{"1.3.0", "新", server.url("/pkg.xml"), QString::number(body.size()), digest}})};
        query();
        assistant.selectVersion("1.3.0");
        ASSERT_TRUE(assistant.hasSelection());
        ASSERT_TRUE(assistant.startDownload());
        waitForReply();
    }
    QStringList messages() const
    {
        // Joins the two arguments of each signal, the text and its style sheet, as "text|style",
        // so that one comparison covers both and their order.
        QStringList list;
        for (const QList<QVariant> &signal : status)
            list << signal.at(0).toString() + "|" + signal.at(1).toString();
        return list;
    }

    QTemporaryDir dir;
    QString previousDir;
    LocalHttpServer server;
    NetworkAssistant assistant;
    // Both spies are declared after the assistant because they connect to it when they are
    // constructed.
    QSignalSpy status{&assistant, &NetworkAssistant::workStatus};
    QSignalSpy announced{&assistant, &NetworkAssistant::newVersion};
    std::vector<FirmwareInfo> installed;
    bool installerAnswer = true;
};

TEST_F(UpdateCheck, WithoutAHostNothingIsAsked)
{
    // Replaces the host that the fixture has written. The static serviceAddress() sees the change,
    // so it reads the setting at each call.
    setHost("");
    assistant.queryVersions("DARVETH K7", "节点", "1.2.3", "5");
    EXPECT_FALSE(assistant.findChild<QNetworkAccessManager *>());
    EXPECT_TRUE(NetworkAssistant::serviceAddress().isEmpty());
    setHost("example.com/path?x=1");
    EXPECT_TRUE(NetworkAssistant::serviceAddress().isEmpty()) << "a host, not an address";
}

TEST_F(UpdateCheck, VersionsOfA200ReplyFillTheList)
{
    // Version 1.3.0 comes twice, and the list keeps the first text, "稳定". The package is chosen
    // the other way round: the selection test below expects the one of the last record.
    server.routes["/index/index/index/"] = {200, versionReply({{"1.3.0", "稳定", "u1", "1", "x"},
                                                               {"1.2.9", "旧", "u2", "1", "x"},
                                                               {"1.3.0", "重复", "u3", "1", "x"},
                                                               {"1.4.0", "新", "u4", "1", "x"}})};
    query();
    ASSERT_EQ(server.targets.size(), 1);
    const QUrl sent(server.targets.first());
    EXPECT_EQ(sent.path(), "/index/index/index/");
    // Compared decoded, since the space and the Chinese characters travel percent-encoded.
    EXPECT_EQ(QUrlQuery(sent).query(QUrl::FullyDecoded),
              "product_name=DARVETH K7&soft_cat_name=节点&version=1.2.3&sid=5&lately=5");
    const QMap<QString, QString> expected{{"1.2.9", "旧"}, {"1.3.0", "稳定"}, {"1.4.0", "新"}};
    EXPECT_EQ(assistant.versionList(), expected) << "a version keeps its first description";
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(UpdateCheck, TheLastTwoChildrenAreNeverRecords)
{
    QByteArray reply = versionReply({{"1.0.0", "a", "u", "1", "x"}, {"1.0.1", "b", "u", "1", "x"}});
    // Moves status and message to the front. The children are then status, msg and two records,
    // and the last two are left out whatever they are. The first two have no version, so both fall
    // under the empty key and leave one entry.
    reply.replace("<darveth>", "<darveth><status>200</status><msg>first</msg>");
    reply.replace("<status>200</status><msg>ok</msg></darveth>", "</darveth>");
    server.routes["/index/index/index/"] = {200, reply};
    query();
    // Status and message are read as records (without a version), the real records dropped.
    EXPECT_EQ(assistant.versionList().keys(), QStringList{""});
}

TEST_F(UpdateCheck, RepliesThatFillNothing)
{
    // The description alone has replyLimit characters, so the markup around it takes the reply
    // over the limit.
    const QByteArray oversize =
        versionReply({{"1.3.0", QString(int(NetworkAssistant::replyLimit), 'a'), "u", "1", "x"}});
    // The statuses 400 and 500 are texts inside the XML of an HTTP 200 reply; only the last case
    // fails at the HTTP level. An empty message list means that the reply is dropped silently.
    const struct
    {
        const char *name;
        LocalHttpServer::Response response;
        QStringList messages;
    } cases[] = {
        // A reply that would fill the list but for its size.
        {"oversize with length", {200, oversize, true}, {}},
        {"oversize without length", {200, oversize, false}, {}},
        {"400",
         {200, versionReply({}, "400")},
         {"当前版本已经是最新版本，不需要更新|QTextBrowser#resultLabel {color: white;}"}},
        {"other status", {200, versionReply({{"2.0.0", "x", "u", "1", "x"}}, "500")}, {}},
        {"malformed xml", {200, "<darveth><status>200</status>"}, {}},
        {"nested 40,000 deep", {200, nested40000("darveth")}, {}},
        {"another root", {200, "<other><status>200</status></other>"}, {}},
        {"empty body", {200, ""}, {}},
        {"http error",
         {404, "missing"},
         {"访问服务器失败，请耐心检查网络连接或联系达维思科技有限公司客服|QTextBrowser#resultLabel {color: red;}"}},
    };
    for (const auto &c : cases) {
        server.routes["/index/index/index/"] = c.response;
        // One assistant serves all cases, so the signals of the case before must go first.
        status.clear();
        query();
        EXPECT_EQ(messages(), c.messages) << c.name;
        EXPECT_TRUE(assistant.versionList().isEmpty()) << c.name;
    }
}

TEST_F(UpdateCheck, RefusedConnectionIsANetworkFailure)
{
    // Listening and closing again gives a port number on which nobody listens, so the connection
    // is refused at once instead of timing out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    setHost(QStringLiteral("127.0.0.1:%1").arg(port));
    query();
    EXPECT_EQ(
        messages(),
        QStringList{
            "访问服务器失败，请耐心检查网络连接或联系达维思科技有限公司客服|QTextBrowser#resultLabel {color: red;}"});
}

TEST_F(UpdateCheck, CheckOnlyAnnouncesANewerVersion)
{
    server.routes["/index/index/index/"] = {200, versionReply({{"1.3.0", "a", "u", "1", "x"}})};
    // In this mode a newer version, here 1.3.0 against the 1.2.3 in the query, is told by the
    // newVersion signal and the list stays empty.
    assistant.setCheckOnly(true);
    query();
    EXPECT_EQ(announced.count(), 1);
    EXPECT_TRUE(assistant.versionList().isEmpty());
}

TEST_F(UpdateCheck, MatchingPackageIsInstalledImageByImage)
{
    // The digest is announced in capitals, while md5Hex gives small letters: the comparison must
    // not depend on case.
    download(package, md5Hex(package).toUpper());
    EXPECT_EQ(messages(), QStringList{"更新节点成功|QTextBrowser#resultLabel {color: green;}"});
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].data, "AAAA");
    EXPECT_EQ(installed[0].md5, "m1");
    EXPECT_EQ(installed[1].data, "BB") << "the second image is \"slave\", not \"servicepack\"";
    EXPECT_EQ(installed[1].size, "2");
    EXPECT_EQ(server.targets.last(), "/pkg.xml");
    // No temporary package file may be left beside the executable.
    EXPECT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + "/tempFile.xml"));
}

TEST_F(UpdateCheck, PackageTheNodesRefuseIsAFailedUpdate)
{
    // The images still reach the installer; only its answer turns the update into a failure.
    installerAnswer = false;
    download(package, md5Hex(package));
    EXPECT_EQ(messages(), QStringList{"更新节点失败|QTextBrowser#resultLabel {color: red;}"});
    EXPECT_EQ(installed.size(), 2u);
}

TEST_F(UpdateCheck, PackageNestedDeeperThanAPackageCanBeIsRefused)
{
    // The digest fits the body, so the refusal comes from the nesting and not from the digest
    // check.
    const QByteArray deep = nested40000("file");
    download(deep, md5Hex(deep));
    EXPECT_EQ(messages(), QStringList{"固件包格式错误|QTextBrowser#resultLabel {color: red;}"});
    EXPECT_TRUE(installed.empty());
}

TEST_F(UpdateCheck, MismatchingDigestIsATransferError)
{
    // This digest is well formed but belongs to other bytes, so the selection accepts it and the
    // mismatch shows only after the download.
    download(package, md5Hex(package + "x"));
    EXPECT_EQ(messages(), QStringList{"网络传输错误|QTextBrowser#resultLabel {color: red;}"});
    EXPECT_TRUE(installed.empty());
}

TEST_F(UpdateCheck, OversizePackageIsRefusedWhileItArrives)
{
    // With a declared length the size can be known from the header; without one, only from the
    // bytes that arrive. The record announces just 100 bytes, so the selection passes and the
    // limit has to act during the transfer.
    for (bool declared : {true, false}) {
        const QByteArray huge(NetworkAssistant::packageLimit + 1, 'x');
        server.routes["/pkg.xml"] = {200, huge, declared};
        server.routes["/index/index/index/"] = {
            200, versionReply({{"1.3.0", "新", server.url("/pkg.xml"), "100", md5Hex(huge)}})};
        status.clear();
        query();
        assistant.selectVersion("1.3.0");
        ASSERT_TRUE(assistant.startDownload());
        waitForReply();
        EXPECT_EQ(messages(), QStringList{"固件包超过大小上限|QTextBrowser#resultLabel {color: red;}"})
            << "declared length " << declared;
        EXPECT_TRUE(installed.empty());
    }
}

TEST_F(UpdateCheck, SelectionRefusesWhatCannotBeTrusted)
{
    const QString good = md5Hex(package);
    const QString pkg = server.url("/pkg.xml");
    const struct
    {
        const char *name;
        Record record;
        const char *message; // nullptr: refused without a message
        const char *refusal; // why the download cannot start
    } cases[] = {
        {"zero digest", {"1", "", pkg, "10", QString(32, '0')}, "固件校验码无效", "固件校验码无效"},
        {"short digest", {"1", "", pkg, "10", good.left(31)}, "固件校验码无效", "固件校验码无效"},
        {"long digest", {"1", "", pkg, "10", good + "0"}, "固件校验码无效", "固件校验码无效"},
        {"not hexadecimal", {"1", "", pkg, "10", QString(32, 'g')}, "固件校验码无效", "固件校验码无效"},
        {"file address", {"1", "", "file:///etc/passwd", "10", good}, "固件下载地址无效", "固件下载地址无效"},
        {"foreign host",
         {"1", "", QStringLiteral("http://localhost:%1/pkg.xml").arg(server.port()), "10", good},
         "固件下载地址无效",
         "固件下载地址无效"},
        {"other scheme",
         {"1", "", QStringLiteral("ftp://127.0.0.1:%1/pkg.xml").arg(server.port()), "10", good},
         "固件下载地址无效",
         "固件下载地址无效"},
        {"announced too large",
         {"1", "", pkg, QString::number(NetworkAssistant::packageLimit + 1), good},
         "固件包超过大小上限",
         "固件包超过大小上限"},
        {"size not a number", {"1", "", pkg, "ten", good}, nullptr, "固件大小无效"},
        {"no such version", {"2", "", pkg, "10", good}, nullptr, "没有可下载的固件版本"},
    };
    for (const auto &c : cases) {
        server.routes["/index/index/index/"] = {200, versionReply({c.record})};
        query();
        // Cleared after the query, so that only messages of the selection and the refused download
        // are compared.
        status.clear();
        assistant.selectVersion("1");
        EXPECT_FALSE(assistant.hasSelection()) << c.name;
        QString refusal;
        EXPECT_FALSE(assistant.startDownload(&refusal)) << c.name;
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal)) << c.name;
        // A refused start must leave the mode alone, or the next reply would be taken for a
        // package.
        EXPECT_EQ(assistant.m_mode, NetworkAssistant::QueryMode) << c.name;
        const QStringList expected =
            c.message ? QStringList{QString::fromUtf8(c.message) + "|QTextBrowser#resultLabel {color: red;}"}
                      : QStringList();
        EXPECT_EQ(messages(), expected) << c.name;
    }
    // The version queries do not contain "pkg", so a match could only be a package request.
    EXPECT_EQ(server.targets.filter("pkg").size(), 0) << "no refused package was asked for";

    // Of two records with the same version, the last one's package is selected.
    server.routes["/index/index/index/"] = {
        200, versionReply({{"1", "a", server.url("/a.xml"), "1", good}, {"1", "b", pkg, "2", good}})};
    query();
    assistant.selectVersion("1");
    EXPECT_TRUE(assistant.hasSelection());
    EXPECT_EQ(assistant.m_downloadAddress, pkg);
    EXPECT_EQ(assistant.m_fileSize, 2);
    // Selecting an unknown version also drops the selection made before.
    assistant.selectVersion("9.9.9");
    EXPECT_FALSE(assistant.hasSelection());

    // The update host unset since the selection: nothing is sent, and the mode stays.
    assistant.selectVersion("1");
    setHost("");
    QString refusal;
    EXPECT_FALSE(assistant.startDownload(&refusal));
    EXPECT_EQ(refusal, "固件下载地址无效");
    EXPECT_EQ(assistant.m_mode, NetworkAssistant::QueryMode);
}

TEST(FirmwarePackage, TwoImagesFromTheirNamesAndDigestsOfExactly32Digits)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(package));
    FirmwarePackage::Images images;
    ASSERT_TRUE(FirmwarePackage::parse(document, images));
    EXPECT_EQ(images[0].data, "AAAA");
    EXPECT_EQ(images[1].data, "BB");

    ASSERT_TRUE(document.setContent(QByteArray("<file><slave><size>1</size></slave></file>")));
    // The array still holds the images of the first package, so the empty text expected below also
    // shows that parse overwrites old values.
    ASSERT_TRUE(FirmwarePackage::parse(document, images));
    EXPECT_EQ(images[0].data, "") << "a missing image gives empty texts";
    EXPECT_EQ(images[1].size, "1");
    // A default-made document has no root element, so there is nothing to read images from.
    EXPECT_FALSE(FirmwarePackage::parse(QDomDocument(), images));

    QByteArray digest;
    // 32 hexadecimal digits in mixed case give 16 raw bytes, two digits to a byte. digestMatches
    // takes these raw bytes, not the text.
    EXPECT_TRUE(FirmwarePackage::parseDigest("0123456789abcdefABCDEF0123456789", digest));
    EXPECT_EQ(digest.size(), 16);
    // The known MD5 of "abc", so the check does not rest on the hash helper above.
    EXPECT_TRUE(FirmwarePackage::digestMatches("abc", QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f72")));
    EXPECT_FALSE(FirmwarePackage::digestMatches("abc", QByteArray(16, '\0')));
}

} // namespace
