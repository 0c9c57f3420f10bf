#pragma once

#include "animation/AnimationWriter.h"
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
// into its axes. The file only replaces an earlier one of its name once finish succeeds.
class fbxWriter : public AnimationWriter
{
public:
    static constexpr const char *defaultTemplatePath = "Resources/Models/KaBindActorForFBX.fbx";

    // The writer format, by the start of its description ("FBX binary", "FBX ascii").
    void setType(const std::string &type) { m_type = type; }
    void setTemplatePath(const std::string &path) { m_templatePath = path; }

    // Reads the template and starts the file `path` + ".fbx", which is written whole by finish.
    [[nodiscard]] bool open(const std::string &path, Failure &failure) override;
    // Curves for every exported joint, with room for frameCount keys, and their first keys;
    // fails naming a joint the template lacks, or for a template without an animation stack
    // and layer.
    [[nodiscard]] bool describe(const ExportSkeleton &skeleton, const std::vector<boneSample> &begin, int frameCount,
                                double step, Failure &failure) override;
    void writeFrame(const std::vector<boneSample> &samples) override { writeBoneKeys(samples); }
    // Writes the scene at the export's frame rate and puts the file in place.
    [[nodiscard]] bool finish(Failure &failure) override;
    void discard() override { clearCurves(); }
    const std::string &path() const override { return m_path; }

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

    // Reads the template scene; false with the reason when it is missing or unreadable.
    [[nodiscard]] bool loadTemplateScene(std::string &error);
    // Curves for every exported joint, with room for keyCount keys and their first keys at time
    // 0 from the samples of the export's begin.
    [[nodiscard]] bool initBoneCurves(const ExportSkeleton &skeleton, const std::vector<boneSample> &samples,
                                      int keyCount, std::string &error);
    // Keys of every joint from the samples of one instant.
    void writeBoneKeys(const std::vector<boneSample> &samples);
    // Writes the scene at frameRate and puts the file in place; false with the reason (the file
    // is then removed and an earlier file of the name kept).
    [[nodiscard]] bool exportScene(double frameRate, std::string &error);
    // Releases the export's scene; the writer is ready for the next export.
    void clearCurves();
    // On the writer thread: each value appended to its curve's values.
    void storeValues(const std::vector<Frame> &frames);
    // Hands over the last values and ends the writer thread once they are stored.
    void endKeys();

    std::string m_type = "FBX binary";
    std::string m_templatePath = defaultTemplatePath;
    std::string m_path;
    // Frames per second of the export's samples, stored in the file.
    double m_frameRate = 0.0;
    std::unique_ptr<fbx::FbxScene> m_scene;
    std::optional<fbx::FbxScene::ObjectId> m_stack;
    // In sample order: "Hips", then the rig bones.
    std::vector<Curves> m_curves;
    // The key times and one column of values per curve. They outlive the scene that shares them
    // while it is written, so that the next export fills memory already given to the process:
    // a long take's columns are too large for the allocator to keep, and touching fresh pages
    // cost more than the rest of the export.
    fbx::FbxArray<std::int64_t> m_keyTicks;
    std::vector<fbx::FbxArray<float>> m_columns;
    // From the first keys to the scene's writing: stores the key values, whose memory is new and
    // slow to touch the first time, while the export thread samples and converts the next ones.
    std::unique_ptr<WriterBatches<Frame>> m_batches;
    std::string m_failure;
    // The joint whose key was not a number, when that failed the export.
    std::string m_invalidJoint;
};
