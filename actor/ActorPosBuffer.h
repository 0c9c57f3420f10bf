#pragma once

#include "actor/PoseDatagram.h"
#include "actor/solver/BoneRecords.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ActorModel;
class UdpSocket;

// One actor's pose datagram: takes the solved rotation and position of each bone of a frame,
// writes the datagram into its own buffer and hands it to the program's forwarder.
class ActorPosBuffer : public QObject
{
    Q_OBJECT
public:
    ActorPosBuffer();

    // Takes the solved frame and builds its datagram.
    void setFrame(uint32_t frameNumber, const std::vector<boneOutput> &outputs);
    // Sends the datagram of the frame set last through the forwarder of the application context
    // (which drops it while forwarding is off); a frame is sent once.
    void send();
    const uint8_t *packet() const { return buffer.data(); }

    ActorModel *model = nullptr; // the actor, not owned; set by the actor's constructor
    uint32_t frameNumber = 0;

private:
    // Which output record fills each bone block, blocks in bone-index order (a bone reached by
    // two records takes the later one). Worked out again only when the records' names change.
    void updateLayout(const std::vector<boneOutput> &outputs);
    // Writes the datagram with the forwarder's rules (the defaults without one); returns its length.
    uint16_t buildPacket(const UdpSocket *forwarder, const std::vector<boneOutput> &outputs);

    std::vector<std::string> layoutNames; // the record names the layout was worked out for
    std::vector<std::size_t> layout;
    std::vector<pose::BoneValues> bones; // the blocks of the frame being written
    std::vector<uint8_t> buffer;
    uint16_t unsent = 0; // the length of the datagram built and not yet sent
};
