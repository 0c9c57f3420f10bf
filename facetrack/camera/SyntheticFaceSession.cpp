#include "SyntheticFaceSession.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfWidth = 85;   // pixels from the face's centre to a temple
constexpr double kHalfHeight = 110; // pixels from the face's centre to the chin

// A point of the face model: u across the face (-1 to 1), v down it (-0.1 the temples, 1 the
// chin), z towards the camera.
struct ModelPoint
{
    double u, v, z;
};

// The points the face is drawn on, group by group: jaw line, brows, eyes, nose, lips.
const std::vector<ModelPoint> &landmarkModel()
{
    static const std::vector<ModelPoint> points = [] {
        std::vector<ModelPoint> model;
        for (int i = 0; i <= 20; ++i) { // temple to temple over the chin
            const double t = kPi * i / 20;
            model.push_back({-std::cos(t), -0.1 + 1.1 * std::sin(t), -0.55 + 0.75 * std::sin(t)});
        }
        for (double side : {-1.0, 1.0}) {
            for (int i = 0; i < 5; ++i) {
                const double s = i / 4.0;
                model.push_back({side * (0.2 + 0.55 * s), -0.45 - 0.1 * std::sin(kPi * s), 0.15});
            }
        }
        for (double side : {-1.0, 1.0}) { // outline, then the pupil
            for (int i = 0; i < 8; ++i) {
                const double t = 2 * kPi * i / 8;
                model.push_back({side * 0.42 + 0.18 * std::cos(t), -0.2 + 0.07 * std::sin(t), 0.1});
            }
            model.push_back({side * 0.42, -0.2, 0.12});
        }
        for (int i = 0; i < 4; ++i)
            model.push_back({0, -0.25 + 0.15 * i, 0.15 + 0.12 * i});
        for (int i = 0; i < 5; ++i) {
            const double s = (i - 2) / 2.0;
            model.push_back({0.15 * s, 0.34 - 0.06 * s * s, 0.35});
        }
        for (int i = 0; i < 12; ++i) {
            const double t = 2 * kPi * i / 12;
            model.push_back({0.35 * std::cos(t), 0.6 + 0.12 * std::sin(t), 0.2});
        }
        for (int i = 0; i < 8; ++i) {
            const double t = 2 * kPi * i / 8;
            model.push_back({0.25 * std::cos(t), 0.6 + 0.04 * std::sin(t), 0.22});
        }
        return model;
    }();
    return points;
}

// Where the model's groups start in the point list.
enum Group { Jaw = 0, Brows = 21, Eyes = 31, Nose = 49, Lips = 58, End = 78 };

struct Placement
{
    QPointF centre;
    FacePose pose; // degrees
};

// Slow drifts and turns with periods of several seconds at the panel's 50 frames a second.
Placement placementAt(int index)
{
    const double t = 2 * kPi * index;
    return {{320 + 110 * std::sin(t / 400), 240 + 30 * std::sin(t / 260)},
            {25 * std::sin(t / 300), 10 * std::sin(t / 350), 8 * std::sin(t / 500)}};
}

struct Projected
{
    QPointF image;
    double depth;
};

Projected project(const ModelPoint &p, const Placement &at)
{
    const double yaw = at.pose.yaw * kPi / 180;
    const double pitch = at.pose.pitch * kPi / 180;
    const double roll = at.pose.roll * kPi / 180;
    const double x1 = p.u * std::cos(yaw) + p.z * std::sin(yaw);
    const double z1 = -p.u * std::sin(yaw) + p.z * std::cos(yaw);
    const double y1 = p.v * std::cos(pitch) - z1 * std::sin(pitch);
    const double x = kHalfWidth * x1;
    const double y = kHalfHeight * y1;
    return {{at.centre.x() + x * std::cos(roll) - y * std::sin(roll),
             at.centre.y() + x * std::sin(roll) + y * std::cos(roll)},
            z1};
}

QPolygonF projectAll(const std::vector<ModelPoint> &points, const Placement &at)
{
    QPolygonF polygon;
    for (const ModelPoint &p : points)
        polygon << project(p, at).image;
    return polygon;
}

QPolygonF slice(const QPolygonF &points, int begin, int end)
{
    return points.mid(begin, end - begin);
}

// The forehead from the right temple over the top to the left one, at `height` above them.
std::vector<ModelPoint> foreheadArc(double height, double width)
{
    std::vector<ModelPoint> arc;
    for (int i = 0; i <= 16; ++i) {
        const double t = kPi * i / 16;
        arc.push_back({width * std::cos(t), -0.1 - height * std::sin(t), -0.55 + 0.6 * std::sin(t)});
    }
    return arc;
}

// A soft round shade of `colour` at `centre`, fading out at `radius`.
void shade(QPainter &painter, const QPointF &centre, double radius, const QColor &colour)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, colour);
    QColor clear = colour;
    clear.setAlpha(0);
    gradient.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

// A face a face detector takes for one: skin shaded darker towards its edges, eye sockets, a
// nose with its shadowed sides and nostrils, lips, brows and hair.
QImage drawFace(int index)
{
    const Placement at = placementAt(index);
    const QPolygonF marks = projectAll(landmarkModel(), at);
    const auto point = [&](double u, double v, double z) { return project({u, v, z}, at).image; };

    QImage image(SyntheticFaceSession::kWidth, SyntheticFaceSession::kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, image.height());
    wall.setColorAt(0, QColor(58, 64, 78));
    wall.setColorAt(1, QColor(28, 30, 38));
    painter.fillRect(image.rect(), wall);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 44, 36));
    QPolygonF hair = projectAll(foreheadArc(1.05, 1.06), at);
    const QPolygonF hairline = projectAll(foreheadArc(0.7, 1.0), at);
    std::copy(hairline.rbegin(), hairline.rend(), std::back_inserter(hair));
    painter.drawPolygon(hair);

    const QPolygonF skin = slice(marks, Jaw, Brows) + projectAll(foreheadArc(0.85, 1.0), at);
    QRadialGradient light(point(0, 0.05, 0.3), 1.15 * kHalfHeight);
    light.setColorAt(0, QColor(232, 188, 158));
    light.setColorAt(0.6, QColor(218, 170, 140));
    light.setColorAt(1, QColor(150, 100, 78));
    painter.setBrush(light);
    painter.drawPolygon(skin);

    painter.save();
    QPainterPath face;
    face.addPolygon(skin);
    painter.setClipPath(face);
    for (double side : {-1.0, 1.0}) {
        shade(painter, point(side * 0.42, -0.22, 0.1), 0.36 * kHalfWidth, QColor(120, 72, 56, 150)); // socket
        shade(painter, point(side * 0.5, 0.35, 0.15), 0.4 * kHalfWidth, QColor(150, 96, 76, 70));    // cheek
    }
    shade(painter, point(0, 0.42, 0.3), 0.2 * kHalfWidth, QColor(120, 70, 54, 150));  // under the nose
    shade(painter, point(0, 0.82, 0.2), 0.25 * kHalfWidth, QColor(130, 80, 62, 120)); // under the lip
    painter.restore();

    painter.setBrush(QColor(236, 232, 224));
    painter.drawPolygon(slice(marks, Eyes, Eyes + 8));
    painter.drawPolygon(slice(marks, Eyes + 9, Eyes + 17));
    painter.setBrush(QColor(40, 30, 28));
    painter.drawEllipse(marks[Eyes + 8], 5, 5);
    painter.drawEllipse(marks[Eyes + 17], 5, 5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(70, 46, 38), 2));
    painter.drawPolygon(slice(marks, Eyes, Eyes + 8));
    painter.drawPolygon(slice(marks, Eyes + 9, Eyes + 17));

    // The nose: its sides in shadow down to the wings, the nostrils, a light tip.
    painter.setPen(QPen(QColor(150, 96, 76, 160), 4, Qt::SolidLine, Qt::RoundCap));
    for (double side : {-1.0, 1.0})
        painter.drawPolyline(QPolygonF(QVector<QPointF>{point(side * 0.07, -0.3, 0.15), point(side * 0.1, 0.1, 0.3),
                                                        point(side * 0.19, 0.3, 0.28)}));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 40, 34));
    for (double side : {-1.0, 1.0})
        painter.drawEllipse(point(side * 0.08, 0.33, 0.3), 0.06 * kHalfWidth, 0.03 * kHalfHeight);
    shade(painter, point(0, 0.2, 0.39), 0.1 * kHalfWidth, QColor(250, 214, 190, 200));

    painter.setBrush(QColor(176, 78, 78));
    painter.drawPolygon(slice(marks, Lips, Lips + 12));
    painter.setBrush(QColor(96, 36, 40));
    painter.drawPolygon(slice(marks, Lips + 12, End));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(84, 58, 44), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPolyline(slice(marks, Brows, Brows + 5));
    painter.drawPolyline(slice(marks, Brows + 5, Eyes));
    return image;
}

} // namespace

SyntheticFaceSession::SyntheticFaceSession(int frameLimit) : m_frameLimit(frameLimit) {}

FaceCameraSession::FrameResult SyntheticFaceSession::acquireFrame(QImage &image, int waitMs)
{
    Q_UNUSED(waitMs) // every picture is ready at once
    if (m_frameLimit > 0 && m_next >= m_frameLimit)
        return FrameResult::Lost;
    image = pictureAt(m_next++);
    return FrameResult::Ready;
}

QImage SyntheticFaceSession::pictureAt(int index)
{
    return drawFace(index);
}

TrackedFace SyntheticFaceSession::truthAt(int index)
{
    const Placement at = placementAt(index);
    QRectF bounds;
    for (const ModelPoint &p : landmarkModel())
        bounds |= QRectF(project(p, at).image, QSizeF(1, 1));
    TrackedFace face;
    face.userId = 1;
    face.boundingRect = bounds.toAlignedRect();
    face.pose = at.pose;
    return face;
}
