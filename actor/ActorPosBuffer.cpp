#include "actor/ActorPosBuffer.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/QuatOrder.h"
#include "actor/QuatToEuler.h"
#include "actor/UdpSocket.h"

#include <map>

ActorPosBuffer::ActorPosBuffer() : buffer(pose::bufferSize, 0) {}

void ActorPosBuffer::setFrame(uint32_t number, const std::vector<boneOutput> &outputs)
{
    frameNumber = number;
    updateLayout(outputs);
    unsent = buildPacket(AppContext::instance()->udpSocket, outputs);
}

void ActorPosBuffer::send()
{
    UdpSocket *forwarder = AppContext::instance()->udpSocket;
    if (forwarder != nullptr && unsent != 0)
        forwarder->sendData(reinterpret_cast<const char *>(buffer.data()), unsent);
    unsent = 0;
}

void ActorPosBuffer::updateLayout(const std::vector<boneOutput> &outputs)
{
    bool same = layoutNames.size() == outputs.size();
    for (std::size_t i = 0; same && i < outputs.size(); ++i)
        same = layoutNames[i] == outputs[i].name;
    if (same)
        return;
    layoutNames.clear();
    std::map<int, std::size_t> byBone;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        layoutNames.push_back(outputs[i].name);
        const std::string bone = model != nullptr ? model->getBoneNameOfSegment(outputs[i].name) : outputs[i].name;
        if (const std::optional<int> index = names::modelBoneIndex(bone))
            byBone[*index] = i;
    }
    layout.clear();
    for (const auto &[index, output] : byBone)
        layout.push_back(output);
    bones.resize(layout.size());
}

uint16_t ActorPosBuffer::buildPacket(const UdpSocket *forwarder, const std::vector<boneOutput> &outputs)
{
    pose::Rules rules;
    int axisOrder = 0;
    if (forwarder != nullptr) {
        rules = pose::Rules{forwarder->sendBoneLen, forwarder->sendEuler, forwarder->sendQuat};
        axisOrder = forwarder->axisOrder;
    }
    static const std::string noName;
    uint32_t suit = 0;
    if (model != nullptr) {
        if (const QSharedPointer<ModelConnection> connection = model->getConnection().toStrongRef())
            suit = connection->getSuitNumber();
    }

    for (std::size_t b = 0; b < layout.size(); ++b) {
        const boneOutput &output = outputs[layout[b]];
        const osg::Quat rotation = quatorder::fromSolver(output.rotationC);
        pose::BoneValues &bone = bones[b];
        bone.position = {output.position.x, output.position.y, output.position.z};
        // The Euler angles are taken from the rotation as it travels: in single precision.
        const osg::Quat single(float(rotation.x()), float(rotation.y()), float(rotation.z()), float(rotation.w()));
        bone.euler = quatToEulerDegrees(single, axisOrder);
        bone.quat = {float(rotation.x()), float(rotation.y()), float(rotation.z()), float(rotation.w())};
    }
    const size_t length =
        pose::write(buffer.data(), model != nullptr ? model->name : noName, suit, frameNumber, rules, bones);
    return static_cast<uint16_t>(length);
}
