#pragma once

#include "actor/solver/TakeSolver.h"

#include <QObject>
#include <QString>

#include <osg/ref_ptr>

#include <vector>

class ActorModel;

// The jobs of the foot-contact editor on a replayed take, run on a short-lived worker thread
// while the GUI thread waits: re-solving the take from an amended frame on with the amended
// contacts forced, and saving the take's cache with the amendments. The worker is the only user
// of the take's contact records, solver states and pending frames while it runs.
class ReConvertFramesData : public QObject
{
    Q_OBJECT
public:
    // Foot numbers and the statuses a range can be set to.
    enum Node { LeftFoot = 0, RightFoot = 1 };
    enum Status { NoContact = 0, Contact = 1, LoadedStatus = 2 };

    explicit ReConvertFramesData(ActorModel *model, QObject *parent = nullptr);
    ~ReConvertFramesData() override;

    // 1 when the last job succeeded, else 0.
    int getResult() const { return result; }
    // Why the last job failed.
    const QString &message() const { return note; }
    // The solver's outputs of the last re-solve, frame `begin` first.
    const std::vector<SolvedFrame> &solvedFrames() const { return solved.frames; }

    // What the next startConvert() or startSave() does.
    void requestConvert(int node, int begin, int end, int status);
    void requestSave(const QString &filePath);

public slots:
    // Sets foot `node` of frames begin..end to `status` and re-solves the take from `begin` to
    // its end into the model's pending frames. Refused (nothing changed) when the range is not
    // in the take or no frame of it needs a change.
    void beginConvert(int node, int begin, int end, int status);
    // Writes the take's cache with the model's converted frames; an old cache stays whole when
    // the new one cannot be written.
    void beginSaveTREFile(QString filePath);
    void startConvert();
    void startSave();

signals:
    void finished();

private:
    bool convert(int node, int begin, int end, int status);

    osg::ref_ptr<ActorModel> model;
    int result = 0;
    QString note;
    int node = 0, begin = 0, end = -1, status = Contact;
    QString savePath;
    TakeSolveResult solved;
};
