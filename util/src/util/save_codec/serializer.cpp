#include "util/save_codec/serializer.h"

#include <algorithm>

namespace util::save_codec {

std::expected<SortedMap, Error> Serializer::serialize_map(std::optional<std::uint64_t> length) {
  if (!length) return std::unexpected(Error::unknown_length());
  // The announced length is the caller's own container size, not input.
  return SortedMap(*this, static_cast<std::size_t>(*length));
}

SortedMap::SortedMap(Serializer& parent, std::size_t capacity)
    : parent_(&parent), scratch_(parent.absent_fields()) {
  entries_.reserve(capacity);
}

std::expected<void, Error> SortedMap::end() {
  if (pending_key_) {
    entries_.clear();
    return std::unexpected(Error::custom("a map key has no value"));
  }
  const std::uint8_t* bytes = scratch_.output().data();
  auto less = [bytes](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const std::size_t common = std::min(a.key_size, b.key_size);
    if (common > 8) {
      const int c = std::memcmp(bytes + a.key_offset + 8, bytes + b.key_offset + 8, common - 8);
      if (c != 0) return c < 0;
    }
    return a.key_size < b.key_size;
  };
  if (!std::is_sorted(entries_.begin(), entries_.end(), less)) std::sort(entries_.begin(), entries_.end(), less);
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

}  // namespace util::save_codec
