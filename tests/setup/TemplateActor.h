#pragma once

#include "actor/ActorModel.h"

#include <osg/ref_ptr>

namespace setupfixtures {

// An actor on the staged actor template model, its bones measured, as the editor receives it.
osg::ref_ptr<ActorModel> templateActor();

} // namespace setupfixtures
