// ActorModel: bone geometry for the solver, body-dimension edits, set-up rotations and the
// decorations the actor controls itself (name label, bone shapes, skin, foot reporters).
#include "actor/ActorModel.h"

#include "actor/AppContext.h"
#include "actor/BoneDrawVisitors.h"
#include "actor/BoneMeasureVisitors.h"
#include "actor/BoneStackVisitors.h"
#include "actor/ColorUpdateCallBack.h"
#include "actor/DebugOutputLog.h"
#include "actor/FinderVisitors.h"
#include "actor/solver/PositionSolver.h"

#include <osg/AutoTransform>
#include <osg/Geode>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osgText/Text>

#include <cmath>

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
        entries.push_back(hand + hand + finger + "1");
        for (int joint = 1; joint <= 3; ++joint)
            entries.push_back(hand + finger + std::to_string(joint));
    }
    return entries;
}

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

osgText::Text *labelText(osg::Node *label)
{
    osg::Group *group = label->asGroup();
    osg::Geode *geode = group && group->getNumChildren() > 0 ? group->getChild(0)->asGeode() : nullptr;
    return geode && geode->getNumDrawables() > 0 ? dynamic_cast<osgText::Text *>(geode->getDrawable(0)) : nullptr;
}

} // namespace

void ActorModel::computeBoneLength()
{
    if (boneLengthsComputed == 1)
        return;
    boneLengthsComputed = 1;
    getBoneLength measure(&boneLengths);
    model->accept(measure);
    ++bodyRevision;

    std::array<float, 4> &spine = boneLengths[QStringLiteral("Spine")];
    const std::array<float, 4> hipOffset = boneLengths[QStringLiteral("Spine1RightUpLeg")];
    for (std::size_t i = 0; i < 3; ++i)
        spine[i] += hipOffset[i];
    spine[3] = length3(spine);
    solver->pelvisToL3 = spine[3] + boneLengths[QStringLiteral("Spine1Spine2")][3];
    const std::array<float, 4> &neck = boneLengths[QStringLiteral("NeckLeftShoulder")];
    solver->neckBaseOffset = {neck[0], neck[1], neck[2]};
}

void ActorModel::updateBoneLength(BoneFactors factors, float hipsChange)
{
    UpdateBoneLength rescale(&factors, hipsChange);
    model->accept(rescale);
    applyBoneScales(factors, hipsChange);
    solver->rescaleRequested = true;
}

void ActorModel::applyBoneScales(const BoneFactors &factors, float hipsChange)
{
    ++bodyRevision;
    for (const ScaledEntries &group : scaleTable()) {
        // A bone the editor gave no factor keeps its entries.
        const auto factor = factors.find(group.factorOf);
        if (factor == factors.end())
            continue;
        for (const std::string &key : group.entries) {
            const auto entry = boneLengths.find(QString::fromStdString(key));
            if (entry == boneLengths.end())
                continue;
            for (float &value : entry->second)
                value *= factor->second;
        }
    }
    std::array<float, 4> &hips = boneLengths[QStringLiteral("Hips")];
    hips[2] += hipsChange;
    hips[3] = length3(hips);
}

void ActorModel::initGlobalQuat()
{
    TSQVisitor setUp(&boneTranslations, &boneScales, &boneLocalQuats);
    model->accept(setUp);
    if (auto *root = dynamic_cast<osg::MatrixTransform *>(model.get()))
        rootQuat = root->getMatrix().getRotate();
    StdInGlbQuatVisitor stackRotations(&boneStackQuats);
    model->accept(stackRotations);
    InitInGlbQuatVisitor globalRotations(&boneGlobalQuats);
    model->accept(globalRotations);
    ++bodyRevision;
}

void ActorModel::updateAutoStandard(int enable)
{
    // An arm left uncalibrated because its poses were unusable is noted in the run log.
    DebugOutputLog *log = AppContext::instance()->debugOutputLog;
    for (const std::string &refusal : solver->standardize(enable != 0, tPoseArmQuats, sPoseArmQuats))
        if (log)
            log->write(QString::fromStdString("arm calibration refused: " + refusal), nullptr, 0);
}

void ActorModel::setNameLabelColor(float red, float green, float blue, float height)
{
    osg::Node *label = findNamed("actorname");
    if (!label)
        return;
    const osg::Vec3 centre = label->getBound().center();
    if (osgText::Text *text = labelText(label))
        text->setColor(osg::Vec4(red, green, blue, 1.0f));
    auto *place = dynamic_cast<osg::AutoTransform *>(label);
    if (height > 0 && place)
        place->setPosition(osg::Vec3d(centre.x(), height, centre.z()));
}

void ActorModel::resetNameLabelColor()
{
    osg::Node *label = findNamed("actorname");
    if (osgText::Text *text = label ? labelText(label) : nullptr)
        text->setColor(osg::Vec4(1, 1, 1, 1));
}

void ActorModel::showBone(bool show)
{
    if (boneShapesDrawn == 0) {
        drawBoneVisitor draw;
        model->accept(draw);
        boneShapesDrawn = 1;
    }
    showBoneVisitor visibility(show);
    model->accept(visibility);
    bonesShown = show;
}

void ActorModel::showSkin(bool show)
{
    if (!skeleton)
        return;
    for (unsigned i = 0; i < skeleton->getNumChildren(); ++i) {
        osg::Node *child = skeleton->getChild(i);
        if (!dynamic_cast<osgAnimation::Bone *>(child))
            child->setNodeMask(show ? 0xFFFFFFFFu : 0u);
    }
}

void ActorModel::addReporter(const std::string &bone)
{
    osgAnimation::Bone *node = findBone(bone);
    if (!node)
        return;
    const std::string reporterName = bone + "Reporter";
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName(reporterName);
    geode->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), 0.04f)));
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setUpdateCallback(new ColorUpdateCallBack(reporterName));
    osg::StateSet *state = geode->getOrCreateStateSet();
    state->setAttributeAndModes(material.get(), osg::StateAttribute::ON);
    state->setMode(GL_BLEND, osg::StateAttribute::ON);
    node->addChild(geode);
}

void ActorModel::addFootReporters()
{
    addReporter("LeftFoot");
    addReporter("RightFoot");
    footReportersAdded = 1;
}
