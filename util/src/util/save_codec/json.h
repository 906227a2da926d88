/*
 * Converts C++ values to and from Json trees, choosing one branch per type at compile time from
 * the type's saved form. write and read call themselves for the parts of a value, and records pass
 * a visitor through their field list, which gets one call per field in declaration order.
 * to_json_text runs write and then dump_json; from_json_text runs parse_json and then read on a
 * default-constructed value. The first error stops the work and is returned, so a value whose read
 * failed may be partly filled. Reading also carries a depth count that limits how far named types
 * nest.
 */
#pragma once

// The JSON form of saved records, from the same field lists as the byte
// form. Records are objects with their keys in declaration order; a reader
// takes keys in any order, refuses unknown keys (unless the record sets
// kJsonSkipUnknownKeys) and also accepts the array form (the values in
// declaration order). Enums are externally tagged. Error texts follow the
// JSON layer's usual templates ("missing field `x`", "unknown field `x`,
// expected ...", "invalid type: ..., expected struct Doc", ...).
//
// Three values have no JSON number or key of their own:
// - a 128-bit integer is a string of its decimal digits ("0", "255"; no
//   sign, no leading zero), which JSON numbers of 64 bits cannot carry;
// - a map whose key is not text, a number, a bool or an enum (a cell pair)
//   is an array of [key, value] pairs in the map's order, and a key given
//   twice is refused, as a repeated object key is;
// - a std::vector<bool> is an array of booleans, as any sequence.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/json_value.h"
#include "util/save_codec/proxy_refusal.h"

namespace util::save_codec {

namespace json_detail {

// The layer's own calls to write and read are qualified, so that a write or
// read in a record's own namespace is never found in their place.

// A float as the JSON layer shows it, always with a decimal point.
std::string float_text(double v);

// How the JSON layer names a value it did not expect: "integer `5`",
// "string \"x\"", "map", ...
std::string unexpected(const Json& value);
// A JSON value of the wrong kind is an invalid type, such as a string where an i32 belongs. The
// right kind with unusable contents is an invalid value, such as 300 for a u8.
JsonError invalid_type(const Json& value, std::string_view expected);
JsonError invalid_value(std::string_view unexpected, std::string_view expected);
JsonError invalid_length(std::size_t length, std::string_view expected);
// The list may be empty, as for a record without fields; the message then says that there are
// none.
JsonError unknown_field(std::string_view key, std::span<const std::string_view> expected);
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> expected);
JsonError missing_field(std::string_view name);
JsonError too_deep();
std::string integer_name(bool is_signed, std::size_t size);
std::string u128_text(u128 value);
std::expected<u128, JsonError> read_u128(const Json& json);
JsonError repeated_key(const Json& key);

// True for the option that lets a key be absent on reading; the member then keeps the value it
// already has.
template <class O>
constexpr bool is_json_default = std::is_same_v<O, JsonDefault>;

// Asks one option whether the field should be left out. An option without a suitable skip counts
// as false, so the caller can fold over a mixed list of options.
template <class F, class O>
bool skips(const F& value, const O& option) {
  if constexpr (requires { option.skip(value); }) {
    return static_cast<bool>(option.skip(value));
  } else {
    return false;
  }
}

// Declared ahead of its definition because the visitor and the helpers below call it for nested
// values.
template <class T>
std::expected<Json, Error> write(const T& value);

// Adds one object member per field call. It holds a reference to the object, which has to outlive
// it. After a failure the remaining fields do nothing, so result returns the first error.
class FieldWriter {
 public:
  static constexpr VisitKind kKind = VisitKind::JsonWrite;
  explicit FieldWriter(Json& object) : object_(object) {}

  template <class F, class... O>
  void field(std::string_view name, F&& value, const O&... options) {
    if (!result_) return;
    // One option that skips is enough. A key left out here reads back only if the field is also
    // marked JsonDefault or is an optional or a box; for other fields its absence is an error.
    if ((skips(value, options) || ...)) return;
    auto item = json_detail::write(value);
    if (!item) {
      result_ = std::unexpected(std::move(item.error()));
      return;
    }
    object_.emplace(std::string(name), std::move(*item));
  }

  // Moves the outcome out, so it can be called only on an rvalue, as in
  // std::move(writer).result().
  std::expected<void, Error> result() && { return std::move(result_); }

 private:
  Json& object_;
  std::expected<void, Error> result_;
};

template <class T>
std::expected<Json, Error> write_fields(const T& value) {
  // A plain Json is null; starting from an object makes a record with no written fields come out
  // as {}.
  Json object = Json::object();
  FieldWriter writer(object);
  visit_fields(value, writer);
  if (auto r = std::move(writer).result(); !r) return std::unexpected(std::move(r.error()));
  return object;
}

template <class Range>
std::expected<Json, Error> write_array(const Range& range) {
  // Starting from an array makes an empty range come out as [] and not as null.
  Json array = Json::array();
  for (const auto& element : range) {
    auto item = json_detail::write(element);
    if (!item) return item;
    array.push_back(std::move(*item));
  }
  return array;
}

// Whether a map key can be a JSON object key; maps of other keys are
// arrays of [key, value] pairs.
template <class K>
constexpr bool has_key_text() {
  // Has to agree with key_text and read_key, which do not compile for a form they cannot handle.
  // Float and 128-bit keys give false, so maps with such keys are written as pairs.
  constexpr Form form = form_of<K>();
  if constexpr (form == Form::String || form == Form::Integer || form == Form::Bool || form == Form::Enum) {
    return true;
  } else if constexpr (form == Form::Newtype) {
    // A wrapper counts as what it holds, through several layers if need be: a newtype over a
    // newtype over an integer still makes an object key.
    return has_key_text<typename NewtypeForm<K>::Inner>();
  } else if constexpr (form == Form::Proxy) {
    return has_key_text<typename ProxyForm<K>::Proxy>();
  } else {
    return false;
  }
}

// A map key as JSON object key text.
template <class K>
std::string key_text(const K& key) {
  constexpr Form form = form_of<K>();
  if constexpr (form == Form::String) {
    return key;
  } else if constexpr (form == Form::Integer) {
    // The key 42 becomes the text "42", which read_key parses back with from_chars.
    return std::to_string(key);
  } else if constexpr (form == Form::Bool) {
    return key ? "true" : "false";
  } else if constexpr (form == Form::Newtype) {
    return key_text(NewtypeForm<K>::get(key));
  } else if constexpr (form == Form::Proxy) {
    return key_text(ProxyForm<K>::to_proxy(key));
  } else if constexpr (form == Form::Enum) {
    const auto index = enum_index(key);
    return index ? std::string(EnumForm<K>::kVariants[*index]) : std::string();
  } else {
    static_assert(form == Form::String, "a JSON map key is a string, an integer, a bool, a newtype or an enum");
  }
}

// Writes the active alternative as an externally tagged value. A unit variant Idle gives "Idle",
// and a struct variant Move with a field x of 3 gives {"Move":{"x":3}}. with_index turns the
// run-time index into a constant, so that each alternative is handled with its own type.
template <class V>
std::expected<Json, Error> write_variant(const V& value) {
  using Form = VariantForm<V>;
  return with_index<std::variant_size_v<V>>(value.index(), [&](auto constant) -> std::expected<Json, Error> {
    constexpr std::size_t i = decltype(constant)::value;
    constexpr VariantInfo info = Form::kVariants[i];
    const auto& alternative = std::get<i>(value);
    // The refusal happens at run time, so a variant type with an unwritable alternative still
    // compiles and its other alternatives can be written.
    if constexpr (info.kind == VariantKind::Unwritable) {
      return std::unexpected(Error::custom("the enum variant {}::{} cannot be serialized", Form::kName, info.name));
    } else if constexpr (info.kind == VariantKind::Unit) {
      return Json(std::string(info.name));
    } else {
      std::expected<Json, Error> payload = [&] {
        // A struct alternative is written straight from its field list; newtype and tuple
        // alternatives go through write, which picks their form by type.
        if constexpr (info.kind == VariantKind::Struct) {
          return write_fields(alternative);
        } else {
          return json_detail::write(alternative);
        }
      }();
      if (!payload) return payload;
      Json object = Json::object();
      object.emplace(std::string(info.name), std::move(*payload));
      return object;
    }
  });
}

// The central writer: form_of selects a single branch, and the others are discarded at compile
// time. Wrappers such as proxies and newtypes leave no trace in the output; only what they hold is
// written.
template <class T>
std::expected<Json, Error> write(const T& value) {
  constexpr Form form = form_of<T>();
  static_assert(form != Form::None, "this type has no saved form; give it a field list or a form trait");
  if constexpr (form == Form::Proxy) {
    if constexpr (kProxyRefusesWrite<T>) {
      // The value is asked about before it is converted, so to_proxy runs here only for values
      // that were not refused.
      if (auto refused = ProxyForm<T>::refuse_write(value)) return std::unexpected(Error::custom(std::move(*refused)));
    }
    return json_detail::write(ProxyForm<T>::to_proxy(value));
  } else if constexpr (form == Form::Newtype) {
    return json_detail::write(NewtypeForm<T>::get(value));
  } else if constexpr (form == Form::Record) {
    return write_fields(value);
  } else if constexpr (form == Form::Enum) {
    const auto index = enum_index(value);
    // An enum object can hold a number outside its variants, for example after a cast. There is no
    // name to write for it, so it is an error.
    if (!index)
      return std::unexpected(Error::custom("enum {} holds a value that is none of its variants", EnumForm<T>::kName));
    return Json(std::string(EnumForm<T>::kVariants[*index]));
  } else if constexpr (form == Form::Variant) {
    return write_variant(value);
  } else if constexpr (form == Form::Bool || form == Form::Integer || form == Form::Float) {
    return Json(value);
  } else if constexpr (form == Form::U128) {
    return Json(u128_text(value));
  } else if constexpr (form == Form::String) {
    return Json(value);
  } else if constexpr (form == Form::Optional || form == Form::Box) {
    // Empty optionals and boxes become null, and read turns null back into empty.
    if (!value) return Json(nullptr);
    return json_detail::write(*value);
  } else if constexpr (form == Form::Sequence || form == Form::Span || form == Form::Set || form == Form::Array) {
    return write_array(value);
  } else if constexpr (form == Form::Tuple) {
    Json array = Json::array();
    // The fold over && runs element by element and stops at the first failure, whose error stays
    // in result. An empty tuple never assigns it, so it keeps its initial success and [] is
    // returned.
    std::expected<void, Error> result;
    std::apply(
        [&](const auto&... elements) {
          (void)((result = [&]() -> std::expected<void, Error> {
                   auto item = json_detail::write(elements);
                   if (!item) return std::unexpected(std::move(item.error()));
                   array.push_back(std::move(*item));
                   return {};
                 }()) &&
                 ...);
        },
        value);
    if (!result) return std::unexpected(std::move(result.error()));
    return array;
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    using Entry = const typename T::value_type*;
    // Pointers are collected and sorted, so no key or value is copied. They stay valid because the
    // map is not changed meanwhile.
    std::vector<Entry> entries;
    entries.reserve(value.size());
    for (const auto& entry : value) entries.push_back(&entry);
    if constexpr (form == Form::HashMap) {
      // Hash maps are written in ascending key order, never in their
      // in-memory order.
      std::sort(entries.begin(), entries.end(), [](Entry a, Entry b) { return a->first < b->first; });
    }
    // For example, a map from the pair (1, 2) to 5 becomes [[[1,2],5]], while a map from the
    // integer 7 to 5 becomes {"7":5}.
    if constexpr (!has_key_text<typename T::key_type>()) {
      Json pairs = Json::array();
      for (Entry entry : entries) {
        auto key = json_detail::write(entry->first);
        if (!key) return key;
        auto item = json_detail::write(entry->second);
        if (!item) return item;
        Json pair = Json::array();
        pair.push_back(std::move(*key));
        pair.push_back(std::move(*item));
        pairs.push_back(std::move(pair));
      }
      return pairs;
    } else {
      Json object = Json::object();
      for (Entry entry : entries) {
        auto item = json_detail::write(entry->second);
        if (!item) return item;
        object.emplace(key_text(entry->first), std::move(*item));
      }
      return object;
    }
  }
}

// Reading.

template <class T>
std::expected<void, JsonError> read(const Json& json, T& value, std::size_t depth);

// Fields of these forms may be absent from an object without being marked JsonDefault; they then
// read as empty.
template <class F>
constexpr bool is_optional_field = form_of<F>() == Form::Optional || form_of<F>() == Form::Box;

// Reads the value of the key whose field index is `target`.
class FieldAt {
 public:
  static constexpr VisitKind kKind = VisitKind::JsonRead;
  FieldAt(std::size_t target, const Json& item, std::size_t depth) : target_(target), item_(item), depth_(depth) {}

  template <class F, class... O>
  void field(std::string_view, F&& member, const O&...) {
    // The index advances on each call, matched or not, so it counts the fields in visiting order.
    // With target 2 the first two calls return at once and the third reads.
    if (index_++ != target_) return;
    result_ = json_detail::read(item_, member, depth_);
  }

  std::expected<void, JsonError> result() && { return std::move(result_); }

 private:
  std::size_t target_;
  const Json& item_;
  std::size_t depth_;
  std::size_t index_ = 0;
  std::expected<void, JsonError> result_;
};

// Settles the fields whose key was absent.
class MissingFields {
 public:
  static constexpr VisitKind kKind = VisitKind::JsonRead;
  explicit MissingFields(const std::vector<bool>& seen) : seen_(seen) {}

  template <class F, class... O>
  void field(std::string_view name, F&& member, const O&...) {
    // The index moves before the early return, which keeps it in step with seen_ for every field,
    // including those whose key was present.
    const std::size_t i = index_++;
    if (!result_ || seen_[i]) return;
    constexpr bool defaulted = (is_json_default<O> || ...);
    // JsonDefault is tested before the optional form, so an optional with that option keeps its
    // current value and is not reset.
    if constexpr (defaulted) {
      return;
    } else if constexpr (is_optional_field<std::remove_cvref_t<F>>) {
      // Resetting makes the result independent of what the member held before the read.
      member.reset();
    } else {
      result_ = std::unexpected(missing_field(name));
    }
  }

  std::expected<void, JsonError> result() && { return std::move(result_); }

 private:
  const std::vector<bool>& seen_;
  std::size_t index_ = 0;
  std::expected<void, JsonError> result_;
};

// Reads the array form by position. A short array is accepted only if the fields beyond its end
// are all JsonDefault; being optional is not enough here, unlike with an absent key. For fields a,
// b and c with only c defaulted, [1,2] passes and [1] fails with length 1. Surplus elements are
// not noticed here; read_fields checks for them afterwards.
class ArrayFields {
 public:
  static constexpr VisitKind kKind = VisitKind::JsonRead;
  ArrayFields(const Json& array, const std::string& expecting, std::size_t depth)
      : array_(array), expecting_(expecting), depth_(depth) {}

  template <class F, class... O>
  void field(std::string_view, F&& member, const O&...) {
    const std::size_t i = index_++;
    if (!result_) return;
    if (i < array_.size()) {
      result_ = json_detail::read(array_[i], member, depth_);
      return;
    }
    constexpr bool defaulted = (is_json_default<O> || ...);
    if constexpr (!defaulted) result_ = std::unexpected(invalid_length(i, expecting_));
  }

  std::expected<void, JsonError> result() && { return std::move(result_); }

 private:
  const Json& array_;
  const std::string& expecting_;
  std::size_t depth_;
  std::size_t index_ = 0;
  std::expected<void, JsonError> result_;
};

// The member's value decides, not its mere presence: a record that sets kJsonSkipUnknownKeys to
// false is as strict as one without it.
template <class T>
constexpr bool skips_unknown_keys() {
  if constexpr (requires { T::kJsonSkipUnknownKeys; }) {
    return T::kJsonSkipUnknownKeys;
  } else {
    return false;
  }
}

// A record's object or array form; `name` is the expectation of a type
// error ("struct Doc"), `expecting` that of a short array.
template <class T>
std::expected<void, JsonError> read_fields(const Json& json, T& value, std::string_view type_name,
                                           const std::string& expecting, std::size_t depth) {
  if (json.is_object()) {
    // The position of a name in this list is used as the field index in seen and in both visitors,
    // so it has to follow the order in which fields visits the members.
    const std::vector<std::string_view> names = field_names(value);
    std::vector<bool> seen(names.size(), false);
    for (auto it = json.begin(); it != json.end(); ++it) {
      const std::string& key = it.key();
      const auto found = std::ranges::find(names, std::string_view(key));
      if (found == names.end()) {
        // For records that opt in, the key is passed over and its value is not looked at, whatever
        // it contains.
        if constexpr (skips_unknown_keys<T>()) continue;
        return std::unexpected(unknown_field(key, names));
      }
      const auto index = static_cast<std::size_t>(found - names.begin());
      seen[index] = true;
      // Members differ in type, so the one for this key is reached by visiting all fields and
      // reading at the matching index.
      FieldAt at(index, it.value(), depth);
      value.fields(at);
      if (auto r = std::move(at).result(); !r) return r;
    }
    // Runs once the present keys have been read, so a bad value is reported ahead of a missing
    // field.
    MissingFields missing(seen);
    value.fields(missing);
    return std::move(missing).result();
  }
  if (json.is_array()) {
    ArrayFields fields(json, expecting, depth);
    value.fields(fields);
    if (auto r = std::move(fields).result(); !r) return r;
    // The visitor stops at the last field and ignores what follows, so the surplus is checked
    // here: four elements for three fields give invalid length 4.
    const std::size_t count = field_count(value);
    if (json.size() > count) return std::unexpected(invalid_length(json.size(), "fewer elements in array"));
    return {};
  }
  return std::unexpected(invalid_type(json, type_name));
}

// Accepts a JSON integer that fits T. A float is refused as a wrong type even when it is whole, as
// 5.0 is, and nothing is stored unless the range check passes.
template <class T>
std::expected<void, JsonError> read_integer(const Json& json, T& value) {
  const std::string expected = integer_name(std::is_signed_v<T>, sizeof(T));
  // This test must come first, because is_number_integer is also true for unsigned values, and
  // those above the int64 maximum would not survive being taken as int64.
  if (json.is_number_unsigned()) {
    const auto v = json.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value("integer `" + std::to_string(v) + "`", expected));
    }
    value = static_cast<T>(v);
    return {};
  }
  if (json.is_number_integer()) {
    const auto v = json.get<std::int64_t>();
    if (v < 0) {
      // An i8 takes -128, while -129 falls through to the error. For unsigned types this branch is
      // not compiled, so each negative number is refused.
      if constexpr (std::is_signed_v<T>) {
        if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
          value = static_cast<T>(v);
          return {};
        }
      }
      return std::unexpected(invalid_value("integer `" + std::to_string(v) + "`", expected));
    }
    // A signed JSON integer can still be zero or positive, for example in a tree built in code and
    // not parsed, so the upper bound is checked here too.
    if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value("integer `" + std::to_string(v) + "`", expected));
    }
    value = static_cast<T>(v);
    return {};
  }
  return std::unexpected(invalid_type(json, expected));
}

// The counterpart of key_text: turns the text of an object key back into K, unwrapping newtypes
// and proxies until a string, integer, bool or enum is reached.
template <class K>
std::expected<void, JsonError> read_key(const std::string& text, K& key, std::size_t depth) {
  constexpr Form form = form_of<K>();
  if constexpr (form == Form::String) {
    key = text;
    return {};
  } else if constexpr (form == Form::Integer) {
    const std::string expected = integer_name(std::is_signed_v<K>, sizeof(K));
    K parsed{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Digits that overflow are an invalid value: "300" for a u8. Text that is no integer, or has
    // something after it such as "12x", is an invalid type. from_chars takes no leading space or
    // plus sign, and no minus sign for unsigned types.
    if (ec == std::errc::result_out_of_range) return std::unexpected(invalid_value("integer `" + text + "`", expected));
    if (ec != std::errc() || end != text.data() + text.size()) {
      return std::unexpected(invalid_type(Json(text), expected));
    }
    key = parsed;
    return {};
  } else if constexpr (form == Form::Bool) {
    if (text == "true" || text == "false") {
      key = text == "true";
      return {};
    }
    return std::unexpected(invalid_type(Json(text), "a boolean"));
  } else if constexpr (form == Form::Newtype) {
    typename NewtypeForm<K>::Inner inner{};
    if (auto r = read_key(text, inner, depth); !r) return r;
    NewtypeForm<K>::set(key, std::move(inner));
    return {};
  } else if constexpr (form == Form::Proxy) {
    typename ProxyForm<K>::Proxy proxy{};
    if (auto r = read_key(text, proxy, depth); !r) return r;
    // proxy_into can still refuse a proxy that was read without error, and its text becomes the
    // error message.
    if (auto refused = proxy_into(key, std::move(proxy))) return std::unexpected(JsonError{std::move(*refused)});
    return {};
  } else if constexpr (form == Form::Enum) {
    // Wrapping the text as a JSON string reuses the bare-string form of an enum value, including
    // its error for unknown names.
    return json_detail::read(Json(text), key, depth);
  } else {
    static_assert(form == Form::String, "a JSON map key is a string, an integer, a bool, a newtype or an enum");
  }
}

// The variant name and payload of an externally tagged enum value: a bare
// string (no payload) or an object with exactly one key.
struct Tagged {
  // Both members borrow from the Json value given to tagged, so that value has to outlive them.
  std::string_view name;
  const Json* payload;  // null for a bare string
};
std::expected<Tagged, JsonError> tagged(const Json& json);

template <class E>
std::expected<void, JsonError> read_enum(const Json& json, E& value) {
  auto tag = tagged(json);
  if (!tag) return std::unexpected(std::move(tag.error()));
  constexpr auto& names = EnumForm<E>::kVariants;
  const auto found = std::ranges::find(names, tag->name);
  if (found == names.end()) return std::unexpected(unknown_variant(tag->name, names));
  // A null payload counts as none: {"Red":null} reads the same as "Red", while {"Red":1} is
  // refused.
  if (tag->payload != nullptr && !tag->payload->is_null()) return std::unexpected(invalid_type(*tag->payload, "unit"));
  value = enum_from_index<E>(static_cast<std::uint32_t>(found - names.begin()));
  return {};
}

template <class V>
std::expected<void, JsonError> read_variant(const Json& json, V& value, std::size_t depth) {
  using Form = VariantForm<V>;
  static constexpr auto names = readable_variant_names<V>();
  auto tag = tagged(json);
  if (!tag) return std::unexpected(std::move(tag.error()));
  const auto found = std::ranges::find(names, tag->name);
  if (found == names.end()) return std::unexpected(unknown_variant(tag->name, names));
  // The position among the readable names is used directly as the index of the alternative and
  // into kVariants, so the readable variants have to take the same positions in both lists.
  const auto index = static_cast<std::size_t>(found - names.begin());
  return with_index<names.size()>(index, [&](auto constant) -> std::expected<void, JsonError> {
    constexpr std::size_t i = decltype(constant)::value;
    constexpr VariantInfo info = Form::kVariants[i];
    // The old alternative is replaced before the payload is checked, so a failed read leaves the
    // new alternative in value, not the earlier contents.
    auto& alternative = value.template emplace<i>();
    if constexpr (info.kind == VariantKind::Unit) {
      if (tag->payload != nullptr && !tag->payload->is_null()) {
        return std::unexpected(invalid_type(*tag->payload, "unit"));
      }
      return {};
    } else {
      // A bare string can name only a unit variant; the other kinds need the object form with a
      // payload.
      if (tag->payload == nullptr) {
        constexpr std::string_view kind = info.kind == VariantKind::Newtype ? "newtype variant"
                                          : info.kind == VariantKind::Tuple ? "tuple variant"
                                                                            : "struct variant";
        return std::unexpected(JsonError{"invalid type: unit variant, expected " + std::string(kind)});
      }
      if constexpr (info.kind == VariantKind::Struct) {
        const std::string type_name = "struct variant " + std::string(Form::kName) + "::" + std::string(info.name);
        const std::string expecting = expecting_struct_variant(Form::kName, info.name, field_count(alternative));
        return read_fields(*tag->payload, alternative, type_name, expecting, depth);
      } else if constexpr (info.kind == VariantKind::Tuple) {
        // A short or non-array payload names the variant it was meant for.
        using Alternative = std::remove_cvref_t<decltype(alternative)>;
        const std::string expecting = "tuple variant " + std::string(Form::kName) + "::" + std::string(info.name);
        if (!tag->payload->is_array()) return std::unexpected(invalid_type(*tag->payload, expecting));
        // Only a short payload is caught here. One with too many elements goes on to read, where
        // read_fixed refuses it.
        if (tag->payload->size() < std::tuple_size_v<Alternative>) {
          return std::unexpected(invalid_length(tag->payload->size(), expecting));
        }
        return json_detail::read(*tag->payload, alternative, depth);
      } else {
        return json_detail::read(*tag->payload, alternative, depth);
      }
    }
  });
}

// Calls each only when json is an array of exactly N elements, so the callback can index 0 to N -
// 1 without checks. For N = 3, two elements fail with the caller's expectation and four with
// "fewer elements in array".
template <class T, std::size_t N, class Each>
std::expected<void, JsonError> read_fixed(const Json& json, std::string_view expecting, Each&& each) {
  if (!json.is_array()) return std::unexpected(invalid_type(json, expecting));
  if (json.size() < N) return std::unexpected(invalid_length(json.size(), expecting));
  if (json.size() > N) return std::unexpected(invalid_length(json.size(), "fewer elements in array"));
  return each();
}

template <class T>
std::expected<void, JsonError> read(const Json& json, T& value, std::size_t depth) {
  constexpr Form form = form_of<T>();
  static_assert(form != Form::None, "this type has no saved form; give it a field list or a form trait");
  static_assert(form != Form::Span, "a borrowed run is written only; read it into a std::vector");
  // Only these forms count towards the nesting limit; optionals, sequences, maps and tuples pass
  // depth on unchanged. A record at depth 0 reads its fields at 1, so a box among them hands its
  // content 2, and a chain of boxed records uses two levels per link.
  constexpr bool named = form == Form::Record || form == Form::Variant || form == Form::Newtype ||
                         form == Form::Proxy || form == Form::Box;
  if constexpr (named) {
    // The check comes before the value is touched. Depth starts at 0, so kMaxNesting levels are
    // accepted and the next one is refused.
    if (depth >= kMaxNesting) return std::unexpected(too_deep());
  }
  const std::size_t inner = named ? depth + 1 : depth;
  if constexpr (form == Form::Proxy) {
    // The proxy is read as a separate object, and value changes only through proxy_into, after the
    // whole proxy has been read.
    typename ProxyForm<T>::Proxy proxy{};
    if (auto r = json_detail::read(json, proxy, inner); !r) return r;
    if (auto refused = proxy_into(value, std::move(proxy))) return std::unexpected(JsonError{std::move(*refused)});
    return {};
  } else if constexpr (form == Form::Newtype) {
    typename NewtypeForm<T>::Inner held{};
    if (auto r = json_detail::read(json, held, inner); !r) return r;
    NewtypeForm<T>::set(value, std::move(held));
    return {};
  } else if constexpr (form == Form::Record) {
    const std::string type_name = "struct " + std::string(T::kSavedName);
    return read_fields(json, value, type_name, expecting_struct(T::kSavedName, field_count(value)), inner);
  } else if constexpr (form == Form::Enum) {
    return read_enum(json, value);
  } else if constexpr (form == Form::Variant) {
    return read_variant(json, value, inner);
  } else if constexpr (form == Form::Bool) {
    if (!json.is_boolean()) return std::unexpected(invalid_type(json, "a boolean"));
    value = json.get<bool>();
    return {};
  } else if constexpr (form == Form::Integer) {
    return read_integer(json, value);
  } else if constexpr (form == Form::U128) {
    auto read = read_u128(json);
    if (!read) return std::unexpected(std::move(read.error()));
    value = *read;
    return {};
  } else if constexpr (form == Form::Float) {
    constexpr std::string_view expected = std::is_same_v<T, float> ? "f32" : "f64";
    // Whole numbers are accepted as well, so 5 reads as 5.0. The value passes through double and
    // is then narrowed for an f32.
    if (!json.is_number()) return std::unexpected(invalid_type(json, expected));
    value = static_cast<T>(json.get<double>());
    return {};
  } else if constexpr (form == Form::String) {
    if (!json.is_string()) return std::unexpected(invalid_type(json, "a string"));
    value = json.get_ref<const std::string&>();
    return {};
  } else if constexpr (form == Form::Optional) {
    if (json.is_null()) {
      value.reset();
      return {};
    }
    // The content is created first and read in place, which requires it to be
    // default-constructible.
    value.emplace();
    return json_detail::read(json, *value, depth);
  } else if constexpr (form == Form::Box) {
    if (json.is_null()) {
      value.reset();
      return {};
    }
    value = std::make_unique<typename T::element_type>();
    return json_detail::read(json, *value, inner);
  } else if constexpr (form == Form::Sequence) {
    if (!json.is_array()) return std::unexpected(invalid_type(json, "a sequence"));
    value.clear();
    // Only vectors are reserved ahead, as other sequence types need not have reserve.
    if constexpr (detail::is_vector<T>::value) value.reserve(json.size());
    for (const Json& item : json) {
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        // A std::vector<bool> element is no bool to read into.
        bool bit = false;
        if (auto r = json_detail::read(item, bit, depth); !r) return r;
        value.push_back(bit);
      } else {
        // Each element is appended with its default value and then read in place, so after a
        // failure the sequence ends with the element that failed.
        if (auto r = json_detail::read(item, value.emplace_back(), depth); !r) return r;
      }
    }
    return {};
  } else if constexpr (form == Form::Set) {
    if (!json.is_array()) return std::unexpected(invalid_type(json, "a sequence"));
    value.clear();
    for (const Json& item : json) {
      // Set elements cannot be changed once inside, so each is read separately and then moved in.
      // A repeated element is not reported as an error.
      typename T::value_type element{};
      if (auto r = json_detail::read(item, element, depth); !r) return r;
      value.insert(std::move(element));
    }
    return {};
  } else if constexpr (form == Form::Array) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    const std::string expecting = "an array of length " + std::to_string(n);
    return read_fixed<T, n>(json, expecting, [&]() -> std::expected<void, JsonError> {
      for (std::size_t i = 0; i < n; ++i) {
        if (auto r = json_detail::read(json[i], value[i], depth); !r) return r;
      }
      return {};
    });
  } else if constexpr (form == Form::Tuple) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    const std::string expecting = "a tuple of size " + std::to_string(n);
    return read_fixed<T, n>(json, expecting, [&]() -> std::expected<void, JsonError> {
      // The index sequence spells out one read per element in ascending order, and && stops at the
      // first failure. With n = 0 nothing runs and result stays a success.
      return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
        std::expected<void, JsonError> result;
        (void)((result = json_detail::read(json[Is], std::get<Is>(value), depth)) && ...);
        return result;
      }(std::make_index_sequence<n>{});
    });
  } else if constexpr ((form == Form::OrderedMap || form == Form::HashMap) && !has_key_text<typename T::key_type>()) {
    if (!json.is_array()) return std::unexpected(invalid_type(json, "a sequence of key and value pairs"));
    value.clear();
    for (const Json& item : json) {
      // The pair is read as a two-element array, so once this succeeds item[0] below is known to
      // exist.
      std::pair<typename T::key_type, typename T::mapped_type> entry{};
      if (auto r = json_detail::read(item, entry, depth); !r) return r;
      // Checked before emplace, which would otherwise keep the first entry and drop the second
      // without a word.
      if (value.contains(entry.first)) return std::unexpected(repeated_key(item[0]));
      value.emplace(std::move(entry.first), std::move(entry.second));
    }
    return {};
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    if (!json.is_object()) return std::unexpected(invalid_type(json, "a map"));
    value.clear();
    for (auto it = json.begin(); it != json.end(); ++it) {
      typename T::key_type key{};
      if (auto r = read_key(it.key(), key, depth); !r) return r;
      typename T::mapped_type mapped{};
      if (auto r = json_detail::read(it.value(), mapped, depth); !r) return r;
      // Different key texts can read as one key, such as "7" and "07" for an integer; the later
      // entry then replaces the earlier one.
      value.insert_or_assign(std::move(key), std::move(mapped));
    }
    return {};
  }
}

}  // namespace json_detail

// The JSON value of a record; fails only where a value cannot be written
// (an unwritable variant).
template <class T>
std::expected<Json, Error> to_json(const T& value) {
  return json_detail::write(value);
}

// Compact JSON text (no white space, declaration order, minimal escaping).
std::expected<std::string, Error> dump_json(const Json& json);

template <class T>
std::expected<std::string, Error> to_json_text(const T& value) {
  // Qualified, so that a to_json in T's own namespace is not found instead.
  auto json = save_codec::to_json(value);
  // Only a tree that was written in full goes on to dump_json, which can still fail on a
  // non-finite float.
  if (!json) return std::unexpected(std::move(json.error()));
  return dump_json(*json);
}

// Reads into a default-constructed value.
template <class T>
std::expected<T, JsonError> from_json(const Json& json) {
  // The defaults of T matter: a field marked JsonDefault whose key is absent keeps the value it
  // gets here.
  T value{};
  if (auto r = json_detail::read(json, value, 0); !r) return std::unexpected(std::move(r.error()));
  return value;
}

template <class T>
std::expected<T, JsonError> from_json_text(std::string_view text) {
  // The tree lives until the function returns, while strings and keys are copied out of it, so the
  // result does not depend on it.
  auto json = parse_json(text);
  if (!json) return std::unexpected(std::move(json.error()));
  return from_json<T>(*json);
}

}  // namespace util::save_codec
