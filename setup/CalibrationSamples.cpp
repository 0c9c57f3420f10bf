#include "CalibrationSamples.h"

#include "device/SensorFrame.h"

#include <QDebug>

#include <cmath>

namespace {

const char *const armSegments[5] = {"Spine3", "RightArm", "RightForeArm", "LeftArm", "LeftForeArm"};

// The arithmetic mean of the headings, each taken first as the turn nearest to the first one:
// samples either side of ±180° mean 180°, not 0°. In (-180°, 180°].
double meanHeadingDegrees(const std::vector<float> &headings)
{
    const double first = headings.front();
    double sum = 0.0;
    for (float heading : headings)
        sum += first + std::remainder(double(heading) - first, 360.0);
    const double mean = std::remainder(sum / double(headings.size()), 360.0);
    return mean == -180.0 ? 180.0 : mean;
}

template <typename T>
const std::vector<T> *samplesOf(const std::map<int, std::vector<T>> &store, int node)
{
    const auto found = store.find(node);
    return found == store.end() || found->second.empty() ? nullptr : &found->second;
}

osg::Quat toOsg(const QuatXyzw &q)
{
    return osg::Quat(q[0], q[1], q[2], q[3]);
}

} // namespace

void CalibrationSamples::addSample(Pose pose, const SensorFrame &frame)
{
    const int node = frame.nodePosition();
    if (pose == Pose::Z || pose == Pose::I)
        m_vectorSamples[node].push_back(frame.referenceVector());
    if (pose == Pose::I)
        m_headingSamples[node].push_back(float(frame.angle)); // a copy: the packed field is misaligned
    if (pose != Pose::Z) {
        const std::array<float, 4> wxyz = frame.quaternion();
        m_quatSamples[node].push_back({double(wxyz[1]), double(wxyz[2]), double(wxyz[3]), double(wxyz[0])});
    }
    m_magneticFlags[node] = frame.magnetic;
}

void CalibrationSamples::clear()
{
    m_vectorSamples.clear();
    m_headingSamples.clear();
    m_quatSamples.clear();
    m_magneticFlags.clear();
}

void CalibrationSamples::averagePoseSamples()
{
    for (auto &[node, vectors] : m_vectorSamples) {
        if (vectors.empty())
            continue;
        std::array<float, 3> sum{};
        for (const auto &v : vectors)
            for (std::size_t k = 0; k < 3; ++k)
                sum[k] += v[k];
        const float count = float(vectors.size());
        vectors = {{sum[0] / count, sum[1] / count, sum[2] / count}};
    }
    for (auto &[node, headings] : m_headingSamples)
        if (!headings.empty())
            headings = {float(meanHeadingDegrees(headings))};
}

void CalibrationSamples::finishZPose(const QList<ModelConnection::Entry *> &entries)
{
    averagePoseSamples();
    for (ModelConnection::Entry *entry : entries)
        if (const auto *vectors = samplesOf(m_vectorSamples, int(entry->sensorType) - 1))
            entry->zPoseVector = vectors->front();
}

void CalibrationSamples::finishIPose(const QList<ModelConnection::Entry *> &entries)
{
    averagePoseSamples();
    for (ModelConnection::Entry *entry : entries) {
        const int node = int(entry->sensorType) - 1;
        if (entry->rotationpattern == 0) {
            // Turns the node's mean heading to 180°, the heading it has facing the view.
            entry->fileRotation = osg::Quat();
            if (const auto *headings = samplesOf(m_headingSamples, node)) {
                const float radians = (180.0f - headings->front()) * 3.1415927f / 180.0f;
                entry->fileRotation = osg::Quat(radians, osg::Vec3d(0.0, 0.0, 1.0));
            }
        } else {
            if (const auto *vectors = samplesOf(m_vectorSamples, node))
                entry->iPoseVector = vectors->front();
            if (!calculateCoordConvert(entry->zPoseVector, entry->iPoseVector, entry->rotationpattern,
                                       entry->coordConversion))
                qDebug() << "functin \"calculateCoordConvert()\" failed!";
        }
        if (const auto *quats = samplesOf(m_quatSamples, node))
            entry->poseReading = toOsg(quats->back());
    }
    m_quatSamples.clear();
}

ArmPose CalibrationSamples::computeArmPoseQuats(const QList<ModelConnection::Entry *> &entries)
{
    ArmPose pose;
    pose.fill(SolverQuat{0.0f, 0.0f, 0.0f, 0.0f});
    for (const ModelConnection::Entry *entry : entries) {
        const auto *quats = samplesOf(m_quatSamples, int(entry->sensorType) - 1);
        if (!quats)
            continue;
        for (std::size_t k = 0; k < pose.size(); ++k) {
            if (entry->connectedBone != QLatin1String(armSegments[k]))
                continue;
            const osg::Quat r = ModelConnection::boneRotation(*entry, toOsg(quats->back()));
            pose[k] = SolverQuat{float(r.w()), float(r.x()), float(r.y()), float(r.z())};
        }
    }
    return pose;
}

std::vector<int> CalibrationSamples::disturbedNodes() const
{
    std::vector<int> nodes;
    for (const auto &[node, flag] : m_magneticFlags)
        if (flag == 1)
            nodes.push_back(node);
    return nodes;
}

int calculateCoordConvert(const std::array<float, 3> &z, const std::array<float, 3> &i, int pattern, osg::Quat &out)
{
    std::array<float, 3> second;
    switch (pattern) {
    case 1:
        second = {0.0f, -1.0f, 0.0f};
        break;
    case 2:
        second = {0.0f, 1.0f, 0.0f};
        break;
    case 3:
        second = {1.0f, 0.0f, 0.0f};
        break;
    default:
        second = {-1.0f, 0.0f, 0.0f};
        break;
    }
    const osg::Vec3f zv(z[0], z[1], z[2]);
    const osg::Vec3f iv(i[0], i[1], i[2]);
    const osg::Vec3f axis = zv ^ iv;
    // i turned by -90° about z x i: the part of z perpendicular to i, at the length of i. A
    // zero axis gives no rotation, and i and w are then parallel.
    const osg::Vec3d turned = osg::Quat(-osg::PI_2, osg::Vec3d(axis)) * osg::Vec3d(iv);
    const std::array<float, 3> w{float(turned.x()), float(turned.y()), float(turned.z())};

    QuatXyzw q;
    if (!quatFromVectorPairs(i, w, {0.0f, 0.0f, 1.0f}, second, q))
        return 0;
    out = osg::Quat(q[0], q[1], q[2], q[3]);
    return 1;
}
