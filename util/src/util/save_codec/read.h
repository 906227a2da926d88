#pragma once

// Reading any saved value from the codec's byte form into an existing
// object (records are read into a default-constructed value). Under a
// PreviousLayout, structs that the layout names are read field by field:
// removed fields are read and their spans recorded, lacking fields are
// decoded from their absent bytes (or zeros) and recorded as insertions.

#include <algorithm>
#include <bit>
#include <expected>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "util/save_codec/deserializer.h"
#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/previous_layout.h"

namespace util::save_codec {

template <class T>
std::expected<void, Error> read_value(Deserializer& d, T& value);

namespace detail {

// Up-front room of a list read: at most 1 MiB of elements, and never more
// elements than bytes remain.
inline constexpr std::size_t kReserveBytes = 1u << 20;
// Up-front room of a hash map read.
inline constexpr std::size_t kHashMapReserve = 21845;

template <class T>
std::size_t reserve_count(std::uint64_t count, std::size_t remaining, std::size_t per_element_cap) {
  return static_cast<std::size_t>(std::min<std::uint64_t>({count, per_element_cap, remaining}));
}

class FieldReader {
 public:
  static constexpr VisitKind kKind = VisitKind::Read;
  explicit FieldReader(Deserializer& d) : d_(d) {}

  template <class F, class... O>
  void field(std::string_view, F&& member, const O&...) {
    static_assert(!std::is_const_v<std::remove_reference_t<F>> && std::is_lvalue_reference_v<F>,
                  "a field that is read must be a modifiable member");
    if (!result_) return;
    result_ = read_value(d_, member);
  }

  std::expected<void, Error> result() && { return std::move(result_); }

 private:
  Deserializer& d_;
  std::expected<void, Error> result_;
};

// Field access of a struct that the previous layout names.
class HistoricalFields {
 public:
  static constexpr VisitKind kKind = VisitKind::Read;
  HistoricalFields(Deserializer& d, std::string_view struct_name) : d_(d), struct_name_(struct_name) {}

  template <class F, class... O>
  void field(std::string_view name, F&& member, const O&...) {
    static_assert(!std::is_const_v<std::remove_reference_t<F>> && std::is_lvalue_reference_v<F>,
                  "a field that is read must be a modifiable member");
    if (!result_) return;
    const PreviousLayout& previous = *d_.previous();
    if (removes(previous, struct_name_, name)) {
      const std::uint64_t start = d_.position();
      result_ = read_value(d_, member);
      if (result_) d_.removals().push_back(Removal{start, d_.position() - start});
    } else if (lacks(previous.lacking_fields, struct_name_, name)) {
      result_ = read_lacking(name, member);
    } else {
      result_ = read_value(d_, member);
    }
  }

  std::expected<void, Error> result() && { return std::move(result_); }

 private:
  template <class F>
  std::expected<void, Error> read_lacking(std::string_view name, F& member) {
    std::span<const std::uint8_t> source(kZeros);
    for (const AbsentBytes& entry : d_.previous()->absent_bytes) {
      if (entry.struct_name == struct_name_ && entry.field == name) {
        source = entry.bytes;
        break;
      }
    }
    // Nested records of the value are read in the current layout.
    Deserializer second(source);
    second.set_depth(d_.depth());
    if (auto r = read_value(second, member); !r) return r;
    const std::size_t used = source.size() - second.remaining();
    if (second.rest().data() + second.remaining() != source.data() + source.size()) {
      return std::unexpected(Error::custom("{}.{} read past its absent bytes", struct_name_, name));
    }
    d_.insertions().push_back(Insertion{d_.position(), source.first(used)});
    return {};
  }

  Deserializer& d_;
  std::string_view struct_name_;
  std::expected<void, Error> result_;
};

template <class T>
std::expected<void, Error> read_plain_fields(Deserializer& d, T& value) {
  FieldReader reader(d);
  value.fields(reader);
  return std::move(reader).result();
}

// RAII nesting count of the reader.
class Nested {
 public:
  explicit Nested(Deserializer& d) : d_(d), result_(d.enter_nested()) {}
  ~Nested() {
    if (result_) d_.leave_nested();
  }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;
  const std::expected<void, Error>& result() const { return result_; }

 private:
  Deserializer& d_;
  std::expected<void, Error> result_;
};

template <class T>
std::expected<void, Error> read_record(Deserializer& d, T& value) {
  Nested nested(d);
  if (!nested.result()) return nested.result();
  const PreviousLayout* previous = d.previous();
  if (previous == nullptr || !previous->names_struct(T::kSavedName)) return read_plain_fields(d, value);
  const std::vector<std::string_view> names = field_names(value);
  for (const FieldList& entry : previous->lacking_fields) {
    if (entry.struct_name != T::kSavedName) continue;
    for (std::string_view field : entry.fields) {
      if (std::ranges::find(names, field) == names.end()) {
        return std::unexpected(Error::custom("missing {}.{} in reader", T::kSavedName, field));
      }
    }
  }
  HistoricalFields fields(d, T::kSavedName);
  value.fields(fields);
  return std::move(fields).result();
}

// The older-layout check of an enum, made before its index is read: a
// stored record cannot hold a variant its layout did not have.
std::expected<void, Error> check_absent_variant(const Deserializer& d, std::string_view enum_name,
                                                std::span<const std::string_view> variants);

template <class T>
std::expected<std::uint32_t, Error> read_variant_index(Deserializer& d, std::string_view enum_name,
                                                       std::span<const std::string_view> variants) {
  if (d.previous() != nullptr) {
    if (auto r = check_absent_variant(d, enum_name, variants); !r) return std::unexpected(std::move(r.error()));
  }
  auto index = d.read_le<std::uint32_t>();
  if (!index) return index;
  if (*index >= variants.size()) return std::unexpected(Error::invalid_variant_index(*index, variants.size()));
  return index;
}

template <class V>
std::expected<void, Error> read_variant_value(Deserializer& d, V& value) {
  static_assert(VariantFormMatches<V>, "VariantForm must list every alternative of the variant");
  using Form = VariantForm<V>;
  static constexpr auto names = readable_variant_names<V>();
  Nested nested(d);
  if (!nested.result()) return nested.result();
  auto index = read_variant_index<V>(d, Form::kName, names);
  if (!index) return std::unexpected(std::move(index.error()));
  return with_index<names.size()>(*index, [&](auto constant) -> std::expected<void, Error> {
    constexpr std::size_t i = decltype(constant)::value;
    constexpr VariantInfo info = Form::kVariants[i];
    auto& alternative = value.template emplace<i>();
    if constexpr (info.kind == VariantKind::Unit) {
      return {};
    } else if constexpr (info.kind == VariantKind::Struct) {
      // Struct-variant fields are read plainly, in every layout.
      return read_plain_fields(d, alternative);
    } else {
      return read_value(d, alternative);
    }
  });
}

template <class Insert>
std::expected<void, Error> read_counted(Deserializer& d, std::uint64_t count, Insert&& insert) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t before = d.remaining();
    if (auto r = insert(); !r) return r;
    if (d.remaining() == before && !d.spend_empty_element()) return std::unexpected(Error::length_overflow(count));
  }
  return {};
}

template <class S>
std::expected<void, Error> read_sequence(Deserializer& d, S& value) {
  using T = typename S::value_type;
  auto count = d.read_len();
  if (!count) return std::unexpected(std::move(count.error()));
  value.clear();
  if constexpr (form_of<T>() == Form::Integer && detail::is_vector<S>::value) {
    // Plain integers: one bounds check, one copy.
    if (*count > d.remaining() / sizeof(T)) return std::unexpected(Error::unexpected_end());
    auto bytes = *d.take(static_cast<std::size_t>(*count) * sizeof(T));
    value.resize(static_cast<std::size_t>(*count));
    if (!bytes.empty()) std::memcpy(value.data(), bytes.data(), bytes.size());
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      for (auto& v : value) v = static_cast<T>(std::byteswap(static_cast<std::make_unsigned_t<T>>(v)));
    }
    return {};
  } else {
    if constexpr (detail::is_vector<S>::value) {
      value.reserve(reserve_count<T>(*count, d.remaining(), kReserveBytes / sizeof(T)));
    }
    return read_counted(d, *count, [&]() -> std::expected<void, Error> {
      return read_value(d, value.emplace_back());
    });
  }
}

template <class S>
std::expected<void, Error> read_set(Deserializer& d, S& value) {
  using T = typename S::value_type;
  auto count = d.read_len();
  if (!count) return std::unexpected(std::move(count.error()));
  value.clear();
  return read_counted(d, *count, [&]() -> std::expected<void, Error> {
    T element{};
    if (auto r = read_value(d, element); !r) return r;
    value.emplace_hint(value.end(), std::move(element));
    return {};
  });
}

template <class M>
std::expected<void, Error> read_map(Deserializer& d, M& value) {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  auto count = d.read_len();
  if (!count) return std::unexpected(std::move(count.error()));
  value.clear();
  if constexpr (detail::is_hash_map<M>::value) value.reserve(reserve_count<K>(*count, d.remaining(), kHashMapReserve));
  return read_counted(d, *count, [&]() -> std::expected<void, Error> {
    K key{};
    if (auto r = read_value(d, key); !r) return r;
    V mapped{};
    if (auto r = read_value(d, mapped); !r) return r;
    // A key stored twice keeps the later value.
    value.insert_or_assign(std::move(key), std::move(mapped));
    return {};
  });
}

}  // namespace detail

template <class T>
std::expected<void, Error> read_value(Deserializer& d, T& value) {
  constexpr Form form = form_of<T>();
  static_assert(form != Form::None, "this type has no saved form; give it a field list or a form trait");
  static_assert(form != Form::Span, "a borrowed run is written only; read it into a std::vector");
  if constexpr (form == Form::Proxy) {
    detail::Nested nested(d);
    if (!nested.result()) return nested.result();
    typename ProxyForm<T>::Proxy proxy{};
    if (auto r = read_value(d, proxy); !r) return r;
    ProxyForm<T>::from_proxy(value, std::move(proxy));
    return {};
  } else if constexpr (form == Form::Newtype) {
    detail::Nested nested(d);
    if (!nested.result()) return nested.result();
    typename NewtypeForm<T>::Inner inner{};
    if (auto r = read_value(d, inner); !r) return r;
    NewtypeForm<T>::set(value, std::move(inner));
    return {};
  } else if constexpr (form == Form::Record) {
    return detail::read_record(d, value);
  } else if constexpr (form == Form::Enum) {
    auto index = detail::read_variant_index<T>(d, EnumForm<T>::kName, EnumForm<T>::kVariants);
    if (!index) return std::unexpected(std::move(index.error()));
    value = enum_from_index<T>(*index);
    return {};
  } else if constexpr (form == Form::Variant) {
    return detail::read_variant_value(d, value);
  } else if constexpr (form == Form::Bool) {
    auto v = d.read_bool();
    if (!v) return std::unexpected(std::move(v.error()));
    value = *v;
    return {};
  } else if constexpr (form == Form::Integer) {
    auto v = d.read_le<std::make_unsigned_t<T>>();
    if (!v) return std::unexpected(std::move(v.error()));
    value = static_cast<T>(*v);
    return {};
  } else if constexpr (form == Form::U128) {
    auto v = d.read_u128();
    if (!v) return std::unexpected(std::move(v.error()));
    value = *v;
    return {};
  } else if constexpr (form == Form::Float) {
    using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
    auto v = d.read_le<Bits>();
    if (!v) return std::unexpected(std::move(v.error()));
    value = std::bit_cast<T>(*v);
    return {};
  } else if constexpr (form == Form::String) {
    return d.deserialize_string_into(value);
  } else if constexpr (form == Form::Optional) {
    auto some = d.read_option_tag();
    if (!some) return std::unexpected(std::move(some.error()));
    if (!*some) {
      value.reset();
      return {};
    }
    value.emplace();
    return read_value(d, *value);
  } else if constexpr (form == Form::Box) {
    auto some = d.read_option_tag();
    if (!some) return std::unexpected(std::move(some.error()));
    if (!*some) {
      value.reset();
      return {};
    }
    detail::Nested nested(d);
    if (!nested.result()) return nested.result();
    value = std::make_unique<typename T::element_type>();
    return read_value(d, *value);
  } else if constexpr (form == Form::Sequence) {
    return detail::read_sequence(d, value);
  } else if constexpr (form == Form::Set) {
    return detail::read_set(d, value);
  } else if constexpr (form == Form::Array) {
    for (auto& element : value) {
      if (auto r = read_value(d, element); !r) return r;
    }
    return {};
  } else if constexpr (form == Form::Tuple) {
    return std::apply(
        [&](auto&... elements) {
          std::expected<void, Error> result;
          (void)((result = read_value(d, elements)) && ...);
          return result;
        },
        value);
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    return detail::read_map(d, value);
  }
}

}  // namespace util::save_codec
