#include "assets/model_file.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "assets/gltf_json.h"
#include "assets/gltf_reader.h"
#include "assets/picture_file.h"
#include "assets/picture_frames.h"
#include "util/error.h"
#include "util/read_helpers.h"

namespace assets::model_file {
namespace {

using gltf_json::Doc;
using gltf_reader::Reader;
using model_error::malformed;

template <class T>
using Result = std::expected<T, ModelError>;

constexpr std::array<std::uint8_t, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

bool tag_is(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
  return bytes.size() >= at + tag.size() && std::memcmp(bytes.data() + at, tag.data(), tag.size()) == 0;
}

struct Chunks {
  std::span<const std::uint8_t> json;
  std::span<const std::uint8_t> bin;
};

Result<Chunks> split_chunks(std::span<const std::uint8_t> bytes) {
  using util::read_helpers::read_u32_le;
  if (bytes.size() > kFileByteLimit) {
    return std::unexpected(ModelError::TooMany{"file bytes", bytes.size(), kFileByteLimit});
  }
  if (!tag_is(bytes, 0, "glTF")) return std::unexpected(ModelError::NotGlb{});
  if (bytes.size() < 8) return std::unexpected(malformed("truncated header"));
  const std::uint32_t version = *read_u32_le(bytes, 4);
  if (version != 2) return std::unexpected(ModelError::Version{std::to_string(version)});
  if (bytes.size() < 12) return std::unexpected(malformed("truncated header"));
  const std::uint64_t declared = *read_u32_le(bytes, 8);
  if (declared > bytes.size()) return std::unexpected(malformed("header length past the end of the file"));
  if (declared < 13) return std::unexpected(malformed("no JSON chunk"));
  std::optional<std::span<const std::uint8_t>> json;
  std::span<const std::uint8_t> bin;
  std::uint64_t at = 12;
  while (at < declared) {
    if (declared - at < 8) return std::unexpected(malformed("truncated chunk header"));
    const std::uint64_t length = *read_u32_le(bytes, static_cast<std::size_t>(at));
    const std::size_t data = static_cast<std::size_t>(at + 8);
    if (length > declared - at - 8) return std::unexpected(malformed("chunk past the end of the file"));
    const auto chunk = bytes.subspan(data, static_cast<std::size_t>(length));
    if (tag_is(bytes, data - 4, "JSON")) {
      if (!json) json = chunk;
    } else if (!json) {
      return std::unexpected(malformed("first chunk is not JSON"));
    } else if (tag_is(bytes, data - 4, std::string_view("BIN\0", 4))) {
      if (bin.empty()) bin = chunk;
    }
    at = data + length;
  }
  // declared ≥ 13 guarantees one chunk header, and the first chunk is JSON.
  return Chunks{*json, bin};
}

Result<void> check_document(const Doc& doc) {
  const std::string& version = doc.asset.version;
  if (version.size() < 2 || !version.starts_with("2.")) return std::unexpected(ModelError::Version{version});
  for (const std::string& name : doc.extensions_required) {
    if (name == "KHR_mesh_quantization") continue;
    if (name == "KHR_texture_basisu") return std::unexpected(ModelError::Basisu{});
    if (name == "EXT_meshopt_compression" || name == "KHR_meshopt_compression") {
      return std::unexpected(ModelError::Meshopt{});
    }
    if (name == "KHR_draco_mesh_compression") return std::unexpected(ModelError::Draco{});
    return std::unexpected(ModelError::RequiredExtension{name});
  }
  if (doc.skins > 0) return std::unexpected(ModelError::Skins{});
  for (const auto& node : doc.nodes) {
    if (node.skin) return std::unexpected(ModelError::Skins{});
  }
  if (doc.nodes.size() > kNodeLimit) return std::unexpected(ModelError::TooMany{"nodes", doc.nodes.size(), kNodeLimit});
  return {};
}

Result<std::vector<ModelImage>> read_images(const Doc& doc, const Reader& reader) {
  std::vector<ModelImage> images;
  std::uint64_t pixels = 0;
  for (const auto& image : doc.images) {
    if (image.mime_type && *image.mime_type == "image/ktx2") return std::unexpected(ModelError::Basisu{});
    if (image.uri) return std::unexpected(ModelError::Unsupported{"images outside the .glb file"});
    if (!image.buffer_view) return std::unexpected(malformed("image with neither uri nor bufferView"));
    TILMARK_TRY(auto view, reader.view(*image.buffer_view));
    const auto bytes = view.bytes;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kPngSignature.data(), 8) != 0) {
      return std::unexpected(ModelError::Unsupported{"images that are not PNG"});
    }
    auto header = picture_file::PictureHeader::read(bytes);
    if (!header) return std::unexpected(ModelError::Image{std::move(header.error())});
    const std::uint64_t side = std::max(header->width, header->height);
    if (side > kImageSideLimit) return std::unexpected(ModelError::TooMany{"image side", side, kImageSideLimit});
    // At most 4096 × 4096 × (2^32 − 1) per image: no 64-bit overflow.
    pixels += static_cast<std::uint64_t>(header->width) * header->height * header->frames;
    if (pixels > kImagePixelLimit)
      return std::unexpected(ModelError::TooMany{"image pixels", pixels, kImagePixelLimit});
    auto frames = picture_frames::PictureFrames::decode(bytes);
    if (!frames) return std::unexpected(ModelError::Image{std::move(frames.error())});
    if (frames->frames.empty()) {
      return std::unexpected(ModelError::Image{picture_file::PictureError(picture_file::PictureError::NoFrames{})});
    }
    images.push_back(ModelImage{std::move(frames->frames.front()), frames->width, frames->height});
  }
  return images;
}

Result<std::optional<std::size_t>> texture_image(const Doc& doc,
                                                 const std::optional<gltf_json::TextureInfoJson>& info) {
  if (!info) return std::nullopt;
  if (info->tex_coord != 0) {
    return std::unexpected(ModelError::Unsupported{"textures sampled with a TEXCOORD other than 0"});
  }
  if (info->index >= doc.textures.size()) return std::unexpected(malformed("texture index out of range"));
  const auto& texture = doc.textures[static_cast<std::size_t>(info->index)];
  if (!texture.source) {
    if (texture.extensions) {
      for (const auto& name : *texture.extensions) {
        if (name == "KHR_texture_basisu") return std::unexpected(ModelError::Basisu{});
      }
    }
    return std::unexpected(malformed("texture with no source image"));
  }
  if (*texture.source >= doc.images.size()) return std::unexpected(malformed("image index out of range"));
  return static_cast<std::size_t>(*texture.source);
}

Result<std::vector<ModelMaterial>> read_materials(const Doc& doc) {
  std::vector<ModelMaterial> materials;
  for (const auto& m : doc.materials) {
    ModelMaterial out;
    if (m.alpha_mode && *m.alpha_mode != "OPAQUE") {
      if (*m.alpha_mode == "MASK") {
        out.alpha_mode = AlphaMode::Mask;
      } else if (*m.alpha_mode == "BLEND") {
        out.alpha_mode = AlphaMode::Blend;
      } else {
        return std::unexpected(malformed(fmt::format("alphaMode {}", *m.alpha_mode)));
      }
    }
    std::optional<gltf_json::TextureInfoJson> base_texture;
    if (m.pbr_metallic_roughness) {
      if (m.pbr_metallic_roughness->base_color_factor)
        out.base_color_factor = *m.pbr_metallic_roughness->base_color_factor;
      base_texture = m.pbr_metallic_roughness->base_color_texture;
    }
    TILMARK_TRY(auto base, texture_image(doc, base_texture));
    TILMARK_TRY(auto normal, texture_image(doc, m.normal_texture));
    TILMARK_TRY(auto emissive, texture_image(doc, m.emissive_texture));
    out.base_color_texture = base;
    out.normal_texture = normal;
    out.emissive_texture = emissive;
    if (m.emissive_factor) out.emissive_factor = *m.emissive_factor;
    if (m.alpha_cutoff) out.alpha_cutoff = *m.alpha_cutoff;
    materials.push_back(out);
  }
  return materials;
}

template <std::size_t N>
std::vector<std::array<float, N>> group(const std::vector<float>& flat) {
  std::vector<std::array<float, N>> out(flat.size() / N);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (std::size_t j = 0; j < N; ++j) out[i][j] = flat[N * i + j];
  }
  return out;
}

Result<void> same_count(std::size_t count, std::size_t positions, std::string_view name) {
  if (count != positions) return std::unexpected(malformed(fmt::format("{} count differs from POSITION", name)));
  return {};
}

struct MeshTotals {
  std::uint64_t vertices = 0;
  std::uint64_t indices = 0;
};

Result<ModelPrimitive> read_primitive(const Doc& doc, const Reader& reader, const gltf_json::PrimitiveJson& p,
                                      MeshTotals& totals) {
  if (p.targets > 0) return std::unexpected(ModelError::MorphTargets{});
  if (p.mode && *p.mode != 4) {
    return std::unexpected(ModelError::Unsupported{fmt::format("primitive mode {} (only triangle lists)", *p.mode)});
  }
  const auto attribute = [&](const char* name) -> std::optional<std::uint64_t> {
    const auto it = p.attributes.find(name);
    return it == p.attributes.end() ? std::nullopt : std::optional(it->second);
  };
  ModelPrimitive out;
  const auto position = attribute("POSITION");
  if (!position) return std::unexpected(malformed("primitive without POSITION"));
  TILMARK_TRY(auto positions, reader.floats(*position, 3));
  for (float v : positions) {
    if (!std::isfinite(v)) return std::unexpected(malformed("non-finite POSITION"));
  }
  out.positions = group<3>(positions);
  const std::size_t vertices = out.positions.size();
  totals.vertices += vertices;
  if (totals.vertices > kVertexLimit) {
    return std::unexpected(ModelError::TooMany{"vertices", totals.vertices, kVertexLimit});
  }
  if (const auto normal = attribute("NORMAL")) {
    TILMARK_TRY(auto normals, reader.floats(*normal, 3));
    TILMARK_TRY_VOID(same_count(normals.size() / 3, vertices, "NORMAL"));
    out.normals = group<3>(normals);
  }
  if (const auto texcoord = attribute("TEXCOORD_0")) {
    TILMARK_TRY(auto texcoords, reader.floats(*texcoord, 2));
    TILMARK_TRY_VOID(same_count(texcoords.size() / 2, vertices, "TEXCOORD_0"));
    out.texcoords = group<2>(texcoords);
  }
  if (const auto color = attribute("COLOR_0")) {
    const bool rgb = *color < doc.accessors.size() && doc.accessors[static_cast<std::size_t>(*color)].type == "VEC3";
    TILMARK_TRY(auto colors, reader.floats(*color, rgb ? 3 : 4));
    const std::size_t count = colors.size() / (rgb ? 3 : 4);
    TILMARK_TRY_VOID(same_count(count, vertices, "COLOR_0"));
    if (rgb) {
      std::vector<std::array<float, 4>> rgba(count);
      for (std::size_t i = 0; i < count; ++i) rgba[i] = {colors[3 * i], colors[3 * i + 1], colors[3 * i + 2], 1.0f};
      out.colors = std::move(rgba);
    } else {
      out.colors = group<4>(colors);
    }
  }
  if (p.indices) {
    TILMARK_TRY(auto accessor, reader.accessor(*p.indices, 1));
    if (accessor->normalized) return std::unexpected(malformed("normalized indices"));
    TILMARK_TRY(auto indices, reader.indices(*accessor));
    out.indices = std::move(indices);
  } else {
    out.indices.resize(vertices);
    for (std::size_t i = 0; i < vertices; ++i) out.indices[i] = static_cast<std::uint32_t>(i);
  }
  if (out.indices.size() % 3 != 0) return std::unexpected(malformed("index count not a multiple of 3"));
  for (std::uint32_t index : out.indices) {
    if (index >= vertices) return std::unexpected(malformed("vertex index out of range"));
  }
  totals.indices += out.indices.size();
  if (totals.indices > kIndexLimit) return std::unexpected(ModelError::TooMany{"indices", totals.indices, kIndexLimit});
  if (p.material) {
    if (*p.material >= doc.materials.size()) return std::unexpected(malformed("material index out of range"));
    out.material = static_cast<std::size_t>(*p.material);
  }
  return out;
}

Result<std::vector<ModelMesh>> read_meshes(const Doc& doc, const Reader& reader) {
  std::vector<ModelMesh> meshes;
  MeshTotals totals;
  for (const auto& mesh : doc.meshes) {
    ModelMesh out;
    out.name = mesh.name;
    for (const auto& primitive : mesh.primitives) {
      TILMARK_TRY(auto read, read_primitive(doc, reader, primitive, totals));
      out.primitives.push_back(std::move(read));
    }
    meshes.push_back(std::move(out));
  }
  return meshes;
}

struct Nodes {
  std::vector<ModelNode> nodes;
  std::vector<std::optional<std::size_t>> parents;
  std::vector<std::size_t> roots;
};

Result<Nodes> read_nodes(const Doc& doc) {
  const std::size_t count = doc.nodes.size();
  Nodes out;
  out.parents.assign(count, std::nullopt);
  for (std::size_t j = 0; j < count; ++j) {
    const auto& node = doc.nodes[j];
    ModelNode n;
    n.name = node.name;
    for (std::uint64_t c : node.children) {
      if (c >= count) return std::unexpected(malformed("child node index out of range"));
      if (c == j || out.parents[static_cast<std::size_t>(c)]) {
        return std::unexpected(malformed("node that is its own child or has two parents"));
      }
      out.parents[static_cast<std::size_t>(c)] = j;
      n.children.push_back(static_cast<std::size_t>(c));
    }
    if (node.mesh) {
      if (*node.mesh >= doc.meshes.size()) return std::unexpected(malformed("mesh index out of range"));
      n.mesh = static_cast<std::size_t>(*node.mesh);
    }
    if (node.matrix) {
      n.local_transform = *node.matrix;
    } else {
      Trs trs;
      if (node.translation) trs.translation = *node.translation;
      if (node.rotation) trs.rotation = *node.rotation;
      if (node.scale) trs.scale = *node.scale;
      n.local_transform = trs;
    }
    out.nodes.push_back(std::move(n));
  }
  // Each node has at most one parent, so a chain longer than the node count
  // is a cycle. At most 1024 × 1024 steps.
  for (std::size_t j = 0; j < count; ++j) {
    std::optional<std::size_t> at = out.parents[j];
    std::size_t steps = 0;
    while (at) {
      if (++steps > count) return std::unexpected(malformed("node cycle"));
      at = out.parents[*at];
    }
  }
  if (!doc.scenes.empty()) {
    const std::uint64_t scene = doc.scene.value_or(0);
    if (scene >= doc.scenes.size()) return std::unexpected(malformed("scene index out of range"));
    for (std::uint64_t root : doc.scenes[static_cast<std::size_t>(scene)].nodes) {
      if (root >= count || out.parents[static_cast<std::size_t>(root)]) {
        return std::unexpected(malformed("scene root out of range or not top-level"));
      }
      out.roots.push_back(static_cast<std::size_t>(root));
    }
  } else {
    for (std::size_t j = 0; j < count; ++j) {
      if (!out.parents[j]) out.roots.push_back(j);
    }
  }
  return out;
}

Result<void> check_instances(const std::vector<ModelNode>& nodes, const std::vector<ModelMesh>& meshes) {
  std::vector<std::uint64_t> mesh_vertices(meshes.size(), 0);
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    for (const auto& primitive : meshes[m].primitives) mesh_vertices[m] += primitive.positions.size();
  }
  std::uint64_t total = 0;  // at most 1024 nodes × 1048576 vertices
  for (const auto& node : nodes) {
    if (node.mesh) total += mesh_vertices[*node.mesh];
  }
  if (total > kInstancedVertexLimit) {
    return std::unexpected(ModelError::TooMany{"instanced vertices", total, kInstancedVertexLimit});
  }
  return {};
}

Result<std::vector<ModelAnimation>> read_animations(const Doc& doc, const Reader& reader) {
  std::vector<ModelAnimation> animations;
  std::uint64_t keys = 0;
  for (const auto& animation : doc.animations) {
    ModelAnimation out;
    out.name = animation.name;
    for (const auto& channel : animation.channels) {
      AnimationChannel c;
      std::uint32_t components = 3;
      const std::string& path = channel.target.path;
      if (path == "translation") {
        c.path = AnimationPath::Translation;
      } else if (path == "rotation") {
        c.path = AnimationPath::Rotation;
        components = 4;
      } else if (path == "scale") {
        c.path = AnimationPath::Scale;
      } else if (path == "weights") {
        return std::unexpected(ModelError::MorphTargets{});
      } else {
        return std::unexpected(malformed(fmt::format("animation path {}", path)));
      }
      if (!channel.target.node) continue;
      if (*channel.target.node >= doc.nodes.size()) {
        return std::unexpected(malformed("animated node index out of range"));
      }
      c.node = static_cast<std::size_t>(*channel.target.node);
      if (channel.sampler >= animation.samplers.size()) {
        return std::unexpected(malformed("animation sampler index out of range"));
      }
      const auto& sampler = animation.samplers[static_cast<std::size_t>(channel.sampler)];
      if (sampler.interpolation && *sampler.interpolation != "LINEAR") {
        if (*sampler.interpolation != "STEP") {
          return std::unexpected(ModelError::Unsupported{fmt::format("{} interpolation", *sampler.interpolation)});
        }
        c.interpolation = Interpolation::Step;
      }
      TILMARK_TRY(auto times, reader.floats(sampler.input, 1));
      bool ordered = !times.empty();
      for (std::size_t i = 0; ordered && i < times.size(); ++i) {
        ordered = std::isfinite(times[i]) && (i == 0 || times[i] >= times[i - 1]);
      }
      if (!ordered) return std::unexpected(malformed("animation times empty, non-finite or decreasing"));
      TILMARK_TRY(auto values, reader.floats(sampler.output, components));
      const std::size_t count = values.size() / components;
      if (count != times.size()) return std::unexpected(malformed("animation output count differs from input"));
      c.values.assign(count, {0, 0, 0, 0});
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < components; ++j) c.values[i][j] = values[components * i + j];
      }
      keys += times.size();
      if (keys > kAnimationKeyLimit) {
        return std::unexpected(ModelError::TooMany{"animation keys", keys, kAnimationKeyLimit});
      }
      c.times = std::move(times);
      out.duration = std::max(out.duration, c.times.back());
      out.channels.push_back(std::move(c));
    }
    animations.push_back(std::move(out));
  }
  return animations;
}

}  // namespace

std::expected<std::shared_ptr<const Model>, ModelError> Model::from_glb(std::span<const std::uint8_t> bytes) {
  TILMARK_TRY(auto chunks, split_chunks(bytes));
  TILMARK_TRY(auto doc, gltf_json::read_document(chunks.json));
  TILMARK_TRY_VOID(check_document(doc));
  TILMARK_TRY(auto reader, Reader::create(doc, chunks.bin));
  TILMARK_TRY(auto images, read_images(doc, reader));
  TILMARK_TRY(auto materials, read_materials(doc));
  TILMARK_TRY(auto meshes, read_meshes(doc, reader));
  TILMARK_TRY(auto nodes, read_nodes(doc));
  TILMARK_TRY_VOID(check_instances(nodes.nodes, meshes));
  TILMARK_TRY(auto animations, read_animations(doc, reader));
  auto model = std::make_shared<Model>();
  model->nodes = std::move(nodes.nodes);
  model->parents = std::move(nodes.parents);
  model->roots = std::move(nodes.roots);
  model->meshes = std::move(meshes);
  model->materials = std::move(materials);
  model->images = std::move(images);
  model->animations = std::move(animations);
  return std::shared_ptr<const Model>(std::move(model));
}

}  // namespace assets::model_file
