// Our GIF writer read back by Qt's own GIF reader.
#include "GifEncoder.h"
#include "LoadingAnimation.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

// Frames of `count` colours over a `size` canvas; `noise` scatters the indices so that the LZW
// table fills and starts again several times.
gif::Animation pattern(QSize size, int colours, int frames, bool noise, int transparent)
{
    // Palette entries must be distinct, or a wrong index could read back as the right colour. Blue
    // alone, 255 - i, sees to that for up to 256 entries; entry 1, for example, is (37, 91, 254).
    gif::Animation animation;
    for (int i = 0; i < colours; ++i)
        animation.palette.append(qRgb(i * 37 % 256, i * 91 % 256, 255 - i));
    // With -1 no index matches, so the whole picture stays opaque.
    animation.transparentIndex = transparent;
    animation.delayCentiseconds = 7;
    // The fixed seed makes each run encode the same noise. It is not reset between frames, so
    // their noise differs.
    quint32 seed = 12345;
    for (int f = 0; f < frames; ++f) {
        QImage frame(size, QImage::Format_Indexed8);
        frame.setColorTable(animation.palette);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                // The noise comes from the generator's upper bits, as its low bits repeat after
                // short periods. Otherwise the picture is blocks 3 wide and 2 high that move on by
                // one colour each frame: with 16 colours, pixel (7, 5) of frame 1 gets 2 + 2 + 1 =
                // 5.
                const int index = noise ? int((seed >> 16) % quint32(colours)) : (x / 3 + y / 2 + f) % colours;
                frame.scanLine(y)[x] = uchar(index);
            }
        }
        animation.frames.append(frame);
    }
    return animation;
}

// Looks the colours up by hand, independently of the reader. Transparent pixels become all zero,
// the value the test recognises by its alpha.
QImage expectedFrame(const gif::Animation &animation, const QImage &frame)
{
    QImage argb(frame.size(), QImage::Format_ARGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const int index = frame.constScanLine(y)[x];
            argb.setPixel(x, y, index == animation.transparentIndex ? qRgba(0, 0, 0, 0) : animation.palette.at(index));
        }
    return argb;
}

struct Case
{
    // Also becomes the test's name suffix, so it must be unique and free of spaces and
    // punctuation.
    const char *name;
    gif::Animation animation;
};

// Found by GoogleTest through the argument's namespace; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class GifRoundTrip : public ::testing::TestWithParam<Case>
{
};

TEST_P(GifRoundTrip, QtReadsBackEveryFrame)
{
    const gif::Animation &animation = GetParam().animation;
    QByteArray bytes = gif::encode(animation);
    // The buffer refers to `bytes` and the reader to the buffer, so both have to outlive the
    // reader.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.imageCount(), animation.frames.size());
    // Qt reports an endless animation as -1.
    EXPECT_EQ(reader.loopCount(), -1) << "loops for ever";
    for (const QImage &frame : animation.frames) {
        const QImage read = reader.read();
        ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
        // GIF counts in hundredths of a second and Qt in milliseconds: 7 must come back as 70.
        EXPECT_EQ(reader.nextImageDelay(), animation.delayCentiseconds * 10);
        const QImage got = read.convertToFormat(QImage::Format_ARGB32);
        const QImage want = expectedFrame(animation, frame);
        // Qt's reader leaves the colour of transparent pixels open: compare them by alpha only.
        for (int y = 0; y < want.height(); ++y) {
            for (int x = 0; x < want.width(); ++x) {
                const QRgb w = want.pixel(x, y);
                const QRgb g = got.pixel(x, y);
                ASSERT_EQ(qAlpha(w) == 0 ? qAlpha(g) : g, qAlpha(w) == 0 ? 0u : w) << x << "," << y;
            }
        }
    }
}

// Widths such as 7 and 257 are no multiple of 4, so QImage pads their rows and the padding must
// stay out of the stream. GIF code tables end at 4096 entries, which 60000 pixels of noise overrun
// many times. Five colours do not fill a power of two, the only palette sizes GIF can state.
INSTANTIATE_TEST_SUITE_P(Table, GifRoundTrip,
                         ::testing::Values(Case{"OnePixel", pattern({1, 1}, 2, 1, false, -1)},
                                           Case{"TwoColoursOddWidth", pattern({7, 3}, 2, 2, false, -1)},
                                           Case{"SixteenColoursWithTransparency", pattern({64, 48}, 16, 3, false, 0)},
                                           Case{"NoiseRestartsTheTable", pattern({300, 200}, 256, 2, true, -1)},
                                           Case{"SmallPaletteNoise", pattern({257, 129}, 5, 2, true, 4)},
                                           Case{"WaitAnimation", runimages::loadingAnimation()}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
