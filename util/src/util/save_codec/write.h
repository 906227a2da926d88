/*
 * Turns any value with a saved form into bytes, picking the layout at compile time from the type's
 * form. write_value enters the recursive write, which returns a bool, and hands out the error held
 * in the writer. With an empty absent-field table, records, sequences and short-key maps go
 * through write_direct on a WriteCursor, which falls back to write for forms it does not handle.
 * With a table, struct names are stacked so that fields can be looked up and left out. Maps are
 * ordered by key bytes, and encoded_size works out sizes for the current layout.
 */
#pragma once

// Writing any saved value in the codec's byte form.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/panic.h"
#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/key_order.h"
#include "util/save_codec/proxy_refusal.h"
#include "util/save_codec/serializer.h"

namespace util::save_codec {

namespace detail {

// The generic writers return whether they succeeded; the first error waits
// in the writer (Serializer::fail) for write_value to hand it out.
template <class T>
bool write(Serializer& s, const T& value);

struct WriteCursor;
template <class T>
bool write_direct(WriteCursor& c, const T& value);

// The field visitor of the writer: `Sink` is the writer itself, where a
// field the older layout lacks writes nothing, or a cursor into its spare
// room (a current-layout record); the first error stops the list.
template <class Sink>
class FieldWriter {
 public:
  static constexpr VisitKind kKind = VisitKind::Write;
  explicit FieldWriter(Sink& sink, bool check_absent = false) : sink_(sink), check_absent_(check_absent) {}

  template <class F, class... O>
  void field(std::string_view name, F&& value, const O&...) {
    // field() returns nothing, so it cannot tell the visitor to stop; after a failure the
    // remaining calls do nothing instead.
    if (!ok_) return;
    if constexpr (std::is_same_v<Sink, WriteCursor>) {
      if (!write_direct(sink_, value)) ok_ = false;
    } else {
      // The lookup uses the innermost struct name on the writer's stack, so the caller must have
      // pushed the record's name before visiting its fields.
      if (check_absent_ && sink_.absent(name)) return;
      if (!write(sink_, value)) ok_ = false;
    }
  }

  bool ok() const { return ok_; }

 private:
  Sink& sink_;
  bool check_absent_;
  bool ok_ = true;
};

template <class T>
bool write_fields(Serializer& s, const T& value, bool check_absent) {
  FieldWriter writer(s, check_absent);
  visit_fields(value, writer);
  return writer.ok();
}

template <class Range>
bool write_elements(Serializer& s, const Range& range) {
  for (const auto& element : range) {
    if (!write(s, element)) return false;
  }
  return true;
}

[[gnu::cold, gnu::noinline]] bool fail_unwritable(Serializer& s, std::string_view enum_name, std::string_view variant);

template <class V>
bool write_variant_value(Serializer& s, const V& value) {
  static_assert(VariantFormMatches<V>, "VariantForm must list every alternative of the variant");
  using Form = VariantForm<V>;
  // with_index turns the run-time index into a constant, so each alternative gets its own branch,
  // chosen at compile time by its VariantKind.
  return with_index<std::variant_size_v<V>>(value.index(), [&](auto index) -> bool {
    constexpr std::size_t i = decltype(index)::value;
    constexpr VariantInfo info = Form::kVariants[i];
    using Alternative = std::variant_alternative_t<i, V>;
    const auto& alternative = std::get<i>(value);
    // The saved index is the alternative's position in the std::variant, so reordering the
    // alternatives changes the bytes of existing values.
    const auto saved_index = static_cast<std::uint32_t>(i);
    if constexpr (info.kind == VariantKind::Unwritable) {
      return fail_unwritable(s, Form::kName, info.name);
    } else if constexpr (info.kind == VariantKind::Unit) {
      s.write_variant(saved_index);
      return true;
    } else if constexpr (info.kind == VariantKind::Newtype) {
      s.write_variant(saved_index);
      return write(s, alternative);
    } else if constexpr (info.kind == VariantKind::Tuple) {
      static_assert(
          form_of<Alternative>() == save_codec::Form::Tuple || form_of<Alternative>() == save_codec::Form::Array,
          "a tuple variant's alternative is a std::pair, std::tuple or std::array");
      s.write_variant(saved_index);
      return write(s, alternative);
    } else {
      static_assert(HasFields<Alternative>, "a struct variant's alternative has a field list");
      // Struct-variant fields are present in every layout.
      s.serialize_struct_variant(Form::kName, saved_index, info.name, 0);
      // The enum's name is on the stack only to keep pushes and pops balanced with end(); the
      // false argument skips the absent check for these fields.
      if (!write_fields(s, alternative, false)) return false;
      s.end();
      return true;
    }
  });
}

template <class M>
bool write_map(Serializer& s, const M& map);

// A record in the current layout is written through a pointer into the
// writer's spare room, held here rather than in the writer so that it stays
// in a register between fields. Scalars are put straight through it; any
// other value is handed to the general writer with the cursor synced.
struct WriteCursor {
  Serializer& s;
  std::uint8_t* p;
  std::uint8_t* end;

  explicit WriteCursor(Serializer& writer) : s(writer), p(writer.cursor()), end(writer.room_end()) {}
  void need(std::size_t n) {
    // make_room may move the buffer, so both pointers are reloaded. It also records p as the end
    // of the output first, because resizing by the writer's stale size could leave too little
    // room.
    if (static_cast<std::size_t>(end - p) < n) {
      p = s.make_room(p, n);
      end = s.room_end();
    }
  }
  template <class I>
  void put_le(I v) {
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    need(sizeof(I));
    std::memcpy(p, &v, sizeof(I));
    p += sizeof(I);
  }
  void put_byte(std::uint8_t v) {
    need(1);
    *p++ = v;
  }
  // Writes the value through the writer itself.
  template <class T>
  bool general(const T& value) {
    // The order matters: the writer must count the bytes up to p before it appends, or it would
    // overwrite them. Its own appends may then move the buffer, so p and end are taken afresh
    // afterwards, whether or not the write succeeded.
    s.advance_to(p);
    const bool ok = write(s, value);
    p = s.cursor();
    end = s.room_end();
    return ok;
  }
};

// Must give the same bytes as write does for the current layout. It makes no absent-field check
// for records, so it may be used only when the writer's absent-field table is empty; the callers
// test that first. Strings, variants, boxes, sequences, maps and proxies take the last branch,
// through the general writer.
template <class T>
bool write_direct(WriteCursor& c, const T& value) {
  constexpr Form form = form_of<T>();
  if constexpr (form == Form::Newtype) {
    return write_direct(c, NewtypeForm<T>::get(value));
  } else if constexpr (form == Form::Record) {
    FieldWriter writer(c);
    visit_fields(value, writer);
    return writer.ok();
  } else if constexpr (form == Form::Enum) {
    const auto index = enum_index(value);
    // A value outside the saved variants has no index to write. That counts as a broken invariant
    // of the program, not as a write error to return.
    if (!index) util::invariant_failed("an enum value written to a save is one of its saved variants");
    c.put_le(*index);
    return true;
  } else if constexpr (form == Form::Bool) {
    c.put_byte(value ? 1 : 0);
    return true;
  } else if constexpr (form == Form::Integer) {
    // The unsigned cast keeps the bit pattern, so a 16-bit -2 becomes 0xFFFE and is written as FE
    // FF.
    c.put_le(static_cast<std::make_unsigned_t<T>>(value));
    return true;
  } else if constexpr (form == Form::U128) {
    // The low half goes first, which makes all sixteen bytes little-endian and matches
    // serialize_u128.
    c.put_le(static_cast<std::uint64_t>(value));
    c.put_le(static_cast<std::uint64_t>(value >> 64));
    return true;
  } else if constexpr (form == Form::Float) {
    if constexpr (std::is_same_v<T, float>)
      c.put_le(std::bit_cast<std::uint32_t>(value));
    else
      c.put_le(std::bit_cast<std::uint64_t>(value));
    return true;
  } else if constexpr (form == Form::Optional) {
    if (!value) {
      c.put_byte(0);
      return true;
    }
    c.put_byte(1);
    return write_direct(c, *value);
  } else if constexpr (form == Form::Array) {
    // No count is written, since the length of an array is part of its type. Adding one here would
    // also disagree with encoded_size, which adds no prefix for arrays.
    for (const auto& element : value) {
      if (!write_direct(c, element)) return false;
    }
    return true;
  } else if constexpr (form == Form::Tuple) {
    // The fold over && writes the components from left to right and stops at the first failure.
    return std::apply([&](const auto&... elements) { return (write_direct(c, elements) && ...); }, value);
  } else {
    return c.general(value);
  }
}

// The flatten attribute asks the compiler to inline the calls made in this loop, including the
// element writer. It is kept apart from write_each so that only element types marked by
// kInlineElement pay for the larger code.
template <class Range, class Each>
[[gnu::flatten]] bool write_each_inline(const Range& range, Each&& each) {
  for (const auto& element : range) {
    if (!each(element)) return false;
  }
  return true;
}

template <class Range, class Each>
bool write_each(const Range& range, Each&& each) {
  if constexpr (kInlineElement<std::remove_cvref_t<decltype(*std::begin(range))>>) {
    return write_each_inline(range, each);
  } else {
    for (const auto& element : range) {
      if (!each(element)) return false;
    }
    return true;
  }
}

template <class T>
bool write(Serializer& s, const T& value) {
  constexpr Form form = form_of<T>();
  static_assert(form != Form::None, "this type has no saved form; give it a field list or a form trait");
  if constexpr (form == Form::Proxy) {
    if constexpr (kProxyRefusesWrite<T>) {
      // A refusal carries its message, which becomes the error of the whole write. It is tested
      // before to_proxy, so a refused value is never converted.
      if (auto refused = ProxyForm<T>::refuse_write(value)) return s.fail(Error::custom(std::move(*refused)));
    }
    return write(s, ProxyForm<T>::to_proxy(value));
  } else if constexpr (form == Form::Newtype) {
    return write(s, NewtypeForm<T>::get(value));
  } else if constexpr (form == Form::Record) {
    // With no absent fields to look up, the record needs no name on the stack and can use the
    // faster cursor. Nested records then stay on the same cursor through write_direct.
    if (s.absent_fields().empty()) {
      WriteCursor c(s);
      const bool ok = write_direct(c, value);
      // Bytes put through the cursor do not count as output until this call. Without it, the next
      // write would start at the old position and overwrite the record.
      s.advance_to(c.p);
      return ok;
    }
    // The name must be pushed before the fields are visited, because absent() looks at the top of
    // the stack. end() pops it, so that the outer record's later fields are looked up under the
    // outer name again.
    s.serialize_struct(T::kSavedName, 0);
    if (!write_fields(s, value, true)) return false;
    s.end();
    return true;
  } else if constexpr (form == Form::Enum) {
    const auto index = enum_index(value);
    if (!index) util::invariant_failed("an enum value written to a save is one of its saved variants");
    s.write_variant(*index);
    return true;
  } else if constexpr (form == Form::Variant) {
    return write_variant_value(s, value);
  } else if constexpr (form == Form::Bool) {
    s.serialize_bool(value);
    return true;
  } else if constexpr (form == Form::Integer) {
    using U = std::make_unsigned_t<T>;
    if constexpr (sizeof(T) == 1)
      s.serialize_u8(static_cast<U>(value));
    else if constexpr (sizeof(T) == 2)
      s.serialize_u16(static_cast<U>(value));
    else if constexpr (sizeof(T) == 4)
      s.serialize_u32(static_cast<U>(value));
    else
      s.serialize_u64(static_cast<U>(value));
    return true;
  } else if constexpr (form == Form::U128) {
    s.serialize_u128(value);
    return true;
  } else if constexpr (form == Form::Float) {
    if constexpr (std::is_same_v<T, float>)
      s.serialize_f32(value);
    else
      s.serialize_f64(value);
    return true;
  } else if constexpr (form == Form::String) {
    s.serialize_str(value);
    return true;
  } else if constexpr (form == Form::Optional || form == Form::Box) {
    if (!value) {
      s.serialize_none();
      return true;
    }
    // The tag is one byte: a present 32-bit value takes five bytes, an empty one just the zero
    // byte.
    s.serialize_some();
    return write(s, *value);
  } else if constexpr (form == Form::Sequence || form == Form::Span || form == Form::Set) {
    // The count is always eight bytes and comes first, then the elements in the container's own
    // iteration order. It is written before the cursor is made, as the cursor starts from the
    // writer's current position.
    s.serialize_u64(value.size());
    if (s.absent_fields().empty()) {
      // The current layout: elements go through one cursor.
      WriteCursor c(s);
      const bool ok = write_each(value, [&](const auto& element) { return write_direct(c, element); });
      s.advance_to(c.p);
      return ok;
    }
    // Each element goes through write here, so records inside the container still have their
    // fields checked against the older layout.
    return write_elements(s, value);
  } else if constexpr (form == Form::Array) {
    return write_elements(s, value);
  } else if constexpr (form == Form::Tuple) {
    return std::apply([&](const auto&... elements) { return (write(s, elements) && ...); }, value);
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    return write_map(s, value);
  }
}

// The exact byte count of a value in the current layout, so that the
// output is sized once; kUnknownSize for variants and proxies, whose
// writers then grow the output as they go.
inline constexpr std::size_t kUnknownSize = SIZE_MAX;

// The unknown size has to be absorbing. Added as a plain number it would wrap round, with SIZE_MAX
// + 8 giving 7, and a size that looks real would come out.
constexpr std::size_t add_sizes(std::size_t a, std::size_t b) {
  return a == kUnknownSize || b == kUnknownSize ? kUnknownSize : a + b;
}

template <class T>
std::size_t encoded_size(const T& value);

struct FieldSizer {
  static constexpr VisitKind kKind = VisitKind::Write;
  std::size_t total = 0;
  template <class F, class... O>
  void field(std::string_view, F&& value, const O&...) {
    total = add_sizes(total, encoded_size(value));
  }
};

// Walks the value the way write does, without writing. Each branch must agree with the bytes of
// the matching branch there, so a change to one form's layout has to be made in both. Every field
// is counted, including those an older layout would leave out, so the result does not hold when an
// absent-field table is in use.
template <class T>
std::size_t encoded_size(const T& value) {
  constexpr Form form = form_of<T>();
  if constexpr (form == Form::Integer || form == Form::Float) {
    return sizeof(T);
  } else if constexpr (form == Form::Bool) {
    return 1;
  } else if constexpr (form == Form::U128) {
    return 16;
  } else if constexpr (form == Form::Enum) {
    return 4;
  } else if constexpr (form == Form::String) {
    return 8 + value.size();
  } else if constexpr (form == Form::Newtype) {
    return encoded_size(NewtypeForm<T>::get(value));
  } else if constexpr (form == Form::Record) {
    FieldSizer sizer;
    visit_fields(value, sizer);
    return sizer.total;
  } else if constexpr (form == Form::Optional || form == Form::Box) {
    return value ? add_sizes(1, encoded_size(*value)) : 1;
  } else if constexpr (form == Form::Sequence || form == Form::Span || form == Form::Set || form == Form::Array) {
    // Eight bytes for the count, except for arrays, which have none: a sequence of three 16-bit
    // integers takes 8 + 3 * 2 = 14 bytes, an array of them 6.
    std::size_t total = form == Form::Array ? 0 : 8;
    for (const auto& element : value) total = add_sizes(total, encoded_size(element));
    return total;
  } else if constexpr (form == Form::Tuple) {
    return std::apply(
        [](const auto&... elements) {
          std::size_t total = 0;
          ((total = add_sizes(total, encoded_size(elements))), ...);
          return total;
        },
        value);
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    // The entries are summed in iteration order rather than key order, since sorting does not
    // change the total.
    std::size_t total = 8;
    for (const auto& [key, mapped] : value)
      total = add_sizes(total, add_sizes(encoded_size(key), encoded_size(mapped)));
    return total;
  } else {
    return kUnknownSize;
  }
}

}  // namespace detail

template <class T>
std::expected<void, Error> write_value(Serializer& s, const T& value) {
  if (detail::write(s, value)) return {};
  // Taking the error also clears it, so the writer can report a later one. Bytes appended before
  // the failure remain in the output.
  return std::unexpected(s.take_error());
}

template <class T>
std::expected<void, Error> Serializer::serialize_field(std::string_view name, const T& value) {
  // An absent field counts as success, so hand-written forms can list all their fields without
  // asking about the layout. The check needs a preceding serialize_struct, as an empty stack makes
  // no field absent.
  if (absent(name)) return {};
  return write_value(*this, value);
}

template <class T>
std::expected<void, Error> Serializer::serialize_element(const T& value) {
  return write_value(*this, value);
}

// SortedMap's templates (declared with the writer).

template <class K>
std::expected<void, Error> SortedMap::serialize_key(const K& key) {
  const std::size_t start = scratch_.output().size();
  if (!detail::write(scratch_, key)) return std::unexpected(scratch_.take_error());
  // The key is kept as an offset and a size, not a pointer, because encoding the value may move
  // the scratch buffer.
  pending_key_ = finish_run(start);
  return {};
}

template <class V>
std::expected<void, Error> SortedMap::serialize_value(const V& value) {
  if (!pending_key_) return std::unexpected(Error::custom("a map value precedes its key"));
  const Span key = *pending_key_;
  // Cleared once a value takes the key, so that a key still pending at end() is one without a
  // value.
  pending_key_.reset();
  const std::size_t start = scratch_.output().size();
  if (!detail::write(scratch_, value)) return std::unexpected(scratch_.take_error());
  return add_entry(key, finish_run(start));
}

template <class T>
std::expected<std::vector<std::uint8_t>, Error> SortedMap::encode(std::span<const FieldList> absent_fields,
                                                                  const T& value) {
  // A new writer has an empty struct stack, so the value is encoded as if it stood alone, yet with
  // the same absent-field table.
  Serializer fresh(absent_fields);
  if (!detail::write(fresh, value)) return std::unexpected(fresh.take_error());
  return fresh.take_output();
}

template <class M>
std::expected<void, Error> Serializer::collect_map(const M& map) {
  if (detail::write_map(*this, map)) return {};
  return std::unexpected(take_error());
}

namespace detail {

// The number of bytes of a map key whose encoding has a fixed size of at
// most eight bytes and is cheap to work out from the key (integers, bools,
// enums and newtypes, pairs and tuples of them); 0 for every other key.
template <class K>
constexpr std::size_t short_key_size() {
  constexpr Form form = form_of<K>();
  if constexpr (form == Form::Integer) {
    return sizeof(K);
  } else if constexpr (form == Form::Bool) {
    return 1;
  } else if constexpr (form == Form::Enum) {
    return 4;
  } else if constexpr (form == Form::Newtype) {
    return short_key_size<typename NewtypeForm<K>::Inner>();
  } else if constexpr (form == Form::Tuple) {
    // The sizes add up only if every component is itself short. A 32-bit and a 16-bit integer give
    // 4 + 2 = 6; a 64-bit integer and a bool give 9, which no longer fits, so the result is 0 and
    // the map takes the SortedMap path.
    return []<std::size_t... Is>(std::index_sequence<Is...>) {
      constexpr std::array<std::size_t, sizeof...(Is)> sizes = {short_key_size<std::tuple_element_t<Is, K>>()...};
      std::size_t total = 0;
      for (std::size_t size : sizes) {
        if (size == 0) return std::size_t{0};
        total += size;
      }
      return total <= 8 ? total : 0;
    }(std::make_index_sequence<std::tuple_size_v<K>>{});
  } else {
    return 0;
  }
}

// The key's encoded bytes as a big-endian number, left-aligned in 64 bits:
// comparing two of them compares the key bytes. Integers are written
// little-endian, so their first byte is their lowest.
template <class K>
std::uint64_t short_key_bytes(const K& key) {
  constexpr Form form = form_of<K>();
  if constexpr (form == Form::Integer) {
    // A 16-bit 0x0102 is written as 02 01, and swapping the widened value gives
    // 0x0201000000000000. The cast to the key's own unsigned type comes first so that a negative
    // key is not sign-extended into the bytes after it, which would spoil the components that
    // follow in a tuple.
    return std::byteswap(static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<K>>(key)));
  } else if constexpr (form == Form::Bool) {
    return static_cast<std::uint64_t>(key ? 1 : 0) << 56;
  } else if constexpr (form == Form::Enum) {
    const auto index = enum_index(key);
    if (!index) util::invariant_failed("an enum value written to a save is one of its saved variants");
    return std::byteswap(static_cast<std::uint64_t>(*index));
  } else if constexpr (form == Form::Newtype) {
    return short_key_bytes(NewtypeForm<K>::get(key));
  } else {
    static_assert(form == Form::Tuple);
    return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
      // Each component is left-aligned, then shifted right past the ones before it: an 8-bit 5 and
      // a 16-bit 1 give 0x05 and 01 00, together 0x0501000000000000. Keys reaching this point
      // total at most eight bytes, with at least one for each component, so the shift stays at 56
      // or below; a shift by 64 would be undefined.
      std::uint64_t bytes = 0;
      std::size_t offset = 0;
      ((bytes |= short_key_bytes(std::get<Is>(key)) >> (8 * offset),
        offset += short_key_size<std::tuple_element_t<Is, K>>()),
       ...);
      return bytes;
    }(std::make_index_sequence<std::tuple_size_v<K>>{});
  }
}

// A map whose keys are short, written in the current layout: the entries
// are ordered by their key bytes worked out from the keys and written
// straight into the output, with the same bytes as a SortedMap gives.
template <class M>
bool write_short_key_map(Serializer& s, const M& map) {
  std::vector<KeyOrder> order;
  order.reserve(map.size());
  for (const auto& entry : map) {
    // The tag carries the address of the entry inside the map, read back after sorting, so the map
    // must not change until the entries are written.
    order.push_back(KeyOrder{short_key_bytes(entry.first), reinterpret_cast<std::uintptr_t>(&entry)});
  }
  // The order is that of the encoded bytes, not of the numbers: a 16-bit 256 is written 00 01 and
  // comes before 1, written 01 00. Sorting makes the output independent of a hash map's iteration
  // order.
  sort_key_order(order);
  s.serialize_u64(order.size());
  using Entry = typename M::value_type;
  // Made only after the count is written, because the cursor copies the writer's position when it
  // is constructed.
  WriteCursor c(s);
  const bool ok = [&] {
    if constexpr (kInlineElement<Entry>) {
      return write_each_inline(order, [&](const KeyOrder& item) {
        const auto& entry = *reinterpret_cast<const Entry*>(item.tag);
        return write_direct(c, entry.first) && write_direct(c, entry.second);
      });
    } else {
      return write_each(order, [&](const KeyOrder& item) {
        const auto& entry = *reinterpret_cast<const Entry*>(item.tag);
        return write_direct(c, entry.first) && write_direct(c, entry.second);
      });
    }
  }();
  s.advance_to(c.p);
  return ok;
}

template <class M>
bool write_map(Serializer& s, const M& map) {
  // With an older-layout table, keys and values go through the SortedMap's
  // fresh writers (an empty struct stack); without one the output is the
  // same either way.
  if constexpr (short_key_size<typename M::key_type>() != 0) {
    // The key's size is known at compile time, but the table only at run time, so a short-key map
    // needs both paths.
    if (s.absent_fields().empty()) return write_short_key_map(s, map);
  }
  // This writes nothing yet: the size only reserves room for entries, and the count is written by
  // end().
  auto sorted = s.serialize_map(map.size());
  if (!sorted) return s.fail(std::move(sorted.error()));
  for (const auto& [key, value] : map) {
    // The error arose in the map's scratch writer, so it is moved into s, where write_value looks
    // for it.
    if (auto r = sorted->serialize_entry(key, value); !r) return s.fail(std::move(r.error()));
  }
  if (auto r = sorted->end(); !r) return s.fail(std::move(r.error()));
  return true;
}

}  // namespace detail

}  // namespace util::save_codec
