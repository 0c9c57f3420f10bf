/*
 * Runs one of two jobs on a shared take and reports the outcome by signal. A request call stores
 * the parameters in members and the matching start slot reads them when it runs, so the request
 * has to come first. Each job resets the result and the message before it touches the take, and
 * emits finished whether it succeeded or not.
 */
#include "animation/ReConvertFramesData.h"

#include "animation/Take.h"
#include "platform/DiagnosticLog.h"

#include <QFile>

ReConvertFramesData::ReConvertFramesData(std::shared_ptr<Take> take, QObject *parent)
    : QObject(parent), m_take(std::move(take))
{
}

ReConvertFramesData::~ReConvertFramesData() = default;

void ReConvertFramesData::requestConvert(int node, int begin, int end, int status)
{
    m_node = node;
    m_begin = begin;
    m_end = end;
    m_status = status;
}

void ReConvertFramesData::requestSave(const QString &filePath)
{
    m_savePath = filePath;
}

void ReConvertFramesData::startConvert()
{
    beginConvert(m_node, m_begin, m_end, m_status);
}

void ReConvertFramesData::startSave()
{
    beginSaveTREFile(m_savePath);
}

void ReConvertFramesData::beginConvert(int node, int begin, int end, int status)
{
    m_result = 0;
    m_note.clear();
    std::string why = "no take";
    // A refusal returns before amend touches the poses, so m_solved then still holds the frames of
    // an earlier re-solve.
    if (m_take && m_take->amend(node, begin, end, status, m_solved, why))
        m_result = 1;
    else
        m_note = QString::fromStdString(why);
    if (!m_result)
        DiagnosticLog::print("[WARN]frames not re-solved: %s\r\n", m_note.toLocal8Bit().constData());
    emit finished();
}

void ReConvertFramesData::beginSaveTREFile(QString filePath)
{
    m_result = 0;
    m_note.clear();
    std::string error = "no take";
    if (m_take && m_take->writeCache(QFile::encodeName(filePath).toStdString(), error)) {
        m_result = 1;
    } else {
        m_note = QString::fromStdString(error);
        DiagnosticLog::print("[ERROR]cache %s not saved: %s\r\n", filePath.toLocal8Bit().constData(),
                             m_note.toLocal8Bit().constData());
    }
    emit finished();
}
