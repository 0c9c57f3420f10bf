#pragma once

#include "actor/ActorModel.h"
#include "setup/BodyDimensionRules.h"

#include <osg/ref_ptr>

namespace setupfixtures {

// An actor on the staged actor template model, its bones measured, as the editor receives it.
osg::ref_ptr<ActorModel> templateActor();

// The rules after typing a foot of 25 cm, a height of 175 cm, an arm span of 170 cm and hips of
// 18 cm, the foot slope 1.
BodyDimensionRules performer175();

} // namespace setupfixtures
