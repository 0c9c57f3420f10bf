#pragma once

#include "animation/BoneSample.h"
#include "animation/WriterBatches.h"
#include "fbx/FbxScene.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class ExportSkeleton;

// Writes one exported take as an FBX file by keying a template scene: every exported joint's
// node gets "Lcl Rotation" curves (and "Hips" "Lcl Translation" curves) on the template's first
// animation layer, one key per sample. The template is Y up in centimetres; keys are turned
// into its axes. The file only replaces an earlier one of its name once exportScene succeeds.
class fbxWriter
{
public:
    static constexpr const char *defaultTemplatePath = "Resources/Models/KaBindActorForFBX.fbx";

    // The writer format, by the start of its description ("FBX binary", "FBX ascii").
    void setType(const std::string &type) { type_ = type; }
    void setTemplatePath(const std::string &path) { templatePath_ = path; }

    // Reads the template scene; false with the reason when it is missing or unreadable.
    [[nodiscard]] bool loadTemplateScene(std::string &error);
    // The file to write; false with the reason when its folder takes no file.
    [[nodiscard]] bool open(const std::string &path, std::string &error);
    // Curves for every exported joint, with room for keyCount keys and their first keys at time
    // 0 from the samples of the export's begin; false naming a joint the template lacks, or a
    // template without an animation stack and layer.
    [[nodiscard]] bool initBoneCurves(const ExportSkeleton &skeleton, const std::vector<boneSample> &samples,
                                      int keyCount, std::string &error);
    // Keys of every joint from the samples of one instant, in ExportSkeleton::jointNames() order.
    void writeBoneKeys(const std::vector<boneSample> &samples);
    // Writes the scene at frameRate and puts the file in place; false with the reason (the file
    // is then removed and an earlier file of the name kept).
    [[nodiscard]] bool exportScene(double frameRate, std::string &error);
    // Releases the export's scene; the writer is ready for the next export.
    void clearCurves();
    // The file being written.
    const std::string &path() const { return path_; }
    // The joint whose key was not a number, when that failed the export since the template
    // was loaded.
    const std::string &invalidJoint() const { return invalidJoint_; }

private:
    // A joint's curves and, until the scene is written, their values (stored by the writer
    // thread into the columns); all curves share the key times, gathered once.
    struct Curves
    {
        std::array<fbx::FbxAnimCurve *, 3> rotation{};
        std::array<fbx::FbxAnimCurve *, 3> translation{}; // "Hips" only
        std::array<std::vector<float> *, 3> rotationValues{};
        std::array<std::vector<float> *, 3> translationValues{};
        osg::Quat restRotation;
    };
    // One instant's key values: three angles per exported joint, then the Hips position.
    static constexpr std::size_t hipsPosition = 3 * 24;
    struct Frame
    {
        std::array<float, hipsPosition + 3> values;
    };

    // On the writer thread: each value appended to its curve's values.
    void storeValues(const std::vector<Frame> &frames);
    // Hands over the last values and ends the writer thread once they are stored.
    void endKeys();

    std::string type_ = "FBX binary";
    std::string templatePath_ = defaultTemplatePath;
    std::string path_;
    std::unique_ptr<fbx::FbxScene> scene_;
    std::optional<fbx::FbxScene::ObjectId> stack_;
    // In sample order: "Hips", then the rig bones.
    std::vector<Curves> curves_;
    // The key times and one column of values per curve. They outlive the scene that shares them
    // while it is written, so that the next export fills memory already given to the process:
    // a long take's columns are too large for the allocator to keep, and touching fresh pages
    // cost more than the rest of the export.
    fbx::FbxArray<std::int64_t> keyTicks_;
    std::vector<fbx::FbxArray<float>> columns_;
    // From the first keys to the scene's writing: stores the key values, whose memory is new and
    // slow to touch the first time, while the export thread samples and converts the next ones.
    std::unique_ptr<WriterBatches<Frame>> batches_;
    std::string failure_;
    std::string invalidJoint_;
};
