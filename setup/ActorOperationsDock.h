#pragma once

#include <QDockWidget>
#include <QString>

#include <cstdint>

class StandPosWidget;

// The actor panel "人物栏": the current actor and its calibration page. So far it only keeps
// the actor the device list made current.
class ActorOperationsDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit ActorOperationsDock(QWidget *parent = nullptr);

    StandPosWidget *standPosWidget() const { return standPos; }

    // The current actor; 0 and "无" until the device list reports one.
    uint32_t suitNumber = 0;
    QString actorName = QStringLiteral("无");

signals:
    void actorOperatorDockClose();

public slots:
    // The device list's current actor; the dock's title becomes its name.
    void onCurrentActor(const uint32_t &suitNum, const QString &actorName);
    // The main window's calibrate command.
    void onStartStandard();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    StandPosWidget *standPos;
};
