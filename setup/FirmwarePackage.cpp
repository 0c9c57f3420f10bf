/*
 * Turns a package's XML into image records and checks a body against an MD5 digest. parseDigest
 * makes the raw bytes that digestMatches compares.
 */
#include "setup/FirmwarePackage.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QRegularExpression>

namespace FirmwarePackage {

namespace {

FirmwareInfo readImage(const QDomElement &image)
{
    const auto text = [&](const char *name) { return image.firstChildElement(QLatin1String(name)).text(); };
    return {text("md5"), text("data"), text("size")};
}

} // namespace

bool parse(const QDomDocument &package, Images &images)
{
    if (package.isNull() || package.documentElement().isNull())
        return false;
    // With another root tag a null element is searched instead, so both images end up empty and
    // the result is still true.
    const QDomElement root =
        package.documentElement().tagName() == QLatin1String("file") ? package.documentElement() : QDomElement();
    // The images are named "mcuimg1", "servicepack" and "slave"; the nodes take the first
    // and the last.
    images[0] = readImage(root.firstChildElement(QStringLiteral("mcuimg1")));
    images[1] = readImage(root.firstChildElement(QStringLiteral("slave")));
    return true;
}

bool parseDigest(const QString &text, QByteArray &digest)
{
    static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    // Checked before decoding because fromHex skips characters that are not hexadecimal. On
    // failure the caller's digest keeps its old value.
    if (!hex32.match(text).hasMatch())
        return false;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    if (bytes.count('\0') == bytes.size())
        return false;
    digest = bytes;
    return true;
}

bool digestMatches(const QByteArray &body, const QByteArray &digest)
{
    // A digest of another length, such as one never filled in, fails without hashing the body.
    return digest.size() == 16 && QCryptographicHash::hash(body, QCryptographicHash::Md5) == digest;
}

} // namespace FirmwarePackage
