#pragma once

// The deterministic 64-bit hasher of every world digest. Peers and replays
// compare these hashes, so the hasher has a fixed seed and one exact rule for
// every kind of value: integers zero-extended (never sign-extended), truth
// values as one byte, texts as their bytes and 0xFF, optional values and
// enumerations by a 64-bit tag, sequences and maps by a 64-bit count first.

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ranges>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "util/native_x87.h"

namespace util::state_hasher {

// Byte strings are read as little-endian words and integer runs are folded
// as their bytes in memory; every target of the system is little-endian.
static_assert(std::endian::native == std::endian::little, "the hashers fold little-endian memory");

inline constexpr std::uint64_t kSeed = 0x243F6A8885A308D3ull;
inline constexpr std::uint64_t kK0 = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kK1 = 0x85EBCA77C2B2AE63ull;
inline constexpr std::uint64_t kK2 = 0x165667B19E3779F9ull;
inline constexpr std::uint64_t kK3 = 0xC2B2AE3D27D4EB4Full;

// The low half of the 128-bit product XOR its high half.
constexpr std::uint64_t folded_multiply(std::uint64_t v, std::uint64_t k) {
  const unsigned __int128 product = static_cast<unsigned __int128>(v) * k;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t load_u64_le(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

class StateHasher {
 public:
  constexpr StateHasher() = default;

  constexpr void write_u8(std::uint8_t v) { write_u64(v); }
  constexpr void write_i8(std::int8_t v) { write_u64(static_cast<std::uint8_t>(v)); }
  constexpr void write_u16(std::uint16_t v) { write_u64(v); }
  constexpr void write_i16(std::int16_t v) { write_u64(static_cast<std::uint16_t>(v)); }
  constexpr void write_u32(std::uint32_t v) { write_u64(v); }
  constexpr void write_i32(std::int32_t v) { write_u64(static_cast<std::uint32_t>(v)); }
  constexpr void write_u64(std::uint64_t v) { h_ = folded_multiply(h_ ^ v, kK0); }
  constexpr void write_i64(std::int64_t v) { write_u64(static_cast<std::uint64_t>(v)); }
  constexpr void write_usize(std::size_t v) { write_u64(static_cast<std::uint64_t>(v)); }
  constexpr void write_isize(std::ptrdiff_t v) { write_i64(static_cast<std::int64_t>(v)); }
  constexpr void write_u128(unsigned __int128 v) {
    write_u64(static_cast<std::uint64_t>(v));
    write_u64(static_cast<std::uint64_t>(v >> 64));
  }
  // A stored float folds its bits.
  constexpr void write_f32_bits(native_x87::NativeF32Bits v) { write_u32(v.bits()); }
  constexpr void write_f64_bits(native_x87::NativeF64Bits v) { write_u64(v.bits()); }

  // One byte string: 32-byte blocks through four lanes, then words, then a
  // zero-padded tail word (also when empty), then the length. Splitting a
  // string over two calls therefore hashes differently.
  inline void write(std::span<const std::uint8_t> bytes);

  // MurmurHash3's fmix64 of the state; the state is unchanged.
  constexpr std::uint64_t finish() const {
    std::uint64_t x = h_;
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
  }

  // The running state before finishing.
  constexpr std::uint64_t state() const { return h_; }

 private:
  std::uint64_t h_ = kSeed;
};

inline void StateHasher::write(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t rest = bytes.size();
  std::uint64_t h = h_;
  if (rest >= 32) {
    std::uint64_t l0 = h ^ kK0;
    std::uint64_t l1 = h ^ kK1;
    std::uint64_t l2 = h ^ kK2;
    std::uint64_t l3 = h ^ kK3;
    do {
      // Word 1 goes to lane 3 and word 3 to lane 1.
      l0 = folded_multiply(load_u64_le(p) ^ l0, kK0);
      l3 = folded_multiply(load_u64_le(p + 8) ^ l3, kK3);
      l2 = folded_multiply(load_u64_le(p + 16) ^ l2, kK2);
      l1 = folded_multiply(load_u64_le(p + 24) ^ l1, kK1);
      p += 32;
      rest -= 32;
    } while (rest >= 32);
    l3 ^= folded_multiply(h ^ l0, kK0);
    l2 ^= folded_multiply(l3, kK0);
    l1 ^= folded_multiply(l2, kK0);
    h = folded_multiply(l1, kK0);
  }
  while (rest >= 8) {
    h = folded_multiply(h ^ load_u64_le(p), kK0);
    p += 8;
    rest -= 8;
  }
  std::uint64_t tail = 0;
  if (rest != 0) std::memcpy(&tail, p, rest);
  h = folded_multiply(h ^ tail, kK0);
  h_ = folded_multiply(h ^ static_cast<std::uint64_t>(bytes.size()), kK0);
}

// ---------------------------------------------------------------------------
// Composite values. hash_value folds any value by the rules above into any
// hasher with the typed writes (StateHasher, LookupHasher). A record folds its
// fields in declaration order from a member `void hash_state(H&) const`.

namespace detail {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool kIsVariant = false;
template <class... Ts>
inline constexpr bool kIsVariant<std::variant<Ts...>> = true;

template <class T>
inline constexpr bool kIsPairOrTuple = false;
template <class A, class B>
inline constexpr bool kIsPairOrTuple<std::pair<A, B>> = true;
template <class... Ts>
inline constexpr bool kIsPairOrTuple<std::tuple<Ts...>> = true;

template <class T>
inline constexpr bool kUnsupported = false;

// Integers of 8 to 64 bits; truth values are not among them.
template <class T>
concept PlainInteger = std::integral<T> && !std::same_as<T, bool> && sizeof(T) <= 8;

template <class H, PlainInteger T>
constexpr void write_integer(H& h, T v) {
  if constexpr (sizeof(T) == 1) {
    h.write_u8(static_cast<std::uint8_t>(v));
  } else if constexpr (sizeof(T) == 2) {
    h.write_u16(static_cast<std::uint16_t>(v));
  } else if constexpr (sizeof(T) == 4) {
    h.write_u32(static_cast<std::uint32_t>(v));
  } else {
    h.write_u64(static_cast<std::uint64_t>(v));
  }
}

}  // namespace detail

template <class H, class T>
void hash_value(H& h, const T& value) {
  if constexpr (requires { value.hash_state(h); }) {
    value.hash_state(h);
  } else if constexpr (std::same_as<T, bool>) {
    h.write_u8(value ? 1 : 0);
  } else if constexpr (detail::PlainInteger<T>) {
    detail::write_integer(h, value);
  } else if constexpr (std::same_as<T, unsigned __int128>) {
    h.write_u128(value);
  } else if constexpr (std::is_enum_v<T>) {
    h.write_i64(static_cast<std::int64_t>(std::to_underlying(value)));
  } else if constexpr (std::same_as<T, native_x87::NativeF32Bits>) {
    h.write_u32(value.bits());
  } else if constexpr (std::same_as<T, native_x87::NativeF64Bits>) {
    h.write_u64(value.bits());
  } else if constexpr (std::convertible_to<const T&, std::string_view>) {
    const std::string_view text = value;
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    h.write_u8(0xFF);
  } else if constexpr (std::same_as<T, std::monostate>) {
    // A variant alternative without fields.
  } else if constexpr (detail::kIsOptional<T>) {
    if (value) {
      h.write_i64(1);
      hash_value(h, *value);
    } else {
      h.write_i64(0);
    }
  } else if constexpr (detail::kIsVariant<T>) {
    h.write_i64(static_cast<std::int64_t>(value.index()));
    std::visit([&h](const auto& alternative) { hash_value(h, alternative); }, value);
  } else if constexpr (detail::kIsPairOrTuple<T>) {
    std::apply([&h](const auto&... fields) { (hash_value(h, fields), ...); }, value);
  } else if constexpr (requires { typename T::hasher; }) {
    static_assert(detail::kUnsupported<T>, "an unordered container has no fixed order to hash in");
  } else if constexpr (std::ranges::sized_range<const T>) {
    h.write_u64(static_cast<std::uint64_t>(std::ranges::size(value)));
    using Element = std::ranges::range_value_t<const T>;
    if constexpr (std::ranges::contiguous_range<const T> && detail::PlainInteger<Element>) {
      h.write(std::span(reinterpret_cast<const std::uint8_t*>(std::ranges::data(value)),
                        std::ranges::size(value) * sizeof(Element)));
    } else {
      for (const auto& element : value) hash_value(h, element);
    }
  } else {
    static_assert(detail::kUnsupported<T>, "no hashing rule for this type");
  }
}

// ---------------------------------------------------------------------------
// Bulk folds of long runs: the count, then packed bytes in fixed splits.

// The count, then one write of all indices as 8 little-endian bytes each.
void hash_indices(StateHasher& h, std::span<const std::size_t> indices);

inline constexpr std::size_t kRecordBufferBytes = 4096;

// The count given by the caller, then the records packed N bytes each by
// pack(record, std::span<std::uint8_t, N>) into a 4096-byte buffer; every
// floor(4096 / N) records go out in one write, and a partly filled buffer in
// one last write (no write when it is empty).
template <std::size_t N, class Records, class Pack>
void hash_record_iter(StateHasher& h, std::uint64_t count, Records&& records, Pack&& pack) {
  static_assert(N > 0 && N <= kRecordBufferBytes);
  constexpr std::size_t kPerWrite = kRecordBufferBytes / N;
  h.write_u64(count);
  std::array<std::uint8_t, kRecordBufferBytes> buffer;
  std::size_t filled = 0;
  for (auto&& record : records) {
    pack(record, std::span<std::uint8_t, N>(buffer.data() + filled * N, N));
    if (++filled == kPerWrite) {
      h.write(std::span<const std::uint8_t>(buffer.data(), kPerWrite * N));
      filled = 0;
    }
  }
  if (filled != 0) h.write(std::span<const std::uint8_t>(buffer.data(), filled * N));
}

template <std::size_t N, class T, class Pack>
void hash_records(StateHasher& h, std::span<const T> records, Pack&& pack) {
  hash_record_iter<N>(h, static_cast<std::uint64_t>(records.size()), records, std::forward<Pack>(pack));
}

// A tag naming a section of the fold: its length in bytes as u64, taken from
// the tag itself, then its bytes in one write.
inline void write_tag(StateHasher& h, std::string_view tag) {
  h.write_u64(tag.size());
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
}

}  // namespace util::state_hasher
