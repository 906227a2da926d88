#pragma once

// Binary glTF 2.0 models (".glb": one JSON chunk and one binary chunk) read
// into an immutable Model: node hierarchy, triangle meshes, materials,
// embedded PNG images and animations, within fixed limits. The queries pose
// nodes, pick parts and clips, and measure bounds. Presentation only.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "assets/model_error.h"
#include "assets/model_parts.h"

namespace assets::model_file {

using model_error::ModelError;
using model_parts::Matrix;
using model_parts::ModelBounds;
using model_parts::ModelPart;

inline constexpr std::uint64_t kFileByteLimit = 67108864;
inline constexpr std::uint64_t kNodeLimit = 1024;
inline constexpr std::uint64_t kImageSideLimit = 4096;
inline constexpr std::uint64_t kImagePixelLimit = 33554432;
inline constexpr std::uint64_t kVertexLimit = 1048576;
inline constexpr std::uint64_t kIndexLimit = 3145728;
inline constexpr std::uint64_t kAnimationKeyLimit = 1048576;
// Positions summed over the nodes that hold a mesh, one mesh counted once per
// node: bounds and posing transform each of them, and a mesh's positions may
// cost no bytes (an accessor without a buffer view).
inline constexpr std::uint64_t kInstancedVertexLimit = 4194304;

struct Trs {
  std::array<float, 3> translation{0, 0, 0};
  std::array<float, 4> rotation{0, 0, 0, 1};
  std::array<float, 3> scale{1, 1, 1};
};

struct ModelNode {
  std::optional<std::string> name;
  std::vector<std::size_t> children;
  std::optional<std::size_t> mesh;
  std::variant<Matrix, Trs> local_transform = Trs{};
};

struct ModelPrimitive {
  std::vector<std::array<float, 3>> positions;  // all finite
  std::optional<std::vector<std::array<float, 3>>> normals;
  std::optional<std::vector<std::array<float, 2>>> texcoords;
  std::optional<std::vector<std::array<float, 4>>> colors;
  std::vector<std::uint32_t> indices;  // triangles, each index below positions.size()
  std::optional<std::size_t> material;
};

struct ModelMesh {
  std::vector<ModelPrimitive> primitives;
  std::optional<std::string> name;
};

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend };

struct ModelMaterial {
  std::array<float, 4> base_color_factor{1, 1, 1, 1};
  std::optional<std::size_t> base_color_texture;  // image indices
  std::optional<std::size_t> normal_texture;
  std::optional<std::size_t> emissive_texture;
  std::array<float, 3> emissive_factor{0, 0, 0};
  AlphaMode alpha_mode = AlphaMode::Opaque;
  float alpha_cutoff = 0.5f;
};

struct ModelImage {
  std::vector<std::uint8_t> pixels;  // RGBA of the first frame
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class AnimationPath : std::uint8_t { Translation, Rotation, Scale };
enum class Interpolation : std::uint8_t { Linear, Step };

struct AnimationChannel {
  std::size_t node = 0;
  AnimationPath path = AnimationPath::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;  // not empty, finite, never decreasing
  // One per time; translation and scale carry 0 as the fourth number.
  std::vector<std::array<float, 4>> values;

  std::array<float, 4> sample(float t) const;
};

struct ModelAnimation {
  std::optional<std::string> name;
  std::vector<AnimationChannel> channels;
  float duration = 0;  // the largest last key time, never below 0

  // The most key times of any channel; 1 below 2 keys or without channels.
  std::uint32_t frame_count() const;
  // Key time `frame` mod its key count of the channel with the most keys.
  float frame_time(std::uint32_t frame) const;
};

struct AnimationTime {
  std::size_t animation = 0;
  float time = 0;
};

struct Model {
  std::vector<ModelNode> nodes;
  std::vector<std::optional<std::size_t>> parents;  // one per node
  std::vector<std::size_t> roots;
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ModelImage> images;
  std::vector<ModelAnimation> animations;

  // The whole file; nothing partial on failure.
  static std::expected<std::shared_ptr<const Model>, ModelError> from_glb(std::span<const std::uint8_t> bytes);

  // The first node, in index order, whose name is the part.
  std::optional<std::size_t> part(const ModelPart& part) const;
  // The part's own clip, else the first generic clip (unnamed, or named for
  // no part), else none.
  std::optional<std::size_t> part_clip(const ModelPart& part) const;
  std::optional<ModelBounds> body_bounds() const;
  // In the mesh's own coordinates.
  std::optional<ModelBounds> mesh_bounds(std::size_t mesh) const;
  // Rest pose, model coordinates; child subtrees named for other parts are
  // left out.
  std::optional<ModelBounds> part_bounds(std::size_t node) const;
  // Identity for a node out of range; an animation out of range is the rest
  // pose; nodes with a matrix are never animated.
  Matrix world_matrix_at(std::size_t node, std::optional<AnimationTime> at) const;
  Matrix rest_world_matrix(std::size_t node) const { return world_matrix_at(node, std::nullopt); }
};

}  // namespace assets::model_file
