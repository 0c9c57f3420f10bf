/*
 * Converts a plot source to and from a fixed 42-byte record. Outgoing data passes through make,
 * encode and toMimeData; incoming bytes pass through decode, which copies the fields and then
 * checks kind, row and suit number before it returns a record. Both directions take their
 * positions from offsetof, so the struct's layout is the wire format.
 */
#include "setup/SelItem.h"

#include "actor/NameTables.h"

#include <QMimeData>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// A suit number is bits 8 to 31 of a sensor frame's package word.
constexpr int32_t MaxSuitNumber = 0xFFFFFF;

} // namespace

// Without a source, row and marker keep their 0 whatever row was passed. The suit number is stored
// unchecked; decode is where its range is tested.
SelItem SelItem::make(Kind kind, uint8_t row, int32_t suitNumber, const QString &actorName)
{
    SelItem item;
    item.kind = kind;
    if (kind != NoSource) {
        item.row = row;
        item.marker = 255;
    }
    item.suitNumber = suitNumber;
    const QByteArray utf8 = actorName.toUtf8();
    // Eleven three-byte characters make 33 bytes: the limit of 31 falls inside the last one, the
    // loop steps back to 30, and ten whole characters remain. The rest of the field is already
    // zero, which ends the name.
    int length = std::min(utf8.size(), int(NameSize) - 1);
    // Back off continuation bytes so that no character is cut in two.
    while (length < utf8.size() && length > 0 && (uchar(utf8[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(item.name, utf8.constData(), std::size_t(length));
    return item;
}

QString SelItem::actorName() const
{
    // A decoded name may fill all 32 bytes without a NUL, so the search for its end is bounded.
    return QString::fromUtf8(name, int(strnlen(name, NameSize)));
}

QByteArray SelItem::encode() const
{
    QByteArray bytes(int(Size), '\0');
    uchar *out = reinterpret_cast<uchar *>(bytes.data());
    // The byte order is fixed here so that it does not depend on the machine: suit 1 becomes 01 00
    // 00 00 at bytes 6 to 9.
    qToLittleEndian<qint32>(kind, out + offsetof(SelItem, kind));
    out[offsetof(SelItem, row)] = row;
    out[offsetof(SelItem, marker)] = marker;
    qToLittleEndian<qint32>(suitNumber, out + offsetof(SelItem, suitNumber));
    std::memcpy(out + offsetof(SelItem, name), name, NameSize);
    return bytes;
}

QMimeData *SelItem::toMimeData() const
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(mimeType), encode());
    return data;
}

std::optional<SelItem> SelItem::decode(const QByteArray &bytes, QString *error)
{
    auto refuse = [error](const QString &reason) -> std::optional<SelItem> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (bytes.size() < int(Size))
        return refuse(QStringLiteral("truncated: %1 of %2 bytes").arg(bytes.size()).arg(Size));

    const uchar *in = reinterpret_cast<const uchar *>(bytes.constData());
    SelItem item;
    item.kind = qFromLittleEndian<qint32>(in + offsetof(SelItem, kind));
    item.row = in[offsetof(SelItem, row)];
    item.marker = in[offsetof(SelItem, marker)];
    item.suitNumber = qFromLittleEndian<qint32>(in + offsetof(SelItem, suitNumber));
    std::memcpy(item.name, in + offsetof(SelItem, name), NameSize);

    // The kind is checked before the row because rowCount gives 0 for a kind it does not know.
    if (item.kind < NoSource || item.kind > Joint)
        return refuse(QStringLiteral("unknown kind %1").arg(item.kind));
    // A record without a source has no rows, so its row is not tested. With 17 node places, row 16
    // passes and row 17 is refused.
    if (item.kind != NoSource && item.row >= rowCount(item.kind))
        return refuse(QStringLiteral("row %1 outside the %2 rows of kind %3")
                          .arg(item.row)
                          .arg(rowCount(item.kind))
                          .arg(item.kind));
    if (item.suitNumber < 0 || item.suitNumber > MaxSuitNumber)
        return refuse(QStringLiteral("suit number %1 out of range").arg(item.suitNumber));
    return item;
}

int SelItem::rowCount(int32_t kind)
{
    switch (kind) {
    case SensorNode:
        return int(names::sensorPlaceNames.size());
    case SkeletonSegment:
        return int(names::segmentDisplayNames.size());
    case Joint:
        return int(names::jointNames.size());
    default:
        return 0;
    }
}
