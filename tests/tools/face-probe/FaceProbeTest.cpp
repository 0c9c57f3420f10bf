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

namespace {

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
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitCode();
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

    QTemporaryDir m_dir;
};

TEST_F(FaceProbeTest, PrintsOneLinePerPictureWithWhatItFound)
{
    REQUIRE_LANDMARK_MODEL();
    QImage wall(640, 480, QImage::Format_RGB32);
    wall.fill(QColor(40, 44, 52));
    const QString empty = save(wall, "wall.png");
    const QString face = save(SyntheticFaceSession::pictureAt(0), "face.png");
    const QString notAPicture = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile notes(notAPicture);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("no pixels here");
    notes.close();

    const ProbeRun run = probe({empty, face, notAPicture});
    EXPECT_EQ(run.exitCode, 1) << "a picture could not be read";
    ASSERT_EQ(run.lines.size(), 3) << run.errors.toStdString();

    EXPECT_EQ(run.lines[0].value("image").toString(), empty);
    EXPECT_EQ(run.lines[0].value("faces").toInt(-1), 0);
    EXPECT_FALSE(run.lines[0].contains("box"));
    EXPECT_GE(run.lines[0].value("ms").toDouble(-1), 0);

    const QJsonObject found = run.lines[1];
    EXPECT_EQ(found.value("faces").toInt(), 1);
    const QJsonArray box = found.value("box").toArray();
    ASSERT_EQ(box.size(), 4);
    const QRect truth = *SyntheticFaceSession::truthAt(0).boundingRect;
    EXPECT_TRUE(truth.contains(QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt()).center()));
    const QJsonArray landmarks = found.value("landmarks").toArray();
    ASSERT_EQ(landmarks.size(), 68);
    for (const QJsonValue &point : landmarks)
        EXPECT_TRUE(truth.adjusted(-4, -4, 4, 4).contains(point.toArray()[0].toInt(), point.toArray()[1].toInt()));
    EXPECT_EQ(found.value("outside").toInt(-1), 0);
    EXPECT_TRUE(found.value("pose").toObject().contains("yaw"));
    EXPECT_GT(found.value("ms").toDouble(), 0);

    EXPECT_EQ(run.lines[2].value("image").toString(), notAPicture);
    EXPECT_TRUE(run.lines[2].contains("error"));
}

struct DamageCase
{
    const char *name;
    const char *format;
    double kept; // the part of the file left
    const char *error;
};

class DamagedPictureTest : public FaceProbeTest, public ::testing::WithParamInterface<DamageCase>
{
};

// A cut-off picture decodes to what was there plus filling; the probe says it is damaged and
// goes on with the next picture.
TEST_P(DamagedPictureTest, IsRefusedAndTheNextPictureStillSearched)
{
    REQUIRE_LANDMARK_MODEL();
    const QString whole = save(SyntheticFaceSession::pictureAt(0), "face.png");
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    ASSERT_TRUE(SyntheticFaceSession::pictureAt(0).save(&encoded, GetParam().format));
    const QByteArray bytes = encoded.data();
    const QString damaged = write(bytes.left(int(bytes.size() * GetParam().kept)), "damaged");

    const ProbeRun run = probe({damaged, whole});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.lines.size(), 2) << run.errors.toStdString();
    EXPECT_EQ(run.lines[0].value("image").toString(), damaged);
    EXPECT_TRUE(run.lines[0].value("error").toString().contains(QLatin1String(GetParam().error)))
        << run.lines[0].value("error").toString().toStdString();
    EXPECT_FALSE(run.lines[0].contains("faces"));
    EXPECT_EQ(run.lines[1].value("faces").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(FaceProbe, DamagedPictureTest,
                         ::testing::Values(DamageCase{"JpegCutInItsPixels", "JPG", 0.6, "damaged picture"},
                                           DamageCase{"JpegCutEarly", "JPG", 0.1, "damaged picture"},
                                           DamageCase{"PngCutInItsPixels", "PNG", 0.6, "cannot read the picture"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FaceProbeTest, RefusesAPictureTooLargeToDecode)
{
    const QString huge = write(blackPng(20000, 20000), "huge.png");
    const ProbeRun run = probe({huge});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.lines.size(), 1) << run.errors.toStdString();
    EXPECT_TRUE(run.lines[0].value("error").toString().contains(QStringLiteral("20000 x 20000")))
        << run.lines[0].value("error").toString().toStdString();
}

TEST_F(FaceProbeTest, CountsEveryFaceOfAGroupAndDescribesTheLargest)
{
    REQUIRE_LANDMARK_MODEL();
    const std::vector<DistantFaces::Face> group = DistantFaces::group();
    const ProbeRun run = probe({save(DistantFaces::picture(group), "group.png")});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 1) << run.errors.toStdString();
    EXPECT_EQ(run.lines[0].value("faces").toInt(), 6);
    const QJsonArray box = run.lines[0].value("box").toArray();
    ASSERT_EQ(box.size(), 4);
    const QRect found(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    EXPECT_TRUE(DistantFaces::box(group[DistantFaces::kLargestInGroup]).contains(found.center()));
    EXPECT_EQ(run.lines[0].value("landmarks").toArray().size(), 68);
}

TEST_F(FaceProbeTest, EndsWithAReasonWithoutModelOrPictures)
{
    const ProbeRun noModel = probe({QStringLiteral("--model"), QStringLiteral("/nonexistent/model.dat"), QStringLiteral("x.png")});
    EXPECT_EQ(noModel.exitCode, 1);
    EXPECT_TRUE(noModel.lines.isEmpty());
    EXPECT_TRUE(noModel.errors.contains(QStringLiteral("libdlib-data"))) << noModel.errors.toStdString();

    const ProbeRun nothing = probe({});
    EXPECT_EQ(nothing.exitCode, 2);
}

} // namespace
