#pragma once

// Reading any saved value from the codec's byte form into an existing
// object (records are read into a default-constructed value). Under a
// PreviousLayout, structs that the layout names are read field by field:
// removed fields are read and their spans recorded, lacking fields are
// decoded from their absent bytes, or from zero bytes when none are given,
// and recorded as insertions.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/save_codec/deserializer.h"
#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/key_order.h"
#include "util/save_codec/previous_layout.h"
#include "util/save_codec/write.h"

namespace util::save_codec {

namespace detail {

// The generic readers return whether they succeeded; the first error waits
// in the reader (Deserializer::fail) for read_value to hand it out.
template <class T>
bool read(Deserializer& d, T& value);

// Up-front room of a list of elements that may take no bytes: at most 1 MiB
// of elements, and never more elements than bytes remain.
inline constexpr std::size_t kReserveBytes = 1u << 20;
// Up-front room of a hash map read.
inline constexpr std::size_t kHashMapReserve = 21845;

inline std::size_t reserve_count(std::uint64_t count, std::size_t remaining, std::size_t cap) {
  return static_cast<std::size_t>(std::min<std::uint64_t>({count, cap, remaining}));
}

template <class T>
std::size_t least_encoded_size();

// Sums the least sizes of a record's fields.
struct LeastSizer {
  static constexpr VisitKind kKind = VisitKind::Read;
  std::size_t total = 0;
  template <class F, class... O>
  void field(std::string_view, F&&, const O&...) {
    total += least_encoded_size<std::remove_cvref_t<F>>();
  }
};

// The fewest bytes a value of T takes: no input holds more elements of T
// than its remaining bytes over this (when it is not 0).
template <class T>
std::size_t least_encoded_size() {
  constexpr Form form = form_of<T>();
  if constexpr (form == Form::Proxy) {
    return least_encoded_size<typename ProxyForm<T>::Proxy>();
  } else if constexpr (form == Form::Newtype) {
    return least_encoded_size<typename NewtypeForm<T>::Inner>();
  } else if constexpr (form == Form::Record) {
    static const std::size_t least = [] {
      T probe{};
      LeastSizer sizer;
      probe.fields(sizer);
      return sizer.total;
    }();
    return least;
  } else if constexpr (form == Form::Enum || form == Form::Variant) {
    return 4;
  } else if constexpr (form == Form::Bool || form == Form::Optional || form == Form::Box) {
    return 1;
  } else if constexpr (form == Form::Integer || form == Form::Float) {
    return sizeof(T);
  } else if constexpr (form == Form::U128) {
    return 16;
  } else if constexpr (form == Form::Array) {
    return std::tuple_size_v<T> * least_encoded_size<typename T::value_type>();
  } else if constexpr (form == Form::Tuple) {
    return []<std::size_t... Is>(std::index_sequence<Is...>) {
      return (std::size_t{0} + ... + least_encoded_size<std::tuple_element_t<Is, T>>());
    }(std::make_index_sequence<std::tuple_size_v<T>>{});
  } else {
    // Strings, lists, sets and maps start with their u64 count.
    return 8;
  }
}

// Up-front room of a list of `count` elements of T.
template <class T>
std::size_t reserve_elements(std::uint64_t count, std::size_t remaining) {
  const std::size_t least = least_encoded_size<T>();
  if (least == 0) return reserve_count(count, remaining, kReserveBytes / sizeof(T));
  return static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining / least));
}

struct ReadCursor;
template <class T>
bool read_direct(ReadCursor& c, T& value);

// Field access through the reader itself: of a struct that the previous
// layout names (`named`), or plainly (fields read one after another). One
// visitor for both keeps the readers that get compiled per record few.
class HistoricalFields {
 public:
  static constexpr VisitKind kKind = VisitKind::Read;
  HistoricalFields(Deserializer& d, std::string_view struct_name, bool named = true)
      : d_(d), struct_name_(struct_name), named_(named) {}

  template <class F, class... O>
  void field(std::string_view name, F&& member, const O&...) {
    static_assert(!std::is_const_v<std::remove_reference_t<F>> && std::is_lvalue_reference_v<F>,
                  "a field that is read must be a modifiable member");
    if (!ok_) return;
    if (!named_) {
      if (!read(d_, member)) ok_ = false;
      return;
    }
    const PreviousLayout& previous = *d_.previous();
    if (removes(previous, struct_name_, name)) {
      const std::uint64_t start = d_.position();
      ok_ = read(d_, member);
      if (ok_) d_.removals().push_back(Removal{start, d_.position() - start});
    } else if (lacks(previous.lacking_fields, struct_name_, name)) {
      ok_ = read_lacking(name, member);
    } else {
      ok_ = read(d_, member);
    }
  }

  bool ok() const { return ok_; }

 private:
  template <class F>
  bool read_lacking(std::string_view name, F& member) {
    const AbsentBytes* given = nullptr;
    for (const AbsentBytes& entry : d_.previous()->absent_bytes) {
      if (entry.struct_name == struct_name_ && entry.field == name) {
        given = &entry;
        break;
      }
    }
    const std::span<const std::uint8_t> source =
        given != nullptr ? given->bytes : std::span<const std::uint8_t>(kZeros);
    // Nested records of the value are read in the current layout.
    Deserializer second(source);
    second.set_depth(d_.depth());
    if (!read(second, member)) return d_.fail(second.take_error());
    const std::size_t used = source.size() - second.remaining();
    if (second.rest().data() + second.remaining() != source.data() + source.size()) {
      return d_.fail(Error::custom("{}.{} read past its absent bytes", struct_name_, name));
    }
    d_.insertions().push_back(Insertion{d_.position(), source.first(used)});
    return true;
  }

  Deserializer& d_;
  std::string_view struct_name_;
  bool named_;
  bool ok_ = true;
};

template <class T>
bool read_plain_fields(Deserializer& d, T& value) {
  HistoricalFields reader(d, {}, false);
  value.fields(reader);
  return reader.ok();
}

// Counts one level of named-type nesting for its lifetime.
class Nested {
 public:
  explicit Nested(Deserializer& d) : d_(d), entered_(d.enter_nested()) {}
  ~Nested() {
    if (entered_) d_.leave_nested();
  }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;
  bool entered() const { return entered_; }

 private:
  Deserializer& d_;
  bool entered_;
};

// A value in the current layout is read through a pointer into the input,
// held here rather than in the reader so that it stays in a register across
// fields and elements (the cursor is passed by reference only into inlined
// readers and copied, never referred to, by the field visitor). Scalars are
// taken straight through it, with the same checks and failures as the
// general reader; any other value is handed to the general reader with the
// cursor synced.
struct ReadCursor {
  Deserializer* reader;
  const std::uint8_t* p;
  const std::uint8_t* end;
  // The reader's nesting.
  std::size_t depth;

  explicit ReadCursor(Deserializer& d) : reader(&d), p(d.cursor()), end(d.input_end()), depth(d.depth()) {}
  Deserializer& d() const { return *reader; }
  // false, seen as such by the caller (the reader's fail functions are out
  // of line).
  static bool failed(bool) { return false; }
  bool enter_nested() {
    if (depth >= kMaxNesting) [[unlikely]]
      return failed(reader->fail_too_deep());
    ++depth;
    return true;
  }
  void leave_nested() { --depth; }
  template <class I>
  bool take_le(I& out) {
    if (static_cast<std::size_t>(end - p) < sizeof(I)) [[unlikely]]
      return failed(reader->fail_unexpected_end());
    I v;
    std::memcpy(&v, p, sizeof(I));
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    out = v;
    p += sizeof(I);
    return true;
  }
  // The same without the check, where the caller made it.
  template <class I>
  void take_le_unchecked(I& out) {
    I v;
    std::memcpy(&v, p, sizeof(I));
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    out = v;
    p += sizeof(I);
  }
  // Reads the value through the reader itself, at the cursor's nesting; the
  // reader keeps its own nesting for its other readers. With `plain_fields`,
  // reads a record's fields one by one (its nesting already counted).
  template <bool plain_fields = false, class T>
  bool general(T& value) {
    const std::size_t outer = reader->depth();
    reader->consume_to(p);
    reader->set_depth(depth);
    bool ok = false;
    if constexpr (plain_fields) {
      ok = read_plain_fields(*reader, value);
    } else {
      ok = read(*reader, value);
    }
    reader->set_depth(outer);
    p = reader->cursor();
    return ok;
  }
};

// The byte count of every value of T when it is the same for all of them
// and known from the type alone; 0 otherwise.
template <class T>
constexpr std::size_t fixed_encoded_size() {
  constexpr Form form = form_of<T>();
  if constexpr (form == Form::Integer || form == Form::Float) {
    return sizeof(T);
  } else if constexpr (form == Form::Bool) {
    return 1;
  } else if constexpr (form == Form::Enum) {
    return 4;
  } else if constexpr (form == Form::U128) {
    return 16;
  } else if constexpr (form == Form::Newtype) {
    return fixed_encoded_size<typename NewtypeForm<T>::Inner>();
  } else if constexpr (form == Form::Array) {
    return std::tuple_size_v<T> * fixed_encoded_size<typename T::value_type>();
  } else if constexpr (form == Form::Tuple) {
    return []<std::size_t... Is>(std::index_sequence<Is...>) {
      constexpr std::size_t sizes[] = {std::size_t{0}, fixed_encoded_size<std::tuple_element_t<Is, T>>()...};
      std::size_t total = 0;
      for (std::size_t i = 1; i < std::size(sizes); ++i) {
        if (sizes[i] == 0) return std::size_t{0};
        total += sizes[i];
      }
      return total;
    }(std::make_index_sequence<std::tuple_size_v<T>>{});
  } else {
    return 0;
  }
}

// Reads a value of a fixed size (fixed_encoded_size<T>() > 0) whose bytes
// the caller knows to be there; its other checks stay.
template <class T>
bool read_fixed(ReadCursor& c, T& value) {
  constexpr Form form = form_of<T>();
  if constexpr (form == Form::Integer) {
    std::make_unsigned_t<T> raw;
    c.take_le_unchecked(raw);
    value = static_cast<T>(raw);
    return true;
  } else if constexpr (form == Form::Float) {
    using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
    Bits bits;
    c.take_le_unchecked(bits);
    value = std::bit_cast<T>(bits);
    return true;
  } else if constexpr (form == Form::Bool) {
    std::uint8_t byte;
    c.take_le_unchecked(byte);
    if (byte > 1) [[unlikely]]
      return c.failed(c.d().fail_invalid_bool(byte));
    value = byte == 1;
    return true;
  } else if constexpr (form == Form::Enum) {
    constexpr auto& variants = EnumForm<T>::kVariants;
    std::uint32_t index;
    c.take_le_unchecked(index);
    if (index >= variants.size()) [[unlikely]]
      return c.failed(c.d().fail(Error::invalid_variant_index(index, variants.size())));
    value = enum_from_index<T>(index);
    return true;
  } else if constexpr (form == Form::U128) {
    std::uint64_t low;
    std::uint64_t high;
    c.take_le_unchecked(low);
    c.take_le_unchecked(high);
    value = (static_cast<u128>(high) << 64) | low;
    return true;
  } else if constexpr (form == Form::Newtype) {
    if (!c.enter_nested()) [[unlikely]]
      return false;
    typename NewtypeForm<T>::Inner inner{};
    const bool ok = read_fixed(c, inner);
    c.leave_nested();
    if (!ok) return false;
    NewtypeForm<T>::set(value, std::move(inner));
    return true;
  } else if constexpr (form == Form::Array) {
    for (auto& element : value) {
      if (!read_fixed(c, element)) return false;
    }
    return true;
  } else {
    static_assert(form == Form::Tuple);
    return std::apply([&](auto&... elements) { return (read_fixed(c, elements) && ...); }, value);
  }
}

// The field visitor of a record in the current layout whose least size is
// known to remain; it holds a copy of the cursor. The fixed-size fields
// before the first field of another size lie within that least size, so
// they are read without a bounds check each.
class FieldReader {
 public:
  static constexpr VisitKind kKind = VisitKind::Read;
  explicit FieldReader(const ReadCursor& c) : c_(c) {}

  template <class F, class... O>
  void field(std::string_view, F&& member, const O&...) {
    static_assert(!std::is_const_v<std::remove_reference_t<F>> && std::is_lvalue_reference_v<F>,
                  "a field that is read must be a modifiable member");
    if (!ok_) return;
    if constexpr (fixed_encoded_size<std::remove_cvref_t<F>>() > 0) {
      if (within_least_) {
        if (!read_fixed(c_, member)) [[unlikely]]
          ok_ = false;
        return;
      }
    } else {
      within_least_ = false;
    }
    if (!read_direct(c_, member)) [[unlikely]]
      ok_ = false;
  }

  bool ok() const { return ok_; }
  const ReadCursor& cursor() const { return c_; }

 private:
  ReadCursor c_;
  bool ok_ = true;
  bool within_least_ = true;
};

// Reads the fields of a record from input shorter than its least size
// (which cannot hold it) through the general reader, which finds the exact
// failure and leaves its position where the read stopped. Out of line and
// given the cursor's parts by value, so that the inlined readers keep one
// copy of each record's reader and their cursor in registers.
template <class T>
[[gnu::cold, gnu::noinline]] bool read_short_record(Deserializer& d, const std::uint8_t* p, std::size_t depth,
                                                    T& value) {
  ReadCursor c(d);
  c.p = p;
  c.depth = depth;
  return c.general<true>(value);
}

// The fields of a record whose nesting is already counted.
template <class T>
bool read_direct_fields(ReadCursor& c, T& value) {
  if (static_cast<std::size_t>(c.end - c.p) < least_encoded_size<T>()) [[unlikely]] {
    const bool ok = read_short_record(c.d(), c.p, c.depth, value);
    c.p = c.d().cursor();
    return ok;
  }
  FieldReader reader(c);
  value.fields(reader);
  c = reader.cursor();
  return reader.ok();
}

template <class T>
bool read_direct(ReadCursor& c, T& value) {
  constexpr Form form = form_of<T>();
  if constexpr (form == Form::Newtype) {
    if (!c.enter_nested()) [[unlikely]]
      return false;
    typename NewtypeForm<T>::Inner inner{};
    const bool ok = read_direct(c, inner);
    c.leave_nested();
    if (!ok) return false;
    NewtypeForm<T>::set(value, std::move(inner));
    return true;
  } else if constexpr (form == Form::Record) {
    if (!c.enter_nested()) [[unlikely]]
      return false;
    const bool ok = read_direct_fields(c, value);
    c.leave_nested();
    return ok;
  } else if constexpr (form == Form::Enum) {
    // No older layout, so no variant is absent.
    constexpr auto& variants = EnumForm<T>::kVariants;
    std::uint32_t index = 0;
    if (!c.take_le(index)) [[unlikely]]
      return false;
    if (index >= variants.size()) [[unlikely]]
      return c.failed(c.d().fail(Error::invalid_variant_index(index, variants.size())));
    value = enum_from_index<T>(index);
    return true;
  } else if constexpr (form == Form::Bool) {
    std::uint8_t byte = 0;
    if (!c.take_le(byte)) [[unlikely]]
      return false;
    if (byte > 1) [[unlikely]]
      return c.failed(c.d().fail_invalid_bool(byte));
    value = byte == 1;
    return true;
  } else if constexpr (form == Form::Integer) {
    std::make_unsigned_t<T> raw = 0;
    if (!c.take_le(raw)) [[unlikely]]
      return false;
    value = static_cast<T>(raw);
    return true;
  } else if constexpr (form == Form::U128) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (static_cast<std::size_t>(c.end - c.p) < 16) [[unlikely]]
      return c.failed(c.d().fail_unexpected_end());
    c.take_le(low);
    c.take_le(high);
    value = (static_cast<u128>(high) << 64) | low;
    return true;
  } else if constexpr (form == Form::Float) {
    using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
    Bits bits = 0;
    if (!c.take_le(bits)) [[unlikely]]
      return false;
    value = std::bit_cast<T>(bits);
    return true;
  } else if constexpr (form == Form::Optional) {
    std::uint8_t tag = 0;
    if (!c.take_le(tag)) [[unlikely]]
      return false;
    if (tag > 1) [[unlikely]]
      return c.failed(c.d().fail_invalid_option_tag(tag));
    if (tag == 0) {
      value.reset();
      return true;
    }
    value.emplace();
    return read_direct(c, *value);
  } else if constexpr (form == Form::Array) {
    for (auto& element : value) {
      if (!read_direct(c, element)) return false;
    }
    return true;
  } else if constexpr (form == Form::Tuple) {
    return std::apply([&](auto&... elements) { return (read_direct(c, elements) && ...); }, value);
  } else {
    return c.general(value);
  }
}

template <class T>
bool read_record(Deserializer& d, T& value) {
  Nested nested(d);
  if (!nested.entered()) return false;
  const PreviousLayout* previous = d.previous();
  if (previous == nullptr) {
    ReadCursor c(d);
    const bool ok = read_direct_fields(c, value);
    d.consume_to(c.p);
    return ok;
  }
  if (!previous->names_struct(T::kSavedName)) return read_plain_fields(d, value);
  const std::vector<std::string_view> names = field_names(value);
  for (const FieldList& entry : previous->lacking_fields) {
    if (entry.struct_name != T::kSavedName) continue;
    for (std::string_view field : entry.fields) {
      if (std::ranges::find(names, field) == names.end()) {
        return d.fail(Error::custom("missing {}.{} in reader", T::kSavedName, field));
      }
    }
  }
  HistoricalFields fields(d, T::kSavedName);
  value.fields(fields);
  return fields.ok();
}

// The older-layout check of an enum, made before its index is read: a
// stored record cannot hold a variant its layout did not have.
bool check_absent_variant(Deserializer& d, std::string_view enum_name, std::span<const std::string_view> variants);

inline bool read_variant_index(Deserializer& d, std::string_view enum_name, std::span<const std::string_view> variants,
                               std::uint32_t& index) {
  if (d.previous() != nullptr && !check_absent_variant(d, enum_name, variants)) return false;
  if (!d.try_read_le(index)) return d.fail_unexpected_end();
  if (index >= variants.size()) return d.fail(Error::invalid_variant_index(index, variants.size()));
  return true;
}

template <class V>
bool read_variant_value(Deserializer& d, V& value) {
  static_assert(VariantFormMatches<V>, "VariantForm must list every alternative of the variant");
  using Form = VariantForm<V>;
  static constexpr auto names = readable_variant_names<V>();
  Nested nested(d);
  if (!nested.entered()) return false;
  std::uint32_t index = 0;
  if (!read_variant_index(d, Form::kName, names, index)) return false;
  return with_index<names.size()>(index, [&](auto constant) -> bool {
    constexpr std::size_t i = decltype(constant)::value;
    constexpr VariantInfo info = Form::kVariants[i];
    auto& alternative = value.template emplace<i>();
    if constexpr (info.kind == VariantKind::Unit) {
      return true;
    } else if constexpr (info.kind == VariantKind::Struct) {
      // Struct-variant fields are read plainly, in every layout.
      return read_plain_fields(d, alternative);
    } else {
      return read(d, alternative);
    }
  });
}

template <class Insert>
bool read_counted(Deserializer& d, std::uint64_t count, Insert&& insert) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t before = d.remaining();
    if (!insert()) return false;
    if (d.remaining() == before && !d.spend_empty_element()) return d.fail(Error::length_overflow(count));
  }
  return true;
}

// The same through a cursor (the current layout); `insert` takes the cursor.
template <class Insert>
bool read_counted_current(Deserializer& d, std::uint64_t count, Insert& insert) {
  ReadCursor c(d);
  bool ok = true;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* before = c.p;
    if (!insert(c)) [[unlikely]] {
      ok = false;
      break;
    }
    if (c.p == before && !d.spend_empty_element()) [[unlikely]] {
      ok = d.fail(Error::length_overflow(count));
      break;
    }
  }
  d.consume_to(c.p);
  return ok;
}

template <class Insert>
[[gnu::flatten]] bool read_counted_current_inline(Deserializer& d, std::uint64_t count, Insert& insert) {
  return read_counted_current(d, count, insert);
}

template <class T, class Insert>
bool read_elements_current(Deserializer& d, std::uint64_t count, Insert&& insert) {
  if constexpr (kInlineElement<T>) {
    return read_counted_current_inline(d, count, insert);
  } else {
    return read_counted_current(d, count, insert);
  }
}

template <class S>
bool read_sequence(Deserializer& d, S& value) {
  using T = typename S::value_type;
  std::uint64_t count = 0;
  if (!d.try_read_le(count)) return d.fail_unexpected_end();
  value.clear();
  if constexpr (form_of<T>() == Form::Integer && detail::is_vector<S>::value) {
    // Plain integers: one bounds check, one copy.
    if (count > d.remaining() / sizeof(T)) return d.fail_unexpected_end();
    auto bytes = *d.take(static_cast<std::size_t>(count) * sizeof(T));
    value.resize(static_cast<std::size_t>(count));
    if (!bytes.empty()) std::memcpy(value.data(), bytes.data(), bytes.size());
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      for (auto& v : value) v = static_cast<T>(std::byteswap(static_cast<std::make_unsigned_t<T>>(v)));
    }
    return true;
  } else {
    if constexpr (detail::is_vector<S>::value) {
      value.reserve(reserve_elements<T>(count, d.remaining()));
    }
    // Reads one element into the sequence (a std::vector<bool> element
    // through a plain bool, its elements having no address).
    const auto next = [&](auto&& read_one) {
      if constexpr (std::is_same_v<T, bool>) {
        bool element = false;
        if (!read_one(element)) return false;
        value.push_back(element);
        return true;
      } else {
        return read_one(value.emplace_back());
      }
    };
    if (d.previous() == nullptr) {
      // The current layout: elements go through one cursor.
      return read_elements_current<T>(d, count,
                                      [&](ReadCursor& c) { return next([&c](auto& v) { return read_direct(c, v); }); });
    }
    return read_counted(d, count, [&] { return next([&](auto& v) { return read(d, v); }); });
  }
}

template <class S>
bool read_set(Deserializer& d, S& value) {
  using T = typename S::value_type;
  std::uint64_t count = 0;
  if (!d.try_read_le(count)) return d.fail_unexpected_end();
  value.clear();
  return read_counted(d, count, [&] {
    T element{};
    if (!read(d, element)) return false;
    value.emplace_hint(value.end(), std::move(element));
    return true;
  });
}

// An integer as an unsigned number of the same order.
template <class K>
std::uint64_t integer_order(K key) {
  using U = std::make_unsigned_t<K>;
  auto bits = static_cast<std::uint64_t>(static_cast<U>(key));
  if constexpr (std::is_signed_v<K>) bits ^= std::uint64_t{1} << (8 * sizeof(K) - 1);
  return bits;
}

template <class M>
bool read_map(Deserializer& d, M& value) {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  std::uint64_t count = 0;
  if (!d.try_read_le(count)) return d.fail_unexpected_end();
  value.clear();
  if constexpr (detail::is_hash_map<M>::value) {
    value.reserve(reserve_count(count, d.remaining(), kHashMapReserve));
    return read_counted(d, count, [&] {
      K key{};
      if (!read(d, key)) return false;
      V mapped{};
      if (!read(d, mapped)) return false;
      // A key stored twice keeps the later value.
      value.insert_or_assign(std::move(key), std::move(mapped));
      return true;
    });
  } else {
    // Entries are stored in the order of their key bytes, not the keys'
    // own order: gather them, sort them once and build the tree from the
    // sorted run.
    using Entry = std::pair<K, V>;
    std::vector<Entry> entries;
    entries.reserve(reserve_elements<Entry>(count, d.remaining()));
    bool ok = false;
    if (d.previous() == nullptr) {
      ok = read_elements_current<Entry>(d, count, [&entries](ReadCursor& c) {
        Entry& entry = entries.emplace_back();
        return read_direct(c, entry.first) && read_direct(c, entry.second);
      });
    } else {
      ok = read_counted(d, count, [&] {
        Entry& entry = entries.emplace_back();
        return read(d, entry.first) && read(d, entry.second);
      });
    }
    if (!ok) return false;
    if constexpr (form_of<K>() == Form::Integer && (std::is_same_v<typename M::key_compare, std::less<K>> ||
                                                    std::is_same_v<typename M::key_compare, std::less<>>)) {
      // Integer keys: order the positions of the entries by key value rather
      // than moving the entries themselves.
      std::vector<KeyOrder> order;
      order.reserve(entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i) order.push_back(KeyOrder{integer_order(entries[i].first), i});
      sort_key_order(order);
      // The entries are taken in an order of their own: fetch a few ahead.
      constexpr std::size_t kAhead = 8;
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) {
          const auto* ahead = reinterpret_cast<const char*>(&entries[order[i + kAhead].tag]);
          __builtin_prefetch(ahead);
          __builtin_prefetch(ahead + sizeof(Entry) - 1);
        }
        if (i + 1 < order.size() && order[i].key == order[i + 1].key) continue;  // the later wins
        Entry& entry = entries[order[i].tag];
        value.emplace_hint(value.end(), std::move(entry.first), std::move(entry.second));
      }
      return true;
    }
    const auto less = value.key_comp();
    auto by_key = [&](const Entry& a, const Entry& b) { return less(a.first, b.first); };
    // Stable, so that of a key stored twice the later entry comes last.
    if (!std::is_sorted(entries.begin(), entries.end(), by_key))
      std::stable_sort(entries.begin(), entries.end(), by_key);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i + 1 < entries.size() && !less(entries[i].first, entries[i + 1].first)) continue;  // the later wins
      value.emplace_hint(value.end(), std::move(entries[i].first), std::move(entries[i].second));
    }
    return true;
  }
}

template <class T>
bool read(Deserializer& d, T& value) {
  constexpr Form form = form_of<T>();
  static_assert(form != Form::None, "this type has no saved form; give it a field list or a form trait");
  static_assert(form != Form::Span, "a borrowed run is written only; read it into a std::vector");
  if constexpr (form == Form::Proxy) {
    Nested nested(d);
    if (!nested.entered()) return false;
    typename ProxyForm<T>::Proxy proxy{};
    if (!read(d, proxy)) return false;
    if (auto refused = proxy_into(value, std::move(proxy))) return d.fail(Error::custom(std::move(*refused)));
    return true;
  } else if constexpr (form == Form::Newtype) {
    Nested nested(d);
    if (!nested.entered()) return false;
    typename NewtypeForm<T>::Inner inner{};
    if (!read(d, inner)) return false;
    NewtypeForm<T>::set(value, std::move(inner));
    return true;
  } else if constexpr (form == Form::Record) {
    return read_record(d, value);
  } else if constexpr (form == Form::Enum) {
    std::uint32_t index = 0;
    if (!read_variant_index(d, EnumForm<T>::kName, EnumForm<T>::kVariants, index)) return false;
    value = enum_from_index<T>(index);
    return true;
  } else if constexpr (form == Form::Variant) {
    return read_variant_value(d, value);
  } else if constexpr (form == Form::Bool) {
    std::uint8_t byte;
    if (!d.try_read_le(byte)) return d.fail_unexpected_end();
    if (byte > 1) return d.fail_invalid_bool(byte);
    value = byte == 1;
    return true;
  } else if constexpr (form == Form::Integer) {
    std::make_unsigned_t<T> raw;
    if (!d.try_read_le(raw)) return d.fail_unexpected_end();
    value = static_cast<T>(raw);
    return true;
  } else if constexpr (form == Form::U128) {
    std::uint64_t low;
    std::uint64_t high;
    if (d.remaining() < 16) return d.fail_unexpected_end();
    d.try_read_le(low);
    d.try_read_le(high);
    value = (static_cast<u128>(high) << 64) | low;
    return true;
  } else if constexpr (form == Form::Float) {
    using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
    Bits bits;
    if (!d.try_read_le(bits)) return d.fail_unexpected_end();
    value = std::bit_cast<T>(bits);
    return true;
  } else if constexpr (form == Form::String) {
    if (auto r = d.deserialize_string_into(value); !r) return d.fail(std::move(r.error()));
    return true;
  } else if constexpr (form == Form::Optional || form == Form::Box) {
    std::uint8_t tag;
    if (!d.try_read_le(tag)) return d.fail_unexpected_end();
    if (tag > 1) return d.fail_invalid_option_tag(tag);
    if (tag == 0) {
      value.reset();
      return true;
    }
    if constexpr (form == Form::Optional) {
      value.emplace();
      return read(d, *value);
    } else {
      Nested nested(d);
      if (!nested.entered()) return false;
      value = std::make_unique<typename T::element_type>();
      return read(d, *value);
    }
  } else if constexpr (form == Form::Sequence) {
    return read_sequence(d, value);
  } else if constexpr (form == Form::Set) {
    return read_set(d, value);
  } else if constexpr (form == Form::Array) {
    for (auto& element : value) {
      if (!read(d, element)) return false;
    }
    return true;
  } else if constexpr (form == Form::Tuple) {
    return std::apply([&](auto&... elements) { return (read(d, elements) && ...); }, value);
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    return read_map(d, value);
  }
}

}  // namespace detail

template <class T>
std::expected<void, Error> read_value(Deserializer& d, T& value) {
  if (detail::read(d, value)) return {};
  return std::unexpected(d.take_error());
}

}  // namespace util::save_codec
