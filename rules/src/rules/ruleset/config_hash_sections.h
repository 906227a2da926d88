#pragma once

// The hash forms the configuration digest's sections share, and the
// sections, each compiled in one of config_hash*.cpp.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/rules_hash_entries.h"
#include "rules/ruleset/config_hash.h"

namespace rules::ruleset::config_hash::digest_sections {

using object_type::ObjectCategory;
using object_type::ObjectType;
using CountryRecord = ::rules::country_rules::CountryRules;
using util::native_x87::NativeF64Bits;
using util::state_hasher::hash_value;

constexpr NativeF64Bits kDefaultShroudRate = NativeF64Bits::from_bits(0x4010000000000000ull);  // 4.0
constexpr NativeF64Bits kDefaultFogRate = NativeF64Bits::from_bits(0x3FA999999999999Aull);     // 0.05
constexpr std::int32_t kDefaultDropZoneRadius = 1024;

inline void write_string(StateHasher& h, std::string_view text) { hash_value(h, text); }

template <class T>
void fold_form(StateHasher& h, const T& value);

// Visits a record's fields in declaration order and folds each.
struct FieldFolder {
  StateHasher& h;
  template <class T, class... Options>
  void field(std::string_view, const T& value, const Options&...) {
    fold_form(h, value);
  }
};

template <class T>
concept VisitedRecord = requires(T& record, FieldFolder& folder) { record.fields(folder); };

// A value in its hash form: a record with a fold of its own by that fold, a
// record with visited fields field by field in declaration order, composites
// element by element, anything else by the hasher's own rules.
template <class T>
void fold_form(StateHasher& h, const T& value) {
  namespace detail = util::state_hasher::detail;
  if constexpr (requires { rules_hash_entries::fold_record(h, value); }) {
    rules_hash_entries::fold_record(h, value);
  } else if constexpr (requires { value.hash_state(h); }) {
    value.hash_state(h);
  } else if constexpr (VisitedRecord<T>) {
    FieldFolder folder{h};
    // The visit only reads.
    const_cast<T&>(value).fields(folder);
  } else if constexpr (detail::kIsOptional<T>) {
    h.write_i64(value ? 1 : 0);
    if (value) fold_form(h, *value);
  } else if constexpr (detail::kIsVariant<T>) {
    h.write_i64(static_cast<std::int64_t>(value.index()));
    std::visit([&h](const auto& alternative) { fold_form(h, alternative); }, value);
  } else if constexpr (detail::kIsPairOrTuple<T>) {
    std::apply([&h](const auto&... fields) { (fold_form(h, fields), ...); }, value);
  } else if constexpr (rules_hash_entries::ElementRange<T>) {
    h.write_u64(static_cast<std::uint64_t>(std::ranges::size(value)));
    for (const auto& element : value) fold_form(h, element);
  } else if constexpr (std::is_empty_v<T>) {
    // A record without fields.
  } else if constexpr (requires { requires std::same_as<std::remove_cvref_t<decltype(T::bits)>, std::uint8_t>; }) {
    // A set of flags held as one byte.
    h.write_u8(value.bits);
  } else {
    rules_hash_entries::fold_value(h, value);
  }
}

// The entries of the object types that pass `test`, keyed by category and
// upper-cased ID in key order; of types with equal keys the last in object
// type order stands for all.
template <class Test>
rules_hash_entries::CategoryEntries<const ObjectType*> per_type_keys(const RuleSet& rules, Test&& test) {
  return rules_hash_entries::category_entries(rules.objects, test, [](const ObjectType& t) { return &t; });
}

// A per-type map: the count, then per entry its category, its ID and value.
template <class Value>
void write_per_type_map(StateHasher& h, const rules_hash_entries::CategoryEntries<const ObjectType*>& types,
                        Value&& value) {
  h.write_u64(types.size());
  for (const auto& [key, type] : types) {
    key.hash_state(h);
    fold_form(h, value(*type));
  }
}

inline bool every_type(const ObjectType&) { return true; }

// Names sorted by their bytes, each once, written as a list of strings.
inline void write_sorted_names(StateHasher& h, std::vector<std::string_view> names) {
  std::ranges::sort(names,
                    [](std::string_view a, std::string_view b) { return rules_hash_entries::compare_bytes(a, b) < 0; });
  const auto [first, last] = std::ranges::unique(names);
  names.erase(first, last);
  h.write_u64(names.size());
  for (std::string_view name : names) write_string(h, name);
}

// A list or map of (key, value) pairs: the count, then per pair the key as
// text and the value in its hash form.
template <class Entries>
void write_named(StateHasher& h, const Entries& entries) {
  h.write_u64(std::ranges::size(entries));
  for (const auto& [key, value] : entries) {
    write_string(h, key);
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(value)>>) {
      fold_form(h, *value);
    } else {
      fold_form(h, value);
    }
  }
}

// The upper-ID list of the object types that pass `test`, each value what
// `value` gives (a pointer stands for the value it points to).
template <class Test, class Value>
void write_upper_id_list(StateHasher& h, const std::vector<ObjectType>& types, Test&& test, Value&& value) {
  write_named(h, rules_hash_entries::by_upper_id_of_types(types, test, value));
}

// The upper-ID list of the listed countries, each value what `value` gives
// of the country's record. A listed country without a record (a rule set not
// built from rules sources) stands with the default record.
template <class Value>
auto country_entries(const RuleSet& rules, Value&& value) {
  static const CountryRecord kDefaultRecord;
  const CountrySideRegistry& registry = rules.registry;
  using V = std::invoke_result_t<Value&, const CountryRecord&>;
  std::vector<std::pair<std::string_view, V>> pairs;
  pairs.reserve(registry.country_names.size());
  for (const std::string& name : registry.country_names) {
    const auto it = registry.country_records.find(std::string_view(name));
    pairs.emplace_back(name, value(it == registry.country_records.end() ? kDefaultRecord : it->second));
  }
  return rules_hash_entries::by_upper_id(pairs);
}

// The sections, in the order the digest writes them.
void feed_core(const RuleSet& rules, DigestSink& sink);
void feed_country_side_helios(const RuleSet& rules, DigestSink& sink);
void feed_onyx_armor_terrain(const RuleSet& rules, DigestSink& sink);
void feed_type_order(const RuleSet& rules, DigestSink& sink);
void feed_super_weapons(const RuleSet& rules, DigestSink& sink);
void feed_npatch_fixes_art(const RuleSet& rules, DigestSink& sink);

}  // namespace rules::ruleset::config_hash::digest_sections
