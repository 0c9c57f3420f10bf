/*
 * Runs the face probe as a separate process on pictures in a temporary directory and checks its
 * exit code, its JSON lines and its error output. The fixture's helpers write whole, cut or
 * meaningless files, and probe() passes their paths on and parses one JSON object per line. The
 * lines are matched to the pictures by position, so the tests check their number before they index
 * them. Tests that search for faces first require the landmark model.
 */
#include "DistantFaces.h"
#include "LandmarkModel.h"
#include "PngPicture.h"

#include "facetrack/camera/SyntheticFaceSession.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <iterator>

namespace {

// The exit code stays -1 and the lines stay empty when the program does not start or finish, so
// such a run cannot match an expected code of 1 or 2.
struct ProbeRun
{
    int exitCode = -1;
    QList<QJsonObject> lines;
    QString errors;
};

ProbeRun probe(const QStringList &arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("FACE_PROBE"), arguments);
    ProbeRun run;
    // Also false when the program could not be started. On a timeout, the destructor of QProcess
    // kills it.
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitCode();
    // The newline at the end leaves an empty last piece, which is skipped. A line that is not JSON
    // becomes an empty object: it still counts, and the checks of its fields fail.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            run.lines << QJsonDocument::fromJson(line).object();
    }
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class FaceProbeTest : public ::testing::Test
{
protected:
    // QImage takes the file format from the suffix of `name`.
    QString save(const QImage &image, const char *name)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString write(const QByteArray &bytes, const char *name)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }

    // Encodes in memory, so that a test can cut the bytes before it writes them.
    static QByteArray encoded(const QImage &image, const char *format)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format));
        return buffer.data();
    }

    // The four numbers are x, y, width and height. A missing or malformed box gives an empty
    // rectangle.
    static QRect boxOf(const QJsonObject &line)
    {
        const QJsonArray box = line.value("box").toArray();
        if (box.size() != 4)
            return {};
        return QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    }

    QTemporaryDir m_dir;
};

TEST_F(FaceProbeTest, PrintsOneLinePerPictureWithWhatItFound)
{
    REQUIRE_LANDMARK_MODEL();
    QImage wall(640, 480, QImage::Format_RGB32);
    wall.fill(QColor(40, 44, 52));
    const QString empty = save(wall, "wall.png");
    const QString face = save(SyntheticFaceSession::pictureAt(0), "face.png");
    const std::vector<DistantFaces::Face> group = DistantFaces::group();
    const QString groupPhoto = save(DistantFaces::picture(group), "group.png");
    const QString notAPicture = write("no pixels here", "notes.txt");

    const ProbeRun run = probe({empty, face, groupPhoto, notAPicture});
    EXPECT_EQ(run.exitCode, 1) << "a picture could not be read";
    ASSERT_EQ(run.lines.size(), 4) << run.errors.toStdString();

    EXPECT_EQ(run.lines[0].value("image").toString(), empty);
    // The default of -1 matters: without it a missing "faces" would read as 0 and pass. The same
    // holds for "outside" and "ms" below.
    EXPECT_EQ(run.lines[0].value("faces").toInt(-1), 0);
    EXPECT_FALSE(run.lines[0].contains("box"));
    EXPECT_GE(run.lines[0].value("ms").toDouble(-1), 0);

    const QJsonObject found = run.lines[1];
    EXPECT_EQ(found.value("faces").toInt(), 1);
    // Only the centre of the found box has to lie in the true one, as a detector draws its box
    // with other margins. Landmarks may lie up to 4 pixels outside.
    const QRect truth = *SyntheticFaceSession::truthAt(0).boundingRect;
    EXPECT_TRUE(truth.contains(boxOf(found).center()));
    const QJsonArray landmarks = found.value("landmarks").toArray();
    ASSERT_EQ(landmarks.size(), 68);
    for (const QJsonValue &point : landmarks)
        EXPECT_TRUE(truth.adjusted(-4, -4, 4, 4).contains(point.toArray()[0].toInt(), point.toArray()[1].toInt()));
    EXPECT_EQ(found.value("outside").toInt(-1), 0);
    EXPECT_TRUE(found.value("pose").toObject().contains("yaw"));
    EXPECT_GT(found.value("ms").toDouble(), 0);

    // Every face of a group is counted; the box and landmarks are the largest one's.
    EXPECT_EQ(run.lines[2].value("faces").toInt(), 6);
    EXPECT_TRUE(DistantFaces::box(group[DistantFaces::kLargestInGroup]).contains(boxOf(run.lines[2]).center()));
    EXPECT_EQ(run.lines[2].value("landmarks").toArray().size(), 68);

    EXPECT_EQ(run.lines[3].value("image").toString(), notAPicture);
    EXPECT_TRUE(run.lines[3].contains("error"));
}

// A cut-off picture decodes to what was there plus filling, and a huge one would take gigabytes:
// each gets its reason instead of a search, and the next picture is still searched.
TEST_F(FaceProbeTest, RefusesDamagedAndHugePicturesAndGoesOn)
{
    REQUIRE_LANDMARK_MODEL();
    const QByteArray jpeg = encoded(SyntheticFaceSession::pictureAt(0), "JPG");
    const QByteArray png = encoded(SyntheticFaceSession::pictureAt(0), "PNG");
    // The cuts keep 60 or 10 percent of the encoded bytes, while huge.png is a complete picture
    // that is refused for its size.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *error;
    } refused[] = {
        {"jpeg-cut-in-its-pixels.jpg", jpeg.left(jpeg.size() * 6 / 10), "damaged picture"},
        {"jpeg-cut-early.jpg", jpeg.left(jpeg.size() / 10), "damaged picture"},
        {"png-cut-in-its-pixels.png", png.left(png.size() * 6 / 10), "cannot read the picture"},
        {"huge.png", blackPng(20000, 20000), "20000 x 20000"},
    };
    QStringList pictures;
    for (const auto &picture : refused)
        pictures << write(picture.bytes, picture.name);
    // A good picture comes last, so its face is found only if the probe went on after all the
    // refusals.
    pictures << save(SyntheticFaceSession::pictureAt(0), "face.png");

    const ProbeRun run = probe(pictures);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.lines.size(), pictures.size()) << run.errors.toStdString();
    for (size_t i = 0; i < std::size(refused); ++i) {
        const QJsonObject &line = run.lines[int(i)];
        EXPECT_EQ(line.value("image").toString(), pictures[int(i)]);
        EXPECT_TRUE(line.value("error").toString().contains(QLatin1String(refused[i].error)))
            << refused[i].name << ": " << line.value("error").toString().toStdString();
        EXPECT_FALSE(line.contains("faces")) << refused[i].name;
    }
    EXPECT_EQ(run.lines.last().value("faces").toInt(), 1);
}

// Needs no landmark model: the first run names one that does not exist, the second has no
// pictures. The codes differ, 1 for the missing model and 2 for the missing arguments.
TEST_F(FaceProbeTest, EndsWithAReasonWithoutModelOrPictures)
{
    const ProbeRun noModel =
        probe({QStringLiteral("--model"), QStringLiteral("/nonexistent/model.dat"), QStringLiteral("x.png")});
    EXPECT_EQ(noModel.exitCode, 1);
    EXPECT_TRUE(noModel.lines.isEmpty());
    EXPECT_TRUE(noModel.errors.contains(QStringLiteral("libdlib-data"))) << noModel.errors.toStdString();

    const ProbeRun nothing = probe({});
    EXPECT_EQ(nothing.exitCode, 2);
}

} // namespace
