#pragma once

#include "device/FirmwareInfo.h"

#include <QByteArray>
#include <QString>

#include <array>

class QDomDocument;

// A node firmware package as the update service sends it: root "file" holding the images
// "mcuimg1" and "slave", each with the texts "size", "md5" and "data".
namespace FirmwarePackage {

// The two images the USB library receives: "mcuimg1", then "slave".
using Images = std::array<FirmwareInfo, 2>;

// Fills the images from the package; a missing image or field gives empty texts. False only
// for an empty document.
[[nodiscard]] bool parse(const QDomDocument &package, Images &images);

// The 16 bytes of an MD5 digest written as exactly 32 hexadecimal digits. A digest of zeros
// is refused too: it names no package.
[[nodiscard]] bool parseDigest(const QString &text, QByteArray &digest);

// Whether the MD5 digest of `body` is `digest`.
bool digestMatches(const QByteArray &body, const QByteArray &digest);

} // namespace FirmwarePackage
