/*
 * Drives one export at a time through the states Idle, Prepared and Running. exportAnimation
 * checks the request, fills the sampler, opens the writer and writes the begin pose, then signals
 * onExportData, which samples and writes the remaining frames and returns the state to Idle. The
 * mutex guards the state, not the writer or sampler: these belong to the preparing side until
 * Running is set and to the loop until Idle, so cancel discards a prepared export itself but only
 * asks a running one to stop.
 */
#include "animation/exportData.h"

#include "animation/Take.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

exportData::exportData(QObject *parent) : QObject(parent)
{
    // Queued once the object lives on the export thread: the preparation is complete before
    // the loop starts.
    connect(this, &exportData::startExportData, this, &exportData::onExportData);
}

exportData::~exportData()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool pending = m_state == State::Prepared;
    const double begin = m_begin, end = m_end, step = m_step;
    // onExportData locks the same mutex, which is not recursive.
    lock.unlock();
    if (pending)
        onExportData(begin, end, step);
}

void exportData::setTarget(const QString &type, const QString &path)
{
    m_targetType = type.toStdString();
    m_targetPath = path.toStdString();
}

bool exportData::exportAnimation(const ActorModel *model, std::shared_ptr<const Take> take, double begin, double end,
                                 double step)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state != State::Idle) {
        // Unlocked before the signal: a directly connected slot calling isExporting or cancel
        // would lock the mutex again.
        lock.unlock();
        report(QStringLiteral("导出未能开始：另一个导出正在进行"), "an export is under way");
        return false;
    }
    if (!model || !take) {
        lock.unlock();
        report(QStringLiteral("导出未能开始：没有选中的回放动画"), "no replayed take is selected");
        return false;
    }
    m_begin = begin;
    m_end = end;
    m_step = step;
    AnimationWriter::Failure failure;
    // Taken before the pointer is moved away; it serves only as an identity for isExporting.
    const Take *exported = take.get();
    if (!prepare(*model, std::move(take), failure)) {
        discard();
        lock.unlock();
        report(QStringLiteral("导出未能开始：") + failure.reason, failure.detail);
        return false;
    }
    m_state = State::Prepared;
    m_exported = exported;
    m_stopRequested = false;
    lock.unlock();
    emit startExportData(begin, end, step);
    return true;
}

AnimationWriter &exportData::writerFor(const std::string &type)
{
    if (type.find("FBX") == std::string::npos)
        return m_bvhWriter;
    m_fbxWriter.setType(type);
    return m_fbxWriter;
}

bool exportData::prepare(const ActorModel &model, std::shared_ptr<const Take> take, AnimationWriter::Failure &failure)
{
    m_writer = &writerFor(m_targetType);
    // The negated comparison also refuses a NaN step.
    if (!(m_step > 0.0) || !std::isfinite(m_begin) || !std::isfinite(m_end)) {
        failure = {QStringLiteral("导出的时间范围或帧率无效"), "the range or the rate is not valid"};
        return false;
    }
    if (!m_skeleton.capture(model, failure.detail)) {
        failure.reason = QStringLiteral("回放模型缺少导出所需的骨骼");
        return false;
    }
    // The begin pose, then every sample of the loop.
    const int frames = ExportSampler::sampleCount(m_begin, m_end, m_step) + 1;
    m_sampler.capture(std::move(take), ReplayKeys(model), m_skeleton, m_begin);
    if (!m_sampler.hasFrames()) {
        failure = {QStringLiteral("该录制文件没有动画帧"), "the take holds no frames"};
        return false;
    }
    // The pose at the begin is every file's first frame: frame i of either file is then the pose
    // at begin + i steps, where its readers play it.
    m_sampler.sampleAt(m_begin, m_samples);
    return m_writer->open(m_targetPath, failure) && m_writer->describe(m_skeleton, m_samples, frames, m_step, failure);
}

void exportData::onExportData(double beginTime, const double &engTime, const double &frameRate)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A start that a cancel or a newer export overtook runs nothing.
        if (m_state != State::Prepared || beginTime != m_begin || engTime != m_end || frameRate != m_step)
            return;
        m_state = State::Running;
    }
    double t = beginTime;
    int shown = -1;
    bool reachedEnd = false;
    while (!m_stopRequested) {
        // Advanced before sampling because describe has already written the begin pose. Even an
        // empty range gets one more sample.
        t += frameRate;
        m_sampler.sampleAt(t, m_samples);
        m_writer->writeFrame(m_samples);
        if (t >= engTime) {
            reachedEnd = true;
            break;
        }
        // Absolute time over the end, as the time line counts; 100 waits for the file.
        const int percent = engTime > 0 ? std::min(99, int(t * 100 / engTime)) : 0;
        if (percent != shown) {
            shown = percent;
            emit onSendProgressBarValue(percent);
        }
    }
    AnimationWriter::Failure failure;
    // A stop requested after the last sample comes too late: the file is still finished.
    const bool written = reachedEnd && m_writer->finish(failure);
    if (!reachedEnd)
        m_writer->discard();
    // The sampler is released and the path copied before the state turns Idle, since from then on
    // a new export may reuse both the sampler and the writer.
    m_sampler.release();
    const QString path = QString::fromStdString(m_writer->path());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = State::Idle;
        m_exported = nullptr;
        m_stopRequested = false;
    }
    m_idle.notify_all();
    if (written) {
        std::printf("\n**  Export %s success  **\n", path.toLocal8Bit().constData());
        emit onSendProgressBarValue(100);
        return;
    }
    // A cancelled export gets no error report, only the progress set back to 0.
    if (reachedEnd)
        report(QStringLiteral("导出文件未能写完：") + failure.reason, failure.detail);
    emit onSendProgressBarValue(0);
}

void exportData::discard()
{
    if (m_writer)
        m_writer->discard();
    m_sampler.release();
}

void exportData::cancel()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state == State::Prepared) {
        // The start signal may still be queued; onExportData finds the state no longer Prepared
        // and returns.
        discard();
        m_state = State::Idle;
        m_exported = nullptr;
    } else if (m_state == State::Running) {
        m_stopRequested = true;
        // The wait releases the mutex, which the loop needs to set Idle. Called on the export
        // thread itself, this would never return.
        m_idle.wait(lock, [this] { return m_state == State::Idle; });
    }
}

bool exportData::isExporting(const Take *take)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_exported is null while idle, so a null take would otherwise count as being exported.
    return take && take == m_exported;
}

void exportData::report(const QString &summary, const std::string &detail)
{
    std::printf("[ERROR] export failed: %s\r\n", detail.c_str());
    std::fflush(stdout);
    emit exportFailed(summary);
}
