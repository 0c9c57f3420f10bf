/*
 * Moves documents between files, byte buffers and record trees. Reading loads the whole file, then
 * parseFbx picks the binary or ASCII reader by the content, not by the file name. Writing goes
 * through a ReplacingFile, and the new content counts only once commit succeeds.
 */
#include "fbx/FbxDocument.h"

#include "fbx/FbxAsciiReader.h"
#include "fbx/FbxAsciiWriter.h"
#include "fbx/FbxBinaryReader.h"
#include "fbx/FbxBinaryWriter.h"
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fbx {

namespace {
// Larger files are refused before anything is allocated for them.
constexpr std::uint64_t maxFileBytes = 1ull << 30;
} // namespace

const FbxRecord *FbxDocument::record(const std::string &name) const
{
    for (const FbxRecord &candidate : records)
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}

FbxRecord *FbxDocument::record(const std::string &name)
{
    // Shares the const search; casting const away is sound because this overload is only called on
    // a non-const document.
    return const_cast<FbxRecord *>(static_cast<const FbxDocument *>(this)->record(name));
}

bool parseFbx(const std::vector<std::uint8_t> &bytes, FbxDocument &document, std::string &error)
{
    // The binary test comes first; any other non-empty input goes to the ASCII reader, which
    // reports what it cannot parse.
    if (FbxBinaryReader::isBinary(bytes))
        return FbxBinaryReader::read(bytes, document, error);
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    return FbxAsciiReader::read(bytes, document, error);
}

bool readFbxFile(const std::string &path, FbxDocument &document, std::string &error)
{
    // Opening at the end lets tellg give the size before the buffer is allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1 and ends here too. A file of exactly 1073741824 bytes still passes.
    if (size < 0 || static_cast<std::uint64_t>(size) > maxFileBytes) {
        error = path + " is too large to read";
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char *>(bytes.data()), size)) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseFbx(bytes, document, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool writeFbxFile(const std::string &path, const FbxDocument &document, FbxEncoding encoding, std::string &error,
                  FbxDeflate deflate)
{
    // A failed write leaves the file that was there before.
    ReplacingFile out(path);
    if (encoding == FbxEncoding::Binary) {
        // Straight to the file as the bytes are made.
        bool fileFailed = false;
        const FbxBinaryWriter::Sink toFile = [&out, &fileFailed](const void *data, std::size_t size) {
            fileFailed = !out.write(data, size);
            return !fileFailed;
        };
        if (!FbxBinaryWriter::write(document, toFile, error, deflate)) {
            // A failed file write has its reason in the file object; otherwise the message set by
            // the writer stands.
            if (fileFailed)
                error = out.error();
            return false;
        }
    } else {
        // Unlike the binary branch, this holds the full text in memory, and deflate has no effect.
        const std::string text = FbxAsciiWriter::write(document);
        out.write(text.data(), text.size());
    }
    if (!out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}

} // namespace fbx
