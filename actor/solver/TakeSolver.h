#pragma once

#include "actor/solver/BoneRecords.h"
#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverStateList.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// What a take stores per recorded frame for the solver.
struct TakeFrame
{
    std::array<SolverQuat, kSolverSegmentCount> rotations{}; // solver input rotations, w x y z
    SolverVec3 leftFoot;                                     // foot vector of record 22
    SolverVec3 rightFoot;                                    // foot vector of record 18
    bool leftContact = false;
    bool rightContact = false;
};

// The take's body geometry: per segment the rest vector and length, and the trunk constants.
struct TakeGeometry
{
    std::array<SolverVec3, kSolverSegmentCount> segmentVectors{};
    std::array<float, kSolverSegmentCount> lengths{};
    float pelvisToL3 = 0.05f;
    std::array<float, 3> neckBaseOffset{};
};

// One solved frame: the outputs the replay needs, in segment order.
struct SolvedFrame
{
    std::array<SolverVec3, kSolverSegmentCount> positions{};
    std::array<SolverQuat, kSolverSegmentCount> rotations{}; // driving rotations (C), w x y z
};

enum class TakeSolveMode {
    Load,    // every frame solved normally; contacts[k] receives the solver's bytes after frame k
    Resolve, // every frame re-solved with contacts[k], which receives the bytes written back
};

// Solver states and contact records of a take, owned by the caller.
struct TakeSolverStore
{
    SolverStateList states;             // states[k]: the state before frame k
    std::vector<ifDerivation> contacts; // one record per frame
};

struct TakeSolveResult
{
    bool ok = false;
    std::string error;               // why nothing was solved
    std::vector<SolvedFrame> frames; // frames[i] is take frame first + i
};

// Sets 23 input and 23 output records (made by makeSolverInputs / makeSolverOutputs) to what a
// fresh build for `frame` holds: geometry and rotations in, contacts and foot vectors on the
// toe records, outputs at the origin with identity rotations.
void fillSolverRecords(const TakeGeometry &geometry, const TakeFrame &frame, std::vector<boneInput> &inputs,
                       std::vector<boneOutput> &outputs);

// Solves a take one frame after another from a saved state, as solveTake does, for a caller that
// keeps each frame's results in a form of its own as they come instead of holding them all.
class TakeFrameSolver
{
public:
    // Load mode starts from the contact bytes `initialContacts`; Resolve mode ignores them.
    // `geometry` must outlive the solver.
    TakeFrameSolver(TakeSolveMode mode, const TakeGeometry &geometry, const SolverState &start,
                    const ifDerivation &initialContacts = {});

    // Solves the next frame. Load mode writes the solver's contact bytes after it into
    // `contact`; Resolve mode solves with `contact` and writes back what the solver left. False
    // when the solver refused the frame (values that are not finite): state and pose stay as
    // they were.
    bool solve(const TakeFrame &frame, ifDerivation &contact);
    // The same with the state after the frame put into states[k].
    bool solve(const TakeFrame &frame, ifDerivation &contact, SolverStateList &states, std::size_t k);
    // The pose of the last frame solved.
    void pose(SolvedFrame &out) const;
    // The state after the last frame solved: stateValueCount() values and
    // PositionSolver::kStateFlagCount flags, written in place.
    std::size_t stateValueCount() const { return solver.stateValueCount(); }
    void saveState(float *values, std::uint8_t *flags) const { solver.saveState(values, flags); }

private:
    TakeSolveMode mode;
    const TakeGeometry &geometry;
    PositionSolver solver;
    std::vector<boneInput> inputs = makeSolverInputs();
    std::vector<boneOutput> outputs = makeSolverOutputs();
};

// Solves frames[first..] of a take on the calling thread with a solver of its own, starting
// from store.states[first]. After frame k the state is saved into store.states[k + 1]: an
// existing entry is replaced, a missing one appended, so after a load from state 0 the store
// holds frames.size() + 1 states. Load mode starts from the contact bytes `initialContacts`
// and sizes store.contacts to the frame count; Resolve mode needs one record per frame. A
// frame the solver refuses leaves the state as it was and repeats the frame before it.
// Nothing in the store changes when the request is refused.
[[nodiscard]] TakeSolveResult solveTake(TakeSolveMode mode, const TakeGeometry &geometry,
                                        const std::vector<TakeFrame> &frames, std::size_t first, TakeSolverStore &store,
                                        ifDerivation initialContacts = {});
// The same into `result`, whose frame list keeps its memory from one solve to the next.
void solveTake(TakeSolveMode mode, const TakeGeometry &geometry, const std::vector<TakeFrame> &frames,
               std::size_t first, TakeSolverStore &store, ifDerivation initialContacts, TakeSolveResult &result);
