#include "ReplayFaceDataManager.h"

#include "facetrack/LandmarkCsv.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

ReplayFaceDataManager::ReplayFaceDataManager(qint64 maxFileBytes) : m_maxFileBytes(maxFileBytes) {}

ReplayFaceDataManager::LoadResult ReplayFaceDataManager::loadFile(const QString &path)
{
    QFile file(path);
    // Only plain files: a device or a pipe could be read for ever.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        clear();
        return LoadResult::Unreadable;
    }
    // One byte past the limit at most, so a file that grew since it was measured is refused too.
    const QByteArray content = file.read(std::min(file.size(), m_maxFileBytes) + 1);
    if (content.size() > m_maxFileBytes)
        return LoadResult::TooLarge;

    clear();
    m_path = path;
    for (int start = 0; start < content.size();) {
        int end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QByteArray line = content.mid(start, end - start);
        // Files written in text mode on Windows end their lines CR CR LF.
        while (line.endsWith('\r'))
            line.chop(1);
        m_frames.append(LandmarkCsv::parseLine(line));
        start = end + 1;
    }
    return LoadResult::Loaded;
}

int ReplayFaceDataManager::nextFrame(LandmarkFrame &points)
{
    if (m_position == m_frames.size()) {
        m_position = 0;
    } else {
        points = m_frames[m_position];
        ++m_position;
    }
    return m_frames.isEmpty() ? 0 : int(qint64(m_position) * 100 / m_frames.size());
}

void ReplayFaceDataManager::clear()
{
    m_path.clear();
    m_position = 0;
    m_frames.clear();
}
