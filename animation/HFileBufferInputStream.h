#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/BoneRecords.h"
#include "actor/solver/SolverStateList.h"
#include "animation/TakeFileIo.h"

#include <QObject>
#include <QString>

#include <cstdio>

#include <array>
#include <map>
#include <vector>

struct LoadedTake;

namespace takecache {
struct Cache;
}

// Reads one take for replay, on a short-lived worker thread: the recorded frames, and the
// solved ones with the solver state before each frame and its forced-contact record, from the
// take's cache file when that belongs to the take, or else by solving every frame, after which
// the cache is written. Fills stores that the caller owns and must leave alone until finished().
class HFileBufferInputStream : public QObject
{
    Q_OBJECT
public:
    HFileBufferInputStream(const QString &path, std::map<int, float> *bodyDimensions,
                           KeyFrameList *frames, KeyFrameList *convertedFrames,
                           SolverStateList *states, std::vector<ifDerivation> *contacts,
                           std::array<float, 100> *geometry, QObject *parent = nullptr);
    // The same with the stores of one LoadedTake.
    HFileBufferInputStream(const QString &path, LoadedTake &take, QObject *parent = nullptr);
    ~HFileBufferInputStream() override;

    // Whether the last read came from the cache (false after a solve).
    bool cacheUsed() const { return fromCache; }
    // Why the last read failed, or what it left out, or why its cache was not used or not written.
    const QString &message() const { return note; }
    // Recorded frames the last read left out: their numbers are none a pose has.
    std::size_t droppedFrames() const { return dropped; }
    // A take's duration in seconds, or 0 when it cannot be read; touches no stream.
    static double readAnimationReplayTime(const QString &strFile);

public slots:
    // The whole read; ends with the result set and one finished(), on every path.
    void analysisFile();
    bool getResult() const { return result; }

signals:
    void finished();

private:
    bool read();
    // Takes the cache when it belongs to the take just read; false when it must be solved.
    bool readCache(const SolverState &takeState);
    // Reads the cache into `cache`; why it does not belong to the take, or empty when it does.
    QString checkCache(std::FILE *cacheFile, takecache::Cache &cache, const SolverState &takeState) const;
    void solveAndWriteCache(const SolverState &takeState, const ifDerivation &takeContacts);
    void addNote(const QString &text);

    QString path;
    std::map<int, float> *bodyDimensions;
    KeyFrameList *frames;
    KeyFrameList *convertedFrames;
    SolverStateList *states;
    std::vector<ifDerivation> *contacts;
    std::array<float, 100> *geometry;
    takeio::File file;
    bool result = false;
    bool fromCache = false;
    std::size_t dropped = 0;
    QString note;
};
