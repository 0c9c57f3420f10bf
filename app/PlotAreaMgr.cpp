/*
 * Plots the three Euler angles of one selected source against time. Sensor nodes are polled by a
 * timer; segments and joints arrive through the solver callback's signal. A drop sets the
 * selection, which stops the old source, then prepares the plot and hands over to the dock;
 * startSource attaches the new source. Each sample then takes its time from nextKey, is added by
 * addSample and brought into view by showUpTo. The three steps share the plot and one clock, and
 * the order matters: trimming comes before adding, drawing last.
 */
#include "app/PlotAreaMgr.h"

#include "actor/ActorModelCallback.h"
#include "actor/NameTables.h"
#include "app/PlotShowerDock.h"
#include "app/PlotSources.h"
#include "app/PlotWidget.h"
#include "device/MotionCaptureSuit.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QQuaternion>

#include <array>
#include <cstdio>
#include <memory>

namespace {

// One graph is added per entry, in this order, so an entry's index is also its graph's index.
struct Curve
{
    const char *name;
    QColor colour;
};
const Curve curves[] = {{"Yaw", QColor(255, 0, 0)}, {"Roll", QColor(0, 255, 0)}, {"Pitch", QColor(0, 0, 255)}};

const QColor backgroundGrey(80, 80, 80);

// The name of a row in its table; a row the table lacks shows as its number.
template <std::size_t N>
QString rowName(const std::array<const char *, N> &table, int row)
{
    return row < int(N) ? QString::fromUtf8(table[std::size_t(row)]) : QString::number(row);
}

} // namespace

PlotAreaMgr::PlotAreaMgr(PlotShowerDock *dock, PlotSources &sources) : m_dock(dock), m_sources(sources)
{
    // The lambda shares ownership of the timer, which therefore outlives the constructor. Its
    // milliseconds are the time base of all keys.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] { return started->elapsed(); };
    m_nodeTimer.setInterval(NodeIntervalMs);
    connect(&m_nodeTimer, &QTimer::timeout, this, &PlotAreaMgr::realtimeDataSlot);
}

PlotAreaMgr::~PlotAreaMgr()
{
    delete plot; // out of the grid it has no parent
}

// Stops the old source before m_source changes, so none of its samples are read with the new kind
// or row. The new source does not run until startSource.
void PlotAreaMgr::setSelection(const SelItem &item)
{
    stopSource();
    m_source = item;
}

void PlotAreaMgr::setupPlotArea()
{
    stopSource();
    if (!plot)
        createPlotWidget();
    // The widget is reused between selections; without this the new curves would be added beside
    // the old ones.
    plot->clearGraphs();
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    plot->xAxis2->setVisible(true);
    plot->xAxis2->setLabel(title());
    plot->xAxis2->setLabelColor(Qt::white);

    plot->setNotAntialiasedElements(QCP::aeAll);
    QFont font;
    font.setStyleStrategy(QFont::NoAntialias);
    plot->xAxis->setTickLabelFont(font);
    plot->yAxis->setTickLabelFont(font);
    plot->legend->setFont(font);

    plot->legend->setVisible(true);
    plot->legend->setBrush(QBrush(backgroundGrey));
    plot->legend->setTextColor(Qt::white);
    // One row at the top left: on a short plot the curves stay in view, and the newest samples,
    // drawn at the right, are never under it.
    plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    for (const Curve &curve : curves) {
        QCPGraph *graph = plot->addGraph(plot->xAxis, plot->yAxis);
        graph->setName(QString::fromLatin1(curve.name));
        graph->setPen(QPen(curve.colour));
    }

    plot->yAxis->setLabel(QStringLiteral("Euler Angle/Deg"));
    plot->yAxis->setLabelColor(Qt::white);
    // Keys are in seconds, as this ticker expects: 90 is labelled as one minute thirty.
    auto ticker = QSharedPointer<QCPAxisTickerTime>::create();
    ticker->setTimeFormat(QStringLiteral("%h:%m:%s"));
    plot->xAxis->setTicker(ticker);
    plot->axisRect()->setupFullAxesBox();
    plot->yAxis->setRange(-180, 180);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    replot();
}

void PlotAreaMgr::createPlotWidget()
{
    plot = new PlotWidget;
    connect(plot, &PlotWidget::acceptDropInput, this, &PlotAreaMgr::onAcceptDropInput);
    connect(plot, &QCustomPlot::mousePress, this, &PlotAreaMgr::onQPlotMousePress);
    // The top and right axes copy the ranges of the bottom and left ones, so dragging, zooming and
    // the moving time window keep them in step.
    connect(plot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), plot->xAxis2,
            qOverload<const QCPRange &>(&QCPAxis::setRange));
    connect(plot->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), plot->yAxis2,
            qOverload<const QCPRange &>(&QCPAxis::setRange));
}

QString PlotAreaMgr::title() const
{
    const QString name = m_source.actorName() + QLatin1Char('/');
    switch (m_source.kind) {
    case SelItem::NoSource:
        return QStringLiteral("NoActor/NoSource");
    case SelItem::SensorNode:
        return name + rowName(names::sensorPlaceNames, m_source.row);
    case SelItem::SkeletonSegment:
        return name + rowName(names::segmentDisplayNames, m_source.row);
    case SelItem::Joint:
        return name + rowName(names::jointNames, m_source.row);
    default:
        return QString();
    }
}

// May be called repeatedly: a running timer is left alone, and a solver connection is renewed only
// when the callback has changed. Changing from one kind of source to another relies on
// setSelection having stopped the first.
void PlotAreaMgr::startSource()
{
    switch (m_source.kind) {
    case SelItem::SensorNode:
        if (!m_nodeTimer.isActive())
            m_nodeTimer.start();
        break;
    case SelItem::SkeletonSegment:
    case SelItem::Joint: {
        ActorModelCallback *callback = m_sources.solverOutput(uint32_t(m_source.suitNumber));
        if (callback == m_solver)
            break; // running already, or no actor before and after
        stopSource();
        if (callback) {
            connect(callback, &ActorModelCallback::algCalcPos, this, &PlotAreaMgr::onAlgCalcPos);
            m_solver = callback;
        }
        break;
    }
    default:
        break;
    }
}

void PlotAreaMgr::stopSource()
{
    // No further sample will come to draw what showUpTo put off, so it is drawn now.
    if (m_replotPending)
        replot();
    m_nodeTimer.stop();
    if (m_solver) {
        disconnect(m_solver, &ActorModelCallback::algCalcPos, this, &PlotAreaMgr::onAlgCalcPos);
        std::printf("Disconnect algCalcPos!\r\n");
    }
    m_solver = nullptr;
}

// Gives the time of the next sample in seconds and makes room for it. At PointLimit, all points
// before the second one's key go, which drops the oldest, and the new sample fills the limit
// again. All graphs are cut at the same key because they are always fed together.
double PlotAreaMgr::nextKey()
{
    const double key = double(m_clock()) / 1000.0;
    if (plot->graphCount() > 0 && plot->graph(0)->dataCount() >= PointLimit) {
        const double second = (plot->graph(0)->data()->constBegin() + 1)->key;
        for (int i = 0; i < plot->graphCount(); ++i)
            plot->graph(i)->data()->removeBefore(second);
    }
    return key;
}

// Emits the angles and position for every sample, including those whose redraw showUpTo postpones.
void PlotAreaMgr::addSample(double key, const QQuaternion &rotation, std::vector<float> position)
{
    const QVector3D angles = rotation.toEulerAngles();
    for (int i = 0; i < plot->graphCount() && i < 3; ++i)
        plot->graph(i)->addData(key, double(angles[i]));
    emit NewAnglePostition({angles.x(), angles.y(), angles.z()}, std::move(position));
}

// Moves the time window to end at key, but redraws only when MinReplotSpacingMs has passed since
// the last redraw made here. A postponed one is covered by a later sample or by stopSource. A key
// earlier than the last redraw's gives a negative difference and draws at once.
void PlotAreaMgr::showUpTo(double key)
{
    plot->xAxis->setRange(key - WindowSeconds, key);
    const double sinceReplot = key - m_lastReplotKey;
    if (sinceReplot >= 0.0 && sinceReplot < MinReplotSpacingMs / 1000.0) {
        m_replotPending = true;
        return;
    }
    m_lastReplotKey = key;
    replot();
}

void PlotAreaMgr::replot()
{
    m_replotPending = false;
    plot->replot(QCustomPlot::rpRefreshHint);
}

void PlotAreaMgr::realtimeDataSlot()
{
    if (!plot)
        return;
    const double key = nextKey();
    // A row outside the suit's nodes counts as no suit. The window still moves on then, so the
    // curves scroll left without new points.
    MotionCaptureSuit *suit =
        m_source.row < MotionCaptureSuit::NodeCount ? m_sources.suit(uint32_t(m_source.suitNumber)) : nullptr;
    if (suit) {
        const std::vector<float> q = suit->getLastQuatByIndexInSuit(m_source.row);
        const std::vector<float> p = suit->getLastLocByIndexInSuit(m_source.row);
        // QQuaternion takes the scalar part first, so q[0] is passed as w.
        addSample(key, QQuaternion(q[0], q[1], q[2], q[3]), {p[0], p[1], p[2]});
    }
    showUpTo(key);
}

void PlotAreaMgr::onAlgCalcPos(const std::vector<boneOutput> &pos)
{
    const bool joint = m_source.kind == SelItem::Joint;
    if (!plot || (!joint && m_source.kind != SelItem::SkeletonSegment))
        return;
    const std::size_t row = m_source.row;
    // A joint also reads the entry after its own: with 24 entries, row 23 works for a segment but
    // is ignored for a joint.
    if (row + (joint ? 1 : 0) >= pos.size())
        return;
    const double key = nextKey();

    const SolverQuat q = joint ? pos[row].rotationA * pos[row + 1].rotationA : pos[row].rotationA;
    // Joints have no position here and report zeros.
    std::vector<float> position(3, 0.0f);
    if (!joint)
        position = {pos[row].position.x, pos[row].position.y, pos[row].position.z};
    std::printf("%.6lf %.6lf %.6lf %.6lf\r\n", double(q.w), double(q.x), double(q.y), double(q.z));
    addSample(key, QQuaternion(q.w, q.x, q.y, q.z), std::move(position));
    showUpTo(key);
}

// Returns nothing for missing data or data that does not decode; only the latter prints a warning.
std::optional<SelItem> PlotAreaMgr::readDropSelection(const QMimeData *mimeDataFromOut)
{
    if (!mimeDataFromOut)
        return std::nullopt;
    QString error;
    std::optional<SelItem> item =
        SelItem::decode(mimeDataFromOut->data(QString::fromLatin1(SelItem::mimeType)), &error);
    if (!item)
        std::printf("[WARN]Plot drop ignored: %s\r\n", error.toLocal8Bit().constData());
    return item;
}

void PlotAreaMgr::onAcceptDropInput(const QMimeData *mimeDataFromOut)
{
    const std::optional<SelItem> item = readDropSelection(mimeDataFromOut);
    if (!item)
        return;
    // The selection has to be set first, because setupPlotArea takes the plot's title from it. A
    // rejected drop leaves the running plot untouched.
    setSelection(*item);
    setupPlotArea();
    m_dock->startPlot();
}

void PlotAreaMgr::onQPlotMousePress(QMouseEvent *)
{
    emit UserFocusOn();
}
