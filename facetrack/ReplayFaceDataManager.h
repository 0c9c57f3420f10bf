#pragma once

#include "facetrack/LandmarkPoint.h"

#include <QString>
#include <QVector>

// The frames of a loaded landmark file and the replay position in them. Replay runs in a
// loop: after the last frame one empty step with progress 0, then the first frame again.
class ReplayFaceDataManager
{
public:
    // Replaces what was loaded; false (and nothing loaded) when the file cannot be read.
    bool loadFile(const QString &path);
    // Copies the next frame into `points` (left as it is at the end of the loop) and returns
    // the progress in percent.
    int nextFrame(LandmarkFrame &points);
    void clear();

    QString path() const { return m_path; }
    int frameCount() const { return m_frames.size(); }

private:
    QString m_path;
    int m_position = 0; // the next frame
    QVector<LandmarkFrame> m_frames;
};
