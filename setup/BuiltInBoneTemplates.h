#pragma once

#include "actor/BodyDimensions.h"

#include <QString>

#include <vector>

// The 16 body-dimension templates shipped under "Resources/Templates/BonesLength/": men of
// 195 cm down to 160 cm and women of 185 cm down to 150 cm, in steps of 5 cm.
struct BuiltInBoneTemplate
{
    QString actionName; // "male195Action"
    QString text;       // "男：195cm"
    QString fileName;   // "male195.mcc"
    bool male;
    int height; // cm
};

const std::vector<BuiltInBoneTemplate> &builtInBoneTemplates();

// The dimensions of a built-in template, made the way a user makes them in the editor: foot
// length, hip width, height and arm span typed in that order, the body-dimension rules filling
// in the rest. The shipped files are these values written out.
BodyDimensions builtInBoneDimensions(const BuiltInBoneTemplate &entry);
