#include "RigTable.h"

namespace rig {

namespace {

// Body dimensions of a 175 cm performer (centimetres), by the proportions the body-dimension
// editor uses: crotch 0.5233 of the height, torso 0.30994, neck 0.0546, head 0.11216; ankle,
// shin and thigh 0.093, 0.411 and 0.496 of the crotch height; hand, forearm, upper arm and
// shoulder 0.215, 0.2553, 0.3529 and 0.1768 of half the arm span, which equals the height.
constexpr double height = 175.0;
constexpr double crotch = 0.5233 * height;
constexpr double torso = 0.30994 * height;
constexpr double neck = 0.0546 * height;
constexpr double head = 0.11216 * height;
constexpr double ankle = 0.093 * crotch;
constexpr double shin = 0.411 * crotch;
constexpr double thigh = 0.496 * crotch;
constexpr double halfSpan = height / 2.0;
constexpr double hand = 0.215 * halfSpan;
constexpr double forearm = 0.2553 * halfSpan;
constexpr double upperArm = 0.3529 * halfSpan;
constexpr double shoulder = 0.1768 * halfSpan;

// Free choices of the rig, in centimetres.
constexpr double hipWidth = 18.0;  // between the hip joints
constexpr double pelvisDrop = 7.0; // Spine1 above the hip joints
// Hips and Spine at the height of the hip joints: the actor's pelvis segment (Spine to Spine1
// plus Spine1 to the hip joint) then runs level from one hip joint to the other.
constexpr double hipsAboveSpine1 = -pelvisDrop;
constexpr double clavicleOut = 3.0; // shoulder joint beside the neck base
constexpr double clavicleDrop = 2.0;
constexpr double footForward = 15.0; // ankle to ball of the foot
constexpr double toeLength = 6.0;
constexpr double palm = 0.505 * hand; // wrist to the finger roots

constexpr double m = 0.01;

// The spine from Spine1 to the neck base takes what the torso leaves after the pelvis drop.
constexpr double spineChain = torso - pelvisDrop;

void addFingers(std::vector<RigBone> &bones, const std::string &side, double sign)
{
    struct Finger
    {
        const char *name;
        double out, y, below; // root offset from the wrist: along the arm, forward is -y, under the palm
        double first, second, third;
    };
    // The palm faces down in the T pose and the fingers point along the arm; the thumb
    // points forward.
    const double middle = hand - palm;
    const Finger fingers[] = {
        {"Thumb", 3.0, -2.5, 1.0, 4.0, 3.2, 2.5},
        {"Index", palm, -2.2, 0.0, 4.2, 2.6, 1.9},
        {"Middle", palm, 0.0, 0.0, middle * 0.48, middle * 0.30, middle * 0.22},
        {"Ring", palm * 0.97, 2.0, 0.0, 4.4, 2.7, 2.0},
        {"Pinky", palm * 0.9, 3.8, 0.0, 3.4, 2.1, 1.7},
    };
    for (const Finger &f : fingers) {
        const std::string base = side + "Hand" + f.name;
        bones.push_back({base + "1", side + "Hand", sign * f.out * m, f.y * m, -f.below * m, 0.012});
        bones.push_back({base + "2", base + "1", sign * f.first * m, 0, 0, 0.010});
        bones.push_back({base + "3", base + "2", sign * f.second * m, 0, 0, 0.009});
        bones.push_back({base + "Nub", base + "3", sign * f.third * m, 0, 0, 0.008});
    }
}

// The arm held straight out sideways (the T pose): the solver's arm segments extend along -x
// (right) and +x (left) at rest and turn down from there when the performer's arms hang.
void addArm(std::vector<RigBone> &bones, const std::string &side, double sign)
{
    bones.push_back({side + "Shoulder", "Neck", sign * clavicleOut * m, 0, -clavicleDrop * m, 0.05});
    bones.push_back({side + "Arm", side + "Shoulder", sign * (shoulder - clavicleOut) * m, 0, 0, 0.055});
    bones.push_back({side + "ForeArm", side + "Arm", sign * upperArm * m, 0, 0, 0.045});
    bones.push_back({side + "Hand", side + "ForeArm", sign * forearm * m, 0, 0, 0.035});
    addFingers(bones, side, sign);
}

void addLeg(std::vector<RigBone> &bones, const std::string &side, double sign)
{
    bones.push_back({side + "UpLeg", "Spine1", sign * hipWidth / 2 * m, 0, -pelvisDrop * m, 0.09});
    bones.push_back({side + "Leg", side + "UpLeg", 0, 0, -thigh * m, 0.075});
    bones.push_back({side + "Foot", side + "Leg", 0, 0, -shin * m, 0.05});
    bones.push_back({side + "ToeBase", side + "Foot", 0, -footForward * m, -ankle * m, 0.045});
    bones.push_back({side + "ToeBaseNub", side + "ToeBase", 0, -toeLength * m, 0, 0.035});
}

std::vector<RigBone> buildRig()
{
    std::vector<RigBone> bones;
    const double spine1Height = crotch + pelvisDrop;
    bones.push_back({"Hips", "", 0, 0, (spine1Height + hipsAboveSpine1) * m, 0.0});
    bones.push_back({"Spine", "Hips", 0, 0, 0, 0.0});
    bones.push_back({"Spine1", "Spine", 0, 0, -hipsAboveSpine1 * m, 0.13});
    bones.push_back({"Spine2", "Spine1", 0, 0, spineChain * 0.22 * m, 0.13});
    bones.push_back({"Spine3", "Spine2", 0, 0, spineChain * 0.24 * m, 0.13});
    bones.push_back({"Spine4", "Spine3", 0, 0, spineChain * 0.26 * m, 0.14});
    bones.push_back({"Neck", "Spine4", 0, 0, spineChain * 0.28 * m, 0.15});
    bones.push_back({"Head", "Neck", 0, 0, neck * m, 0.05});
    bones.push_back({"HeadNub", "Head", 0, 0, head * m, 0.10});
    addArm(bones, "Right", -1.0);
    addArm(bones, "Left", 1.0);
    addLeg(bones, "Right", -1.0);
    addLeg(bones, "Left", 1.0);
    return bones;
}

} // namespace

const std::vector<RigBone> &rigBones()
{
    static const std::vector<RigBone> bones = buildRig();
    return bones;
}

int rigBoneIndex(const std::string &name)
{
    const auto &bones = rigBones();
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void rigBonePosition(int index, double &x, double &y, double &z)
{
    x = y = z = 0;
    const auto &bones = rigBones();
    while (index >= 0) {
        const RigBone &bone = bones[std::size_t(index)];
        x += bone.x;
        y += bone.y;
        z += bone.z;
        index = rigBoneIndex(bone.parent);
    }
}

} // namespace rig
