#pragma once

#include "animation/RawTakeFormat.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

// Takes whose solved part a test chooses: a recording whose frames have the times and contacts
// of the chosen converted frames and no pose, with a cache holding those converted frames (and
// empty solver states), read as the replay reads a take that has its cache.
namespace convertedtake {

// Reads such a take into `take`; false when its files cannot be written or read back.
inline bool read(const KeyFrameList &converted, Take &take)
{
    QTemporaryDir dir;
    const std::string recording = QDir(dir.path()).filePath(QStringLiteral("take.RAW")).toStdString();
    rawtake::Header header;
    header.forcedContactLength = rawtake::forcedContactLength;
    std::vector<std::uint8_t> bytes = rawtake::encodeHeader(header);
    const std::vector<std::uint8_t> state = rawtake::encodeSolverState(SolverState{});
    bytes.insert(bytes.end(), state.begin(), state.end());
    SolverStateList states;
    states.reset(converted.size(), 0, 0);
    std::vector<ifDerivation> contacts;
    for (const KeyFrameData &frame : converted) {
        KeyFrameData recorded;
        recorded.time = frame.time;
        recorded.contactFlags = frame.contactFlags;
        const std::size_t at = bytes.size();
        bytes.resize(at + rawtake::frameRecordSize);
        rawtake::encodeFrame(recorded, bytes.data() + at);
        contacts.push_back({std::uint8_t(frame.contactFlags[0]), std::uint8_t(frame.contactFlags[1]), 0});
    }
    std::ofstream(recording, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    const std::string cache = takecache::cachePath(recording);
    std::string error;
    takecache::Sizes sizes;
    takeio::ReadError readError;
    return takecache::write(cache, states, contacts, converted, error) && take.readRecording(recording, readError)
           && take.readCache(cache, sizes, readError) && take.convertedFrames().size() == converted.size()
           && take.frameCount() == converted.size();
}

} // namespace convertedtake
