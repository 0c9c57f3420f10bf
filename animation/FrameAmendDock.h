#pragma once

#include <QDockWidget>
#include <QString>

#include <osg/observer_ptr>

class ActorModel;
class FrameAmendControl;

// The foot-contact editor "帧数据编辑" of the replayed take: a strip per foot (left above,
// right below). Setting a range's contacts re-solves the take from the range on, on a worker
// thread behind the wait dialog; the re-solved frames wait in the take until they are saved
// into its cache.
class FrameAmendDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit FrameAmendDock(QWidget *parent = nullptr);

    ActorModel *currentActor() const { return curActor.get(); }
    const QString &currentPath() const { return curPath; }
    FrameAmendControl *leftFoot() const { return leftStrip; }
    FrameAmendControl *rightFoot() const { return rightStrip; }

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
    // The replayed take whose contacts the editor shows: its actor (null when no take is
    // current) and its recording's path.
    void setCurPalyActorModel(ActorModel *actor, const QString &path);
    // Saves the take's converted frames, amendments included, into its cache.
    void onSaveFramesAmendToFile();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    FrameAmendControl *leftStrip;
    FrameAmendControl *rightStrip;
    osg::observer_ptr<ActorModel> curActor;
    QString curPath;
};
