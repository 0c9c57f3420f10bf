#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class QMimeData;

// The drag record "kinematics/selItem": which sensor node, skeleton segment or joint of which
// suit a plot shows. The device tree and the joint tree write it, the plots read it. Its 42
// bytes are an exchange format (other programs may drop it too), so it crosses only through
// encode() and decode(), field by field in little-endian. Packed, its fields may sit unaligned:
// read and write them by value, never through a reference or a pointer.
#pragma pack(push, 1)
struct SelItem
{
    enum Kind : int32_t { NoSource = 0, SensorNode = 1, SkeletonSegment = 2, Joint = 3 };

    static constexpr const char *mimeType = "kinematics/selItem";
    static constexpr std::size_t Size = 42;
    static constexpr std::size_t NameSize = 32;

    int32_t kind = NoSource;
    uint8_t row = 0;    // node position, segment index or joint index
    uint8_t marker = 0; // 255 with a source, 0 without
    int32_t suitNumber = 0;
    char name[NameSize] = {}; // actor name in UTF-8, ended by a NUL or by the field's end

    // The record of a source as the trees write it: the name cut to at most 31 bytes, never
    // inside a character.
    static SelItem make(Kind kind, uint8_t row, int32_t suitNumber, const QString &actorName);

    QString actorName() const;
    QByteArray encode() const;
    // The 42 bytes as drag data under mimeType; the caller owns the result.
    QMimeData *toMimeData() const;

    // A record read from outside: refused (none, with the reason in `error`) when shorter than
    // 42 bytes, of an unknown kind, with a row outside its kind's name table, or with a suit
    // number outside the 24 bits a suit has. Bytes past the 42nd are not read.
    static std::optional<SelItem> decode(const QByteArray &bytes, QString *error = nullptr);
    // The number of names a kind's rows index: 17 node places, 23 segments, 22 joints.
    static int rowCount(int32_t kind);
};
#pragma pack(pop)

static_assert(sizeof(SelItem) == SelItem::Size);
static_assert(offsetof(SelItem, kind) == 0);
static_assert(offsetof(SelItem, row) == 4);
static_assert(offsetof(SelItem, marker) == 5);
static_assert(offsetof(SelItem, suitNumber) == 6);
static_assert(offsetof(SelItem, name) == 10);
