#include "DlibFaceTracker.h"

#include "facetrack/tracker/HeadPose.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const char kDebianModel[] = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
// The detector finds faces from about 80 pixels across: a whole-picture search runs on the
// picture scaled down to this width (faces from about 110 pixels in a 640 x 480 picture), a
// search near the last face on the neighbourhood scaled so the face is this wide.
constexpr double kWholeSearchWidth = 480;
constexpr double kNearFaceWidth = 100;
// Pictures searched near the face between two searches of the whole picture, which catch a
// larger face coming in.
constexpr int kWholeSearchEvery = 8;

using GreyImage = dlib::array2d<unsigned char>;

GreyImage toGrey(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    GreyImage out(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        std::copy(row, row + grey.width(), &out[y][0]);
    }
    return out;
}

dlib::rectangle scaled(const dlib::rectangle &r, double factor, const dlib::point &offset)
{
    return dlib::translate_rect(dlib::rectangle(std::lround(r.left() * factor), std::lround(r.top() * factor),
                                                std::lround(r.right() * factor), std::lround(r.bottom() * factor)),
                                offset);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("DlibFaceTracker", text);
}

} // namespace

struct DlibFaceTracker::Search
{
    dlib::frontal_face_detector detector;
    dlib::shape_predictor landmarks;
    std::optional<dlib::rectangle> lastBox;
    int sinceWholeSearch = 0;
    int userId = 0;

    // The largest face the detector finds on `area` of `grey`, scaled by `factor` first.
    std::optional<dlib::rectangle> detect(const GreyImage &grey, const dlib::rectangle &area, double factor)
    {
        GreyImage small(std::lround(area.height() * factor), std::lround(area.width() * factor));
        if (small.size() == 0)
            return std::nullopt;
        dlib::resize_image(dlib::sub_image(grey, area), small);
        std::vector<std::pair<double, dlib::rectangle>> found;
        detector(small, found);
        const auto largest = std::max_element(found.begin(), found.end(), [](const auto &a, const auto &b) {
            return a.second.area() < b.second.area();
        });
        if (largest == found.end())
            return std::nullopt;
        return scaled(largest->second, 1 / factor, area.tl_corner());
    }

    std::optional<dlib::rectangle> findFace(const GreyImage &grey)
    {
        const dlib::rectangle whole = dlib::get_rect(grey);
        if (lastBox && sinceWholeSearch < kWholeSearchEvery) {
            ++sinceWholeSearch;
            const dlib::rectangle near =
                dlib::centered_rect(dlib::center(*lastBox), 2 * lastBox->width(), 2 * lastBox->height()).intersect(whole);
            if (auto box = detect(grey, near, kNearFaceWidth / lastBox->width()))
                return box;
        }
        sinceWholeSearch = 0;
        return detect(grey, whole, std::min(1.0, kWholeSearchWidth / grey.nc()));
    }
};

QString DlibFaceTracker::modelPathFromEnvironment()
{
    const QString named = qEnvironmentVariable("STRIVORA_FACE_MODEL");
    return named.isEmpty() ? QString::fromLatin1(kDebianModel) : named;
}

FaceTrackerFactory DlibFaceTracker::factory()
{
    return [] { return std::make_unique<DlibFaceTracker>(modelPathFromEnvironment()); };
}

DlibFaceTracker::DlibFaceTracker(QString modelPath)
    : m_modelPath(std::move(modelPath))
{
}

DlibFaceTracker::~DlibFaceTracker() = default;

QString DlibFaceTracker::prepare()
{
    if (m_search)
        return {};
    if (!QFileInfo(m_modelPath).isFile())
        return tr("找不到人脸特征点模型 %1（Debian 的 libdlib-data 软件包提供它）").arg(m_modelPath);
    auto search = std::make_unique<Search>();
    try {
        search->detector = dlib::get_frontal_face_detector();
        dlib::deserialize(m_modelPath.toStdString()) >> search->landmarks;
    } catch (const std::exception &error) {
        return tr("人脸特征点模型 %1 无法读取：%2").arg(m_modelPath, QString::fromLocal8Bit(error.what()).trimmed());
    }
    if (search->landmarks.num_parts() != kLandmarkCount)
        return tr("人脸特征点模型 %1 不是 68 点模型").arg(m_modelPath);
    m_search = std::move(search);
    return {};
}

void DlibFaceTracker::restart()
{
    if (!m_search)
        return;
    m_search->lastBox.reset();
    m_search->sinceWholeSearch = 0;
    m_search->userId = 0;
}

std::vector<TrackedFace> DlibFaceTracker::track(const QImage &image)
{
    if (!m_search || image.isNull())
        return {};
    const GreyImage grey = toGrey(image);
    const std::optional<dlib::rectangle> box = m_search->findFace(grey);
    if (!box) {
        m_search->lastBox.reset();
        return {};
    }
    if (!m_search->lastBox)
        ++m_search->userId;
    m_search->lastBox = box;

    const dlib::full_object_detection shape = m_search->landmarks(grey, *box);
    std::vector<CameraLandmark> landmarks;
    for (unsigned long i = 0; i < shape.num_parts(); ++i) {
        const dlib::point p = shape.part(i);
        const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < image.width() && p.y() < image.height();
        landmarks.push_back({QPointF(p.x(), p.y()), inside ? 100 : 0});
    }
    TrackedFace face;
    face.userId = m_search->userId;
    face.boundingRect = QRect(int(box->left()), int(box->top()), int(box->width()), int(box->height()));
    face.pose = HeadPose::fromLandmarks(landmarks, image.size());
    face.landmarks = std::move(landmarks);
    return {face};
}
