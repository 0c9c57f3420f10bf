// The pictures, texts and guide the program reads from its run tree, as staged in build/run.
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QMovie>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Every picture the forms, docks and pages name under "Resources/Images/".
const char *const namedImages[] = {"StrivoraLogo.png",
                                   "softwareName.png",
                                   "open.png",
                                   "copy.png",
                                   "paste.png",
                                   "save.png",
                                   "chargeLinked.png",
                                   "chargeNotLinked.png",
                                   "routerLinked.png",
                                   "routerNotLinked.png",
                                   "rotate.png",
                                   "translate.png",
                                   "scale.png",
                                   "sceneFollowing.png",
                                   "record.png",
                                   "stopRecord.png",
                                   "loop.png",
                                   "stopLoop.png",
                                   "leftMax.png",
                                   "toLeft.png",
                                   "left.png",
                                   "pause.png",
                                   "right.png",
                                   "toRight.png",
                                   "rightMax.png",
                                   "left_lArrow.png",
                                   "right_lArrow.png",
                                   "play.png",
                                   "stop.png",
                                   "delete.png",
                                   "addToList.png",
                                   "takeFromList.png",
                                   "rename.png",
                                   "refresh.png",
                                   "nodeLinked.png",
                                   "nodeNotLinked.png",
                                   "inMagnetic.png",
                                   "notInMagnetic.png",
                                   "actor1.png",
                                   "actor2.png",
                                   "actor3.png",
                                   "actor4.png",
                                   "actor5.png",
                                   "warning.png",
                                   "welcome.png",
                                   "nodeLinked_Notice.png",
                                   "NodeCalibration_Notice.png",
                                   "pose1.png",
                                   "pose2.png",
                                   "pose3.png"};

TEST(RunTreeFiles, EveryNamedPictureIsStagedAndLoads)
{
    // The list is checked against the staged folder, so a picture that exists in the sources but
    // was not staged fails as well.
    const QDir images(testpaths::runDir() + "/Resources/Images");
    for (const char *name : namedImages) {
        QImageReader reader(images.filePath(name));
        const QImage image = reader.read();
        // An expectation rather than an assertion, so one run names every picture that fails to
        // load.
        EXPECT_FALSE(image.isNull()) << name << ": " << reader.errorString().toStdString();
    }
}

TEST(RunTreeFiles, WaitAnimationPlays)
{
    QMovie movie(testpaths::runDir() + "/Resources/Images/loading.gif");
    ASSERT_TRUE(movie.isValid());
    // Also keeps the loop below from passing without decoding anything.
    EXPECT_GT(movie.frameCount(), 1);
    // Steps through the whole animation, since a valid header says nothing about later frames. The
    // first frame that fails to decode ends the test with its number.
    for (int frame = 0; frame < movie.frameCount(); ++frame)
        ASSERT_TRUE(movie.jumpToNextFrame()) << frame;
    // The movie now stands on the last frame the loop reached, so this is the size of a decoded
    // image and not just of the header.
    EXPECT_EQ(movie.currentImage().size(), QSize(100, 100)) << "the wait dialog shows it in a 100 x 100 label";
}

TEST(RunTreeFiles, FormIconsAreCompiledIn)
{
    // Paths starting with ":/" come from Qt's resource system inside the executable, so the run
    // tree plays no part here. They only load if the resources are linked into the test.
    for (const char *path :
         {":/images/Resources/Images/open.png", ":/images/Resources/Images/copy.png",
          ":/images/Resources/Images/paste.png", ":/images/Resources/Images/save.png", ":/Icons/USBRed"})
        EXPECT_FALSE(QImage(path).isNull()) << path;
}

TEST(RunTreeFiles, ReadmeIsPlainTextInTheLocalCodePage)
{
    QFile file(testpaths::runDir() + "/readme.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The About dialog decodes it with the local 8-bit code page, which is UTF-8 here.
    const QString text = QString::fromLocal8Bit(file.readAll());
    // Looks for a known phrase, since text decoded with the wrong code page can still be valid
    // characters.
    EXPECT_TRUE(text.contains(QString::fromUtf8("惯性动作捕捉工作室")));
    // Bytes that are not valid UTF-8 decode to the replacement character, so finding one means the
    // file was saved in another encoding.
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    // Qt guesses this from tags near the start of the text, so even a plain text can be taken for
    // HTML if it opens with something like a tag.
    EXPECT_FALSE(Qt::mightBeRichText(text)) << "the text edit would lay it out as HTML";
}

TEST(RunTreeFiles, GuideLinksResolve)
{
    // Links in the guide are relative to this folder, so targets are looked up from here and not
    // from the working directory.
    const QDir help(testpaths::runDir() + "/help");
    QFile file(help.filePath("index.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(html.contains(QChar::ReplacementCharacter));
    // The test decodes as UTF-8 by itself, but a browser needs the declaration to do the same.
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));

    // All ids are gathered before any link is checked, because a link may point to a section
    // further down the page.
    QSet<QString> ids;
    // The leading space keeps out attributes that merely end in "id", such as "data-id". The raw
    // string needs its own delimiter because the pattern contains a closing bracket followed by a
    // quote.
    auto idMatches = QRegularExpression(R"re( id="([^"]+)")re").globalMatch(html);
    while (idMatches.hasNext())
        ids.insert(idMatches.next().captured(1));
    int links = 0;
    // The href/src group does not capture, so the target is capture 1.
    auto linkMatches = QRegularExpression(R"re((?:href|src)="([^"]+)")re").globalMatch(html);
    while (linkMatches.hasNext()) {
        const QString target = linkMatches.next().captured(1);
        ++links;
        // A target such as "#setup" must match the id "setup" on this page. Any other is taken
        // whole as a file path under the help folder, so a web address or a file name with a
        // fragment would fail.
        if (target.startsWith('#'))
            EXPECT_TRUE(ids.contains(target.mid(1))) << target.toStdString();
        else
            EXPECT_TRUE(QFile::exists(help.filePath(target))) << target.toStdString();
    }
    // Without a lower bound, a page whose links the pattern no longer matches would pass
    // unchecked.
    EXPECT_GE(links, 8);
}

} // namespace
