/*
 * Loads one recording into the caller's Take: it reads the file, checks its numbers, drops
 * unusable frames, then fills the solved part from the cache or by solving. The recording has to
 * come first, since a cache is accepted only by comparing it with the recorded frames and start
 * state. A fault in the recording ends the load with a log note and a reason for the user, while
 * trouble with the cache only adds a note and leads to a solve. The result members are settled
 * before finished() is emitted.
 */
#include "animation/HFileBufferInputStream.h"

#include "animation/RawTakeFormat.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"
#include "animation/TakeValues.h"
#include "platform/DiagnosticLog.h"

#include <QFile>

#include <cstring>

namespace {

// Compares the bits, not the values: a NaN matches itself and 0.0 differs from -0.0. A cached time
// has to be the recorded one exactly, so there is no tolerance.
bool sameTime(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

HFileBufferInputStream::HFileBufferInputStream(const QString &path, Take &take, QObject *parent)
    : QObject(parent), m_path(path), m_take(take)
{
}

HFileBufferInputStream::~HFileBufferInputStream() = default;

double HFileBufferInputStream::readAnimationReplayTime(const QString &strFile)
{
    return rawtake::readDuration(QFile::encodeName(strFile).toStdString());
}

void HFileBufferInputStream::addNote(const QString &text)
{
    m_note += (m_note.isEmpty() ? QString() : QStringLiteral("; ")) + text;
}

void HFileBufferInputStream::analysisFile()
{
    // The same object can read more than once; without clearing, addNote() would append to the
    // note of the previous read.
    m_note.clear();
    m_reason.clear();
    m_fromCache = false;
    m_dropped = 0;
    m_result = read();
    if (!m_result)
        DiagnosticLog::print("[ERROR]%s\r\n", m_note.toLocal8Bit().constData());
    else if (!m_note.isEmpty())
        DiagnosticLog::print("[WARN]%s\r\n", m_note.toLocal8Bit().constData());
    emit finished();
}

bool HFileBufferInputStream::read()
{
    const takeio::File file = takeio::openForReading(QFile::encodeName(m_path).toStdString());
    if (!file) {
        m_note = QStringLiteral("cannot open %1").arg(m_path);
        m_reason = QStringLiteral("文件无法打开");
        return false;
    }
    takeio::ReadError error;
    if (!m_take.readRecording(file.get(), error)) {
        m_note =
            QStringLiteral("%1: %2 (offset %3)").arg(m_path, QString::fromStdString(error.message)).arg(error.offset);
        m_reason = error.cut ? QStringLiteral("文件不完整，录制可能被中断或文件被截断")
                             : QStringLiteral("文件不是本程序的录制文件，或已损坏");
        return false;
    }
    // Numbers no body or solve has would make every solved frame non-finite.
    std::string fault = takevalues::headerFault(m_take.header());
    if (!fault.empty()) {
        m_note = QStringLiteral("%1: %2").arg(m_path, QString::fromStdString(fault));
        m_reason = QStringLiteral("文件中的身体尺寸或骨骼数据含有无效数值");
        return false;
    }
    fault = takevalues::stateFault(m_take.startState().values.data(), m_take.startState().values.size());
    if (!fault.empty()) {
        m_note = QStringLiteral("%1: %2").arg(m_path, QString::fromStdString(fault));
        m_reason = QStringLiteral("文件中解算器的起始状态含有无效数值");
        return false;
    }
    std::string firstDropped;
    // Dropping comes before the cache check, which compares counts and times with the frames that
    // remain: with 2 of 100 frames dropped, a cache must hold 98.
    m_dropped = m_take.dropUnusableFrames(firstDropped);
    if (m_dropped > 0)
        addNote(QStringLiteral("%1 frames of %2 hold numbers no pose has and are left out (%3)")
                    .arg(m_dropped)
                    .arg(m_path, QString::fromStdString(firstDropped)));

    if (!readCache())
        solveAndWriteCache();
    // A cache that could not be written still counts as a successful read; solveAndWriteCache()
    // only leaves a note.
    return true;
}

bool HFileBufferInputStream::readCache()
{
    const takeio::File cacheFile =
        takeio::openForReading(takecache::cachePath(QFile::encodeName(m_path).toStdString()));
    if (!cacheFile)
        return false;
    // Read into the take's own elements; a cache that does not belong to the recording is
    // overwritten by the solve.
    takecache::Sizes sizes;
    takeio::ReadError error;
    // The condition runs readCache() first, so sizes is filled before cacheMismatch() uses it.
    const QString why =
        m_take.readCache(cacheFile.get(), sizes, error) ? cacheMismatch(sizes) : QString::fromStdString(error.message);
    if (!why.isEmpty()) {
        addNote(QStringLiteral("the cache of %1 %2; the take is solved again").arg(m_path, why));
        return false;
    }
    m_fromCache = true;
    return true;
}

QString HFileBufferInputStream::cacheMismatch(const takecache::Sizes &sizes) const
{
    // A cache belongs to its recording when it holds a record per frame with the recording's
    // sizes, starts from the recording's solver state and has the recording's frame times.
    const KeyFrameList &frames = m_take.recordedFrames();
    const KeyFrameList &solved = m_take.convertedFrames();
    const SolverState &start = m_take.startState();
    // This check has to come before the walk below, which indexes both lists with the same k.
    if (solved.size() != frames.size())
        return QStringLiteral("holds %1 frames instead of %2").arg(solved.size()).arg(frames.size());
    // stateBytes counts bytes and a state value takes 4, so 10 values need stateBytes of 40.
    if (std::size_t(sizes.stateBytes) != 4 * start.values.size() || std::size_t(sizes.flagCount) != start.flags.size()
        || sizes.contactCount != takecache::forcedContactLength)
        return QStringLiteral("has records of other sizes");
    QString mismatch;
    std::string unread;
    const auto belongs = [&](std::size_t k, SolverStateView state) {
        // Only record 0 can be compared with the recording, which holds just the state before its
        // first frame.
        if (k == 0 && !state.sameAs(start)) {
            mismatch = QStringLiteral("starts from another solver state");
            return false;
        }
        if (!sameTime(solved[k].time, frames[k].time)) {
            mismatch = QStringLiteral("has another time at frame %1").arg(k);
            return false;
        }
        std::string fault = takevalues::stateFault(state.values, state.valueCount);
        if (fault.empty())
            fault = takevalues::convertedFrameFault(solved[k]);
        if (!fault.empty())
            mismatch = QStringLiteral("is damaged at record %1 (%2)").arg(k).arg(QString::fromStdString(fault));
        return fault.empty();
    };
    // The walk fails when belongs() refuses a record or when a state cannot be read; in the first
    // case mismatch already says why, so unread is used only in the second.
    if (!m_take.solverStates().forEach(solved.size(), belongs, unread) && mismatch.isEmpty())
        mismatch = QString::fromStdString(unread);
    return mismatch;
}

void HFileBufferInputStream::solveAndWriteCache()
{
    std::string error;
    if (!m_take.solve(takecache::cachePath(QFile::encodeName(m_path).toStdString()), error))
        addNote(QStringLiteral("the cache of %1 was not written (%2); the next load solves again")
                    .arg(m_path, QString::fromStdString(error)));
}
