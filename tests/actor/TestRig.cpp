/*
 * Builds a bone tree from a table of names, parents and offsets, so tests can run without a model
 * file. skeletonBones() makes the table once, makeBone() turns a row into a bone, and
 * buildTemplate() links the bones in table order. restOffset() answers from the same table, so
 * what a test expects cannot drift from what was built. Every build call returns a new tree.
 */
#include "TestRig.h"

#include <osg/AutoTransform>
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgAnimation/Skeleton>
#include <osgAnimation/StackedTranslateElement>
#include <osgAnimation/UpdateBone>
#include <osgText/Text>

#include <map>

namespace testrig {
namespace {

// The name pointers are not owned: they point to literals or to the strings kept in
// skeletonBones().
struct BoneDef
{
    const char *name;
    const char *parent; // null: under the skeleton
    osg::Vec3 offset;
};

const std::vector<BoneDef> &skeletonBones()
{
    static std::vector<std::string> names;
    static std::vector<BoneDef> rig;
    if (!rig.empty())
        return rig;
    // A parent must stand above its children, because buildTemplate() looks it up among the bones
    // already made and made.at() throws when it is not there.
    rig = {
        {"Hips", nullptr, {0, 0, 0.95f}},
        {"Spine", "Hips", {0, 0, 0.05f}},
        {"Spine1", "Spine", {0, 0, 0.05f}},
        {"Spine2", "Spine1", {0, 0, 0.10f}},
        {"Spine3", "Spine2", {0, 0, 0.10f}},
        {"Spine4", "Spine3", {0, 0, 0.10f}},
        {"Neck", "Spine4", {0, 0, 0.12f}},
        {"Head", "Neck", {0, 0, 0.10f}},
        {"HeadNub", "Head", {0, 0, 0.18f}},
        {"LeftShoulder", "Neck", {0.04f, 0, -0.03f}},
        {"LeftArm", "LeftShoulder", {0.13f, 0, 0}},
        {"LeftForeArm", "LeftArm", {0.28f, 0, 0}},
        {"LeftHand", "LeftForeArm", {0.25f, 0, 0}},
        {"RightShoulder", "Neck", {-0.04f, 0, -0.03f}},
        {"RightArm", "RightShoulder", {-0.13f, 0, 0}},
        {"RightForeArm", "RightArm", {-0.28f, 0, 0}},
        {"RightHand", "RightForeArm", {-0.25f, 0, 0}},
        {"LeftUpLeg", "Spine1", {0.09f, 0, -0.12f}},
        {"LeftLeg", "LeftUpLeg", {0, 0, -0.42f}},
        {"LeftFoot", "LeftLeg", {0, 0, -0.40f}},
        {"LeftToeBase", "LeftFoot", {0, 0.13f, -0.07f}},
        {"LeftToeNub", "LeftToeBase", {0, 0.06f, 0}},
        {"RightUpLeg", "Spine1", {-0.09f, 0, -0.12f}},
        {"RightLeg", "RightUpLeg", {0, 0, -0.42f}},
        {"RightFoot", "RightLeg", {0, 0, -0.40f}},
        {"RightToeBase", "RightFoot", {0, 0.13f, -0.07f}},
        {"RightToeNub", "RightToeBase", {0, 0.06f, 0}},
    };
    // Five fingers of four joints on each hand; names must outlive the table.
    names.reserve(40);
    for (const auto &[side, sign] : {std::pair<std::string, float>{"Left", 1.0f}, {"Right", -1.0f}}) {
        const std::string hand = side + "Hand";
        const char *fingers[] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};
        for (int f = 0; f < 5; ++f) {
            for (int joint = 1; joint <= 4; ++joint) {
                // Two hands of five fingers and four joints make 40 names, just what was reserved.
                // One more could move the strings and leave the c_str() pointers in the table
                // dangling.
                names.push_back(hand + fingers[f] + std::to_string(joint));
                // First joints fan out across the hand: f - 2 runs from -2 to 2, so the thumb sits
                // at y -0.04, the middle finger at 0 and the pinky at 0.04. Later joints continue
                // 0.03 outwards, with the sign mirroring the right hand.
                const osg::Vec3 offset =
                    joint == 1 ? osg::Vec3(sign * 0.08f, 0.02f * float(f - 2), 0) : osg::Vec3(sign * 0.03f, 0, 0);
                // The joint's own name is already the last one, so the joint before it is second
                // to last. A first joint has none and stays null until the loop below.
                const char *parent = joint == 1 ? nullptr : names[names.size() - 2].c_str();
                rig.push_back({names.back().c_str(), parent, offset});
            }
        }
    }
    // The first finger joints hang under their hand.
    for (BoneDef &bone : rig) {
        // Hips is left out because its null parent is meant: it hangs under the skeleton. Here
        // rfind() from position 0 matches only at the start, so "LeftHandThumb1" goes to
        // "LeftHand".
        if (bone.parent == nullptr && std::string(bone.name) != "Hips")
            bone.parent = std::string(bone.name).rfind("Left", 0) == 0 ? "LeftHand" : "RightHand";
    }
    return rig;
}

osg::ref_ptr<osgAnimation::Bone> makeBone(const BoneDef &def)
{
    osg::ref_ptr<osgAnimation::Bone> bone = new osgAnimation::Bone(def.name);
    osg::ref_ptr<osgAnimation::UpdateBone> update = new osgAnimation::UpdateBone(def.name);
    // The offset belongs in the stacked transform because UpdateBone sets the bone's matrix from
    // it at each update. A matrix set on the bone alone would be lost at the first one.
    update->getStackedTransforms().push_back(new osgAnimation::StackedTranslateElement("translate", def.offset));
    update->getStackedTransforms().update();
    bone->setUpdateCallback(update);
    // Gives the bone its rest pose before any update has run.
    bone->setMatrix(osg::Matrix::translate(def.offset));
    return bone;
}

} // namespace

osg::Vec3 restOffset(const std::string &bone)
{
    for (const BoneDef &def : skeletonBones()) {
        if (bone == def.name)
            return def.offset;
    }
    // No row has a zero offset, so a zero result means that the name is not in the table.
    return osg::Vec3();
}

osg::ref_ptr<osg::MatrixTransform> buildTemplate()
{
    osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform;
    root->setName("RootNode");
    osg::ref_ptr<osgAnimation::Skeleton> skeleton = new osgAnimation::Skeleton;
    skeleton->setName("Skeleton");
    root->addChild(skeleton);
    osg::ref_ptr<osg::Geode> skin = new osg::Geode;
    skin->setName("skin");
    // This is a plain shape and no RigGeometry, so rigsOf() finds nothing in this template.
    skin->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 1), 0.3f)));
    skeleton->addChild(skin);

    std::map<std::string, osgAnimation::Bone *> made;
    for (const BoneDef &def : skeletonBones()) {
        osg::ref_ptr<osgAnimation::Bone> bone = makeBone(def);
        // The cast gives both branches one type, as Bone and Skeleton pointers do not convert to
        // each other.
        osg::Group *parent = def.parent ? static_cast<osg::Group *>(made.at(def.parent)) : skeleton.get();
        parent->addChild(bone);
        // The raw pointer stays good after the local reference ends, because the parent now owns
        // the bone.
        made[def.name] = bone.get();
    }
    return root;
}

osg::ref_ptr<osg::MatrixTransform> buildDecoratedTemplate()
{
    osg::ref_ptr<osg::MatrixTransform> root = buildTemplate();
    osg::ref_ptr<osg::AutoTransform> label = new osg::AutoTransform;
    label->setName("actorname");
    osg::ref_ptr<osg::Geode> textGeode = new osg::Geode;
    osg::ref_ptr<osgText::Text> text = new osgText::Text;
    text->setText("Actor1(Live)");
    text->setPosition(osg::Vec3(0, 0, 1.0f));
    textGeode->addDrawable(text);
    label->addChild(textGeode);
    // Relies on buildTemplate() adding the skeleton as the root's first child.
    osg::Group *skeleton = root->getChild(0)->asGroup();
    for (unsigned i = 0; i < skeleton->getNumChildren(); ++i) {
        // The skeleton's direct children are the skin and Hips, so looking one level down is
        // enough.
        if (skeleton->getChild(i)->getName() == "Hips")
            skeleton->getChild(i)->asGroup()->addChild(label);
    }
    return root;
}

// The pointers are not owned and are good only while the model keeps its drawables.
std::vector<osgAnimation::RigGeometry *> rigsOf(osg::Node &model)
{
    class Collector : public osg::NodeVisitor
    {
    public:
        // Visits all children, also those a switch has turned off.
        Collector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Drawable &drawable) override
        {
            if (auto *rig = dynamic_cast<osgAnimation::RigGeometry *>(&drawable))
                rigs.push_back(rig);
        }
        std::vector<osgAnimation::RigGeometry *> rigs;
    } collector;
    model.accept(collector);
    return collector.rigs;
}

} // namespace testrig
