#pragma once

// How saved types declare their saved forms. One declaration per type feeds
// every visitor: the binary writer and reader (with older layouts), the JSON
// form, the layout describer and the saved-id walk.
//
// - A record has a static `kSavedName` and a field list:
//     template <class V> void fields(V& v) { v.field("id", id); ... }
//   Fields are visited in declaration order; names are string literals.
//   The list is the same for every value of the type: only `if constexpr`
//   on V::kKind may choose fields, never a member's value (the reader
//   sizes a record's fixed fields once, from a default-made record).
// - A C++ enum specialises EnumForm, a std::variant specialises VariantForm,
//   a wrapper around one value specialises NewtypeForm, and a type saved as
//   another type specialises ProxyForm.
// - Scalars, std::string, std::optional, std::unique_ptr (an optional boxed
//   value), std::vector, std::deque, std::array, std::pair, std::tuple,
//   std::map, std::unordered_map and std::set need nothing.
// See docs/ARCHITECTURE.md, "Saved records".

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace util::save_codec {

using u128 = unsigned __int128;

// Which visitor runs a field list; a field list may consult V::kKind.
enum class VisitKind { Write, Read, Describe, Walk, JsonWrite, JsonRead, Inspect };

// Field options, passed after the member: v.field("teams", teams, kJsonDefault).
// kJsonDefault: a JSON document may leave the field out (object or array
// form); it then keeps the value the default-constructed record holds.
struct JsonDefault {};
inline constexpr JsonDefault kJsonDefault{};
// json_skip_if(pred): the JSON writer leaves the field out when pred(value).
template <class P>
struct JsonSkipIf {
  P skip;
};
template <class P>
constexpr JsonSkipIf<P> json_skip_if(P pred) {
  return JsonSkipIf<P>{std::move(pred)};
}

// A record sets `static constexpr bool kJsonSkipUnknownKeys = true;` to skip
// JSON keys it does not know instead of refusing them.

// A C++ enum with unit variants only:
//   template <> struct util::save_codec::EnumForm<Speed> {
//     static constexpr std::string_view kName = "Speed";
//     static constexpr std::array<std::string_view, 3> kVariants = {"Slow", "Normal", "Fast"};
//     // optional: static constexpr std::array<Speed, 3> kValues = {...};
//   };
// Without kValues the saved index is the enumerator's value (0 to N-1).
template <class E>
struct EnumForm;

enum class VariantKind {
  Unit,        // nothing is saved; the alternative is value-initialised on read
  Newtype,     // the alternative is the one saved value
  Tuple,       // the alternative is a std::pair, std::tuple or std::array
  Struct,      // the alternative has a field list (no kSavedName needed)
  Unwritable,  // writing fails; never read (must come after the others)
};
struct VariantInfo {
  std::string_view name;
  VariantKind kind;
};

// A std::variant saved as an enum with payloads (index = alternative index):
//   template <> struct util::save_codec::VariantForm<Order> {
//     static constexpr std::string_view kName = "Order";
//     static constexpr std::array<VariantInfo, 2> kVariants = {{
//         {"Stop", VariantKind::Unit}, {"Move", VariantKind::Newtype}}};
//   };
template <class V>
struct VariantForm;

// A wrapper saved as its one inner value (a newtype struct):
//   template <> struct util::save_codec::NewtypeForm<InternedId> {
//     static constexpr std::string_view kName = "InternedId";
//     using Inner = std::uint32_t;
//     static Inner get(const InternedId& v) { return v.value; }
//     static void set(InternedId& v, Inner inner) { v.value = inner; }
//   };
template <class T>
struct NewtypeForm;

// A type saved exactly as another type (its proxy) in every form:
//   template <> struct util::save_codec::ProxyForm<T> {
//     using Proxy = P;
//     static P to_proxy(const T&);
//     static void from_proxy(T&, P&&);
//   };
// to_proxy may return a view that every writer handles exactly as P (a
// const reference to a P, a std::span for a std::vector P). from_proxy may
// return std::expected<void, E> (E with message()) to refuse what was read:
// the byte reader then fails with Error::custom of that text, the JSON
// reader with that text and the layout describer with its custom error.
template <class T>
struct ProxyForm;

// Nesting of named types that a reader follows before it refuses the input
// (recursive types could otherwise exhaust the stack on hostile input).
inline constexpr std::size_t kMaxNesting = 256;

namespace detail {

struct FieldProbe {
  static constexpr VisitKind kKind = VisitKind::Inspect;
  template <class F, class... O>
  void field(std::string_view, F&&, const O&...) {}
};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_deque : std::false_type {};
template <class T, class A>
struct is_deque<std::deque<T, A>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_box : std::false_type {};
template <class T>
struct is_box<std::unique_ptr<T>> : std::true_type {};
template <class T>
struct is_span : std::false_type {};
template <class T>
struct is_span<std::span<T>> : std::true_type {};
template <class T>
struct is_set : std::false_type {};
template <class T, class C, class A>
struct is_set<std::set<T, C, A>> : std::true_type {};
template <class T>
struct is_array : std::false_type {};
template <class T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_tuple : std::false_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct is_tuple<std::tuple<Ts...>> : std::true_type {};
template <class T>
struct is_ordered_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_ordered_map<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct is_hash_map : std::false_type {};
template <class K, class V, class H, class E, class A>
struct is_hash_map<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <class T>
struct is_std_variant : std::false_type {};
template <class... Ts>
struct is_std_variant<std::variant<Ts...>> : std::true_type {};

// Elements without heap parts (small and trivially destructible, so their
// readers and writers are small too) are read and written by loops with the
// element's whole reader or writer inlined; others keep theirs out of line,
// which is cheaper to compile.
template <class T>
inline constexpr bool kInlineElement = std::is_trivially_destructible_v<T> && sizeof(T) <= 128;

}  // namespace detail

template <class T>
concept HasFields = requires(T& t, detail::FieldProbe& p) { t.fields(p); };

template <class T>
concept SavedRecord = HasFields<T> && requires {
  { T::kSavedName } -> std::convertible_to<std::string_view>;
};

template <class T>
concept SavedEnum = std::is_enum_v<T> && requires {
  { EnumForm<T>::kName } -> std::convertible_to<std::string_view>;
  EnumForm<T>::kVariants;
};

template <class T>
concept SavedVariant = detail::is_std_variant<T>::value && requires {
  { VariantForm<T>::kName } -> std::convertible_to<std::string_view>;
  VariantForm<T>::kVariants;
};

template <class T>
concept SavedNewtype = requires {
  { NewtypeForm<T>::kName } -> std::convertible_to<std::string_view>;
  typename NewtypeForm<T>::Inner;
};

template <class T>
concept SavedProxy = requires { typename ProxyForm<T>::Proxy; };

template <class T>
concept SavedInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
    !std::is_same_v<T, u128> && !std::is_same_v<T, __int128> && sizeof(T) <= 8;

// The kind of saved form a type has; every visitor dispatches on it.
enum class Form {
  Proxy,
  Newtype,
  Record,
  Enum,
  Variant,
  Bool,
  Integer,
  U128,
  Float,
  String,
  Optional,
  Box,
  Sequence,
  Span,
  Set,
  Array,
  Tuple,
  OrderedMap,
  HashMap,
  None,
};

template <class T>
constexpr Form form_of() {
  using U = std::remove_cv_t<T>;
  if constexpr (SavedProxy<U>)
    return Form::Proxy;
  else if constexpr (SavedNewtype<U>)
    return Form::Newtype;
  else if constexpr (SavedRecord<U>)
    return Form::Record;
  else if constexpr (SavedEnum<U>)
    return Form::Enum;
  else if constexpr (SavedVariant<U>)
    return Form::Variant;
  else if constexpr (std::is_same_v<U, bool>)
    return Form::Bool;
  else if constexpr (SavedInteger<U>)
    return Form::Integer;
  else if constexpr (std::is_same_v<U, u128>)
    return Form::U128;
  else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>)
    return Form::Float;
  else if constexpr (std::is_same_v<U, std::string>)
    return Form::String;
  else if constexpr (detail::is_optional<U>::value)
    return Form::Optional;
  else if constexpr (detail::is_box<U>::value)
    return Form::Box;
  else if constexpr (detail::is_vector<U>::value || detail::is_deque<U>::value)
    return Form::Sequence;
  else if constexpr (detail::is_span<U>::value)
    return Form::Span;
  else if constexpr (detail::is_set<U>::value)
    return Form::Set;
  else if constexpr (detail::is_array<U>::value)
    return Form::Array;
  else if constexpr (detail::is_tuple<U>::value)
    return Form::Tuple;
  else if constexpr (detail::is_ordered_map<U>::value)
    return Form::OrderedMap;
  else if constexpr (detail::is_hash_map<U>::value)
    return Form::HashMap;
  else
    return Form::None;
}

template <class T>
concept Saved = form_of<T>() != Form::None;

// The variants that a reader accepts: all but the trailing unwritable ones.
template <class V>
constexpr std::size_t readable_variant_count() {
  constexpr auto& variants = VariantForm<V>::kVariants;
  std::size_t n = 0;
  while (n < variants.size() && variants[n].kind != VariantKind::Unwritable) ++n;
  for (std::size_t i = n; i < variants.size(); ++i) {
    if (variants[i].kind != VariantKind::Unwritable) throw "unwritable variants must come last";
  }
  return n;
}

template <class V>
constexpr std::array<std::string_view, readable_variant_count<V>()> readable_variant_names() {
  std::array<std::string_view, readable_variant_count<V>()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = VariantForm<V>::kVariants[i].name;
  return names;
}

template <class V>
concept VariantFormMatches = std::variant_size_v<V> == VariantForm<V>::kVariants.size();

// Enum index mapping: the enumerator's value unless EnumForm gives kValues.
template <class E>
constexpr std::size_t enum_variant_count() {
  return EnumForm<E>::kVariants.size();
}

template <class E>
constexpr std::optional<std::uint32_t> enum_index(E value) {
  if constexpr (requires { EnumForm<E>::kValues; }) {
    for (std::size_t i = 0; i < EnumForm<E>::kValues.size(); ++i) {
      if (EnumForm<E>::kValues[i] == value) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
  } else {
    using Raw = std::underlying_type_t<E>;
    const auto raw = static_cast<Raw>(value);
    if constexpr (std::is_signed_v<Raw>) {
      if (raw < 0) return std::nullopt;
    }
    if (static_cast<std::uint64_t>(raw) >= enum_variant_count<E>()) return std::nullopt;
    return static_cast<std::uint32_t>(raw);
  }
}

// `index` must be below the variant count.
template <class E>
constexpr E enum_from_index(std::uint32_t index) {
  if constexpr (requires { EnumForm<E>::kValues; }) {
    return EnumForm<E>::kValues[index];
  } else {
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(index));
  }
}

// Puts a proxy that a reader filled into the value; the refusal's text when
// from_proxy refuses it.
template <class T>
std::optional<std::string> proxy_into(T& value, typename ProxyForm<T>::Proxy&& proxy) {
  using R = decltype(ProxyForm<T>::from_proxy(value, std::move(proxy)));
  if constexpr (std::is_void_v<R>) {
    ProxyForm<T>::from_proxy(value, std::move(proxy));
    return std::nullopt;
  } else {
    R refused = ProxyForm<T>::from_proxy(value, std::move(proxy));
    if (refused) return std::nullopt;
    return std::string(refused.error().message());
  }
}

// Runs fields() of a record that is only read (writers, walks, counters).
template <class T, class V>
void visit_fields(const T& value, V& visitor) {
  const_cast<T&>(value).fields(visitor);
}

// Field list inspection.
struct FieldCounter {
  static constexpr VisitKind kKind = VisitKind::Inspect;
  std::size_t count = 0;
  template <class F, class... O>
  void field(std::string_view, F&&, const O&...) {
    ++count;
  }
};

struct FieldNameCollector {
  static constexpr VisitKind kKind = VisitKind::Inspect;
  std::vector<std::string_view> names;
  template <class F, class... O>
  void field(std::string_view name, F&&, const O&...) {
    names.push_back(name);
  }
};

template <HasFields T>
std::size_t field_count(const T& value) {
  FieldCounter counter;
  visit_fields(value, counter);
  return counter.count;
}

template <HasFields T>
std::vector<std::string_view> field_names(const T& value) {
  FieldNameCollector collector;
  visit_fields(value, collector);
  return std::move(collector.names);
}

// "struct Doc with 2 elements", as counted readers expect it.
std::string expecting_struct(std::string_view name, std::size_t field_count);
// "struct variant Order::Attack with 2 elements".
std::string expecting_struct_variant(std::string_view enum_name, std::string_view variant, std::size_t field_count);

// Calls f(std::integral_constant<std::size_t, I>{}) for the runtime index i.
template <std::size_t N, class F>
decltype(auto) with_index(std::size_t i, F&& f) {
  return [&]<std::size_t... Is>(std::index_sequence<Is...>) -> decltype(auto) {
    using R = decltype(f(std::integral_constant<std::size_t, 0>{}));
    if constexpr (std::is_void_v<R>) {
      (void)((i == Is ? (f(std::integral_constant<std::size_t, Is>{}), true) : false) || ...);
    } else {
      R result{};
      (void)((i == Is ? (result = f(std::integral_constant<std::size_t, Is>{}), true) : false) || ...);
      return result;
    }
  }(std::make_index_sequence<N>{});
}

}  // namespace util::save_codec

#include "util/save_codec/native_float_forms.h"
