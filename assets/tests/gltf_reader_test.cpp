/*
 * Checks how Reader turns accessors into floats and indices, and which documents it refuses. The
 * tests lay out binary data with Bin, describe it with hand-built views and accessors, and pass
 * both to Reader::create, which checks the buffers. Faults in a view or accessor come out later,
 * when floats or indices reads that accessor. floats takes an accessor number and the component
 * count the caller needs, while indices takes the accessor itself.
 */
#include "assets/gltf_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glb_test_writer.h"

namespace {

using assets::gltf_json::AccessorJson;
using assets::gltf_json::BufferJson;
using assets::gltf_json::BufferViewJson;
using assets::gltf_json::Doc;
using assets::gltf_reader::Reader;
using glb_test::Bin;
using glb_test::Bytes;

// The arguments are in a handier order than the members of AccessorJson, so that offset and
// normalized can be left out. The last member, sparse, starts false; a test that needs it sets it
// afterwards.
AccessorJson accessor(std::optional<std::uint64_t> view, std::uint32_t component, std::uint64_t count, std::string type,
                      std::uint64_t offset = 0, bool normalized = false) {
  return AccessorJson{view, offset, component, normalized, count, std::move(type), false};
}

// Declares one buffer without a URI and exactly as long as the data, so Reader::create succeeds
// and a test meets only the faults it put into its views or accessors.
Doc doc_over(const Bytes& bin, std::vector<BufferViewJson> views, std::vector<AccessorJson> accessors) {
  Doc doc;
  doc.buffers = {BufferJson{std::nullopt, bin.size()}};
  doc.buffer_views = std::move(views);
  doc.accessors = std::move(accessors);
  return doc;
}

TEST(GltfReader, DecodesInterleavedAndZeroFilledAccessors) {
  Bin bin;
  // Two vertices, each a position and a normal (stride 24).
  bin.floats({1, 2, 3, 0, 0, 1, 4, 5, 6, 0, 1, 0});
  // A view is listed as buffer, offset, length and stride. Both VEC3 accessors share one 48-byte
  // view with stride 24: positions start at bytes 0 and 24, normals at 12 and 36. The last two
  // accessors have no view and so read as zeros.
  const Doc doc = doc_over(bin.bytes(), {{0, 0, 48, 24}},
                           {accessor(0, 5126, 2, "VEC3"), accessor(0, 5126, 2, "VEC3", 12),
                            accessor(std::nullopt, 5126, 2, "VEC2"), accessor(std::nullopt, 5126, 3, "SCALAR")});
  const Reader reader = Reader::create(doc, bin.bytes()).value();
  EXPECT_EQ(reader.floats(0, 3).value(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(reader.floats(1, 3).value(), (std::vector<float>{0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(reader.floats(2, 2).value(), (std::vector<float>(4, 0.0f)));
  // Float indices without a buffer view are zeros; nothing is converted.
  EXPECT_EQ(reader.indices(doc.accessors[3]).value(), (std::vector<std::uint32_t>(3, 0)));
}

// Normalized signed values divide by the largest positive value and clamp at -1: byte 0x80 is
// -128, and -128 / 127 would fall below -1. Byte 0xC1 is -63 and gives -63 / 127. Unsigned bytes
// divide by 255, so 51 gives 0.2. Without the normalized flag the integers are only changed to
// floats.
TEST(GltfReader, ConvertsComponentTypes) {
  Bin bin;
  const auto sbytes = bin.u8s({0x80, 0x7F, 0x00, 0xC1});
  const auto ubytes = bin.u8s({255, 0, 51, 7});
  const auto ushorts = bin.u16s({65535, 0});
  const auto sshorts = bin.u16s({0x8000, 0x7FFF});
  const auto uints = bin.u32s({7, 70000});
  // One view without a stride covers all the data, and the offsets returned by Bin pick out each
  // group. Elements are then read tightly packed, so the two shorts of accessor 7 lie 2 bytes
  // apart.
  const Doc doc = doc_over(bin.bytes(), {{0, 0, bin.size(), std::nullopt}},
                           {accessor(0, 5120, 1, "VEC4", sbytes, true), accessor(0, 5120, 1, "VEC4", sbytes),
                            accessor(0, 5121, 1, "VEC4", ubytes, true), accessor(0, 5123, 1, "VEC2", ushorts, true),
                            accessor(0, 5122, 1, "VEC2", sshorts, true), accessor(0, 5125, 2, "SCALAR", uints),
                            accessor(0, 5121, 4, "SCALAR", ubytes), accessor(0, 5123, 2, "SCALAR", ushorts)});
  const Reader reader = Reader::create(doc, bin.bytes()).value();
  EXPECT_EQ(reader.floats(0, 4).value(), (std::vector<float>{-1, 1, 0, -63.0f / 127}));
  EXPECT_EQ(reader.floats(1, 4).value(), (std::vector<float>{-128, 127, 0, -63}));
  EXPECT_EQ(reader.floats(2, 4).value(), (std::vector<float>{1, 0, 0.2f, 7.0f / 255}));
  EXPECT_EQ(reader.floats(3, 2).value(), (std::vector<float>{1, 0}));
  EXPECT_EQ(reader.floats(4, 2).value(), (std::vector<float>{-1, 1}));
  // 70000 does not fit in 16 bits, so this pair shows that 32-bit indices keep their full width.
  EXPECT_EQ(reader.indices(doc.accessors[5]).value(), (std::vector<std::uint32_t>{7, 70000}));
  EXPECT_EQ(reader.indices(doc.accessors[6]).value(), (std::vector<std::uint32_t>{255, 0, 51, 7}));
  EXPECT_EQ(reader.indices(doc.accessors[7]).value(), (std::vector<std::uint32_t>{65535, 0}));
}

// Each accessor carries one fault, and its position in the list is the number used in the cases
// below. Keep the two lists in step when adding an entry.
TEST(GltfReader, RefusesAccessorsThatDoNotFit) {
  Bin bin;
  bin.floats({1, 2, 3, 4, 5, 6, 7, 8, 9});
  const Bytes& bytes = bin.bytes();  // 36 bytes
  AccessorJson sparse = accessor(0, 5126, 1, "VEC3");
  sparse.sparse = true;
  // View 2 ends at 20 + 17 = 37, one byte past the 36-byte buffer. View 4 starts at 2^64 - 1,
  // where adding its length 2 wraps to 1, so a plain sum would look as if it fits. Accessor 14
  // does the same inside a valid view: 2^64 - 1 + 4 wraps to 3.
  const Doc doc = doc_over(bytes,
                           {{0, 0, 36, 8},
                            {0, 0, 36, std::nullopt},
                            {0, 20, 17, std::nullopt},
                            {1, 0, 4, std::nullopt},
                            {0, ~std::uint64_t{0}, 2, std::nullopt}},
                           {
                               accessor(0, 5126, 1, "VEC3"),                       // 0: stride 8 under 12-byte elements
                               accessor(1, 5125, 3, "VEC3"),                       // 1
                               accessor(1, 5126, 3, "MAT4"),                       // 2
                               accessor(1, 5126, 3, "VEC3"),                       // 3
                               accessor(1, 5126, 3145729, "SCALAR"),               // 4
                               accessor(1, 5126, 3, "VEC3", 4),                    // 5: 4 + 36 > 36
                               accessor(1, 5124, 1, "SCALAR"),                     // 6
                               accessor(1, 5122, 1, "SCALAR"),                     // 7
                               accessor(1, 5126, 1, "SCALAR"),                     // 8
                               accessor(9, 5126, 1, "SCALAR"),                     // 9
                               accessor(2, 5126, 1, "SCALAR"),                     // 10: view past its buffer
                               accessor(3, 5126, 1, "SCALAR"),                     // 11: no buffer 1
                               sparse,                                             // 12
                               accessor(4, 5126, 1, "SCALAR"),                     // 13: offset overflows
                               accessor(1, 5126, 1, "SCALAR", ~std::uint64_t{0}),  // 14
                           });
  const Reader reader = Reader::create(doc, bytes).value();
  struct Case {
    std::uint64_t accessor;
    std::uint32_t components;
    // Chooses indices over floats. Accessors 7 and 8 hold signed shorts and floats, which floats
    // can read but which are refused as indices.
    bool indices;
    std::string message;
  };
  // Accessor 4 is one element over the limit and also far larger than its view; the limit is the
  // error expected. Case 15 names an accessor that does not exist, so it has to go through floats,
  // which looks the number up itself; the indices path would subscript doc.accessors with it.
  const Case cases[] = {
      {0, 3, false, "malformed glTF: byteStride smaller than an element"},
      {1, 3, false, "malformed glTF: unsigned int components in a float attribute"},
      {2, 3, false, "malformed glTF: accessor type MAT4"},
      {3, 4, false, "malformed glTF: accessor 3 is VEC3 where 4 components are needed"},
      {4, 1, false, "accessor elements: 3145729 is more than the 3145728 a model may hold"},
      {5, 3, false, "malformed glTF: accessor past the end of its bufferView"},
      {6, 1, false, "malformed glTF: componentType 5124"},
      {6, 1, true, "malformed glTF: componentType 5124"},
      {7, 1, true, "malformed glTF: accessor component unreadable"},
      {8, 1, true, "malformed glTF: accessor component unreadable"},
      {9, 1, false, "malformed glTF: bufferView index out of range"},
      {10, 1, false, "malformed glTF: bufferView past the end of its buffer"},
      {11, 1, false, "malformed glTF: buffer index out of range"},
      {12, 3, false, "not supported: sparse accessors"},
      {13, 1, false, "malformed glTF: bufferView past the end of its buffer"},
      {14, 1, false, "malformed glTF: accessor past the end of its bufferView"},
      {15, 1, false, "malformed glTF: accessor index out of range"},
  };
  for (const auto& c : cases) {
    // Stays empty when the read succeeds, and an empty optional equals no message, so an accepted
    // accessor fails the comparison.
    std::optional<std::string> message;
    if (c.indices) {
      if (auto r = reader.indices(doc.accessors[c.accessor]); !r) message = r.error().message();
    } else if (auto r = reader.floats(c.accessor, c.components); !r) {
      message = r.error().message();
    }
    EXPECT_EQ(message, c.message) << "accessor " << c.accessor;
  }
}

TEST(GltfReader, AcceptsOnlyBufferZeroOverTheBinChunk) {
  const Bytes bin(8, 0);
  Doc doc;
  // One byte more than the 8 in the chunk.
  doc.buffers = {BufferJson{std::nullopt, 9}};
  EXPECT_EQ(Reader::create(doc, bin).error().message(), "malformed glTF: buffer longer than the BIN chunk");
  doc.buffers = {BufferJson{"a.bin", 0}};
  EXPECT_EQ(Reader::create(doc, bin).error().message(), "not supported: buffers outside the .glb file");
  // A second buffer without a URI is refused even at length 0. Given a URI, as in the next step,
  // it is reported as an outside buffer instead.
  doc.buffers = {BufferJson{std::nullopt, 8}, BufferJson{std::nullopt, 0}};
  EXPECT_EQ(Reader::create(doc, bin).error().message(), "malformed glTF: only buffer 0 may use the BIN chunk");
  doc.buffers = {BufferJson{std::nullopt, 8}, BufferJson{"b.bin", 0}};
  EXPECT_EQ(Reader::create(doc, bin).error().message(), "not supported: buffers outside the .glb file");
  // No buffers and no binary data is a valid combination.
  doc.buffers.clear();
  EXPECT_TRUE(Reader::create(doc, {}));
}

}  // namespace
