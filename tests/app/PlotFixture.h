#pragma once

#include "actor/ActorModelCallback.h"
#include "app/PlotAreaMgr.h"
#include "app/PlotShowerDock.h"
#include "app/PlotSources.h"
#include "app/PlotWidget.h"
#include "device/MotionCaptureSuit.h"
#include "setup/SelItem.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Suits and actors made by the test in place of the USB library's and the device list's.
class TestPlotSources : public PlotSources
{
public:
    MotionCaptureSuit *suit(uint32_t suitNumber) const override
    {
        const auto found = suits.find(suitNumber);
        return found == suits.end() ? nullptr : found->second.get();
    }
    ActorModelCallback *solverOutput(uint32_t suitNumber) const override
    {
        const auto found = callbacks.find(suitNumber);
        return found == callbacks.end() ? nullptr : found->second.get();
    }

    // A K7 suit whose node `node` last reported `wxyz` at `location`.
    MotionCaptureSuit &addSuit(uint32_t suitNumber)
    {
        auto &suit = suits[suitNumber];
        suit = std::make_unique<MotionCaptureSuit>(suitNumber, DARVETH_K7, nullptr, false);
        return *suit;
    }
    static void report(MotionCaptureSuit &suit, uint8_t node, const std::array<float, 4> &wxyz,
                       const std::array<float, 3> &location)
    {
        SensorFrame frame{};
        frame.packageWord = (suit.getSuitNumber() << 8) | node;
        frame.setQuaternion(wxyz);
        frame.setLocationVector(location);
        suit.distributeSF(frame);
    }
    // The update callback of an actor of the suit, whose solved frames the test emits.
    ActorModelCallback &addActor(uint32_t suitNumber)
    {
        auto &callback = callbacks[suitNumber];
        callback = new ActorModelCallback(nullptr, nullptr);
        return *callback;
    }

    std::map<uint32_t, std::unique_ptr<MotionCaptureSuit>> suits;
    std::map<uint32_t, osg::ref_ptr<ActorModelCallback>> callbacks;
};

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
