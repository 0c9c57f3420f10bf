// The committed pictures are exactly what tools/run-images draws.
#include "LoadingAnimation.h"
#include "RunImage.h"
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Tail of the failure messages, naming the command that redraws the files.
const char *const regenerate = "stale: run cmake --build build --target regenerate_images";

// Reads from the source tree, not from the staged copy, so that the files under version control
// are the ones compared.
QString committed(const QString &path)
{
    return testpaths::sourceDir() + "/resources/" + path;
}

TEST(RunImages, CommittedPicturesMatchTheGenerator)
{
    for (const runimages::RunImage &image : runimages::runImages()) {
        const QImage drawn = runimages::render(image);
        // The format a PNG loads in depends on the file, so it is brought to ARGB32 before the
        // exact comparison. Converting a null image gives a null image, so a missing file still
        // reaches the assertion below.
        const QImage stored = QImage(committed(image.path)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(stored.isNull()) << image.path.toStdString() << " is missing";
        EXPECT_TRUE(stored == drawn) << image.path.toStdString() << " is " << regenerate;
    }
}

TEST(RunImages, CommittedWaitAnimationMatchesTheGenerator)
{
    QFile file(committed("Resources/Images/loading.gif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares bytes, not pixels: a change in the encoder alone also makes the file stale.
    EXPECT_TRUE(file.readAll() == gif::encode(runimages::loadingAnimation())) << "loading.gif is " << regenerate;
}

TEST(RunImages, EveryCommittedPictureComesFromTheGenerator)
{
    QSet<QString> generated;
    for (const runimages::RunImage &image : runimages::runImages()) {
        // With two entries for one path, the later drawing would overwrite the earlier one.
        EXPECT_FALSE(generated.contains(image.path)) << image.path.toStdString() << " is drawn twice";
        generated.insert(image.path);
    }
    const QString root = testpaths::sourceDir() + "/resources/";
    QDirIterator it(root + "Resources", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Cuts the root off, slash included, to leave a path such as "Resources/Images/open.png",
        // the form the generator's list uses.
        const QString path = it.next().mid(root.size());
        EXPECT_TRUE(generated.contains(path)) << path.toStdString() << " has no generator";
    }
}

} // namespace
