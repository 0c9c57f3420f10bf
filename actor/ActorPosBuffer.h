#pragma once

#include "actor/PoseDatagram.h"
#include "actor/solver/BoneRecords.h"

#include <QObject>

#include <osg/Quat>
#include <osg/Vec3f>

#include <cstdint>
#include <map>
#include <vector>

class ActorModel;
class UdpSocket;

// One actor's pose datagram: collects the solved rotation and position of each bone of a
// frame, writes the datagram into its own buffer and hands it to the program's forwarder.
class ActorPosBuffer : public QObject
{
    Q_OBJECT
public:
    ActorPosBuffer();

    // Takes the solved frame, builds the datagram and sends it through the forwarder of the
    // application context (which drops it while forwarding is off).
    void setFrame(uint32_t frameNumber, const std::vector<boneOutput> &outputs);
    // Writes the datagram of the collected bones into the packet buffer with the forwarder's
    // rules (the defaults without one), empties the collection and returns the length.
    uint16_t buildPacket(const UdpSocket *rules);
    const uint8_t *packet() const { return buffer.data(); }

    ActorModel *model = nullptr; // the actor, not owned; set by the actor's constructor
    uint32_t frameNumber = 0;
    std::map<int, osg::Quat> boneRotations;  // by bone index
    std::map<int, osg::Vec3f> bonePositions; // by bone index

private:
    std::vector<uint8_t> buffer;
};
