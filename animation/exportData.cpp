#include "animation/exportData.h"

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
    std::unique_lock<std::mutex> lock(mutex_);
    const bool pending = state_ == State::Prepared;
    const double begin = begin_, end = end_, step = step_;
    lock.unlock();
    if (pending)
        onExportData(begin, end, step);
}

void exportData::setTarget(const QString &type, const QString &path)
{
    targetType_ = type.toStdString();
    targetPath_ = path.toStdString();
}

QString exportData::outputFile() const
{
    return QString::fromStdString(targetPath_ + (targetType_.find("FBX") == std::string::npos ? ".bvh" : ".fbx"));
}

bool exportData::exportAnimation(ActorModel *model, double begin, double end, double step)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ != State::Idle) {
        lock.unlock();
        report(QStringLiteral("导出未能开始：另一个导出正在进行"), "an export is under way");
        return false;
    }
    if (!model) {
        lock.unlock();
        report(QStringLiteral("导出未能开始：没有选中的回放动画"), "no replayed take is selected");
        return false;
    }
    begin_ = begin;
    end_ = end;
    step_ = step;
    std::string error;
    if (!prepare(model, error)) {
        discard();
        lock.unlock();
        report(QStringLiteral("导出未能开始：") + QString::fromStdString(error), error);
        return false;
    }
    state_ = State::Prepared;
    exported_ = model;
    stopRequested_ = false;
    lock.unlock();
    emit startExportData(begin, end, step);
    return true;
}

bool exportData::prepare(ActorModel *model, std::string &error)
{
    if (!(step_ > 0.0) || !std::isfinite(begin_) || !std::isfinite(end_)) {
        error = "the range or the rate is not valid";
        return false;
    }
    bvh_ = targetType_.find("FBX") == std::string::npos;
    if (!skeleton_.capture(*model, error))
        return false;
    const int frames = ExportSampler::sampleCount(begin_, end_, step_);
    sampler_.capture(*model, skeleton_, begin_);
    if (!sampler_.hasKeys()) {
        error = "the take holds no frames";
        return false;
    }
    sampler_.sampleAt(begin_, samples_);
    if (bvh_)
        return bvhWriter_.open(targetPath_, error) && bvhWriter_.writeHeader(skeleton_, frames, step_, error);
    fbxWriter_.setType(targetType_);
    return fbxWriter_.loadTemplateScene(error) && fbxWriter_.open(targetPath_ + ".fbx", error) &&
           fbxWriter_.initBoneCurves(skeleton_, samples_, frames + 1, error);
}

void exportData::onExportData(double beginTime, const double &engTime, const double &frameRate)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A start that a cancel or a newer export overtook runs nothing.
        if (state_ != State::Prepared || beginTime != begin_ || engTime != end_ || frameRate != step_)
            return;
        state_ = State::Running;
    }
    double t = beginTime;
    int shown = -1;
    bool reachedEnd = false;
    while (!stopRequested_) {
        t += frameRate;
        sampler_.sampleAt(t, samples_);
        if (bvh_)
            bvhWriter_.writeFrame(samples_);
        else
            fbxWriter_.writeBoneKeys(samples_);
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
    sampler_.release();
    const QString path = QString::fromStdString(bvh_ ? bvhWriter_.path() : fbxWriter_.path());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = State::Idle;
        exported_ = nullptr;
        stopRequested_ = false;
    }
    idle_.notify_all();
    if (written) {
        std::printf("\n**  Export %s success  **\n", path.toLocal8Bit().constData());
        emit onSendProgressBarValue(100);
        return;
    }
    if (reachedEnd)
        report(QStringLiteral("导出文件未能写完：") + QString::fromStdString(error), error);
    emit onSendProgressBarValue(0);
}

bool exportData::finish(std::string &error)
{
    if (bvh_)
        return bvhWriter_.finish(error);
    const bool written = fbxWriter_.exportScene(rateOf(step_), error);
    fbxWriter_.clearCurves();
    return written;
}

void exportData::discard()
{
    bvhWriter_.discard();
    fbxWriter_.clearCurves();
    sampler_.release();
}

void exportData::cancel()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::Prepared) {
        discard();
        state_ = State::Idle;
        exported_ = nullptr;
    } else if (state_ == State::Running) {
        stopRequested_ = true;
        idle_.wait(lock, [this] { return state_ == State::Idle; });
    }
}

bool exportData::isExporting(const ActorModel *model)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return model && model == exported_;
}

void exportData::report(const QString &summary, const std::string &detail)
{
    std::printf("[ERROR] export failed: %s\r\n", detail.c_str());
    std::fflush(stdout);
    emit exportFailed(summary);
}
