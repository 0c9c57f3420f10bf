#include "actor/ActorPosBuffer.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/QuatOrder.h"
#include "actor/UdpSocket.h"
#include "actor/QuatToEuler.h"

ActorPosBuffer::ActorPosBuffer() : buffer(pose::bufferSize, 0) {}

void ActorPosBuffer::setFrame(uint32_t number, const std::vector<boneOutput> &outputs)
{
    frameNumber = number;
    for (const boneOutput &output : outputs) {
        const std::string bone = model != nullptr ? model->getBoneNameOfSegment(output.name) : output.name;
        const std::optional<int> index = names::modelBoneIndex(bone);
        if (!index)
            continue;
        boneRotations[*index] = quatorder::fromSolver(output.rotationC);
        bonePositions[*index] = osg::Vec3f(output.position.x, output.position.y, output.position.z);
    }
    UdpSocket *forwarder = AppContext::instance()->udpSocket;
    const uint16_t length = buildPacket(forwarder);
    if (forwarder != nullptr)
        forwarder->sendData(reinterpret_cast<const char *>(buffer.data()), length);
}

uint16_t ActorPosBuffer::buildPacket(const UdpSocket *forwarder)
{
    pose::Rules rules;
    int axisOrder = 0;
    if (forwarder != nullptr) {
        rules = pose::Rules{forwarder->sendBoneLen, forwarder->sendEuler, forwarder->sendQuat};
        axisOrder = forwarder->axisOrder;
    }
    std::string name;
    uint32_t suit = 0;
    if (model != nullptr) {
        name = model->getName();
        if (const QSharedPointer<ModelConnection> connection = model->getConnection().toStrongRef())
            suit = connection->getSuitNumber();
    }

    std::vector<pose::BoneValues> bones;
    bones.reserve(boneRotations.size());
    for (const auto &[index, rotation] : boneRotations) {
        pose::BoneValues bone;
        const auto position = bonePositions.find(index);
        if (position != bonePositions.end())
            bone.position = {position->second.x(), position->second.y(), position->second.z()};
        // The Euler angles are taken from the rotation as it travels: in single precision.
        const osg::Quat single(float(rotation.x()), float(rotation.y()), float(rotation.z()), float(rotation.w()));
        bone.euler = quatToEulerDegrees(single, axisOrder);
        bone.quat = {float(rotation.x()), float(rotation.y()), float(rotation.z()), float(rotation.w())};
        bones.push_back(bone);
    }
    const size_t length = pose::write(buffer.data(), name, suit, frameNumber, rules, bones);
    boneRotations.clear();
    bonePositions.clear();
    return static_cast<uint16_t>(length);
}
