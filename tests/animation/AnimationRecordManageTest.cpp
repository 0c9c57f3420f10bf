#include "animation/AnimationRecordManage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(AnimationRecordManage, ActorBufferExistsOnlyWhileRecorded)
{
    AnimationRecordManage recorder;
    auto *actor = reinterpret_cast<ActorModel *>(std::uintptr_t{0x1000});
    EXPECT_EQ(recorder.getActorBuffer(actor), nullptr);
    FrameRingBuffer *ring = recorder.createActorBuffer(actor);
    EXPECT_EQ(recorder.getActorBuffer(actor), ring);
    EXPECT_EQ(recorder.getActorBuffer(nullptr), nullptr);
    recorder.destroyActorBuffers();
    EXPECT_EQ(recorder.getActorBuffer(actor), nullptr);
}

} // namespace
