#include "setup/BuiltInBoneTemplates.h"

#include "setup/BodyDimensionRules.h"

#include <cmath>

namespace {

// Shares of the height a performer types for the dimensions that the height does not give:
// the men's are those of the actor template model (175 cm tall, 21 cm foot, 18 cm hips).
struct Build
{
    double foot;
    double hipWidth;
    double armSpan;
};
constexpr Build maleBuild{0.12, 18.0 / 175.0, 1.0};
constexpr Build femaleBuild{0.117, 0.107, 0.98};

// What a user types: centimetres with one decimal.
double typed(double value)
{
    return std::round(value * 10.0) / 10.0;
}

std::vector<BuiltInBoneTemplate> makeList()
{
    std::vector<BuiltInBoneTemplate> list;
    for (int height = 195; height >= 160; height -= 5)
        list.push_back({QStringLiteral("male%1Action").arg(height), QStringLiteral("男：%1cm").arg(height),
                        QStringLiteral("male%1.mcc").arg(height), true, height});
    for (int height = 185; height >= 150; height -= 5)
        list.push_back({QStringLiteral("female%1Action").arg(height), QStringLiteral("女：%1cm").arg(height),
                        QStringLiteral("female%1.mcc").arg(height), false, height});
    return list;
}

} // namespace

const std::vector<BuiltInBoneTemplate> &builtInBoneTemplates()
{
    static const std::vector<BuiltInBoneTemplate> list = makeList();
    return list;
}

BodyDimensions builtInBoneDimensions(const BuiltInBoneTemplate &entry)
{
    const Build &build = entry.male ? maleBuild : femaleBuild;
    const double height = entry.height;
    BodyDimensionRules rules;
    // Each of these is within its rule for every height listed; a refusal would leave a zero
    // that the template tests catch.
    (void)rules.calculateBoneLen(7, typed(build.foot * height));
    (void)rules.calculateBoneLen(5, typed(build.hipWidth * height));
    (void)rules.calculateBoneLen(0, height);
    (void)rules.calculateBoneLen(6, typed(build.armSpan * height));
    return rules.m_values;
}
