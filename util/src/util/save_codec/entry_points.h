#pragma once

// The codec's entry points: a value to a fresh byte buffer, bytes of the
// current layout to a value, and bytes of an earlier layout to a value with
// the insertions and removals that rewrite them in the current layout.
// No header, length, checksum or compression is added here.

#include <expected>
#include <span>
#include <vector>

#include "util/save_codec/deserializer.h"
#include "util/save_codec/error.h"
#include "util/save_codec/previous_layout.h"
#include "util/save_codec/read.h"
#include "util/save_codec/serializer.h"
#include "util/save_codec/write.h"

namespace util::save_codec {

template <class T>
struct Decoded {
  T value;
  // The unread rest of the input (a view into it).
  std::span<const std::uint8_t> rest;
};

// Writes every field (empty older-layout table); no partial output on error.
template <class T>
std::expected<std::vector<std::uint8_t>, Error> serialize(const T& value) {
  Serializer s;
  if (const std::size_t size = detail::encoded_size(value); size != detail::kUnknownSize) s.reserve(size);
  if (auto r = write_value(s, value); !r) return std::unexpected(std::move(r.error()));
  return s.take_output();
}

// Writes the value in an older layout that lacks the listed fields.
template <class T>
std::expected<std::vector<std::uint8_t>, Error> serialize_older(const T& value,
                                                                std::span<const FieldList> absent_fields) {
  Serializer s(absent_fields);
  if (auto r = write_value(s, value); !r) return std::unexpected(std::move(r.error()));
  return s.take_output();
}

// Reads a value of the current layout; trailing bytes are left to the caller.
template <class T>
std::expected<Decoded<T>, Error> deserialize(std::span<const std::uint8_t> input) {
  Deserializer d(input);
  Decoded<T> decoded{};
  if (auto r = read_value(d, decoded.value); !r) return std::unexpected(std::move(r.error()));
  decoded.rest = d.rest();
  return decoded;
}

// Reads a value that an earlier build wrote in `previous`, appending to the
// caller's lists. The older-layout flag holds the layout's answer to
// uses_legacy_entity_manager_caches() for the read and is restored on every
// way out.
template <class T>
std::expected<Decoded<T>, Error> deserialize_previous_with_removals(std::span<const std::uint8_t> input,
                                                                    const PreviousLayout& previous,
                                                                    std::vector<Insertion>& insertions,
                                                                    std::vector<Removal>& removals) {
  auto guard = HistoricalLayoutGuard::enter(previous.uses_legacy_entity_manager_caches());
  Deserializer d(input, previous, insertions, removals);
  Decoded<T> decoded{};
  if (auto r = read_value(d, decoded.value); !r) return std::unexpected(std::move(r.error()));
  decoded.rest = d.rest();
  return decoded;
}

}  // namespace util::save_codec
