/*
 * Checks the viewer's scene graph, its threading rule and the loading of template models, without
 * showing a window or running a frame. A loading test puts a file in a temporary directory or
 * swaps in a fake reader, calls loadDefaultModel with standard output captured, and then compares
 * the printed text, the notices recorded by the prompter and the template the viewer holds. The
 * last test covers the GB18030 conversion of strings.
 */
#include "RecordingPrompter.h"
#include "SceneFixtures.h"

#include "scene/SceneAnimationManager.h"
#include "scene/HUDAxis.h"
#include "scene/SkinOnCull.h"
#include "scene/ViewerWidget.h"

#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osgAnimation/RigGeometry>
#include <osgDB/WriteFile>
#include <osgViewer/CompositeViewer>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns a fixed result for every read, standing in for the FBX reader.
class FixedReader : public osgDB::ReaderWriter
{
public:
    explicit FixedReader(ReadResult result) : result(std::move(result)) {}
    // The override has to be const, hence the mutable member. Null options are recorded as an
    // empty string.
    ReadResult readNode(const std::string &, const Options *options) const override
    {
        lastOptions = options ? options->getOptionString() : std::string();
        return result;
    }
    ReadResult result;
    mutable std::string lastOptions;
};

// Set `reader` before loading. A virtual call from the base constructor would not reach this
// override, and the member would not exist yet.
class ViewerWithReader : public ViewerWidget
{
public:
    osg::ref_ptr<FixedReader> reader;

protected:
    // Hands out the same object the test holds, so its recorded options can be read after the
    // load.
    osg::ref_ptr<osgDB::ReaderWriter> createFbxReader() const override { return reader; }
};

class TemplateLoading : public ::testing::Test
{
protected:
    // Drops prompts left by earlier tests, so that notices() counts from zero.
    TemplateLoading() { RecordingPrompter::current().prompts.clear(); }

    int notices() const
    {
        int count = 0;
        // A prompt counts only if kind, title and text all match; the comparison then adds 1,
        // otherwise 0.
        for (const auto &prompt : RecordingPrompter::current().prompts)
            count += prompt.kind == "information" && prompt.title == QStringLiteral("提示")
                     && prompt.text == QStringLiteral("没有找到模型文件!");
        return count;
    }

    // What loadDefaultModel printed on standard output.
    std::string load(ViewerWidget &viewer, const QString &path)
    {
        // GoogleTest allows one capture of standard output at a time, so each start needs its
        // matching GetCapturedStdout before the next load.
        testing::internal::CaptureStdout();
        viewer.loadDefaultModel(path);
        return testing::internal::GetCapturedStdout();
    }

    QTemporaryDir dir;
};

} // namespace

TEST(ViewerScene, RootChildrenMasksAndLight)
{
    ViewerWidget viewer;
    osg::ref_ptr<osg::Group> root = viewer.getRoot();
    // The groups are compared by index, so adding or moving a child of the root means changing the
    // numbers below.
    ASSERT_EQ(root->getNumChildren(), 7u);
    EXPECT_EQ(root->getChild(0), viewer.getMarkerGroup());
    EXPECT_EQ(root->getChild(1), viewer.getTrackGroup());
    EXPECT_EQ(root->getChild(2), viewer.getGravityGroup());
    EXPECT_EQ(root->getChild(3), viewer.getLitGroup());
    EXPECT_EQ(root->getChild(4), viewer.getModelGroup());
    EXPECT_EQ(root->getChild(5), viewer.getDecorationGroup());
    EXPECT_EQ(root->getChild(6), viewer.getHudAxis());
    // A zero node mask keeps default traversals out of the group, so tracks and gravity markers
    // start hidden while the markers, with all bits set, are shown.
    EXPECT_EQ(viewer.getTrackGroup()->getNodeMask(), 0u);
    EXPECT_EQ(viewer.getGravityGroup()->getNodeMask(), 0u);
    EXPECT_EQ(viewer.getMarkerGroup()->getNodeMask(), ~0u);
    EXPECT_EQ(root->getUpdateCallback(), viewer.getSceneAnimationManager().get());
    EXPECT_EQ(viewer.getThreadingModel(), osgViewer::ViewerBase::SingleThreaded);
    EXPECT_EQ(viewer.trajectoryOn, 0);

    osg::StateSet *lit = viewer.getLitGroup()->getStateSet();
    ASSERT_TRUE(lit);
    // getMode returns a set of bits, so the ON bit is tested instead of comparing the whole value,
    // which could also carry flags such as OVERRIDE.
    EXPECT_TRUE(lit->getMode(GL_LIGHTING) & osg::StateAttribute::ON);
    EXPECT_TRUE(lit->getMode(GL_LIGHT0) & osg::StateAttribute::ON);
    EXPECT_TRUE(lit->getMode(GL_RESCALE_NORMAL) & osg::StateAttribute::ON);
    auto *source = dynamic_cast<osg::LightSource *>(viewer.getLitGroup()->getChild(0));
    ASSERT_TRUE(source);
    // A w of 1 makes this a positional light, 2 units up the z axis and pointing straight down;
    // with 0 it would be a directional one.
    EXPECT_EQ(source->getLight()->getPosition(), osg::Vec4(0.0f, 0.0f, 2.0f, 1.0f));
    EXPECT_EQ(source->getLight()->getDirection(), osg::Vec3(0.0f, 0.0f, -1.0f));
}

// The skins are deformed in the cull with no lock, which only a single-threaded viewer allows:
// the view refuses any other threading model, and the cull deformation is installed only for a
// single-threaded viewer.
TEST(ViewerScene, StaysSingleThreadedAndSkinsMoveToTheCullOnlyThen)
{
    ViewerWidget viewer;
    viewer.setThreadingModel(osgViewer::ViewerBase::CullThreadPerCameraDrawThreadPerContext);
    EXPECT_EQ(viewer.getThreadingModel(), osgViewer::ViewerBase::SingleThreaded);

    // Each call makes a new model whose skin has osgAnimation's update callback. The skin needs no
    // vertices, as only the callbacks are looked at.
    const auto skinned = [] {
        osg::ref_ptr<osg::Geode> model = new osg::Geode;
        osg::ref_ptr<osgAnimation::RigGeometry> skin = new osgAnimation::RigGeometry;
        skin->setUpdateCallback(new osgAnimation::UpdateRigGeometry);
        model->addDrawable(skin);
        return model;
    };
    osg::ref_ptr<osg::Geode> inView = skinned();
    // Installing has to add the cull callback and also take the update callback away; otherwise
    // the skin would be deformed in both traversals.
    EXPECT_TRUE(SkinOnCull::installIn(*inView, viewer));
    EXPECT_TRUE(dynamic_cast<SkinOnCull *>(inView->getDrawable(0)->getCullCallback()));
    EXPECT_FALSE(inView->getDrawable(0)->getUpdateCallback());

    osgViewer::CompositeViewer threaded;
    threaded.setThreadingModel(osgViewer::ViewerBase::CullThreadPerCameraDrawThreadPerContext);
    osg::ref_ptr<osg::Geode> elsewhere = skinned();
    // A refusal must leave the skin as it was: with neither callback it would no longer be
    // deformed at all.
    EXPECT_FALSE(SkinOnCull::installIn(*elsewhere, threaded));
    EXPECT_FALSE(elsewhere->getDrawable(0)->getCullCallback());
    EXPECT_TRUE(elsewhere->getDrawable(0)->getUpdateCallback()) << "deformed in the update, as osgAnimation does";
}

TEST_F(TemplateLoading, MissingFilesAndUnknownSuffixesShowTheNotice)
{
    ViewerWidget viewer;
    EXPECT_EQ(load(viewer, dir.filePath("missing.fbx")),
              "[ERROR]Read " + dir.filePath("missing.fbx").toStdString() + " fail.\r\n");
    // A native file that cannot be read prints nothing; only the notice tells the user.
    EXPECT_EQ(load(viewer, dir.filePath("missing.osgt")), "");
    // Suffixes are compared case by case: ".Fbx" is neither ".fbx" nor ".FBX".
    EXPECT_EQ(load(viewer, dir.filePath("model.Fbx")), "");
    QFile corrupt(dir.filePath("corrupt.fbx"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // A binary FBX header announcing version 7400, then the file ends.
    static const char truncated[] = "Kaydara FBX Binary  \x00\x1a\x00\xe8\x1c\x00\x00\xff\xff";
    // The length comes from sizeof because the bytes contain zeros: a string length would stop
    // after the first 20. The 1 taken off is the literal's own terminator.
    corrupt.write(truncated, sizeof truncated - 1);
    corrupt.close();
    EXPECT_EQ(load(viewer, corrupt.fileName()), "[ERROR]Read " + corrupt.fileName().toStdString() + " fail.\r\n");
    // One notice for each of the four loads above, whether or not it printed an error.
    EXPECT_EQ(notices(), 4);
    EXPECT_FALSE(viewer.getTemplateModel());
    EXPECT_TRUE(viewer.getSceneAnimationManager()->m_actors.empty());
    EXPECT_EQ(viewer.getModelGroup()->getNumChildren(), 0u);
}

TEST_F(TemplateLoading, NativeFilesLoadWithoutTheHalfTurn)
{
    // The matrix is not symmetric under a half turn about X, so a turn applied by mistake would
    // show in the comparison below.
    osg::ref_ptr<osg::MatrixTransform> model = new osg::MatrixTransform(osg::Matrixd::translate(1.0, 2.0, 3.0));
    model->addChild(scenefixtures::makeAxesModel());
    const QString path = dir.filePath("model.osgt");
    ASSERT_TRUE(osgDB::writeNodeFile(*model, path.toStdString()));

    ViewerWidget viewer;
    EXPECT_EQ(load(viewer, path), "");
    auto *loaded = dynamic_cast<osg::MatrixTransform *>(viewer.getTemplateModel().get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getMatrix(), osg::Matrixd::translate(1.0, 2.0, 3.0));
    EXPECT_EQ(notices(), 0);

    QFile corrupt(dir.filePath("corrupt.osgt"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("#Ascii Scene\n#Version 161\nosg::Group {\n  UniqueID");
    corrupt.close();
    // A new viewer, because the first one already holds a template and could not show that this
    // load left none.
    ViewerWidget other;
    load(other, corrupt.fileName());
    EXPECT_EQ(notices(), 1);
    EXPECT_FALSE(other.getTemplateModel());
}

TEST_F(TemplateLoading, FbxRootGetsTheHalfTurnAndMustBeATransform)
{
    ViewerWithReader viewer;
    osg::ref_ptr<osg::MatrixTransform> root = new osg::MatrixTransform(osg::Matrixd::rotate(osg::PI, 1.0, 0.0, 0.0));
    viewer.reader = new FixedReader(osgDB::ReaderWriter::ReadResult(root.get()));
    // No such file is written: the fake reader ignores the path. The upper-case suffix must still
    // select the FBX branch.
    const QString path = dir.filePath("actor.FBX");
    EXPECT_EQ(load(viewer, path), "Read " + path.toStdString() + " success.\r\n");
    EXPECT_EQ(viewer.reader->lastOptions, "UseFbxRoot ZUp");
    // The template is the reader's own node and not a copy, so the turn can be read from `root`
    // below.
    ASSERT_EQ(viewer.getTemplateModel(), root);
    // The reader's half turn about X and ours cancel: the file's own axes remain.
    const osg::Matrixd identity;
    // Two turns of pi make a full one, but the sine of the rounded pi is not exactly zero, hence
    // the small tolerance.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(root->getMatrix().ptr()[i], identity.ptr()[i], 1e-12);

    // A reader that hands back something else than a transform is not trusted.
    ViewerWithReader refusing;
    // The read itself succeeds here; it is the node's type that makes the load fail.
    refusing.reader = new FixedReader(osgDB::ReaderWriter::ReadResult(new osg::Group));
    EXPECT_EQ(load(refusing, path), "[ERROR]Read " + path.toStdString() + " fail.\r\n");
    EXPECT_FALSE(refusing.getTemplateModel());

    ViewerWithReader failing;
    failing.reader = new FixedReader(osgDB::ReaderWriter::ReadResult::ERROR_IN_READING_FILE);
    EXPECT_EQ(load(failing, path), "[ERROR]Read " + path.toStdString() + " fail.\r\n");
    // One notice each from the refusing and the failing viewer; the successful load adds none.
    EXPECT_EQ(notices(), 2);
}

TEST(Gb18030, EncodesAndStopsAtTheFirstZero)
{
    // Each of the two Chinese characters becomes two bytes and the ASCII suffix stays as it is: 4
    // + 4 = 8 bytes.
    EXPECT_EQ(qStringToGb18030(QStringLiteral("模型.fbx")), std::string("\xc4\xa3\xd0\xcd.fbx"));
    // The explicit length of 5 keeps the zero and "cd" in the QString, so it is the conversion
    // that cuts the text to "ab".
    EXPECT_EQ(qStringToGb18030(QString::fromUtf16(u"ab\0cd", 5)), "ab");
}
