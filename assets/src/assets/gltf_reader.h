#pragma once

// Resolves a glTF document's buffers, buffer views and accessors against the
// binary chunk and decodes accessor elements into 32-bit floats or vertex
// indices. Borrows the document and the bytes; caches nothing.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "assets/gltf_json.h"
#include "assets/model_error.h"

namespace assets::gltf_reader {

using model_error::ModelError;

// Elements one accessor may hold.
inline constexpr std::uint64_t kAccessorElementLimit = 3145728;

struct View {
  std::span<const std::uint8_t> bytes;
  std::optional<std::uint64_t> byte_stride;
};

class Reader {
 public:
  // Only buffer 0 may exist, and only over the binary chunk's first bytes.
  static std::expected<Reader, ModelError> create(const gltf_json::Doc& doc, std::span<const std::uint8_t> bin);

  std::expected<View, ModelError> view(std::uint64_t index) const;
  // The accessor record, once its type holds `components` components.
  std::expected<const gltf_json::AccessorJson*, ModelError> accessor(std::uint64_t index,
                                                                     std::uint32_t components) const;
  // count × components values in element order.
  std::expected<std::vector<float>, ModelError> floats(std::uint64_t index, std::uint32_t components) const;
  // For an accessor fetched with one component and found not normalised.
  std::expected<std::vector<std::uint32_t>, ModelError> indices(const gltf_json::AccessorJson& accessor) const;

 private:
  Reader(const gltf_json::Doc& doc, std::vector<std::span<const std::uint8_t>> buffers)
      : doc_(&doc), buffers_(std::move(buffers)) {}

  // `convert` takes the component's little-endian bytes and gives the value,
  // or nothing when it cannot read that component type.
  template <class T, class Convert>
  std::expected<std::vector<T>, ModelError> elements(const gltf_json::AccessorJson& accessor, std::uint32_t components,
                                                     std::uint32_t size, Convert&& convert) const;

  const gltf_json::Doc* doc_;
  std::vector<std::span<const std::uint8_t>> buffers_;
};

}  // namespace assets::gltf_reader
