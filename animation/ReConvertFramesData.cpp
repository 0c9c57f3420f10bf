#include "animation/ReConvertFramesData.h"

#include "actor/ActorModel.h"
#include "animation/TakeCacheFormat.h"
#include "animation/TakeConversion.h"
#include "platform/DiagnosticLog.h"

#include <QFile>

ReConvertFramesData::ReConvertFramesData(ActorModel *model, QObject *parent) : QObject(parent), model(model) {}

ReConvertFramesData::~ReConvertFramesData() = default;

void ReConvertFramesData::requestConvert(int node_, int begin_, int end_, int status_)
{
    node = node_;
    begin = begin_;
    end = end_;
    status = status_;
}

void ReConvertFramesData::requestSave(const QString &filePath)
{
    savePath = filePath;
}

void ReConvertFramesData::startConvert()
{
    beginConvert(node, begin, end, status);
}

void ReConvertFramesData::startSave()
{
    beginSaveTREFile(savePath);
}

void ReConvertFramesData::beginConvert(int node_, int begin_, int end_, int status_)
{
    result = 0;
    note.clear();
    result = convert(node_, begin_, end_, status_) ? 1 : 0;
    if (!result)
        DiagnosticLog::print("[WARN]frames not re-solved: %s\r\n", note.toLocal8Bit().constData());
    emit finished();
}

bool ReConvertFramesData::convert(int node_, int first, int last, int status_)
{
    if (!model) {
        note = QStringLiteral("no take");
        return false;
    }
    ActorModel &take = *model;
    const std::size_t frameCount = take.recordedFrames.size();
    // A range that does not lie in the take, e.g. a selection past its last frame (last -1).
    if (node_ < LeftFoot || node_ > RightFoot || first < 0 || last < first || std::size_t(last) >= frameCount) {
        note = QStringLiteral("frames %1..%2 of foot %3 are not in the take").arg(first).arg(last).arg(node_);
        return false;
    }
    if (take.amendFlags.size() < frameCount || take.loadedAmendFlags.size() < frameCount ||
        take.solverStates.size() <= std::size_t(first)) {
        note = QStringLiteral("the take holds fewer contact records or solver states than frames");
        return false;
    }

    const auto wanted = [&](std::size_t k) -> std::uint8_t {
        if (status_ == LoadedStatus)
            return take.loadedAmendFlags[k][node_];
        return status_ == NoContact ? 0 : 1;
    };
    bool needed = false;
    for (std::size_t k = std::size_t(first); k <= std::size_t(last) && !needed; ++k)
        needed = take.amendFlags[k][node_] != wanted(k);
    if (!needed) {
        note = QStringLiteral("every frame already has the status");
        return false;
    }
    for (std::size_t k = std::size_t(first); k <= std::size_t(last); ++k) {
        take.amendFlags[k][2] = 1;
        take.amendFlags[k][node_] = wanted(k);
    }

    std::vector<TakeFrame> input;
    takeconvert::takeFramesOf(take.recordedFrames, input);
    // Each frame's state after the solve replaces the stored one in place, and the contact
    // records take the solver's bytes back.
    TakeSolverStore store;
    store.states.swap(take.solverStates);
    store.contacts.swap(take.amendFlags);
    solveTake(TakeSolveMode::Resolve, takeconvert::geometryOf(take.recordingHeader), input, std::size_t(first),
              store, {}, solved);
    take.solverStates.swap(store.states);
    take.amendFlags.swap(store.contacts);

    take.reconvertedFrames.resize(solved.frames.size());
    for (std::size_t i = 0; i < solved.frames.size(); ++i)
        takeconvert::convertedFrameOf(solved.frames[i], take.recordedFrames[first + i], take.recordingHeader,
                                      take.reconvertedFrames[i]);
    return true;
}

void ReConvertFramesData::beginSaveTREFile(QString filePath)
{
    result = 0;
    note.clear();
    std::string error;
    if (model && takecache::write(QFile::encodeName(filePath).toStdString(), model->solverStates, model->amendFlags,
                                  model->convertedFrames, error)) {
        result = 1;
    } else {
        note = model ? QString::fromStdString(error) : QStringLiteral("no take");
        DiagnosticLog::print("[ERROR]cache %s not saved: %s\r\n", filePath.toLocal8Bit().constData(),
                             note.toLocal8Bit().constData());
    }
    emit finished();
}
