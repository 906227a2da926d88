#pragma once

// The hasher of the system's own hash maps and sets. It has no seed and no
// per-process state, so a key hashes the same in every run and on every
// device. Not for the state hash (util::state_hasher).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "util/state_hasher.h"

namespace util::lookup_hasher {

inline constexpr std::uint64_t kMultiplier = 0x517CC1B727220A95ull;

// h = (rotl(h, 5) XOR word) * K per step. Only 64-bit (and pointer-sized)
// values and byte strings are folded directly; other widths go through their
// little-endian bytes, one step per byte.
class LookupHasher {
 public:
  constexpr LookupHasher() = default;

  constexpr void write_u64(std::uint64_t v) { h_ = (std::rotl(h_, 5) ^ v) * kMultiplier; }
  // Whole little-endian words, then each remaining byte by itself.
  void write(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t rest = bytes.size();
    for (; rest >= 8; rest -= 8, p += 8) write_u64(state_hasher::load_u64_le(p));
    for (; rest != 0; --rest, ++p) write_u64(*p);
  }
  constexpr std::uint64_t finish() const { return h_; }

  constexpr void write_u8(std::uint8_t v) { write_u64(v); }
  constexpr void write_i8(std::int8_t v) { write_u8(static_cast<std::uint8_t>(v)); }
  constexpr void write_u16(std::uint16_t v) {
    write_u8(static_cast<std::uint8_t>(v));
    write_u8(static_cast<std::uint8_t>(v >> 8));
  }
  constexpr void write_i16(std::int16_t v) { write_u16(static_cast<std::uint16_t>(v)); }
  constexpr void write_u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) write_u8(static_cast<std::uint8_t>(v >> shift));
  }
  constexpr void write_i32(std::int32_t v) { write_u32(static_cast<std::uint32_t>(v)); }
  constexpr void write_i64(std::int64_t v) { write_u64(static_cast<std::uint64_t>(v)); }
  constexpr void write_usize(std::size_t v) { write_u64(static_cast<std::uint64_t>(v)); }
  constexpr void write_isize(std::ptrdiff_t v) { write_i64(static_cast<std::int64_t>(v)); }
  // Sixteen bytes: two word steps.
  constexpr void write_u128(unsigned __int128 v) {
    write_u64(static_cast<std::uint64_t>(v));
    write_u64(static_cast<std::uint64_t>(v >> 64));
  }

 private:
  std::uint64_t h_ = 0;
};

// The hash of one key by the composition rules of util::state_hasher.
template <class K>
std::uint64_t lookup_hash(const K& key) {
  LookupHasher hasher;
  state_hasher::hash_value(hasher, key);
  return hasher.finish();
}

// The hash functor for the standard unordered containers.
template <class K>
struct LookupHash {
  std::size_t operator()(const K& key) const noexcept { return static_cast<std::size_t>(lookup_hash(key)); }
};

template <class K, class V, class Equal = std::equal_to<K>>
using LookupMap = std::unordered_map<K, V, LookupHash<K>, Equal>;

template <class K, class Equal = std::equal_to<K>>
using LookupSet = std::unordered_set<K, LookupHash<K>, Equal>;

}  // namespace util::lookup_hasher
