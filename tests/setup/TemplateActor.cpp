/*
 * Reads the template model through the FBX reader and turns it into an actor with measured bones,
 * or gives null when the file cannot be read.
 */
#include "TemplateActor.h"

#include "TestPaths.h"

#include "actor/NameTables.h"
#include "fbx/osg/ReaderWriterFBX.h"

#include <QDir>
#include <osgDB/ReadFile>

namespace setupfixtures {

osg::ref_ptr<ActorModel> templateActor()
{
    // Comes before the read, so that osgDB can find the reader for the model file.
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

} // namespace setupfixtures
