/*
 * Computes a body's centre of mass as the mass-weighted mean of its segment centres. The
 * constructor copies the fixed table into m_segments and totals the masses; calculate then places
 * each segment's centre between its two joints and divides the weighted sum by that total.
 */
#include "actor/solver/GravityCenter.h"

namespace {
struct Row
{
    std::int32_t proximal, distal;
    float mass, ratio;
};

// Segment masses and centre positions, in percent. The masses add up to 100.01.
// clang-format off
constexpr Row kRows[GravityCenter::kSegmentCount] = {
    {0, 1, 27.48f, 55.4f},  {1, 2, 16.35f, 50.7f},  {2, 3, 8.2f, 52.7f},
    {4, 5, 2.66f, 46.7f},   {5, 6, 1.14f, 45.3f},   {6, 7, 0.42f, 34.9f},
    {8, 9, 2.66f, 46.7f},   {9, 10, 1.14f, 45.3f},  {10, 11, 0.42f, 34.9f},
    {12, 13, 14.1f, 44.2f}, {13, 14, 4.43f, 42.5f}, {14, 15, 1.24f, 45.1f},
    {16, 17, 14.1f, 44.2f}, {17, 18, 4.43f, 42.5f}, {18, 19, 1.24f, 45.1f}};
// clang-format on

float centreOf(float p, float d, float ratio)
{
    // Linear step from the proximal towards the distal joint: p = 0, d = 10 and ratio 55.4 give
    // 5.54.
    return (d - p) * ratio / 100.0f + p;
}
} // namespace

GravityCenter::GravityCenter()
{
    for (std::size_t i = 0; i < kSegmentCount; ++i) {
        m_segments[i].proximal = kRows[i].proximal;
        m_segments[i].distal = kRows[i].distal;
        m_segments[i].massPercent = kRows[i].mass;
        m_segments[i].centreRatioPercent = kRows[i].ratio;
        m_massFraction += kRows[i].mass / 100.0f;
    }
}

bool GravityCenter::calculate(const std::vector<SolverVec3> &joints, SolverVec3 &result)
{
    if (joints.size() < kJointCount)
        return false;
    SolverVec3 sum;
    for (SegmentCom &row : m_segments) {
        const SolverVec3 &p = joints[static_cast<std::size_t>(row.proximal)];
        const SolverVec3 &d = joints[static_cast<std::size_t>(row.distal)];
        // Kept in the table, so segments() shows the centres of the last successful call.
        row.centre = {centreOf(p.x, d.x, row.centreRatioPercent), centreOf(p.y, d.y, row.centreRatioPercent),
                      centreOf(p.z, d.z, row.centreRatioPercent)};
        sum.x = row.massPercent * row.centre.x / 100.0f + sum.x;
        sum.y = row.massPercent * row.centre.y / 100.0f + sum.y;
        sum.z = row.massPercent * row.centre.z / 100.0f + sum.z;
    }
    // With every joint at height 2 the sum is 2.0002, and dividing by 1.0001 gives 2 again.
    result = sum / m_massFraction;
    return true;
}
