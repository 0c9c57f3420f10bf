#include "GifEncoder.h"

#include <QHash>

namespace gif {

namespace {

void put16(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Packs variable-width codes least significant bit first, into sub-blocks of up to 255 bytes.
class CodeStream
{
public:
    explicit CodeStream(QByteArray &out) : out(out) {}

    void write(int code, int width)
    {
        bits |= quint32(code) << count;
        count += width;
        while (count >= 8) {
            pushByte(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    }

    void finish()
    {
        if (count > 0)
            pushByte(char(bits & 0xff));
        flushBlock();
        out.append(char(0));
    }

private:
    void pushByte(char byte)
    {
        block.append(byte);
        if (block.size() == 255)
            flushBlock();
    }

    void flushBlock()
    {
        if (block.isEmpty())
            return;
        out.append(char(block.size()));
        out.append(block);
        block.clear();
    }

    QByteArray &out;
    QByteArray block;
    quint32 bits = 0;
    int count = 0;
};

// LZW as GIF defines it: the code width grows when the next code needs another bit, and the
// table starts again with a clear code once code 4095 is taken.
void compress(QByteArray &out, const QImage &frame, int minCodeSize)
{
    out.append(char(minCodeSize));
    CodeStream stream(out);
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    QHash<quint32, int> table;
    int width = minCodeSize + 1;
    int lastCode = endCode;
    stream.write(clearCode, width);

    int prefix = -1;
    for (int y = 0; y < frame.height(); ++y) {
        const uchar *row = frame.constScanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            const int pixel = row[x];
            if (prefix < 0) {
                prefix = pixel;
                continue;
            }
            const quint32 key = quint32(prefix) << 8 | quint32(pixel);
            const auto found = table.constFind(key);
            if (found != table.constEnd()) {
                prefix = found.value();
                continue;
            }
            stream.write(prefix, width);
            table.insert(key, ++lastCode);
            if (lastCode >= (1 << width) && width < 12)
                ++width;
            if (lastCode == 4095) {
                stream.write(clearCode, width);
                table.clear();
                width = minCodeSize + 1;
                lastCode = endCode;
            }
            prefix = pixel;
        }
    }
    if (prefix >= 0)
        stream.write(prefix, width);
    stream.write(endCode, width);
    stream.finish();
}

} // namespace

QByteArray encode(const Animation &animation)
{
    QByteArray out("GIF89a");
    const QSize size = animation.frames.isEmpty() ? QSize(1, 1) : animation.frames.first().size();
    put16(out, size.width());
    put16(out, size.height());

    // The global colour table holds 2^(n + 1) entries, at least 4 so that LZW starts at 2 bits.
    int n = 1;
    while ((2 << n) < animation.palette.size())
        ++n;
    out.append(char(0x80 | 0x70 | n));
    out.append(char(0)); // background colour index
    out.append(char(0)); // no pixel aspect ratio
    for (int i = 0; i < (2 << n); ++i) {
        const QRgb colour = i < animation.palette.size() ? animation.palette.at(i) : 0;
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }

    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    put16(out, 0); // loop for ever
    out.append(char(0));

    const bool transparent = animation.transparentIndex >= 0;
    for (const QImage &frame : animation.frames) {
        out.append("\x21\xf9\x04", 3);
        out.append(char(2 << 2 | (transparent ? 1 : 0))); // restore to background after the frame
        put16(out, animation.delayCentiseconds);
        out.append(char(transparent ? animation.transparentIndex : 0));
        out.append(char(0));

        out.append(char(0x2c));
        put16(out, 0);
        put16(out, 0);
        put16(out, frame.width());
        put16(out, frame.height());
        out.append(char(0)); // no local colour table, not interlaced
        compress(out, frame, n + 1);
    }
    out.append(char(0x3b));
    return out;
}

} // namespace gif
