// face-probe: runs the panel's face tracker on still pictures and prints one JSON line per
// picture: the number of faces found, the box of the largest (the one the tracker keeps), its
// 68 landmarks, the head pose and the milliseconds the tracking took (the model load not
// counted).
//   face-probe [--model FILE] IMAGE...
// A picture that cannot be read, is damaged or is larger than PictureReader::kMaxPixels gets a
// line with its error instead. Exits 1 when a picture had an error or the model cannot be
// loaded.

#include "PictureReader.h"

#include "facetrack/tracker/DlibFaceTracker.h"
#include "platform/UnwatchedQtThreadPool.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace {

// What a pose from 68 landmarks is good for; finer digits would only be noise.
int wholeDegrees(double degrees)
{
    return int(std::lround(degrees));
}

QJsonObject describe(const std::vector<TrackedFace> &faces, int found)
{
    QJsonObject out{{QStringLiteral("faces"), found}};
    if (faces.empty())
        return out;
    const TrackedFace &face = faces.front();
    if (face.boundingRect) {
        const QRect &box = *face.boundingRect;
        out.insert(QStringLiteral("box"), QJsonArray{box.x(), box.y(), box.width(), box.height()});
    }
    if (face.landmarks) {
        QJsonArray points;
        int outside = 0;
        for (const CameraLandmark &landmark : *face.landmarks) {
            points.append(QJsonArray{int(landmark.image.x()), int(landmark.image.y())});
            outside += landmark.confidence == 0;
        }
        out.insert(QStringLiteral("landmarks"), points);
        out.insert(QStringLiteral("outside"), outside);
    }
    if (face.pose) {
        out.insert(QStringLiteral("pose"), QJsonObject{{QStringLiteral("yaw"), wholeDegrees(face.pose->yaw)},
                                                       {QStringLiteral("pitch"), wholeDegrees(face.pose->pitch)},
                                                       {QStringLiteral("roll"), wholeDegrees(face.pose->roll)}});
    }
    return out;
}

void print(const QJsonObject &line)
{
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    unwatchQtThreadPool();
    QCoreApplication::setApplicationName(QStringLiteral("face-probe"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the face tracker on pictures and prints JSON lines."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("model"), QStringLiteral("The 68-point landmark model."), QStringLiteral("file"),
                      DlibFaceTracker::modelPathFromEnvironment()});
    parser.addPositionalArgument(QStringLiteral("image"), QStringLiteral("Pictures to search."),
                                 QStringLiteral("IMAGE..."));
    parser.process(app);
    const QStringList images = parser.positionalArguments();
    if (images.isEmpty()) {
        std::fprintf(stderr, "face-probe: name at least one picture\n");
        return 2;
    }

    DlibFaceTracker tracker(parser.value(QStringLiteral("model")));
    const QString notReady = tracker.prepare();
    if (!notReady.isEmpty()) {
        std::fprintf(stderr, "face-probe: %s\n", qPrintable(notReady));
        return 1;
    }
    const PictureReader reader;
    int exitCode = 0;
    for (const QString &path : images) {
        const PictureReader::Result picture = reader.read(path);
        if (picture.image.isNull()) {
            print({{QStringLiteral("image"), path}, {QStringLiteral("error"), picture.error}});
            exitCode = 1;
            continue;
        }
        const QImage &image = picture.image;
        tracker.restart(); // every picture is searched whole
        QElapsedTimer clock;
        clock.start();
        const std::vector<TrackedFace> faces = tracker.track(image);
        // Tenths of a millisecond, as an exact decimal in the JSON.
        const double ms = std::round(clock.nsecsElapsed() / 1e5) / 10;
        QJsonObject line{{QStringLiteral("image"), path}};
        const QJsonObject found = describe(faces, tracker.facesFound());
        for (auto it = found.begin(); it != found.end(); ++it)
            line.insert(it.key(), it.value());
        line.insert(QStringLiteral("ms"), ms);
        print(line);
    }
    return exitCode;
}
