/*
 * Checks how a model's named parts are recognised, animated, posed and measured. Small builders
 * make clips, channels and triangles in memory, and posed() joins them into one four-node model
 * that the posing and bounds tests share. The tests climb from single pieces to whole models:
 * names and clip choice, key sampling, rotation and matrix arithmetic, then world matrices and
 * boxes.
 */
#include "assets/model_parts.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/model_file.h"

namespace {

using assets::model_file::AnimationChannel;
using assets::model_file::AnimationPath;
using assets::model_file::AnimationTime;
using assets::model_file::Interpolation;
using assets::model_file::Model;
using assets::model_file::ModelAnimation;
using assets::model_file::ModelMesh;
using assets::model_file::ModelNode;
using assets::model_file::ModelPrimitive;
using assets::model_file::Trs;
using assets::model_parts::kIdentity;
using assets::model_parts::Matrix;
using assets::model_parts::ModelBounds;
using assets::model_parts::ModelPart;
using assets::model_parts::mul_matrix;
using assets::model_parts::slerp;
using assets::model_parts::trs_matrix;

// Sine and cosine of 45 degrees. Quaternions are stored x, y, z, w, so {0, 0, kHalfRoot2,
// kHalfRoot2} is a quarter turn about z.
constexpr float kHalfRoot2 = 0.70710678f;

// Applies a column-major matrix to a point.
std::array<float, 3> apply(const Matrix& m, std::array<float, 3> p) {
  // Elements 12 to 14 hold the translation. The bottom row is left out, so this suits affine
  // matrices but not projections.
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

void expect_near(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << "component " << i;
}

TEST(ModelParts, NamesParts) {
  struct Case {
    std::string name;
    std::optional<ModelPart> part;
  };
  // Case is ignored, a missing number means 0 and leading zeros drop out. The number must fit 32
  // bits: 4294967295 is the largest taken, and one more gives no part instead of wrapping to
  // turret 0.
  const Case cases[] = {
      {"Body", ModelPart::body()},
      {"SHADOW", ModelPart::shadow()},
      {"Turret", ModelPart::turret(0)},
      {"TURRET0", ModelPart::turret(0)},
      {"turret00", ModelPart::turret(0)},
      {"turret12", ModelPart::turret(12)},
      {"Barrel4294967295", ModelPart::barrel(4294967295u)},
      {"barrel", ModelPart::barrel(0)},
      {"turret_1", std::nullopt},
      {"turret 1", std::nullopt},
      {"turret+1", std::nullopt},
      {"turret4294967296", std::nullopt},
      {"bod", std::nullopt},
      {"bodies", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ModelPart::from_name(c.name), c.part) << c.name;
  EXPECT_NE(ModelPart::turret(1), ModelPart::turret(2));
  EXPECT_NE(ModelPart::turret(1), ModelPart::barrel(1));
}

ModelAnimation named(std::optional<std::string> name) { return ModelAnimation{std::move(name), {}, 0}; }

TEST(ModelParts, PicksPartsAndClips) {
  Model model;
  model.nodes = {ModelNode{"hull", {}, {}, Trs{}}, ModelNode{"turret01", {}, {}, Trs{}},
                 ModelNode{"Turret1", {}, {}, Trs{}}};
  // Both "turret01" and "Turret1" read as turret 1, so the first in node order, index 1, must win.
  EXPECT_EQ(model.part(ModelPart::turret(1)), 1u);
  EXPECT_EQ(model.part(ModelPart::body()), std::nullopt);
  EXPECT_EQ(model.part_clip(ModelPart::turret(1)), std::nullopt);

  // A clip named for the part wins even when a general one stands before it: index 2 over "idle"
  // at 1.
  model.animations = {named("turret0"), named("idle"), named("turret1")};
  EXPECT_EQ(model.part_clip(ModelPart::turret(1)), 2u);
  // Without a clip of its own, the part takes one that names no part, and an unnamed clip counts
  // too. Another part's clip is not borrowed.
  model.animations = {named("turret0"), named("idle")};
  EXPECT_EQ(model.part_clip(ModelPart::turret(1)), 1u);
  model.animations = {named("turret0"), named(std::nullopt)};
  EXPECT_EQ(model.part_clip(ModelPart::turret(1)), 1u);
  model.animations = {named("turret0")};
  EXPECT_EQ(model.part_clip(ModelPart::turret(1)), std::nullopt);
}

AnimationChannel channel(std::vector<float> times, std::vector<std::array<float, 4>> values,
                         Interpolation interpolation = Interpolation::Linear,
                         AnimationPath path = AnimationPath::Translation, std::size_t node = 0) {
  return AnimationChannel{node, path, interpolation, std::move(times), std::move(values)};
}

TEST(ModelParts, CountsFramesAndTheirTimes) {
  // A clip without channels still has one frame, so wrapping a frame number by the count has no
  // zero divisor.
  EXPECT_EQ(ModelAnimation{}.frame_count(), 1u);
  EXPECT_EQ(ModelAnimation{}.frame_time(3), 0.0f);
  ModelAnimation single;
  single.channels = {channel({0}, {{}}), channel({5}, {{}})};
  EXPECT_EQ(single.frame_count(), 1u);
  ModelAnimation a;
  // The longest channel sets the count. The two 8-key channels differ in their times to show which
  // one is used: frame 7 is 3.5 in the first but would be 7 in the second.
  a.channels = {channel({0, 1, 2, 3, 4}, std::vector<std::array<float, 4>>(5)),
                channel({0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f}, std::vector<std::array<float, 4>>(8)),
                channel({0, 1, 2, 3, 4, 5, 6, 7}, std::vector<std::array<float, 4>>(8))};
  EXPECT_EQ(a.frame_count(), 8u);
  EXPECT_EQ(a.frame_time(9), 0.5f);  // 9 mod 8 = 1 in the first 8-key channel
  EXPECT_EQ(a.frame_time(7), 3.5f);
}

TEST(ModelParts, SamplesChannels) {
  const std::vector<std::array<float, 4>> values = {{0, 0, 0, 0}, {4, 8, 0, 0}};
  const auto linear = channel({0, 1}, values);
  const auto step = channel({0, 1}, values, Interpolation::Step);
  EXPECT_EQ(linear.sample(0.25f), (std::array<float, 4>{1, 2, 0, 0}));
  EXPECT_EQ(step.sample(0.25f), values[0]);
  EXPECT_EQ(linear.sample(1), values[1]);
  // Times outside the keys clamp to the nearest end. NaN has no place in the order and gives the
  // first value; a channel without keys gives zeros.
  EXPECT_EQ(linear.sample(7), values[1]);
  EXPECT_EQ(linear.sample(-1), values[0]);
  EXPECT_EQ(linear.sample(std::numeric_limits<float>::quiet_NaN()), values[0]);
  EXPECT_EQ(channel({}, {}).sample(1), (std::array<float, 4>{}));
  // Equal neighbours: t = 1 falls between keys 2 and 3 with fraction 0.
  const auto repeated = channel({0, 1, 1, 2}, {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
  EXPECT_EQ(repeated.sample(1), (std::array<float, 4>{2, 0, 0, 0}));
  EXPECT_EQ(repeated.sample(1.5f), (std::array<float, 4>{2.5f, 0, 0, 0}));
  // Fewer values than times: the first value.
  EXPECT_EQ(channel({0, 1, 2}, {{5, 0, 0, 0}, {6, 0, 0, 0}}).sample(1.5f), (std::array<float, 4>{5, 0, 0, 0}));
  // Rotations interpolate along the sphere: half of a quarter turn about z.
  const auto turn =
      channel({0, 2}, {{0, 0, 0, 1}, {0, 0, kHalfRoot2, kHalfRoot2}}, Interpolation::Linear, AnimationPath::Rotation);
  // Time 1 is halfway, so z and w are the sine and cosine of 22.5 degrees. Averaging the
  // components without normalising would give about 0.354 and 0.854.
  const auto half = turn.sample(1);
  EXPECT_NEAR(half[2], 0.38268343f, 1e-6f);
  EXPECT_NEAR(half[3], 0.92387953f, 1e-6f);
}

TEST(ModelParts, Slerps) {
  // Length 2 comes out as length 1, and opposite signs count as the same rotation; without that
  // the two would cancel halfway.
  const auto same = slerp({0, 0, 0, 2}, {0, 0, 0, -2}, 0.5f);
  EXPECT_EQ(same, (assets::model_parts::Quaternion{0, 0, 0, 1}));
  // A zero quaternion has no length to divide by; a NaN result would fail here, as NaN equals
  // nothing.
  EXPECT_EQ(slerp({0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f), (assets::model_parts::Quaternion{0, 0, 0, 0}));
  // The shorter arc: b and -b give the same result.
  const auto a = slerp({0, 0, 0, 1}, {0, 0, kHalfRoot2, kHalfRoot2}, 0.5f);
  const auto b = slerp({0, 0, 0, 1}, {0, 0, -kHalfRoot2, -kHalfRoot2}, 0.5f);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f);
}

TEST(ModelParts, BuildsAndMultipliesMatrices) {
  const Matrix m = trs_matrix({1, 2, 3}, {0, 0, kHalfRoot2, kHalfRoot2}, {2, 2, 2});
  expect_near(apply(m, {1, 0, 0}), {1, 4, 3});  // x turns to y, doubled, moved
  expect_near(apply(m, {0, 1, 0}), {-1, 2, 3});
  // The rotation is used unnormalised: a quaternion of length 2 scales too.
  expect_near(apply(trs_matrix({0, 0, 0}, {0, 0, 0, 2}, {1, 1, 1}), {1, 0, 0}), {1, 0, 0});
  // With z = w = 1 the x column holds 1 - 2zz = -1 and 2zw = 2; normalising first would give {0,
  // 1, 0}.
  expect_near(apply(trs_matrix({0, 0, 0}, {0, 0, 1, 1}, {1, 1, 1}), {1, 0, 0}), {-1, 2, 0});

  const Matrix move = trs_matrix({1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1});
  const Matrix grow = trs_matrix({0, 0, 0}, {0, 0, 0, 1}, {2, 2, 2});
  // The right factor acts first: {1, 1, 1} grows to {2, 2, 2}, then moves to {3, 2, 2}. Swapped,
  // it moves to {2, 1, 1}, then grows to {4, 2, 2}.
  expect_near(apply(mul_matrix(move, grow), {1, 1, 1}), {3, 2, 2});
  expect_near(apply(mul_matrix(grow, move), {1, 1, 1}), {4, 2, 2});
  EXPECT_EQ(mul_matrix(kIdentity, move), move);
}

ModelPrimitive triangle(float x, float y, float z) {
  ModelPrimitive p;
  p.positions = {{x, y, z}, {x + 2, y, z}, {x, y + 3, z}};
  p.indices = {0, 1, 2};
  return p;
}

// Node 0 "body" (moved by 1 in x) holds mesh 0; its child 1 "turret" holds
// mesh 1 far away; its unnamed child 2 holds mesh 2 and is moved in y; node
// 3 has a matrix (moves by 100 in z) and sits under node 2.
Model posed() {
  Model model;
  model.meshes = {ModelMesh{{triangle(0, 0, 0)}, {}}, ModelMesh{{triangle(50, 50, 50)}, {}},
                  ModelMesh{{triangle(0, 0, 1)}, {}}, ModelMesh{{}, {}}};
  Trs body;
  body.translation = {1, 0, 0};
  Trs moved;
  moved.translation = {0, 5, 0};
  Matrix lifted = kIdentity;
  lifted[14] = 100;
  // Child 9 of node 2 lies past the four nodes, so a walk down the children has to skip it.
  model.nodes = {ModelNode{"body", {1, 2}, 0, body}, ModelNode{"turret", {}, 1, Trs{}},
                 ModelNode{std::nullopt, {3, 9}, 2, moved}, ModelNode{"lamp", {}, 3, lifted}};
  // Filled by hand and must agree with the children lists above: world matrices depend on a node's
  // parents, while part bounds enter its children.
  model.parents = {std::nullopt, 0, 0, 2};
  model.roots = {0};
  ModelAnimation clip;
  // Keyed values replace the rest pose: at 0.25 node 2 has the translation {1, 2, 0}, not {1, 7,
  // 0}.
  clip.channels = {channel({0, 1}, {{0, 0, 0, 0}, {4, 8, 0, 0}}, Interpolation::Linear, AnimationPath::Translation, 2),
                   channel({0, 1}, {{7, 7, 7, 0}, {7, 7, 7, 0}}, Interpolation::Linear, AnimationPath::Translation, 3),
                   channel({0, 1}, {{3, 3, 3, 0}, {3, 3, 3, 0}}, Interpolation::Step, AnimationPath::Scale, 2)};
  model.animations = {clip};
  return model;
}

TEST(ModelParts, PosesNodes) {
  const Model model = posed();
  expect_near(apply(model.rest_world_matrix(2), {0, 0, 0}), {1, 5, 0});
  expect_near(apply(model.rest_world_matrix(3), {0, 0, 0}), {1, 5, 100});
  // At t = 0.25 node 2 moves to (1, 2, 0) and is scaled by 3; the matrix node
  // 3 ignores its channel but follows its parent.
  const AnimationTime at{0, 0.25f};
  expect_near(apply(model.world_matrix_at(2, at), {1, 0, 0}), {2 + 3, 2, 0});
  // The parent's scale also stretches the child's offset, so the z of 100 becomes 300.
  expect_near(apply(model.world_matrix_at(3, at), {0, 0, 0}), {2, 2, 300});
  // A missing node gives the identity, and a missing clip, as in the next check, gives the rest
  // pose.
  EXPECT_EQ(model.world_matrix_at(4, at), kIdentity);
  EXPECT_EQ(model.world_matrix_at(2, AnimationTime{1, 0.25f}), model.rest_world_matrix(2));
}

TEST(ModelParts, MeasuresBounds) {
  const Model model = posed();
  EXPECT_EQ(model.mesh_bounds(1), (ModelBounds{{50, 50, 50}, {52, 53, 50}}));
  EXPECT_EQ(model.mesh_bounds(3), std::nullopt);
  EXPECT_EQ(model.mesh_bounds(4), std::nullopt);
  // The body and its unnamed child (moved to y 5, z 1), whose child "lamp"
  // (no part name, an empty mesh) is entered too; the turret is not.
  const ModelBounds body{{1, 0, 0}, {3, 8, 1}};
  // The body's triangle spans {1, 0, 0} to {3, 3, 0} and the child's {1, 5, 1} to {3, 8, 1};
  // together they make this box. Entering the turret would push the maximum to {53, 53, 50}.
  EXPECT_EQ(model.part_bounds(0), body);
  EXPECT_EQ(model.body_bounds(), body);
  EXPECT_EQ(model.part_bounds(1), (ModelBounds{{51, 50, 50}, {53, 53, 50}}));  // under the body
  EXPECT_EQ(model.part_bounds(7), std::nullopt);
  EXPECT_EQ(Model{}.body_bounds(), std::nullopt);

  // A hand-made model whose parents and children loop still ends: the walks
  // stop after node-count nodes.
  Model loop;
  loop.meshes = {ModelMesh{{triangle(0, 0, 0)}, {}}};
  loop.nodes = {ModelNode{"body", {1}, 0, Trs{}}, ModelNode{std::nullopt, {0, 5}, 0, Trs{}}};
  loop.parents = {1, 0};
  // Default transforms put both nodes in the same place, so the box is that of one triangle
  // however often the loop is walked.
  EXPECT_EQ(loop.part_bounds(0), (ModelBounds{{0, 0, 0}, {2, 3, 0}}));
  EXPECT_EQ(loop.rest_world_matrix(1), kIdentity);

  assets::model_parts::BoundsBuilder box;
  box.add({0, 0, 0});
  // A NaN coordinate is left out by itself: x stays 0 to 0, while y and z of the same point still
  // widen the box.
  box.add({std::numeric_limits<float>::quiet_NaN(), 2, -1});
  EXPECT_EQ(box.result(), (ModelBounds{{0, 0, -1}, {0, 2, 0}}));
}

}  // namespace
