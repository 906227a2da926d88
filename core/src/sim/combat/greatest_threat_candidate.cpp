/*
 * Judges one object as a possible target for one scanner, and gives either a score of at least 1
 * or nothing. The cheap refusals run first, then the range, class and fire checks, the disguise
 * and the score. The world is only read: a ScanState carries what one scan shares between its
 * candidates, namely the memos, the scanner's precomputed terms, the disguise latch and a private
 * copy of the random generator. The disguise step may draw from that copy, so the candidates of a
 * scan have to go through the same state in a fixed visit order. The threat sum is computed in
 * emulated x87 arithmetic with a fixed order of operations, then turned into an integer for the
 * final adjustments.
 */
#include "sim/combat/greatest_threat_candidate.h"

#include <algorithm>
#include <bit>

#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/threat_range.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/simulation.h"
#include "util/lepton.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/wrapping.h"

namespace sim::combat::greatest_threat {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// The cloak state of a hidden object (1 is still cloaking, 3 uncloaking).
constexpr std::int32_t kCloaked = 2;

combat_weapon::CombatKind kind_of(EntityCategory category) {
  switch (category) {
    case EntityCategory::Structure:
      return combat_weapon::CombatKind::Building;
    case EntityCategory::Aircraft:
      return combat_weapon::CombatKind::Aircraft;
    case EntityCategory::Infantry:
      return combat_weapon::CombatKind::Infantry;
    case EntityCategory::Unit:
      return combat_weapon::CombatKind::Unit;
  }
  // Reached only by a category outside the four cases, which is then treated as a unit.
  return combat_weapon::CombatKind::Unit;
}

// An entity without an ammo record reports -1. The memo key for a candidate's own weapon is built
// with the same -1, so the two places must stay in step.
combat_weapon::AttackerFacts attacker_facts(const GameEntity& entity) {
  combat_weapon::AttackerFacts facts;
  facts.rank = combat_weapon::rank_of(entity.veterancy.raw.bits());
  facts.ammo = entity.ammo() ? entity.ammo()->current : -1;
  facts.kind = kind_of(entity.category);
  return facts;
}

// The alliance is handed in rather than looked up, because the scanner itself is also described by
// this function, as the target of the candidate's weapon, and then always as not allied.
combat_weapon::TargetFacts target_facts(const GameEntity& target, const ObjectType& type, bool allied) {
  combat_weapon::TargetFacts t;
  t.techno = true;
  t.type = &type;
  t.high_flying = in_range::is_airborne(target);
  t.on_bridge = target.on_bridge.value;
  t.allied = allied;
  t.kind = kind_of(target.category);
  return t;
}

// The weapon choice of weapon_against that the memo does not hold.
const std::optional<combat_weapon::SelectedWeapon>& choose_weapon(
    const rules::ruleset::RuleSet& rules, WeaponMemo& memo, const ObjectType& type,
    const combat_weapon::AttackerFacts& facts, const combat_weapon::TargetFacts& target, const WeaponMemo::Key* key,
    std::optional<combat_weapon::SelectedWeapon>& unkept) {
  // Clearing first matters when the chosen index has no weapon record: the result is then empty,
  // and that empty answer is kept in the memo like any other.
  unkept.reset();
  const std::int32_t index = combat_weapon::what_weapon_should_i_use(rules, type, facts, target);
  if (const auto record = combat_weapon::weapon_for_index(type, facts.rank, index)) {
    unkept = combat_weapon::selected_weapon(rules, index, *record);
  }
  // A full memo keeps nothing and returns null, so the caller gets a reference to its own
  // `unkept`. That variable has to live as long as the returned reference is used.
  if (key != nullptr) {
    if (const auto* kept = memo.keep(*key, unkept)) return *kept;
  }
  return unkept;
}

// The weapon the attacker of the type would use against the target, with
// its warhead: the memo's kept choice, else `unkept`. The attacker's facts
// (whose ammo and rank are given) are asked for only when the memo does not
// answer.
template <class Facts>
const std::optional<combat_weapon::SelectedWeapon>& weapon_against(
    const rules::ruleset::RuleSet& rules, WeaponMemo& memo, const ObjectType& type, std::int32_t ammo,
    std::uint16_t rank, Facts&& facts, const combat_weapon::TargetFacts& target,
    std::optional<combat_weapon::SelectedWeapon>& unkept) {
  // Turreted and gattling types choose by state the key does not hold.
  const bool keyed = type.projected.turret_count < 1 && target.techno && !type.projected.is_gattling;
  // Without a key the choice is neither looked up nor stored, so it is made anew for each
  // candidate.
  if (!keyed) return choose_weapon(rules, memo, type, facts(), target, nullptr, unkept);
  // Two candidates that agree in these seven values share one answer. If the weapon choice comes
  // to depend on a further fact, that fact belongs in the key, or a stale choice will be returned.
  const WeaponMemo::Key key{&type, target.type, ammo, rank, target.high_flying, target.on_bridge, target.allied};
  if (const auto* kept = memo.find(key)) return *kept;
  return choose_weapon(rules, memo, type, facts(), target, &key, unkept);
}

// A value the emulation refuses to load becomes an empty optional. The score code passes such an
// emptiness upward, and the candidate ends up without a score.
std::optional<X87Value> load(util::native_x87::NativeF64Bits bits) {
  auto loaded = X87Chop53::load_f64(bits.bits());
  if (!loaded) return std::nullopt;
  return *loaded;
}

// Stored to a double with truncation and reloaded.
std::optional<X87Value> store(const X87Value& v) {
  // The threat sum goes through this round trip after each term up to the health term, so the next
  // term is added to what a double can hold and not to the emulated register value. A failure in
  // either direction ends the score.
  const auto bits = X87Chop53::store_f64(v);
  if (!bits) return std::nullopt;
  auto again = X87Chop53::load_f64(*bits);
  if (!again) return std::nullopt;
  return *again;
}

// The multiplier comes through the scan's interaction memo, so repeated pairs of warhead and armor
// do not ask the warhead again.
std::optional<X87Value> verses(ScanState& state, const rules::warhead_type::WarheadType& warhead,
                               const ObjectType& target) {
  return load(state.interactions.get(warhead, target.armor_id()).multiplier);
}

// Health over Strength in the x87 emulation; none for a zero Strength.
std::optional<X87Value> health_ratio(const GameEntity& entity, const ObjectType& type) {
  // An object with 150 of 300 health gives 0.5, and an undamaged one gives exactly 1, which the
  // ally rule compares against.
  auto ratio = X87Chop53::div(X87Chop53::load_i32(entity.health.current), X87Chop53::load_i32(type.role.strength));
  if (!ratio) return std::nullopt;
  return *ratio;
}

in_range::Coord cells_of(in_range::Coord c) {
  return {util::lepton::lepton_to_cell(c.x), util::lepton::lepton_to_cell(c.y), util::lepton::lepton_to_cell(c.z)};
}

// A cutoff of zero or less means no limit, so callers for whom zero means no reach have to refuse
// that case themselves. A candidate exactly at the cutoff is still within it. The subtractions
// wrap, so extreme coordinates cannot cause signed overflow.
bool candidate_beyond_cutoff(in_range::Coord a, in_range::Coord b, bool high_flying, std::int32_t cutoff) {
  if (cutoff <= 0) return false;
  // Height is left out for a high-flying candidate, so its altitude does not push it out of range.
  if (high_flying) {
    const std::array<std::int32_t, 2> d{util::wrapping::sub(a.x, b.x), util::wrapping::sub(a.y, b.y)};
    return cutoff < util::native_x87::sqrt_approx_length(d);
  }
  // The components go in as x, z, y, the same order the score uses for its distance.
  const std::array<std::int32_t, 3> d{util::wrapping::sub(a.x, b.x), util::wrapping::sub(a.z, b.z),
                                      util::wrapping::sub(a.y, b.y)};
  return cutoff < util::native_x87::sqrt_approx_length(d);
}

// Healers and engineers work on damaged allies; everyone else leaves allies
// alone unless its type attacks friendlies. `allied` is whether the
// candidate's owner is the scanner's ally.
bool ally_arm_refuses(const ScanContext& context, const GameEntity& candidate, const ObjectType& candidate_type,
                      bool allied) {
  // Tested before the alliance, so a scanner that attacks friendlies skips the whole rule,
  // including the demand that an ally be damaged.
  if (context.attacks_friendlies) return false;
  if (!allied) return false;
  const bool engineer = context.scanner.category == EntityCategory::Infantry && context.scanner_type.transport.engineer;
  if (!context.healer && !engineer) return true;
  const auto ratio = health_ratio(candidate, candidate_type);
  // An ally at full health needs no work. A ratio that cannot be computed, as with a Strength of
  // zero, is refused in the same way.
  if (!ratio || X87Chop53::compare(*ratio, X87Chop53::load_i32(1)) == std::strong_ordering::equal) return true;
  // A healer or engineer that is not a unit accepts any damaged ally at this point. The class
  // limits below bind only scanners of the unit category.
  if (context.scanner.category != EntityCategory::Unit) return false;
  if (candidate.category != EntityCategory::Aircraft) {
    if (context.rules.onyx_form()) return false;
    // A healing unit takes only vehicle-like allies here, so damaged infantry is refused unless
    // the rule form above has already let it through.
    return !threat_range::vehicle_like(candidate.category, candidate_type.behaviour.non_vehicle,
                                       candidate_type.is_1x1_with_undeploy(), [] { return false; });
  }
  // An allied aircraft can be worked on while it is on the ground, not while it is airborne.
  return in_range::is_airborne(candidate);
}

// The slot is marked as filled even when there is no weapon, so an index without a weapon is
// remembered too and is not resolved again for the next candidate.
FireTerms::Slot slot_of_weapon(const rules::ruleset::RuleSet& rules, std::uint32_t index,
                               const rules::weapon_type::WeaponType* weapon) {
  FireTerms::Slot slot{true, index, weapon, nullptr, {}};
  if (weapon == nullptr) return slot;
  slot.facts = fire_error_world::weapon_facts(rules, *weapon, nullptr);
  slot.warhead = combat_weapon::warhead_of(rules, *weapon);
  return slot;
}

// The fire check's questions about one candidate, answered as the world's
// fire query answers them, the scanner's side from the scan's fire terms.
class ScanFireQuery final : public fire_error::FireQuery {
 public:
  // The fire terms are dereferenced here, so `state.fire` must have been set before, as
  // fire_check_illegal does. The object holds references to its arguments and is meant to live for
  // one check only.
  ScanFireQuery(const ScanContext& context, ScanState& state, const GameEntity& target, const ObjectType& target_type,
                std::uint32_t slot)
      : c_(context), state_(state), terms_(*state.fire), target_(target), target_type_(target_type), slot_(slot) {}

  bool can_infect() override { return false; }
  fire_error::CellAnswer firer_cell() override { return {}; }
  bool low_flying() override { return false; }
  bool can_capture() override { return false; }
  bool high_flying() override { return false; }
  fire_error::CellAnswer target_cell() override { return {}; }
  std::uint8_t target_layer() override { return 2; }
  std::uint8_t visual_state() override { return 0; }
  bool deploy_cell_ok() override { return true; }
  std::int32_t naval_selector() override { return -1; }
  std::int32_t available_money() override { return 0; }
  bool locomotor_moving() override { return false; }
  // An index that names no weapon costs 1.
  std::int32_t weapon_ammo_cost(std::uint32_t index) override {
    const auto* weapon = slot_at(index).weapon;
    return weapon ? weapon->ammo_cost() : 1;
  }
  bool target_locomotor_moving() override { return false; }
  void retain_target_center_cell() override {}
  // Answers by same owner alone. The alliances between houses that is_ally consults play no part
  // in this answer.
  bool allied() override { return target_.owner == c_.scanner.owner; }
  bool sensor() override { return false; }
  // Asks about the slot under check, not about whichever index the fire check looked at last.
  // Without a weapon in that slot nothing is in range.
  bool in_range() override {
    const auto* weapon = slot_at(slot_).weapon;
    if (weapon == nullptr) return false;
    in_range::RangeMemo memo;
    return fire_error_world::weapon_reaches(c_.world, c_.rules, c_.scanner, c_.scanner_type,
                                            static_cast<std::int32_t>(slot_), *weapon,
                                            TargetKind{attack_target::EntityTarget{target_.stable_id}}, memo);
  }
  // The weapon's facts are copied, because the armor verdict written into them belongs to this
  // candidate and must not stay in the shared slot.
  std::optional<fire_error::WeaponFacts> slot(std::uint32_t index) override {
    FireTerms::Slot& s = slot_at(index);
    if (s.weapon == nullptr) return std::nullopt;
    fire_error::WeaponFacts f = s.facts;
    if (s.warhead != nullptr) {
      const rules::armor::ArmorId armor = target_type_.armor_id();
      // Each slot remembers its verdict for one armor. A run of candidates with the same armor
      // costs one lookup, and a candidate with another armor replaces the stored verdict.
      if (!s.forbid_known || s.forbid_armor != armor) {
        s.forbid_known = true;
        s.forbid_armor = armor;
        s.forbid = !state_.interactions.get(*s.warhead, armor).can_fire;
      }
      f.verses_forbid = s.forbid;
    }
    return f;
  }
  std::uint16_t direction() override { return 0; }
  bool firer_high_flying() override { return false; }
  bool tunnel_busy() override { return false; }
  bool action_fires_on_move(std::int32_t) override { return true; }
  bool building_operational() override { return true; }
  bool on_bridge_for_firing() override { return false; }
  bool firer_is_fighter() override { return c_.scanner_type.movement.fighter; }
  std::uint32_t occupant_count() override { return 0; }

 private:
  // A slot index that is not a weapon index of the type names no weapon.
  FireTerms::Slot& slot_at(std::uint32_t index) {
    // A larger index would turn negative in the signed conversion further down. The spare slot is
    // emptied first so that a weapon left from an earlier question is not returned.
    if (index > static_cast<std::uint32_t>(INT32_MAX)) {
      spare_ = {};
      return spare_;
    }
    // The slots live in the scan's state, not in this query, so a weapon resolved for one
    // candidate is found here for the next one. This holds as long as the scanner's type and rank
    // stay the same during the scan.
    for (FireTerms::Slot& s : terms_.slots) {
      if (s.filled && s.index == index) return s;
    }
    const auto record = combat_weapon::weapon_for_index(
        c_.scanner_type, combat_weapon::rank_of(c_.scanner.veterancy.raw.bits()), static_cast<std::int32_t>(index));
    const auto* weapon = record ? combat_weapon::resolve(c_.rules, *record) : nullptr;
    for (FireTerms::Slot& s : terms_.slots) {
      if (!s.filled) {
        s = slot_of_weapon(c_.rules, index, weapon);
        return s;
      }
    }
    // With every shared slot taken, the weapon goes into the query's own spare slot. A later index
    // that also needs the spare overwrites it, so a reference to it must not be held across two
    // lookups.
    spare_ = slot_of_weapon(c_.rules, index, weapon);
    return spare_;
  }

  const ScanContext& c_;
  ScanState& state_;
  FireTerms& terms_;
  const GameEntity& target_;
  const ObjectType& target_type_;
  std::uint32_t slot_;
  FireTerms::Slot spare_{};
};

}  // namespace

// Combines the scanner's part, built once per scan, with the target facts of this candidate, and
// runs the general fire check on them. The scanner must not change while the state is in use,
// since its part is not rebuilt.
bool fire_check_illegal(const ScanContext& context, ScanState& state, const GameEntity& candidate,
                        const ObjectType& candidate_type, std::uint32_t slot) {
  if (!state.fire) {
    // The firer's part reads neither the target nor the slot.
    const fire_error_world::FireSubject subject{context.world,
                                                context.rules,
                                                context.scanner,
                                                context.scanner_type,
                                                std::nullopt,
                                                slot,
                                                static_cast<std::int32_t>(context.world.session.binary_frame)};
    // Emplacing the terms also creates the weapon slots that the query fills as the check asks for
    // them.
    FireTerms& terms = state.fire.emplace();
    terms.part = fire_error_world::firer_part(subject);
  }
  const fire_error_world::FirerPart& part = state.fire->part;
  // The facts of the world's fire check for a stored target of a known type,
  // the target's built in place.
  fire_error::FireFacts facts{.firer = part.facts,
                              .target = fire_error_world::entity_target_facts(candidate, candidate_type, part.frame),
                              .type = part.type_facts,
                              .frame = part.frame,
                              .slot = slot,
                              .onyx = part.onyx,
                              .compatibility = part.compatibility,
                              .zavido = part.zavido,
                              .helios = part.helios,
                              .kind = part.kind};
  // The shared scanner part knows the ids of its container and its drain target but not the
  // candidate, so these relations are set on the copy for each candidate.
  if (part.container_id && *part.container_id == candidate.stable_id) facts.firer.container = 1;
  // 1 means the scanner drains this very candidate, 2 that it drains some other object. Without a
  // drain target the field stays as the scanner's part gave it.
  if (part.drain_target) facts.firer.drain_relation = *part.drain_target == candidate.stable_id ? 1 : 2;
  ScanFireQuery query(context, state, candidate, candidate_type, slot);
  // Only the illegal verdict counts. Any other refusal of the fire check leaves the candidate in
  // the running.
  return fire_error::get_fire_error(facts, query, false) == fire_error::FireError::Illegal;
}

// A linear search over the used entries that moves `last_` to the hit. The returned pointer leads
// to an optional that may itself be empty: null means not known yet, an empty optional means known
// to have no weapon.
const std::optional<combat_weapon::SelectedWeapon>* WeaponMemo::find_among(const Key& key) {
  for (std::size_t i = 0; i < used_; ++i) {
    if (entries_[i].key == key) {
      last_ = i;
      return &entries_[i].weapon;
    }
  }
  return nullptr;
}

// Nothing is evicted: once the table is full, null is returned and the caller goes on with its own
// value. The key is not checked for duplicates, so a lookup must have missed before.
const std::optional<combat_weapon::SelectedWeapon>* WeaponMemo::keep(
    const Key& key, const std::optional<combat_weapon::SelectedWeapon>& weapon) {
  if (used_ == entries_.size()) return nullptr;
  entries_[used_] = Entry{key, weapon};
  last_ = used_;
  return &entries_[used_++].weapon;
}

// Remembers types by the entity's type reference, including a null for a type that does not
// resolve. World and rules are not part of the entry, so one memo must serve only one pair of
// them. A full table still answers, by resolving each time.
const ObjectType* TypeMemo::get(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                const GameEntity& entity) {
  for (std::size_t i = 0; i < used_; ++i) {
    if (entries_[i].name == entity.type_ref) return entries_[i].type;
  }
  const ObjectType* type = fire_error_world::type_of(world, rules, entity);
  if (used_ < entries_.size()) entries_[used_++] = Entry{entity.type_ref, type};
  return type;
}

// Computed on the first call and then reused, so the scanner's centre is fixed for the rest of the
// scan. A coefficient that fails to load is stored as empty and does harm only where it is used: a
// missing enemy house bonus spoils the score of that house's objects and of no others.
const ScanTerms& scan_terms(const ScanContext& context, ScanState& state) {
  if (state.terms) return *state.terms;
  const auto& coefficients = context.scanner_type.projected.threat_coefficients;
  ScanTerms& t = state.terms.emplace();
  t.scanner_center = in_range::entity_center(context.world, context.rules, context.scanner);
  t.scanner_cells = cells_of(t.scanner_center);
  t.target_effectiveness = load(coefficients.target_effectiveness());
  t.target_special_threat = load(coefficients.target_special_threat());
  t.my_effectiveness = load(coefficients.my_effectiveness());
  t.target_strength = load(coefficients.target_strength());
  t.target_distance = load(coefficients.target_distance());
  t.enemy_house_bonus = load(context.rules.general.enemy_house_threat_bonus);
  t.condition_red = load(context.rules.general.condition_red);
  return t;
}

// The entry is returned for writing, because the caller adds sums for further health values to it.
LeadingTermsMemo::Entry* LeadingTermsMemo::find_among(const Key& key) {
  for (std::size_t i = 0; i < used_; ++i) {
    if (entries_[i].key == key) {
      last_ = i;
      return &entries_[i];
    }
  }
  return nullptr;
}

// An empty sum is stored as well, so a failed computation is not repeated for the same key. When
// the table is full the caller gets null and has to use the value it computed.
LeadingTermsMemo::Entry* LeadingTermsMemo::keep(const Key& key, const std::optional<X87Value>& sum) {
  if (used_ == entries_.size()) return nullptr;
  entries_[used_] = Entry{key, sum};
  last_ = used_;
  return &entries_[used_++];
}

// Warheads are told apart by address, so they must stay where they are during the scan. The answer
// is returned by value and is correct even when there is no room left to store it.
rules::armor::ArmorInteraction InteractionMemo::get_among(const rules::warhead_type::WarheadType& warhead,
                                                          rules::armor::ArmorId armor) {
  for (std::size_t i = 0; i < used_; ++i) {
    if (entries_[i].warhead == &warhead && entries_[i].armor == armor) {
      last_ = i;
      return entries_[i].answer;
    }
  }
  const rules::armor::ArmorInteraction answer = warhead.interaction(armor);
  if (used_ < entries_.size()) {
    last_ = used_;
    entries_[used_++] = Entry{&warhead, armor, answer};
  }
  return answer;
}

// The scanner's own house counts as an ally without a lookup. For other houses the question is put
// from the side of the scanner's house, and the answer is kept per owner.
bool is_ally(const ScanContext& context, ScanState& state, intern::InternedId owner) {
  if (owner == context.scanner.owner) return true;
  return state.allied.get(owner, [&] {
    return context.world.house_alliances.is_allied(context.world.interner, context.scanner.owner, owner);
  });
}

// Zone 0 excludes nothing on either side. With a scanner zone of 3, candidates in zones 0 and 3
// pass and one in zone 5 is refused. Without a zone grid everything passes.
bool zone_admits(const ScanContext& context, const GameEntity& candidate) {
  if (context.zones == nullptr || context.zone == 0) return true;
  const std::uint32_t zone =
      context.zones->zone_at(candidate.position.rx, candidate.position.ry, candidate.on_bridge.value);
  return zone == 0 || zone == context.zone;
}

// The first draw of a scan copies the world's generator, and later draws continue that copy. The
// draw comes before the house lookup, so each call takes its number even if the house is missing.
// Skipping or adding a call shifts the numbers of all later draws.
bool computer_detects_disguise(const ScanContext& context, ScanState& state) {
  ++state.draws;
  if (!state.rng) state.rng = context.world.scenario_rng;
  const std::int32_t r = state.rng->next_range_i32_inclusive(0, 99);
  const auto* house = context.world.houses.get(context.scanner.owner);
  // Without a house or a percentage for its difficulty, the disguise is seen through only on a
  // draw of 0, one value in a hundred.
  if (house == nullptr) return r <= 0;
  const auto percents = context.rules.ai_rules(false).disabled_disguise_detection_percent();
  const auto difficulty = static_cast<std::size_t>(house->difficulty);
  if (difficulty >= percents.size()) return r <= 0;
  // The comparison includes equality: 25 percent succeeds on the draws 0 to 25, which are 26 of
  // the 100 values, and 0 percent still succeeds on a draw of 0.
  return percents[difficulty] >= r;
}

// Looks at weapon index 0 alone. A record whose weapon does not resolve counts as unarmed.
bool is_armed(const rules::ruleset::RuleSet& rules, const ObjectType& type, std::uint16_t rank) {
  const auto record = combat_weapon::weapon_for_index(type, rank, 0);
  return record && combat_weapon::resolve(rules, *record) != nullptr;
}

// Derives from the weapons at index 0 and 1 which classes a passive scan should look for, as
// threat mask bits. 0xB8 joins infantry 0x08, vehicles 0x10, buildings 0x20 and naval 0x80. A
// ground weapon with an anti-air weapon beside it gives 0xB8 | 0x04 = 0xBC.
std::int32_t passive_scan_class_bits(const rules::ruleset::RuleSet& rules, const ObjectType& type, std::uint16_t rank) {
  auto bits_of = [&](std::int32_t index) -> std::int32_t {
    const auto record = combat_weapon::weapon_for_index(type, rank, index);
    const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
    if (weapon == nullptr) return 0;
    const auto* projectile = combat_weapon::projectile_of(rules, *weapon);
    // A weapon whose projectile does not resolve is treated as able to hit the ground classes.
    if (projectile == nullptr) return 0xB8;
    // This flag is tested first and overrides the other two: such a projectile adds vehicles only,
    // whatever else it is marked for.
    if (projectile->av) return 0x10;
    return (projectile->aa ? 0x04 : 0) | (projectile->ag ? 0xB8 : 0);
  };
  return bits_of(0) | bits_of(1);
}

// Applies the special classes of the mask to a finished score. Some only change the score, while
// others refuse the candidate outright. The order of the steps matters, since the factory rule can
// reset to 0 what earlier steps have added.
QuarryAnswer quarry_terms(std::int32_t mask, std::int32_t score, bool not_preferred, const QuarryTerms& terms) {
  std::int32_t e = not_preferred ? 1 : score;
  // Adds modulo 2^32, so a large bonus wraps instead of causing signed overflow.
  auto plus = [](std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  if ((mask & kThreatPower) != 0 && terms.structure) {
    // A structure with 200 power and a score of 100500 becomes 300500. One without power drops to
    // 0 but is not refused here; score_of later turns a final 0 into no target.
    e = terms.power <= 0 ? 0 : plus(e, std::int64_t{terms.power} * 1000);
  }
  if ((mask & kThreatOccupiable) != 0) {
    if (!terms.structure || terms.max_occupants <= 0) return {false, e};
    e = plus(e, std::int64_t{terms.max_occupants} * 1000);
  }
  if ((mask & kThreatTech) != 0) {
    if (!terms.structure || !terms.needs_engineer) return {false, e};
    e = plus(e, 1000);
  }
  // This also sets 0 instead of refusing. Candidates that are not structures keep their score
  // under this bit.
  if ((mask & kThreatFactories) != 0 && terms.structure && !terms.factory) e = 0;
  if ((mask & kThreatBaseDefense) != 0) {
    if (!terms.structure) return {false, e};
    // A building that can be occupied counts as a defence through its occupants, any other
    // building through its own weapon.
    if (terms.can_be_occupied ? terms.occupants <= 0 : !terms.armed) return {false, e};
  }
  return {true, e};
}

namespace {

// The threat formula's distance length and its last two terms are pure
// functions of a few values that recur from scan to scan, so each thread
// keeps its recent answers: a slot holds one key and its answer, and a
// newer key takes the slot of its hash.
// The slot of a key in a table of a power-of-two size, from the key's top
// bits after a multiplication that spreads every bit upward.
std::size_t slot_of(std::uint64_t key, std::size_t size) {
  // A table of 4096 slots has 12 trailing zero bits, so the shift is 52 and the top 12 bits pick
  // the slot. The size must be a power of two and at least 2, because a size of 1 would shift by
  // the full 64 bits.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(size)));
}

// The length depends only on the sum of squares, so the sum serves as the key: (3, 0, 4) and (0,
// 5, 0) both give 25 and share an answer. The table belongs to its thread and needs no lock.
std::int32_t distance_length(const std::array<std::int32_t, 3>& delta) {
  const std::optional<std::uint64_t> sum = util::native_x87::exact_square_sum(delta);
  // Large components take the length's own route.
  if (!sum) return util::native_x87::sqrt_approx_length(delta);
  struct Slot {
    std::uint64_t sum = 0;
    std::int32_t length = 0;
  };
  // The empty slot's key, 0, answers 0, as the length of a zero sum is.
  thread_local std::array<Slot, 4096> slots{};
  Slot& slot = slots[slot_of(*sum, slots.size())];
  // The full sum is compared, so two sums that fall into the same slot replace each other and
  // never mix their answers.
  if (slot.sum != *sum) slot = {*sum, util::native_x87::length_of_exact_sum(*sum)};
  return slot.length;
}

// Yields acc + beyond * coefficient + 100000. With acc 250, 3 cells beyond reach and a coefficient
// of -10 the answer is 100220.
X87Value distance_tail(const X87Value& acc, const X87Value& coefficient, std::int32_t beyond) {
  struct Slot {
    bool filled = false;
    std::int32_t beyond = 0;
    X87Value acc;
    X87Value coefficient;
    X87Value answer;
  };
  thread_local std::array<Slot, 1024> slots{};
  // This mixture only chooses the slot. Equality of all three inputs is checked below, so a
  // collision costs a fresh computation and not a wrong answer.
  const std::uint64_t key = acc.significand ^ std::rotl(coefficient.significand, 21) ^
                            (std::uint64_t{static_cast<std::uint32_t>(acc.exponent)} << 40) ^
                            (std::uint64_t{static_cast<std::uint32_t>(beyond)} * 0xFF51AFD7ED558CCDull);
  Slot& slot = slots[slot_of(key, slots.size())];
  if (!slot.filled || slot.beyond != beyond || !(slot.acc == acc) || !(slot.coefficient == coefficient)) {
    // The emulation truncates at each step, so the product, the sum and the final 100000 must be
    // taken in this order to give the same bits.
    const X87Value summed = X87Chop53::add(X87Chop53::mul(X87Chop53::load_i32(beyond), coefficient), acc);
    slot = {true, beyond, acc, coefficient, X87Chop53::add(summed, X87Chop53::load_i32(100000))};
  }
  return slot.answer;
}

// Adds up, in this order, the candidate's weapon against the scanner, its type's special threat,
// the enemy house bonus, the scanner's weapon against it, its health ratio and the distance beyond
// reach. The order is part of the result, because the arithmetic truncates. A needed value that
// cannot be loaded leaves the candidate without a score.
std::optional<X87Value> threat_score_at(const ScanContext& context, ScanState& state, const GameEntity& candidate,
                                        const ObjectType& candidate_type,
                                        const combat_weapon::SelectedWeapon* scanner_weapon,
                                        const std::optional<in_range::Coord>& override_position,
                                        const in_range::Coord& them) {
  const auto& rules = context.rules;
  const ScanTerms& terms = state.terms ? *state.terms : scan_terms(context, state);
  // The candidate's danger to the scanner, negated when it already aims at it.
  if (!state.scanner_facts) state.scanner_facts = target_facts(context.scanner, context.scanner_type, false);
  std::optional<combat_weapon::SelectedWeapon> unkept;
  // The roles are swapped here: the candidate is the attacker and the scanner its target. Both
  // directions share the weapon memo, and the attacker's type in the key keeps them apart.
  const auto& theirs = weapon_against(
      rules, state.weapons, candidate_type, candidate.ammo() ? candidate.ammo()->current : -1,
      combat_weapon::rank_of(candidate.veterancy.raw.bits()), [&] { return attacker_facts(candidate); },
      *state.scanner_facts, unkept);
  const auto* their_warhead = theirs ? theirs->warhead : nullptr;
  const auto& aim = candidate.attack_target.target;
  const bool aims =
      their_warhead != nullptr && aim && *aim == TargetKind{attack_target::EntityTarget{context.scanner.stable_id}};
  const bool enemy = context.enemy_house && candidate.owner == *context.enemy_house;
  const auto* my_warhead = scanner_weapon != nullptr ? scanner_weapon->warhead : nullptr;
  // The terms before the candidate's health read only these facts.
  auto leading = [&]() -> std::optional<X87Value> {
    X87Value acc = X87Value::zero();
    if (their_warhead != nullptr) {
      const auto& c = terms.target_effectiveness;
      const auto v = verses(state, *their_warhead, context.scanner_type);
      if (!c || !v) return std::nullopt;
      X87Value t = X87Chop53::mul(*c, *v);
      // With a coefficient of 200 and a multiplier of 0.5 the term is 100, or -100 when the
      // candidate already aims at the scanner.
      if (aims) t = X87Chop53::neg(t);
      const auto stored = store(t);
      if (!stored) return std::nullopt;
      acc = *stored;
    }
    {
      const auto& c = terms.target_special_threat;
      const auto v = load(candidate_type.ownership.special_threat_value);
      if (!c || !v) return std::nullopt;
      const auto stored = store(X87Chop53::add(X87Chop53::mul(*c, *v), acc));
      if (!stored) return std::nullopt;
      acc = *stored;
    }
    if (enemy) {
      const auto& bonus = terms.enemy_house_bonus;
      if (!bonus) return std::nullopt;
      const auto stored = store(X87Chop53::add(acc, *bonus));
      if (!stored) return std::nullopt;
      acc = *stored;
    }
    if (my_warhead != nullptr) {
      const auto& c = terms.my_effectiveness;
      const auto v = verses(state, *my_warhead, candidate_type);
      if (!c || !v) return std::nullopt;
      const auto stored = store(X87Chop53::add(X87Chop53::mul(*c, *v), acc));
      if (!stored) return std::nullopt;
      acc = *stored;
    }
    return acc;
  };
  // Holds what the leading terms read about the candidate. The scanner's type and coefficients are
  // left out because the state belongs to a single scan; using it for another scanner would return
  // wrong sums.
  const LeadingTermsMemo::Key key{&candidate_type, their_warhead, my_warhead, aims, enemy};
  std::optional<X87Value> fresh;
  LeadingTermsMemo::Entry* entry = state.leading_terms.find(key);
  if (entry == nullptr) {
    fresh = leading();
    entry = state.leading_terms.keep(key, fresh);
  }
  // With a full memo there is no entry and the sum just computed is used. Otherwise the entry
  // holds the same value, so both cases continue alike.
  const std::optional<X87Value>& lead = entry != nullptr ? entry->sum : fresh;
  if (!lead) return std::nullopt;
  // The health term reads the candidate's health and its type's Strength,
  // which the key holds.
  auto with_health = [&]() -> std::optional<X87Value> {
    const auto ratio = health_ratio(candidate, candidate_type);
    const auto& c = terms.target_strength;
    if (!ratio || !c) return std::nullopt;
    return store(X87Chop53::add(X87Chop53::mul(*ratio, *c), *lead));
  };
  std::optional<X87Value> summed;
  // Candidates with the same leading key and the same current health share this sum. The stored
  // value may be empty, which stands for a failed computation and ends the score below.
  if (const auto* kept = entry != nullptr ? entry->find_health(candidate.health.current) : nullptr) {
    summed = *kept;
  } else {
    summed = with_health();
    if (entry != nullptr) entry->keep_health(candidate.health.current, summed);
  }
  if (!summed) return std::nullopt;
  X87Value acc = *summed;
  // Distance: in leptons from an override position, else in cells.
  std::array<std::int32_t, 3> delta{};
  if (override_position) {
    delta = {util::wrapping::sub(them.x, override_position->x), util::wrapping::sub(them.z, override_position->z),
             util::wrapping::sub(them.y, override_position->y)};
  } else {
    const in_range::Coord a = terms.scanner_cells;
    const in_range::Coord b = cells_of(them);
    delta = {util::wrapping::sub(b.x, a.x), util::wrapping::sub(b.z, a.z), util::wrapping::sub(b.y, a.y)};
  }
  const std::int32_t length = distance_length(delta);
  std::int32_t reach = 0;
  if (scanner_weapon != nullptr && scanner_weapon->weapon != nullptr) {
    // Ranges for weapon index 0 and 1 are ready in the context, and other indices are worked out
    // on demand. Division by 256 turns leptons into whole cells: 1536 gives 6, and 1700 gives 6 as
    // well.
    reach =
        (scanner_weapon->index == 0 || scanner_weapon->index == 1
             ? context.weapon_ranges[static_cast<std::size_t>(scanner_weapon->index)]
             : fire_error_world::weapon_range(rules, context.scanner, context.scanner_type, scanner_weapon->index)) /
        256;
  } else {
    reach = context.scanner_type.combat.guard_range.value_or(0) / 256;
  }
  const auto& c = terms.target_distance;
  if (!c) return std::nullopt;
  // Only the distance past the reach counts: 9 cells against a reach of 6 gives 3, and 4 cells
  // gives 0 instead of -2. The subtraction is done in 64 bits so that it cannot overflow.
  const std::int64_t beyond = std::max<std::int64_t>(std::int64_t{length} - reach, 0);
  return distance_tail(acc, *c, static_cast<std::int32_t>(beyond));
}

}  // namespace

// For callers that do not have the candidate's centre yet. Evaluation itself goes straight to the
// inner function with the centre it has already worked out.
std::optional<X87Value> threat_score(const ScanContext& context, ScanState& state, const GameEntity& candidate,
                                     const ObjectType& candidate_type,
                                     const combat_weapon::SelectedWeapon* scanner_weapon,
                                     const std::optional<in_range::Coord>& override_position) {
  return threat_score_at(context, state, candidate, candidate_type, scanner_weapon, override_position,
                         in_range::entity_center(context.world, context.rules, candidate));
}

namespace {

// The checks between the range and the disguise: the class, the legal
// target, the passive owner and the fire pre-check. They only read the
// world.
bool passes_target_checks(const ScanContext& context, ScanState& state, const GameEntity& candidate,
                          const ObjectType& type, const std::optional<combat_weapon::SelectedWeapon>& weapon,
                          const in_range::Coord& them, bool high_flying) {
  const auto& rules = context.rules;
  if (context.radius_mode == RadiusMode::Radius) {
    // The radius is measured from the context's position, whereas the weapon mode below starts
    // from the scanner's own centre or from the weapon's range check.
    if (candidate_beyond_cutoff(context.position, them, high_flying, context.radius)) return false;
  } else if (context.radius_mode == RadiusMode::FromWeapons) {
    if (!weapon || weapon->weapon == nullptr || !context.armed) {
      const std::int32_t guard = context.scanner_type.combat.guard_range.value_or(0);
      const in_range::Coord me = scan_terms(context, state).scanner_center;
      // A guard range of zero has to be refused explicitly, since the cutoff test reads zero as no
      // limit and would let the whole map through.
      if (candidate_beyond_cutoff(me, them, high_flying, guard) || guard <= 0) return false;
    } else {
      in_range::RangeMemo memo;
      if (weapon->index == 0 || weapon->index == 1) {
        // Hands the known range to the range check through its memo. Other weapon indices leave
        // the memo empty.
        memo.range = context.weapon_ranges[static_cast<std::size_t>(weapon->index)];
      }
      if (!in_range::compute_range_target(context.world, rules, context.scanner, context.scanner_type, weapon->index,
                                          *weapon->weapon, in_range::EntityTarget{&candidate}, memo)) {
        return false;
      }
    }
  }

  if (candidate.category == EntityCategory::Structure && type.behaviour.invisible_in_game) return false;
  if (!threat_range::admits_class(static_cast<std::uint32_t>(context.walk_flags), candidate.category, &type,
                                  [] { return false; })) {
    return false;
  }
  if (!type.behaviour.legal_target) return false;
  // An owner that is not among the stored houses is not treated as passive, so its objects go on
  // to the fire check.
  if (const auto* house = context.world.houses.get(candidate.owner); house != nullptr && house->multiplay_passive) {
    return false;
  }

  // Fire pre-check: a shot the fire check calls illegal rules the candidate
  // out, unless capture or garrison classes are asked for.
  return (context.mask & (kThreatCapture | kThreatOccupiable | kThreatTech)) != 0 ||
         !fire_check_illegal(context, state, candidate, type, weapon ? static_cast<std::uint32_t>(weapon->index) : 0u);
}

// Whether the disguise step can do anything for the candidate: only a
// disguised object of another house is looked at there.
bool disguise_applies(const GameEntity& candidate, bool allied) {
  // The scanner's own house counts as allied, so its own disguised objects are never hidden from
  // it by this step.
  return candidate.seldom->disguise && candidate.seldom->disguise->is_disguised() && !allied;
}

// Disguise (pinned): a disguise of another house's object hides it unless
// its reveal timer runs; a computer owner may see through it by a draw.
// With the civilians class every disguise hides.
bool disguise_hides(const ScanContext& context, ScanState& state, const GameEntity& candidate, bool allied) {
  if (!disguise_applies(candidate, allied)) return false;
  const auto now = static_cast<std::int32_t>(context.world.session.binary_frame);
  const bool revealing = candidate.seldom->disguise->reveal_timer.time_left(now) > 0;
  // Returns before the draw, so with the civilians class no random number is used and the latch
  // stays as it was.
  if ((context.mask & kThreatCivilians) != 0) return true;
  if (!revealing) {
    // A human owner is tested first, so such a scan makes no draw. For a computer owner there is
    // one draw for each disguised candidate whose reveal timer is not running.
    if (context.owner_human || !computer_detects_disguise(context, state)) {
      state.disguise_latch = true;
      return true;
    }
  }
  return false;
}

// The steps after the disguise: the owner's and the engineer's rules, then
// the score. They only read the world.
std::optional<double> score_of(const ScanContext& context, ScanState& state, const CandidateScratch& scratch,
                               const GameEntity& candidate, const ObjectType& type, bool allied,
                               const std::optional<combat_weapon::SelectedWeapon>& weapon,
                               const in_range::Coord& them) {
  const auto& rules = context.rules;
  // Player units leave unarmed buildings alone.
  const bool engineer = context.scanner.category == EntityCategory::Infantry && context.scanner_type.transport.engineer;
  // Kept as a function because it resolves a weapon, which is needed only for some buildings and
  // for the base defence class.
  auto candidate_armed = [&] { return is_armed(rules, type, combat_weapon::rank_of(candidate.veterancy.raw.bits())); };
  const bool vehicle = threat_range::vehicle_like(candidate.category, type.behaviour.non_vehicle,
                                                  type.is_1x1_with_undeploy(), [] { return false; });
  // Decides whether the building rule for engineers applies. Under a computer owner it applies to
  // every engineer. Under a human owner vehicle-like candidates are sorted out first, so a
  // structure that counts as vehicle-like skips the armed test below.
  bool engineer_rule = false;
  if (!context.owner_human) {
    engineer_rule = engineer;
  } else if (vehicle) {
    engineer_rule = engineer;
  } else if (candidate.category == EntityCategory::Structure) {
    if (engineer) {
      engineer_rule = true;
    } else if (!candidate_armed() || type.ownership.threat_posed <= 0) {
      return std::nullopt;
    }
  } else if (engineer) {
    // An engineer of a human owner passes over what is neither vehicle-like nor a structure.
    return std::nullopt;
  }
  if (engineer_rule) {
    // Under this rule an engineer takes only structures, and allied ones only when badly damaged.
    // With a red condition of 0.25 and a Strength of 1000, an allied building at 250 health is
    // accepted and one at 251 is not.
    if (candidate.category != EntityCategory::Structure) return std::nullopt;
    if (allied) {
      const auto ratio = health_ratio(candidate, type);
      const auto& red = scan_terms(context, state).condition_red;
      if (!ratio || !red || X87Chop53::compare(*ratio, *red) == std::strong_ordering::greater) return std::nullopt;
    }
  }
  if ((context.mask & kThreatStorage) != 0 && type.building_services.storage == 0) return std::nullopt;

  // Score.
  const auto raw =
      threat_score_at(context, state, candidate, type, weapon ? &*weapon : nullptr, scratch.scan_position, them);
  if (!raw) return std::nullopt;
  std::int32_t s = X87Chop53::ftol_i32_low_masked(*raw);
  if (context.scanner_type.combat.vhp_scan == rules::object_type::VhpScan::Normal) {
    // Uses the estimated health where the store has one, else the current health. With a Strength
    // of 400 and a score of 100300, an estimate of 0 halves the score to 50150, an estimate from 1
    // to 200 doubles it to 200600, and 201 or more leaves it alone.
    const auto estimate = context.world.substrate.store.estimated_health(candidate.stable_id);
    const std::int32_t e = estimate ? estimate->value : candidate.health.current;
    if (e < 1) {
      s /= 2;
    } else if (e <= type.role.strength / 2) {
      // Doubled as unsigned so that a large score wraps instead of overflowing.
      s = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) * 2u);
    }
  }
  const QuarryTerms terms{std::max(type.ownership.power, 0),
                          std::max(type.transport.max_number_occupants, 0),
                          0,
                          candidate.category == EntityCategory::Structure,
                          type.building_services.needs_engineer,
                          type.building_services.has_factory(),
                          type.building_services.can_be_occupied,
                          (context.mask & kThreatBaseDefense) != 0 && candidate_armed()};
  const auto quarry = quarry_terms(context.mask, s, false, terms);
  if (!quarry.accepted) return std::nullopt;
  // Threat avoidance needs a distance below 512 leptons to act; none is set.
  const std::int32_t r = quarry.score;
  // Zero means no target, while a negative score is raised to 1. Such a candidate can still be
  // chosen, but it loses to anything that scores higher.
  if (r == 0) return std::nullopt;
  return static_cast<double>(std::max(r, 1));
}

}  // namespace

// Returns the candidate's score, or nothing when it is no target. The bar in `to_beat` is applied
// only to candidates without a disguise to look at, so a returned score may lie below it and the
// caller still has to compare.
std::optional<double> evaluate_candidate(const ScanContext& context, ScanState& state, const CandidateScratch& scratch,
                                         const GameEntity& candidate, std::optional<double> to_beat) {
  const auto& rules = context.rules;
  const ObjectType* type = state.types.get(context.world, rules, candidate);
  if (type == nullptr) return std::nullopt;
  const bool allied = is_ally(context, state, candidate.owner);
  const auto facts = target_facts(candidate, *type, allied);
  // The scanner's facts are gathered once per state, so its ammo and rank count as fixed for the
  // whole scan.
  if (!state.scanner_attacker) state.scanner_attacker = attacker_facts(context.scanner);
  const combat_weapon::AttackerFacts& scanner_facts = *state.scanner_attacker;
  std::optional<combat_weapon::SelectedWeapon> unkept;
  const auto& weapon = weapon_against(
      rules, state.weapons, context.scanner_type, scanner_facts.ammo, scanner_facts.rank,
      [&]() -> const combat_weapon::AttackerFacts& { return scanner_facts; }, facts, unkept);

  // The checks up to the disguise only read the world, so their order does
  // not change the answer: the cheap ones come first and the fire check,
  // the costliest, last.
  if (context.scanner_type.combat.vhp_scan == rules::object_type::VhpScan::Strong) {
    // In this mode a candidate whose estimated health is already used up is passed over, even if
    // its current health is still above zero. The other mode only lowers its score.
    const auto estimate = context.world.substrate.store.estimated_health(candidate.stable_id);
    if ((estimate ? estimate->value : candidate.health.current) <= 0) return std::nullopt;
  }
  // A warhead may be unable to acquire this armor on its own. Without a weapon or a warhead the
  // test is skipped and the later checks decide.
  if (weapon && weapon->warhead != nullptr &&
      !state.interactions.get(*weapon->warhead, type->armor_id()).can_passively_acquire) {
    return std::nullopt;
  }
  if (candidate.health.current <= 0 || candidate.death.dying || candidate.in_limbo()) return std::nullopt;
  // A cloaked object of another house; the world keeps no sensors yet, so
  // none is seen through.
  if (candidate.cloak && candidate.cloak->state == kCloaked && candidate.owner != context.scanner.owner) {
    return std::nullopt;
  }
  if (!zone_admits(context, candidate)) return std::nullopt;
  if (ally_arm_refuses(context, candidate, *type, allied)) return std::nullopt;
  // Needed because the scanner counts as its own ally: a damaged healer, or a scanner that attacks
  // friendlies, can get past the ally rule and would otherwise pick itself.
  if (candidate.stable_id == context.scanner.stable_id) return std::nullopt;

  const in_range::Coord them = in_range::entity_center(context.world, rules, candidate);
  // Past the disguise every step only reads the world too. Without a
  // disguise to look at, a candidate whose score cannot beat the bar is
  // passed over before the range and fire checks.
  if (to_beat && !disguise_applies(candidate, allied)) {
    const auto score = score_of(context, state, scratch, candidate, *type, allied, weapon, them);
    // A score equal to the bar is dropped too, so the candidate that set the bar stays ahead on a
    // tie.
    if (!score || *score <= *to_beat) return std::nullopt;
    if (!passes_target_checks(context, state, candidate, *type, weapon, them, facts.high_flying)) return std::nullopt;
    return score;
  }
  // Everything that can refuse the candidate without a draw comes before the disguise step. Moving
  // that step forward, or applying the bar to disguised candidates, would change how many random
  // numbers the scan uses.
  if (!passes_target_checks(context, state, candidate, *type, weapon, them, facts.high_flying)) return std::nullopt;
  if (disguise_hides(context, state, candidate, allied)) return std::nullopt;
  return score_of(context, state, scratch, candidate, *type, allied, weapon, them);
}

}  // namespace sim::combat::greatest_threat
