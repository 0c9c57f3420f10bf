#pragma once

#include "ExportFixture.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <memory>

// A test on the program's template actor replaying 2 s of the swing keyed 50 times a second,
// the take most export tests export. `Base` is testing::Test or a testing::TestWithParam.
template <typename Base = testing::Test>
class SwingingActorTest : public Base
{
protected:
    void SetUp() override
    {
        actor = exportfixture::loadTemplateActor(testpaths::runDir());
        ASSERT_TRUE(actor);
        replayed = exportfixture::installReplay(*actor, exportfixture::swingMotion(), 2.0, 50.0);
        ASSERT_TRUE(replayed);
    }

    osg::ref_ptr<ActorModel> actor;
    std::shared_ptr<ReplayedTake> replayed;
};
