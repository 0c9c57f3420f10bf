// solver-sim: runs a synthetic scenario through the position solver and writes, per frame, the
// root position, the support side and both toe-base points as CSV on standard output.

#include "SimulationOptions.h"

#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverSegments.h"
#include "actor/solver/SyntheticGait.h"

#include <algorithm>
#include <cstdio>

namespace {
// parse() lets through only stand, walk and turn, so the last branch is walk, which is also the
// default.
SyntheticGait buildScenario(const SimulationOptions &options)
{
    SyntheticGait gait;
    if (options.scenario == "stand") {
        gait.stand(options.frames);
    } else if (options.scenario == "turn") {
        gait.turn(options.frames, 90.0);
    } else {
        gait.walk(SyntheticGait::Parameters::forFrames(options.frames));
    }
    return gait;
}

// Byte 0 is tested first, so "left" is written when both bytes are set.
const char *supportName(const ifDerivation &bytes)
{
    return bytes[0] ? "left" : bytes[1] ? "right" : "none";
}
} // namespace

int main(int argc, char **argv)
{
    std::string error;
    const auto options = SimulationOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "solver-sim: %s\nusage: solver-sim [--scenario stand|walk|turn] [--frames N]\n",
                     error.c_str());
        // Message and usage go to standard error, which keeps standard output pure CSV.
        return 2;
    }
    const SyntheticGait gait = buildScenario(*options);
    PositionSolver solver;
    // The solver takes its offsets from the same geometry that fills the records below, and needs
    // them before the first solveFrame.
    solver.pelvisToL3 = gait.geometry().pelvisToL3;
    solver.neckBaseOffset = gait.geometry().neckBaseOffset;
    // Allocated once and refilled for each frame.
    std::vector<boneInput> inputs = makeSolverInputs();
    std::vector<boneOutput> outputs = makeSolverOutputs();

    std::printf("frame,root_x,root_y,root_z,support,left_toe_x,left_toe_y,left_toe_z,right_toe_x,right_toe_y,"
                "right_toe_z\n");
    // The gait may hold more or fewer frames than asked for. With 2000 asked, 2010 frames give
    // 2000 rows and 1990 give 1990, so the index stays inside the gait.
    const std::size_t count = std::min<std::size_t>(gait.frames().size(), std::size_t(options->frames));
    for (std::size_t k = 0; k < count; ++k) {
        fillSolverRecords(gait.geometry(), gait.frames()[k], inputs, outputs);
        (void)solver.solveFrame(inputs, outputs); // always 23 records
        // These refer into `outputs`, which the next pass fills again, so the row is printed
        // before then.
        const SolverVec3 &root = outputs[SegPelvis].position;
        const SolverVec3 &l = outputs[SegLeftToe].position;
        const SolverVec3 &r = outputs[SegRightToe].position;
        // printf formats with the C locale: the program never switches it.
        std::printf("%zu,%.6f,%.6f,%.6f,%s,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\n", k, root.x, root.y, root.z,
                    supportName(solver.contactBytes()), l.x, l.y, l.z, r.x, r.y, r.z);
    }
    return 0;
}
