#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdio>

class Take;

namespace takecache {
struct Sizes;
}

// Reads one take for replay, on a short-lived worker thread: the recording, and its solved part
// from the take's cache file when that belongs to the recording, or else by solving every frame,
// writing the cache as it goes. Fills a take that the caller owns and must leave alone until
// finished(); the take keeps its memory from one read to the next.
class HFileBufferInputStream : public QObject
{
    Q_OBJECT
public:
    HFileBufferInputStream(const QString &path, Take &take, QObject *parent = nullptr);
    ~HFileBufferInputStream() override;

    // Whether the last read came from the cache (false after a solve).
    bool cacheUsed() const { return m_fromCache; }
    // Why the last read failed, or what it left out, or why its cache was not used or not written:
    // the details for the log.
    const QString &message() const { return m_note; }
    // Why the last read failed, in the user's words; empty after a read that succeeded.
    const QString &reason() const { return m_reason; }
    // Recorded frames the last read left out: their numbers are none a pose has.
    std::size_t droppedFrames() const { return m_dropped; }
    // A take's duration in seconds, or 0 when it cannot be read; touches no stream.
    static double readAnimationReplayTime(const QString &strFile);

public slots:
    // The whole read; ends with the result set and one finished(), on every path.
    void analysisFile();
    bool getResult() const { return m_result; }

signals:
    void finished();

private:
    bool read();
    // Takes the cache when it belongs to the recording just read; false when it must be solved.
    bool readCache();
    // Why the solved part just read from a cache with these sizes does not belong to the
    // recording, or empty when it does.
    QString cacheMismatch(const takecache::Sizes &sizes) const;
    void solveAndWriteCache();
    void addNote(const QString &text);

    QString m_path;
    Take &m_take;
    bool m_result = false;
    bool m_fromCache = false;
    std::size_t m_dropped = 0;
    QString m_note;
    QString m_reason;
};
