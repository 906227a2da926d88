#pragma once

// The hasher of the system's own hash maps and sets. It has no seed and no
// per-process state, so a key hashes the same in every run and on every
// device. Not for the state hash (util::state_hasher).

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "util/lookup_table.h"
#include "util/panic.h"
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

// The hash functor of the maps and sets below (and of standard containers).
template <class K>
struct LookupHash {
  std::size_t operator()(const K& key) const noexcept { return static_cast<std::size_t>(lookup_hash(key)); }
};

// Every text folds as its bytes and 0xFF, so a text key hashes alike whatever
// type holds it, and maps with text keys are searched by any text without a
// copy.
template <class K>
  requires std::same_as<K, std::string> || std::same_as<K, std::string_view>
struct LookupHash<K> {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return static_cast<std::size_t>(lookup_hash(text)); }
};

// The system's hash map. Its iteration order depends only on the sequence of
// insertions and removals: insertion order, where erasing an element moves
// the last one into its place. Peers that perform the same operations walk it
// in the same order on every device. Inserting invalidates every iterator and
// reference (elements move when the table grows); erasing invalidates those to
// the erased and to the last element, and end(). See util::lookup_table.
template <class K, class V, class Equal = std::equal_to<K>>
class LookupMap : public lookup_table::Table<std::pair<const K, V>, lookup_table::MapKey<K, V>, LookupHash<K>, Equal> {
  using Base = lookup_table::Table<std::pair<const K, V>, lookup_table::MapKey<K, V>, LookupHash<K>, Equal>;

 public:
  using mapped_type = V;
  using typename Base::const_iterator;
  using typename Base::iterator;

  using Base::Base;

  // Builds the value from `args` only when the key is new.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    return this->emplace_keyed(key, std::piecewise_construct, std::forward_as_tuple(key),
                               std::forward_as_tuple(std::forward<Args>(args)...));
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    return this->emplace_keyed(key, std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                               std::forward_as_tuple(std::forward<Args>(args)...));
  }

  template <class M>
  std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
    auto result = try_emplace(key, std::forward<M>(value));
    if (!result.second) result.first->second = std::forward<M>(value);
    return result;
  }
  template <class M>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
    auto result = try_emplace(std::move(key), std::forward<M>(value));
    if (!result.second) result.first->second = std::forward<M>(value);
    return result;
  }

  V& operator[](const K& key) { return try_emplace(key).first->second; }
  V& operator[](K&& key) { return try_emplace(std::move(key)).first->second; }

  // A missing key is a broken invariant of the caller.
  V& at(const K& key) { return found(this->find(key)); }
  const V& at(const K& key) const { return found(this->find(key)); }
  template <class Q>
    requires Base::template
  kLooksUpBy<Q> V& at(const Q& key) {
    return found(this->find(key));
  }
  template <class Q>
    requires Base::template
  kLooksUpBy<Q> const V& at(const Q& key) const {
    return found(this->find(key));
  }

 private:
  V& found(iterator it) {
    if (it == this->end()) util::invariant_failed("a lookup map has no entry for the key");
    return it->second;
  }
  const V& found(const_iterator it) const {
    if (it == this->end()) util::invariant_failed("a lookup map has no entry for the key");
    return it->second;
  }
};

// The system's hash set, with the order and invalidation of LookupMap.
template <class K, class Equal = std::equal_to<K>>
class LookupSet : public lookup_table::Table<K, lookup_table::SetKey<K>, LookupHash<K>, Equal> {
  using Base = lookup_table::Table<K, lookup_table::SetKey<K>, LookupHash<K>, Equal>;

 public:
  using Base::Base;
};

}  // namespace util::lookup_hasher
