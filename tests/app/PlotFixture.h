#pragma once

#include "TestPlotSources.h"

#include "app/PlotAreaMgr.h"
#include "app/PlotShowerDock.h"
#include "app/PlotWidget.h"
#include "setup/SelItem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Processes events until `done` holds; false when it still does not after `ms`.
template <typename Condition>
bool waitFor(Condition done, int ms = 10000)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A plot dock on test sources; area clocks read `nowMs` once manualClock() is called.
class PlotFixture : public ::testing::Test
{
protected:
    PlotFixture() { qRegisterMetaType<std::vector<float>>(); }

    void manualClock(PlotAreaMgr *area)
    {
        area->setClock([this] { return nowMs; });
    }

    // Drags `record` as data of the plot's format onto the area's plot and drops it there.
    static void drop(PlotAreaMgr *area, const QByteArray &record)
    {
        QMimeData data;
        data.setData(QString::fromLatin1(SelItem::mimeType), record);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area->plotWidget(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area->plotWidget(), &dropped);
        ASSERT_TRUE(dropped.isAccepted());
    }
    static void drop(PlotAreaMgr *area, const SelItem &item) { drop(area, item.encode()); }

    static QString title(PlotAreaMgr *area) { return area->plotWidget()->xAxis2->label(); }
    static int points(PlotAreaMgr *area, int graph = 0) { return area->plotWidget()->graph(graph)->dataCount(); }

    qint64 nowMs = 0;
    TestPlotSources sources;
    PlotShowerDock dock{nullptr, &sources};
    PlotAreaMgr *area0 = dock.plotArea(0);
};
