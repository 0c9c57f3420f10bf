#include "actor/solver/TakeSolver.h"

TakeSolveResult solveTake(TakeSolveMode, const TakeGeometry &, const std::vector<TakeFrame> &, std::size_t,
                          TakeSolverStore &, ifDerivation)
{
    return {};
}
