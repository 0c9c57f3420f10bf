/*
 * Checks the built-in bone templates twice over: the list for its order and texts, and each
 * entry's shipped file for its content. Before each parameterised test the fixture reads the file
 * its entry names and parses it into body dimensions. The raw bytes are then compared with freshly
 * generated XML, while the parsed values are run back through the dimension rules and applied to a
 * template actor, whose skeleton is measured again.
 */
#include "QStringPrinter.h"
#include "SetupFixtures.h"
#include "TestPaths.h"

#include "setup/BodyDimensionRules.h"
#include "setup/BoneLengthTemplate.h"
#include "setup/BuiltInBoneTemplates.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

// GoogleTest finds this overload by argument-dependent lookup, so it stands outside the unnamed
// namespace; a failing parameter is then printed as its file name.
void PrintTo(const BuiltInBoneTemplate &entry, std::ostream *os)
{
    *os << entry.fileName.toStdString();
}

namespace {

TEST(BuiltInBoneTemplates, MenFrom195AndWomenFrom185DownInStepsOf5)
{
    QStringList names;
    for (const BuiltInBoneTemplate &entry : builtInBoneTemplates())
        names << entry.fileName + "|" + entry.text + "|" + entry.actionName;
    // 195 down to 160 gives (195 - 160) / 5 + 1 = 8 male entries at indexes 0 to 7, and 185 down
    // to 150 gives 8 female ones at 8 to 15.
    EXPECT_EQ(names.size(), 16);
    EXPECT_EQ(names.first(), QStringLiteral("male195.mcc|男：195cm|male195Action"));
    EXPECT_EQ(names.at(7), QStringLiteral("male160.mcc|男：160cm|male160Action"));
    EXPECT_EQ(names.at(8), QStringLiteral("female185.mcc|女：185cm|female185Action"));
    EXPECT_EQ(names.last(), QStringLiteral("female150.mcc|女：150cm|female150Action"));
}

// Every shipped template, as the editor loads it from the run tree.
class ShippedTemplate : public ::testing::TestWithParam<BuiltInBoneTemplate>
{
protected:
    void SetUp() override
    {
        QFile file(QDir(testpaths::runDir())
                       .filePath(QString::fromLatin1(BoneLengthTemplate::builtInFolder) + GetParam().fileName));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        bytes = file.readAll();
        QString error;
        ASSERT_TRUE(BoneLengthTemplate::parse(bytes, values, error)) << error.toStdString();
    }

    QByteArray bytes;
    BodyDimensions values;
};

TEST_P(ShippedTemplate, IsWhatTheRulesMakeOfItsHeight)
{
    EXPECT_EQ(bytes, BoneLengthTemplate::toXml(builtInBoneDimensions(GetParam())))
        << "regenerate with the target regenerate_bone_templates";
    EXPECT_FLOAT_EQ(values[0], float(GetParam().height));
}

TEST_P(ShippedTemplate, PassesEveryRuleOnTheTemplateModel)
{
    osg::ref_ptr<ActorModel> actor = setupfixtures::templateActor();
    ASSERT_TRUE(actor);
    const float slope = BodyDimensionRules::footSlopeOf(actor->body().boneLengths());
    const auto m = [&](int i) { return double(values[i]); };
    EXPECT_NEAR(m(0), m(1) + m(2) + m(3) + m(4), 1e-3);
    EXPECT_NEAR(m(1), m(8) + m(9) + m(10), 1e-3);
    EXPECT_NEAR(m(6) / 2, m(11) + m(12) + m(13) + m(14), 1e-3);
    // Each typed dimension would be accepted again as it stands.
    for (int index : {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13}) {
        // A fresh object for each index, so that nothing one call changes can affect the next.
        BodyDimensionRules rules;
        rules.m_values = values;
        rules.m_footSlope = slope;
        EXPECT_TRUE(rules.calculateBoneLen(index, values[index])) << "index " << index;
    }

    // Applied to the template model, the skeleton takes the template's dimensions.
    BodyDimensionRules::BoneScales scales;
    QString error;
    ASSERT_TRUE(BodyDimensionRules::tableToBoneScales(values, actor->body().boneLengths(), scales, error))
        << error.toStdString();
    // The scales above come from the lengths before this call, and the measurement below must
    // follow it.
    actor->updateBoneLength(scales.factors, scales.hipsChange);
    BodyDimensions measured;
    convertBoneLengthsToParams(actor->body().boneLengths(), measured);
    // The shoulder bone scales alone while the neck's factor moves the shoulder's base, so the
    // shoulder and the span that holds it come out near the template, the rest on it.
    for (int index = 0; index < bodyDimensionCount; ++index)
        EXPECT_NEAR(measured[index], values[index], index == 6 || index == 14 ? 0.5 : 0.01) << "index " << index;
}

INSTANTIATE_TEST_SUITE_P(BuiltInBoneTemplates, ShippedTemplate, ::testing::ValuesIn(builtInBoneTemplates()),
                         [](const ::testing::TestParamInfo<BuiltInBoneTemplate> &info) {
                             // "male195.mcc" becomes "male195", because a dot is not allowed in a
                             // GoogleTest test name.
                             return info.param.fileName.chopped(4).toStdString();
                         });

} // namespace
