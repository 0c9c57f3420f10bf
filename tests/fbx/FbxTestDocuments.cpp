/*
 * Supplies the other tests with a sample document and turns documents into binary bytes in memory.
 * The sample mixes scalars, arrays, an empty record and nested records with a small model object,
 * so that one pass through the writer and reader meets many layouts.
 */
#include "FbxTestDocuments.h"

#include "fbx/FbxBinaryWriter.h"

#include <gtest/gtest.h>

namespace fbxtest {

fbx::FbxDocument everyTypeDocument(std::uint32_t version)
{
    using fbx::FbxProperty;
    fbx::FbxDocument document;
    document.version = version;
    fbx::FbxRecord custom("StudioPrivate", {true, std::int16_t{-7}, std::int32_t{123456}, std::int64_t{1} << 40, 1.5f,
                                            0.1, "text \"quoted\"", fbx::FbxBytes{{0, 1, 2, 255}}});
    fbx::FbxRecord &arrays = custom.add("Arrays");
    arrays.properties = {fbx::FbxBoolArray{{1, 0, 1}}, std::vector<std::int32_t>{1, -2, 3},
                         std::vector<std::int64_t>{-(std::int64_t{1} << 50), 0}, std::vector<float>{0.25f, -1e-20f},
                         std::vector<double>{1.0 / 3.0, -0.0, 1e300}};
    // 500 equal doubles are 4000 bytes that compress well, and the encoding is requested
    // explicitly on this property.
    FbxProperty large(std::vector<double>(500, 2.5));
    large.setEncoding(FbxProperty::ArrayEncoding::Deflated);
    custom.add("Large", {large});
    custom.add("Empty");
    custom.add("Nested").add("Deeper").add("Deepest", {std::int32_t{1}});
    document.records.push_back(custom);
    fbx::FbxRecord objects("Objects");
    // The length 11 is given because the name contains a zero byte: 4 + 2 + 5 characters. Without
    // it the string would end after "Hips".
    objects.add("Model", {std::int64_t{42}, std::string("Hips\0\1Model", 11), "LimbNode"})
        .add("Properties70")
        .add("P", {"Lcl Translation", "Lcl Translation", "", "A", 0.0, 0.5, 1.0});
    document.records.push_back(objects);
    return document;
}

std::vector<std::uint8_t> binaryBytes(const fbx::FbxDocument &document)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(fbx::FbxBinaryWriter::write(document, bytes, error)) << error;
    return bytes;
}

} // namespace fbxtest
