/*
 * Checks that the picture reader accepts pictures up to a limit on their pixel count and refuses
 * larger ones with a reason. Each test writes a generated black PNG to a temporary directory,
 * reads it back and expects either an image or an error, never both.
 */
#include "PngPicture.h"

#include "tools/face-probe/PictureReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A null path reports a file that could not be opened or written in full. The file is closed on
// return, so its bytes are there for the reader.
QString write(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

struct LimitCase
{
    const char *name;
    int width;
    int height;
    bool read;
};

class PictureSizeLimitTest : public ::testing::TestWithParam<LimitCase>
{
};

// The limit is 640 * 480 = 307200 pixels and counts the area, not the sides: 480 x 640 passes,
// while 641 x 480 = 307680 does not.
TEST_P(PictureSizeLimitTest, PicturesUpToTheLimitAreRead)
{
    QTemporaryDir dir;
    const QString path = write(dir, blackPng(GetParam().width, GetParam().height));
    ASSERT_FALSE(path.isEmpty());
    const PictureReader::Result result = PictureReader(640 * 480).read(path);
    EXPECT_EQ(!result.image.isNull(), GetParam().read) << result.error.toStdString();
    EXPECT_EQ(result.error.isEmpty(), GetParam().read);
    if (GetParam().read)
        EXPECT_EQ(result.image.size(), QSize(GetParam().width, GetParam().height));
    else
        EXPECT_TRUE(result.error.contains(QStringLiteral("pixels"))) << result.error.toStdString();
}

// The case names become part of the test names, so they have to be unique and without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(FaceProbe, PictureSizeLimitTest,
                         ::testing::Values(LimitCase{"AtTheLimit", 640, 480, true},
                                           LimitCase{"SameAreaOtherShape", 480, 640, true},
                                           LimitCase{"OneRowMore", 640, 481, false},
                                           LimitCase{"OneColumnMore", 641, 480, false},
                                           LimitCase{"Huge", 20000, 20000, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The size is the header's: a picture beyond the limit is refused before its pixels are decoded,
// so what follows the header does not matter.
TEST(PictureReader, TooLargeIsRefusedFromTheHeaderAlone)
{
    QTemporaryDir dir;
    // Only 16 bytes of compressed pixels remain, yet the error has to name the full size.
    const QString path = write(dir, blackPng(20000, 20000, 16));
    const PictureReader::Result result = PictureReader().read(path);
    EXPECT_TRUE(result.image.isNull());
    EXPECT_TRUE(result.error.contains(QStringLiteral("20000 x 20000"))) << result.error.toStdString();
}

} // namespace
