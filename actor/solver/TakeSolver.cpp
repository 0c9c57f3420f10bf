/*
 * Runs a take through the position solver frame by frame, storing poses and the solver state after
 * each frame. State k is the one before frame k, so a solve can begin at any frame whose state is
 * stored. Load mode takes contacts from the solver and records them; Resolve mode feeds the
 * recorded ones back in.
 */
#include "actor/solver/TakeSolver.h"

#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverSegments.h"

namespace {
// Drops the frames too, so a reused result cannot show poses of an earlier solve beside an error.
void refuse(TakeSolveResult &result, std::string why)
{
    result.ok = false;
    result.error = std::move(why);
    result.frames.clear();
}
} // namespace

void fillSolverRecords(const TakeGeometry &geometry, const TakeFrame &frame, std::vector<boneInput> &inputs,
                       std::vector<boneOutput> &outputs)
{
    // The records are reused from frame to frame, so outputs and contacts are reset for every
    // segment before the two toes get theirs. Both vectors must already hold kSolverSegmentCount
    // entries.
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        boneInput &in = inputs[k];
        in.length = geometry.lengths[k];
        in.segmentVector = geometry.segmentVectors[k];
        in.rotation = frame.rotations[k];
        in.contact = false;
        in.footVector = SolverVec3{};
        boneOutput &out = outputs[k];
        out.position = SolverVec3{};
        out.rotationA = out.rotationB = out.rotationC = SolverQuat{};
    }
    inputs[SegLeftToe].footVector = frame.leftFoot;
    inputs[SegLeftToe].contact = frame.leftContact;
    inputs[SegRightToe].footVector = frame.rightFoot;
    inputs[SegRightToe].contact = frame.rightContact;
}

TakeSolveResult solveTake(TakeSolveMode mode, const TakeGeometry &geometry, const std::vector<TakeFrame> &frames,
                          std::size_t first, TakeSolverStore &store, ifDerivation initialContacts)
{
    TakeSolveResult result;
    solveTake(mode, geometry, frames, first, store, initialContacts, result);
    return result;
}

TakeFrameSolver::TakeFrameSolver(TakeSolveMode mode, const TakeGeometry &geometry, const SolverState &start,
                                 const ifDerivation &initialContacts)
    : mode(mode), geometry(geometry)
{
    solver.restoreState(start);
    solver.pelvisToL3 = geometry.pelvisToL3;
    solver.neckBaseOffset = geometry.neckBaseOffset;
    // Resolve has no use for the initial contacts, as each frame brings its own record.
    if (mode == TakeSolveMode::Load) {
        solver.setContactBytes(initialContacts);
        solver.offsetCorrection = true;
    }
}

bool TakeFrameSolver::solve(const TakeFrame &frame, ifDerivation &contact)
{
    fillSolverRecords(geometry, frame, inputs, outputs);
    if (mode == TakeSolveMode::Load) {
        // The contact bytes are recorded even when the solver refuses the frame.
        const bool solved = solver.solveFrame(inputs, outputs);
        contact = solver.contactBytes();
        return solved;
    }
    return solver.resolveFrame(contact, inputs, outputs);
}

bool TakeFrameSolver::solve(const TakeFrame &frame, ifDerivation &contact, SolverStateList &states, std::size_t k)
{
    // The state is saved whether or not the frame was solved, so the next frame's starting record
    // is always filled.
    const bool solved = solve(frame, contact);
    // Saved straight into the list's record, a take's worth of states never passing through
    // vectors of their own.
    const SolverStateList::Slot slot = states.write(k, solver.stateValueCount(), PositionSolver::kStateFlagCount);
    solver.saveState(slot.values, slot.flags);
    return solved;
}

void TakeFrameSolver::pose(SolvedFrame &out) const
{
    for (std::size_t j = 0; j < kSolverSegmentCount; ++j) {
        out.positions[j] = outputs[j].position;
        out.rotations[j] = outputs[j].rotationC;
    }
}

void solveTake(TakeSolveMode mode, const TakeGeometry &geometry, const std::vector<TakeFrame> &frames,
               std::size_t first, TakeSolverStore &store, ifDerivation initialContacts, TakeSolveResult &result)
{
    // All refusals come before the store is changed. A first equal to the frame count is accepted
    // and gives an empty, successful result, provided that state exists.
    if (first > frames.size())
        return refuse(result, "first frame lies beyond the take");
    if (store.states.size() <= first)
        return refuse(result, "no solver state before the first frame");
    if (mode == TakeSolveMode::Resolve && store.contacts.size() < frames.size())
        return refuse(result, "fewer contact records than frames");

    // state() copies the starting state out of the list, so the resize below may move the block.
    TakeFrameSolver solver(mode, geometry, store.states[first].state(), initialContacts);
    if (mode == TakeSolveMode::Load)
        store.contacts.resize(frames.size());
    result.error.clear();
    result.frames.resize(frames.size() - first);
    // Only grows the list: 100 frames need 101 states, and a longer list keeps its length.
    if (store.states.size() < frames.size() + 1)
        store.states.resize(frames.size() + 1);
    // With first = 40 in a take of 100 frames, this starts from state 40, rewrites states 41 to
    // 100 and returns 60 poses, the one at index 0 belonging to frame 40.
    for (std::size_t k = first; k < frames.size(); ++k) {
        // The state after frame k is the state before frame k + 1.
        const bool solved = solver.solve(frames[k], store.contacts[k], store.states, k + 1);
        SolvedFrame &f = result.frames[k - first];
        // A frame the solver refused (values that are not finite) repeats the pose before it.
        if (solved)
            solver.pose(f);
        else if (k > first)
            f = result.frames[k - first - 1];
    }
    result.ok = true;
}
