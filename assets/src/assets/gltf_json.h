#pragma once

// The records read from a binary glTF file's JSON chunk: only the members the
// model reader understands; every member may be absent and takes its empty
// value then. Numbers are 32-bit floats, indices unsigned 64-bit integers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/model_error.h"

namespace assets::gltf_json {

using model_error::ModelError;

struct AssetJson {
  std::string version;
};

struct SceneJson {
  std::vector<std::uint64_t> nodes;
};

struct NodeJson {
  std::optional<std::string> name;
  std::vector<std::uint64_t> children;
  std::optional<std::uint64_t> mesh;
  std::optional<std::uint64_t> skin;
  std::optional<std::array<float, 16>> matrix;
  std::optional<std::array<float, 3>> translation;
  std::optional<std::array<float, 4>> rotation;
  std::optional<std::array<float, 3>> scale;
};

struct PrimitiveJson {
  std::map<std::string, std::uint64_t> attributes;
  std::optional<std::uint64_t> indices;
  std::optional<std::uint64_t> material;
  std::optional<std::uint32_t> mode;
  std::size_t targets = 0;  // only the number of morph targets is read
};

struct MeshJson {
  std::vector<PrimitiveJson> primitives;
  std::optional<std::string> name;
};

struct AccessorJson {
  std::optional<std::uint64_t> buffer_view;
  std::uint64_t byte_offset = 0;
  std::uint32_t component_type = 0;
  bool normalized = false;
  std::uint64_t count = 0;
  std::string type;
  bool sparse = false;  // only the presence of "sparse" is read
};

struct BufferViewJson {
  std::uint64_t buffer = 0;
  std::uint64_t byte_offset = 0;
  std::uint64_t byte_length = 0;
  std::optional<std::uint64_t> byte_stride;
};

struct BufferJson {
  std::optional<std::string> uri;
  std::uint64_t byte_length = 0;
};

struct TextureInfoJson {
  std::uint64_t index = 0;
  std::uint32_t tex_coord = 0;
};

struct PbrJson {
  std::optional<std::array<float, 4>> base_color_factor;
  std::optional<TextureInfoJson> base_color_texture;
};

struct MaterialJson {
  std::optional<PbrJson> pbr_metallic_roughness;
  std::optional<TextureInfoJson> normal_texture;
  std::optional<TextureInfoJson> emissive_texture;
  std::optional<std::array<float, 3>> emissive_factor;
  std::optional<std::string> alpha_mode;
  std::optional<float> alpha_cutoff;
};

struct TextureJson {
  std::optional<std::uint64_t> source;
  std::optional<std::vector<std::string>> extensions;  // member names only
};

struct ImageJson {
  std::optional<std::string> uri;
  std::optional<std::uint64_t> buffer_view;
  std::optional<std::string> mime_type;
};

struct TargetJson {
  std::optional<std::uint64_t> node;
  std::string path;
};

struct ChannelJson {
  std::uint64_t sampler = 0;
  TargetJson target;
};

struct SamplerJson {
  std::uint64_t input = 0;
  std::uint64_t output = 0;
  std::optional<std::string> interpolation;
};

struct AnimationJson {
  std::optional<std::string> name;
  std::vector<ChannelJson> channels;
  std::vector<SamplerJson> samplers;
};

struct Doc {
  AssetJson asset;
  std::vector<std::string> extensions_required;
  std::optional<std::uint64_t> scene;
  std::vector<SceneJson> scenes;
  std::vector<NodeJson> nodes;
  std::vector<MeshJson> meshes;
  std::vector<AccessorJson> accessors;
  std::vector<BufferViewJson> buffer_views;
  std::vector<BufferJson> buffers;
  std::vector<MaterialJson> materials;
  std::vector<TextureJson> textures;
  std::vector<ImageJson> images;
  std::vector<AnimationJson> animations;
  std::size_t skins = 0;  // only the number of skins is read
};

// Reads exactly one JSON value (whitespace around it allowed) into a Doc; any
// failure is ModelError::Json with the reader's message.
std::expected<Doc, ModelError> read_document(std::span<const std::uint8_t> bytes);

}  // namespace assets::gltf_json
