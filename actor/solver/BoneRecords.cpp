/*
 * Builds the solver's input and output record lists, one record per segment, named from
 * kSolverSegmentNames so that index and name agree; other fields keep their defaults.
 */
#include "actor/solver/BoneRecords.h"

#include "actor/solver/SolverSegments.h"

std::vector<boneInput> makeSolverInputs()
{
    std::vector<boneInput> inputs(kSolverSegmentCount);
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        inputs[k].name = kSolverSegmentNames[k];
    return inputs;
}

std::vector<boneOutput> makeSolverOutputs()
{
    std::vector<boneOutput> outputs(kSolverSegmentCount);
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        outputs[k].name = kSolverSegmentNames[k];
    return outputs;
}
