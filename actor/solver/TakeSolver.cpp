#include "actor/solver/TakeSolver.h"

#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverSegments.h"

namespace {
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

void solveTake(TakeSolveMode mode, const TakeGeometry &geometry, const std::vector<TakeFrame> &frames,
               std::size_t first, TakeSolverStore &store, ifDerivation initialContacts, TakeSolveResult &result)
{
    if (first > frames.size())
        return refuse(result, "first frame lies beyond the take");
    if (store.states.size() <= first)
        return refuse(result, "no solver state before the first frame");
    if (mode == TakeSolveMode::Resolve && store.contacts.size() < frames.size())
        return refuse(result, "fewer contact records than frames");

    PositionSolver solver;
    solver.restoreState(store.states[first]);
    solver.pelvisToL3 = geometry.pelvisToL3;
    solver.neckBaseOffset = geometry.neckBaseOffset;
    if (mode == TakeSolveMode::Load) {
        solver.setContactBytes(initialContacts);
        solver.offsetCorrection = true;
        store.contacts.resize(frames.size());
    }

    result.error.clear();
    result.frames.resize(frames.size() - first);
    store.states.reserve(frames.size() + 1);
    std::vector<boneInput> inputs = makeSolverInputs();
    std::vector<boneOutput> outputs = makeSolverOutputs();
    for (std::size_t k = first; k < frames.size(); ++k) {
        fillSolverRecords(geometry, frames[k], inputs, outputs);
        bool solved;
        if (mode == TakeSolveMode::Load) {
            solved = solver.solveFrame(inputs, outputs);
            store.contacts[k] = solver.contactBytes();
        } else {
            solved = solver.resolveFrame(store.contacts[k], inputs, outputs);
        }

        // The state after frame k is the state before frame k + 1: replace, never append to it.
        if (store.states.size() > k + 1) {
            SolverState &next = store.states[k + 1];
            next.values.clear();
            next.flags.clear();
            solver.saveState(next);
        } else {
            store.states.emplace_back();
            solver.saveState(store.states.back());
        }

        SolvedFrame &f = result.frames[k - first];
        // A frame the solver refused (values that are not finite) repeats the pose before it.
        if (!solved) {
            if (k > first)
                f = result.frames[k - first - 1];
            continue;
        }
        for (std::size_t j = 0; j < kSolverSegmentCount; ++j) {
            f.positions[j] = outputs[j].position;
            f.rotations[j] = outputs[j].rotationC;
        }
    }
    result.ok = true;
}
