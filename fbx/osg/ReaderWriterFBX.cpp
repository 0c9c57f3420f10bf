/*
 * Reads a whole file or stream into memory, parses the bytes into an FbxDocument and lets
 * FbxSceneGraphBuilder turn that into nodes. The file overload only checks the extension, finds
 * and opens the file, then hands it to the stream overload, so both end in build(). Parse and
 * build failures share one error string and come back as an "FBX: " message.
 */
#include "fbx/osg/ReaderWriterFBX.h"

#include "fbx/osg/FbxSceneGraphBuilder.h"

#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/Registry>

#include <iterator>
#include <mutex>

namespace fbx {

namespace {

ReaderWriterFBX::ReadResult build(const std::vector<std::uint8_t> &bytes, const osgDB::Options *options)
{
    FbxDocument document;
    std::string error;
    if (!parseFbx(bytes, document, error))
        return ReaderWriterFBX::ReadResult("FBX: " + error);
    const std::string optionText = options ? options->getOptionString() : std::string();
    FbxSceneGraphBuilder builder(document);
    // The options are searched as plain text: "ZUp" must match in case and is also found inside a
    // longer word.
    osg::ref_ptr<osg::Node> root = builder.build(optionText.find("ZUp") != std::string::npos, error);
    if (!root)
        return ReaderWriterFBX::ReadResult("FBX: " + error);
    // The result takes its own reference, so the scene outlives `root`.
    return ReaderWriterFBX::ReadResult(root.get(), ReaderWriterFBX::ReadResult::FILE_LOADED);
}

} // namespace

ReaderWriterFBX::ReaderWriterFBX()
{
    supportsExtension("fbx", "FBX scene (Strivora reader)");
    supportsOption("UseFbxRoot", "Return the file's root node as the root transform");
    supportsOption("ZUp", "Turn the scene into Z up with a half turn about X");
}

ReaderWriterFBX::ReadResult ReaderWriterFBX::readNode(const std::string &file, const Options *options) const
{
    const std::string extension = osgDB::getLowerCaseFileExtension(file);
    // This status lets the registry go on to its other readers.
    if (!acceptsExtension(extension))
        return ReadResult::FILE_NOT_HANDLED;
    const std::string path = osgDB::findDataFile(file, options);
    if (path.empty())
        return ReadResult::FILE_NOT_FOUND;
    osgDB::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in)
        return ReadResult::FILE_NOT_FOUND;
    return readNode(in, options);
}

ReaderWriterFBX::ReadResult ReaderWriterFBX::readNode(std::istream &stream, const Options *options) const
{
    // Bounded like the document layer's own file reader.
    constexpr std::size_t maxBytes = std::size_t(1) << 30;
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    // The last read usually comes up short and sets the fail state, yet its bytes count: 70,000
    // bytes arrive as 65,536 and then 4,464. Only a read that brings nothing ends the loop.
    while (stream.read(buffer, sizeof(buffer)) || stream.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + stream.gcount());
        if (bytes.size() > maxBytes)
            return ReadResult("FBX: file too large");
    }
    return build(bytes, options);
}

void registerFbxReader()
{
    static std::once_flag once;
    std::call_once(once, [] { osgDB::Registry::instance()->addReaderWriter(new ReaderWriterFBX); });
}

} // namespace fbx
