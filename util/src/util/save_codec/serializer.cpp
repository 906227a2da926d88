/*
 * Grows the writer's output buffer and writes maps so that their entries come out in key-byte
 * order. A map's keys and values are first encoded back to back into a scratch writer, with one
 * small entry of offsets recorded for each pair. Ending the map sorts those entries rather than
 * the bytes and copies each pair into the parent, so the parent receives nothing of a map before
 * end().
 */
#include "util/save_codec/serializer.h"

#include "util/save_codec/write.h"

#include "util/save_codec/key_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

namespace util::save_codec {

void Serializer::grow(std::size_t needed) {
  // Doubling keeps repeated appends cheap, and the second term covers one write larger than that:
  // with 64 bytes of buffer, 60 used and 100 needed, the new size is max(128, 160, 64) = 160.
  buffer_.resize(std::max({buffer_.size() * 2, size_ + needed, std::size_t{64}}));
}

std::expected<SortedMap, Error> Serializer::serialize_map(std::optional<std::uint64_t> length) {
  if (!length) return std::unexpected(Error::unknown_length());
  // The announced length is the caller's own container size, not input.
  return SortedMap(*this, static_cast<std::size_t>(*length));
}

namespace detail {

void sort_key_order(std::vector<KeyOrder>& order) {
  sort_by_key(order,
              [](const KeyOrder& a, const KeyOrder& b) { return a.key != b.key ? a.key < b.key : a.tag < b.tag; });
}

}  // namespace detail

SortedMap::SortedMap(Serializer& parent, std::size_t capacity) : parent_(&parent), scratch_(parent.absent_fields()) {
  entries_.reserve(capacity);
}

std::expected<void, Error> SortedMap::add_entry(Span key, Span value) {
  const std::size_t end = value.offset + value.size;
  // An entry holds its offsets in 32 bits. The key is encoded before its value, so checking the
  // value's end covers both.
  if (end > UINT32_MAX) return std::unexpected(Error::length_overflow(end));
  const std::uint8_t* key_bytes = scratch_.output().data() + key.offset;
  std::uint64_t prefix = 0;
  if (key.size >= 8) {
    std::memcpy(&prefix, key_bytes, 8);
    if constexpr (std::endian::native == std::endian::little) prefix = std::byteswap(prefix);
  } else {
    for (std::size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < key.size ? key_bytes[i] : 0);
  }
  entries_.push_back(Entry{prefix, static_cast<std::uint32_t>(key.offset), static_cast<std::uint32_t>(key.size),
                           static_cast<std::uint32_t>(value.offset), static_cast<std::uint32_t>(value.size)});
  return {};
}

std::expected<void, Error> SortedMap::end() {
  if (pending_key_) {
    entries_.clear();
    return std::unexpected(Error::custom("a map key has no value"));
  }
  const std::uint8_t* bytes = scratch_.output().data();
  auto less = [bytes](const Entry& a, const Entry& b) {
    if (a.key != b.key) return a.key < b.key;
    const std::size_t common = std::min(a.key_size, b.key_size);
    if (common > 8) {
      const int c = std::memcmp(bytes + a.key_offset + 8, bytes + b.key_offset + 8, common - 8);
      if (c != 0) return c < 0;
    }
    // The shared bytes are equal here, so the shorter key goes first. This also separates the key
    // 01 from 01 00, whose zero-padded prefixes are the same.
    return a.key_size < b.key_size;
  };
  detail::sort_by_key(entries_, less);
  parent_->serialize_u64(entries_.size());
  for (const Entry& e : entries_) {
    if (e.value_offset == e.key_offset + e.key_size) {
      parent_->append_bytes(bytes + e.key_offset, std::size_t{e.key_size} + e.value_size);
    } else {
      parent_->append_bytes(bytes + e.key_offset, e.key_size);
      parent_->append_bytes(bytes + e.value_offset, e.value_size);
    }
  }
  entries_.clear();
  return {};
}

namespace detail {

bool fail_unwritable(Serializer& s, std::string_view enum_name, std::string_view variant) {
  return s.fail(Error::custom("the enum variant {}::{} cannot be serialized", enum_name, variant));
}

}  // namespace detail

}  // namespace util::save_codec
