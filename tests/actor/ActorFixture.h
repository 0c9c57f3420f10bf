#pragma once

#include "TestRig.h"

#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"

#include <QSharedPointer>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace testrig {

struct EntrySpec
{
    int sensorType;
    std::string bone;
    int navigate = 0;
    osg::Quat rotation = osg::Quat();
};

// A connection read from a small ".mcc" written for the test; null when it does not load.
QSharedPointer<ModelConnection> makeConnection(const std::vector<EntrySpec> &entries, uint32_t suit = 1);

// A live actor on the code-built rig, set up as the device list does it.
struct LiveActor
{
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;
};
LiveActor makeLiveActor(const std::vector<EntrySpec> &entries);

// The actor timers' clock, stepped by hand in milliseconds.
class ManualClock
{
public:
    ManualClock();
    ~ManualClock();
    void setMs(double ms);
    void advanceMs(double ms);
    static osg::Timer_t now();
};

} // namespace testrig
