// Reading and writing the actor rig: the program reads it at start and copies it per actor,
// the exporter writes a scene of this size per take.
#include "RigFbxBuilder.h"
#include "fbx/FbxAsciiWriter.h"
#include "fbx/FbxBinaryWriter.h"
#include "fbx/osg/FbxSceneGraphBuilder.h"

#include <benchmark/benchmark.h>

namespace {

// Serialises the rig in memory as input for the parse benchmark. A failed write aborts the run,
// since timing a parse of missing or partial bytes would give a meaningless figure.
std::vector<std::uint8_t> rigBytes()
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!fbx::FbxBinaryWriter::write(rig::RigFbxBuilder::actorRig(), bytes, error))
        std::abort();
    return bytes;
}

std::vector<std::uint8_t> asciiRigBytes()
{
    const std::string text = fbx::FbxAsciiWriter::write(rig::RigFbxBuilder::actorRig());
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The input is made once, outside the timing. Document and error text are new in each iteration,
// so a parse never starts from an already filled document; creating and destroying them is part of
// the measured time.
void parseRig(benchmark::State &state, std::vector<std::uint8_t> (*make)())
{
    const std::vector<std::uint8_t> bytes = make();
    for (auto _ : state) {
        fbx::FbxDocument document;
        std::string error;
        benchmark::DoNotOptimize(fbx::parseFbx(bytes, document, error));
    }
    // Iterations times input size lets the library report bytes per second, which makes the binary
    // and ASCII forms comparable despite their different lengths.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK_CAPTURE(parseRig, binary, rigBytes);
BENCHMARK_CAPTURE(parseRig, ascii, asciiRigBytes);

void writeBinaryRig(benchmark::State &state)
{
    const fbx::FbxDocument document = rig::RigFbxBuilder::actorRig();
    for (auto _ : state) {
        // The buffer starts empty each time, so its growth counts towards the write.
        std::vector<std::uint8_t> bytes;
        std::string error;
        benchmark::DoNotOptimize(fbx::FbxBinaryWriter::write(document, bytes, error));
    }
}
BENCHMARK(writeBinaryRig);

void buildSceneGraph(benchmark::State &state)
{
    const fbx::FbxDocument document = rig::RigFbxBuilder::actorRig();
    for (auto _ : state) {
        fbx::FbxSceneGraphBuilder builder(document);
        std::string error;
        benchmark::DoNotOptimize(builder.build(true, error));
    }
}
BENCHMARK(buildSceneGraph);

} // namespace
