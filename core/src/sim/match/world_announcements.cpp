/*
 * Answers the announcement code's questions by reading the live world and rules at each call, with
 * nothing cached between calls. Types and houses that cannot be found come back as nullopt, so the
 * caller decides what a missing one means. Flushing sounds is the one action passed on, to the
 * frame's effects.
 */
#include "sim/match/world_announcements.h"

#include "rules/object_type.h"
#include "sim/intern/rule_set_types.h"
#include "sim/world/simulation.h"

namespace sim::match::world_announcements {

// The lookup takes no category, only the type's name.
std::optional<AttackedType> WorldAnnouncements::object_type(InternedId type_name) const {
  const rules::object_type::ObjectType* type = intern::rule_set_types::object_named(world_.interner, rules_, type_name);
  if (type == nullptr) return std::nullopt;
  return AttackedType{.has_undeploy_type = type->undeploys_into.has_value(),
                      .resource_gatherer = type->combat.resource_gatherer};
}

std::optional<HouseFacts> WorldAnnouncements::house(InternedId house) const {
  const house::HouseState* state = world_.houses.get(house);
  if (state == nullptr) return std::nullopt;
  return HouseFacts{.is_human = state->is_human,
                    .player_control = state->player_control,
                    .multiplay_passive = state->multiplay_passive};
}

// Returns a copy in the house store's own order, so the caller's list does not depend on the store
// afterwards.
std::vector<InternedId> WorldAnnouncements::house_ids() const {
  const auto order = world_.houses.order();
  return {order.begin(), order.end()};
}

bool WorldAnnouncements::is_allied(InternedId attacked, InternedId candidate) const {
  // An id the interner never issued names no house.
  if (!world_.interner.issued(attacked) || !world_.interner.issued(candidate)) return attacked == candidate;
  // Both ids are known to be issued here; for others the test above still counts a house as allied
  // with itself.
  return world_.house_alliances.is_allied(world_.interner, attacked, candidate);
}

bool WorldAnnouncements::campaign() const {
  return world_.session.game_mode == scenario_session::ScenarioGameMode::Campaign;
}

bool WorldAnnouncements::counts_player_control_as_human() const {
  return world_.session.rule_policy.counts_player_control_as_human();
}

// Without a current house in the session's view there is no local house to compare with, hence
// nullopt.
std::optional<InternedId> WorldAnnouncements::local_view() const {
  const auto& house = world_.session.view.current_house;
  if (!house) return std::nullopt;
  return InternedId{*house};
}

void WorldAnnouncements::flush_sounds() { effects_.flush_sound(world_.client_world(), rules_); }

}  // namespace sim::match::world_announcements
