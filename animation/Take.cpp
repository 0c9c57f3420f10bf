#include "animation/Take.h"

#include "animation/TakeConversion.h"
#include "animation/TakeValues.h"

#include <optional>

bool Take::readRecording(std::FILE *file, takeio::ReadError &error)
{
    m_recordedFrames.clear();
    m_unsavedAmendment = false;
    // The state block's counts are checked against the file's size before anything is allocated.
    if (!rawtake::readHeader(file, m_header, error) || !rawtake::readSolverState(file, m_startState, error))
        return false;
    // Sized once, from what the file can hold.
    const std::int64_t size = takeio::fileSize(file);
    const std::int64_t at = takeio::position(file);
    if (size > at)
        m_recordedFrames.reserve(std::size_t(size - at) / rawtake::frameRecordSize);
    rawtake::readFrames(file, m_recordedFrames);
    return true;
}

bool Take::readRecording(const std::string &path, takeio::ReadError &error)
{
    const takeio::File file = takeio::openForReading(path);
    if (!file) {
        error = {"cannot open " + path, 0};
        return false;
    }
    return readRecording(file.get(), error);
}

std::size_t Take::dropUnusableFrames(std::string &firstFault)
{
    return takevalues::dropUnusableFrames(m_recordedFrames, firstFault);
}

bool Take::readCache(std::FILE *file, takecache::Sizes &sizes, takeio::ReadError &error)
{
    const bool read = takecache::read(file, sizes, m_states.inMemory(), m_contacts, m_convertedFrames, error);
    loaded();
    return read;
}

bool Take::readCache(const std::string &path, takecache::Sizes &sizes, takeio::ReadError &error)
{
    const takeio::File file = takeio::openForReading(path);
    if (!file) {
        error = {"cannot open " + path, 0};
        return false;
    }
    return readCache(file.get(), sizes, error);
}

bool Take::solve(const std::string &cachePath, std::string &error)
{
    const std::size_t count = m_recordedFrames.size();
    // Each frame's record is written as soon as it is solved, and the cache holds the states
    // from then on, so that they are never all in memory.
    takecache::Writer cache(cachePath, m_startState.values.size(), m_startState.flags.size());
    const bool writing = !cache.failed();
    SolverStateList &states = m_states.inMemory();
    solveFrames(states, writing ? &cache : nullptr);
    std::shared_ptr<const CachedStates> kept;
    if (writing ? cache.commit(error, kept) : cache.commit(error)) {
        m_states.keepInFile(std::move(kept), states[count % 2]);
        return true;
    }
    // The cache failed on the way: the states are solved again, into memory.
    if (writing)
        solveFrames(m_states.inMemory(), nullptr);
    return false;
}

void Take::solveFrames(SolverStateList &states, takecache::Writer *cache)
{
    // Frame by frame, each frame's results written where they stay: the elements kept from an
    // earlier read are overwritten in place, keeping their memory.
    const std::size_t count = m_recordedFrames.size();
    const auto at = [cache](std::size_t k) { return cache ? k % 2 : k; };
    states.reset(cache ? 2 : count + 1, m_startState.values.size(), m_startState.flags.size());
    states.assign(0, m_startState);
    m_contacts.resize(count);
    if (m_convertedFrames.size() > count)
        m_convertedFrames.resize(count);
    m_convertedFrames.reserve(count);

    const TakeGeometry geometry = takeconvert::geometryOf(m_header.geometry);
    TakeFrameSolver solver(TakeSolveMode::Load, geometry, m_startState, m_header.forcedContact);
    TakeFrame input;
    // A frame the solver refused repeats the pose before it.
    SolvedFrame pose;
    for (std::size_t k = 0; k < count; ++k) {
        const KeyFrameData &recorded = m_recordedFrames[k];
        takeconvert::takeFrameOf(recorded, input);
        if (solver.solve(input, m_contacts[k], states, at(k + 1)))
            solver.pose(pose);
        KeyFrameData &converted =
            k < m_convertedFrames.size() ? m_convertedFrames[k] : m_convertedFrames.emplace_back();
        takeconvert::convertedFrameOf(pose, recorded, m_header.geometry, converted);
        if (cache)
            cache->add(states[at(k)], m_contacts[k], converted);
    }
    loaded();
}

void Take::loaded()
{
    m_loadedContacts = m_contacts;
    m_unsavedAmendment = false;
}

bool Take::amend(int foot, int first, int last, int status, std::vector<SolvedFrame> &poses, std::string &why)
{
    const std::size_t count = m_recordedFrames.size();
    // A range that does not lie in the take, e.g. a selection past its last frame (last -1).
    if (foot < LeftFoot || foot > RightFoot || first < 0 || last < first || std::size_t(last) >= count) {
        why = "frames " + std::to_string(first) + ".." + std::to_string(last) + " of foot " + std::to_string(foot)
              + " are not in the take";
        return false;
    }
    if (m_contacts.size() < count || m_loadedContacts.size() < count || m_states.size() <= std::size_t(first)
        || m_convertedFrames.size() < count) {
        why = "the take holds fewer solved frames, contact records or solver states than frames";
        return false;
    }
    // The state the re-solve starts from, perhaps read back from the cache; one that holds
    // numbers no solve gives refuses the amendment.
    SolverState start;
    if (!m_states.read(std::size_t(first), start, why)) {
        solveStatesAgain();
        if (!m_states.read(std::size_t(first), start, why))
            return false;
    }
    if (const std::string fault = takevalues::stateFault(start.values.data(), start.values.size()); !fault.empty()) {
        why = "the solver state before frame " + std::to_string(first) + ": " + fault;
        return false;
    }
    const auto wanted = [&](std::size_t k) -> std::uint8_t {
        if (status == LoadedStatus)
            return m_loadedContacts[k][std::size_t(foot)];
        return status == NoContact ? 0 : 1;
    };
    bool needed = false;
    for (std::size_t k = std::size_t(first); k <= std::size_t(last) && !needed; ++k)
        needed = m_contacts[k][std::size_t(foot)] != wanted(k);
    if (!needed) {
        why = "every frame already has the status";
        return false;
    }
    for (std::size_t k = std::size_t(first); k <= std::size_t(last); ++k) {
        m_contacts[k][2] = 1;
        m_contacts[k][std::size_t(foot)] = wanted(k);
    }

    // Each frame's state after the solve replaces the stored one, the contact records take the
    // solver's bytes back and the converted frames the new solve.
    const TakeGeometry geometry = takeconvert::geometryOf(m_header.geometry);
    TakeFrameSolver solver(TakeSolveMode::Resolve, geometry, start);
    m_states.rewrite(std::size_t(first) + 1, count + 1, start.values.size(), start.flags.size());
    poses.resize(count - std::size_t(first));
    TakeFrame input;
    for (std::size_t k = std::size_t(first); k < count; ++k) {
        const KeyFrameData &recorded = m_recordedFrames[k];
        takeconvert::takeFrameOf(recorded, input);
        SolvedFrame &pose = poses[k - std::size_t(first)];
        // A frame the solver refused (values that are not finite) repeats the pose before it.
        const bool solved = solver.solve(input, m_contacts[k]);
        const SolverStateList::Slot after =
            m_states.write(k + 1, solver.stateValueCount(), PositionSolver::kStateFlagCount);
        solver.saveState(after.values, after.flags);
        if (solved)
            solver.pose(pose);
        else
            pose = k > std::size_t(first) ? poses[k - std::size_t(first) - 1] : SolvedFrame{};
        takeconvert::convertedFrameOf(pose, recorded, m_header.geometry, m_convertedFrames[k]);
    }
    m_unsavedAmendment = true;
    return true;
}

bool Take::writeCache(const std::string &path, std::string &error)
{
    const std::size_t count = m_convertedFrames.size();
    if (m_states.size() < count || m_contacts.size() < count) {
        error = "a cache record needs a solver state and a forced-contact record per frame";
        return false;
    }
    // Whether the cache was written; nothing when a state could not be read.
    const auto write = [&]() -> std::optional<bool> {
        takecache::Writer cache(path, m_states.valueCount(), m_states.flagCount());
        error.clear();
        const auto add = [&](std::size_t k, SolverStateView state) {
            return cache.add(state, m_contacts[k], m_convertedFrames[k]);
        };
        // A failed record is the commit's to tell.
        if (!m_states.forEach(count, add, error) && !error.empty())
            return std::nullopt;
        return cache.commit(error);
    };
    if (const std::optional<bool> written = write())
        return *written;
    // States the cache file no longer gives are solved again and the cache is written anew, once
    // the first writer has let go of its file.
    if (!m_states.inFile())
        return false;
    solveStatesAgain();
    return write().value_or(false);
}

void Take::solveStatesAgain()
{
    m_states.replaceFile([this](SolverStateList &states, std::size_t n) {
        // The file held what the load's solve gave, which the same solve gives again bit for bit.
        const TakeGeometry geometry = takeconvert::geometryOf(m_header.geometry);
        TakeFrameSolver solver(TakeSolveMode::Load, geometry, m_startState, m_header.forcedContact);
        states.assign(0, m_startState);
        TakeFrame input;
        ifDerivation contact;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            takeconvert::takeFrameOf(m_recordedFrames[k], input);
            solver.solve(input, contact, states, k + 1);
        }
    });
}
