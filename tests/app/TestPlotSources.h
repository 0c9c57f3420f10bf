#pragma once

#include "actor/ActorModelCallback.h"
#include "app/PlotSources.h"
#include "device/MotionCaptureSuit.h"

#include <osg/ref_ptr>

#include <array>
#include <map>
#include <memory>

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

    // A K7 suit whose nodes have reported nothing yet.
    MotionCaptureSuit &addSuit(uint32_t suitNumber)
    {
        auto &suit = suits[suitNumber];
        suit = std::make_unique<MotionCaptureSuit>(suitNumber, DARVETH_K7, nullptr, false);
        return *suit;
    }
    // The suit's node `node` reports `wxyz` at `location`.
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
        callback = new ActorModelCallback(nullptr);
        return *callback;
    }

    std::map<uint32_t, std::unique_ptr<MotionCaptureSuit>> suits;
    std::map<uint32_t, osg::ref_ptr<ActorModelCallback>> callbacks;
};
