#pragma once

#include <array>
#include <optional>
#include <string_view>

// The ordered name tables shared by every subsystem. A name's position is its meaning (bone,
// segment, joint, sensor or view index), so the order never changes. Plain constants, filled
// before main runs and read without locks from any thread.
namespace names {

// Bones that receive rotation keys; index = bone index of the pose datagram, replay and export.
// clang-format off
inline constexpr std::array<const char *, 23> modelBoneNames = {
    "Spine", "Spine1", "Spine2", "Spine3", "Spine4", "Neck", "Head",
    "RightShoulder", "RightArm", "RightForeArm", "RightHand",
    "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
    "RightUpLeg", "RightLeg", "RightFoot", "RightToeBase",
    "LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToeBase"};

// Solver segments; entry i is driven by bone i of modelBoneNames.
inline constexpr std::array<const char *, 23> segmentNames = {
    "pelvis", "L5", "L3", "T12", "T8", "neck", "head",
    "rightshoulder", "rightupperarm", "rightforearm", "righthand",
    "leftshoulder", "leftupperarm", "leftforearm", "lefthand",
    "rightupperleg", "rightlowerleg", "rightfoot", "righttoe",
    "leftupperleg", "leftlowerleg", "leftfoot", "lefttoe"};

// Display names of the same segments, for the skeleton tree and the plots.
inline constexpr std::array<const char *, 23> segmentDisplayNames = {
    "Pelvis", "L5", "L3", "T12", "T8", "Neck", "Head",
    "RightShoulder", "RightUpperArm", "RightForeArm", "RightHand",
    "LeftShoulder", "LeftUpperArm", "LeftForeArm", "LeftHand",
    "RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToe",
    "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "LeftToe"};

inline constexpr std::array<const char *, 22> jointNames = {
    "L5S1", "L4L3", "L1T12", "T9T8", "T1C7", "C1Head",
    "RightC7Shoulder", "RightShoulder", "RightElbow", "RightWrist",
    "LeftC7Shoulder", "LeftShoulder", "LeftElbow", "LeftWrist",
    "RightHip", "RightKnee", "RightAnkle", "RightBallFoot",
    "LeftHip", "LeftKnee", "LeftAnkle", "LeftBallFoot"};
// clang-format on

// Where each node of a suit is worn (UTF-8); index = node position, left limbs before right.
inline constexpr std::array<const char *, 17> sensorPlaceNames = {
    "胯",     "后背", "头",     "左肩",   "左上臂", "左小臂", "左手",   "右肩", "右上臂",
    "右小臂", "右手", "左大腿", "左小腿", "左脚",   "右大腿", "右小腿", "右脚"};

inline constexpr std::array<const char *, 4> viewNames = {"LEFTUP_VIEW", "RIGHTUP_VIEW", "LEFTDOWN_VIEW",
                                                          "RIGHTDOWN_VIEW"};

inline constexpr const char *settingsFileName = "config.ini";
inline constexpr const char *recordingDir = "./ExportAnimation/";
inline constexpr const char *recordingFileExtension = ".RAW";
inline constexpr const char *templatesDir = "/Resources/Templates/";
inline constexpr const char *themeDir = "./Resources/QSS/Theme/";
inline constexpr const char *themeName = "dark";
inline constexpr const wchar_t *singleInstanceMutexName = L"{FCA3E452-BF14-4BE2-9652-BB1F591307F4}";
inline constexpr const char *actorTemplateModelPath = "Resources/Models/KaActorRig.fbx";
inline constexpr const char *fbxExportTemplatePath = "Resources/Models/KaBindActorForFBX.fbx";
inline constexpr const char *nameLabelFontPath = "Resources/Font/msyhbd.ttf";
inline constexpr const char *nameLabelBone = "Hips";
inline constexpr const char *liveActorTreeTitle = "Actor(Live)";

// Position of `name` in modelBoneNames; none for a name outside the table (exact match).
[[nodiscard]] std::optional<int> modelBoneIndex(std::string_view name);
// Position of `name` in segmentNames.
[[nodiscard]] std::optional<int> segmentIndex(std::string_view name);

// The connection file counts sensors from 1: sensor type = node position + 1.
constexpr unsigned sensorTypeOfNodePosition(unsigned nodePosition)
{
    return nodePosition + 1;
}
constexpr unsigned nodePositionOfSensorType(unsigned sensorType)
{
    return sensorType - 1;
}

} // namespace names
