#pragma once

#include <QDockWidget>
#include <QString>

#include <memory>

class FrameAmendControl;
class ReplayedTake;

// The foot-contact editor "帧数据编辑" of the replayed take: a strip per foot (left above,
// right below). Setting a range's contacts re-solves the take from the range on, on a worker
// thread behind the wait dialog; the re-solved frames wait in the take until they are saved
// into its cache.
class FrameAmendDock : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int StripHeight = 80;

    explicit FrameAmendDock(QWidget *parent = nullptr);

    // Alone in its place the editor is a strip of its own height; sharing a tab with a taller
    // dock it takes the tab's height, which would otherwise be held to the strip's.
    void setSharesTab(bool sharesTab);

    // The take whose contacts the strips show; null when none is current.
    std::shared_ptr<ReplayedTake> currentTake() const { return m_take.lock(); }
    const QString &currentPath() const { return m_path; }
    FrameAmendControl *leftFoot() const { return m_leftStrip; }
    FrameAmendControl *rightFoot() const { return m_rightStrip; }

signals:
    void sigFrameAmendDockClose();
    // A time (seconds) picked in the editor, for the time line to seek to.
    void sigSetCurFrameTime(float frameTime);
    // Whether re-solved frames wait to be saved.
    void sigSetFramesAmend(bool pending);

public slots:
    // The time line's play range, seconds.
    void onSetPlayFrameRange(float min, float max);
    // The replay time, seconds.
    void onCurFrameTime(float frameTime);
    void onToSendCurFrameTime(float frameTime);
    void onChangeLeftFrame(int begin, int end, int status);
    void onChangeRightFrame(int begin, int end, int status);
    // Sets foot `node` (0 left, 1 right) of frames begin..end to `status` (1 contact, 0 none,
    // 2 the load-time status) and re-solves the take; refused while the take is exported.
    void onChangeFrame(int node, int begin, int end, int status);
    // The replayed take whose contacts the editor shows (null when no take is current) and its
    // recording's path.
    void setCurPalyActorModel(const std::shared_ptr<ReplayedTake> &take, const QString &path);
    // Saves the take's converted frames, amendments included, into its cache.
    void onSaveFramesAmendToFile();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    FrameAmendControl *m_leftStrip;
    FrameAmendControl *m_rightStrip;
    // Weak: the replay owns its takes and tells the editor when the current one goes.
    std::weak_ptr<ReplayedTake> m_take;
    QString m_path;
};
