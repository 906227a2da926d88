/*
 * Answers questions about an interned id from a table with one row per id, so that the rules need
 * a lookup by name only where the table cannot serve. A table is built whole for one rule set and
 * later extended over names interned since. Each id lookup first checks that the table belongs to
 * the rules passed in and reaches the id, and otherwise turns the id back into its name and asks
 * those rules. An id that was never issued gives an empty answer in some lookups and a failed
 * invariant in others, so callers cannot treat them alike.
 */
#pragma once

// The interner's type table maintenance and its lookups by id.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "util/panic.h"

namespace sim::intern {

namespace type_lookups_detail {

[[noreturn]] inline void unissued(InternedId id, std::size_t names) {
  util::invariant_failed(
      fmt::format("index out of range: the interned id {} is not below the {} names", id.value, names));
}

// The object record at a handle; one beyond the rules' list is a broken
// invariant.
template <class Rules>
auto object_at(const Rules& rules, std::uint32_t handle) {
  const auto& objects = rules.objects();
  // Handles count from 0: with 5 objects, 4 is the last good handle and 5 fails here.
  if (handle >= objects.size()) {
    util::invariant_failed(
        fmt::format("index out of range: the type handle is {} but the len is {}", handle, objects.size()));
  }
  // The pointer leads into the rules' own list, so it holds only while that list stays alive and
  // unmoved.
  return &objects[handle];
}

template <class Rules>
using ObjectPointer = decltype(object_at(std::declval<const Rules&>(), 0));

// The warhead record at a table row's index: the index is issued as the
// rules' own warhead handle, whose record comes back by reference.
template <class Rules>
auto warhead_at(const Rules& rules, std::uint32_t index) {
  using Handle = typename std::remove_cvref_t<decltype(rules.warhead_handle(std::string_view()))>::value_type;
  return &rules.warhead_by_handle(rules.template issue<Handle>(index));
}

}  // namespace type_lookups_detail

template <class Rules>
void StringInterner::bind_types(const Rules& rules) {
  type_handle_table::TypeHandleTable table;
  // Set before cover runs, because cover fills the type rows only when this serial equals the
  // rules'. Left at its initial 0, the table would get just its animation part.
  table.rules_serial = rules.serial();
  table.cover(rules, *names_);
  types_ = util::synced::Synced<TypeHandleTable>::restored(std::move(table));
}

// With 10 rows and 12 names, rows 10 and 11 are added. If the table is bound to other rules, only
// the animation part is brought up to date and the type rows wait for bind_types.
template <class Rules>
void StringInterner::cover_types(const Rules& rules) {
  if (types_->covers(rules, names_->size())) return;
  types_.write().cover(rules, *names_);
}

template <class Rules>
type_handle_table::Handle StringInterner::type_handle(InternedId id, const Rules& rules) const {
  // An empty row is an answer too: the name has no such type, and the rules are not asked again.
  if (types_->types_usable(id.value, rules)) return types_->handles[id.value];
  if (!issued(id)) return std::nullopt;
  return rules.type_handle(name(id));
}

template <class Rules>
auto StringInterner::object_type(InternedId id, const Rules& rules) const {
  using Pointer = type_lookups_detail::ObjectPointer<Rules>;
  const auto handle = type_handle(id, rules);
  return handle ? type_lookups_detail::object_at(rules, *handle) : Pointer{};
}

template <class Rules>
auto StringInterner::key_object_type(InternKey key, const Rules& rules) const {
  // A key given as text goes straight to the rules and need not be interned. Without text the key
  // must hold an id, as it is dereferenced unchecked.
  if (const std::string_view* text = key.name()) return rules.object(*text);
  return object_type(*key.id(), rules);
}

template <class Rules>
type_handle_table::Handle StringInterner::handle_in_category(InternedId id, type_handle_table::ObjectCategory category,
                                                             const Rules& rules) const {
  if (types_->types_usable(id.value, rules)) {
    // The slot is the category's numeric value, while cover fills slots in kCategories order, so
    // the two orders must agree.
    return types_->category_handles[id.value][static_cast<std::size_t>(category)];
  }
  if (!issued(id)) return std::nullopt;
  return rules.type_handle_in_category(category, name(id));
}

template <class Rules>
auto StringInterner::object_type_in_category(InternedId id, type_handle_table::ObjectCategory category,
                                             const Rules& rules) const {
  using Pointer = type_lookups_detail::ObjectPointer<Rules>;
  const auto handle = handle_in_category(id, category, rules);
  return handle ? type_lookups_detail::object_at(rules, *handle) : Pointer{};
}

template <class Rules>
type_handle_table::Handle StringInterner::type_array_index(InternedId id, const Rules& rules) const {
  // Slot 0 is Infantry, the same category the lookup by name below asks for.
  if (types_->types_usable(id.value, rules)) return types_->array_indices[id.value][0];
  // Unlike type_handle, this treats an unissued id as a broken invariant, not as a name without a
  // type.
  if (!issued(id)) type_lookups_detail::unissued(id, size());
  return rules.type_array_index(type_handle_table::ObjectCategory::Infantry, name(id));
}

template <class Rules>
auto StringInterner::animation_sequence(InternedId id, const Rules& rules) const {
  using Answer = decltype(rules.animation_sequence_by_handle(0));
  const auto handle = type_handle(id, rules);
  return handle ? rules.animation_sequence_by_handle(*handle) : Answer{};
}

template <class Rules>
auto StringInterner::animation_sequence_in_category(InternedId id, type_handle_table::ObjectCategory category,
                                                    const Rules& rules) const {
  using Answer = decltype(rules.animation_sequence_by_handle(0));
  const auto handle = handle_in_category(id, category, rules);
  return handle ? rules.animation_sequence_by_handle(*handle) : Answer{};
}

template <class Rules>
auto StringInterner::warhead_type(InternedId id, const Rules& rules) const {
  using Answer = decltype(rules.warhead(std::string_view()));
  if (types_->types_usable(id.value, rules)) {
    const auto handle = types_->warheads[id.value];
    return handle ? Answer(type_lookups_detail::warhead_at(rules, *handle)) : Answer{};
  }
  if (!issued(id)) type_lookups_detail::unissued(id, size());
  return rules.warhead(name(id));
}

template <class Rules>
type_handle_table::Handle StringInterner::projectile_handle(InternedId id, const Rules& rules) const {
  if (types_->types_usable(id.value, rules)) return types_->projectiles[id.value];
  if (!issued(id)) return std::nullopt;
  return rules.projectile_handle(name(id));
}

template <class Rules>
type_handle_table::Handle StringInterner::weapon_handle(InternedId id, const Rules& rules) const {
  if (types_->types_usable(id.value, rules)) return types_->weapons[id.value];
  if (!issued(id)) return std::nullopt;
  return rules.weapon_handle(name(id));
}

template <class Rules>
auto StringInterner::anim_type_config(InternedId id, const Rules& rules) const {
  const auto& art = rules.art();
  using Answer = decltype(art.anim_configs().by_handle(0));
  type_handle_table::Handle handle;
  // The animation part has its own serials and length, so it can serve an id even when the type
  // rows cannot.
  if (types_->anims_current(rules) && id.value < types_->anim_configs.size()) {
    handle = types_->anim_configs[id.value];
  } else {
    if (!issued(id)) type_lookups_detail::unissued(id, size());
    handle = art.anim_config_handle(name(id));
  }
  return handle ? Answer(art.anim_configs().by_handle(*handle)) : Answer{};
}

template <class Rules>
bool StringInterner::is_drop_zone_anim(std::uint32_t anim_config, const Rules& rules) const {
  // Without a drop zone animation the stored handle is empty, which equals no number, so the
  // answer is false.
  if (types_->anims_current(rules)) return types_->drop_zone_anim == anim_config;
  const std::optional<std::string_view> drop_zone = rules.drop_zone_anim();
  return drop_zone && rules.art().anim_config_handle(*drop_zone) == anim_config;
}

}  // namespace sim::intern
