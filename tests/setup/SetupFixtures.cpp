/*
 * Builds the starting points of the body dimension tests: an actor read from the template model,
 * with its bones measured, or null if the file cannot be read, and dimension rules filled with
 * four values.
 */
#include "SetupFixtures.h"

#include "TestPaths.h"

#include "actor/NameTables.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <QDir>
#include <gtest/gtest.h>
#include <osgDB/ReadFile>

#include <utility>

namespace setupfixtures {

osg::ref_ptr<ActorModel> templateActor()
{
    fbx::registerFbxReader();
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    const QString path = QDir(testpaths::runDir()).filePath(QString::fromLatin1(names::actorTemplateModelPath));
    osg::ref_ptr<osg::Node> model = osgDB::readRefNodeFile(path.toStdString(), options.get());
    if (!model)
        return nullptr;
    osg::ref_ptr<ActorModel> actor = new ActorModel(model.get());
    actor->initGlobalQuat();
    actor->computeBoneLength();
    return actor;
}

BodyDimensionRules performer175()
{
    BodyDimensionRules rules;
    // A refused value is recorded as a failure and the loop goes on; `ASSERT_TRUE` cannot be used
    // in a function that returns a value.
    for (const auto &[index, value] : {std::pair{7, 25.0}, {0, 175.0}, {6, 170.0}, {5, 18.0}}) {
        if (!rules.calculateBoneLen(index, value))
            ADD_FAILURE() << "index " << index << " refused";
    }
    return rules;
}

} // namespace setupfixtures
