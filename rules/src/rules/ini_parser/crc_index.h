#pragma once

// The CRC indexes of sections and files: (signed CRC, payload) pairs sorted
// with the retail sort and searched by the engine's binary search, whose
// path decides how repeated keys, repeated sections and CRC collisions
// answer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "util/panic.h"

namespace rules::ini_parser {

// One written line of a section: the first occurrence of a key (an index
// into the key order) or a later duplicate (an index into the duplicates).
struct PhysicalEntry {
  enum class Kind : std::uint8_t { Key, Duplicate };
  Kind kind = Kind::Key;
  std::uint32_t index = 0;

  static constexpr PhysicalEntry key(std::uint32_t index) { return {Kind::Key, index}; }
  static constexpr PhysicalEntry duplicate(std::uint32_t index) { return {Kind::Duplicate, index}; }
  friend bool operator==(const PhysicalEntry&, const PhysicalEntry&) = default;
};

// A (signed CRC, payload) pair of a sorted CRC index.
template <class Payload>
struct CrcPair {
  std::int32_t crc = 0;
  Payload payload{};
  friend bool operator==(const CrcPair&, const CrcPair&) = default;
};

using KeyIndex = std::vector<CrcPair<PhysicalEntry>>;
using SectionIndex = std::vector<CrcPair<std::uint32_t>>;

// The engine's binary search over a CRC-sorted index: the first entry it
// reaches whose CRC equals `crc`.
template <class Payload>
std::optional<std::size_t> find_crc_retail(std::span<const CrcPair<Payload>> index, std::int32_t crc) {
  std::size_t lo = 0;
  std::size_t n = index.size();
  while (n > 0) {
    const std::size_t half = n / 2;
    const std::size_t mid = lo + half;
    const std::int32_t at = index[mid].crc;
    if (at > crc) {
      n = half;
    } else if (at == crc) {
      return mid;
    } else {
      lo = mid + 1;
      n = n - half - 1;
    }
  }
  return std::nullopt;
}

// The same answer, found without mispredicted branches where the CRC occurs
// once (any search of a sorted index finds a lone match); runs of equal CRCs
// go through the engine's own search, whose path decides among them.
template <class Payload>
std::optional<std::size_t> find_crc(std::span<const CrcPair<Payload>> index, std::int32_t crc) {
  if (index.empty()) return std::nullopt;
  const CrcPair<Payload>* base = index.data();
  std::size_t length = index.size();
  while (length > 1) {
    const std::size_t half = length / 2;
    base = base[half - 1].crc < crc ? base + half : base;
    length -= half;
  }
  const std::size_t at = static_cast<std::size_t>(base - index.data());
  if (base->crc != crc) return std::nullopt;
  const bool alone = (at == 0 || index[at - 1].crc != crc) && (at + 1 == index.size() || index[at + 1].crc != crc);
  if (alone) return at;
  return find_crc_retail(index, crc);
}

// Sorts with the retail sort, comparing the CRCs only.
void sort_key_index(KeyIndex& index);
void sort_section_index(SectionIndex& index);

// Inserts (crc, payload) into a sorted index in place: runs of equal CRCs
// first shrink to the pair a lookup answers, so no lookup result changes.
template <class Payload>
void insert_source_index(std::vector<CrcPair<Payload>>& index, std::int32_t crc, Payload payload) {
  std::vector<CrcPair<Payload>> rebuilt;
  rebuilt.reserve(index.size() + 1);
  const std::span<const CrcPair<Payload>> old(index);
  for (const CrcPair<Payload>& pair : old) {
    if (!rebuilt.empty() && rebuilt.back().crc == pair.crc) continue;
    const std::optional<std::size_t> hit = find_crc(old, pair.crc);
    util::check_invariant(hit.has_value(), "existing is a CRC in pairs");
    rebuilt.push_back(old[*hit]);
  }
  std::size_t at = 0;
  while (at < rebuilt.size() && rebuilt[at].crc < crc) ++at;
  rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(at), CrcPair<Payload>{crc, payload});
  index = std::move(rebuilt);
}

}  // namespace rules::ini_parser
