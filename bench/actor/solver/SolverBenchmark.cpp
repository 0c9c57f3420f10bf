// Targets: one live solve under 10 µs; a 60,000-frame take solved with every state saved
// under 1 s.

#include "actor/solver/PositionSolver.h"
#include "actor/solver/SyntheticGait.h"

#include <benchmark/benchmark.h>

namespace {
const SyntheticGait &walkOf(int frames)
{
    // The gait is built on the first call only, and later calls get it whatever `frames` they
    // pass; both benchmarks must ask for the same length. They call this before their timed loops,
    // so the building is not measured.
    static SyntheticGait gait = [frames] {
        SyntheticGait g;
        g.walk(SyntheticGait::Parameters::forFrames(frames));
        return g;
    }();
    return gait;
}

void solveFrame(benchmark::State &state)
{
    const SyntheticGait &gait = walkOf(60000);
    PositionSolver solver;
    // The solver needs the body measures of the gait whose frames it is fed.
    solver.pelvisToL3 = gait.geometry().pelvisToL3;
    solver.neckBaseOffset = gait.geometry().neckBaseOffset;
    std::vector<boneInput> inputs = makeSolverInputs();
    std::vector<boneOutput> outputs = makeSolverOutputs();
    std::size_t k = 0;
    for (auto _ : state) {
        // Filling the records is inside the timed loop, so its cost is part of the figure.
        fillSolverRecords(gait.geometry(), gait.frames()[k], inputs, outputs);
        benchmark::DoNotOptimize(solver.solveFrame(inputs, outputs));
        benchmark::ClobberMemory();
        if (++k == gait.frames().size()) {
            k = 0;
            // Going from the last frame back to the first is a jump in the motion, so the solver
            // is told to initialise again.
            solver.needInit = true;
        }
    }
}
BENCHMARK(solveFrame);

void solveTake(benchmark::State &state)
{
    const SyntheticGait &gait = walkOf(60000);
    for (auto _ : state) {
        TakeSolverStore store;
        SolverState start;
        PositionSolver{}.saveState(start);
        // The store is seeded with a fresh solver's state before the solve from frame 0.
        store.states.push_back(start);
        // The five arguments select the solver's function, not this benchmark of the same name.
        const TakeSolveResult result = solveTake(TakeSolveMode::Load, gait.geometry(), gait.frames(), 0, store);
        benchmark::DoNotOptimize(result.frames.data());
        state.counters["frames"] = double(result.frames.size());
    }
}
BENCHMARK(solveTake)->Unit(benchmark::kMillisecond);
} // namespace
