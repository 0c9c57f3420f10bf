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
    // `model`: the actor whose name the datagram carries, which owns the buffer.
    explicit ActorPosBuffer(ActorModel *model = nullptr);

    // Takes the solved frame and builds its datagram, carrying `suitNumber`, with the
    // forwarder's rules (the defaults without one).
    void setFrame(uint32_t frameNumber, uint32_t suitNumber, const std::vector<boneOutput> &outputs,
                  const UdpSocket *forwarder);
    // Sends the datagram of the frame set last through `forwarder` (which drops it while
    // forwarding is off); a frame is sent once.
    void send(UdpSocket *forwarder);
    const uint8_t *packet() const { return m_buffer.data(); }

private:
    // Which output record fills each bone block, blocks in bone-index order (a bone reached by
    // two records takes the later one). Worked out again only when the records' names change.
    void updateLayout(const std::vector<boneOutput> &outputs);
    // Writes the datagram with the forwarder's rules (the defaults without one); returns its length.
    uint16_t buildPacket(uint32_t frameNumber, uint32_t suitNumber, const UdpSocket *forwarder,
                         const std::vector<boneOutput> &outputs);

    ActorModel *m_model;                    // not owned
    std::vector<std::string> m_layoutNames; // the record names the layout was worked out for
    std::vector<std::size_t> m_layout;
    std::vector<pose::BoneValues> m_bones; // the blocks of the frame being written
    std::vector<uint8_t> m_buffer;
    uint16_t m_unsent = 0; // the length of the datagram built and not yet sent
};
