// The member reads that the family passes call back: finding and
// constructing types by name, resolving the references of a type's keys and
// beginning the read of one type's section. Kept apart from the pass driver
// so that the family passes and the driver do not call each other.

#include "rules/native_processing/pass_processor/member_reads.h"

#include "rules/native_processing/pass_processor.h"
#include "rules/native_processing/type_projections.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace rules::native_processing::pass_processor {

using ini_parser::IniFile;
using ini_parser::IniSection;

namespace member_reads {

// The returned views borrow from text, so a caller has to keep the text alive while it walks them;
// the list resolvers below copy the value into a local string first. A text of "A, ,B" yields A
// and B, because the blank piece trims to nothing and is dropped.
std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> names;
  auto pieces = ini_value::strtok(text, ",");
  while (auto piece = pieces.next()) {
    const std::string_view trimmed = ini_value::strtrim_ascii(*piece);
    if (!trimmed.empty()) names.push_back(trimmed);
  }
  return names;
}

}  // namespace member_reads

namespace {

using member_reads::split_commas;

std::size_t family_slot(RulesTypeFamily family) { return static_cast<std::size_t>(family); }

// Hands the current armour to the catalogue and stores back what it returns. It dereferences
// onyx_armors without a test, so it may be called only when that catalogue is present, as
// begin_rules_member_read checks.
void armor_catalog_binding(RulesPassProcessor& processor, const IniSection& section, armor::ArmorId& armor) {
  armor = processor.registry.onyx_armors->read_binding(section, armor);
}

// The position in kStockArmorNames becomes the ArmorId, so the order of that table is part of the
// result. Case is ignored, and an unknown name gives nullopt so that the caller can keep its old
// value.
std::optional<armor::ArmorId> stock_armor_index(std::string_view name) {
  for (std::size_t i = 0; i < armor::kStockArmorNames.size(); ++i) {
    if (util::ascii::equals_ignore_case(armor::kStockArmorNames[i], name))
      return armor::ArmorId{static_cast<std::uint32_t>(i)};
  }
  return std::nullopt;
}

}  // namespace

// Accepts both spellings in any case. An empty name is not a none name, so callers that must treat
// the two alike test for empty themselves.
bool is_none_name(std::string_view name) {
  return util::ascii::equals_ignore_case(name, "none") || util::ascii::equals_ignore_case(name, "<none>");
}

// --- Name resolution ---------------------------------------------------------

RulesPassProcessor::NameIndex& RulesPassProcessor::name_index(RulesTypeFamily family) {
  // The index is a cache that catches up with the family on each call, so constructing a type
  // needs no extra bookkeeping here. It relies on the ids of entries already indexed staying as
  // they were.
  NameIndex& index = name_indices_[family_slot(family)];
  const auto* list = processed_type::family_list(registry.families, family);
  const std::size_t length = list == nullptr ? 0 : list->size();
  // A family shorter than the indexed count means the positions can no longer be trusted, so the
  // index is rebuilt from zero.
  if (length < index.indexed) index = NameIndex{};
  for (; index.indexed < length; ++index.indexed) {
    // try_emplace keeps the first entry, so of ids that differ in case alone the lowest index
    // wins: "E1" at 0 and "e1" at 1 both resolve to 0.
    index.first.try_emplace(util::ascii::uppercase((*list)[index.indexed].native_stored_id), index.indexed);
  }
  return index;
}

// Never constructs a type. The name is uppercased because the index stores uppercase ids, which
// makes the lookup ignore case.
std::optional<std::size_t> RulesPassProcessor::find_existing(RulesTypeFamily family, std::string_view name) {
  const NameIndex& index = name_index(family);
  const auto it = index.first.find(util::ascii::uppercase(name));
  if (it == index.first.end()) return std::nullopt;
  return it->second;
}

// An existing type is returned before the bound is looked at, so a full family still resolves its
// known names. A new name is appended, which may move the members of that family: do not hold a
// ProcessedType reference across this call.
std::optional<std::size_t> RulesPassProcessor::find_or_construct_within_bound(RulesTypeFamily family,
                                                                              std::string_view name) {
  if (auto existing = find_existing(family, name)) return existing;
  if (family == RulesTypeFamily::Country || family == RulesTypeFamily::Side) {
    const std::size_t bound = family == RulesTypeFamily::Country ? kCountryBound : kSideBound;
    // The count is taken before construction, so a family that already holds exactly the bound
    // refuses the next new name with a warning and nullopt. Families other than Country and Side
    // have no limit here.
    if (processed_type::family_count(registry.families, family) >= bound) {
      util::log::warn(kLogTarget, "{} {} not allocated: TILMARK supports at most {}",
                      processed_type::family_name(family), name, bound);
      return std::nullopt;
    }
  }
  // The name index has just said the name is new.
  return processed_type::construct_type(registry.families, registry.techno_type_order, construction_events, family,
                                        name);
}

// Turns an index into the text that references store. The index must come from a lookup or
// construction in the same family; one out of range ends in an invariant failure.
std::string RulesPassProcessor::resolved_type_key(RulesTypeFamily family, std::size_t index) const {
  const auto* list = processed_type::family_list(registry.families, family);
  if (list == nullptr || index >= list->size()) util::invariant_failed("a resolved type lies inside its family");
  // Outside Animation the stored id is itself the key.
  if (family != RulesTypeFamily::Animation) return (*list)[index].native_stored_id;
  std::vector<std::string_view> names;
  names.reserve(index + 1);
  // An animation's key is worked out from the names up to and including its own, so types appended
  // later cannot change a key already handed out. For index 2 the names at 0, 1 and 2 are passed.
  for (std::size_t i = 0; i <= index; ++i) names.push_back((*list)[i].native_stored_id);
  const auto key = type_projections::anim_type_runtime_key(names, index);
  if (!key) util::invariant_failed("factory returned a live AnimType index");
  return std::string(type_projections::key_text(*key));
}

// Has three outcomes: a missing or empty value is absent, a none name is none, and any other name
// is looked up or constructed and gives its key. May append to the family, with the effect on held
// references described above.
TypeKey RulesPassProcessor::resolve_scalar_from(const IniSection& section, std::string_view key, RulesTypeFamily family,
                                                std::size_t buffer) {
  const std::string value = section.read_string(key, "", buffer);
  if (value.empty()) return TypeKey::absent();
  // For Side a none name is not special: it goes on to the lookup and may be constructed like any
  // other name.
  if (family != RulesTypeFamily::Side && is_none_name(value)) return TypeKey::none();
  const auto index = find_or_construct_within_bound(family, value);
  // A name refused by the Country or Side bound becomes none, not absent, so the caller can tell
  // it from a key that was not given.
  if (!index) return TypeKey::none();
  return TypeKey::of(resolved_type_key(family, *index));
}

// Returns nullopt when the key cannot be read, but an empty vector when the value holds nothing
// but none names; callers keep the old list in the first case and replace it in the second.
std::optional<std::vector<std::string>> RulesPassProcessor::resolve_list_from(const IniSection& section,
                                                                              std::string_view key,
                                                                              RulesTypeFamily family) {
  const auto value = section.read_name(key, 128);
  if (!value) return std::nullopt;
  // split_commas returns views, so the text needs an owner that outlives the loop.
  const std::string text(*value);
  std::vector<std::string> keys;
  for (std::string_view name : split_commas(text)) {
    if (family != RulesTypeFamily::Side && is_none_name(name)) continue;
    // Names are handled left to right and new ones constructed at once, so their order in the
    // value fixes their indices. Repeated names stay repeated, and refused ones are dropped.
    if (auto index = find_or_construct_within_bound(family, name)) keys.push_back(resolved_type_key(family, *index));
  }
  return keys;
}

// The lookup counterpart of resolve_scalar_from: it never constructs, and a name that matches no
// type is absent. A none name is none for every family here, Side included.
TypeKey RulesPassProcessor::resolve_existing_type_from(const IniSection& section, std::string_view key,
                                                       RulesTypeFamily family) {
  const auto value = onyx_switch::onyx_read([&] { return section.read_name(key, 2048); });
  if (!value) return TypeKey::absent();
  if (is_none_name(*value)) return TypeKey::none();
  const auto index = find_existing(family, *value);
  if (!index) return TypeKey::absent();
  return TypeKey::of(resolved_type_key(family, *index));
}

// Searches across the techno families in the order of techno_type_order, so when a name occurs in
// two of them the earlier entry there decides the category. A none name finds nothing.
std::optional<TechnoReference> RulesPassProcessor::find_existing_techno_type(std::string_view name) const {
  if (is_none_name(name)) return std::nullopt;
  for (const auto& [family, index] : registry.techno_type_order) {
    const auto category = processed_type::object_category_of(family);
    if (!category) util::invariant_failed("TechnoType array category");
    const ProcessedType& type = processed_type::read_member(registry.families, family, index);
    if (util::ascii::equals_ignore_case(type.native_stored_id, name))
      return TechnoReference{type.native_stored_id, *category};
  }
  return std::nullopt;
}

// An unknown name gives the same default key as a missing value; an explicit none name gives
// Kind::None.
TechnoKey RulesPassProcessor::resolve_existing_techno_type_from(const IniSection& section, std::string_view key) const {
  const auto value = onyx_switch::onyx_read([&] { return section.read_name(key, 2048); });
  if (!value) return {};
  if (is_none_name(*value)) return TechnoKey{TechnoKey::Kind::None, {}};
  auto found = find_existing_techno_type(*value);
  if (!found) return {};
  return TechnoKey{TechnoKey::Kind::Key, std::move(*found)};
}

// Looks names up without constructing, so the indices stay valid while the list is built. Unknown
// names are dropped without a warning, and nullopt again means that the key could not be read.
std::optional<std::vector<std::size_t>> RulesPassProcessor::resolve_existing_list_indices_from(
    const IniSection& section, std::string_view key, RulesTypeFamily family, std::size_t buffer) {
  const auto value = section.read_name(key, buffer);
  if (!value) return std::nullopt;
  const std::string text(*value);
  std::vector<std::size_t> indices;
  for (std::string_view name : split_commas(text)) {
    // The exception here is SuperWeapon, not Side as in resolve_list_from. A none name is looked
    // up there as an ordinary name and drops out if no super weapon bears it.
    if (family != RulesTypeFamily::SuperWeapon && is_none_name(name)) continue;
    if (auto index = find_existing(family, name)) indices.push_back(*index);
  }
  return indices;
}

// Translates the indices to keys one for one, keeping their order and any repeats.
std::optional<std::vector<std::string>> RulesPassProcessor::resolve_existing_list_from(const IniSection& section,
                                                                                       std::string_view key,
                                                                                       RulesTypeFamily family,
                                                                                       std::size_t buffer) {
  auto indices = resolve_existing_list_indices_from(section, key, family, buffer);
  if (!indices) return std::nullopt;
  std::vector<std::string> keys;
  keys.reserve(indices->size());
  for (std::size_t index : *indices) keys.push_back(resolved_type_key(family, index));
  return keys;
}

// The names may belong to different techno families, hence references with a category and not
// plain keys. None names and unknown names both drop out through find_existing_techno_type.
std::optional<std::vector<TechnoReference>> RulesPassProcessor::resolve_existing_techno_type_list_from(
    const IniSection& section, std::string_view key) const {
  const auto value = onyx_switch::onyx_read([&] { return section.read_name(key, 2048); });
  if (!value) return std::nullopt;
  const std::string text(*value);
  std::vector<TechnoReference> references;
  for (std::string_view name : split_commas(text)) {
    if (auto found = find_existing_techno_type(name)) references.push_back(std::move(*found));
  }
  return references;
}

std::int32_t RulesPassProcessor::country_index_of_name(std::string_view name) const {
  // The order is observable (a "Name" value may shadow a later country), so
  // this stays a scan.
  const auto* countries = processed_type::family_list(registry.families, RulesTypeFamily::Country);
  // Pairs a country's stored id with its optional "Name" value, in family order. The views borrow
  // from the registry, so no country may be constructed while they are in use.
  std::vector<std::pair<std::string_view, std::optional<std::string_view>>> members;
  if (countries != nullptr) {
    members.reserve(countries->size());
    for (const ProcessedType& country : *countries) {
      members.emplace_back(country.native_stored_id, country.body.read_name("Name", 49));
    }
  }
  return type_projections::house_type_index_of_name(name, members);
}

// Lookup only, narrowed to the signed 32-bit index that a prerequisite holds; an index that would
// not fit counts as not found.
std::optional<std::int32_t> RulesPassProcessor::building_index(std::string_view name) {
  const auto index = find_existing(RulesTypeFamily::Building, name);
  if (!index || *index > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  return static_cast<std::int32_t>(*index);
}

std::vector<prerequisite::Prerequisite> RulesPassProcessor::parse_prerequisites(
    const std::vector<std::string_view>& names) {
  std::vector<prerequisite::Prerequisite> parsed;
  for (std::string_view name : names) {
    // The two branches differ in precedence. With onyx_prerequisites a building wins over a group
    // of the same name; without it the group wins. Changing the order changes what such a name
    // means. A name that is neither is dropped.
    if (registry.onyx_prerequisites) {
      if (auto building = building_index(name)) {
        parsed.emplace_back(*building);
        continue;
      }
      if (auto generic = registry.onyx_prerequisites->group_entry(name)) parsed.push_back(*generic);
      continue;
    }
    bool grouped = false;
    for (std::size_t g = 0; g < prerequisite::kGroupNames.size(); ++g) {
      if (util::ascii::equals_ignore_case(prerequisite::kGroupNames[g], name)) {
        // The position in kGroupNames is the enum value, so the table and PrerequisiteGroup must
        // keep the same order.
        parsed.emplace_back(static_cast<prerequisite::PrerequisiteGroup>(g));
        grouped = true;
        break;
      }
    }
    if (grouped) continue;
    if (auto building = building_index(name)) parsed.emplace_back(*building);
  }
  return parsed;
}

// --- Reading one type --------------------------------------------------------

const IniSection* RulesPassProcessor::begin_rules_member_read(RulesTypeFamily family, std::size_t index,
                                                              const IniFile& pass) {
  // Prepares one type for its family reader: finds its section by stored id, settles the armour
  // and lays the section over the type's body. Null means that the index is out of range or the
  // pass has no such section, and then nothing has been changed.
  auto it = registry.families.find(family);
  if (it == registry.families.end() || index >= it->second.size()) return nullptr;
  ProcessedType& type = it->second[index];
  const auto position = pass.section_position(type.native_stored_id);
  if (!position) return nullptr;
  const IniSection& section = pass.section_at(*position);
  const auto value = static_cast<std::uint32_t>(family);
  // Armour is read for the families numbered 6 to 10 inclusive, so renumbering RulesTypeFamily
  // would silently change which types get one.
  if (value >= 6 && value <= 10) {
    if (!registry.onyx_armors) {
      if (auto name = section.read_name("Armor", 128)) {
        // A name that is not a stock armour keeps the index.
        if (auto armor = stock_armor_index(*name)) type.armor_id = *armor;
      }
    } else {
      armor_catalog_binding(*this, section, type.armor_id);
    }
  }
  // After this the body carries the keys of this pass, whereas the returned section is the pass's
  // own and belongs to it. Callers must therefore keep the pass alive, and must take any copy of
  // the body after this call.
  type.body.overlay_rules_pass(section);
  return &section;
}

}  // namespace rules::native_processing::pass_processor
