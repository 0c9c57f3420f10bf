/*
 * Runs an actor's update once per rendered frame, on the update traversal. It samples the live
 * channels at the actor's time into solver inputs, solves them, turns the resulting rotations by
 * the bones' set-up rotations and writes them to the channel targets and the skeleton's root. Only
 * after the traversal has posed the bones does it publish what depends on their positions: gravity
 * marker, foot tracks and recording. Segment records, channel links and bone look-ups are cached
 * between frames and refreshed when the body revision, the channels or the bones they came from
 * change.
 */
#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/ActorPosBuffer.h"
#include "actor/ActorRecorder.h"
#include "actor/ActorScene.h"
#include "actor/BoneMeasureVisitors.h"
#include "actor/DebugOutputLog.h"
#include "actor/FootTrackBuffer.h"
#include "actor/FrameRingBuffer.h"
#include "actor/LiveChannels.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/QuatOrder.h"
#include "actor/SegmentRecords.h"
#include "actor/solver/GravityCenter.h"
#include "actor/solver/PositionSolver.h"

#include <osgAnimation/Bone>
#include <osgAnimation/Channel>

#include <QMetaMethod>

#include <cmath>
#include <mutex>
#include <string_view>

namespace {

// Places of the toe records in the solver's input list. A foot channel's contact and location go
// to the toe's record, its rotation to the foot's own.
constexpr size_t rightToeInput = 18;
constexpr size_t leftToeInput = 22;
constexpr int pelvisSegment = 0;

osgAnimation::QuatSphericalLinearChannel *quatChannel(osgAnimation::Channel *channel)
{
    return dynamic_cast<osgAnimation::QuatSphericalLinearChannel *>(channel);
}

// The records are built in segment order, so a segment's record sits at its index.
template <typename Records>
auto record(Records &records, int segment) -> decltype(&records[0])
{
    if (segment < 0 || size_t(segment) >= records.size())
        return nullptr;
    auto &found = records[size_t(segment)];
    // The name is checked as well as the index, so a list in another order yields null instead of
    // some other segment's record.
    return found.name == names::segmentNames[size_t(segment)] ? &found : nullptr;
}

void registerBoneOutputVectorMetaType()
{
    // A queued connection needs the type registered before it can carry the signal; the static
    // makes this happen once, before the first emission.
    static const int id = qRegisterMetaType<std::vector<boneOutput>>("vector<boneOutput>");
    (void)id;
}

} // namespace

ActorModelCallback::ActorModelCallback(ActorModel *model) : m_model(model), m_blankOutputs(makeSolverOutputs()) {}

void ActorModelCallback::operator()(osg::Node *node, osg::NodeVisitor *nv)
{
    // firstArrival is asked first, so the frame number is noted even while the callback is
    // disabled. The children still get their ordinary update.
    if (!firstArrival(nv) || m_disabled != 0) {
        traverse(node, nv);
        return;
    }
    const double t = m_model->liveChannels().secondsAt(ActorModel::tick());
    // A released connection freezes the actor.
    const QSharedPointer<ModelConnection> connection = m_model->getConnection().toStrongRef();
    // Returning without traverse also keeps the update from the model's children, so the last pose
    // stays.
    if (!connection)
        return;
    const ActorPublishers &publishers = m_model->publishers();

    refreshSegmentRecords();
    // Both lists start afresh from their templates each frame; a segment without a channel thus
    // keeps its template values instead of those solved in the last frame.
    m_inputs = m_segmentRecords;
    m_outputs = m_blankOutputs;
    sampleInputs(t, m_inputs);

    // The solve replaces some input rotations; a recording keeps them as sampled, because
    // replaying a take solves it again.
    if (m_recordFlag != 0) {
        for (std::size_t k = 0; k < m_sampledRotations.size() && k < m_inputs.size(); ++k)
            m_sampledRotations[k] = m_inputs[k].rotation;
    }
    // Without a solution the frame ends here: no datagram, no new pose, nothing recorded.
    if (!m_model->solver() || !m_model->solver()->solveFrame(m_inputs, m_outputs)) {
        traverse(node, nv);
        return;
    }

    // The datagram carries the rotations as solved; it leaves at the end: the send's trip
    // through the kernel would take the bones, fetched at the start of the update, out of the
    // caches before the skeleton is posed.
    const QSharedPointer<ActorPosBuffer> posBuffer = m_model->getPosBuffer().toStrongRef();
    if (posBuffer)
        posBuffer->setFrame(m_lastFrameNumber, connection->getSuitNumber(), m_outputs, publishers.forwarder());
    // Rewrites rotationC in place, so it must follow setFrame, which needs the rotations as
    // solved, and precede the plots and the posing, which take the turned ones.
    storeGlobalQuats(m_outputs);
    publishToPlots(m_outputs);

    osgAnimation::Skeleton *skeleton = m_model->getSkeleton().get();
    poseBones(m_outputs);
    placeRoot(m_outputs, skeleton, publishers.runLog());
    // The traversal computes the bone matrices from the new targets. The view and the recording
    // read joint positions from those matrices, so they must come after it.
    traverse(node, nv);

    publishToView(publishers.scene(), skeleton);
    if (m_recordFlag != 0)
        recordFrame(publishers.recorder(), t, m_inputs, m_sampledRotations);
    if (posBuffer)
        posBuffer->send(publishers.forwarder());
}

bool ActorModelCallback::firstArrival(const osg::NodeVisitor *nv)
{
    const osg::FrameStamp *stamp = nv != nullptr ? nv->getFrameStamp() : nullptr;
    // A node with several parents is reached several times in one traversal; comparing frame
    // numbers keeps the solver from advancing more than once per frame.
    if (nv == nullptr || nv->getVisitorType() != osg::NodeVisitor::UPDATE_VISITOR || stamp == nullptr
        || stamp->getFrameNumber() == m_lastFrameNumber)
        return false;
    m_lastFrameNumber = stamp->getFrameNumber();
    return true;
}

void ActorModelCallback::sampleInputs(double t, std::vector<boneInput> &inputs)
{
    // Links are refreshed before sampling because rotation c is matched with link c by index
    // alone.
    refreshChannelLinks();
    LiveChannels::FootSamples feet;
    m_model->liveChannels().sample(t, m_rotations, m_footChannels ? &feet : nullptr);
    for (size_t c = 0; c < m_links.size() && c < m_rotations.size(); ++c) {
        const ChannelLink &link = m_links[c];
        boneInput *input = record(inputs, link.segment);
        if (input == nullptr)
            continue;
        input->rotation = quatorder::toSolver(m_rotations[c]);
        if (!link.leftFoot && !link.rightFoot)
            continue;
        const FootSample &foot = link.leftFoot ? feet.left : feet.right;
        const size_t toe = link.leftFoot ? leftToeInput : rightToeInput;
        if (toe < inputs.size()) {
            // Flag 0 means contact: a left foot sample with flag 0 sets inputs[22].contact to
            // true, any other flag sets it to false.
            inputs[toe].contact = foot.flag == 0;
            inputs[toe].footVector = SolverVec3{foot.position[0], foot.position[1], foot.position[2]};
        }
    }
}

void ActorModelCallback::publishToPlots(const std::vector<boneOutput> &outputs)
{
    // The signal hands over a copy: made only for a listener.
    static const QMetaMethod solvedSignal = QMetaMethod::fromSignal(&ActorModelCallback::algCalcPos);
    if (isSignalConnected(solvedSignal)) {
        registerBoneOutputVectorMetaType();
        emit algCalcPos(outputs);
    }
}

void ActorModelCallback::poseBones(const std::vector<boneOutput> &outputs)
{
    for (ChannelLink &link : m_links) {
        const boneOutput *output = record(outputs, link.segment);
        // A channel without a segment record is given the identity rotation.
        const osg::Quat rotation = output != nullptr ? quatorder::fromSolver(output->rotationC) : osg::Quat();
        // While a target has accumulated no weight, osgAnimation stores the value as given instead
        // of blending it. Passing weight 0 keeps it that way, so each frame replaces the last.
        if (link.quat != nullptr)
            link.quat->getTargetTyped()->update(0.0f, rotation, 0);
        if (link.solved == nullptr)
            link.solved = &m_boneQuatMap[link.channel->getTargetName()];
        *link.solved = rotation;
    }
}

void ActorModelCallback::placeRoot(const std::vector<boneOutput> &outputs, osgAnimation::Skeleton *skeleton,
                                   DebugOutputLog *runLog)
{
    const boneOutput *pelvis = record(outputs, pelvisSegment);
    if (pelvis == nullptr || skeleton == nullptr)
        return;
    const osg::Vec3f p(pelvis->position.x, pelvis->position.y, pelvis->position.z);
    // The limit only decides what is logged: 100.5 on an axis is noted, exactly 100 is not, and
    // the root is placed either way.
    if (std::fabs(p.x()) > 100.0f || std::fabs(p.y()) > 100.0f || std::fabs(p.z()) > 100.0f) {
        if (runLog != nullptr) {
            const float values[3] = {p.x(), p.y(), p.z()};
            runLog->write(QStringLiteral("错误的位置"), values, 3);
        }
    }
    osg::Matrixd matrix = skeleton->getMatrix();
    // The solved position is that of the pelvis, while the matrix belongs to the skeleton's root,
    // so the hips offset comes off. Pelvis height 1.00 with a hips offset of 0.95 puts the root at
    // 0.05. The matrix keeps its rotation.
    matrix.setTrans(osg::Vec3d(p - m_hipsVector));
    skeleton->setMatrix(matrix);
}

void ActorModelCallback::publishToView(ActorScene *scene, const osgAnimation::Skeleton *skeleton)
{
    if (scene == nullptr)
        return;
    updateGravityCenter();
    updateFootTracks();
    if (skeleton != nullptr) {
        // The view gets the distance moved since setFollowCurModel last took its origin, not the
        // absolute position.
        const osg::Vec3d displacement = skeleton->getMatrix().getTrans() - m_followOrigin;
        scene->followActor(osg::Vec3f(displacement));
    }
}

void ActorModelCallback::refreshChannelLinks()
{
    // Channels change only when the animation is restarted, on this thread.
    const LiveChannels::Channels &channels = m_model->liveChannels().channels();
    bool same = m_links.size() == channels.size();
    for (size_t c = 0; same && c < m_links.size(); ++c)
        same = m_links[c].channel.get() == channels[c].get();
    if (same)
        return;
    m_links.clear();
    m_footChannels = false;
    for (const osg::ref_ptr<osgAnimation::Channel> &channel : channels) {
        const std::optional<int> index = names::segmentIndex(m_model->getSegmentNameOfBone(channel->getTargetName()));
        // A channel whose bone has no segment stays in the list with -1, keeping the links
        // parallel to the channels; record() turns -1 into null.
        const int segment = index ? *index : -1;
        const std::string_view name = segment >= 0 ? names::segmentNames[size_t(segment)] : std::string_view();
        const bool leftFoot = name == "leftfoot";
        const bool rightFoot = name == "rightfoot";
        m_footChannels = m_footChannels || leftFoot || rightFoot;
        m_links.push_back(ChannelLink{channel.get(), quatChannel(channel.get()), segment, leftFoot, rightFoot});
    }
}

void ActorModelCallback::refreshSegmentRecords()
{
    const BodyGeometry &body = m_model->body();
    if (!m_segmentRecords.empty() && m_segmentRecordsRevision == body.revision())
        return;
    m_segmentRecordsRevision = body.revision();
    buildSegmentList(m_segmentRecords, body.boneLengths());
    const std::array<float, 4> hips = boneLengthOf(body.boneLengths(), "Hips");
    // The hips offset comes from the same measurement as the records, so both are renewed under
    // one revision; otherwise placeRoot would use the offset of the old body.
    m_hipsVector = osg::Vec3f(hips[0], hips[1], hips[2]);
}

void ActorModelCallback::recordFrame(ActorRecorder *recorder, const double &t, const std::vector<boneInput> &inputs,
                                     const SampledRotations &sampled)
{
    PositionSolver *solver = m_model->solver();
    FrameRingBuffer *buffer = recorder != nullptr ? recorder->getActorBuffer(m_model) : nullptr;
    // Both toe records are read below, and 22 is the higher of their indices, so at least 23
    // inputs are needed.
    if (buffer == nullptr || solver == nullptr || inputs.size() <= leftToeInput)
        return;
    // The first frame only saves the solver's state, which heads the recording.
    if (!buffer->stateSaved()) {
        // Taken after this frame's solve, so it is the state from which the next frame, the first
        // one pushed, was solved.
        SolverState state;
        solver->saveState(state);
        buffer->setSavedState(std::move(state.values), std::move(state.flags));
        return;
    }
    if (!buffer->forcedContactCopied())
        buffer->copyForcedContact(solver->contactBytes());

    KeyFrameData frame;
    frame.time = t;
    // The recording keeps one rotation per solver segment.
    for (std::size_t k = 0; k < sampled.size() && k < KeyFrameData::rotationCount / 4; ++k) {
        const SolverQuat &q = sampled[k];
        // Four floats per segment, w first: segment 2 fills elements 8 to 11.
        float *rotation = &frame.rotations[4 * k];
        rotation[0] = q.w;
        rotation[1] = q.x;
        rotation[2] = q.y;
        rotation[3] = q.z;
    }
    float *foot = frame.footVectors.data();
    // Left comes before right here, as in the contact flags and toe points below; a reader of the
    // frame depends on that order.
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
    // Switching off leaves the origin as it was; switching on measures later movement from where
    // the actor stands now.
    if (on != 0 && m_model->getSkeleton())
        m_followOrigin = m_model->getSkeleton()->getMatrix().getTrans();
}

osg::Vec3f ActorModelCallback::toePosition(const char *bone, osg::observer_ptr<osgAnimation::Bone> &found) const
{
    osg::Vec3d position;
    if (const osg::ref_ptr<osgAnimation::Skeleton> skeleton = m_model->getSkeleton())
        position = skeleton->getMatrix().getTrans();
    // The bone is searched for again only when none is held, either because it was never found or
    // because it has since been deleted.
    if (!found.valid())
        found = m_model->findBone(bone);
    // The sum of the root's translation and the bone's place in the skeleton. Without the bone the
    // root's position is returned, without a skeleton the sum starts at zero.
    if (osgAnimation::Bone *toe = found.get())
        position += toe->getMatrixInSkeletonSpace().getTrans();
    return osg::Vec3f(position);
}

osg::Vec3f ActorModelCallback::leftToePosition()
{
    return toePosition("LeftToeBase", m_leftToe);
}

osg::Vec3f ActorModelCallback::rightToePosition()
{
    return toePosition("RightToeBase", m_rightToe);
}

void ActorModelCallback::storeGlobalQuats(std::vector<boneOutput> &outputs)
{
    const uint32_t revision = m_model->body().revision();
    // The set-up rotations are looked up by name, so they are kept until the body revision or the
    // list of output names changes.
    bool same = m_outputGlobalsRevision == revision && m_outputGlobalNames.size() == outputs.size();
    for (size_t i = 0; same && i < outputs.size(); ++i)
        same = m_outputGlobalNames[i] == outputs[i].name;
    if (!same) {
        m_outputGlobalsRevision = revision;
        m_outputGlobalNames.clear();
        m_outputGlobals.clear();
        for (const boneOutput &output : outputs) {
            m_outputGlobalNames.push_back(output.name);
            m_outputGlobals.push_back(m_model->getBoneQuat(m_model->getBoneNameOfSegment(output.name)));
        }
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        const osg::Quat &g = m_outputGlobals[i];
        const osg::Quat c = quatorder::fromSolver(outputs[i].rotationC);
        // Turns the axis of the solved rotation by the bone's set-up rotation and keeps its angle:
        // 30 degrees stay 30 degrees, and an identity set-up rotation changes nothing.
        outputs[i].rotationC = quatorder::toSolver(g * c * g.inverse());
    }
}

void ActorModelCallback::updateGravityCenter()
{
    const osgAnimation::Skeleton *skeleton = m_model->getSkeleton().get();
    if (m_model->publishers().scene() == nullptr || skeleton == nullptr)
        return;
    const osg::Vec3f r(skeleton->getMatrix().getTrans());
    findGravityJoints();
    m_gravityPoints.clear();
    for (const osg::observer_ptr<osgAnimation::Bone> &joint : m_gravityJoints) {
        // A joint the model lacks contributes the origin, so the points after it keep their places
        // in the list.
        const osg::Vec3f p = joint.valid() ? osg::Vec3f(joint->getMatrixInSkeletonSpace().getTrans()) : osg::Vec3f();
        m_gravityPoints.push_back(SolverVec3{p.x(), p.y(), p.z()});
    }
    SolverVec3 c;
    // The points were in skeleton space, so the root's translation is added back. If no centre can
    // be calculated, the marker stays where it was.
    if (GravityCenter().calculate(m_gravityPoints, c))
        m_model->setGravityPosition(osg::Vec3d(c.x + r.x(), c.y + r.y(), c.z + r.z()));
}

void ActorModelCallback::findGravityJoints()
{
    if (m_gravityJointsFound)
        return;
    // GravityCenter receives its points in this order, so a name may not be moved without changing
    // the calculation.
    static const char *const joints[GravityCenter::kJointCount] = {
        "Hips",       "Spine3",       "Neck",      "HeadNub",
        "LeftArm",    "LeftForeArm",  "LeftHand",  "LeftHandMiddleNub",
        "RightArm",   "RightForeArm", "RightHand", "RightHandMiddleNub",
        "LeftUpLeg",  "LeftLeg",      "LeftFoot",  "LeftToeBase",
        "RightUpLeg", "RightLeg",     "RightFoot", "RightToeBase"};
    // Of two bones with one name, the later in the model counts.
    std::map<std::string, osgAnimation::Bone *> bones;
    EveryBoneVisitor visitor([&bones](osgAnimation::Bone &bone) { bones[bone.getName()] = &bone; });
    m_model->model()->accept(visitor);
    for (std::size_t j = 0; j < m_gravityJoints.size(); ++j) {
        const auto found = bones.find(joints[j]);
        m_gravityJoints[j] = found != bones.end() ? found->second : nullptr;
    }
    // Set even when joints were missing: the model is searched once, and a missing joint is not
    // looked for again.
    m_gravityJointsFound = true;
}

void ActorModelCallback::updateFootTracks()
{
    ActorScene *scene = m_model->publishers().scene();
    // The toe positions are worked out only while the trajectory is switched on.
    if (scene != nullptr && scene->trajectoryOn())
        scene->extendFootTracks(m_model->getSkeleton().get(), leftToePosition(), rightToePosition());
}
