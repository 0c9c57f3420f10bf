#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/ActorPosBuffer.h"
#include "actor/ActorRecorder.h"
#include "actor/ActorScene.h"
#include "actor/AppContext.h"
#include "actor/BoneMeasureVisitors.h"
#include "actor/DebugOutputLog.h"
#include "actor/DecorationHandle.h"
#include "actor/FootTrackBuffer.h"
#include "actor/FrameRingBuffer.h"
#include "actor/LiveQuatKeys.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/QuatOrder.h"
#include "actor/SegmentRecords.h"
#include "actor/solver/GravityCenter.h"
#include "actor/solver/PositionSolver.h"

#include <osg/AutoTransform>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgAnimation/Bone>
#include <osgAnimation/Channel>

#include <QMetaMethod>

#include <cmath>
#include <mutex>
#include <string_view>

namespace {

constexpr size_t rightToeInput = 18;
constexpr size_t leftToeInput = 22;
constexpr int pelvisSegment = 0;

osgAnimation::QuatSphericalLinearChannel *quatChannel(osgAnimation::Channel *channel)
{
    return dynamic_cast<osgAnimation::QuatSphericalLinearChannel *>(channel);
}

// The records are built in segment order, so a segment's record sits at its index.
template <typename Record>
Record *record(std::vector<Record> &records, int segment)
{
    if (segment < 0 || size_t(segment) >= records.size())
        return nullptr;
    Record &found = records[size_t(segment)];
    return found.name == names::segmentNames[size_t(segment)] ? &found : nullptr;
}

void registerBoneOutputVectorMetaType()
{
    static const int id = qRegisterMetaType<std::vector<boneOutput>>("vector<boneOutput>");
    (void)id;
}

} // namespace

ActorModelCallback::ActorModelCallback(ActorModel *model, std::map<std::string, osg::Quat> *boneQuatMap)
    : model(model), boneQuatMap(boneQuatMap), blankOutputs(makeSolverOutputs())
{
}

void ActorModelCallback::operator()(osg::Node *node, osg::NodeVisitor *nv)
{
    // The actor hangs under two scene groups: only the first arrival of a frame updates.
    const osg::FrameStamp *stamp = nv != nullptr ? nv->getFrameStamp() : nullptr;
    if (nv == nullptr || nv->getVisitorType() != osg::NodeVisitor::UPDATE_VISITOR || stamp == nullptr
        || stamp->getFrameNumber() == lastFrameNumber) {
        traverse(node, nv);
        return;
    }
    lastFrameNumber = stamp->getFrameNumber();
    if (disabled != 0) {
        traverse(node, nv);
        return;
    }

    double t = model->timer.delta_s(model->timer.getStartTick(), ActorModel::tick());
    if (t < 0.0)
        t = 0.0;

    // A released connection freezes the actor.
    const QSharedPointer<ModelConnection> connection = model->getConnection().toStrongRef();
    if (!connection)
        return;

    refreshSegmentRecords();
    inputs = segmentRecords;
    outputs = blankOutputs;

    refreshChannelLinks();
    {
        // The read thread keys the channels under this lock: taken once for all of them.
        const std::lock_guard<std::mutex> lock(model->channelMutex);
        // Every channel's newest keys are asked for at once: sampled one after the other, each
        // channel would wait for its own, in memory far from the others'.
        for (const ChannelLink &link : links) {
            if (link.keys)
                link.keys->prefetchNewest();
        }
        for (const ChannelLink &link : links) {
            osg::Quat q;
            if (link.keys)
                link.keys->sample(t, q);
            else if (link.quat != nullptr)
                link.quat->getSamplerTyped()->getValueAt(t, q);
            boneInput *input = record(inputs, link.segment);
            if (input == nullptr)
                continue;
            input->rotation = quatorder::toSolver(q);
            if (!link.leftFoot && !link.rightFoot)
                continue;
            // Sampled at each foot: a track's search goes on from where the last one stopped.
            FootSample left;
            FootSample right;
            if (model->footTracks)
                model->footTracks->getFootPositions(t, &left, &right);
            const FootSample &foot = link.leftFoot ? left : right;
            const size_t toe = link.leftFoot ? leftToeInput : rightToeInput;
            if (toe < inputs.size()) {
                inputs[toe].contact = foot.flag == 0;
                inputs[toe].footVector = SolverVec3{foot.position[0], foot.position[1], foot.position[2]};
            }
        }
    }

    // The solve replaces some input rotations; a recording keeps them as sampled, because
    // replaying a take solves it again.
    if (recordFlag != 0)
        sampled = inputs;
    if (!model->solver || !model->solver->solveFrame(inputs, outputs)) {
        traverse(node, nv);
        return;
    }

    // The datagram leaves at the end: the send's trip through the kernel would take the bones,
    // fetched at the start of the update, out of the caches before the skeleton is posed.
    const QSharedPointer<ActorPosBuffer> posBuffer = model->getPosBuffer().toStrongRef();
    if (posBuffer)
        posBuffer->setFrame(lastFrameNumber, outputs);

    storeGlobalQuats(outputs);
    // The signal hands over a copy: made only for a listener.
    static const QMetaMethod solvedSignal = QMetaMethod::fromSignal(&ActorModelCallback::algCalcPos);
    if (isSignalConnected(solvedSignal)) {
        registerBoneOutputVectorMetaType();
        emit algCalcPos(outputs);
    }

    for (ChannelLink &link : links) {
        const boneOutput *output = record(outputs, link.segment);
        const osg::Quat rotation = output != nullptr ? quatorder::fromSolver(output->rotationC) : osg::Quat();
        if (link.quat != nullptr)
            link.quat->getTargetTyped()->update(0.0f, rotation, 0);
        if (link.solved == nullptr)
            link.solved = &(*boneQuatMap)[link.channel->getTargetName()];
        *link.solved = rotation;
    }

    osgAnimation::Skeleton *skeleton = model->getSkeleton().get();
    if (const boneOutput *pelvis = record(outputs, pelvisSegment); pelvis != nullptr && skeleton) {
        const osg::Vec3f p(pelvis->position.x, pelvis->position.y, pelvis->position.z);
        const osg::Vec3f &h = hipsVector;
        if (std::fabs(p.x()) > 100.0f || std::fabs(p.y()) > 100.0f || std::fabs(p.z()) > 100.0f) {
            if (DebugOutputLog *log = AppContext::instance()->debugOutputLog) {
                const float values[3] = {p.x(), p.y(), p.z()};
                log->write(QStringLiteral("错误的位置"), values, 3);
            }
        }
        osg::Matrixd matrix = skeleton->getMatrix();
        matrix.setTrans(osg::Vec3d(p - h));
        skeleton->setMatrix(matrix);
    }

    traverse(node, nv);

    updateGravityCenter();
    updateFootTracks();
    if (ActorScene *scene = ActorScene::instance(); scene != nullptr && skeleton) {
        const osg::Vec3d displacement = skeleton->getMatrix().getTrans() - followOrigin;
        scene->followActor(osg::Vec3f(displacement));
    }

    if (recordFlag != 0) {
        for (size_t i = 0; i < sampled.size() && i < inputs.size(); ++i)
            sampled[i] = boneInput{inputs[i].name, inputs[i].length, inputs[i].segmentVector, sampled[i].rotation,
                                   inputs[i].contact, inputs[i].footVector};
        recordFrame(t, sampled);
    }
    if (posBuffer)
        posBuffer->send();
}

void ActorModelCallback::refreshChannelLinks()
{
    // Channels change only when the animation is restarted, on this thread.
    bool same = links.size() == model->channels.size();
    for (size_t c = 0; same && c < links.size(); ++c)
        same = links[c].channel.get() == model->channels[c].get();
    if (same)
        return;
    links.clear();
    for (const osg::ref_ptr<osgAnimation::Channel> &channel : model->channels) {
        const std::optional<int> index = names::segmentIndex(model->getSegmentNameOfBone(channel->getTargetName()));
        const int segment = index ? *index : -1;
        const std::string_view name = segment >= 0 ? names::segmentNames[size_t(segment)] : std::string_view();
        osgAnimation::QuatSphericalLinearChannel *qc = quatChannel(channel.get());
        const auto *sampler = qc != nullptr ? qc->getSamplerTyped() : nullptr;
        const auto *keys =
            sampler != nullptr ? dynamic_cast<const LiveQuatKeys *>(sampler->getKeyframeContainerTyped()) : nullptr;
        links.push_back(ChannelLink{channel.get(), qc, keys, segment, name == "leftfoot", name == "rightfoot"});
    }
}

void ActorModelCallback::refreshSegmentRecords()
{
    if (!segmentRecords.empty() && segmentRecordsRevision == model->bodyRevision)
        return;
    segmentRecordsRevision = model->bodyRevision;
    buildSegmentList(segmentRecords, model->boneLengths);
    const auto hips = model->boneLengths.find(QStringLiteral("Hips"));
    hipsVector = hips != model->boneLengths.end() ? osg::Vec3f(hips->second[0], hips->second[1], hips->second[2])
                                                 : osg::Vec3f();
}

void ActorModelCallback::recordFrame(const double &t, const std::vector<boneInput> &inputs)
{
    ActorRecorder *recorder = ActorRecorder::instance();
    FrameRingBuffer *buffer = recorder != nullptr ? recorder->getActorBuffer(model) : nullptr;
    if (buffer == nullptr || !model->solver || inputs.size() <= leftToeInput)
        return;
    // The first frame only saves the solver's state, which heads the recording.
    if (!buffer->stateSaved()) {
        SolverState state;
        model->solver->saveState(state);
        buffer->setSavedState(std::move(state.values), std::move(state.flags));
        return;
    }
    if (!buffer->forcedContactCopied())
        buffer->copyForcedContact(model->solver->contactBytes());

    KeyFrameData frame;
    frame.time = t;
    // The recording keeps one rotation per solver segment.
    for (std::size_t k = 0; k < inputs.size() && k < KeyFrameData::rotationCount / 4; ++k) {
        const SolverQuat &q = inputs[k].rotation;
        float *rotation = &frame.rotations[4 * k];
        rotation[0] = q.w;
        rotation[1] = q.x;
        rotation[2] = q.y;
        rotation[3] = q.z;
    }
    float *foot = frame.footVectors.data();
    for (size_t toe : {leftToeInput, rightToeInput}) {
        const SolverVec3 &v = inputs[toe].footVector;
        *foot++ = v.x;
        *foot++ = v.y;
        *foot++ = v.z;
    }
    frame.contactFlags = {inputs[leftToeInput].contact, inputs[rightToeInput].contact};
    float *toePoint = frame.toePoints.data();
    for (const osg::Vec3f &p : {leftToePosition(), rightToePosition()}) {
        *toePoint++ = p.x();
        *toePoint++ = p.y();
        *toePoint++ = p.z();
    }
    buffer->push(frame);
}

void ActorModelCallback::setFollowCurModel(int on)
{
    if (on != 0 && model->getSkeleton())
        followOrigin = model->getSkeleton()->getMatrix().getTrans();
}

osg::Vec3f ActorModelCallback::toePosition(const char *bone, osg::observer_ptr<osgAnimation::Bone> &found) const
{
    osg::Vec3d position;
    if (model->skeleton)
        position = model->skeleton->getMatrix().getTrans();
    if (!found.valid())
        found = model->findBone(bone);
    if (osgAnimation::Bone *toe = found.get())
        position += toe->getMatrixInSkeletonSpace().getTrans();
    return osg::Vec3f(position);
}

osg::Vec3f ActorModelCallback::leftToePosition()
{
    return toePosition("LeftToeBase", leftToe);
}

osg::Vec3f ActorModelCallback::rightToePosition()
{
    return toePosition("RightToeBase", rightToe);
}

void ActorModelCallback::storeGlobalQuats(std::vector<boneOutput> &outputs)
{
    bool same = outputGlobalsRevision == model->bodyRevision && outputGlobalNames.size() == outputs.size();
    for (size_t i = 0; same && i < outputs.size(); ++i)
        same = outputGlobalNames[i] == outputs[i].name;
    if (!same) {
        outputGlobalsRevision = model->bodyRevision;
        outputGlobalNames.clear();
        outputGlobals.clear();
        for (const boneOutput &output : outputs) {
            outputGlobalNames.push_back(output.name);
            outputGlobals.push_back(model->getBoneQuat(model->getBoneNameOfSegment(output.name)));
        }
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        const osg::Quat &g = outputGlobals[i];
        const osg::Quat c = quatorder::fromSolver(outputs[i].rotationC);
        outputs[i].rotationC = quatorder::toSolver(g * c * g.inverse());
    }
}

void ActorModelCallback::updateGravityCenter()
{
    ActorScene *scene = ActorScene::instance();
    osgAnimation::Skeleton *skeleton = model->getSkeleton().get();
    osg::MatrixTransform *transform = scene != nullptr ? gravityMarker.in(scene->gravityGroup(), skeleton) : nullptr;
    if (transform == nullptr)
        return;
    const osg::Vec3f r(skeleton->getMatrix().getTrans());
    findGravityJoints();
    gravityPoints.clear();
    for (const osg::observer_ptr<osgAnimation::Bone> &joint : gravityJoints) {
        const osg::Vec3f p = joint.valid() ? osg::Vec3f(joint->getMatrixInSkeletonSpace().getTrans()) : osg::Vec3f();
        gravityPoints.push_back(SolverVec3{p.x(), p.y(), p.z()});
    }
    SolverVec3 c;
    if (!GravityCenter().calculate(gravityPoints, c))
        return;
    for (unsigned k = 0; k < transform->getNumChildren(); ++k) {
        auto *marker = dynamic_cast<osg::AutoTransform *>(transform->getChild(k));
        if (marker == nullptr)
            continue;
        if (marker->getName() == "gravity")
            marker->setPosition(osg::Vec3d(c.x + r.x(), c.y + r.y(), c.z + r.z()));
        else if (marker->getName() == "gravityPt")
            marker->setPosition(osg::Vec3d(c.x + r.x(), c.y + r.y(), 0.0));
    }
}

void ActorModelCallback::findGravityJoints()
{
    if (gravityJointsFound)
        return;
    static const char *const joints[GravityCenter::kJointCount] = {
        "Hips", "Spine3", "Neck", "HeadNub", "LeftArm", "LeftForeArm", "LeftHand", "LeftHandMiddleNub",
        "RightArm", "RightForeArm", "RightHand", "RightHandMiddleNub", "LeftUpLeg", "LeftLeg", "LeftFoot",
        "LeftToeBase", "RightUpLeg", "RightLeg", "RightFoot", "RightToeBase"};
    // Of two bones with one name, the later in the model counts.
    std::map<std::string, osgAnimation::Bone *> bones;
    EveryBoneVisitor visitor([&bones](osgAnimation::Bone &bone) { bones[bone.getName()] = &bone; });
    model->model->accept(visitor);
    for (std::size_t j = 0; j < gravityJoints.size(); ++j) {
        const auto found = bones.find(joints[j]);
        gravityJoints[j] = found != bones.end() ? found->second : nullptr;
    }
    gravityJointsFound = true;
}

void ActorModelCallback::updateFootTracks()
{
    ActorScene *scene = ActorScene::instance();
    osg::MatrixTransform *transform = scene != nullptr && scene->trajectoryOn()
                                          ? footTrack.in(scene->trackGroup(), model->getSkeleton().get())
                                          : nullptr;
    osg::Geode *geode = transform != nullptr ? transform->getChild(0)->asGeode() : nullptr;
    if (geode == nullptr)
        return;
    for (unsigned d = 0; d < geode->getNumDrawables(); ++d) {
        osg::Geometry *geometry = geode->getDrawable(d)->asGeometry();
        if (geometry == nullptr || geometry->getNumPrimitiveSets() == 0)
            continue;
        osg::Vec3f p;
        if (geometry->getName() == "geomLeftTrack")
            p = leftToePosition();
        else if (geometry->getName() == "geomRightTrack")
            p = rightToePosition();
        else
            continue;
        auto *vertices = dynamic_cast<osg::Vec3Array *>(geometry->getVertexArray());
        auto *strip = dynamic_cast<osg::DrawArrays *>(geometry->getPrimitiveSet(0));
        if (vertices == nullptr || strip == nullptr)
            continue;
        if (!vertices->empty() && (p - vertices->back()).length() <= 0.02f)
            continue;
        vertices->push_back(p);
        strip->setCount(strip->getCount() + 1);
        geometry->setVertexArray(vertices);
    }
}
