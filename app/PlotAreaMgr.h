#pragma once

#include "actor/solver/BoneRecords.h"
#include "app/PlotWidget.h"
#include "setup/SelItem.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

class ActorModelCallback;
class PlotShowerDock;
class PlotSources;
class QMimeData;
class QMouseEvent;
class QQuaternion;

// One curve area of the plot dock: the Euler angles of one source over the last 8 seconds.
// The source is a sensor node, polled from its suit every 16 ms, or a skeleton segment or
// joint, sampled from every frame its actor solves. GUI thread only.
class PlotAreaMgr : public QObject
{
    Q_OBJECT
public:
    // Milliseconds since some fixed start; a sample's x value is this in seconds.
    using Clock = std::function<qint64()>;

    static constexpr int PointLimit = 1000;
    static constexpr int NodeIntervalMs = 16;
    static constexpr double WindowSeconds = 8.0;
    // A sample closer than this to the last replot is drawn by the next one: node samples
    // (16 ms apart) always replot, solved frames (100 a second) every other one, still more
    // often than a screen refreshes.
    static constexpr int MinReplotSpacingMs = 12;

    // `dock` restarts every area after a drop; the clock starts now.
    PlotAreaMgr(PlotShowerDock *dock, PlotSources &sources);
    ~PlotAreaMgr() override;

    // Stops the current source and takes `item` as the next one; setupPlotArea shows it.
    void setSelection(const SelItem &item);
    const SelItem &selection() const { return m_source; }
    // Builds the plot for the current source (the widget on first use), curves emptied.
    void setupPlotArea();
    void startSource();
    void stopSource();
    // The record of a drop, none when the data holds no valid one.
    static std::optional<SelItem> readDropSelection(const QMimeData *mimeDataFromOut);

    // Null until the first set-up; the dock's grid lays it out.
    PlotWidget *plotWidget() const { return plot; }
    void setClock(Clock elapsedMs) { m_clock = std::move(elapsedMs); }

signals:
    // Once per sample: angle = Euler angles in degrees (the "Yaw", "Roll", "Pitch" curves),
    // position = the source's position.
    void NewAnglePostition(std::vector<float> angle, std::vector<float> position);
    void UserFocusOn();

public slots:
    void realtimeDataSlot();
    void onAlgCalcPos(const std::vector<boneOutput> &pos);
    void onAcceptDropInput(const QMimeData *mimeDataFromOut);
    void onQPlotMousePress(QMouseEvent *event);

private:
    void createPlotWidget();
    QString title() const;
    // The sample's x value; makes room under the point limit.
    double nextKey();
    void addSample(double key, const QQuaternion &rotation, std::vector<float> position);
    void showUpTo(double key);
    void replot();

    PlotShowerDock *m_dock;
    PlotSources &m_sources;
    Clock m_clock;
    QPointer<PlotWidget> plot; // parented by the dock's grid while shown
    SelItem m_source;
    QTimer m_nodeTimer;
    QPointer<ActorModelCallback> m_solver; // whose solved frames reach this area
    double m_lastReplotKey = -std::numeric_limits<double>::infinity();
    bool m_replotPending = false; // samples that no replot has drawn yet
};
