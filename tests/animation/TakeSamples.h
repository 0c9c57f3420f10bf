/*
 * Builds small takes from formulas over the index, so a test can work out the expected value of a
 * field without storing a sample file. The header, state and frame builders feed one function that
 * joins their encoded bytes in file order; the remaining helpers move bytes to and from disk and
 * pick single fields out of them. Nothing is shared between calls, so equal arguments give equal
 * bytes.
 */
#pragma once

#include "animation/RawTakeFormat.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Takes with recognisable values, and the bytes of files, for the format tests.
namespace takesamples {

// Every value of frame `i` differs from those of other frames and fields.
inline KeyFrameData frame(int i, double time)
{
    KeyFrameData f;
    f.time = time;
    // The steps are powers of two, so small frame numbers give exact floats: frame 3 has rotation
    // 5 at 3.0390625, foot vector value 2 at -3.25 and toe point value 4 at 6.25.
    for (std::size_t k = 0; k < f.rotations.size(); ++k)
        f.rotations[k] = float(i) + float(k) / 128.0f;
    for (std::size_t k = 0; k < 6; ++k) {
        f.footVectors[k] = -float(i) - float(k) / 8.0f;
        f.toePoints[k] = float(i) * 2.0f + float(k) / 16.0f;
    }
    // Frames 0 to 3 run through all four flag pairs; the pattern repeats every six frames.
    f.contactFlags = {i % 2 == 0, i % 3 == 0};
    return f;
}

// Values climb from -3 by 0.5, reaching zero at index 6; flags run 1, 0, 1, 1, 0, 1. Either count
// may be zero, which leaves that list empty.
inline SolverState state(std::size_t values, std::size_t flags)
{
    SolverState s;
    for (std::size_t k = 0; k < values; ++k)
        s.values.push_back(float(k) * 0.5f - 3.0f);
    for (std::size_t k = 0; k < flags; ++k)
        s.flags.push_back(k % 3 != 1);
    return s;
}

inline rawtake::Header header()
{
    rawtake::Header h;
    for (int i = 0; i < 15; ++i)
        h.bodyDimensions[i] = 100.0f + float(i) * 1.5f;
    for (std::size_t k = 0; k < h.geometry.size(); ++k)
        h.geometry[k] = float(k) / 64.0f + 0.25f;
    for (std::size_t k = 0; k < h.pose.size(); ++k)
        h.pose[k] = 1.0f - float(k) / 256.0f;
    return h;
}

// A whole take as bytes, built from the encoders.
inline std::vector<std::uint8_t> takeBytes(const SolverState &s, int frames, double duration)
{
    rawtake::Header h = header();
    h.forcedContactLength = 3;
    h.forcedContact = {1, 0, 1};
    std::vector<std::uint8_t> bytes = rawtake::encodeHeader(h);
    const std::vector<std::uint8_t> block = rawtake::encodeSolverState(s);
    bytes.insert(bytes.end(), block.begin(), block.end());
    for (int i = 0; i < frames; ++i) {
        const std::size_t at = bytes.size();
        // Grow first, then take the pointer: resizing may move the buffer.
        bytes.resize(at + rawtake::frameRecordSize);
        rawtake::encodeFrame(frame(i, i * 0.01), bytes.data() + at);
    }
    const auto tail = rawtake::encodeDuration(duration);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// A field at an absolute offset, read in the host's order: independent of the format's reader.
template <typename T>
T at(const QByteArray &bytes, std::size_t offset)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the fields are read in the host's order");
    T value{};
    EXPECT_LE(offset + sizeof(T), std::size_t(bytes.size())) << "field at " << offset;
    // EXPECT_LE records a failure but does not return, so the bound is tested again before
    // copying; a field past the end reads as zero.
    if (offset + sizeof(T) <= std::size_t(bytes.size()))
        std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

// A file that cannot be opened gives the same empty array as an empty file.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const void *data, std::size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(static_cast<const char *>(data), qint64(size)) == qint64(size);
}

} // namespace takesamples
