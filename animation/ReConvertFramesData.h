#pragma once

#include "actor/solver/TakeSolver.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Take;

// The jobs of the foot-contact editor on a replayed take, run on a short-lived worker thread
// while the GUI thread waits: re-solving the take from an amended frame on with the amended
// contacts forced, and saving the take's cache with the amendments. The worker is the only user
// of the take while it runs.
class ReConvertFramesData : public QObject
{
    Q_OBJECT
public:
    explicit ReConvertFramesData(std::shared_ptr<Take> take, QObject *parent = nullptr);
    ~ReConvertFramesData() override;

    // 1 when the last job succeeded, else 0.
    int getResult() const { return m_result; }
    // Why the last job failed.
    const QString &message() const { return m_note; }
    // The solver's outputs of the last re-solve, frame `begin` first.
    const std::vector<SolvedFrame> &solvedFrames() const { return m_solved; }

    // What the next startConvert() or startSave() does.
    void requestConvert(int node, int begin, int end, int status);
    void requestSave(const QString &filePath);

public slots:
    // Sets foot `node` (Take::Foot) of frames begin..end to `status` (Take::ContactStatus) and
    // re-solves the take from `begin` to its end. Refused (nothing changed) when the range is not
    // in the take or no frame of it needs a change.
    void beginConvert(int node, int begin, int end, int status);
    // Writes the take's cache with its converted frames; an old cache stays whole when the new
    // one cannot be written.
    void beginSaveTREFile(QString filePath);
    void startConvert();
    void startSave();

signals:
    void finished();

private:
    std::shared_ptr<Take> m_take;
    int m_result = 0;
    QString m_note;
    int m_node = 0, m_begin = 0, m_end = -1, m_status = 1;
    QString m_savePath;
    std::vector<SolvedFrame> m_solved;
};
