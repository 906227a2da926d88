#pragma once

// Writing any saved value in the codec's byte form.

#include <algorithm>
#include <expected>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "util/panic.h"
#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/serializer.h"

namespace util::save_codec {

template <class T>
std::expected<void, Error> write_value(Serializer& s, const T& value);

namespace detail {

// The field visitor of the writer: a field the older layout lacks writes
// nothing; the first error stops the list.
class FieldWriter {
 public:
  static constexpr VisitKind kKind = VisitKind::Write;
  FieldWriter(Serializer& s, bool check_absent) : s_(s), check_absent_(check_absent) {}

  template <class F, class... O>
  void field(std::string_view name, F&& value, const O&...) {
    if (!result_) return;
    if (check_absent_ && s_.absent(name)) return;
    result_ = write_value(s_, value);
  }

  std::expected<void, Error> result() && { return std::move(result_); }

 private:
  Serializer& s_;
  bool check_absent_;
  std::expected<void, Error> result_;
};

template <class T>
std::expected<void, Error> write_fields(Serializer& s, const T& value, bool check_absent) {
  FieldWriter writer(s, check_absent);
  visit_fields(value, writer);
  return std::move(writer).result();
}

template <class Range>
std::expected<void, Error> write_elements(Serializer& s, const Range& range) {
  for (const auto& element : range) {
    if (auto r = write_value(s, element); !r) return r;
  }
  return {};
}

template <class V>
std::expected<void, Error> write_variant_value(Serializer& s, const V& value) {
  static_assert(VariantFormMatches<V>, "VariantForm must list every alternative of the variant");
  using Form = VariantForm<V>;
  return with_index<std::variant_size_v<V>>(value.index(), [&](auto index) -> std::expected<void, Error> {
    constexpr std::size_t i = decltype(index)::value;
    constexpr VariantInfo info = Form::kVariants[i];
    const auto& alternative = std::get<i>(value);
    const auto saved_index = static_cast<std::uint32_t>(i);
    if constexpr (info.kind == VariantKind::Unwritable) {
      return std::unexpected(
          Error::custom("the enum variant {}::{} cannot be serialized", Form::kName, info.name));
    } else if constexpr (info.kind == VariantKind::Unit) {
      s.write_variant(saved_index);
      return {};
    } else if constexpr (info.kind == VariantKind::Newtype) {
      s.write_variant(saved_index);
      return write_value(s, alternative);
    } else if constexpr (info.kind == VariantKind::Tuple) {
      static_assert(form_of<std::variant_alternative_t<i, V>>() == save_codec::Form::Tuple ||
                        form_of<std::variant_alternative_t<i, V>>() == save_codec::Form::Array,
                    "a tuple variant's alternative is a std::pair, std::tuple or std::array");
      s.write_variant(saved_index);
      return write_value(s, alternative);
    } else {
      static_assert(HasFields<std::variant_alternative_t<i, V>>, "a struct variant's alternative has a field list");
      // Struct-variant fields are present in every layout.
      s.serialize_struct_variant(Form::kName, saved_index, info.name, 0);
      if (auto r = write_fields(s, alternative, false); !r) return r;
      s.end();
      return {};
    }
  });
}

}  // namespace detail

template <class T>
std::expected<void, Error> write_value(Serializer& s, const T& value) {
  constexpr Form form = form_of<T>();
  static_assert(form != Form::None, "this type has no saved form; give it a field list or a form trait");
  if constexpr (form == Form::Proxy) {
    return write_value(s, ProxyForm<T>::to_proxy(value));
  } else if constexpr (form == Form::Newtype) {
    return write_value(s, NewtypeForm<T>::get(value));
  } else if constexpr (form == Form::Record) {
    s.serialize_struct(T::kSavedName, 0);
    if (auto r = detail::write_fields(s, value, true); !r) return r;
    s.end();
    return {};
  } else if constexpr (form == Form::Enum) {
    const auto index = enum_index(value);
    if (!index) util::invariant_failed("an enum value written to a save is one of its saved variants");
    s.write_variant(*index);
    return {};
  } else if constexpr (form == Form::Variant) {
    return detail::write_variant_value(s, value);
  } else if constexpr (form == Form::Bool) {
    s.serialize_bool(value);
    return {};
  } else if constexpr (form == Form::Integer) {
    using U = std::make_unsigned_t<T>;
    if constexpr (sizeof(T) == 1) s.serialize_u8(static_cast<U>(value));
    else if constexpr (sizeof(T) == 2) s.serialize_u16(static_cast<U>(value));
    else if constexpr (sizeof(T) == 4) s.serialize_u32(static_cast<U>(value));
    else s.serialize_u64(static_cast<U>(value));
    return {};
  } else if constexpr (form == Form::U128) {
    s.serialize_u128(value);
    return {};
  } else if constexpr (form == Form::Float) {
    if constexpr (std::is_same_v<T, float>) s.serialize_f32(value);
    else s.serialize_f64(value);
    return {};
  } else if constexpr (form == Form::String) {
    s.serialize_str(value);
    return {};
  } else if constexpr (form == Form::Optional || form == Form::Box) {
    if (!value) {
      s.serialize_none();
      return {};
    }
    s.serialize_some();
    return write_value(s, *value);
  } else if constexpr (form == Form::Sequence || form == Form::Span || form == Form::Set) {
    if (auto r = s.serialize_seq(value.size()); !r) return r;
    return detail::write_elements(s, value);
  } else if constexpr (form == Form::Array) {
    return detail::write_elements(s, value);
  } else if constexpr (form == Form::Tuple) {
    return std::apply(
        [&](const auto&... elements) {
          std::expected<void, Error> result;
          (void)((result = write_value(s, elements)) && ...);
          return result;
        },
        value);
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    return s.collect_map(value);
  }
}

// SortedMap's templates (declared with the writer).

template <class K>
std::expected<void, Error> SortedMap::serialize_key(const K& key) {
  const std::size_t start = scratch_.output().size();
  if (auto r = write_value(scratch_, key); !r) return r;
  pending_key_ = finish_run(start);
  return {};
}

template <class V>
std::expected<void, Error> SortedMap::serialize_value(const V& value) {
  if (!pending_key_) return std::unexpected(Error::custom("a map value precedes its key"));
  const Span key = *pending_key_;
  pending_key_.reset();
  const std::size_t start = scratch_.output().size();
  if (auto r = write_value(scratch_, value); !r) return r;
  const Span run = finish_run(start);
  if (run.offset + run.size > UINT32_MAX) return std::unexpected(Error::length_overflow(run.offset + run.size));
  std::uint64_t prefix = 0;
  const std::uint8_t* key_bytes = scratch_.output().data() + key.offset;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < key.size ? key_bytes[i] : 0);
  }
  entries_.push_back(Entry{prefix, static_cast<std::uint32_t>(key.offset), static_cast<std::uint32_t>(key.size),
                           static_cast<std::uint32_t>(run.offset), static_cast<std::uint32_t>(run.size)});
  return {};
}

template <class T>
std::expected<std::vector<std::uint8_t>, Error> SortedMap::encode(std::span<const FieldList> absent_fields,
                                                                  const T& value) {
  Serializer fresh(absent_fields);
  if (auto r = write_value(fresh, value); !r) return std::unexpected(std::move(r.error()));
  return fresh.take_output();
}

template <class M>
std::expected<void, Error> Serializer::collect_map(const M& map) {
  auto sorted = serialize_map(map.size());
  if (!sorted) return std::unexpected(std::move(sorted.error()));
  for (const auto& [key, value] : map) {
    if (auto r = sorted->serialize_entry(key, value); !r) return r;
  }
  return sorted->end();
}

}  // namespace util::save_codec
