/*
 * Builds an animation from a request and puts it into the world. The constructor variant decides
 * the id space, the source of the native id and which generator is drawn from; the type's config
 * fills in what the request leaves open. spawn_anim_at_world_with_constructor does the whole work,
 * and the two builders at the end wrap it, turning an error into a debug log line. Ids and random
 * draws are taken in a fixed order, so moving a step changes the values that later spawns receive.
 */
#include "sim/anim_world/spawn.h"

#include <algorithm>
#include <string>

#include "rules/art_data.h"
#include "rules/ruleset/rule_set.h"
#include "sim/anim_world/ai.h"
#include "sim/anim_world/lifecycle.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/lepton.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::anim_world::spawn {

namespace {

constexpr std::string_view kLogTarget = "sim::anim_class::spawn";

using anim_class::object::AnimObject;
using Kind = AnimSpawnError::Kind;

AnimSpawnError spawn_error(Kind kind) {
  AnimSpawnError error;
  error.kind = kind;
  return error;
}
AnimSpawnError named_error(Kind kind, std::string name, std::string cause = {}) {
  AnimSpawnError error = spawn_error(kind);
  error.type_name = std::move(name);
  error.cause = std::move(cause);
  return error;
}

// A missing cursor is a broken invariant, not a spawn error the caller could handle.
std::uint32_t take_native_id(world::Simulation& world) {
  if (!world.native_unique_ids) {
    util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
  }
  return static_cast<std::uint32_t>(world.native_unique_ids->take_next());
}

// True for both kinds that take a presentation id, stay out of the logic list and leave the
// world's generator unadvanced.
bool presentation_space(const AnimConstructor& constructor) {
  return std::holds_alternative<LocalEffectConstructor>(constructor) ||
         std::holds_alternative<PresentationConstructor>(constructor);
}

// The type's frame range: (end, loop end), or the unbound error.
std::expected<std::pair<std::int32_t, std::int32_t>, AnimSpawnError> frame_range(const AnimTypeRuntimeConfig& config,
                                                                                 std::string_view name) {
  if (!config.read_from_art) return std::pair{config.end, config.loop_end};
  // The loaded count is required even when the config gives both ends itself.
  if (!config.loaded_frame_count) {
    return std::unexpected(named_error(Kind::UnboundType, std::string(name)));
  }
  std::int32_t end = config.end;
  // An end of -1 means all loaded frames, or half of them with a shadow: 40 loaded frames give 20.
  // A loop end of -1 then follows that result, so it is 20 too.
  if (end == -1) end = config.shadow ? *config.loaded_frame_count / 2 : *config.loaded_frame_count;
  const std::int32_t loop_end = config.loop_end == -1 ? end : config.loop_end;
  return std::pair{end, loop_end};
}

}  // namespace

const AnimTypeRuntimeConfig* anim_type_config(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              std::uint32_t type_id) {
  const auto& art = rules.art();
  const auto& table = *world.interner.types_part();
  std::optional<std::uint32_t> handle;
  // While the cache is current its answer is final: an empty handle gives null without a search by
  // name.
  if (table.anims_current(rules) && type_id < table.anim_configs.size()) {
    handle = table.anim_configs[type_id];
  } else {
    const intern::InternedId id{type_id};
    // Asked first, so that name is called only with an id the interner has issued.
    if (!world.interner.issued(id)) return nullptr;
    handle = art.anim_config_handle(world.interner.name(id));
  }
  return handle ? &art.anim_configs.by_handle(*handle) : nullptr;
}

std::uint16_t normalized_rate(const world::Simulation& world, std::uint16_t rate) {
  const std::int32_t normalized = world.session.game_options.speed_normalize(rate);
  // Without the clamp a large result would wrap in 16 bits: 70000 would become 4464 instead of
  // 65535.
  return static_cast<std::uint16_t>(std::clamp(normalized, 0, 0xFFFF));
}

std::expected<AnimConstructorDraws, std::string> anim_constructor_draws(const AnimTypeRuntimeConfig& config,
                                                                        const AnimWorldCoord&, rng::SimRng& generator) {
  AnimConstructorDraws draws;
  // Drawn before the refusal below, so a refused type with a random rate has still advanced the
  // generator. A type without one draws nothing here.
  if (config.random_rate) {
    const auto [low, high] = *config.random_rate;
    draws.rate = static_cast<std::uint16_t>(generator.next_range_u32_inclusive(low, high));
  }
  // Meteors and bouncers launch with the bouncing animations, which are not
  // built yet: refused rather than spawned without their flight.
  if (config.is_meteor || config.bouncer) return std::unexpected(std::string("bouncing animations are not built yet"));
  return draws;
}

AnimConstructor effect_anim_constructor(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                        std::uint32_t type_id) {
  if (!world.substrate.anims.presents_effects()) return RuntimeConstructor{};
  const intern::InternedId id{type_id};
  if (!world.interner.issued(id)) return RuntimeConstructor{};
  // Presentation-only art: a type that does not affect play.
  const std::string upper = util::ascii::uppercase(world.interner.name(id));
  if (rules.art().anim_types_affecting_play.contains(upper)) return RuntimeConstructor{};
  // Without a config the type goes the Runtime way, where the spawn fails with MissingType after
  // using up a native id.
  if (anim_type_config(world, rules, type_id) == nullptr) return RuntimeConstructor{};
  return PresentationConstructor{};
}

std::expected<std::uint64_t, AnimSpawnError> spawn_anim_at_world_with_constructor(world::Simulation& world,
                                                                                  const rules::ruleset::RuleSet& rules,
                                                                                  const AnimSpawnRequest& request,
                                                                                  const AnimWorldCoord& at,
                                                                                  const AnimConstructor& constructor) {
  auto& anims = world.substrate.anims;
  const bool presentation = presentation_space(constructor);
  // 1. The native id, before anything can fail.
  std::uint32_t native_id = kPresentationNativeId;
  // Local effects and presentation animations keep the shared constant and leave the cursor alone.
  if (std::holds_alternative<RuntimeConstructor>(constructor)) native_id = take_native_id(world);
  if (const auto* given = std::get_if<NativeIdConstructor>(&constructor)) native_id = given->native_unique_id;
  if (const auto* drawn = std::get_if<DrawnConstructor>(&constructor)) {
    // Draws made beforehand may bring their own native id; only without one is the cursor
    // advanced.
    native_id = drawn->draws.native_unique_id ? *drawn->draws.native_unique_id : take_native_id(world);
  }
  // 2. The type's config.
  const AnimTypeRuntimeConfig* config = anim_type_config(world, rules, request.type_id.value);
  if (config == nullptr) {
    AnimSpawnError missing = spawn_error(Kind::MissingType);
    missing.type_id = request.type_id.value;
    return std::unexpected(std::move(missing));
  }
  const std::string name(world.interner.name(request.type_id));
  // 3, 4.
  auto range = frame_range(*config, name);
  if (!range) return std::unexpected(std::move(range.error()));
  const bool reverse = request.reverse || config->reverse;
  // 5. The stop sound.
  std::optional<intern::InternedId> stop_sound;
  if (config->stop_sound) {
    const std::string sound = util::ascii::uppercase(*config->stop_sound);
    // A local effect only looks the name up, so it never adds to the interner; a sound not
    // interned yet leaves the animation without a stop sound.
    if (std::holds_alternative<LocalEffectConstructor>(constructor)) {
      stop_sound = world.interner.get(sound);
    } else {
      stop_sound = world.interner.intern(sound);
    }
  }
  // 6. The stable id; the presentation chain is interned first.
  if (std::holds_alternative<PresentationConstructor>(constructor)) {
    lifecycle::intern_presentation_chain(world.interner, rules, *config);
  }
  const std::uint64_t id = presentation ? anims.take_presentation_id() : world.substrate.take_stable_object_id();
  // 7.
  if (anims.contains(id) || world.substrate.store.contains(id)) {
    AnimSpawnError duplicate = spawn_error(Kind::DuplicateId);
    duplicate.stable_id = id;
    return std::unexpected(std::move(duplicate));
  }
  // 8. The record.
  AnimObject record;
  record.stable_id = id;
  record.native_unique_id = native_id;
  record.type_id = request.type_id.value;
  record.world_coord = at;
  record.draw_flags = request.draw_flags;
  // Zero means unset, so a request cannot force 0 on a type whose own value differs.
  record.z_adjust = request.z_adjust != 0 ? request.z_adjust : config->z_adjust;
  record.effective_end = range->first;
  record.effective_loop_end = range->second;
  // A reversed animation starts on the last frame before the loop end: with a loop end of 20 it
  // begins at 19 and steps by -1.
  record.runtime.current_frame = reverse ? range->second - 1 : 0;
  record.runtime.frame_step = reverse ? -1 : 1;
  record.runtime.delay_remaining = request.delay;
  const std::uint32_t loops = std::max<std::uint32_t>(request.loops, 1);
  // The product is cut to one byte before the lower bound applies: 3 loops of a count of 2 give 6,
  // a product of 300 gives 44, and 256 becomes 0 and so 1.
  const auto loop_byte = static_cast<std::uint8_t>(loops * static_cast<std::uint32_t>(config->loop_count));
  record.runtime.loop_remaining = loop_byte < 2 ? 1 : loop_byte;
  // Keeps the request's flag alone; a type that is reversed by its config does not set it.
  record.runtime.constructor_reverse = request.reverse;
  record.draw_runtime = request.draw_runtime;
  record.use_cell_drawer = request.use_cell_drawer;
  record.terrain_attached = request.terrain_attached;
  record.stop_sound_id = stop_sound;
  record.display.y_sort_adjust =
      std::holds_alternative<LocalEffectConstructor>(constructor) ? -5000 : config->y_sort_adjust;
  // A local effect lives among the presentation ids but uses the shared
  // display layers.
  if (std::holds_alternative<PresentationConstructor>(constructor)) record.presentation.emplace();
  // The record is moved away here, so later steps reach it through the store by id, and a failure
  // from now on has to remove it again.
  anims.insert(std::move(record));
  // 9. The draws: a presentation animation draws from a copy of the world's
  // generator, and only when its type needs any.
  std::expected<AnimConstructorDraws, std::string> draws = AnimConstructorDraws{};
  // Ready-made draws are taken as they are: nothing is drawn, and the refusal of meteors and
  // bouncers is not applied.
  if (const auto* drawn = std::get_if<DrawnConstructor>(&constructor)) {
    draws = drawn->draws;
  } else if (!presentation) {
    draws = anim_constructor_draws(*config, at, world.scenario_rng);
  } else if (config->random_rate || config->is_meteor || config->bouncer) {
    // Only the copy advances, so the world's random sequence is the same whether or not this
    // animation is spawned.
    rng::SimRng copy = world.scenario_rng;
    draws = anim_constructor_draws(*config, at, copy);
  }
  if (!draws) {
    // Takes back the record only; the ids already taken and the values drawn stay spent.
    anims.remove(id);
    return std::unexpected(named_error(Kind::LaunchOutOfDomain, name, draws.error()));
  }
  // 10, 11.
  std::uint16_t rate = draws->rate ? *draws->rate : config->rate;
  if (config->normalized && rate != 0) rate = normalized_rate(world, rate);
  {
    AnimObject* stored = anims.get_mut(id);
    stored->runtime.rate_reload = rate;
    // Started with the final rate, after normalising, so the first interval matches the reload
    // value used for later ones.
    stored->runtime.frame_timer = timer::CdTimer::started(static_cast<std::int32_t>(world.session.binary_frame), rate);
    stored->bounce = draws->bounce;
  }
  // 14. The logic reveal; presentation animations never join the logic.
  anims.get_mut(id)->display.marked_on_map = true;
  if (!presentation) world::lifecycle::logic_objects::register_logic_object(world, id);
  // 15. The drop zone's reveal.
  if (const auto drop_zone = rules.drop_zone_anim()) {
    const auto drop_handle = rules.art().anim_config_handle(*drop_zone);
    // Compares addresses in the art's config table, so the type matches when both names lead to
    // the same entry. The position is read before the owner is attached, while it is still
    // absolute.
    if (drop_handle && &rules.art().anim_configs.by_handle(*drop_handle) == config) {
      anims.follow_ups().push_back(anim_class::store::DropZoneReveal{anims.get(id)->world_coord});
    }
  }
  // 16.
  if (request.delay == 0) ai::anim_start(world, rules, id, *config);
  // 17.
  if (request.owner && anims.contains(id)) lifecycle::set_anim_owner_object(world, id, true, *request.owner);
  return id;
}

bool spawn_named_anim(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternKey type,
                      const AnimWorldCoord& at, std::uint16_t delay, std::uint32_t draw_flags, std::int32_t z_adjust) {
  const intern::InternedId type_id = world.interner.intern_key(type);
  AnimSpawnRequest request;
  request.type_id = type_id;
  request.delay = delay;
  request.draw_flags = draw_flags;
  request.z_adjust = z_adjust;
  // Uses the Runtime constructor whatever the art says, so even a presentation-only type takes a
  // native id and joins the logic list.
  auto spawned = spawn_anim_at_world_with_constructor(world, rules, request, at, RuntimeConstructor{});
  if (!spawned) {
    util::log::debug(kLogTarget, "anim [{}] did not construct: {}", world.interner.name(type_id),
                     spawned.error().message());
    return false;
  }
  return true;
}

std::optional<std::uint64_t> spawn_combat_explosion_anim_with_z_adjust(world::Simulation& world,
                                                                       const rules::ruleset::RuleSet& rules,
                                                                       const CombatExplosion& explosion) {
  const AnimWorldCoord at{util::lepton::absolute_lepton_axis(explosion.cell_x, explosion.fraction_x),
                          util::lepton::absolute_lepton_axis(explosion.cell_y, explosion.fraction_y), explosion.z};
  AnimSpawnRequest request;
  request.type_id = explosion.type_id;
  request.draw_flags = 0x2600;
  request.z_adjust = explosion.z_adjust;
  // Forbidding presentation skips the look at the art and forces a logic animation; otherwise the
  // type decides.
  const AnimConstructor constructor = explosion.forbid_presentation
                                          ? AnimConstructor{RuntimeConstructor{}}
                                          : effect_anim_constructor(world, rules, explosion.type_id.value);
  auto spawned = spawn_anim_at_world_with_constructor(world, rules, request, at, constructor);
  if (!spawned) {
    util::log::debug(kLogTarget, "combat explosion [{}] did not construct: {}", world.interner.name(explosion.type_id),
                     spawned.error().message());
    return std::nullopt;
  }
  // Set after the spawn has finished, so the first behaviour step, which runs inside it because
  // the delay is 0, does not see the house yet. The house is no owner object: the animation stays
  // unattached.
  if (explosion.owner_house) world.substrate.anims.set_anim_owner_house(*spawned, *explosion.owner_house);
  return *spawned;
}

}  // namespace sim::anim_world::spawn
