#include "HeadPose.h"

#include <dlib/optimization.h>

#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

using Vector3 = dlib::matrix<double, 3, 1>;
using Matrix3 = dlib::matrix<double, 3, 3>;
// The rotation vector, the translation, and how much longer the face is than the model.
using Parameters = dlib::matrix<double, 7, 1>;

// A generic head in millimetres, facing the camera: x to the picture's right, y down, z away
// from the camera, the nose tip at the origin.
struct ModelPoint
{
    int landmark;
    double x, y, z;
};
constexpr std::array<ModelPoint, 6> kModel{{
    {30, 0, 0, 0},      // nose tip
    {8, 0, 66, 13},     // chin
    {36, -45, -34, 27}, // outer corner of the eye on the picture's left
    {45, 45, -34, 27},  // and on its right
    {48, -30, 30, 25},  // mouth corners
    {54, 30, 30, 25},
}};
constexpr double kModelEyeSpan = 90;

struct Camera
{
    double focal;
    double cx, cy;
};

// One coordinate of one landmark as the camera saw it.
struct Observation
{
    Vector3 model;
    int axis; // 0: x, 1: y
    double seen;
    Camera camera;
};

Matrix3 rotation(const Parameters &p)
{
    const Vector3 axis = dlib::rowm(p, dlib::range(0, 2));
    const double angle = dlib::length(axis);
    Matrix3 r = dlib::identity_matrix<double>(3);
    if (angle < 1e-12)
        return r;
    const Vector3 k = axis / angle;
    Matrix3 cross;
    // clang-format off
    cross = 0, -k(2), k(1),
            k(2), 0, -k(0),
            -k(1), k(0), 0;
    // clang-format on
    return r + std::sin(angle) * cross + (1 - std::cos(angle)) * cross * cross;
}

double residual(const Observation &o, const Parameters &p)
{
    Vector3 model = o.model;
    model(1) *= p(6);
    const Vector3 inCamera = rotation(p) * model + dlib::rowm(p, dlib::range(3, 5));
    const double centre = o.axis == 0 ? o.camera.cx : o.camera.cy;
    return o.camera.focal * inCamera(o.axis) / inCamera(2) + centre - o.seen;
}

double degrees(double radians)
{
    return radians * 180 / kPi;
}

} // namespace

namespace HeadPose {

std::optional<FacePose> fromLandmarks(const std::vector<CameraLandmark> &landmarks, const QSize &imageSize)
{
    if (landmarks.size() < 68 || imageSize.isEmpty())
        return std::nullopt;
    const Camera camera{double(imageSize.width()), imageSize.width() / 2.0, imageSize.height() / 2.0};
    std::vector<Observation> observations;
    for (const ModelPoint &m : kModel) {
        Vector3 model;
        model = m.x, m.y, m.z;
        const QPointF seen = landmarks[size_t(m.landmark)].image;
        observations.push_back({model, 0, seen.x(), camera});
        observations.push_back({model, 1, seen.y(), camera});
    }

    // Start facing the camera at the distance the eye span gives, the nose where it was seen.
    const double eyeSpan = std::hypot(landmarks[45].image.x() - landmarks[36].image.x(),
                                      landmarks[45].image.y() - landmarks[36].image.y());
    if (eyeSpan < 1)
        return std::nullopt;
    const QPointF nose = landmarks[30].image;
    const double distance = camera.focal * kModelEyeSpan / eyeSpan;
    Parameters p;
    // clang-format off
    p = 0, 0, 0, (nose.x() - camera.cx) * distance / camera.focal, (nose.y() - camera.cy) * distance / camera.focal,
        distance, 1;
    // clang-format on
    dlib::solve_least_squares_lm(dlib::objective_delta_stop_strategy(1e-6, 50), residual, dlib::derivative(residual),
                                 observations, p);
    if (!dlib::is_finite(p) || p(5) <= 0)
        return std::nullopt;

    const Matrix3 r = rotation(p);
    Vector3 towardsCamera, right;
    towardsCamera = 0, 0, -1;
    right = 1, 0, 0;
    const Vector3 looks = r * towardsCamera;
    const Vector3 side = r * right;
    FacePose pose;
    pose.yaw = degrees(std::atan2(looks(0), -looks(2)));
    pose.pitch = degrees(std::atan2(-looks(1), std::hypot(looks(0), looks(2))));
    pose.roll = degrees(std::atan2(side(1), side(0)));
    return pose;
}

} // namespace HeadPose
