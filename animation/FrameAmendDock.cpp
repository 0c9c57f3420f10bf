/*
 * Connects two foot-contact strips to the replayed take they edit. A strip reports a changed
 * range, the dock has a worker apply it to the take, and both strips are then refilled from the
 * take, whether or not the change was accepted. Times picked on a strip are passed on as a signal,
 * while the play range and replay time go to both strips. The take is held weakly, so a handler
 * must lock it first and does nothing once it is gone.
 */
#include "animation/FrameAmendDock.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "animation/AnimationReplay.h"
#include "animation/FrameAmendControl.h"
#include "animation/ReConvertFramesData.h"
#include "animation/ReplayMessage.h"
#include "animation/ReplayedTake.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"
#include "platform/WorkerJob.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The strip and label are created without a parent; adding the row to the layout of the content
// widget gives them one. That widget then owns them, and the returned pointer is only for access.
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
    resize(993, StripHeight);
    setMinimumSize(118, StripHeight);
    // Equal minimum and maximum heights fix the dock's height; setSharesTab lifts the maximum
    // again.
    setMaximumSize(524287, StripHeight);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                | QDockWidget::DockWidgetVerticalTitleBar);
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    auto *content = new QWidget(this);
    auto *rows = new QVBoxLayout(content);
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);
    m_leftStrip = addRow(rows, "widget_frameAnemdLeftFoot", tr("LFoot "));
    m_rightStrip = addRow(rows, "widget_frameAnemdRightFoot", tr("RFoot "));
    setWidget(content);

    connect(m_leftStrip, &FrameAmendControl::sigChangeFrame, this, &FrameAmendDock::onChangeLeftFrame);
    connect(m_rightStrip, &FrameAmendControl::sigChangeFrame, this, &FrameAmendDock::onChangeRightFrame);
    connect(m_leftStrip, &FrameAmendControl::sigSetFrameTime, this, &FrameAmendDock::onToSendCurFrameTime);
    connect(m_rightStrip, &FrameAmendControl::sigSetFrameTime, this, &FrameAmendDock::onToSendCurFrameTime);
}

// Docks in one tab group share their size, so the fixed maximum would also hold the others to the
// strip height. The minimum height stays as it was.
void FrameAmendDock::setSharesTab(bool sharesTab)
{
    setMaximumHeight(sharesTab ? QWIDGETSIZE_MAX : StripHeight);
}

void FrameAmendDock::onSetPlayFrameRange(float min, float max)
{
    for (FrameAmendControl *strip : {m_leftStrip, m_rightStrip})
        strip->setPlayRange(min, max);
}

void FrameAmendDock::onCurFrameTime(float frameTime)
{
    for (FrameAmendControl *strip : {m_leftStrip, m_rightStrip})
        strip->setCurrentTime(frameTime);
}

void FrameAmendDock::onToSendCurFrameTime(float frameTime)
{
    emit sigSetCurFrameTime(frameTime);
}

// Both strips send the same arguments, so the slot that receives them is what tells the feet
// apart.
void FrameAmendDock::onChangeLeftFrame(int begin, int end, int status)
{
    if (!m_take.expired())
        onChangeFrame(Take::LeftFoot, begin, end, status);
}

void FrameAmendDock::onChangeRightFrame(int begin, int end, int status)
{
    if (!m_take.expired())
        onChangeFrame(Take::RightFoot, begin, end, status);
}

void FrameAmendDock::onChangeFrame(int node, int begin, int end, int status)
{
    // Holding the lock for the whole method keeps the take alive while the worker changes it, even
    // if its other owners let go.
    const std::shared_ptr<ReplayedTake> replayed = m_take.lock();
    if (!replayed)
        return;
    // The export samples the take until it ends.
    AnimationReplay *replay = AppContext::instance()->animationReplay;
    if (replay && replay->isExporting(&replayed->take())) {
        tellReplayUser(QStringLiteral("该录制文件正在导出，请等待导出结束!"));
        // The strip changed its own copy before it sent the signal; refilling from the take undoes
        // that.
        setCurPalyActorModel(replayed, m_path);
        return;
    }
    // The worker is a local object and its result is read right after run, so the job has to be
    // over when run returns.
    ReConvertFramesData worker(replayed->sharedTake());
    worker.requestConvert(node, begin, end, status);
    WorkerJob::run(worker, &ReConvertFramesData::startConvert, &ReConvertFramesData::finished,
                   QStringLiteral("正在应用算法数据..."));
    if (worker.getResult() != 1) {
        tellReplayUser(QStringLiteral("应用算法数据失败，请重试!"));
        // The strip shows what the take holds, not the refused choice.
        setCurPalyActorModel(replayed, m_path);
        return;
    }
    // Runs only after a successful conversion and before the refill, starting from the first
    // changed frame. The refill also reports the take's unsaved state through sigSetFramesAmend.
    replayed->rekey(std::size_t(begin));
    setCurPalyActorModel(replayed, m_path);
}

// Besides showing a new take, this is how the strips are brought back in line with the current
// one. A null take empties the strips but leaves the path and the unsaved signal alone; saving
// then stops at the lock, not at the path.
void FrameAmendDock::setCurPalyActorModel(const std::shared_ptr<ReplayedTake> &take, const QString &path)
{
    for (FrameAmendControl *strip : {m_leftStrip, m_rightStrip})
        strip->clearFrames();
    m_take = take;
    if (take) {
        m_path = path;
        const Take &frames = take->take();
        emit sigSetFramesAmend(frames.hasUnsavedAmendment());
        const std::vector<ifDerivation> &now = frames.contacts();
        const std::vector<ifDerivation> &loaded = frames.loadedContacts();
        // Contacts without a recorded frame have no time to be drawn at: 300 contacts and 298
        // frames give 298 entries.
        const std::size_t count = std::min(now.size(), frames.frameCount());
        for (std::size_t i = 0; i < count; ++i) {
            const double t = frames.recordedFrames()[i].time;
            // A frame without a load-time contact uses its present one, so the default action
            // leaves it as it is at this refill.
            const ifDerivation &asLoaded = i < loaded.size() ? loaded[i] : now[i];
            // Entry 0 is the left foot and entry 1 the right; the comparison turns a nonzero value
            // into status 1.
            m_leftStrip->appendFrame({now[i][0] != 0, t}, {asLoaded[0] != 0, t});
            m_rightStrip->appendFrame({now[i][1] != 0, t}, {asLoaded[1] != 0, t});
        }
    }
    m_leftStrip->update();
    m_rightStrip->update();
}

void FrameAmendDock::onSaveFramesAmendToFile()
{
    const std::shared_ptr<ReplayedTake> replayed = m_take.lock();
    if (!replayed || m_path.isEmpty())
        return;
    ReConvertFramesData worker(replayed->sharedTake());
    // cachePath works on the file system's byte encoding, so the path is encoded for the call and
    // decoded again for the worker.
    worker.requestSave(QFile::decodeName(takecache::cachePath(QFile::encodeName(m_path).toStdString()).c_str()));
    WorkerJob::run(worker, &ReConvertFramesData::startSave, &ReConvertFramesData::finished,
                   QStringLiteral("文件保存中..."));
    // A failed save leaves the previous cache as it was.
    tellReplayUser(worker.getResult() == 1 ? QStringLiteral("保存文件-完成!") : QStringLiteral("保存文件-失败!"));
    replayed->take().markSaved();
    emit sigSetFramesAmend(false);
}

void FrameAmendDock::closeEvent(QCloseEvent *event)
{
    // Sent before the base class handles the event, so receivers hear of the closing first.
    emit sigFrameAmendDockClose();
    QDockWidget::closeEvent(event);
}
