#include "ReplayFaceDataManager.h"

#include "facetrack/LandmarkCsv.h"

#include <QFile>

bool ReplayFaceDataManager::loadFile(const QString &path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_path = path;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // Files written in text mode on Windows end their lines CR CR LF.
        if (line.endsWith('\n'))
            line.chop(1);
        while (line.endsWith('\r'))
            line.chop(1);
        m_frames.append(LandmarkCsv::parseLine(line));
    }
    return true;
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
