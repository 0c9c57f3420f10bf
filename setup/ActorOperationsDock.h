#pragma once

#include <QDockWidget>
#include <QString>

#include <cstdint>

class StandPosWidget;
class kinematicsTreeView;
class setBoneWidget;
class QScrollArea;
class QTabWidget;

// The actor panel "人物栏": the calibration page, the body-dimension editor and the joint tree,
// each handed the actor the device list makes current.
class ActorOperationsDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit ActorOperationsDock(QWidget *parent = nullptr);
    ~ActorOperationsDock() override;

    StandPosWidget *standPosWidget() const { return m_standPos; }
    setBoneWidget *boneWidget() const { return m_bones; }
    kinematicsTreeView *kinematicsView() const { return m_kinematics; }
    QTabWidget *tabs() const { return m_actorModelTabs; }

    // The current actor; 0 and "无" until the device list reports one.
    uint32_t suitNumber = 0;
    QString actorName = QStringLiteral("无");

signals:
    void actorOperatorDockClose();
    // Declared for the node calibration notice; the main window calls the notice itself.
    void CurrentActor(const uint32_t &suitNum, const QString &actorName);

public slots:
    // The device list's current actor: the title becomes its name and, when the device list knows
    // the suit, the three pages turn to it.
    void onCurrentActor(const uint32_t &suitNum, const QString &actorName);
    // The main window's calibrate command, for the calibration page.
    void onStartStandard();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Only the page in front asks for room: the scroll area then scrolls no page for the sake
    // of a taller one behind it.
    void sizeToCurrentPage(int index);

    QScrollArea *m_scrollArea;
    QTabWidget *m_actorModelTabs;
    StandPosWidget *m_standPos;
    setBoneWidget *m_bones;
    kinematicsTreeView *m_kinematics;
};
