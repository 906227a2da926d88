/*
 * Creates a match's houses on a freshly staged world and gives them their starting objects.
 * stage_launch_houses validates the launch, plans the start positions on a separate generator and
 * hands that generator's final state to the world. It then builds the house list, registers it in
 * the world, and only afterwards places construction vehicles and extra units, which need the
 * houses to exist. Slot houses come first in the list, in slot order, so a slot number is also a
 * house index throughout. The order of random draws and of interning shapes the world's state and
 * must stay as it is.
 */
#include "sim/session/launch_houses.h"

#include "sim/house/alliances.h"
#include "sim/house/houses.h"

#include <algorithm>
#include <string>

#include "rules/native_scenario_rules_receipt.h"
#include "rules/ruleset/rule_set.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/prefix_plan.h"
#include "sim/session/scenario_session.h"
#include "sim/session/starting_objects.h"
#include "sim/superweapon/registry.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/state_hasher.h"

namespace sim::session {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::scenario_bootstrap::launch_houses";
constexpr std::string_view kObjectsTarget = "tilmark_core::sim::scenario_bootstrap::starting_objects";
constexpr std::string_view kHumanNativeName = "<human player>";
constexpr std::string_view kComputerNativeName = "Computer";
constexpr std::size_t kNativeNameCharacters = 20;

// The passable cell nearest the probe within the radius, rings outwards and
// each ring in row order: the start search's answer from the terrain.
NearbyPassableCell nearby_from_terrain(const world::Simulation& world, std::int32_t radius) {
  // The world is captured by reference, so the returned callable must not outlive it. Without a
  // terrain grid it finds nothing.
  return
      [&world, radius](std::uint16_t px, std::uint16_t py) -> std::optional<std::pair<std::uint16_t, std::uint16_t>> {
        const auto* grid = world.resolved_terrain_grid();
        if (grid == nullptr) return std::nullopt;
        // Ring 0 is the probe itself. Ring 1 then tries (-1,-1), (0,-1), (1,-1), (-1,0), (1,0) and
        // the row below, and the first fit wins, so the loop order settles ties.
        for (std::int32_t r = 0; r <= radius; ++r) {
          for (std::int32_t dy = -r; dy <= r; ++dy) {
            for (std::int32_t dx = -r; dx <= r; ++dx) {
              // Skips the inside of the square, which smaller rings have already tried.
              if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
              const std::int32_t x = px + dx;
              const std::int32_t y = py + dy;
              // Coordinates are worked out in signed 32 bits and tested before the cast; a probe
              // at x 0 with dx -1 would otherwise wrap to 65535.
              if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) continue;
              if (!starting_cell_admits(world, 1, x, y)) continue;
              const auto* cell = grid->cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
              if (cell == nullptr || cell->ground_walk_blocked) continue;
              return std::pair{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
            }
          }
        }
        return std::nullopt;
      };
}

// A native scenario name: cut at the first NUL, then to 20 characters.
std::string native_name_of(std::string_view name) {
  // When there is no NUL, find gives npos and the whole name is kept.
  name = name.substr(0, name.find('\0'));
  // The loop stops at the lead byte of the 21st character, so a multi-byte character is kept whole
  // or left out whole. Twenty two-byte characters keep all 40 bytes.
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < name.size(); ++end) {
    // Each character starts with a byte that is no UTF-8 continuation.
    if ((static_cast<unsigned char>(name[end]) & 0xC0) != 0x80 && characters++ == kNativeNameCharacters) break;
  }
  return std::string(name.substr(0, end));
}

}  // namespace

std::string native_launch_name(const NormalizedSkirmishSlot& slot, scenario_session::ScenarioGameMode mode) {
  if (!slot.is_human) return std::string(kComputerNativeName);
  // The entered name is used in this mode alone; in the others a human house gets the fixed
  // placeholder, as does one without a display name.
  if (slot.display_name && mode == scenario_session::ScenarioGameMode::Ruv) return native_name_of(*slot.display_name);
  return std::string(kHumanNativeName);
}

AllianceMap launch_alliance_map(std::span<const NormalizedSkirmishSlot> slots) {
  AllianceMap map;
  // Indexing creates an empty set for each slot, so a house without allies still has an entry.
  for (const auto& slot : slots) map[normalize_house_name(slot.house_name)];
  for (const auto& p : slots) {
    for (const auto& q : slots) {
      if (p.house_name == q.house_name) continue;
      const auto tp = team_number(p.team);
      const auto tq = team_number(q.team);
      // Two slots without a team are not allied, since both team numbers must be present. With
      // teams 1, 1 and none, the first two are allied and the third stands alone.
      if (tp && tq && *tp == *tq) {
        // Both directions are stored, which lets are_allied look up just its first name. The
        // mirrored pass of the loops inserts the same pairs again without effect.
        map[normalize_house_name(p.house_name)].insert(normalize_house_name(q.house_name));
        map[normalize_house_name(q.house_name)].insert(normalize_house_name(p.house_name));
      }
    }
  }
  return map;
}

// The pointer refers into the houses vector, so adding a house may invalidate it. An unknown name
// gives null.
const LaunchHouse* LaunchHouses::find(std::string_view name) const {
  const std::string wanted = normalize_house_name(name);
  for (const LaunchHouse& house : houses) {
    if (normalize_house_name(house.name) == wanted) return &house;
  }
  return nullptr;
}

bool LaunchHouses::are_allied(std::string_view a, std::string_view b) const {
  // Houses are not entered as their own allies by launch_alliance_map, so asking about the same
  // name twice gives false.
  const auto found = alliances.find(normalize_house_name(a));
  return found != alliances.end() && found->second.contains(normalize_house_name(b));
}

bool LaunchHouses::are_enemies(std::string_view a, std::string_view b) const {
  const LaunchHouse* x = find(a);
  const LaunchHouse* y = find(b);
  // Unknown names, a house against itself, and houses without a country are not enemies. Neutral
  // and Special are built without one, so they are hostile to nobody here.
  if (x == nullptr || y == nullptr || x == y || !x->country || !y->country) return false;
  return !are_allied(a, b);
}

void LaunchHouses::hash_state(util::state_hasher::StateHasher& hasher) const {
  // With no houses nothing is written, not even the tag, so the hash is the same as if this state
  // did not exist.
  if (houses.empty()) return;
  util::state_hasher::write_tag(hasher, "launch-houses-v1");
  hasher.write_usize(houses.size());
  for (const LaunchHouse& house : houses) {
    hasher.write_u32(house.id.value);
    // Shifting by one keeps country 0, hashed as 1, apart from no country, hashed as 0.
    hasher.write_u32(house.country ? house.country.value() + 1u : 0u);
    hasher.write_i32(house.credits);
    // The flag byte precedes the optional cell, so a missing centre cannot hash like one at (0,0).
    hasher.write_u8(house.base_center ? 1 : 0);
    if (house.base_center) {
      hasher.write_u16(house.base_center->first);
      hasher.write_u16(house.base_center->second);
    }
  }
}

namespace {

// The launch houses as the world's houses, in launch order, with their
// alliances, the current house and the short-game switch.
util::Result<void> register_launch_houses(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                          const LaunchHouses& launched) {
  for (const LaunchHouse& launch : launched.houses) {
    // The slots' countries and the special houses' literals alike.
    const intern::InternedId country = world.interner.intern(launch.country_name);
    // A country without a known side falls back to side 0.
    const std::int32_t side = rules.country_side_index_raw(launch.country_name).value_or(0);
    house::HouseState state =
        house::HouseState::fresh(launch.id, side, country, launch.is_human, launch.credits, launch.tech_level);
    state.player_control = launch.player_control;
    state.native_scenario_name = launch.native_name;
    // Launch difficulties are 0 hard, 1 normal, 2 easy; any other reads as normal.
    state.difficulty = launch.difficulty <= 2 ? static_cast<house::HouseDifficulty>(launch.difficulty)
                                              : house::HouseDifficulty::Normal;
    state.base_center = launch.base_center;
    const auto scenario_country = rules.scenario_country_name(launch.country_name);
    state.multiplay_passive = scenario_country && rules.country_multiplay_passive(*scenario_country);
    auto added = house::add_house(world, std::move(state));
    // A failure here leaves the houses already added in the world, so the caller must give up the
    // staging rather than retry on the same world.
    if (!added) return std::unexpected(util::Error(added.error()).context("cannot register the house " + launch.name));
    // Launch and special houses take no native ids for their superweapons.
    superweapon::registry::construct_house_supers(world.interner, std::nullopt, world.map_stores->super_weapons,
                                                  static_cast<std::int32_t>(world.session.binary_frame), rules,
                                                  launch.id);
  }
  // Alliances wait until the loop is done, when the houses they name are all registered.
  house::install_house_alliances(world, launched.alliances);
  world.match_outcome.current_house = launched.current_house;
  world.match_outcome.short_game = launched.game_options.short_game;
  world.session.game_options = launched.game_options;
  // Cleared first because emplace keeps an existing entry, so a start left from earlier would hold
  // on to its old house.
  world.session.start_slot_houses.clear();
  for (const auto& [start, id] : launched.start_slot_houses) {
    world.session.start_slot_houses.emplace(static_cast<std::uint32_t>(start), id.value);
  }
  return {};
}

}  // namespace

void install_launch_session_records(scenario_session::ScenarioSession& session, const LaunchHouses& houses,
                                    const MatchLaunchDescriptor& launch) {
  session.multiplayer_mode_class = launch.session.mode.mode_class;
  // Rebuilt from the house list, so calling this again does not pile up duplicates.
  session.observers.clear();
  for (const LaunchHouse& house : houses.houses) {
    if (house.is_observer) session.observers.push_back(house.id.value);
  }
  // With no locally controlled house the session's view keeps the value it had.
  if (houses.current_house) session.view.current_house = houses.current_house->value;
}

util::Result<LaunchHouses> stage_launch_houses(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const MatchLaunchDescriptor& launch, const LaunchMap& map,
                                               world::lifecycle::RevealIdle* idle) {
  // Objects count into their houses as they are constructed, so an object already in the store
  // means the order of staging is broken.
  if (world.substrate.store.len() != 0)
    util::invariant_failed("skirmish houses must be initialized before map objects");
  // Nodes are signed bytes below 96: a record that seats more humans is
  // refused here rather than stopping the slots' normalization.
  if (launch.session.humans.size() > kMaxLaunchHumans) {
    return std::unexpected(
        util::Error("a launch session seats at most 96 humans, not " + std::to_string(launch.session.humans.size())));
  }
  // Runs before the world is changed, and it is what allows the country name to be dereferenced
  // without a test when the houses are built below.
  if (auto countries = launch.validate_countries(rules); !countries) return std::unexpected(countries.error());
  if (launch.network_start) {
    if (auto installed = launch.network_start->install(world.session); !installed) {
      return std::unexpected(installed.error());
    }
  }
  const SkirmishLaunchSession& session = launch.session;
  const std::vector<NormalizedSkirmishSlot> slots = normalized_launch_slots(session);
  const auto* grid = world.resolved_terrain_grid();
  // The session's size counts only when both sides are set; otherwise the terrain grid supplies
  // both, or zero when there is no grid.
  const bool sized = world.session.map_width != 0 && world.session.map_height != 0;
  const std::uint16_t width = sized ? world.session.map_width : (grid != nullptr ? grid->width : std::uint16_t{0});
  const std::uint16_t height = sized ? world.session.map_height : (grid != nullptr ? grid->height : std::uint16_t{0});
  const NativeStartBounds bounds = NativeStartBounds::from_size(width, height);

  // The start sequence's draws are planned on the plan's own generator from
  // the seed; the world, staged from the same seed, then takes it over.
  const std::int32_t search_radius = std::clamp<std::int32_t>(std::int32_t{width} + height, 0, 32);
  // One non-zero side is enough to take both from the launch map, so the two sources are not
  // mixed. The nearby search reaches width plus height cells, at most 32: a 10 by 12 map gives 22,
  // a 64 by 64 map gives 32.
  const PrefixPlanMap plan_map{.width = map.width != 0 || map.height != 0 ? map.width : width,
                               .height = map.width != 0 || map.height != 0 ? map.height : height,
                               .capacity = map.capacity,
                               .start_header = map.start_header,
                               .waypoints = map.waypoints,
                               .nearby = nearby_from_terrain(world, search_radius)};
  auto planned =
      prepare_stock_offline_scenario_prefix_plan(launch, plan_map, static_cast<std::uint32_t>(world.session.seed));
  if (!planned) return std::unexpected(util::Error(planned.error().message()).context("plan the launch's starts"));
  // The plan's draws replace the world's own, which is right only while the world's generator
  // stands where the plan began. A draw taken earlier during staging would be lost, so it is
  // refused here.
  if (!world.scenario_rng.same_state_as(planned->fresh_prestate)) {
    const PreFillScenarioPrefixPlanError mismatch{PreFillScenarioPrefixPlanError::Kind::ScenarioRngPrestateMismatch,
                                                  planned->fresh_fingerprint, world.scenario_rng.state()};
    return std::unexpected(util::Error(mismatch.message()));
  }
  // The rules load records no native rules receipt yet: the prefix counts
  // the house constructors and the map-read reservation only.
  auto bound = bind_native_rules_receipt(std::move(*planned), {}, launch, rules);
  if (!bound) return std::unexpected(util::Error(bound.error().message()).context("admit the launch countries"));
  // From here on the world continues from the state after the planned draws, as if it had taken
  // them itself.
  world.scenario_rng = bound->plan.post_prefix_rng;
  // In a network mode the world's identity cursor is left as it was.
  if (!scenario_session::is_network_mode(world.session.game_mode)) world.native_unique_ids = bound->cursor;
  world.session.coop_human_start_spots = bound->plan.start_header.coop_human_start_spots();
  const StockOfflinePrefixProjection& projection = bound->projection();

  LaunchHouses result;
  result.game_options = session.options.game_options(session.ai_player_count);
  result.alliances = launch_alliance_map(slots);
  // One house per slot in the same order: the start table and the placements below index this list
  // by slot number.
  for (const NormalizedSkirmishSlot& slot : slots) {
    LaunchHouse house;
    house.name = slot.house_name;
    house.id = world.interner.intern(slot.house_name);
    house.native_name = native_launch_name(slot, world.session.game_mode);
    house.country = slot.country.index;
    house.country_name = std::string(*rules.country_name(slot.country.index));
    house.team = slot.team;
    house.is_human = slot.is_human;
    house.is_observer = slot.is_observer;
    // True as well when the local player merely shares the house as a follower, because the slot's
    // whole source list is searched.
    house.player_control = slot.is_controlled_by(session.local_player_index);
    house.difficulty = slot.difficulty;
    house.color_index = slot.color_index;
    house.credits = result.game_options.starting_credits;
    house.tech_level = result.game_options.tech_level;
    // The first house the local player controls becomes the current one; without any it stays
    // unset.
    if (house.player_control && !result.current_house) result.current_house = house.id;
    result.houses.push_back(std::move(house));
  }
  // Appended after the slots so that slot indices stay valid. They take the tech level but no
  // country, team or starting credits from the launch.
  for (std::string_view special : {std::string_view("Neutral"), std::string_view("Special")}) {
    LaunchHouse house;
    house.name = std::string(special);
    house.id = world.interner.intern(special);
    house.native_name = native_name_of(rules.scenario_country_name(special).value_or(special));
    house.country_name = std::string(special);
    house.tech_level = result.game_options.tech_level;
    result.houses.push_back(std::move(house));
  }
  for (std::size_t k = 0; k < projection.start_table.size(); ++k) {
    // The bound is the slot count, not the house count, which keeps a start from landing on
    // Neutral or Special.
    if (projection.start_table[k] && *projection.start_table[k] < slots.size())
      result.start_slot_houses[k] = result.houses[*projection.start_table[k]].id;
  }
  // Has to happen before registration, which copies the base centre into the world's house state;
  // a later change here would not reach it.
  for (const StartPlacement& placed : projection.placements) {
    result.houses[placed.slot].base_center = placed.cell;
    result.houses[placed.slot].start_index = static_cast<std::size_t>(placed.start_index);
  }

  // The houses exist before their starting objects, which count into them
  // as they are constructed and revealed.
  if (auto registered = register_launch_houses(world, rules, result); !registered) {
    return std::unexpected(std::move(registered.error()));
  }
  const bool unholy = session.mode.mode_class == MpModeClass::Unholy;
  // The bases option is ignored for the Unholy class, which gets its vehicles either way.
  if (!projection.placements.empty() && (unholy || session.options.game.bases)) {
    std::uint32_t seeded = 0;
    for (const StartPlacement& placed : projection.placements) {
      const auto [x, y] = placed.cell;
      LaunchHouse& house = result.houses[placed.slot];
      // Observers have a house and may have a start, but receive no vehicle.
      if (house.is_observer) continue;
      const auto mcv = launch_mcv_type_for_country(*house.country, rules);
      if (!mcv) {
        util::log::error(
            kObjectsTarget,
            "House {} of country [{}] has neither a construction yard nor a construction vehicle to start with.",
            house.name, house.country_name);
        // A house without a usable type, or one whose vehicle finds no room, is logged and
        // skipped; the launch itself still succeeds.
        continue;
      }
      const auto object = place_starting_object_near_base(world, rules, *mcv, house, x, y, 1, bounds, idle);
      if (!object) {
        util::log::warn(kLogTarget, "Failed to seed session MCV '{}' for {} at waypoint {} ({},{})", *mcv, house.name,
                        placed.start_index, x, y);
        continue;
      }
      result.starting_objects.push_back(*object);
      ++seeded;
    }
    if (seeded > 0) {
      util::log::info(kLogTarget, "Seeded {} session skirmish MCV(s) for {} active slot(s)", seeded, slots.size());
    }
  }
  // Taken after the vehicles are recorded, so that the comparison below yields just the extra
  // units.
  const auto before = world.substrate.store.keys_sorted();
  // The span ends at the slot count, which leaves Neutral and Special without extra units.
  std::span<LaunchHouse> launch_houses(result.houses.data(), slots.size());
  seed_starting_extra_units(world, rules, launch_houses, session.options.game.unit_count,
                            result.game_options.tech_level, bounds, idle);
  // Objects missing from the earlier snapshot are new: with 1 and 2 before and 1, 2 and 5 now, 5
  // is added. The binary search relies on the snapshot being sorted.
  for (const std::uint64_t id : world.substrate.store.keys_sorted()) {
    if (!std::ranges::binary_search(before, id)) result.starting_objects.push_back(id);
  }
  (void)world.scenario_rng.next_range_u32_inclusive(0, 65535);
  // The result of the draw just above is dropped, but the draw still advances the generator;
  // removing it would shift the random numbers that follow.
  return result;
}

}  // namespace sim::session
