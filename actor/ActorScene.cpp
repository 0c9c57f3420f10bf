/*
 * Holds the process-wide scene pointer atomically, null until set and not owned.
 */
#include "actor/ActorScene.h"

#include <atomic>

namespace {
std::atomic<ActorScene *> current{nullptr};
}

ActorScene *ActorScene::instance()
{
    return current.load();
}

void ActorScene::setInstance(ActorScene *scene)
{
    current.store(scene);
}
