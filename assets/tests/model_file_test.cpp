/*
 * Feeds hand-built .glb bytes to Model::from_glb and checks either the model or the exact error
 * text. over_bin wraps the shared accessors and bytes of fixture in a document, primitive puts one
 * mesh primitive into over_bin, and with_picture uses a single picture as the binary data instead.
 * read_error turns both outcomes into one string, so tables of broken inputs can be checked in a
 * loop. Accessor numbers in the tables refer to the list above Fixture, and reordering the
 * accessors changes what those tests check.
 */
#include "assets/model_file.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glb_test_writer.h"
#include "picture_fixtures.h"

namespace {

using assets::model_error::ModelError;
using assets::model_file::AlphaMode;
using assets::model_file::AnimationPath;
using assets::model_file::Interpolation;
using assets::model_file::Model;
using assets::model_file::Trs;
using glb_test::Bin;
using glb_test::Bytes;

// Success becomes the word "read", so a case that should pass can sit in the same table as cases
// that should fail.
std::string read_error(const Bytes& bytes) {
  auto model = Model::from_glb(bytes);
  return model ? std::string("read") : model.error().message();
}

// One BIN chunk and its accessors shared by the model tests:
//  0 positions (0,0,0) (2,0,0) (0,3,0)   1 u16 indices 0 1 2
//  2 times 0 1 1 2                       3 translations (1,2,3) (4,5,6) (7,8,9) (10,11,12)
//  4 times 0 2 1                         5 the positions read as VEC3 colours
//  6 the positions read as VEC2          7 four zero positions (no buffer view)
//  8 normalised u16 indices 0 1 2        9 u16 indices 0 1 3
// 10 two normals                        11 positions with an infinity
// 12 rotations, four quaternions        13 times 0 1 (one per rotation pair)
struct Fixture {
  Bytes bin;
  std::string json;  // the "accessors", "bufferViews" and "buffers" members
};

const Fixture& fixture() {
  // Built once on first use and shared by reference, since no test changes it.
  static const Fixture f = [] {
    Bin bin;
    struct View {
      std::size_t offset;
      std::size_t length;
    };
    std::vector<View> views;
    // The length is everything appended since the given offset, so each view must be added right
    // after its data and before the next append.
    const auto add = [&](std::size_t at) { views.push_back({at, bin.size() - at}); };
    add(bin.floats({0, 0, 0, 2, 0, 0, 0, 3, 0}));
    add(bin.u16s({0, 1, 2}));
    add(bin.floats({0, 1, 1, 2}));
    add(bin.floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The times go 0, 2, 1 on purpose, for the test that refuses decreasing times.
    add(bin.floats({0, 2, 1}));
    add(bin.u16s({0, 1, 3}));
    add(bin.floats({0, 0, 0, 1, std::numeric_limits<float>::infinity(), 0, 0, 0, 0}));
    add(bin.floats({0, 0, 0, 1, 0, 0, 1, 0}));
    std::string json = R"("bufferViews":[)";
    for (std::size_t i = 0; i < views.size(); ++i) {
      json += (i ? "," : "") + std::string(R"({"byteOffset":)") + std::to_string(views[i].offset) +
              R"(,"byteLength":)" + std::to_string(views[i].length) + "}";
    }
    // Accessor and view numbers drift apart after accessor 4, because several accessors share a
    // view. Accessor 9 reads view 5, 11 reads view 6, 12 reads view 7, and 13 reads the first two
    // values of view 2. Accessor 6 reads the positions two floats at a time, which gives (0,0),
    // (0,2) and (0,0).
    json += R"(],"buffers":[{"byteLength":)" + std::to_string(bin.size()) + R"(}],"accessors":[
      {"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
      {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},
      {"bufferView":2,"componentType":5126,"count":4,"type":"SCALAR"},
      {"bufferView":3,"componentType":5126,"count":4,"type":"VEC3"},
      {"bufferView":4,"componentType":5126,"count":3,"type":"SCALAR"},
      {"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
      {"bufferView":0,"componentType":5126,"count":3,"type":"VEC2"},
      {"componentType":5126,"count":4,"type":"VEC3"},
      {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR","normalized":true},
      {"bufferView":5,"componentType":5123,"count":3,"type":"SCALAR"},
      {"bufferView":0,"componentType":5126,"count":2,"type":"VEC3"},
      {"bufferView":6,"componentType":5126,"count":3,"type":"VEC3"},
      {"bufferView":7,"componentType":5126,"count":2,"type":"VEC4"},
      {"bufferView":2,"componentType":5126,"count":2,"type":"SCALAR"}])";
    return Fixture{bin.bytes(), json};
  }();
  return f;
}

// A model over the shared BIN chunk with the given document members.
Bytes over_bin(const std::string& members, const std::string& version = R"("2.0")") {
  // The comma is added just when there are further members, because JSON allows none before the
  // closing brace. The version is passed as JSON text with its own quotes.
  return glb_test::glb(
      R"({"asset":{"version":)" + version + "}," + fixture().json + (members.empty() ? "" : "," + members) + "}",
      fixture().bin);
}

// One mesh with one primitive, given its members.
Bytes primitive(const std::string& members, const std::string& more = "") {
  return over_bin(R"("meshes":[{"primitives":[{)" + members + "}]}]" + (more.empty() ? "" : "," + more));
}

TEST(ModelFile, ReadsATriangle) {
  const auto model = Model::from_glb(glb_test::triangle()).value();
  ASSERT_EQ(model->nodes.size(), 1u);
  EXPECT_EQ(model->nodes[0].name, "Body");
  EXPECT_EQ(model->nodes[0].mesh, 0u);
  const auto& trs = std::get<Trs>(model->nodes[0].local_transform);
  // Quaternions are kept in x, y, z, w order, so this value means no rotation.
  EXPECT_EQ(trs.rotation, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(trs.scale, (std::array<float, 3>{1, 1, 1}));
  // An empty parent marks a top-level node.
  EXPECT_EQ(model->parents, (std::vector<std::optional<std::size_t>>{std::nullopt}));
  EXPECT_EQ(model->roots, (std::vector<std::size_t>{0}));
  ASSERT_EQ(model->meshes.size(), 1u);
  EXPECT_EQ(model->meshes[0].name, "hull");
  const auto& p = model->meshes[0].primitives.at(0);
  EXPECT_EQ(p.positions, (std::vector<std::array<float, 3>>{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}));
  EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_FALSE(p.normals);
  EXPECT_FALSE(p.material);
}

TEST(ModelFile, RefusesBrokenContainers) {
  const Bytes json = glb_test::json_chunk(R"({"asset":{"version":"2.0"}})");
  const Bytes bin = glb_test::bin_chunk({1, 2, 3, 4});
  Bytes trailing = glb_test::container({json});
  trailing.insert(trailing.end(), 3, 0);
  // Byte 8 is the low byte of the total length. Raising it brings the three added zeros inside the
  // declared file, where they are too few for the 8 bytes of a chunk header. Setting one byte is
  // enough while the file is shorter than 256 bytes.
  trailing[8] = static_cast<std::uint8_t>(trailing.size());
  Bytes past = glb_test::container({json});
  // Byte 12 is the low byte of the first chunk's length, right after the 12-byte file header.
  past[12] += 4;  // the JSON chunk claims four bytes more than there are
  Bytes long_header = glb_test::container({json});
  // The header now promises one byte more than the file has.
  long_header[8] += 1;
  struct Case {
    Bytes bytes;
    std::string message;
  };
  // The first four bytes are judged before the length, so three bytes are no .glb file at all
  // while the four correct ones alone are a truncated header. The JSON chunk must come first:
  // neither a BIN chunk nor a chunk of unknown type may stand before it.
  const Case cases[] = {
      {{'g', 'l', 'T'}, "not a binary glTF (.glb) file"},
      {{'g', 'l', 'T', 'X', 2, 0, 0, 0}, "not a binary glTF (.glb) file"},
      {{'g', 'l', 'T', 'F'}, "malformed glTF: truncated header"},
      {glb_test::container({json}, 1), "glTF version 1 is not 2"},
      {{'g', 'l', 'T', 'F', 2, 0, 0, 0, 12}, "malformed glTF: truncated header"},
      {long_header, "malformed glTF: header length past the end of the file"},
      {glb_test::container({}), "malformed glTF: no JSON chunk"},
      {glb_test::container({bin, json}), "malformed glTF: first chunk is not JSON"},
      {glb_test::container({glb_test::chunk("XTRA", {}), json}), "malformed glTF: first chunk is not JSON"},
      {trailing, "malformed glTF: truncated chunk header"},
      {past, "malformed glTF: chunk past the end of the file"},
      {glb_test::container({glb_test::json_chunk("{,}")}), ""},
  };
  for (const auto& c : cases) {
    const std::string message = read_error(c.bytes);
    // An empty expected message marks the case whose text ends in details from the JSON parser.
    // Just its beginning is compared.
    if (c.message.empty()) {
      EXPECT_TRUE(message.starts_with("glTF JSON is not readable: ")) << message;
    } else {
      EXPECT_EQ(message, c.message);
    }
  }
  // Later JSON chunks and chunks of other types are ignored; so are bytes
  // past the declared length.
  Bytes extra = glb_test::container({json, glb_test::chunk("XTRA", {9}), glb_test::json_chunk("[")});
  extra.push_back(0xFF);
  EXPECT_EQ(read_error(extra), "read");
}

TEST(ModelFile, CapsTheFileSize) {
  Bytes file = glb_test::triangle();
  // The added bytes lie past the declared length and are ignored, so a file of exactly 67,108,864
  // bytes still reads. The cap counts the whole file, not the declared length, which is why one
  // more byte is refused.
  file.resize(assets::model_file::kFileByteLimit, 0xEE);
  EXPECT_EQ(read_error(file), "read");
  file.push_back(0);
  EXPECT_EQ(read_error(file), "file bytes: 67108865 is more than the 67108864 a model may hold");
}

TEST(ModelFile, UsesTheFirstNonEmptyBinChunk) {
  // The triangle's own chunks, with an empty BIN chunk before its BIN chunk.
  const Bytes file = glb_test::triangle();
  // The JSON chunk ends after the 12-byte file header, its own 8-byte header and its data. Two
  // bytes of the length field are enough for data under 65,536 bytes.
  const std::size_t json_end = 12 + 8 + (file[12] | file[13] << 8);
  const Bytes json(file.begin() + 12, file.begin() + static_cast<std::ptrdiff_t>(json_end));
  const Bytes bin(file.begin() + static_cast<std::ptrdiff_t>(json_end), file.end());
  const auto model =
      Model::from_glb(glb_test::container({json, glb_test::bin_chunk({}), bin, glb_test::bin_chunk({9, 9, 9, 9})}));
  ASSERT_TRUE(model) << model.error().message();
  EXPECT_EQ(model.value()->meshes[0].primitives[0].positions[2], (std::array<float, 3>{0, 3, 0}));
}

TEST(ModelFile, ChecksVersionExtensionsAndSkins) {
  struct Case {
    std::string json;
    std::string message;
  };
  const std::string nodes1025 = [] {
    // One node stands in the opening text and the loop adds 1,024 more, one above the limit.
    std::string s = R"({"asset":{"version":"2.0"},"nodes":[{})";
    for (int i = 1; i < 1025; ++i) s += ",{}";
    return s + "]}";
  }();
  // The version needs a minor part: 2.1 is accepted and a bare 2 is not. A missing version prints
  // as nothing, which leaves two spaces in the message. Just the required extensions are judged,
  // so Draco under extensionsUsed does no harm. Both meshopt names give the same message. Where
  // two required extensions are unsupported, the one listed first is reported.
  const Case cases[] = {
      {R"({})", "glTF version  is not 2"},
      {R"({"asset":{"version":"2"}})", "glTF version 2 is not 2"},
      {R"({"asset":{"version":"3.0"}})", "glTF version 3.0 is not 2"},
      {R"({"asset":{"version":"2.1"},"extensionsRequired":["KHR_mesh_quantization"],
           "extensionsUsed":["KHR_draco_mesh_compression"]})",
       "read"},
      {R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_mesh_quantization","KHR_texture_basisu"]})",
       "KTX2/Basis textures (KHR_texture_basisu) are not supported"},
      {R"({"asset":{"version":"2.0"},"extensionsRequired":["EXT_meshopt_compression"]})",
       "meshopt compression (EXT_meshopt_compression) is not supported"},
      {R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_meshopt_compression"]})",
       "meshopt compression (EXT_meshopt_compression) is not supported"},
      {R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_draco_mesh_compression"]})",
       "Draco mesh compression (KHR_draco_mesh_compression) is not supported"},
      {R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_lights_punctual","KHR_draco_mesh_compression"]})",
       "required extension KHR_lights_punctual is not supported"},
      {R"({"asset":{"version":"2.0"},"skins":[{"joints":[0]}]})", "skins are not supported"},
      {R"({"asset":{"version":"2.0"},"nodes":[{"skin":0}]})", "skins are not supported"},
      {nodes1025, "nodes: 1025 is more than the 1024 a model may hold"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(glb_test::glb(c.json)), c.message) << c.json;
}

TEST(ModelFile, ReadsPrimitiveAttributes) {
  const auto model = Model::from_glb(primitive(R"("attributes":{"POSITION":0,"NORMAL":0,"TEXCOORD_0":6,"COLOR_0":5},
      "indices":1,"material":0)",
                                               R"("materials":[{}])"))
                         .value();
  const auto& p = model->meshes[0].primitives[0];
  // The normals are the positions read again. The length of 2 shows that they are kept as stored
  // and not scaled to unit length.
  EXPECT_EQ(p.normals->at(1), (std::array<float, 3>{2, 0, 0}));
  EXPECT_EQ(p.texcoords->at(1), (std::array<float, 2>{0, 2}));
  // A colour with three components gets an alpha of 1.
  EXPECT_EQ(p.colors->at(2), (std::array<float, 4>{0, 3, 0, 1}));
  EXPECT_EQ(p.material, 0u);
  // Accessor 12 has the four components that a colour may have but two elements against three
  // positions, so the count is what fails.
  EXPECT_EQ(read_error(primitive(R"("attributes":{"POSITION":0,"COLOR_0":12})")),
            "malformed glTF: COLOR_0 count differs from POSITION");
  // Without indices the vertices are taken in order.
  const auto plain = Model::from_glb(primitive(R"("attributes":{"POSITION":0},"mode":4)")).value();
  EXPECT_EQ(plain->meshes[0].primitives[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(ModelFile, RefusesBrokenPrimitives) {
  struct Case {
    std::string members;
    std::string message;
  };
  // Each case breaks one rule and leaves the rest intact. Accessor 7 has four vertices and there
  // are no indices, so they make no whole number of triangles. Accessor 9 holds index 3 where the
  // three vertices end at 2. Accessor 2 holds floats, which cannot serve as indices. Accessor 8
  // holds valid numbers and is refused for its normalized flag alone.
  const Case cases[] = {
      {R"("attributes":{"POSITION":0},"mode":0)", "not supported: primitive mode 0 (only triangle lists)"},
      {R"("attributes":{"POSITION":0},"targets":[{}])", "morph targets are not supported"},
      {R"("attributes":{"NORMAL":0})", "malformed glTF: primitive without POSITION"},
      {R"("attributes":{"POSITION":7})", "malformed glTF: index count not a multiple of 3"},
      {R"("attributes":{"POSITION":11})", "malformed glTF: non-finite POSITION"},
      {R"("attributes":{"POSITION":0,"NORMAL":10})", "malformed glTF: NORMAL count differs from POSITION"},
      {R"("attributes":{"POSITION":0,"TEXCOORD_0":0})",
       "malformed glTF: accessor 0 is VEC3 where 2 components are needed"},
      {R"("attributes":{"POSITION":0,"COLOR_0":6})",
       "malformed glTF: accessor 6 is VEC2 where 4 components are needed"},
      {R"("attributes":{"POSITION":0,"COLOR_0":99})", "malformed glTF: accessor index out of range"},
      {R"("attributes":{"POSITION":0},"indices":8)", "malformed glTF: normalized indices"},
      {R"("attributes":{"POSITION":0},"indices":9)", "malformed glTF: vertex index out of range"},
      {R"("attributes":{"POSITION":0},"indices":2)", "malformed glTF: accessor component unreadable"},
      {R"("attributes":{"POSITION":0},"material":0)", "malformed glTF: material index out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(primitive(c.members)), c.message) << c.members;
}

// Bounds and posing transform every position of every node's mesh, so the
// positions summed over nodes are capped too: 1023 nodes of a 4098-vertex
// zero mesh pass, 1024 do not.
TEST(ModelFile, CapsInstancedVertices) {
  const auto nodes = [](int count) {
    // The accessor has no buffer view, so its positions are zeros and the file needs no BIN chunk.
    // 4,098 is 3 times 1,366, so the vertices pass as whole triangles.
    std::string json = R"({"asset":{"version":"2.0"},"accessors":[{"componentType":5126,"count":4098,"type":"VEC3"}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[)";
    for (int i = 0; i < count; ++i) json += i ? R"(,{"mesh":0})" : R"({"mesh":0})";
    return glb_test::glb(json + "]}");
  };
  // 1,023 times 4,098 is 4,192,254 and stays below the cap of 4,194,304.
  EXPECT_EQ(read_error(nodes(1023)), "read");
  // 1,024 nodes are still allowed as such, so the refusal comes from the product, 4,196,352.
  EXPECT_EQ(read_error(nodes(1024)), "instanced vertices: 4196352 is more than the 4194304 a model may hold");
}

TEST(ModelFile, ReadsAndChecksTheNodeHierarchy) {
  const auto model = Model::from_glb(over_bin(R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
      "nodes":[{"name":"a","children":[2]},{"matrix":[2,0,0,0,0,2,0,0,0,0,2,0,1,2,3,1],"translation":[9,9,9]},
               {"mesh":0,"translation":[1,2,3],"rotation":[0,0,1,0],"scale":[2,2,2]}])"))
                         .value();
  // Parents are worked out from the children lists: node 0 names node 2, so entry 2 holds 0.
  EXPECT_EQ(model->parents, (std::vector<std::optional<std::size_t>>{std::nullopt, std::nullopt, 0}));
  // There is no scene in this document, so the roots are the nodes without a parent, in index
  // order.
  EXPECT_EQ(model->roots, (std::vector<std::size_t>{0, 1}));
  // Node 1 has both a matrix and a translation, and the matrix wins. Element 12 is the x offset of
  // a column-major matrix: 1 from the matrix, not 9 from the translation.
  EXPECT_EQ(std::get<assets::model_parts::Matrix>(model->nodes[1].local_transform)[12], 1.0f);
  const auto& trs = std::get<Trs>(model->nodes[2].local_transform);
  EXPECT_EQ(trs.translation, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(trs.rotation, (std::array<float, 4>{0, 0, 1, 0}));

  // A default scene index without scenes takes the parentless nodes.
  const auto scene_less = Model::from_glb(over_bin(R"("scene":3,"nodes":[{},{"children":[0]}])")).value();
  EXPECT_EQ(scene_less->roots, (std::vector<std::size_t>{1}));
  // With scenes present the chosen scene decides. Node 0 has no parent either, but it is not a
  // root here because scene 1 does not list it.
  const auto scene = Model::from_glb(over_bin(R"("scene":1,"scenes":[{},{"nodes":[1]}],"nodes":[{},{}])")).value();
  EXPECT_EQ(scene->roots, (std::vector<std::size_t>{1}));

  struct Case {
    std::string members;
    std::string message;
  };
  // In the case with four nodes, nodes 1, 2 and 3 form a ring beside a normal root. Each has
  // exactly one parent, so the parent check passes and the cycle has to be found separately. A
  // scene index out of range is an error as soon as there are scenes, unlike above. A scene may
  // not list a node that is another node's child.
  const Case cases[] = {
      {R"("nodes":[{"children":[1]}])", "malformed glTF: child node index out of range"},
      {R"("nodes":[{"children":[0]}])", "malformed glTF: node that is its own child or has two parents"},
      {R"("nodes":[{"children":[2]},{"children":[2]},{}])",
       "malformed glTF: node that is its own child or has two parents"},
      {R"("nodes":[{"children":[1]},{"children":[0]}])", "malformed glTF: node cycle"},
      {R"("nodes":[{},{"children":[2]},{"children":[3]},{"children":[1]}])", "malformed glTF: node cycle"},
      {R"("nodes":[{"mesh":0}])", "malformed glTF: mesh index out of range"},
      {R"("scene":2,"scenes":[{},{}])", "malformed glTF: scene index out of range"},
      {R"("scenes":[{"nodes":[1]}],"nodes":[{"children":[1]},{}])",
       "malformed glTF: scene root out of range or not top-level"},
      {R"("scenes":[{"nodes":[2]}],"nodes":[{},{}])", "malformed glTF: scene root out of range or not top-level"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(over_bin(c.members)), c.message) << c.members;
}

// A document whose BIN chunk holds one picture in view 0.
Bytes with_picture(const Bytes& picture, const std::string& members) {
  // The picture's length is written twice, for the view and for the buffer, and the picture itself
  // becomes the BIN chunk.
  return glb_test::glb(R"({"asset":{"version":"2.0"},"bufferViews":[{"byteLength":)" + std::to_string(picture.size()) +
                           R"(}],"buffers":[{"byteLength":)" + std::to_string(picture.size()) + "}]," + members + "}",
                       picture);
}

TEST(ModelFile, ReadsEmbeddedPicturesAndMaterials) {
  using namespace picture_fixtures;
  // Two RGBA pixels of four bytes each. The second has partial alpha, so a reader that dropped or
  // multiplied alpha would not give the same bytes back.
  const Bytes pixels = {10, 20, 30, 255, 40, 50, 60, 128};
  const Bytes png = png_file(PngLayout{.width = 2, .height = 1}, pixels);
  const auto model = Model::from_glb(with_picture(png, R"("images":[{"bufferView":0,"mimeType":"image/png"}],
      "textures":[{"source":0}],
      "materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.5,1,1,1],"baseColorTexture":{"index":0}},
                    "normalTexture":{"index":0},"emissiveFactor":[1,0,0],"alphaMode":"MASK","alphaCutoff":0.25},
                   {"alphaMode":"BLEND","pbrMetallicRoughness":{}}])"))
                         .value();
  ASSERT_EQ(model->images.size(), 1u);
  EXPECT_EQ(model->images[0].pixels, pixels);
  EXPECT_EQ(model->images[0].width, 2u);
  EXPECT_EQ(model->images[0].height, 1u);
  const auto& m = model->materials[0];
  EXPECT_EQ(m.base_color_factor, (std::array<float, 4>{0.5f, 1, 1, 1}));
  EXPECT_EQ(m.base_color_texture, 0u);
  EXPECT_EQ(m.normal_texture, 0u);
  // A texture that the material does not mention stays empty instead of falling back to texture 0.
  EXPECT_FALSE(m.emissive_texture);
  EXPECT_EQ(m.emissive_factor, (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(m.alpha_mode, AlphaMode::Mask);
  EXPECT_EQ(m.alpha_cutoff, 0.25f);
  // The second material gives an alpha mode and an empty colour group, so the white factor and the
  // cutoff of 0.5 are defaults.
  const auto& defaults = model->materials[1];
  EXPECT_EQ(defaults.alpha_mode, AlphaMode::Blend);
  EXPECT_EQ(defaults.base_color_factor, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(defaults.alpha_cutoff, 0.5f);

  // One pixel over the allowed side length, in a single grey row that keeps the test data small.
  const Bytes wide = png_file(PngLayout{.width = 4097, .height = 1, .color_type = 0}, Bytes(4097, 0));
  // One 4096 × 1 row declared as 8193 frames: 33558528 pixels.
  const Bytes many = apng_file(PngLayout{.width = 4096, .height = 1, .color_type = 0}, 8193, Bytes(4096, 0), true,
                               {ApngFrame{.width = 4096, .height = 1}});
  // A declared count of zero frames takes up no pixels, so the size limits do not catch it and it
  // needs an error of its own.
  const Bytes no_frames = apng_file(PngLayout{.width = 1, .height = 1, .color_type = 0}, 0, Bytes(1, 0), true,
                                    {ApngFrame{.width = 1, .height = 1}});
  struct Case {
    Bytes picture;
    std::string members;
    std::string message;
  };
  // Some inputs break more than one rule and so pin the order of the checks. An outside KTX2 image
  // is reported as KTX2 before it is reported as outside the file. A texture coordinate set other
  // than 0 is refused before the missing source is noticed. Alpha modes are compared with their
  // exact letter case, so "mask" is refused. The source index 0 is out of range because that
  // document has no images.
  const Case cases[] = {
      {png, R"("images":[{"uri":"a.ktx2","mimeType":"image/ktx2"}])",
       "KTX2/Basis textures (KHR_texture_basisu) are not supported"},
      {png, R"("images":[{"uri":"a.png"}])", "not supported: images outside the .glb file"},
      {png, R"("images":[{"mimeType":"image/png"}])", "malformed glTF: image with neither uri nor bufferView"},
      {webp_lossless(1, 1, Bytes(4, 0)), R"("images":[{"bufferView":0}])", "not supported: images that are not PNG"},
      {wide, R"("images":[{"bufferView":0}])", "image side: 4097 is more than the 4096 a model may hold"},
      {many, R"("images":[{"bufferView":0}])", "image pixels: 33558528 is more than the 33554432 a model may hold"},
      {no_frames, R"("images":[{"bufferView":0}])", "embedded image: an APNG with no frames"},
      {png, R"("images":[{"bufferView":1}])", "malformed glTF: bufferView index out of range"},
      {png, R"("materials":[{"alphaMode":"mask"}])", "malformed glTF: alphaMode mask"},
      {png, R"("textures":[{}],"materials":[{"normalTexture":{"index":0,"texCoord":1}}])",
       "not supported: textures sampled with a TEXCOORD other than 0"},
      {png, R"("textures":[{}],"materials":[{"emissiveTexture":{"index":1}}])",
       "malformed glTF: texture index out of range"},
      {png, R"("textures":[{"extensions":{"KHR_texture_basisu":{}}}],"materials":[{"normalTexture":{"index":0}}])",
       "KTX2/Basis textures (KHR_texture_basisu) are not supported"},
      {png, R"("textures":[{}],"materials":[{"normalTexture":{"index":0}}])",
       "malformed glTF: texture with no source image"},
      {png, R"("textures":[{"source":0}],"materials":[{"normalTexture":{"index":0}}])",
       "malformed glTF: image index out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(with_picture(c.picture, c.members)), c.message) << c.members;
}

TEST(ModelFile, ReadsAnimations) {
  // The first animation has three channels and the third has no target node. The second animation
  // has one channel, with no target node and a sampler index that does not exist.
  const auto model = Model::from_glb(over_bin(R"("nodes":[{"name":"turret"}],"animations":[
      {"name":"turret","samplers":[{"input":2,"output":3},{"input":13,"output":12,"interpolation":"STEP"}],
       "channels":[{"sampler":0,"target":{"node":0,"path":"translation"}},
                   {"sampler":1,"target":{"node":0,"path":"rotation"}},
                   {"sampler":0,"target":{"path":"scale"}}]},
      {"samplers":[{"input":2,"output":3}],"channels":[{"sampler":5,"target":{"path":"translation"}}]}])"))
                         .value();
  ASSERT_EQ(model->animations.size(), 2u);
  const auto& a = model->animations[0];
  EXPECT_EQ(a.name, "turret");
  // The duration is the latest time over the kept channels: the translation ends at 2 and the
  // rotation at 1.
  EXPECT_EQ(a.duration, 2.0f);
  ASSERT_EQ(a.channels.size(), 2u);
  EXPECT_EQ(a.channels[0].path, AnimationPath::Translation);
  // Linear is the default, since the first sampler names no interpolation.
  EXPECT_EQ(a.channels[0].interpolation, Interpolation::Linear);
  // Equal neighbouring times are allowed and both are kept, so a value can jump at time 1.
  EXPECT_EQ(a.channels[0].times, (std::vector<float>{0, 1, 1, 2}));
  // All values are stored with four components. A translation has three, so the last one is filled
  // with 0.
  EXPECT_EQ(a.channels[0].values[3], (std::array<float, 4>{10, 11, 12, 0}));
  EXPECT_EQ(a.channels[1].path, AnimationPath::Rotation);
  EXPECT_EQ(a.channels[1].interpolation, Interpolation::Step);
  EXPECT_EQ(a.channels[1].values[1], (std::array<float, 4>{0, 0, 1, 0}));
  // Channels without a target node are left out, even with a bad sampler.
  EXPECT_TRUE(model->animations[1].channels.empty());
  // With no channel kept there is no time to take, and the duration is 0.
  EXPECT_EQ(model->animations[1].duration, 0.0f);

  struct Case {
    std::string animation;
    std::string message;
  };
  // A channel that names no sampler uses sampler 0. The path is checked before a missing node lets
  // a channel be left out, so an empty channel fails with an empty path at the end of the message.
  // Accessor 2 holds four times and accessor 0 three values, so their counts differ. A rotation
  // needs four components and accessor 3 has three.
  const Case cases[] = {
      {R"("samplers":[{"input":2,"output":3}],"channels":[{"target":{"node":0,"path":"weights"}}])",
       "morph targets are not supported"},
      {R"("samplers":[{"input":2,"output":3}],"channels":[{}])", "malformed glTF: animation path "},
      {R"("samplers":[{"input":2,"output":3}],"channels":[{"target":{"node":1,"path":"scale"}}])",
       "malformed glTF: animated node index out of range"},
      {R"("samplers":[{"input":2,"output":3}],"channels":[{"sampler":1,"target":{"node":0,"path":"scale"}}])",
       "malformed glTF: animation sampler index out of range"},
      {R"("samplers":[{"input":2,"output":3,"interpolation":"CUBICSPLINE"}],
          "channels":[{"target":{"node":0,"path":"scale"}}])",
       "not supported: CUBICSPLINE interpolation"},
      {R"("samplers":[{"input":4,"output":0}],"channels":[{"target":{"node":0,"path":"scale"}}])",
       "malformed glTF: animation times empty, non-finite or decreasing"},
      {R"("samplers":[{"input":2,"output":0}],"channels":[{"target":{"node":0,"path":"scale"}}])",
       "malformed glTF: animation output count differs from input"},
      {R"("samplers":[{"input":2,"output":3}],"channels":[{"target":{"node":0,"path":"rotation"}}])",
       "malformed glTF: accessor 3 is VEC3 where 4 components are needed"},
  };
  for (const auto& c : cases) {
    // The document has a single node, which puts node 1 in the table out of range.
    EXPECT_EQ(read_error(over_bin(R"("nodes":[{}],"animations":[{)" + c.animation + "}]")), c.message) << c.animation;
  }
}

// Seeds for the glb fuzz target (assets/fuzz/corpus/glb_fuzz): they must
// read, and with TILMARK_GLB_SEED_DIR set they are written there.
TEST(ModelFile, FuzzSeedsReadAndCanBeWritten) {
  using namespace picture_fixtures;
  const Bytes png = png_file(PngLayout{.width = 2, .height = 1}, {10, 20, 30, 255, 40, 50, 60, 128});
  // Each seed reaches a different part of the reader: a plain triangle, all vertex attributes with
  // a node hierarchy, animations of both interpolations, and an embedded picture used by a
  // material.
  const std::vector<std::pair<std::string, Bytes>> seeds = {
      {"triangle.glb", glb_test::triangle()},
      {"attributes.glb", primitive(R"("attributes":{"POSITION":0,"NORMAL":0,"TEXCOORD_0":6,"COLOR_0":5},
          "indices":1,"material":0)",
                                   R"("materials":[{"alphaMode":"BLEND"}],
          "nodes":[{"name":"body","mesh":0,"children":[1]},{"name":"turret","mesh":0,"translation":[0,1,0]}])")},
      {"animated.glb", over_bin(R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
          "nodes":[{"name":"body","mesh":0,"children":[1]},{"name":"barrel","mesh":0,"rotation":[0,0,0,1]}],
          "animations":[{"name":"barrel","samplers":[{"input":2,"output":3},{"input":13,"output":12,"interpolation":"STEP"}],
            "channels":[{"sampler":0,"target":{"node":1,"path":"translation"}},
                        {"sampler":1,"target":{"node":1,"path":"rotation"}}]}])")},
      {"picture.glb", with_picture(png, R"("images":[{"bufferView":0}],"textures":[{"source":0}],
          "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}])")},
  };
  // This check runs with or without the environment variable, so a change that makes a seed
  // unreadable fails in an ordinary test run.
  for (const auto& [name, bytes] : seeds) EXPECT_EQ(read_error(bytes), "read") << name;
  if (const char* dir = std::getenv("TILMARK_GLB_SEED_DIR")) {
    const auto folder = std::filesystem::path(dir) / "glb_fuzz";
    // Succeeds when the folder is already there, so the seeds can be written again over the old
    // ones.
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
      // Binary mode is needed because the bytes can contain values that a text stream would change
      // on some platforms.
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
}

}  // namespace
