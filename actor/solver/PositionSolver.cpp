#include "actor/solver/PositionSolver.h"

PositionSolver::PositionSolver() { m_limbAxis.fill(SolverVec3{0.0f, 1.0f, 0.0f}); }
bool PositionSolver::solveFrame(std::vector<boneInput> &, std::vector<boneOutput> &) { return false; }
bool PositionSolver::solveFrameForcedContact(std::vector<boneInput> &, std::vector<boneOutput> &) { return false; }
bool PositionSolver::resolveFrame(ifDerivation &, std::vector<boneInput> &, std::vector<boneOutput> &) { return false; }
void PositionSolver::standardize(bool, const ArmPose &, const ArmPose &) {}
void PositionSolver::updateOffsetQuats() {}
void PositionSolver::saveState(SolverState &) const {}
void PositionSolver::restoreState(const SolverState &) {}
void PositionSolver::setContactBytes(const ifDerivation &) {}
