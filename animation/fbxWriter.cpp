#include "animation/fbxWriter.h"

#include "actor/QuatToEuler.h"
#include "animation/ExportSkeleton.h"
#include "platform/ReplacingFile.h"

#include <cmath>

namespace {

// The frame rate of a step, whole when it is one within rounding.
double rateOf(double step)
{
    const double rate = 1.0 / step;
    const double whole = std::round(rate);
    return std::fabs(rate - whole) < 1e-6 ? whole : rate;
}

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
    m_invalidJoint.clear();
    auto scene = std::make_unique<fbx::FbxScene>();
    if (!scene->load(m_templatePath, error)) {
        error = "cannot read the export template: " + error;
        return false;
    }
    m_scene = std::move(scene);
    return true;
}

bool fbxWriter::open(const std::string &path, Failure &failure)
{
    if (!loadTemplateScene(failure.detail)) {
        failure.reason = QStringLiteral("无法读取FBX导出模板");
        return false;
    }
    m_path = path + ".fbx";
    // The file is written whole at the end; a file that cannot start fails the export now.
    const ReplacingFile probe(m_path);
    if (!probe.error().empty()) {
        failure = cannotCreate(probe.error());
        return false;
    }
    return true;
}

bool fbxWriter::describe(const ExportSkeleton &skeleton, const std::vector<boneSample> &begin, int frameCount,
                         double step, Failure &failure)
{
    m_frameRate = rateOf(step);
    if (!initBoneCurves(skeleton, begin, frameCount, failure.detail)) {
        failure.reason = QStringLiteral("FBX导出模板缺少骨骼或动画层");
        return false;
    }
    return true;
}

bool fbxWriter::finish(Failure &failure)
{
    std::string error;
    const bool written = exportScene(m_frameRate, error);
    if (!written)
        failure = notFinished(m_invalidJoint, error);
    clearCurves();
    return written;
}

bool fbxWriter::initBoneCurves(const ExportSkeleton &skeleton, const std::vector<boneSample> &samples, int keyCount,
                               std::string &error)
{
    static_assert(hipsPosition == 3 * std::tuple_size_v<std::decay_t<decltype(ExportSkeleton::jointNames())>>);
    m_batches.reset();
    m_curves.clear();
    if (!m_scene) {
        error = "no export template is loaded";
        return false;
    }
    m_stack = m_scene->firstAnimStack();
    const auto layer = m_stack ? m_scene->firstAnimLayer(*m_stack) : std::nullopt;
    if (!layer) {
        error = "the export template has no animation stack with a layer";
        return false;
    }
    const auto &names = ExportSkeleton::jointNames();
    m_curves.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = names[i];
        const auto node = m_scene->findModel(name);
        if (!node) {
            error = "the export template has no node " + name;
            return false;
        }
        const ExportSkeleton::Joint *joint = skeleton.find(name);
        m_curves[i].restRotation = joint ? joint->localRotation : osg::Quat();
        const char *axes[] = {"X", "Y", "Z"};
        const auto rotation = m_scene->curveNode(*node, "Lcl Rotation", *layer, true);
        for (int a = 0; a < 3; ++a)
            m_curves[i].rotation[std::size_t(a)] = rotation ? m_scene->curve(*rotation, axes[a], true) : nullptr;
        if (i == 0) {
            const auto translation = m_scene->curveNode(*node, "Lcl Translation", *layer, true);
            for (int a = 0; a < 3; ++a)
                m_curves[i].translation[std::size_t(a)] =
                    translation ? m_scene->curve(*translation, axes[a], true) : nullptr;
        }
    }
    // The scene that shared the columns is gone: each is this writer's alone again, and edit()
    // hands it over without a copy.
    std::size_t used = 0;
    const auto column = [&]() {
        if (used == m_columns.size())
            m_columns.emplace_back();
        std::vector<float> &values = m_columns[used++].edit();
        values.clear();
        values.reserve(std::size_t(keyCount));
        return &values;
    };
    for (Curves &curves : m_curves)
        for (std::size_t a = 0; a < 3; ++a) {
            if (curves.rotation[a])
                curves.rotationValues[a] = column();
            if (curves.translation[a])
                curves.translationValues[a] = column();
        }
    std::vector<std::int64_t> &ticks = m_keyTicks.edit();
    ticks.clear();
    ticks.reserve(std::size_t(keyCount));
    m_batches =
        std::make_unique<WriterBatches<Frame>>([this](const std::vector<Frame> &frames) { storeValues(frames); });
    writeBoneKeys(samples);
    return true;
}

void fbxWriter::writeBoneKeys(const std::vector<boneSample> &samples)
{
    if (!m_batches || !m_failure.empty())
        return;
    if (samples.size() < m_curves.size()) {
        m_failure = "an instant lacks some of the joints";
        return;
    }
    // One instant: every joint's sample has its time.
    const std::int64_t ticks = fbx::FbxTime::fromSeconds(samples[0].time).ticks();
    std::vector<std::int64_t> &keyTicks = m_keyTicks.edit();
    if (!keyTicks.empty() && ticks <= keyTicks.back()) {
        m_failure = "the samples do not follow each other in time";
        return;
    }
    Frame frame;
    for (std::size_t i = 0; i < m_curves.size(); ++i) {
        const boneSample &sample = samples[i];
        // The joint's whole local rotation: its rest rotation after the sampled one.
        const std::array<float, 3> angles = quatToEulerXyzDegrees(toFile(sample.rotation * m_curves[i].restRotation));
        const osg::Vec3f &p = sample.position;
        const float position[] = {p.x() * 100, p.z() * 100, -p.y() * 100};
        for (std::size_t a = 0; a < 3; ++a) {
            if (!std::isfinite(angles[a]) || !std::isfinite(position[a])) {
                m_invalidJoint = sample.name;
                m_failure = "a key of " + sample.name + " is not a number";
                return;
            }
            frame.values[3 * i + a] = angles[a];
            if (i == 0)
                frame.values[hipsPosition + a] = position[a];
        }
    }
    keyTicks.push_back(ticks);
    m_batches->add(frame);
}

void fbxWriter::storeValues(const std::vector<Frame> &frames)
{
    for (const Frame &frame : frames)
        for (std::size_t i = 0; i < m_curves.size(); ++i)
            for (std::size_t a = 0; a < 3; ++a) {
                Curves &curves = m_curves[i];
                if (curves.rotation[a])
                    curves.rotationValues[a]->push_back(frame.values[3 * i + a]);
                if (curves.translation[a])
                    curves.translationValues[a]->push_back(frame.values[hipsPosition + a]);
            }
}

void fbxWriter::endKeys()
{
    if (!m_batches)
        return;
    m_batches->flush();
    m_batches.reset(); // every value stored, the thread ended
}

bool fbxWriter::exportScene(double frameRate, std::string &error)
{
    endKeys();
    if (!m_scene || m_curves.empty()) {
        error = "no export template is keyed";
        return false;
    }
    if (!m_failure.empty()) {
        error = m_failure;
        return false;
    }
    const int format = fbx::FbxWriterRegistry::find(m_type);
    if (format < 0 || !fbx::FbxWriterRegistry::formats()[std::size_t(format)].writable) {
        error = "no writer for " + m_type;
        return false;
    }
    // The curves share the columns (and the times) until the scene goes: no key is copied.
    const fbx::FbxArray<std::int64_t> &ticks = m_keyTicks;
    std::size_t column = 0;
    for (Curves &curves : m_curves)
        for (std::size_t a = 0; a < 3; ++a) {
            if (curves.rotation[a])
                keyCurve(*curves.rotation[a], ticks, m_columns[column++]);
            if (curves.translation[a])
                keyCurve(*curves.translation[a], ticks, m_columns[column++]);
        }
    m_scene->setTimeSpan(*m_stack, fbx::FbxTime(), fbx::FbxTime(ticks.empty() ? 0 : ticks[ticks.size() - 1]));
    m_scene->setFrameRate(frameRate);
    // Long takes deflate in a fraction of the time at the fastest level. A file not written
    // whole leaves an earlier one of the name as it was.
    return m_scene->save(m_path, format, error, nullptr, fbx::FbxDeflate::Fastest);
}

void fbxWriter::clearCurves()
{
    m_batches.reset(); // before the curves it stores values into
    m_curves.clear();
    m_stack.reset();
    m_scene.reset();
    m_failure.clear();
}
