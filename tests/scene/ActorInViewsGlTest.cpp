// An actor in the 3D view costs one update a frame however many views show it, and its skin is
// deformed once a frame by the first view that draws it, not at all while no view draws it, and
// drawn once a frame by each view that shows it; the cull leaves out the bones with nothing to
// draw; the views show what deforming the skin in every update traversal, drawing it under each
// of its groups and culling every bone showed, again when they render a frame a second time.
#include "TestRig.h"
#include "actor/ActorModel.h"
#include "actor/FinderVisitors.h"
#include "actor/NameTables.h"
#include "scene/MCViewManage.h"
#include "scene/ViewerWidget.h"

#include <osg/MatrixTransform>
#include <osgAnimation/Bone>
#include <osgAnimation/RigGeometry>
#include <osgAnimation/RigTransformSoftware>
#include <osgAnimation/StackedQuaternionElement>
#include <osgAnimation/UpdateBone>

#include <QImage>
#include <QOpenGLWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

const char *const viewNames[] = {"LEFTUP_VIEW", "RIGHTUP_VIEW", "LEFTDOWN_VIEW", "RIGHTDOWN_VIEW"};

// osgAnimation's software deformation, counting its passes.
class CountedSkin : public osgAnimation::RigTransformSoftware
{
public:
    explicit CountedSkin(int &passes) : passes(passes) {}
    void operator()(osgAnimation::RigGeometry &rig) override
    {
        ++passes;
        RigTransformSoftware::operator()(rig);
    }

private:
    int &passes;
};

// Draws a mesh as osg would, counting the draws by the camera that issues them.
class CountedDraw : public osg::Drawable::DrawCallback
{
public:
    explicit CountedDraw(std::map<const osg::Camera *, int> &draws) : draws(draws) {}
    void drawImplementation(osg::RenderInfo &info, const osg::Drawable *drawable) const override
    {
        ++draws[info.getCurrentCamera()];
        drawable->drawImplementation(info);
    }

private:
    std::map<const osg::Camera *, int> &draws;
};

using testrig::rigsOf;

// A shown 3D view with the run tree's actor template and one copy of it in the scene.
class ActorInViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = std::make_unique<ViewerWidget>();
        viewer->resize(600, 400);
        viewer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        viewer->loadDefaultModel(QString::fromLatin1(names::actorTemplateModelPath));
        ASSERT_TRUE(viewer->getTemplateModel());
        actor = viewer->addActorModel(QStringLiteral("Actor1(Live)"), 0);
        ASSERT_TRUE(actor);
        ASSERT_FALSE(rigsOf(*actor).empty()) << "the shipped model has a skin";
    }

    void countPasses()
    {
        for (osgAnimation::RigGeometry *rig : rigsOf(*actor)) {
            rig->setRigTransformImplementation(new CountedSkin(passes));
            rig->setDrawCallback(new CountedDraw(draws));
        }
    }

    int drawingViews() const
    {
        int count = 0;
        for (QOpenGLWidget *widget : viewer->findChildren<QOpenGLWidget *>())
            count += widget->context() != nullptr ? 1 : 0;
        return count;
    }

    void showFourViews()
    {
        viewer->getViewManage()->showFourViews();
        ASSERT_TRUE(QTest::qWaitFor([this] { return drawingViews() == 4; }, 10000));
    }

    // Every view after a few frames, once Qt has laid out and initialised every GL widget.
    std::vector<QImage> render()
    {
        QCoreApplication::processEvents();
        viewer->frame();
        viewer->frame();
        return grab();
    }

    // What every view's framebuffer holds now.
    std::vector<QImage> grab() const
    {
        std::vector<QImage> images;
        for (const char *name : viewNames) {
            if (auto *widget = viewer->findChild<QOpenGLWidget *>(QLatin1String(name)))
                images.push_back(widget->grabFramebuffer());
        }
        return images;
    }

    // Turns the left arm's bone by `angle` about z, in the update traversal as an animation would.
    void poseArm(double angle)
    {
        boneFinderVisitor find("LeftArm");
        actor->accept(find);
        ASSERT_TRUE(find.getBone());
        auto *update = dynamic_cast<osgAnimation::UpdateBone *>(find.getBone()->getUpdateCallback());
        ASSERT_TRUE(update);
        osgAnimation::StackedTransform &stack = update->getStackedTransforms();
        if (stack.empty() || stack.back()->getName() != "pose")
            stack.push_back(new osgAnimation::StackedQuaternionElement("pose", osg::Quat()));
        static_cast<osgAnimation::StackedQuaternionElement *>(stack.back().get())
            ->setQuaternion(osg::Quat(angle, osg::Z_AXIS));
    }

    std::unique_ptr<ViewerWidget> viewer;
    osg::ref_ptr<osg::Node> actor;
    int passes = 0;
    std::map<const osg::Camera *, int> draws;
};

// What a frame shows of the actor, and how often its skin is deformed and drawn then.
struct Showing
{
    const char *name;
    bool fourViews;
    void (*arrange)(osg::Node &actor);
    int passesPerFrame;
    int drawingViews;
};

void PrintTo(const Showing &showing, std::ostream *out)
{
    *out << showing.name;
}

class SkinPasses : public ActorInViews, public ::testing::WithParamInterface<Showing>
{
};

TEST_P(SkinPasses, DeformedOnceAFrameAndDrawnOnceByEachViewShowingIt)
{
    if (GetParam().fourViews)
        showFourViews();
    GetParam().arrange(*actor);
    render();
    countPasses();
    constexpr int frames = 20;
    for (int frame = 0; frame < frames; ++frame)
        viewer->frame();
    EXPECT_EQ(passes, frames * GetParam().passesPerFrame);
    EXPECT_EQ(int(draws.size()), GetParam().drawingViews);
    for (const auto &[camera, count] : draws)
        EXPECT_EQ(count, frames) << "draws by " << camera->getView()->getName();
}

INSTANTIATE_TEST_SUITE_P(Views, SkinPasses,
                         ::testing::Values(Showing{"OneView", false, [](osg::Node &) {}, 1, 1},
                                           Showing{"FourViews", true, [](osg::Node &) {}, 1, 4},
                                           // The view panel's bones-only mode hides the skin this way.
                                           Showing{"SkinHidden", true,
                                                   [](osg::Node &actor) {
                                                       const osg::ref_ptr<ActorModel> model = new ActorModel(&actor);
                                                       model->showSkin(false);
                                                   },
                                                   0, 0},
                                           Showing{"OutsideEveryView", true,
                                                   [](osg::Node &actor) {
                                                       auto *place = dynamic_cast<osg::MatrixTransform *>(&actor);
                                                       ASSERT_TRUE(place);
                                                       place->postMult(osg::Matrixd::translate(1000.0, 0.0, 0.0));
                                                   },
                                                   0, 0}),
                         [](const ::testing::TestParamInfo<Showing> &info) { return std::string(info.param.name); });

// Qt repaints the 3D view, and so renders its views again, between two frames when another
// widget of the window is repainted along with the views (the calibration page's labels, every
// 50 ms): that rendering shows the actor as the frame did, skin and all.
TEST_F(ActorInViews, ARepaintBeforeTheNextFrameShowsTheSkin)
{
    for (const bool fourViews : {false, true}) {
        if (fourViews)
            showFourViews();
        const std::vector<QImage> framed = render();
        const unsigned frame = viewer->getFrameStamp()->getFrameNumber();
        viewer->repaint();
        ASSERT_EQ(viewer->getFrameStamp()->getFrameNumber(), frame) << "no frame in between";
        const std::vector<QImage> repainted = grab();
        ASSERT_EQ(repainted.size(), framed.size());
        for (size_t view = 0; view < framed.size(); ++view)
            EXPECT_EQ(repainted[view], framed[view]) << viewNames[view];
    }
}

// A repaint before the next frame leaves the views' framebuffers as they are, but Qt makes a
// resized view's framebuffer anew: that repaint draws it, as the next frame would.
TEST_F(ActorInViews, ARepaintAfterAResizeDrawsTheResizedViews)
{
    for (const bool fourViews : {false, true}) {
        if (fourViews)
            showFourViews();
        render();
        viewer->resize(viewer->size() + QSize(40, 30));
        viewer->repaint();
        const std::vector<QImage> repainted = grab();
        viewer->frame();
        const std::vector<QImage> framed = grab();
        ASSERT_EQ(repainted.size(), framed.size());
        for (size_t view = 0; view < framed.size(); ++view)
            EXPECT_EQ(repainted[view], framed[view]) << viewNames[view];
    }
}

// Counts the update traversals that reach a node.
class UpdateCounter : public osg::NodeCallback
{
public:
    explicit UpdateCounter(int &updates) : updates(updates) {}
    void operator()(osg::Node *node, osg::NodeVisitor *visitor) override
    {
        ++updates;
        traverse(node, visitor);
    }

private:
    int &updates;
};

// The actor hangs under two groups of view 0's scene, which the secondary views' scenes hold
// too; its bones are posed once a frame all the same.
TEST_F(ActorInViews, TheUpdateReachesTheActorOnceAFrameInOneOrFourViews)
{
    int updates = 0;
    actor->addUpdateCallback(new UpdateCounter(updates));
    for (const bool fourViews : {false, true}) {
        if (fourViews)
            showFourViews();
        render();
        updates = 0;
        constexpr int frames = 20;
        for (int frame = 0; frame < frames; ++frame)
            viewer->frame();
        EXPECT_EQ(updates, frames) << (fourViews ? "four views" : "one view");
    }
}

// Counts the cull visits of a node, which is then culled as before.
class CullCounter : public osg::NodeCallback
{
public:
    CullCounter(int &visits, osg::Callback *before) : visits(visits), before(before) {}
    void operator()(osg::Node *node, osg::NodeVisitor *visitor) override
    {
        ++visits;
        if (before)
            before->run(node, visitor);
        else
            traverse(node, visitor);
    }

private:
    int &visits;
    osg::ref_ptr<osg::Callback> before;
};

// A bone with nothing below it.
osgAnimation::Bone *bareBone(osg::Node &model)
{
    class Finder : public osg::NodeVisitor
    {
    public:
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Transform &node) override
        {
            auto *bone = dynamic_cast<osgAnimation::Bone *>(&node);
            if (found == nullptr && bone != nullptr && bone->getNumChildren() == 0)
                found = bone;
            traverse(node);
        }
        osgAnimation::Bone *found = nullptr;
    } finder;
    model.accept(finder);
    return finder.found;
}

// Each view's cull reaches the bone holding the name label, under both groups, and no bone with
// nothing below it to draw.
TEST_F(ActorInViews, TheCullSkipsTheBonesWithNothingToDraw)
{
    showFourViews();
    render();
    boneFinderVisitor findLabelBone(names::nameLabelBone);
    actor->accept(findLabelBone);
    osgAnimation::Bone *bare = bareBone(*actor);
    ASSERT_TRUE(findLabelBone.getBone() && bare);
    int labelBoneVisits = 0;
    int bareBoneVisits = 0;
    for (auto [bone, visits] : {std::pair{findLabelBone.getBone(), &labelBoneVisits}, std::pair{bare, &bareBoneVisits}})
        bone->setCullCallback(new CullCounter(*visits, bone->getCullCallback()));
    constexpr int frames = 20;
    for (int frame = 0; frame < frames; ++frame)
        viewer->frame();
    EXPECT_EQ(labelBoneVisits, frames * 4 * 2);
    EXPECT_EQ(bareBoneVisits, 0) << bare->getName();
}

// The clock goes on updating a concealed view's scene, which draws nothing.
TEST_F(ActorInViews, NeverWhileTheViewIsConcealed)
{
    render();
    countPasses();
    viewer->hide();
    QCoreApplication::processEvents();
    const unsigned hidden = viewer->getFrameStamp()->getFrameNumber();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->getFrameStamp()->getFrameNumber() >= hidden + 20; }, 20000));
    EXPECT_EQ(passes, 0);

    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
    render();
    EXPECT_GT(passes, 0) << "shown again";
}

// The same arm raised on the same actor looks the same whether the skin is deformed by the
// first view's cull and drawn once per view from client memory, the bare bones left out of the
// cull, or, as osgAnimation does it, deformed in every update traversal and drawn from a buffer
// object under each group holding the actor, every bone culled: in each view, a changed pose
// shows at the next frame.
TEST_F(ActorInViews, ThePictureIsTheOneOfSkinningInTheUpdate)
{
    showFourViews();
    const std::vector<QImage> standing = render();
    poseArm(1.2);
    const std::vector<QImage> deferred = render();
    ASSERT_EQ(deferred.size(), 4u);
    EXPECT_NE(deferred[0], standing[0]) << "the raised arm shows";

    // A second copy in its place, skinned and drawn as osgAnimation does it.
    viewer->getModelGroup()->removeChild(actor);
    viewer->getLitGroup()->removeChild(actor);
    actor = viewer->addActorModel(QStringLiteral("Actor1(Live)"), 0);
    class CullAsOsg : public osg::NodeVisitor
    {
    public:
        CullAsOsg() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Node &node) override
        {
            node.setCullCallback(nullptr);
            traverse(node);
        }
    } cullAsOsg;
    actor->accept(cullAsOsg);
    for (osgAnimation::RigGeometry *rig : rigsOf(*actor)) {
        rig->setUpdateCallback(new osgAnimation::UpdateRigGeometry);
        rig->setUseVertexBufferObjects(true);
    }
    EXPECT_EQ(render(), standing);
    poseArm(1.2);
    const std::vector<QImage> updated = render();
    for (size_t view = 0; view < updated.size(); ++view)
        EXPECT_EQ(updated[view], deferred[view]) << viewNames[view];
}

} // namespace
