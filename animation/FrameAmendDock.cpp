#include "animation/FrameAmendDock.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "animation/AnimationReplay.h"
#include "animation/FrameAmendControl.h"
#include "animation/ReConvertFramesData.h"
#include "animation/ReplayMessage.h"
#include "animation/TakeCacheFormat.h"
#include "platform/WorkerJob.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

FrameAmendControl *addRow(QVBoxLayout *rows, const char *stripName, const QString &label)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, row->contentsMargins().top(), 0, row->contentsMargins().bottom());
    auto *strip = new FrameAmendControl;
    strip->setObjectName(QString::fromLatin1(stripName));
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    strip->setMinimumHeight(30);
    auto *text = new QLabel(label);
    // At least 30 pixels, and as wide as the text needs at the program's font.
    text->setMinimumWidth(30);
    text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(strip);
    row->addWidget(text);
    rows->addLayout(row);
    return strip;
}

} // namespace

FrameAmendDock::FrameAmendDock(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("FrameAmendDock"));
    setWindowTitle(QStringLiteral("帧数据编辑"));
    resize(993, 80);
    setMinimumSize(118, 80);
    setMaximumSize(524287, 80);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetVerticalTitleBar);
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    auto *content = new QWidget(this);
    auto *rows = new QVBoxLayout(content);
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);
    leftStrip = addRow(rows, "widget_frameAnemdLeftFoot", tr("LFoot "));
    rightStrip = addRow(rows, "widget_frameAnemdRightFoot", tr("RFoot "));
    setWidget(content);

    connect(leftStrip, &FrameAmendControl::sigChangeFrame, this, &FrameAmendDock::onChangeLeftFrame);
    connect(rightStrip, &FrameAmendControl::sigChangeFrame, this, &FrameAmendDock::onChangeRightFrame);
    connect(leftStrip, &FrameAmendControl::sigSetFrameTime, this, &FrameAmendDock::onToSendCurFrameTime);
    connect(rightStrip, &FrameAmendControl::sigSetFrameTime, this, &FrameAmendDock::onToSendCurFrameTime);
}

void FrameAmendDock::onSetPlayFrameRange(float min, float max)
{
    for (FrameAmendControl *strip : {leftStrip, rightStrip})
        strip->setPlayRange(min, max);
}

void FrameAmendDock::onCurFrameTime(float frameTime)
{
    for (FrameAmendControl *strip : {leftStrip, rightStrip})
        strip->setCurrentTime(frameTime);
}

void FrameAmendDock::onToSendCurFrameTime(float frameTime)
{
    emit sigSetCurFrameTime(frameTime);
}

void FrameAmendDock::onChangeLeftFrame(int begin, int end, int status)
{
    if (curActor.valid())
        onChangeFrame(ReConvertFramesData::LeftFoot, begin, end, status);
}

void FrameAmendDock::onChangeRightFrame(int begin, int end, int status)
{
    if (curActor.valid())
        onChangeFrame(ReConvertFramesData::RightFoot, begin, end, status);
}

void FrameAmendDock::onChangeFrame(int node, int begin, int end, int status)
{
    const osg::ref_ptr<ActorModel> actor = curActor.get();
    if (!actor)
        return;
    // The export samples the take's converted frames and keys until it ends.
    AnimationReplay *replay = AppContext::instance()->animationReplay;
    if (replay && replay->isExporting(actor.get())) {
        tellReplayUser(QStringLiteral("该录制文件正在导出，请等待导出结束!"));
        setCurPalyActorModel(actor.get(), curPath);
        return;
    }
    ReConvertFramesData worker(actor.get());
    worker.requestConvert(node, begin, end, status);
    WorkerJob::run(worker, &ReConvertFramesData::startConvert, &ReConvertFramesData::finished,
                   QStringLiteral("正在应用算法数据..."));
    if (worker.getResult() != 1) {
        tellReplayUser(QStringLiteral("应用算法数据失败，请重试!"));
        // The strip shows what the take holds, not the refused choice.
        setCurPalyActorModel(actor.get(), curPath);
        return;
    }
    actor->extractAnimationFrames(unsigned(begin));
    setCurPalyActorModel(actor.get(), curPath);
}

void FrameAmendDock::setCurPalyActorModel(ActorModel *actor, const QString &path)
{
    for (FrameAmendControl *strip : {leftStrip, rightStrip})
        strip->clearFrames();
    curActor = actor;
    if (actor) {
        curPath = path;
        emit sigSetFramesAmend(!actor->reconvertedFrames.empty());
        const std::size_t count = std::min(actor->amendFlags.size(), actor->recordedFrames.size());
        for (std::size_t i = 0; i < count; ++i) {
            const double t = actor->recordedFrames[i].time;
            const ifDerivation &now = actor->amendFlags[i];
            const ifDerivation &loaded =
                i < actor->loadedAmendFlags.size() ? actor->loadedAmendFlags[i] : actor->amendFlags[i];
            leftStrip->appendFrame({now[0] != 0, t}, {loaded[0] != 0, t});
            rightStrip->appendFrame({now[1] != 0, t}, {loaded[1] != 0, t});
        }
    }
    leftStrip->update();
    rightStrip->update();
}

void FrameAmendDock::onSaveFramesAmendToFile()
{
    const osg::ref_ptr<ActorModel> actor = curActor.get();
    if (!actor || curPath.isEmpty())
        return;
    ReConvertFramesData worker(actor.get());
    worker.requestSave(QFile::decodeName(takecache::cachePath(QFile::encodeName(curPath).toStdString()).c_str()));
    WorkerJob::run(worker, &ReConvertFramesData::startSave, &ReConvertFramesData::finished,
                   QStringLiteral("文件保存中..."));
    // A failed save leaves the previous cache as it was.
    tellReplayUser(worker.getResult() == 1 ? QStringLiteral("保存文件-完成!") : QStringLiteral("保存文件-失败!"));
    actor->reconvertedFrames.clear();
    emit sigSetFramesAmend(false);
}

void FrameAmendDock::closeEvent(QCloseEvent *event)
{
    emit sigFrameAmendDockClose();
    QDockWidget::closeEvent(event);
}
