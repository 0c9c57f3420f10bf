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
// The detector finds faces from about 80 pixels across. A whole-picture search first runs on the
// picture scaled down to this width (faces from about 110 pixels in a 640 x 480 picture); only
// when that finds nothing is the picture searched at its own size (from 80 pixels), then scaled
// up to twice its size (from about 40 pixels: a performer a few metres from a webcam), on about
// 1.8 and 7 times as many pixels. A search near the last face runs on the neighbourhood scaled
// so the face is this wide, whatever its size.
constexpr double kWholeSearchWidth = 480;
constexpr double kNearFaceWidth = 100;
// Scaled up, a picture takes four times the memory and time; beyond this size its faces of
// under 80 pixels are too small a part of it to be worth that.
constexpr double kUpsampledSearchMaxPixels = 4'000'000;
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

double shrinkFor(const GreyImage &grey)
{
    return std::min(1.0, kWholeSearchWidth / grey.nc());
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
    struct Found
    {
        dlib::rectangle largest;
        int count = 0;
    };

    dlib::frontal_face_detector detector;
    dlib::shape_predictor landmarks;
    std::optional<dlib::rectangle> lastBox;
    int sinceWholeSearch = 0;
    // Pictures left before the finer searches of the whole picture run again: while nobody is in
    // view they would cost every picture several times the quick search, and the live picture
    // would slow to a few a second.
    int finerSearchWait = 0;
    int userId = 0;
    int facesFound = 0;

    // The faces the detector finds on `area` of `grey`, scaled by `factor` first; nothing when
    // there are none.
    std::optional<Found> detect(const GreyImage &grey, const dlib::rectangle &area, double factor)
    {
        GreyImage scaledArea(std::lround(area.height() * factor), std::lround(area.width() * factor));
        if (scaledArea.size() == 0)
            return std::nullopt;
        dlib::resize_image(dlib::sub_image(grey, area), scaledArea);
        std::vector<std::pair<double, dlib::rectangle>> found;
        detector(scaledArea, found);
        const auto largest = std::max_element(
            found.begin(), found.end(), [](const auto &a, const auto &b) { return a.second.area() < b.second.area(); });
        if (largest == found.end())
            return std::nullopt;
        return Found{scaled(largest->second, 1 / factor, area.tl_corner()), int(found.size())};
    }

    std::optional<Found> detectNear(const GreyImage &grey, const dlib::rectangle &box)
    {
        const dlib::rectangle near =
            dlib::centered_rect(dlib::center(box), 2 * box.width(), 2 * box.height()).intersect(dlib::get_rect(grey));
        return detect(grey, near, kNearFaceWidth / box.width());
    }

    // The quickest search of the whole picture.
    std::optional<Found> detectShrunk(const GreyImage &grey)
    {
        return detect(grey, dlib::get_rect(grey), shrinkFor(grey));
    }

    // The whole picture, searched ever finer until a face shows: `shrunkSearched` when its
    // quickest search has just found nothing.
    std::optional<Found> detectWhole(const GreyImage &grey, bool shrunkSearched)
    {
        if (!shrunkSearched) {
            if (auto found = detectShrunk(grey))
                return found;
        }
        if (finerSearchWait > 0) {
            --finerSearchWait;
            return std::nullopt;
        }
        finerSearchWait = kFinerSearchEvery - 1;
        const dlib::rectangle whole = dlib::get_rect(grey);
        if (shrinkFor(grey) < 1) {
            if (auto found = detect(grey, whole, 1))
                return found;
        }
        if (double(grey.size()) <= kUpsampledSearchMaxPixels)
            return detect(grey, whole, 2);
        return std::nullopt;
    }

    std::optional<Found> findFace(const GreyImage &grey)
    {
        bool shrunkSearched = false;
        if (lastBox) {
            if (sinceWholeSearch < kWholeSearchEvery) {
                ++sinceWholeSearch;
            } else {
                sinceWholeSearch = 0;
                shrunkSearched = true;
                if (auto found = detectShrunk(grey))
                    return found;
            }
            // A face too small for the quick whole-picture search is still followed here.
            if (auto found = detectNear(grey, *lastBox))
                return found;
        }
        sinceWholeSearch = 0;
        return detectWhole(grey, shrunkSearched);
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

DlibFaceTracker::DlibFaceTracker(QString modelPath) : m_modelPath(std::move(modelPath)) {}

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
    m_search->finerSearchWait = 0;
    m_search->userId = 0;
    m_search->facesFound = 0;
}

int DlibFaceTracker::facesFound() const
{
    return m_search ? m_search->facesFound : 0;
}

std::vector<TrackedFace> DlibFaceTracker::track(const QImage &image)
{
    if (!m_search || image.isNull())
        return {};
    const GreyImage grey = toGrey(image);
    const std::optional<Search::Found> found = m_search->findFace(grey);
    m_search->facesFound = found ? found->count : 0;
    if (!found) {
        m_search->lastBox.reset();
        return {};
    }
    // Should the face be lost, it may have gone off to a distance: the finer searches look at once.
    m_search->finerSearchWait = 0;
    if (!m_search->lastBox)
        ++m_search->userId;
    const dlib::rectangle box = found->largest;
    m_search->lastBox = box;

    const dlib::full_object_detection shape = m_search->landmarks(grey, box);
    std::vector<CameraLandmark> landmarks;
    for (unsigned long i = 0; i < shape.num_parts(); ++i) {
        const dlib::point p = shape.part(i);
        const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < image.width() && p.y() < image.height();
        landmarks.push_back({QPointF(p.x(), p.y()), inside ? 100 : 0});
    }
    TrackedFace face;
    face.userId = m_search->userId;
    face.boundingRect = QRect(int(box.left()), int(box.top()), int(box.width()), int(box.height()));
    face.pose = HeadPose::fromLandmarks(landmarks, image.size());
    face.landmarks = std::move(landmarks);
    return {face};
}
