#pragma once

#include "facetrack/LandmarkPoint.h"

#include <QString>
#include <QVector>

// The frames of a loaded landmark file and the replay position in them. Replay runs in a
// loop: after the last frame one empty step with progress 0, then the first frame again.
class ReplayFaceDataManager
{
public:
    // About half an hour of a face at 30 frames a second. Whatever a file of this size holds,
    // its frames take at most a few hundred megabytes.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

    enum class LoadResult {
        Loaded,
        Unreadable, // nothing is loaded
        TooLarge,   // refused: what was loaded stays
    };

    explicit ReplayFaceDataManager(qint64 maxFileBytes = kMaxFileBytes);

    // Replaces what was loaded by the frames of the file at `path`, unless the file is larger
    // than the limit.
    LoadResult loadFile(const QString &path);
    // Copies the next frame into `points` (left as it is at the end of the loop) and returns
    // the progress in percent.
    int nextFrame(LandmarkFrame &points);
    void clear();

    QString path() const { return m_path; }
    int frameCount() const { return m_frames.size(); }
    qint64 maxFileBytes() const { return m_maxFileBytes; }

private:
    qint64 m_maxFileBytes;
    QString m_path;
    int m_position = 0; // the next frame
    QVector<LandmarkFrame> m_frames;
};
