#pragma once

#include <QDockWidget>
#include <QString>

#include <osg/observer_ptr>

class ActorModel;

// The foot-contact editor "帧数据编辑" of a replayed take. So far it only takes part in the main
// window's wiring.
class FrameAmendDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit FrameAmendDock(QWidget *parent = nullptr);

    // The replayed take whose contacts the editor shows: its actor (null when the take is not
    // loaded) and its recording's path.
    void setCurPalyActorModel(ActorModel *actor, const QString &path);
    ActorModel *currentActor() const { return curActor.get(); }
    const QString &currentPath() const { return curPath; }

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
    void onSaveFramesAmendToFile();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    osg::observer_ptr<ActorModel> curActor;
    QString curPath;
};
