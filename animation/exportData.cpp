#include "animation/exportData.h"

#include "animation/Take.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The frame rate of a step, whole when it is one within rounding.
double rateOf(double step)
{
    const double rate = 1.0 / step;
    const double whole = std::round(rate);
    return std::fabs(rate - whole) < 1e-6 ? whole : rate;
}

} // namespace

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
    lock.unlock();
    if (pending)
        onExportData(begin, end, step);
}

void exportData::setTarget(const QString &type, const QString &path)
{
    m_targetType = type.toStdString();
    m_targetPath = path.toStdString();
}

QString exportData::outputFile() const
{
    return QString::fromStdString(m_targetPath + (m_targetType.find("FBX") == std::string::npos ? ".bvh" : ".fbx"));
}

bool exportData::exportAnimation(const ActorModel *model, std::shared_ptr<const Take> take, double begin, double end,
                                 double step)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state != State::Idle) {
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
    std::string error;
    QString reason;
    const Take *exported = take.get();
    if (!prepare(*model, std::move(take), reason, error)) {
        discard();
        lock.unlock();
        report(QStringLiteral("导出未能开始：") + reason, error);
        return false;
    }
    m_state = State::Prepared;
    m_exported = exported;
    m_stopRequested = false;
    lock.unlock();
    emit startExportData(begin, end, step);
    return true;
}

bool exportData::prepare(const ActorModel &model, std::shared_ptr<const Take> take, QString &reason, std::string &error)
{
    if (!(m_step > 0.0) || !std::isfinite(m_begin) || !std::isfinite(m_end)) {
        reason = QStringLiteral("导出的时间范围或帧率无效");
        error = "the range or the rate is not valid";
        return false;
    }
    m_bvh = m_targetType.find("FBX") == std::string::npos;
    const QString missingBone = QStringLiteral("回放模型缺少导出所需的骨骼");
    if (!m_skeleton.capture(model, error)) {
        reason = missingBone;
        return false;
    }
    // The begin pose, then every sample of the loop.
    const int frames = ExportSampler::sampleCount(m_begin, m_end, m_step) + 1;
    m_sampler.capture(std::move(take), ReplayKeys(model), m_skeleton, m_begin);
    if (!m_sampler.hasFrames()) {
        reason = QStringLiteral("该录制文件没有动画帧");
        error = "the take holds no frames";
        return false;
    }
    // The pose at the begin is every file's first frame: frame i of either file is then the pose
    // at begin + i steps, where its readers play it.
    m_sampler.sampleAt(m_begin, m_samples);
    const QString noFile = QStringLiteral("无法在所选目录中创建文件");
    if (m_bvh) {
        if (!m_bvhWriter.open(m_targetPath, error)) {
            reason = noFile;
            return false;
        }
        if (!m_bvhWriter.writeHeader(m_skeleton, frames, m_step, error)) {
            reason = QStringLiteral("无法写入骨骼结构（模型缺少骨骼，或文件无法写入）");
            return false;
        }
        m_bvhWriter.writeFrame(m_samples);
        return true;
    }
    m_fbxWriter.setType(m_targetType);
    if (!m_fbxWriter.loadTemplateScene(error)) {
        reason = QStringLiteral("无法读取FBX导出模板");
        return false;
    }
    if (!m_fbxWriter.open(m_targetPath + ".fbx", error)) {
        reason = noFile;
        return false;
    }
    if (!m_fbxWriter.initBoneCurves(m_skeleton, m_samples, frames, error)) {
        reason = QStringLiteral("FBX导出模板缺少骨骼或动画层");
        return false;
    }
    return true;
}

QString exportData::finishReason() const
{
    const std::string &joint = m_bvh ? m_bvhWriter.invalidJoint() : m_fbxWriter.invalidJoint();
    if (!joint.empty())
        return QStringLiteral("关节 %1 的旋转不是有效数值").arg(QString::fromStdString(joint));
    return QStringLiteral("文件无法写入或保存，原有文件保持不变");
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
        t += frameRate;
        m_sampler.sampleAt(t, m_samples);
        if (m_bvh)
            m_bvhWriter.writeFrame(m_samples);
        else
            m_fbxWriter.writeBoneKeys(m_samples);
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
    std::string error;
    const bool written = reachedEnd && finish(error);
    if (!reachedEnd)
        discard();
    m_sampler.release();
    const QString path = QString::fromStdString(m_bvh ? m_bvhWriter.path() : m_fbxWriter.path());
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
    if (reachedEnd)
        report(QStringLiteral("导出文件未能写完：") + finishReason(), error);
    emit onSendProgressBarValue(0);
}

bool exportData::finish(std::string &error)
{
    if (m_bvh)
        return m_bvhWriter.finish(error);
    const bool written = m_fbxWriter.exportScene(rateOf(m_step), error);
    m_fbxWriter.clearCurves();
    return written;
}

void exportData::discard()
{
    m_bvhWriter.discard();
    m_fbxWriter.clearCurves();
    m_sampler.release();
}

void exportData::cancel()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state == State::Prepared) {
        discard();
        m_state = State::Idle;
        m_exported = nullptr;
    } else if (m_state == State::Running) {
        m_stopRequested = true;
        m_idle.wait(lock, [this] { return m_state == State::Idle; });
    }
}

bool exportData::isExporting(const Take *take)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return take && take == m_exported;
}

void exportData::report(const QString &summary, const std::string &detail)
{
    std::printf("[ERROR] export failed: %s\r\n", detail.c_str());
    std::fflush(stdout);
    emit exportFailed(summary);
}
