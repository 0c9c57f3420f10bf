#include "animation/HFileBufferInputStream.h"

#include "actor/solver/TakeSolver.h"
#include "animation/LoadedTake.h"
#include "animation/RawTakeFormat.h"
#include "animation/TakeCacheFormat.h"
#include "animation/TakeConversion.h"
#include "animation/TakeValues.h"
#include "platform/DiagnosticLog.h"

#include <QFile>

#include <cstring>

namespace {

bool sameTime(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

HFileBufferInputStream::HFileBufferInputStream(const QString &path, std::map<int, float> *bodyDimensions,
                                               KeyFrameList *frames,
                                               KeyFrameList *convertedFrames,
                                               SolverStateList *states, std::vector<ifDerivation> *contacts,
                                               std::array<float, 100> *geometry, QObject *parent)
    : QObject(parent), path(path), bodyDimensions(bodyDimensions), frames(frames), convertedFrames(convertedFrames),
      states(states), contacts(contacts), geometry(geometry)
{
}

HFileBufferInputStream::HFileBufferInputStream(const QString &path, LoadedTake &take, QObject *parent)
    : HFileBufferInputStream(path, &take.bodyDimensions, &take.frames, &take.convertedFrames, &take.states,
                             &take.contacts, &take.geometry, parent)
{
}

HFileBufferInputStream::~HFileBufferInputStream() = default;

double HFileBufferInputStream::readAnimationReplayTime(const QString &strFile)
{
    return rawtake::readDuration(QFile::encodeName(strFile).toStdString());
}

void HFileBufferInputStream::addNote(const QString &text)
{
    note += (note.isEmpty() ? QString() : QStringLiteral("; ")) + text;
}

void HFileBufferInputStream::analysisFile()
{
    note.clear();
    fromCache = false;
    dropped = 0;
    result = read();
    file.reset();
    if (!result)
        DiagnosticLog::print("[ERROR]%s\r\n", note.toLocal8Bit().constData());
    else if (!note.isEmpty())
        DiagnosticLog::print("[WARN]%s\r\n", note.toLocal8Bit().constData());
    emit finished();
}

bool HFileBufferInputStream::read()
{
    const std::string name = QFile::encodeName(path).toStdString();
    file = takeio::openForReading(name);
    if (!file) {
        note = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    rawtake::Header header;
    SolverState takeState;
    takeio::ReadError error;
    // The state block's counts are checked against the file's size before anything is allocated.
    if (!rawtake::readHeader(file.get(), header, error) || !rawtake::readSolverState(file.get(), takeState, error)) {
        note = QStringLiteral("%1: %2 (offset %3)").arg(path, QString::fromStdString(error.message)).arg(error.offset);
        return false;
    }
    // Numbers no body or solve has would make every solved frame non-finite.
    std::string fault = takevalues::headerFault(header);
    if (fault.empty())
        fault = takevalues::stateFault(takeState.values.data(), takeState.values.size());
    if (!fault.empty()) {
        note = QStringLiteral("%1: %2").arg(path, QString::fromStdString(fault));
        return false;
    }
    *bodyDimensions = header.bodyDimensions;
    *geometry = header.geometry;

    // Sized once, from what the file can hold.
    const std::int64_t size = takeio::fileSize(file.get());
    const std::int64_t at = takeio::position(file.get());
    frames->clear();
    if (size > at)
        frames->reserve(std::size_t(size - at) / rawtake::frameRecordSize);
    rawtake::readFrames(file.get(), *frames);
    file.reset();
    std::string firstDropped;
    dropped = takevalues::dropUnusableFrames(*frames, firstDropped);
    if (dropped > 0)
        addNote(QStringLiteral("%1 frames of %2 hold numbers no pose has and are left out (%3)")
                    .arg(dropped)
                    .arg(path, QString::fromStdString(firstDropped)));

    if (!readCache(takeState))
        solveAndWriteCache(takeState, header.forcedContact);
    return true;
}

bool HFileBufferInputStream::readCache(const SolverState &takeState)
{
    const std::string cacheName = takecache::cachePath(QFile::encodeName(path).toStdString());
    const takeio::File cacheFile = takeio::openForReading(cacheName);
    if (!cacheFile)
        return false;
    // Read into the stores' own elements; a cache that does not belong to the take is
    // overwritten by the solve.
    takecache::Cache cache;
    cache.states.swap(*states);
    cache.contacts.swap(*contacts);
    cache.frames.swap(*convertedFrames);
    const QString why = checkCache(cacheFile.get(), cache, takeState);
    states->swap(cache.states);
    contacts->swap(cache.contacts);
    convertedFrames->swap(cache.frames);
    if (!why.isEmpty()) {
        addNote(QStringLiteral("the cache of %1 %2; the take is solved again").arg(path, why));
        return false;
    }
    fromCache = true;
    return true;
}

QString HFileBufferInputStream::checkCache(std::FILE *cacheFile, takecache::Cache &cache,
                                           const SolverState &takeState) const
{
    takeio::ReadError error;
    if (!takecache::read(cacheFile, cache, error))
        return QString::fromStdString(error.message);
    // A cache belongs to its take when it holds a record per frame with the take's sizes, starts
    // from the take's solver state and has the take's frame times.
    if (cache.frames.size() != frames->size())
        return QStringLiteral("holds %1 frames instead of %2").arg(cache.frames.size()).arg(frames->size());
    if (std::size_t(cache.sizes.stateBytes) != 4 * takeState.values.size() ||
        std::size_t(cache.sizes.flagCount) != takeState.flags.size() ||
        cache.sizes.contactCount != takecache::forcedContactLength)
        return QStringLiteral("has records of other sizes");
    if (!cache.states.empty() && !cache.states.front().sameAs(takeState))
        return QStringLiteral("starts from another solver state");
    for (std::size_t k = 0; k < cache.frames.size(); ++k) {
        if (!sameTime(cache.frames[k].time, (*frames)[k].time))
            return QStringLiteral("has another time at frame %1").arg(k);
        const SolverStateView state = cache.states[k];
        std::string fault = takevalues::stateFault(state.values, state.valueCount);
        if (fault.empty())
            fault = takevalues::convertedFrameFault(cache.frames[k]);
        if (!fault.empty())
            return QStringLiteral("is damaged at record %1 (%2)").arg(k).arg(QString::fromStdString(fault));
    }
    return QString();
}

void HFileBufferInputStream::solveAndWriteCache(const SolverState &takeState, const ifDerivation &takeContacts)
{
    // Frame by frame: each is solved, converted and its cache record written before the next, so
    // nothing is held twice and no store is filled first and overwritten after. Elements the
    // stores kept from an earlier load are overwritten in place, keeping their memory.
    const std::size_t count = frames->size();
    states->reset(count + 1, takeState.values.size(), takeState.flags.size());
    states->assign(0, takeState);
    contacts->resize(count);
    if (convertedFrames->size() > count)
        convertedFrames->resize(count);
    convertedFrames->reserve(count);

    const TakeGeometry geometryBlock = takeconvert::geometryOf(*geometry);
    TakeFrameSolver solver(TakeSolveMode::Load, geometryBlock, takeState, takeContacts);
    takecache::Writer cache(takecache::cachePath(QFile::encodeName(path).toStdString()), takeState.values.size(),
                            takeState.flags.size());
    TakeFrame input;
    // A frame the solver refused repeats the pose before it.
    SolvedFrame pose;
    for (std::size_t k = 0; k < count; ++k) {
        const KeyFrameData &recorded = (*frames)[k];
        takeconvert::takeFrameOf(recorded, input);
        if (solver.solve(input, (*contacts)[k], *states, k + 1))
            solver.pose(pose);
        KeyFrameData &converted =
            k < convertedFrames->size() ? (*convertedFrames)[k] : convertedFrames->emplace_back();
        takeconvert::convertedFrameOf(pose, recorded, *geometry, converted);
        cache.add((*states)[k], (*contacts)[k], converted);
    }

    std::string error;
    if (!cache.commit(error))
        addNote(QStringLiteral("the cache of %1 was not written (%2); the next load solves again")
                    .arg(path, QString::fromStdString(error)));
}
