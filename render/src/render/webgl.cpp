/*
 * Adapts data and shader text for devices that need the WebGL fallback. Uniform bytes and Camera
 * structs are padded, and indexed storage arrays are rewritten as function calls. Table data goes
 * into 32-bit textures of fixed width, where table_rows gives the height both when a texture is
 * made and when it is filled.
 */
#include "render/webgl.h"

#include <algorithm>

#include "util/panic.h"

namespace render::webgl {

std::vector<std::uint8_t> uniform_bytes(bool webgl, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  // Fills up with zeros to a multiple of 16 bytes: 20 bytes become 32, while 0 and 32 stay as they
  // are.
  if (webgl && out.size() % 16 != 0) out.resize((out.size() / 16 + 1) * 16, 0);
  return out;
}

std::vector<std::uint8_t> uniform_bytes(const gpu::Device& device, std::span<const std::uint8_t> bytes) {
  return uniform_bytes(gpu::webgl_fallback(device.limits()), bytes);
}

// Adds a padding field at the end of each Camera struct and copies all other text unchanged. The
// opening must match exactly, and the first closing mark after it counts as the end of the struct.
std::string pad_camera_structs(std::string_view text) {
  constexpr std::string_view kOpen = "struct Camera {";
  constexpr std::string_view kClose = "};";
  constexpr std::string_view kPad = "    fallback_pad: vec2f,\n";
  std::string out;
  std::size_t at = 0;
  while (true) {
    std::size_t open = text.find(kOpen, at);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find(kClose, open + kOpen.size());
    util::check_invariant(close != std::string_view::npos, "closed Camera struct");
    out.append(text.substr(at, close - at));
    out.append(kPad);
    out.append(kClose);
    at = close + kClose.size();
  }
  out.append(text.substr(at));
  return out;
}

gpu::TextureFormat encoded_format(bool webgl, gpu::TextureFormat format) {
  if (webgl) return format;
  if (format == gpu::TextureFormat::Rgba8UnormSrgb) return gpu::TextureFormat::Rgba8Unorm;
  if (format == gpu::TextureFormat::Bgra8UnormSrgb) return gpu::TextureFormat::Bgra8Unorm;
  return format;
}

// Turns each array[index] into function(index). With array "items" and function "item_at", items[i
// + 1] becomes item_at(i + 1), while my_items[i] and a bare items stay.
std::string index_calls(std::string_view text, std::string_view array, std::string_view function) {
  auto identifier = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::string out;
  std::size_t at = 0;
  std::size_t search = 0;
  while (true) {
    std::size_t found = text.find(array, search);
    if (found == std::string_view::npos) break;
    std::size_t bracket = found + array.size();
    // A preceding identifier character means that the match is only the tail of a longer name.
    bool starts = found == 0 || !identifier(text[found - 1]);
    if (!starts || bracket >= text.size() || text[bracket] != '[') {
      search = found + 1;
      continue;
    }
    int depth = 1;
    std::size_t end = bracket + 1;
    // Counts nested brackets so that an index such as ids[i] inside the outer one doesn't end it
    // early. The loop stops with end on the matching bracket.
    while (end < text.size() && depth > 0) {
      if (text[end] == '[') ++depth;
      if (text[end] == ']') --depth;
      if (depth > 0) ++end;
    }
    util::check_invariant(depth == 0, "balanced storage index");
    out.append(text.substr(at, found - at));
    out.append(function);
    out.push_back('(');
    out.append(text.substr(bracket + 1, end - bracket - 1));
    out.push_back(')');
    at = end + 1;
    // Continues after the closing bracket, so the index text is copied as it stands.
    search = at;
  }
  out.append(text.substr(at));
  return out;
}

// Rounds up to whole rows of 4-byte entries: one byte more than a full row gives 2. Empty data
// still gets 1 row, since a texture can't have zero height.
std::uint32_t table_rows(std::size_t bytes) {
  constexpr std::size_t kRowBytes = kTableWidth * 4;
  return static_cast<std::uint32_t>(std::max<std::size_t>(1, (bytes + kRowBytes - 1) / kRowBytes));
}

util::Result<gpu::Texture> table_texture(const gpu::Device& device, std::string label, gpu::TextureFormat format,
                                         std::span<const std::uint8_t> bytes) {
  util::check_invariant(format == gpu::TextureFormat::R32Float || format == gpu::TextureFormat::R32Uint,
                        "tables are r32float or r32uint textures");
  TILMARK_TRY(gpu::Texture texture,
              device.create_texture({std::move(label), kTableWidth, table_rows(bytes.size()), format,
                                     gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst}));
  TILMARK_TRY_VOID(write_table(device, texture, bytes));
  return texture;
}

util::Result<> write_table(const gpu::Device& device, const gpu::Texture& texture,
                           std::span<const std::uint8_t> bytes) {
  util::check_invariant(bytes.size() % 4 == 0, "table bytes are whole 32-bit entries");
  std::uint32_t rows = table_rows(bytes.size());
  // A table may shrink within its texture but not outgrow it; larger data needs a new texture from
  // table_texture.
  if (rows > texture.height()) {
    return util::fail("table upload exceeds its texture: {} rows into {}", rows, texture.height());
  }
  // The upload covers whole rows, so the unused end of the last row is filled with zeros. Rows
  // below the uploaded ones keep their earlier contents.
  std::vector<std::uint8_t> padded(std::size_t{rows} * kTableWidth * 4, 0);
  std::ranges::copy(bytes, padded.begin());
  return device.write_texture(texture, 0, 0, kTableWidth, rows, padded, kTableWidth * 4);
}

}  // namespace render::webgl
