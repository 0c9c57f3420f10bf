/*
 * Keeps one open take file per actor and turns the recorder's calls into writes on it. Creating a
 * take stores a header built from the actor's body and pose; later writes look the file up by
 * actor, and a failed write ends that take alone. What has to be signalled is collected while the
 * mutex is held and emitted after it is released. Finishing closes whatever is still open and
 * empties both maps, so the same object serves the next recording.
 */
#include "animation/AnimationRecordToRaw.h"

#include "actor/ActorModel.h"
#include "actor/BodyDimensions.h"
#include "actor/NameTables.h"
#include "actor/SegmentRecords.h"
#include "animation/RawTakeFile.h"
#include "animation/TakeCacheFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace {

const QString recordFolder = QStringLiteral("./ExportAnimation/");
// Same-second takes of one actor get "_2" up to this.
constexpr int maxNameSuffix = 999;

// What a take stores of its actor before the first frame: body dimensions, the solver's
// geometry and trunk constants, and the pose of the last solved frame.
rawtake::Header headerOf(const ActorModel &actor)
{
    rawtake::Header header;
    const BoneLengthMap &lengths = actor.body().boneLengths();
    convertBoneLengthsToParams(lengths, header.bodyDimensions);

    std::vector<boneInput> segments;
    buildSegmentList(segments, lengths);
    // The order of these writes is the layout. For n segments the array must hold 4n + 8 floats:
    // four per segment, one sum, three for the neck and four for the hips.
    float *geometry = header.geometry.data();
    for (const boneInput &segment : segments) {
        *geometry++ = segment.segmentVector.x;
        *geometry++ = segment.segmentVector.y;
        *geometry++ = segment.segmentVector.z;
        *geometry++ = segment.length;
    }
    *geometry++ = boneLengthOf(lengths, "Spine")[3] + boneLengthOf(lengths, "Spine1Spine2")[3];
    // Only the first three values are stored here, while the hips below keep all four.
    const std::array<float, 4> neck = boneLengthOf(lengths, "NeckLeftShoulder");
    geometry = std::copy_n(neck.begin(), 3, geometry);
    const std::array<float, 4> hips = boneLengthOf(lengths, "Hips");
    std::copy(hips.begin(), hips.end(), geometry);

    float *pose = header.pose.data();
    for (const char *segment : names::segmentNames) {
        const auto it = actor.targetQuats().find(actor.getBoneNameOfSegment(segment));
        // A segment without a target rotation gets the identity instead of being skipped, so that
        // each later segment keeps its place in the pose array.
        const osg::Quat q = it == actor.targetQuats().end() ? osg::Quat() : it->second;
        for (int i = 0; i < 4; ++i)
            *pose++ = float(q[i]); // x, y, z, w
    }
    return header;
}

QString fileName(const std::string &path)
{
    // Paths are stored as encodeName produced them, so decodeName has to undo that before the text
    // is shown.
    return QFileInfo(QFile::decodeName(path.c_str())).fileName();
}

} // namespace

AnimationRecordToRaw::AnimationRecordToRaw(QObject *parent) : QObject(parent) {}

AnimationRecordToRaw::~AnimationRecordToRaw()
{
    // Runs while the signal connections still exist, so takes closed here are still announced.
    finishRawFiles();
}

bool AnimationRecordToRaw::createRawFile(ActorModel *actor)
{
    QDir().mkpath(recordFolder);
    // The C locale keeps the digits of the time stamp independent of the user's language settings.
    const QString stem = recordFolder
                         + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd_hhmmss"))
                         + QLatin1Char('_') + QString::fromStdString(actor->getName());
    const rawtake::Header header = headerOf(*actor);
    // Stands as the reason in the message when the loop runs out of names and create has set no
    // other.
    std::string error = "no free name";
    for (int n = 1; n <= maxNameSuffix; ++n) {
        // The first try has no number: stem.RAW, then stem_2.RAW, and so on to stem_999.RAW.
        const QString name = stem + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".RAW");
        const std::string path = QFile::encodeName(name).toStdString();
        // A cache left by a deleted take would be taken for this one's.
        if (QFileInfo::exists(QFile::decodeName(takecache::cachePath(path).c_str())))
            continue;
        bool exists = false;
        std::unique_ptr<RawTakeFile> file = RawTakeFile::create(path, header, error, exists);
        // A taken name is worth another number; a failure of another kind ends the loop, as a new
        // number would not cure it.
        if (exists)
            continue;
        if (!file)
            break;
        // The file is created before the lock is taken, so disk work here does not hold up the
        // record thread. Both maps change under one lock, so no reader finds a path without its
        // file.
        std::lock_guard<std::mutex> lock(mutex);
        paths[actor] = path;
        files[path] = std::move(file);
        return true;
    }
    const QString message = QStringLiteral("无法创建录制文件 %1（%2），%3 未录制。")
                                .arg(stem + QStringLiteral(".RAW"), QString::fromStdString(error),
                                     QString::fromStdString(actor->getName()));
    std::printf("[ERROR]%s\r\n", message.toLocal8Bit().constData());
    emit recordWarning(message);
    return false;
}

// The caller must hold the mutex. Null after a take was stopped, which is how later frames of that
// actor are dropped quietly.
RawTakeFile *AnimationRecordToRaw::fileOf(ActorModel *actor) const
{
    const auto path = paths.find(actor);
    if (path == paths.end())
        return nullptr;
    const auto file = files.find(path->second);
    return file == files.end() ? nullptr : file->second.get();
}

// Takes the mutex itself, so it must not be called with the mutex held. The recorder asks for the
// path before finishRawFiles, which clears it.
QString AnimationRecordToRaw::pathOf(ActorModel *actor) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto path = paths.find(actor);
    return path == paths.end() ? QString() : QFile::decodeName(path->second.c_str());
}

bool AnimationRecordToRaw::hasOpenTakes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return !files.empty();
}

// The caller must hold the mutex and know that the actor has a take: the map lookups below would
// insert an empty entry otherwise. The path is copied first because erasing the entry destroys it.
AnimationRecordToRaw::Announcement AnimationRecordToRaw::stopTake(ActorModel *actor)
{
    const std::string path = paths[actor];
    std::unique_ptr<RawTakeFile> file = std::move(files[path]);
    files.erase(path);
    paths.erase(actor);
    const std::string error = file->error();
    file->abandon();
    const QString message = QStringLiteral("录制已停止：无法写入 %1（%2）。已写入的 %3 帧已保留。")
                                .arg(fileName(path), QString::fromStdString(error))
                                .arg(file->frameCount());
    std::printf("[ERROR]%s\r\n", message.toLocal8Bit().constData());
    return {QFile::decodeName(path.c_str()), rawtake::roundDuration(file->lastFrameTime()), message};
}

// The write returns false on failure. It runs under the mutex, so it must not call a method that
// locks it again.
template <typename Write>
void AnimationRecordToRaw::writeTake(ActorModel *actor, Write write)
{
    std::vector<Announcement> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        RawTakeFile *file = fileOf(actor);
        if (file != nullptr && !write(*file))
            done.push_back(stopTake(actor));
    }
    announce(done);
}

void AnimationRecordToRaw::onWriteConvertBasicDataToFile(ActorModel *actor, const std::vector<float> &values,
                                                         const std::vector<bool> &flags)
{
    writeTake(actor, [&](RawTakeFile &file) { return file.writeSolverState(SolverState{values, flags}); });
}

void AnimationRecordToRaw::onWriteFrameAmendDataToFile(ActorModel *actor, const ifDerivation &bytes)
{
    writeTake(actor, [&](RawTakeFile &file) { return file.writeForcedContact(bytes); });
}

void AnimationRecordToRaw::onWriteBoneDataToFile(ActorModel *actor, const KeyFrameData &frame)
{
    writeTake(actor, [&](RawTakeFile &file) {
        if (!file.appendFrame(frame))
            return false;
        // Set only after a successful append, and shared by all takes under the lock that
        // writeTake holds.
        lastFrameTime = frame.time;
        return true;
    });
}

void AnimationRecordToRaw::flushRawFiles()
{
    std::vector<Announcement> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const Clock::time_point now = Clock::now();
        // The recorder calls this after each pass, about every 20 ms, so most calls end here and
        // roughly one in fifty flushes.
        if (now - lastFlush < std::chrono::seconds(1))
            return;
        lastFlush = now;
        // Failures are gathered first because stopTake erases from paths, which would invalidate
        // the iterator of the loop.
        std::vector<ActorModel *> failed;
        for (const auto &[actor, path] : paths) {
            if (!files.at(path)->flush())
                failed.push_back(actor);
        }
        for (ActorModel *actor : failed)
            done.push_back(stopTake(actor));
    }
    announce(done);
}

void AnimationRecordToRaw::finishRawFiles()
{
    std::vector<Announcement> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // One duration serves all takes: if the last write was a frame at 12.48 s, a take that
        // ended at 12.50 s also gets 12.48, before rounding.
        const double duration = rawtake::roundDuration(lastFrameTime);
        for (auto &[path, file] : files) {
            // A take that got no frame lasts nothing, however long the others lasted.
            const double lasted = file->frameCount() == 0 ? 0.0 : duration;
            if (file->finish(lasted)) {
                done.push_back({QFile::decodeName(path.c_str()), lasted, QString()});
                continue;
            }
            // Unlike the normal end, a failed one reports the time of this take's own last frame.
            const std::string error = file->error();
            file->abandon();
            const QString message = QStringLiteral("录制文件 %1 未能正常结束（%2）。已写入的 %3 帧已保留。")
                                        .arg(fileName(path), QString::fromStdString(error))
                                        .arg(file->frameCount());
            std::printf("[ERROR]%s\r\n", message.toLocal8Bit().constData());
            done.push_back({QFile::decodeName(path.c_str()), rawtake::roundDuration(file->lastFrameTime()), message});
        }
        files.clear();
        paths.clear();
    }
    announce(done);
}

// Call it without the mutex: a directly connected handler runs inside emit and may call pathOf or
// hasOpenTakes, which lock it.
void AnimationRecordToRaw::announce(const std::vector<Announcement> &done)
{
    // Only once the file is closed, so whoever lists it reads its final duration.
    for (const Announcement &take : done) {
        if (!take.warning.isEmpty())
            emit recordWarning(take.warning);
        // Sent after a warning too, since a stopped take keeps its frames and still has to be
        // listed.
        emit sendAnimationName(take.path, take.duration);
    }
}
