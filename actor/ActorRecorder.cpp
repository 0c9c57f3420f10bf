/*
 * Holds the process-wide recorder pointer atomically; it is null until setInstance and not owned.
 */
#include "actor/ActorRecorder.h"

#include <atomic>

namespace {
std::atomic<ActorRecorder *> current{nullptr};
}

ActorRecorder *ActorRecorder::instance()
{
    return current.load();
}

void ActorRecorder::setInstance(ActorRecorder *recorder)
{
    current.store(recorder);
}
