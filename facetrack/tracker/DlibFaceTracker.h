#pragma once

#include "facetrack/tracker/FaceTracker.h"

#include <memory>

// Faces found by dlib's HOG face detector, with the 68 landmarks of dlib's shape predictor and
// the head pose they give. Only the largest face is kept. The whole picture is searched every
// few pictures and whenever the face is lost; in between only the neighbourhood of the face's
// last box, which costs a fraction. Without a face, every picture gets the quick search, and
// the first one after a restart or a lost face and then every kFinerSearchEvery-th one are
// searched again at finer scales for a distant face, which costs the most.
class DlibFaceTracker : public FaceTracker
{
public:
    static constexpr int kLandmarkCount = 68;
    // A distant face coming into view is found within this many pictures.
    static constexpr int kFinerSearchEvery = 8;

    // The landmark model named by STRIVORA_FACE_MODEL, else the one of Debian's libdlib-data.
    static QString modelPathFromEnvironment();
    // Makes trackers on the model of the environment.
    static FaceTrackerFactory factory();

    explicit DlibFaceTracker(QString modelPath);
    ~DlibFaceTracker() override;

    QString prepare() override;
    void restart() override;
    std::vector<TrackedFace> track(const QImage &image) override;
    // How many faces the detector found on the last picture, in the search that found the one
    // kept: the whole picture's after a restart().
    int facesFound() const;

private:
    struct Search;

    QString m_modelPath;
    std::unique_ptr<Search> m_search; // dlib's models and what is followed, once loaded
};
