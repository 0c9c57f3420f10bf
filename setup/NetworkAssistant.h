#pragma once

#include "device/FirmwareInfo.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;

// The client of the update service for node firmware: asks which firmware versions exist for
// a suit's nodes, keeps them with their descriptions, downloads the package of a chosen
// version, checks its MD5 digest and hands its images to the USB library. The service's host
// is the setting "Update/Host" of "config.ini"; without it the update check is off. GUI thread.
class NetworkAssistant : public QObject
{
    Q_OBJECT
public:
    enum Mode { QueryMode = 0, DownloadMode = 1 };
    // Bodies above these sizes are refused while they arrive.
    static constexpr qint64 replyLimit = 256 * 1024;
    static constexpr qint64 packageLimit = 4 * 1024 * 1024;
    // Installs the images of a package on the nodes; true on success.
    using Installer = std::function<bool(const FirmwareInfo *images)>;

    explicit NetworkAssistant(QObject *parent = nullptr);

    // Asks the service for the versions newer than `version` (mode 0). Nothing is sent while
    // the update check is off.
    void queryVersions(const QString &product, const QString &category, const QString &version,
                       const QString &setNumber);
    // Chooses the package of a version from the last reply. Selected only with a whole-number
    // size within the package limit, a 32-digit digest and an http or https address on the
    // update host.
    void selectVersion(const QString &version);
    // Downloads the selected package (mode 1). False, with nothing sent and the mode as it was,
    // when nothing is selected or the update check is off; `refusal` then says why.
    [[nodiscard]] bool startDownload(QString *refusal = nullptr);
    // A GET of `address` with a network manager of its own; false, sending nothing, for an
    // address that is not http or https on the update host.
    bool sendGet(const QUrl &address);
    // Whether the last selectVersion chose a package, which startDownload then fetches.
    bool hasSelection() const { return m_selected; }
    // While on, a reply listing newer versions only signals newVersion: the versions are not kept.
    void setCheckOnly(bool on) { m_checkOnly = on; }
    bool isCheckOnly() const { return m_checkOnly; }
    QMap<QString, QString> versionList() const { return m_versions; }
    // Replaces the USB library's installer (tests).
    void setInstaller(Installer install) { m_installer = std::move(install); }

    // "product_name=..&soft_cat_name=..&version=..&sid=..&lately=5".
    static QString buildUpdateQuery(const QString &product, const QString &category, const QString &version,
                                    const QString &setNumber);
    // "http://<Update/Host>/index/index/index/?"; empty while the update check is off.
    static QUrl serviceAddress();
    static bool isServiceAddress(const QUrl &address);

    int m_mode = QueryMode;
    QString m_downloadAddress;
    qint64 m_fileSize = 0;
    QByteArray m_expectedDigest;

signals:
    void newVersion();
    void workStatus(const QString &res, const QString &showStyleSheet);

public slots:
    void onReplyFinished(QNetworkReply *reply);

private:
    void parseVersionReply(const QByteArray &body);
    void flashFirmware(const QByteArray &body);
    void limitSize(QNetworkReply *reply, qint64 received, qint64 total);
    void report(const QString &text, const char *colour);

    QDomDocument m_reply;                // the last version reply, holding the records below
    QList<QDomElement> m_versionRecords; // its root's children; the last two are no records
    QMap<QString, QString> m_versions;   // version text -> description
    QString m_selectionRefusal;          // why the last selection selected nothing
    bool m_checkOnly = false;
    bool m_selected = false;
    Installer m_installer;
};
