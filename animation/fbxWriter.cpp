#include "animation/fbxWriter.h"

#include "actor/QuatToEuler.h"
#include "animation/ExportSkeleton.h"
#include "platform/ReplacingFile.h"

#include <cmath>

namespace {

// Model axes to the template's: its Y axis is the model's Z axis.
osg::Quat toFile(const osg::Quat &q)
{
    return osg::Quat(q.x(), q.z(), -q.y(), q.w());
}

// Gives a curve the export's keys. A template curve that has keys of its own keeps those at other
// times; the export's replace those at the same times.
void keyCurve(fbx::FbxAnimCurve &curve, const fbx::FbxArray<std::int64_t> &ticks, const fbx::FbxArray<float> &values)
{
    if (curve.keyCount() == 0) {
        curve.setKeys(ticks, values);
        return;
    }
    for (std::size_t i = 0; i < ticks.size(); ++i)
        curve.addKey(fbx::FbxTime(ticks[i]), values[i]);
}

} // namespace

bool fbxWriter::loadTemplateScene(std::string &error)
{
    clearCurves();
    invalidJoint_.clear();
    auto scene = std::make_unique<fbx::FbxScene>();
    if (!scene->load(templatePath_, error)) {
        error = "cannot read the export template: " + error;
        return false;
    }
    scene_ = std::move(scene);
    return true;
}

bool fbxWriter::open(const std::string &path, std::string &error)
{
    path_ = path;
    // The file is written whole at the end; a file that cannot start fails the export now.
    const ReplacingFile probe(path);
    error = probe.error();
    return error.empty();
}

bool fbxWriter::initBoneCurves(const ExportSkeleton &skeleton, const std::vector<boneSample> &samples, int keyCount,
                               std::string &error)
{
    static_assert(hipsPosition == 3 * std::tuple_size_v<std::decay_t<decltype(ExportSkeleton::jointNames())>>);
    batches_.reset();
    curves_.clear();
    if (!scene_) {
        error = "no export template is loaded";
        return false;
    }
    stack_ = scene_->firstAnimStack();
    const auto layer = stack_ ? scene_->firstAnimLayer(*stack_) : std::nullopt;
    if (!layer) {
        error = "the export template has no animation stack with a layer";
        return false;
    }
    const auto &names = ExportSkeleton::jointNames();
    curves_.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = names[i];
        const auto node = scene_->findModel(name);
        if (!node) {
            error = "the export template has no node " + name;
            return false;
        }
        const ExportSkeleton::Joint *joint = skeleton.find(name);
        curves_[i].restRotation = joint ? joint->localRotation : osg::Quat();
        const char *axes[] = {"X", "Y", "Z"};
        const auto rotation = scene_->curveNode(*node, "Lcl Rotation", *layer, true);
        for (int a = 0; a < 3; ++a)
            curves_[i].rotation[std::size_t(a)] = rotation ? scene_->curve(*rotation, axes[a], true) : nullptr;
        if (i == 0) {
            const auto translation = scene_->curveNode(*node, "Lcl Translation", *layer, true);
            for (int a = 0; a < 3; ++a)
                curves_[i].translation[std::size_t(a)] =
                    translation ? scene_->curve(*translation, axes[a], true) : nullptr;
        }
    }
    // The scene that shared the columns is gone: each is this writer's alone again, and edit()
    // hands it over without a copy.
    std::size_t used = 0;
    const auto column = [&]() {
        if (used == columns_.size())
            columns_.emplace_back();
        std::vector<float> &values = columns_[used++].edit();
        values.clear();
        values.reserve(std::size_t(keyCount));
        return &values;
    };
    for (Curves &curves : curves_)
        for (std::size_t a = 0; a < 3; ++a) {
            if (curves.rotation[a])
                curves.rotationValues[a] = column();
            if (curves.translation[a])
                curves.translationValues[a] = column();
        }
    std::vector<std::int64_t> &ticks = keyTicks_.edit();
    ticks.clear();
    ticks.reserve(std::size_t(keyCount));
    batches_ =
        std::make_unique<WriterBatches<Frame>>([this](const std::vector<Frame> &frames) { storeValues(frames); });
    writeBoneKeys(samples);
    return true;
}

void fbxWriter::writeBoneKeys(const std::vector<boneSample> &samples)
{
    if (!batches_ || !failure_.empty())
        return;
    if (samples.size() < curves_.size()) {
        failure_ = "an instant lacks some of the joints";
        return;
    }
    // One instant: every joint's sample has its time.
    const std::int64_t ticks = fbx::FbxTime::fromSeconds(samples[0].time).ticks();
    std::vector<std::int64_t> &keyTicks = keyTicks_.edit();
    if (!keyTicks.empty() && ticks <= keyTicks.back()) {
        failure_ = "the samples do not follow each other in time";
        return;
    }
    Frame frame;
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        const boneSample &sample = samples[i];
        // The joint's whole local rotation: its rest rotation after the sampled one.
        const std::array<float, 3> angles = quatToEulerXyzDegrees(toFile(sample.rotation * curves_[i].restRotation));
        const osg::Vec3f &p = sample.position;
        const float position[] = {p.x() * 100, p.z() * 100, -p.y() * 100};
        for (std::size_t a = 0; a < 3; ++a) {
            if (!std::isfinite(angles[a]) || !std::isfinite(position[a])) {
                invalidJoint_ = sample.name;
                failure_ = "a key of " + sample.name + " is not a number";
                return;
            }
            frame.values[3 * i + a] = angles[a];
            if (i == 0)
                frame.values[hipsPosition + a] = position[a];
        }
    }
    keyTicks.push_back(ticks);
    batches_->add(frame);
}

void fbxWriter::storeValues(const std::vector<Frame> &frames)
{
    for (const Frame &frame : frames)
        for (std::size_t i = 0; i < curves_.size(); ++i)
            for (std::size_t a = 0; a < 3; ++a) {
                Curves &curves = curves_[i];
                if (curves.rotation[a])
                    curves.rotationValues[a]->push_back(frame.values[3 * i + a]);
                if (curves.translation[a])
                    curves.translationValues[a]->push_back(frame.values[hipsPosition + a]);
            }
}

void fbxWriter::endKeys()
{
    if (!batches_)
        return;
    batches_->flush();
    batches_.reset(); // every value stored, the thread ended
}

bool fbxWriter::exportScene(double frameRate, std::string &error)
{
    endKeys();
    if (!scene_ || curves_.empty()) {
        error = "no export template is keyed";
        return false;
    }
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    const int format = fbx::FbxWriterRegistry::find(type_);
    if (format < 0 || !fbx::FbxWriterRegistry::formats()[std::size_t(format)].writable) {
        error = "no writer for " + type_;
        return false;
    }
    // The curves share the columns (and the times) until the scene goes: no key is copied.
    const fbx::FbxArray<std::int64_t> &ticks = keyTicks_;
    std::size_t column = 0;
    for (Curves &curves : curves_)
        for (std::size_t a = 0; a < 3; ++a) {
            if (curves.rotation[a])
                keyCurve(*curves.rotation[a], ticks, columns_[column++]);
            if (curves.translation[a])
                keyCurve(*curves.translation[a], ticks, columns_[column++]);
        }
    scene_->setTimeSpan(*stack_, fbx::FbxTime(), fbx::FbxTime(ticks.empty() ? 0 : ticks[ticks.size() - 1]));
    scene_->setFrameRate(frameRate);
    // Long takes deflate in a fraction of the time at the fastest level. A file not written
    // whole leaves an earlier one of the name as it was.
    return scene_->save(path_, format, error, nullptr, fbx::FbxDeflate::Fastest);
}

void fbxWriter::clearCurves()
{
    batches_.reset(); // before the curves it stores values into
    curves_.clear();
    stack_.reset();
    scene_.reset();
    failure_.clear();
}
