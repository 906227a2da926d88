/*
 * Answers by linear search which fields an older layout lacks or has since dropped, and holds the
 * flag that nested guards set and restore.
 */
#include "util/save_codec/previous_layout.h"

#include <algorithm>

namespace util::save_codec {

namespace {

thread_local bool t_historical_layout = false;

bool lists_field(const FieldList& entry, std::string_view struct_name, std::string_view field) {
  return entry.struct_name == struct_name && std::ranges::find(entry.fields, field) != entry.fields.end();
}

}  // namespace

bool lacks(std::span<const FieldList> lists, std::string_view struct_name, std::string_view field) {
  return std::ranges::any_of(lists, [&](const FieldList& e) { return lists_field(e, struct_name, field); });
}

bool removes(const PreviousLayout& previous, std::string_view struct_name, std::string_view field) {
  return lacks(previous.removed_fields, struct_name, field);
}

bool PreviousLayout::uses_legacy_entity_manager_caches() const { return removes(*this, "GameEntity", "bomb"); }

// An entry counts even with an empty field list; one in absent_bytes alone does not, and
// read_record then reads the struct plainly.
bool PreviousLayout::names_struct(std::string_view struct_name) const {
  auto named = [&](const FieldList& e) { return e.struct_name == struct_name; };
  return std::ranges::any_of(lacking_fields, named) || std::ranges::any_of(removed_fields, named);
}

bool historical_layout() { return t_historical_layout; }

HistoricalLayoutGuard HistoricalLayoutGuard::enter(bool value) {
  // Taken before the overwrite so guards nest: from false, enter(true) then enter(false) unwinds
  // to true, then false.
  const bool previous = t_historical_layout;
  t_historical_layout = value;
  return HistoricalLayoutGuard(previous);
}

// Must run on the entering thread, innermost guard first, or a stale value stays.
HistoricalLayoutGuard::~HistoricalLayoutGuard() { t_historical_layout = previous_; }

}  // namespace util::save_codec
