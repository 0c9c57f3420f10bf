/*
 * Turns a solved frame into one pose datagram and gives it out at most once. setFrame first
 * matches the layout to the records, then fills the bone blocks through it and writes them into
 * the buffer, leaving the length in m_unsent. send passes those bytes on and clears the length, so
 * it does nothing until setFrame has run again. A second setFrame before send overwrites the
 * waiting datagram.
 */
#include "actor/ActorPosBuffer.h"

#include "actor/ActorModel.h"
#include "actor/NameTables.h"
#include "actor/QuatOrder.h"
#include "actor/QuatToEuler.h"
#include "actor/UdpSocket.h"

#include <map>

ActorPosBuffer::ActorPosBuffer(ActorModel *model) : m_model(model), m_buffer(pose::bufferSize, 0) {}

void ActorPosBuffer::setFrame(uint32_t frameNumber, uint32_t suitNumber, const std::vector<boneOutput> &outputs,
                              const UdpSocket *forwarder)
{
    updateLayout(outputs);
    m_unsent = buildPacket(frameNumber, suitNumber, forwarder, outputs);
}

void ActorPosBuffer::send(UdpSocket *forwarder)
{
    if (forwarder != nullptr && m_unsent != 0)
        forwarder->sendData(reinterpret_cast<const char *>(m_buffer.data()), m_unsent);
    // Cleared even without a forwarder: that frame is dropped, not kept until a forwarder turns
    // up.
    m_unsent = 0;
}

void ActorPosBuffer::updateLayout(const std::vector<boneOutput> &outputs)
{
    // The sizes are compared first so that the loop stays inside both lists. Order counts too,
    // because m_layout holds positions in outputs.
    bool same = m_layoutNames.size() == outputs.size();
    for (std::size_t i = 0; same && i < outputs.size(); ++i)
        same = m_layoutNames[i] == outputs[i].name;
    if (same)
        return;
    m_layoutNames.clear();
    // Sorts by bone index and keeps one record per bone: records 0, 1, 2 with bone indices 5, 2, 5
    // give {2: 1, 5: 2}, so m_layout becomes {1, 2}.
    std::map<int, std::size_t> byBone;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        m_layoutNames.push_back(outputs[i].name);
        const std::string bone = m_model != nullptr ? m_model->getBoneNameOfSegment(outputs[i].name) : outputs[i].name;
        // A record without a bone index gets no block, but its name stays in m_layoutNames so that
        // the next frame still compares equal.
        if (const std::optional<int> index = names::modelBoneIndex(bone))
            byBone[*index] = i;
    }
    m_layout.clear();
    for (const auto &[index, output] : byBone)
        m_layout.push_back(output);
    m_bones.resize(m_layout.size());
}

uint16_t ActorPosBuffer::buildPacket(uint32_t frameNumber, uint32_t suitNumber, const UdpSocket *forwarder,
                                     const std::vector<boneOutput> &outputs)
{
    pose::Rules rules;
    int axisOrder = 0;
    // Read anew for each frame, so a changed forwarder setting takes effect with the next
    // datagram.
    if (forwarder != nullptr) {
        rules = pose::Rules{forwarder->sendBoneLen, forwarder->sendEuler, forwarder->sendQuat};
        axisOrder = forwarder->axisOrder;
    }
    static const std::string noName;

    for (std::size_t b = 0; b < m_layout.size(); ++b) {
        const boneOutput &output = outputs[m_layout[b]];
        const osg::Quat rotation = quatorder::fromSolver(output.rotationC);
        pose::BoneValues &bone = m_bones[b];
        bone.position = {output.position.x, output.position.y, output.position.z};
        // The Euler angles are taken from the rotation as it travels: in single precision.
        const osg::Quat single(float(rotation.x()), float(rotation.y()), float(rotation.z()), float(rotation.w()));
        bone.euler = quatToEulerDegrees(single, axisOrder);
        bone.quat = {float(rotation.x()), float(rotation.y()), float(rotation.z()), float(rotation.w())};
    }
    const std::string &name = m_model != nullptr ? m_model->getName() : noName;
    const size_t length = pose::write(m_buffer.data(), name, suitNumber, frameNumber, rules, m_bones);
    return static_cast<uint16_t>(length);
}
