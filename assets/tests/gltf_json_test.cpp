/*
 * Checks how JSON text becomes a Doc: defaults for absent members, rounding of numbers, refusals
 * and resource limits. Each test feeds a literal or generated string through read, which views the
 * characters as bytes for read_document. Refusals go through error_of, which also requires the
 * Json kind of error, so the tests can compare message text alone.
 */
#include "assets/gltf_json.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using assets::gltf_json::Doc;
using assets::gltf_json::read_document;
using assets::model_error::ModelError;

std::expected<Doc, ModelError> read(std::string_view json) {
  return read_document({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
}

// A document that is accepted gives the text "read", which matches no expected message, so a
// missing refusal fails the comparison instead of touching an absent error.
std::string error_of(std::string_view json) {
  auto doc = read(json);
  if (doc) return "read";
  EXPECT_TRUE(doc.error().is<ModelError::Json>());
  return doc.error().message();
}

TEST(GltfJson, AbsentMembersTakeTheirEmptyValues) {
  const Doc empty = read(" {}\n").value();
  EXPECT_EQ(empty.asset.version, "");
  EXPECT_TRUE(empty.nodes.empty());
  EXPECT_FALSE(empty.scene);
  EXPECT_EQ(empty.skins, 0u);

  // A null mesh counts as absent here, while the refusal test below shows that null is an error
  // for nodes and for a channel's target. Leaving target out altogether gives an empty one.
  const Doc doc = read(R"({"asset":{"version":"2.0","generator":"x"},"cameras":[1],"samplers":[{}],"extras":{"a":1},
    "nodes":[{"mesh":null,"name":"a"},{"mesh":4,"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]}],
    "accessors":[{"type":"VEC3","sparse":{"count":1}}],
    "animations":[{"channels":[{"sampler":1}]}],
    "textures":[{"extensions":{"KHR_texture_basisu":{"source":0}}}],
    "skins":[{},{}],"meshes":[{"primitives":[{"attributes":{"POSITION":3},"targets":[{},{}]}]}]})")
                      .value();
  EXPECT_EQ(doc.asset.version, "2.0");
  ASSERT_EQ(doc.nodes.size(), 2u);
  EXPECT_FALSE(doc.nodes[0].mesh);
  EXPECT_EQ(doc.nodes[0].name, "a");
  EXPECT_EQ(doc.nodes[1].mesh, 4u);
  // Entry 12 is the first of the last four numbers, 5,6,7,1, so the sixteen values keep their
  // order in the text.
  EXPECT_EQ((*doc.nodes[1].matrix)[12], 5.0f);
  EXPECT_EQ(doc.accessors[0].count, 0u);
  EXPECT_TRUE(doc.accessors[0].sparse);
  EXPECT_FALSE(doc.accessors[0].buffer_view);
  const auto& target = doc.animations[0].channels[0].target;
  EXPECT_FALSE(target.node);
  EXPECT_EQ(target.path, "");
  EXPECT_EQ(doc.animations[0].channels[0].sampler, 1u);
  EXPECT_EQ(*doc.textures[0].extensions, std::vector<std::string>{"KHR_texture_basisu"});
  // Skins and morph targets are kept only as counts: two empty objects give 2.
  EXPECT_EQ(doc.skins, 2u);
  EXPECT_EQ(doc.meshes[0].primitives[0].targets, 2u);
  EXPECT_EQ(doc.meshes[0].primitives[0].attributes.at("POSITION"), 3u);
}

// 1e300 is beyond the range of a float and becomes an infinity with its sign, not an error.
// 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216.
TEST(GltfJson, NumbersBecomeSingleFloats) {
  const Doc doc = read(R"({"nodes":[{"translation":[0.1, 1e300, -1e300],"scale":[3, -2, 16777217]}]})").value();
  const auto t = *doc.nodes[0].translation;
  EXPECT_EQ(t[0], 0.1f);
  EXPECT_EQ(t[1], std::numeric_limits<float>::infinity());
  EXPECT_EQ(t[2], -std::numeric_limits<float>::infinity());
  EXPECT_EQ((*doc.nodes[0].scale)[2], 16777216.0f);
}

// The expected texts are fragments, searched for anywhere after the common prefix. 4294967296 is
// 2^32, one more than a u32 can hold, and the matrix has 15 numbers where 16 are needed.
TEST(GltfJson, RefusesWhatDoesNotFit) {
  struct Case {
    std::string_view json;
    std::string_view contains;
  };
  const Case cases[] = {
      {R"({"nodes":[{"mesh":-1}]})", "expected u64"},
      {R"({"nodes":[{"mesh":1.5}]})", "expected u64"},
      {R"({"nodes":[],"nodes":[]})", "duplicate field `nodes`"},
      {R"({"nodes":[{"name":"a","name":"b"}]})", "duplicate field `name`"},
      {R"({"nodes":[{"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0]}]})", "invalid length 15"},
      {R"({"nodes":[7]})", "struct NodeJson"},
      {R"([])", "struct Doc"},
      {R"({"asset":"2.0"})", "struct AssetJson"},
      {R"({"animations":[{"channels":[{"target":null}]}]})", "struct TargetJson"},
      {R"({"materials":[{"pbrMetallicRoughness":[]}]})", "struct PbrJson"},
      {R"({"meshes":[{"primitives":[{"mode":4294967296}]}]})", "expected u32"},
      {R"({"accessors":[{"normalized":1}]})", "expected a boolean"},
      {R"({"nodes":null})", "expected a sequence"},
      {R"({} {})", "parse error"},
      {R"({"asset":)", "parse error"},
  };
  for (const auto& c : cases) {
    const std::string message = error_of(c.json);
    EXPECT_TRUE(message.starts_with("glTF JSON is not readable: ")) << message;
    EXPECT_NE(message.find(c.contains), std::string::npos) << c.json << " gave " << message;
  }
}

TEST(GltfJson, CraftedDocumentsCostTimeAndMemoryInProportion) {
  // Many objects in one array read in one pass (the callback parser took
  // seconds here, rescanning its container after each object); deep nesting
  // and a document of more values than any model needs are refused as read.
  std::string objects = R"({"nodes":[)";
  for (int i = 0; i < 300'000; ++i) objects += i == 0 ? "{}" : ",{}";
  objects += "]}";
  const auto many = read(objects);
  ASSERT_TRUE(many) << many.error().message();
  EXPECT_EQ(many->nodes.size(), 300'000u);

  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The surrounding object counts as a container too: 1 + 1023 is exactly the allowed 1024, and
  // one more array is refused.
  EXPECT_EQ(read(R"({"skins":)" + nested(1023) + "}")->skins, 1u);
  EXPECT_EQ(error_of(R"({"skins":)" + nested(1024) + "}"),
            "glTF JSON is not readable: JSON nests more than 1024 containers deep");
  // These brackets are never closed, yet the depth error is expected and not a parse error, so
  // reading has to stop at the limit.
  EXPECT_EQ(error_of(std::string(30'000'000, '[')),
            "glTF JSON is not readable: JSON nests more than 1024 containers deep");

  std::string arrays = "[[]";
  // With the first one this makes 1048577 inner arrays, past the limit even before the outer array
  // is counted.
  for (int i = 0; i < 1'048'576; ++i) arrays += ",[]";
  arrays += "]";
  EXPECT_EQ(error_of(arrays), "glTF JSON is not readable: JSON document has more than 1048576 values");
}

}  // namespace
