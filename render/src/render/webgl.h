#pragma once

// Adaptations for devices of the WebGL2 class (no storage buffers in any
// shader stage): uniform records padded to 16 bytes, camera structs padded to
// match, storage-array reads turned into table-texture reads, and the
// encoded (linear) twin of an sRGB format. Pure text and byte transformations
// plus the table textures; renderers decide when to call them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/gpu.h"
#include "util/error.h"

namespace render::webgl {

// On a WebGL2-class device, bytes padded with zeros to a multiple of 16.
std::vector<std::uint8_t> uniform_bytes(const gpu::Device& device, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> uniform_bytes(bool webgl, std::span<const std::uint8_t> bytes);

// Adds "    fallback_pad: vec2f,\n" before the closing "};" of every
// `struct Camera {` block; an unclosed block stops the program.
std::string pad_camera_structs(std::string_view text);

// The linear twin of an sRGB format on a device with storage buffers; any
// other format, and every format on a WebGL2-class device, unchanged.
gpu::TextureFormat encoded_format(bool webgl, gpu::TextureFormat format);

// Every indexing `array[expression]` becomes `function(expression)`; only
// where the name is not the tail of a longer identifier. A text that ends
// inside an index stops the program.
std::string index_calls(std::string_view text, std::string_view array, std::string_view function);

inline constexpr std::uint32_t kTableWidth = 1024;
// The rows a table of `bytes` occupies (at least 1).
std::uint32_t table_rows(std::size_t bytes);
// A table in a 1024-texel-wide r32float or r32uint texture, entry i at
// (i mod 1024, i / 1024).
util::Result<gpu::Texture> table_texture(const gpu::Device& device, std::string label, gpu::TextureFormat format,
                                         std::span<const std::uint8_t> bytes);
util::Result<> write_table(const gpu::Device& device, const gpu::Texture& texture, std::span<const std::uint8_t> bytes);

}  // namespace render::webgl
