#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/BoneRecords.h"
#include "actor/solver/TakeSolver.h"
#include "animation/RawTakeFormat.h"
#include "animation/TakeCacheFormat.h"
#include "animation/TakeFileIo.h"
#include "animation/TakeStates.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// One take of one actor: what its recording holds (the header, the solver's state when recording
// began, the recorded frames) and what solving it gives (per frame the converted frame, the
// solver state before it and its forced-contact record), read from the ".RAW" file and its cache
// or solved here. The replay keys its actor from it, the foot-contact editor amends and re-solves
// it in place, the export samples it, and its cache is written from it.
//
// A take read again keeps the memory of what it held: its frame lists and solver states are large
// blocks on huge pages, which a new block would have to touch page by page. A take that has
// written its cache reads its solver states back from there instead of holding them. Plain C++;
// one thread at a time (the reader, the re-solve and the export run on worker threads while the
// GUI thread leaves the take alone).
class Take
{
public:
    // Feet and the statuses that an amendment gives a range of frames.
    enum Foot { LeftFoot = 0, RightFoot = 1 };
    enum ContactStatus { NoContact = 0, Contact = 1, LoadedStatus = 2 };

    const rawtake::Header &header() const { return m_header; }
    // The solver's state when recording began.
    const SolverState &startState() const { return m_startState; }
    // Time, 92 rotation floats (w, x, y, z per segment), 6 foot-vector floats, 6 toe-point floats,
    // left and right contact.
    const KeyFrameList &recordedFrames() const { return m_recordedFrames; }
    std::size_t frameCount() const { return m_recordedFrames.size(); }

    // One per frame: time, 92 rotation floats (x, y, z, w per segment), 3 root-position floats in
    // footVectors (the other three zero), the recorded toe points and contacts.
    const KeyFrameList &convertedFrames() const { return m_convertedFrames; }
    // State k: the solver before frame k; a solve leaves one more, the state after the last
    // frame.
    const TakeStates &solverStates() const { return m_states; }
    // contacts()[k]: frame k's forced-contact bytes (left, right, amended); loadedContacts() as they
    // were when the take was read.
    const std::vector<ifDerivation> &contacts() const { return m_contacts; }
    const std::vector<ifDerivation> &loadedContacts() const { return m_loadedContacts; }
    // Whether amended frames wait to be saved into the cache.
    bool hasUnsavedAmendment() const { return m_unsavedAmendment; }

    // Reads the recording: header, start state and every whole frame record, replacing the
    // recording the take held. Checks only what the format needs; the values are examined by the
    // caller. The solved part is replaced by the readCache or solve that follows, which write
    // into the elements an earlier take left instead of making new ones.
    [[nodiscard]] bool readRecording(std::FILE *file, takeio::ReadError &error);
    [[nodiscard]] bool readRecording(const std::string &path, takeio::ReadError &error);
    // Leaves out every recorded frame holding numbers no pose has; returns how many went, the first
    // one named in `firstFault`.
    std::size_t dropUnusableFrames(std::string &firstFault);
    // Reads the solved part from a cache, with the sizes its header gives. Whether the cache
    // belongs to the recording is for the caller to judge.
    [[nodiscard]] bool readCache(std::FILE *file, takecache::Sizes &sizes, takeio::ReadError &error);
    [[nodiscard]] bool readCache(const std::string &path, takecache::Sizes &sizes, takeio::ReadError &error);
    // Solves every recorded frame from the start state into the solved part, writing the take's
    // cache at `cachePath` as it goes; the solver states then stay in the cache. When the cache
    // cannot be written the take holds them itself, and false is returned with `error` set.
    bool solve(const std::string &cachePath, std::string &error);

    // Sets `foot` of frames first..last to `status` and marks them amended, then re-solves the
    // take from `first` to its end with the amended contacts forced, in place; `poses` receives
    // the solver's output of each, frame `first` first. Refused, with `why` and nothing changed,
    // when the range is not in the take or no frame of it needs a change.
    [[nodiscard]] bool amend(int foot, int first, int last, int status, std::vector<SolvedFrame> &poses,
                             std::string &why);
    // Writes the solved part, amendments included, as the take's cache; an old cache stays whole
    // when the new one cannot be written.
    [[nodiscard]] bool writeCache(const std::string &path, std::string &error);
    // The amendments are in the cache, or given up.
    void markSaved() { m_unsavedAmendment = false; }

private:
    // Solves every frame, each state into `states`: all of them, or only the last two while
    // each frame's record goes to `cache` as soon as it is solved.
    void solveFrames(SolverStateList &states, takecache::Writer *cache);
    // The states the cache file held, solved again into memory when the file no longer gives
    // them (another program wrote into it, the disk failed).
    void solveStatesAgain();
    void loaded();

    rawtake::Header m_header;
    SolverState m_startState;
    KeyFrameList m_recordedFrames;
    KeyFrameList m_convertedFrames;
    TakeStates m_states;
    std::vector<ifDerivation> m_contacts;
    std::vector<ifDerivation> m_loadedContacts;
    bool m_unsavedAmendment = false;
};
