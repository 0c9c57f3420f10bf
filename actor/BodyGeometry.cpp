/*
 * Keeps an actor's bone lengths and set-up rotations and moves a revision number whenever either
 * is taken or edited. Lengths are measured once from the model and afterwards only scaled in
 * place, so measure has to come before applyScales for the factors to act on anything. Set-up
 * rotations are gathered separately by three visitors over the same model.
 */
#include "actor/BodyGeometry.h"

#include "actor/BoneMeasureVisitors.h"

#include <osg/MatrixTransform>

#include <cmath>
#include <vector>

namespace {

float length3(const std::array<float, 4> &v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The bone whose factor scales each group of bone-length entries.
struct ScaledEntries
{
    std::string factorOf;
    std::vector<std::string> entries;
};

// A hand scales its fingers: the hand-to-finger entries and the finger joints.
std::vector<std::string> handEntries(const std::string &hand)
{
    std::vector<std::string> entries;
    for (const char *finger : {"Index", "Middle", "Pinky", "Ring", "Thumb"}) {
        // For "LeftHand" and "Index" this gives "LeftHandLeftHandIndex1", followed by
        // "LeftHandIndex1" to "LeftHandIndex3"; five fingers make 20 keys.
        entries.push_back(hand + hand + finger + "1");
        for (int joint = 1; joint <= 3; ++joint)
            entries.push_back(hand + finger + std::to_string(joint));
    }
    return entries;
}

// Built on the first call and shared afterwards. Each key stands in one group only, so a single
// pass never scales an entry twice.
const std::vector<ScaledEntries> &scaleTable()
{
    static const std::vector<ScaledEntries> table = {
        {"Head", {"Head"}},
        {"LeftArm", {"LeftArm"}},
        {"LeftFoot", {"LeftFoot"}},
        {"LeftForeArm", {"LeftForeArm"}},
        {"LeftHand", handEntries("LeftHand")},
        {"RightHand", handEntries("RightHand")},
        {"LeftLeg", {"LeftLeg"}},
        {"LeftShoulder", {"LeftShoulder"}},
        {"LeftToeBase", {"LeftToeBase"}},
        {"LeftUpLeg", {"LeftUpLeg"}},
        {"Neck", {"NeckHead", "NeckLeftShoulder", "NeckRightShoulder"}},
        {"RightArm", {"RightArm"}},
        {"RightFoot", {"RightFoot"}},
        {"RightForeArm", {"RightForeArm"}},
        {"RightLeg", {"RightLeg"}},
        {"RightShoulder", {"RightShoulder"}},
        {"RightToeBase", {"RightToeBase"}},
        {"RightUpLeg", {"RightUpLeg"}},
        {"Spine", {"Spine"}},
        {"Spine1", {"Spine1LeftUpLeg", "Spine1RightUpLeg", "Spine1Spine2"}},
        {"Spine2", {"Spine2"}},
        {"Spine3", {"Spine3"}},
        {"Spine4", {"Spine4"}},
    };
    return table;
}

} // namespace

bool BodyGeometry::measure(osg::Node &model)
{
    // Later calls leave both lengths and revision alone, so scales already applied survive.
    if (m_measured)
        return false;
    m_measured = true;
    ++m_revision;
    getBoneLength measureBones(&m_boneLengths);
    model.accept(measureBones);
    std::array<float, 4> &spine = m_boneLengths[QStringLiteral("Spine")];
    // operator[] inserts zeros for a missing entry, so an absent hip offset leaves "Spine"
    // unchanged.
    const std::array<float, 4> hipOffset = m_boneLengths[QStringLiteral("Spine1RightUpLeg")];
    for (std::size_t i = 0; i < 3; ++i)
        spine[i] += hipOffset[i];
    // The stored length must be worked out again after the offset is added: (0, 0, 0.1) plus (0.1,
    // 0, 0) has length 0.141, not 0.2.
    spine[3] = length3(spine);
    return true;
}

// Factors act on the current values, not on the measured ones: 1.1 applied twice gives 1.21. The
// revision moves even when no factor matches.
void BodyGeometry::applyScales(const BoneFactors &factors, float hipsChange)
{
    ++m_revision;
    for (const ScaledEntries &group : scaleTable()) {
        // A bone the editor gave no factor keeps its entries.
        const auto factor = factors.find(group.factorOf);
        if (factor == factors.end())
            continue;
        for (const std::string &key : group.entries) {
            const auto entry = m_boneLengths.find(QString::fromStdString(key));
            if (entry == m_boneLengths.end())
                continue;
            // Scales the stored length along with the three components, which keeps them in step
            // for a positive factor.
            for (float &value : entry->second)
                value *= factor->second;
        }
    }
    std::array<float, 4> &hips = m_boneLengths[QStringLiteral("Hips")];
    // Added, not multiplied, and so cumulative over calls: 0.90 raised by 0.05 becomes 0.95. The
    // length is then taken anew because only one component moved.
    hips[2] += hipsChange;
    hips[3] = length3(hips);
}

void BodyGeometry::takeSetUpRotations(osg::Node &model)
{
    ++m_revision;
    TSQVisitor setUp(&m_translations, &m_scales, &m_localQuats);
    model.accept(setUp);
    // A model whose top node is no MatrixTransform keeps the previous root rotation, which starts
    // as identity.
    if (auto *root = dynamic_cast<osg::MatrixTransform *>(&model))
        m_rootQuat = root->getMatrix().getRotate();
    StdInGlbQuatVisitor stackRotations(&m_stackQuats);
    model.accept(stackRotations);
    InitInGlbQuatVisitor globalRotations(&m_globalQuats);
    model.accept(globalRotations);
}

osg::Quat BodyGeometry::globalQuat(const std::string &bone) const
{
    const auto it = m_globalQuats.find(bone);
    return it == m_globalQuats.end() ? osg::Quat() : it->second;
}
