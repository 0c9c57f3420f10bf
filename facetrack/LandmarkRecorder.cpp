#include "LandmarkRecorder.h"

#include "facetrack/FaceTrackLog.h"
#include "facetrack/LandmarkCsv.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

namespace {
// Recordings started within one second take the next free number after the time.
constexpr int kMaxSameSecond = 1000;
} // namespace

LandmarkRecorder::LandmarkRecorder(QString folder, Clock now) : m_folder(std::move(folder)), m_now(std::move(now)) {}

void LandmarkRecorder::record(const LandmarkFrame &points)
{
    if (!m_file && !open())
        return;
    if (std::none_of(points.begin(), points.end(), [](const LandmarkPoint &p) { return p.valid; }))
        return;
    m_file->write(LandmarkCsv::formatLine(points));
    m_file->flush();
}

void LandmarkRecorder::close()
{
    m_file.reset();
}

bool LandmarkRecorder::open()
{
    const QString stamp = QLocale::c().toString(m_now(), QStringLiteral("yyyyMMdd_hhmmss"));
    for (int n = 1; n <= kMaxSameSecond; ++n) {
        const QString name = n == 1 ? stamp : stamp + QLatin1Char('_') + QString::number(n);
        auto file = std::make_unique<QFile>(QDir(m_folder).filePath(name + QStringLiteral("_actorFace.csv")));
        if (file->exists())
            continue;
        // NewOnly: a file made by someone else in the meantime is never truncated either.
        if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            qCDebug(lcFaceTrack) << "cannot create" << file->fileName() << file->errorString();
            return false;
        }
        m_file = std::move(file);
        return true;
    }
    return false;
}
