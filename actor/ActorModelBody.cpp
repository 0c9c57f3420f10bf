// ActorModel: bone geometry for the solver, body-dimension edits, set-up rotations and the
// decorations the actor controls itself (name label, bone shapes, skin, foot reporters).
#include "actor/ActorModel.h"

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

osgText::Text *labelText(osg::Node *label)
{
    // The text must be the first drawable of the label's first child; with another layout the
    // result is null and callers leave the colour alone.
    osg::Group *group = label->asGroup();
    osg::Geode *geode = group && group->getNumChildren() > 0 ? group->getChild(0)->asGeode() : nullptr;
    return geode && geode->getNumDrawables() > 0 ? dynamic_cast<osgText::Text *>(geode->getDrawable(0)) : nullptr;
}

} // namespace

void ActorModel::computeBoneLength()
{
    // When measuring fails, the solver keeps the distances it already has.
    if (!m_body.measure(*m_model))
        return;
    const BoneLengthMap &lengths = m_body.boneLengths();
    // Element 3 of an entry is used as a length, elements 0 to 2 as an offset. Lengths of 0.10 and
    // 0.15 give a pelvisToL3 of 0.25.
    m_solver->pelvisToL3 = boneLengthOf(lengths, "Spine")[3] + boneLengthOf(lengths, "Spine1Spine2")[3];
    const std::array<float, 4> neck = boneLengthOf(lengths, "NeckLeftShoulder");
    m_solver->neckBaseOffset = {neck[0], neck[1], neck[2]};
}

void ActorModel::updateBoneLength(BoneFactors factors, float hipsChange)
{
    // The visitor gets a non-const pointer to this method's own copy of the factors;
    // applyBoneScales then receives that copy as the visitor left it.
    UpdateBoneLength rescale(&factors, hipsChange);
    m_model->accept(rescale);
    applyBoneScales(factors, hipsChange);
    // Raised last, when the model and the stored body geometry have both been given the new
    // dimensions.
    m_solver->rescaleRequested = true;
}

void ActorModel::applyBoneScales(const BoneFactors &factors, float hipsChange)
{
    m_body.applyScales(factors, hipsChange);
}

void ActorModel::initGlobalQuat()
{
    m_body.takeSetUpRotations(*m_model);
}

void ActorModel::updateAutoStandard(int enable)
{
    // An arm left uncalibrated because its poses were unusable is noted in the run log.
    DebugOutputLog *log = m_publishers.runLog();
    // The solver call stands outside the log test: the arms are standardized, or released, even
    // when the actor has no run log.
    for (const std::string &refusal : m_solver->standardize(enable != 0, tPoseArmQuats(), sPoseArmQuats()))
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
    // Only the height changes; x and z come from the label's present centre. A height of 0 or less
    // recolours the label without moving it.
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
    // The shapes are added on the first call, even one that hides them; later calls only switch
    // their visibility, so no bone is drawn twice.
    if (m_boneShapesDrawn == 0) {
        drawBoneVisitor draw;
        m_model->accept(draw);
        m_boneShapesDrawn = 1;
    }
    showBoneVisitor visibility(show);
    m_model->accept(visibility);
    m_bonesShown = show;
}

void ActorModel::showSkin(bool show)
{
    if (!m_skeleton)
        return;
    for (unsigned i = 0; i < m_skeleton->getNumChildren(); ++i) {
        osg::Node *child = m_skeleton->getChild(i);
        // Direct children of the skeleton that are not bones count as skin. Bones keep their
        // masks, so hiding the skin does not hide what hangs below them.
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
    // As a child of the bone, the sphere sits at the bone's origin and follows it without further
    // updates.
    node->addChild(geode);
}

void ActorModel::addFootReporters()
{
    addReporter("LeftFoot");
    addReporter("RightFoot");
    // Records that the call was made; it is set even if a foot bone was not found.
    m_footReportersAdded = 1;
}
