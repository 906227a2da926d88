/*
 * Resolves a parsed document's accessors into flat vectors of floats or unsigned integers, read
 * from the binary chunk. create admits at most one buffer; after that, floats() runs through
 * accessor(), elements() and view(), each checking its indices or ranges before data are touched.
 * indices() takes an accessor record directly, so callers must get that record from accessor()
 * with one component to have its type, sparse and count checks applied. Buffers and views are
 * spans into the caller's bytes, which must outlive them.
 */
#include "assets/gltf_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace assets::gltf_reader {
namespace {

using gltf_json::AccessorJson;
using model_error::malformed;

// The glTF componentType codes. 5124 has no entry, so it ends in the unknown componentType error
// like any other unlisted number.
constexpr std::uint32_t kSignedByte = 5120;
constexpr std::uint32_t kUnsignedByte = 5121;
constexpr std::uint32_t kSignedShort = 5122;
constexpr std::uint32_t kUnsignedShort = 5123;
constexpr std::uint32_t kUnsignedInt = 5125;
constexpr std::uint32_t kFloat = 5126;

// Matrix types have no entry, so accessor() reports them as malformed.
std::optional<std::uint32_t> type_components(const std::string& type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4") return 4;
  return std::nullopt;
}

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// bytes 34 12 give 0x1234. The caller must ensure that size bytes are readable and that size is at
// most 4, since a larger shift would be undefined.
std::uint32_t little_endian(const std::uint8_t* p, std::uint32_t size) {
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

std::expected<Reader, ModelError> Reader::create(const gltf_json::Doc& doc, std::span<const std::uint8_t> bin) {
  std::vector<std::span<const std::uint8_t>> buffers;
  // A document without buffers is valid; any bufferView it lists then fails in view() with a
  // buffer index out of range.
  if (doc.buffers.empty()) return Reader(doc, std::move(buffers));
  const gltf_json::BufferJson& first = doc.buffers[0];
  if (first.uri) return std::unexpected(ModelError::Unsupported{"buffers outside the .glb file"});
  // The chunk may be longer than the declared length, as when it is padded; the surplus is cut off
  // below and stays out of reach of the views.
  if (first.byte_length > bin.size()) return std::unexpected(malformed("buffer longer than the BIN chunk"));
  // A second buffer is an error either way; its uri only decides which error is reported.
  if (doc.buffers.size() > 1) {
    if (doc.buffers[1].uri) return std::unexpected(ModelError::Unsupported{"buffers outside the .glb file"});
    return std::unexpected(malformed("only buffer 0 may use the BIN chunk"));
  }
  buffers.push_back(bin.first(static_cast<std::size_t>(first.byte_length)));
  return Reader(doc, std::move(buffers));
}

std::expected<View, ModelError> Reader::view(std::uint64_t index) const {
  if (index >= doc_->buffer_views.size()) return std::unexpected(malformed("bufferView index out of range"));
  const gltf_json::BufferViewJson& v = doc_->buffer_views[static_cast<std::size_t>(index)];
  if (v.buffer >= buffers_.size()) return std::unexpected(malformed("buffer index out of range"));
  const auto buffer = buffers_[static_cast<std::size_t>(v.buffer)];
  // The offset is tested first so that the subtraction cannot wrap. In a buffer of 100 bytes,
  // offset 80 with length 30 fails because 30 > 20; adding the two instead could overflow for huge
  // values.
  if (v.byte_offset > buffer.size() || v.byte_length > buffer.size() - v.byte_offset) {
    return std::unexpected(malformed("bufferView past the end of its buffer"));
  }
  return View{buffer.subspan(static_cast<std::size_t>(v.byte_offset), static_cast<std::size_t>(v.byte_length)),
              v.byte_stride};
}

// Fetches an accessor only if its type has exactly the number of components the caller needs. The
// pointer refers into the document's own list, so it is valid only as long as that list.
std::expected<const AccessorJson*, ModelError> Reader::accessor(std::uint64_t index, std::uint32_t components) const {
  if (index >= doc_->accessors.size()) return std::unexpected(malformed("accessor index out of range"));
  const AccessorJson& a = doc_->accessors[static_cast<std::size_t>(index)];
  if (a.sparse) return std::unexpected(ModelError::Unsupported{"sparse accessors"});
  const auto count = type_components(a.type);
  if (!count) return std::unexpected(malformed(fmt::format("accessor type {}", a.type)));
  if (*count != components) {
    return std::unexpected(
        malformed(fmt::format("accessor {} is {} where {} components are needed", index, a.type, components)));
  }
  // Bounds the allocations in elements(), above all for an accessor without a bufferView, whose
  // count no data would otherwise limit.
  if (a.count > kAccessorElementLimit) {
    return std::unexpected(ModelError::TooMany{"accessor elements", a.count, kAccessorElementLimit});
  }
  return &a;
}

template <class T, class Convert>
std::expected<std::vector<T>, ModelError> Reader::elements(const AccessorJson& accessor, std::uint32_t components,
                                                           std::uint32_t size, Convert&& convert) const {
  // The count is capped by accessor(), so the zero fill stays bounded.
  const std::uint64_t values = accessor.count * components;
  // As glTF defines it, an accessor without a bufferView reads as zeros. The convert function is
  // not called on this path.
  if (!accessor.buffer_view) return std::vector<T>(static_cast<std::size_t>(values), T{});
  auto view = this->view(*accessor.buffer_view);
  if (!view) return std::unexpected(std::move(view.error()));
  const std::uint64_t element = static_cast<std::uint64_t>(components) * size;
  // Without a byteStride the elements are tightly packed: a VEC3 of floats advances by 3 * 4 = 12
  // bytes.
  const std::uint64_t stride = view->byte_stride.value_or(element);
  if (stride < element) return std::unexpected(malformed("byteStride smaller than an element"));
  const std::uint64_t length = view->bytes.size();
  // An empty accessor skips the range check, since last would wrap below zero; it yields an empty
  // vector whatever its byteOffset.
  if (accessor.count > 0) {
    // Each term is checked against the view's length, so no sum overflows.
    const std::uint64_t last = accessor.count - 1;
    // Bounds last * stride by the view's length before the product is formed.
    if (stride != 0 && last > length / stride) {
      return std::unexpected(malformed("accessor past the end of its bufferView"));
    }
    const std::uint64_t span = last * stride;
    // The last element needs only its own size, not a full stride. For 3 elements of 12 bytes at
    // stride 12 and offset 4, span is 24 and 4 + 24 + 12 = 40, so a view of 40 bytes passes and
    // one of 39 fails.
    if (accessor.byte_offset > length || span > length - accessor.byte_offset ||
        element > length - accessor.byte_offset - span) {
      return std::unexpected(malformed("accessor past the end of its bufferView"));
    }
  }
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(values));
  for (std::uint64_t k = 0; k < accessor.count; ++k) {
    for (std::uint32_t j = 0; j < components; ++j) {
      const std::uint64_t at = accessor.byte_offset + k * stride + static_cast<std::uint64_t>(j) * size;
      if (at > length || size > length - at) return std::unexpected(malformed("accessor component unreadable"));
      const std::optional<T> value = convert(little_endian(view->bytes.data() + at, size));
      // A converter returns nullopt to refuse a component, which discards all values read so far;
      // indices() uses this for unsuitable types.
      if (!value) return std::unexpected(malformed("accessor component unreadable"));
      out.push_back(*value);
    }
  }
  return out;
}

// Converts each component to float by its stored type. Normalized integers are scaled to 0..1 when
// unsigned and -1..1 when signed; float data ignore the normalized flag.
std::expected<std::vector<float>, ModelError> Reader::floats(std::uint64_t index, std::uint32_t components) const {
  auto fetched = accessor(index, components);
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  const AccessorJson& a = **fetched;
  const bool normalized = a.normalized;
  switch (a.component_type) {
    case kSignedByte:
      return elements<float>(a, components, 1, [normalized](std::uint32_t bits) -> std::optional<float> {
        // The cast to int8_t restores the sign, so 0xFF becomes -1.
        const float v = static_cast<float>(static_cast<std::int8_t>(bits));
        // The lowest value has no positive counterpart: -128 / 127 is about -1.008, so it is
        // clamped to -1. The 16-bit case does the same for -32768.
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
      });
    case kUnsignedByte:
      return elements<float>(a, components, 1, [normalized](std::uint32_t bits) -> std::optional<float> {
        const float v = static_cast<float>(bits);
        return normalized ? v / 255.0f : v;
      });
    case kSignedShort:
      return elements<float>(a, components, 2, [normalized](std::uint32_t bits) -> std::optional<float> {
        const float v = static_cast<float>(static_cast<std::int16_t>(bits));
        return normalized ? std::max(v / 32767.0f, -1.0f) : v;
      });
    case kUnsignedShort:
      return elements<float>(a, components, 2, [normalized](std::uint32_t bits) -> std::optional<float> {
        const float v = static_cast<float>(bits);
        return normalized ? v / 65535.0f : v;
      });
    case kFloat:
      // Reinterprets the bits without any check, so NaN and infinities in the data reach the
      // caller.
      return elements<float>(a, components, 4,
                             [](std::uint32_t bits) -> std::optional<float> { return std::bit_cast<float>(bits); });
    case kUnsignedInt:
      return std::unexpected(malformed("unsigned int components in a float attribute"));
    default:
      return std::unexpected(malformed(fmt::format("componentType {}", a.component_type)));
  }
}

std::expected<std::vector<std::uint32_t>, ModelError> Reader::indices(const AccessorJson& accessor) const {
  std::uint32_t size = 0;
  switch (accessor.component_type) {
    case kSignedByte:
    case kUnsignedByte:
      size = 1;
      break;
    case kSignedShort:
    case kUnsignedShort:
      size = 2;
      break;
    case kUnsignedInt:
    case kFloat:
      size = 4;
      break;
    default:
      return std::unexpected(malformed(fmt::format("componentType {}", accessor.component_type)));
  }
  // Signed and float types still get a size above, so view and range errors are found first; the
  // type itself is refused when the first component is converted.
  const bool readable = accessor.component_type == kUnsignedByte || accessor.component_type == kUnsignedShort ||
                        accessor.component_type == kUnsignedInt;
  return elements<std::uint32_t>(accessor, 1, size, [readable](std::uint32_t bits) -> std::optional<std::uint32_t> {
    if (!readable) return std::nullopt;
    return bits;
  });
}

}  // namespace assets::gltf_reader
