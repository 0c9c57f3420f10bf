/*
 * Builds a one-bit black PNG in memory: the signature, then the header, pixel and end chunks. zlib
 * packs the pixels and computes each chunk's checksum.
 */
#include "PngPicture.h"

#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace {

// PNG stores its numbers with the highest byte first, whatever the machine's own order.
void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendBigEndian(out, quint32(data.size()));
    // The checksum covers type and data, the length before it the data alone.
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    appendBigEndian(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
}

} // namespace

QByteArray blackPng(int width, int height, int cutAfter)
{
    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    header.append(char(1));    // bit depth
    header.append(char(0));    // grey
    header.append(3, char(0)); // deflate, adaptive filters, not interlaced

    // Every row: filter "none", then its bits, all 0.
    const size_t rawSize = size_t(height) * (1 + (size_t(width) + 7) / 8);
    // A row of 641 pixels takes 1 + 81 bytes.
    std::vector<Bytef> raw(rawSize, 0);
    uLongf packedSize = compressBound(uLong(rawSize));
    QByteArray packed(int(packedSize), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, raw.data(), uLong(rawSize), Z_BEST_COMPRESSION);
    // compress2() has replaced the upper bound in packedSize by the real length.
    packed.truncate(int(packedSize));
    if (cutAfter > 0)
        packed.truncate(cutAfter);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    // Cut before the chunk is made, so length and checksum still fit the shortened data.
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", QByteArray());
    return png;
}
