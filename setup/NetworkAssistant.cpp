/*
 * Runs a two-stage exchange with the update service: a version query, then the download of one
 * chosen package. Both stages go through sendGet and come back in onReplyFinished, where m_mode
 * tells which kind of body has arrived. A version reply fills the record list, selectVersion
 * checks one record and stores its address and digest, and startDownload fetches it. The package
 * must match that digest before flashFirmware parses it and passes its images to the installer.
 * Outcomes meant for the user leave through the workStatus signal, others are only printed.
 */
#include "setup/NetworkAssistant.h"

#include "actor/AppContext.h"
#include "actor/SettingsFile.h"
#include "device/dvusb.h"
#include "platform/BoundedXml.h"
#include "setup/FirmwarePackage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>

namespace {

// Replies and packages hold their texts three levels below the root.
constexpr int maxDepth = 16;

// The reply root ends with two children that are no version records, "status" among them.
constexpr int trailingChildren = 2;

const char *const red = "red";
const QString packageTooLarge = QStringLiteral("固件包超过大小上限");
const QString badAddress = QStringLiteral("固件下载地址无效");
const QString noVersion = QStringLiteral("没有可下载的固件版本");

// A missing child gives a null element and thus an empty text, which the callers' number, address
// and digest checks have to deal with.
QString text(const QDomElement &record, const char *child)
{
    return record.firstChildElement(QLatin1String(child)).text();
}

// The host of the update service, "name" or "name:port"; empty when unset or not a bare host.
QString serviceHost()
{
    const QString host = SettingsFile().value(QStringLiteral("Update/Host")).toString().trimmed();
    // The scheme is put in front so that QUrl reads the setting as host and port. "name:8080"
    // passes, while "name/path" or "user@name" fails the tests below, since the value is later
    // pasted into a longer address.
    const QUrl url(QStringLiteral("http://") + host, QUrl::StrictMode);
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty())
        return QString();
    return host;
}

} // namespace

NetworkAssistant::NetworkAssistant(QObject *parent)
    : QObject(parent), m_installer([](const FirmwareInfo *images) {
          ::dvusb *usb = AppContext::instance()->dvusb;
          return usb && usb->updateNode(images);
      })
{
}

QString NetworkAssistant::buildUpdateQuery(const QString &product, const QString &category, const QString &version,
                                           const QString &setNumber)
{
    // The values are inserted as they are; percent-encoding is left to the QUrl that queryVersions
    // builds.
    return QStringLiteral("product_name=") + product + QStringLiteral("&soft_cat_name=") + category
           + QStringLiteral("&version=") + version + QStringLiteral("&sid=") + setNumber + QStringLiteral("&lately=5");
}

QUrl NetworkAssistant::serviceAddress()
{
    const QString host = serviceHost();
    return host.isEmpty() ? QUrl() : QUrl(QStringLiteral("http://") + host + QStringLiteral("/index/index/index/?"));
}

bool NetworkAssistant::isServiceAddress(const QUrl &address)
{
    const QString host = serviceHost();
    const QString scheme = address.scheme();
    // Only host names are compared, so the port of the setting plays no part here. With no host
    // configured, every address is refused.
    return !host.isEmpty() && address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && address.host().compare(QUrl(QStringLiteral("http://") + host).host(), Qt::CaseInsensitive) == 0;
}

void NetworkAssistant::queryVersions(const QString &product, const QString &category, const QString &version,
                                     const QString &setNumber)
{
    const QUrl base = serviceAddress();
    if (base.isEmpty()) {
        std::printf("[INFO]The update check is off: \"Update/Host\" is not set in config.ini.\r\n");
        return;
    }
    // The mode must be set by the time the reply arrives, as it selects both the size limit and
    // the handling of the body.
    m_mode = QueryMode;
    // The tolerant parse percent-encodes what needs it (the blank, the Chinese category).
    (void)sendGet(QUrl(base.toString() + buildUpdateQuery(product, category, version, setNumber), QUrl::TolerantMode));
}

bool NetworkAssistant::sendGet(const QUrl &address)
{
    if (!isServiceAddress(address)) {
        std::printf("[ERROR]Not an address of the update service: %s\r\n", qPrintable(address.toString()));
        return false;
    }
    // Each request has its own manager, which onReplyFinished deletes together with the reply.
    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &NetworkAssistant::onReplyFinished);
    QNetworkRequest request(address);
    // A redirect could lead off the update host: it is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) { limitSize(reply, received, total); });
    return true;
}

void NetworkAssistant::limitSize(QNetworkReply *reply, qint64 received, qint64 total)
{
    const qint64 limit = m_mode == DownloadMode ? packageLimit : replyLimit;
    // `total` is -1 when the server announces no length; then the received count alone can exceed
    // the limit. An announced length above it ends the transfer early.
    if (received > limit || total > limit) {
        // Marked before the abort, because aborting raises the finished signal and onReplyFinished
        // looks for this mark.
        reply->setProperty("tooLarge", true);
        reply->abort();
    }
}

void NetworkAssistant::onReplyFinished(QNetworkReply *reply)
{
    // Both objects are still delivering the signal that called this slot, so their deletion waits
    // for the event loop.
    reply->deleteLater();
    reply->manager()->deleteLater();
    // A finished download leaves the assistant as it was before the start; whatever its end,
    // it is reported, so the dialog never goes on showing the download under way.
    const bool download = m_mode == DownloadMode;
    m_mode = QueryMode;
    // Tested before the general error: an aborted reply carries an error too and would be reported
    // as a network failure.
    if (reply->property("tooLarge").toBool()) {
        if (download)
            report(packageTooLarge, red);
        else
            std::printf("[WARN]Update reply above %lld bytes ignored.\r\n", static_cast<long long>(replyLimit));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        report(QStringLiteral("访问服务器失败，请耐心检查网络连接或联系达维思科技有限公司客服"), red);
        return;
    }
    const QByteArray body = reply->readAll();
    // A body is treated as a package only if it was requested in download mode; its digest is
    // compared before any of it is parsed.
    if (!download) {
        parseVersionReply(body);
    } else if (FirmwarePackage::digestMatches(body, m_expectedDigest)) {
        flashFirmware(body);
    } else {
        report(QStringLiteral("网络传输错误"), red);
    }
}

void NetworkAssistant::parseVersionReply(const QByteArray &body)
{
    QDomDocument document;
    BoundedXml::Error error;
    if (!BoundedXml::parse(body, {replyLimit, maxDepth}, document, error, BoundedXml::Decoding::Utf8)) {
        // A body that is not well-formed is dropped silently; a refusal of another kind leaves a
        // line in the log.
        if (error.kind != BoundedXml::Error::Malformed)
            std::printf("[WARN]Update reply %s ignored.\r\n", qPrintable(error.message));
        return;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("darveth"))
        return;
    const QString status = text(root, "status");
    if (status == QLatin1String("200")) {
        // Returns before the stored records are touched, so a mere check keeps an earlier list
        // intact.
        if (m_checkOnly) {
            emit newVersion();
            return;
        }
        m_reply = document;
        m_versionRecords.clear();
        for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            m_versionRecords << child;
        // With 7 children, indices 0 to 4 are records. With 2 or fewer the bound is zero or
        // negative and the loop does not run.
        for (int i = 0; i < m_versionRecords.size() - trailingChildren; ++i) {
            const QString version = text(m_versionRecords[i], "version");
            if (!m_versions.contains(version))
                m_versions.insert(version, text(m_versionRecords[i], "content"));
        }
    } else if (status == QLatin1String("400")) {
        report(QStringLiteral("当前版本已经是最新版本，不需要更新"), "white");
    }
}

void NetworkAssistant::selectVersion(const QString &version)
{
    // The old selection is dropped first, so each early return below leaves nothing selected and a
    // reason that startDownload can pass on.
    m_selected = false;
    m_selectionRefusal = noVersion;
    QDomElement chosen;
    for (int i = 0; i < m_versionRecords.size() - trailingChildren; ++i) {
        if (text(m_versionRecords[i], "version") == version)
            chosen = m_versionRecords[i];
    }
    if (chosen.isNull())
        return;
    bool sizeOk = false;
    const qint64 size = text(chosen, "file_size").toLongLong(&sizeOk);
    // A missing or non-numeric size ends here. This reason is not sent through workStatus; it
    // shows up only as the refusal of startDownload.
    if (!sizeOk) {
        m_selectionRefusal = QStringLiteral("固件大小无效");
        return;
    }
    // Exactly 4194304 bytes still pass; one more is refused. This is the announced size, while
    // limitSize watches the real transfer.
    if (size < 0 || size > packageLimit) {
        m_selectionRefusal = packageTooLarge;
        report(packageTooLarge, red);
        return;
    }
    const QString address = text(chosen, "update_file_url");
    // Parsed strictly, just as startDownload parses it again, so the address checked here is the
    // one requested later.
    if (!isServiceAddress(QUrl(address, QUrl::StrictMode))) {
        std::printf("[ERROR]Firmware address refused: %s\r\n", qPrintable(address));
        m_selectionRefusal = badAddress;
        report(badAddress, red);
        return;
    }
    QByteArray digest;
    if (!FirmwarePackage::parseDigest(text(chosen, "md5"), digest)) {
        m_selectionRefusal = QStringLiteral("固件校验码无效");
        report(m_selectionRefusal, red);
        return;
    }
    // The download data is stored only after all checks have passed; m_selected therefore implies
    // an accepted address and a parsed digest.
    m_downloadAddress = address;
    m_fileSize = size;
    m_expectedDigest = digest;
    m_selected = true;
    m_selectionRefusal.clear();
}

bool NetworkAssistant::startDownload(QString *refusal)
{
    QString reason;
    // Before the first selectVersion there is no stored reason, hence the fallback to noVersion.
    if (!m_selected)
        reason = m_selectionRefusal.isEmpty() ? noVersion : m_selectionRefusal;
    else if (!sendGet(QUrl(m_downloadAddress, QUrl::StrictMode)))
        reason = badAddress;
    // Setting m_mode is reached only with a request under way; after a refusal a later reply would
    // otherwise be taken for a package.
    if (!reason.isEmpty()) {
        if (refusal != nullptr)
            *refusal = reason;
        return false;
    }
    // The reply arrives through the event loop, after this.
    m_mode = DownloadMode;
    return true;
}

void NetworkAssistant::flashFirmware(const QByteArray &body)
{
    QDomDocument package;
    BoundedXml::Error error;
    FirmwarePackage::Images images;
    // The package limit applies here, not the smaller reply limit. The images are read only if the
    // XML parse succeeded.
    if (!BoundedXml::parse(body, {packageLimit, maxDepth}, package, error)
        || !FirmwarePackage::parse(package, images)) {
        std::printf("[WARN]Firmware package refused: %s\r\n", qPrintable(error.message));
        report(QStringLiteral("固件包格式错误"), red);
        return;
    }
    // `images` is local, so the pointer handed over is valid only during this call and an
    // installer must not keep it.
    if (m_installer(images.data()))
        report(QStringLiteral("更新节点成功"), "green");
    else
        report(QStringLiteral("更新节点失败"), red);
}

void NetworkAssistant::report(const QString &text, const char *colour)
{
    // The receiver gets a ready style sheet: "red" becomes "QTextBrowser#resultLabel {color:
    // red;}", which affects only the text browser of that object name.
    emit workStatus(text, QStringLiteral("QTextBrowser#resultLabel {color: %1;}").arg(QLatin1String(colour)));
}
