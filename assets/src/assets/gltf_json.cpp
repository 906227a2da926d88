/*
 * Turns JSON text into a Doc of typed records. read_document parses the text under depth and value
 * limits, then read_doc walks the tree with one small reader per record type. The readers share
 * one shape, a Json value in and a typed value out, so take, take_optional and read_list can
 * combine them freely. A reader that meets an unsuitable value throws, which abandons the whole
 * document, and read_document turns the exception into a ModelError. Members that no reader asks
 * for are ignored.
 */
#include "assets/gltf_json.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "util/json_dom.h"
#include "util/overloaded.h"

namespace assets::gltf_json {
namespace {

using Json = nlohmann::json;

// Refused while the JSON chunk is read, before the tree grows past them: the
// nesting of arrays and objects, and the values of the whole document (a
// model's document needs a small part of it; its bulk data lie in the
// binary chunk).
constexpr std::size_t kMaxDepth = 1024;
constexpr std::size_t kMaxValues = 1'048'576;

// Thrown inside this file only; read_document turns it into ModelError::Json.
struct Fail {
  std::string message;
};

// Being noreturn, this lets value-returning readers end on a failed check without a dummy return.
[[noreturn]] void fail(std::string message) { throw Fail{std::move(message)}; }

// Words a value for the "invalid type" messages. Only booleans and integers show their value;
// strings and containers are named by kind, so their content never swells the message.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_float:
      return "floating point number";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

[[noreturn]] void wrong_type(const Json& v, std::string_view expected) {
  fail(fmt::format("invalid type: {}, expected {}", describe(v), expected));
}

// Accepts integers only: 7 is returned, -1 fails as an invalid value, and 7.0 fails as an invalid
// type because the parser stores it as floating point. is_number_integer is also true for unsigned
// values, so the unsigned case must come first, or values above the signed 64-bit range would be
// read as negative.
std::uint64_t read_index(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  if (v.is_number_integer()) fail(fmt::format("invalid value: integer `{}`, expected u64", v.get<std::int64_t>()));
  wrong_type(v, "u64");
}

std::uint32_t read_u32(const Json& v) {
  // The 64-bit read comes first so that the range can be tested before narrowing: 4294967295
  // passes, 4294967296 fails instead of becoming 0.
  const std::uint64_t value = read_index(v);
  if (value > std::numeric_limits<std::uint32_t>::max())
    fail(fmt::format("invalid value: integer `{}`, expected u32", value));
  return static_cast<std::uint32_t>(value);
}

// Rounds to the nearest f32; beyond the largest finite f32 (and its rounding
// half-step) the result is an infinity of the same sign.
float read_number(const Json& v) {
  // Integers are valid floats here, so 1 and 1.0 read alike. The unsigned case precedes the signed
  // one for the same reason as in read_index.
  if (v.is_number_unsigned()) return static_cast<float>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<float>(v.get<std::int64_t>());
  if (!v.is_number_float()) wrong_type(v, "f32");
  const double d = v.get<double>();
  // Halfway between the largest finite float, 0x1.fffffep127, and 2^128. A tie rounds to the even
  // neighbour, which is the upper one here, so the comparisons include equality.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (d >= kOverflow) return std::numeric_limits<float>::infinity();
  if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

std::string read_text(const Json& v) {
  if (!v.is_string()) wrong_type(v, "a string");
  return v.get<std::string>();
}

bool read_flag(const Json& v) {
  if (!v.is_boolean()) wrong_type(v, "a boolean");
  return v.get<bool>();
}

// Checks that the value is an object and hands back the same reference, so the member lookups that
// follow can rely on it. The name appears only in the error message.
const Json& record(const Json& v, std::string_view name) {
  if (!v.is_object()) wrong_type(v, fmt::format("struct {}", name));
  return v;
}

// Returns a pointer into the parsed tree, or null when the key is absent. It stays valid only
// while the tree lives.
const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The element type of the vector is whatever the element reader returns. Order is kept and no
// element is skipped, so an index used elsewhere in the document still selects the right entry;
// the first bad element fails the whole list.
template <class F>
auto read_list(const Json& v, F&& element) {
  if (!v.is_array()) wrong_type(v, "a sequence");
  std::vector<decltype(element(v))> out;
  out.reserve(v.size());
  for (const Json& e : v) out.push_back(element(e));
  return out;
}

// The length must match exactly: a rotation of three numbers fails rather than being padded with a
// zero.
template <std::size_t N>
std::array<float, N> read_numbers(const Json& v) {
  if (!v.is_array()) wrong_type(v, fmt::format("an array of length {}", N));
  if (v.size() != N) fail(fmt::format("invalid length {}, expected an array of length {}", v.size(), N));
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = read_number(v[i]);
  return out;
}

// Looks only at the array's size, so the elements may be of any type and are not checked.
std::size_t count_values(const Json& v) {
  if (!v.is_array()) wrong_type(v, "a sequence");
  return v.size();
}

// A member that may be absent: absent keeps `out` at its empty value.
template <class T, class F>
void take(const Json& object, const char* key, T& out, F&& read) {
  // Unlike in take_optional, an explicit null counts as present and goes to the reader, and the
  // readers used here reject it.
  if (const Json* m = member(object, key)) out = read(*m);
}

// An optional member: absent or null leaves it absent.
template <class T, class F>
void take_optional(const Json& object, const char* key, std::optional<T>& out, F&& read) {
  // Null is filtered out before the reader runs, so readers need no null case of their own.
  if (const Json* m = member(object, key); m && !m->is_null()) out = read(*m);
}

std::vector<std::uint64_t> read_indices(const Json& v) { return read_list(v, read_index); }

// An absent index stays 0 and cannot be told apart from an explicit 0.
TextureInfoJson read_texture_info(const Json& v) {
  const Json& o = record(v, "TextureInfoJson");
  TextureInfoJson t;
  take(o, "index", t.index, read_index);
  take(o, "texCoord", t.tex_coord, read_u32);
  return t;
}

SceneJson read_scene(const Json& v) {
  const Json& o = record(v, "SceneJson");
  SceneJson s;
  take(o, "nodes", s.nodes, read_indices);
  return s;
}

// The matrix and the separate translation, rotation and scale are recorded independently; a node
// that gives both keeps both, and the user of the record has to choose.
NodeJson read_node(const Json& v) {
  const Json& o = record(v, "NodeJson");
  NodeJson n;
  take_optional(o, "name", n.name, read_text);
  take(o, "children", n.children, read_indices);
  take_optional(o, "mesh", n.mesh, read_index);
  take_optional(o, "skin", n.skin, read_index);
  take_optional(o, "matrix", n.matrix, read_numbers<16>);
  take_optional(o, "translation", n.translation, read_numbers<3>);
  take_optional(o, "rotation", n.rotation, read_numbers<4>);
  take_optional(o, "scale", n.scale, read_numbers<3>);
  return n;
}

// Maps each attribute name to its index. The values go straight to read_index, so a null here
// fails instead of counting as absent.
std::map<std::string, std::uint64_t> read_attributes(const Json& v) {
  if (!v.is_object()) wrong_type(v, "a map");
  std::map<std::string, std::uint64_t> out;
  for (const auto& [key, value] : v.items()) out.emplace(key, read_index(value));
  return out;
}

PrimitiveJson read_primitive(const Json& v) {
  const Json& o = record(v, "PrimitiveJson");
  PrimitiveJson p;
  take(o, "attributes", p.attributes, read_attributes);
  take_optional(o, "indices", p.indices, read_index);
  take_optional(o, "material", p.material, read_index);
  take_optional(o, "mode", p.mode, read_u32);
  take(o, "targets", p.targets, count_values);
  return p;
}

MeshJson read_mesh(const Json& v) {
  const Json& o = record(v, "MeshJson");
  MeshJson m;
  take(o, "primitives", m.primitives, [](const Json& e) { return read_list(e, read_primitive); });
  take_optional(o, "name", m.name, read_text);
  return m;
}

AccessorJson read_accessor(const Json& v) {
  const Json& o = record(v, "AccessorJson");
  AccessorJson a;
  take_optional(o, "bufferView", a.buffer_view, read_index);
  take(o, "byteOffset", a.byte_offset, read_index);
  // An absent componentType stays 0, which matches none of the codes Reader knows, so the error
  // appears when the accessor's elements are read and not here.
  take(o, "componentType", a.component_type, read_u32);
  take(o, "normalized", a.normalized, read_flag);
  take(o, "count", a.count, read_index);
  take(o, "type", a.type, read_text);
  // Any value other than null sets the flag, even an empty object. Reader::accessor then refuses
  // the accessor.
  if (const Json* m = member(o, "sparse"); m && !m->is_null()) a.sparse = true;
  return a;
}

BufferViewJson read_buffer_view(const Json& v) {
  const Json& o = record(v, "BufferViewJson");
  BufferViewJson b;
  take(o, "buffer", b.buffer, read_index);
  take(o, "byteOffset", b.byte_offset, read_index);
  take(o, "byteLength", b.byte_length, read_index);
  // Absence must stay distinct from 0: Reader takes an absent stride as tightly packed elements,
  // but refuses an explicit 0 as too small.
  take_optional(o, "byteStride", b.byte_stride, read_index);
  return b;
}

BufferJson read_buffer(const Json& v) {
  const Json& o = record(v, "BufferJson");
  BufferJson b;
  // The mere presence of a uri matters later: Reader::create refuses a first or second buffer that
  // has one.
  take_optional(o, "uri", b.uri, read_text);
  take(o, "byteLength", b.byte_length, read_index);
  return b;
}

PbrJson read_pbr(const Json& v) {
  const Json& o = record(v, "PbrJson");
  PbrJson p;
  take_optional(o, "baseColorFactor", p.base_color_factor, read_numbers<4>);
  take_optional(o, "baseColorTexture", p.base_color_texture, read_texture_info);
  return p;
}

MaterialJson read_material(const Json& v) {
  const Json& o = record(v, "MaterialJson");
  MaterialJson m;
  take_optional(o, "pbrMetallicRoughness", m.pbr_metallic_roughness, read_pbr);
  take_optional(o, "normalTexture", m.normal_texture, read_texture_info);
  take_optional(o, "emissiveTexture", m.emissive_texture, read_texture_info);
  take_optional(o, "emissiveFactor", m.emissive_factor, read_numbers<3>);
  take_optional(o, "alphaMode", m.alpha_mode, read_text);
  take_optional(o, "alphaCutoff", m.alpha_cutoff, read_number);
  return m;
}

// Keeps the keys and drops their values, so a caller can tell which extensions a texture names but
// not how they are configured.
std::vector<std::string> read_member_names(const Json& v) {
  if (!v.is_object()) wrong_type(v, "a map");
  std::vector<std::string> names;
  names.reserve(v.size());
  for (const auto& item : v.items()) names.push_back(item.key());
  return names;
}

TextureJson read_texture(const Json& v) {
  const Json& o = record(v, "TextureJson");
  TextureJson t;
  take_optional(o, "source", t.source, read_index);
  take_optional(o, "extensions", t.extensions, read_member_names);
  return t;
}

// Both possible sources of the image, uri and bufferView, are recorded as found; neither is
// required, and having both is no error here.
ImageJson read_image(const Json& v) {
  const Json& o = record(v, "ImageJson");
  ImageJson i;
  take_optional(o, "uri", i.uri, read_text);
  take_optional(o, "bufferView", i.buffer_view, read_index);
  take_optional(o, "mimeType", i.mime_type, read_text);
  return i;
}

TargetJson read_target(const Json& v) {
  const Json& o = record(v, "TargetJson");
  TargetJson t;
  take_optional(o, "node", t.node, read_index);
  take(o, "path", t.path, read_text);
  return t;
}

ChannelJson read_channel(const Json& v) {
  const Json& o = record(v, "ChannelJson");
  ChannelJson c;
  take(o, "sampler", c.sampler, read_index);
  take(o, "target", c.target, read_target);
  return c;
}

// An absent interpolation stays absent; no default is filled in at this stage.
SamplerJson read_sampler(const Json& v) {
  const Json& o = record(v, "SamplerJson");
  SamplerJson s;
  take(o, "input", s.input, read_index);
  take(o, "output", s.output, read_index);
  take_optional(o, "interpolation", s.interpolation, read_text);
  return s;
}

AnimationJson read_animation(const Json& v) {
  const Json& o = record(v, "AnimationJson");
  AnimationJson a;
  take_optional(o, "name", a.name, read_text);
  take(o, "channels", a.channels, [](const Json& e) { return read_list(e, read_channel); });
  take(o, "samplers", a.samplers, [](const Json& e) { return read_list(e, read_sampler); });
  return a;
}

// Wraps an element reader into a reader for a whole list, to be passed to take. The element reader
// is captured by copy because the returned callable outlives this call.
template <class F>
auto list_of(F&& element) {
  return [element](const Json& v) { return read_list(v, element); };
}

// Only shapes and number ranges are checked here; an index may still point past its list, so users
// such as Reader must test it. When several members are faulty, the first one taken below is the
// one reported.
Doc read_doc(const Json& v) {
  const Json& o = record(v, "Doc");
  Doc d;
  take(o, "asset", d.asset, [](const Json& e) {
    AssetJson a;
    take(record(e, "AssetJson"), "version", a.version, read_text);
    return a;
  });
  take(o, "extensionsRequired", d.extensions_required, list_of(read_text));
  take_optional(o, "scene", d.scene, read_index);
  take(o, "scenes", d.scenes, list_of(read_scene));
  take(o, "nodes", d.nodes, list_of(read_node));
  take(o, "meshes", d.meshes, list_of(read_mesh));
  take(o, "accessors", d.accessors, list_of(read_accessor));
  take(o, "bufferViews", d.buffer_views, list_of(read_buffer_view));
  take(o, "buffers", d.buffers, list_of(read_buffer));
  take(o, "materials", d.materials, list_of(read_material));
  take(o, "textures", d.textures, list_of(read_texture));
  take(o, "images", d.images, list_of(read_image));
  take(o, "animations", d.animations, list_of(read_animation));
  take(o, "skins", d.skins, count_values);
  return d;
}

}  // namespace

std::expected<Doc, ModelError> read_document(std::span<const std::uint8_t> bytes) {
  const auto json_error = [](std::string text) {
    return std::unexpected(ModelError(ModelError::Json{std::move(text)}));
  };
  // A view of the caller's bytes without a copy; the cast only changes the character type.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto parsed = util::json_dom::parse<Json>(text, {.max_depth = kMaxDepth, .max_values = kMaxValues});
  if (!parsed) {
    // Each error alternative has its own lambda, so a new alternative in the parser's error type
    // stops this from compiling until it is handled.
    return std::visit(
        util::overloaded::Overloaded{
            [&](util::json_dom::SyntaxError& e) { return json_error(std::move(e.text)); },
            [&](util::json_dom::RepeatedKey& e) { return json_error(fmt::format("duplicate field `{}`", e.key)); },
            [&](util::json_dom::TooDeep&) {
              return json_error(fmt::format("JSON nests more than {} containers deep", kMaxDepth));
            },
            [&](util::json_dom::TooManyValues&) {
              return json_error(fmt::format("JSON document has more than {} values", kMaxValues));
            },
        },
        parsed.error());
  }
  const Json& document = *parsed;
  try {
    // The Doc holds copies of all it reads, so it does not depend on the parsed tree, which is
    // destroyed on return.
    return read_doc(document);
  } catch (const Fail& f) {
    // fail() throws Fail for the checks made here, while the second handler covers exceptions
    // raised by the JSON library. Others, such as a failed allocation, pass through to the caller.
    return std::unexpected(ModelError(ModelError::Json{f.message}));
  } catch (const Json::exception& e) {
    return std::unexpected(ModelError(ModelError::Json{e.what()}));
  }
}

}  // namespace assets::gltf_json
