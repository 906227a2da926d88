#pragma once

// Candidate evaluation of the greatest-threat scan: whether the scanner may
// take one object as its target and what it is worth, by the retail threat
// formula in the x87 emulation. Reads the world; writes only the scan state.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/armor.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/greatest_threat.h"
#include "sim/combat/in_range.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace rules::threat_coefficients {
struct ThreatCoefficients;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::pathfinding::zone_map {
struct ZoneMap;
}

namespace sim::combat::greatest_threat {

// Alliance answers by house, filled in order; a 49th house is answered but
// not kept.
class OwnerMemo {
 public:
  template <class Compute>
  bool get(intern::InternedId house, Compute&& compute) {
    for (Entry& e : entries_) {
      if (e.answer == kEmpty) {
        e = Entry{house, static_cast<std::uint8_t>(compute() ? 1 : 0)};
        return e.answer == 1;
      }
      if (e.house == house) return e.answer == 1;
    }
    return compute();
  }

 private:
  static constexpr std::uint8_t kEmpty = 2;
  struct Entry {
    intern::InternedId house;
    std::uint8_t answer = kEmpty;
  };
  std::array<Entry, 48> entries_{};
};

enum class RadiusMode : std::uint8_t { Unlimited, Radius, FromWeapons };

// What one scan's candidate checks read.
struct ScanContext {
  const world::Simulation& world;
  const rules::ruleset::RuleSet& rules;
  const game_entity::GameEntity& scanner;
  const rules::object_type::ObjectType& scanner_type;
  ScanRequest request;
  // The scan position (the override, else the scanner's centre).
  in_range::Coord position{};
  // The override position when given and not (0, 0, 0).
  std::optional<in_range::Coord> override_position = std::nullopt;
  std::int32_t mask = 0;
  std::int32_t walk_flags = 0;
  RadiusMode radius_mode = RadiusMode::Unlimited;
  std::int32_t radius = 0;
  bool healer = false;
  bool armed = false;
  bool owner_human = false;
  std::optional<intern::InternedId> enemy_house = std::nullopt;
  bool attacks_friendlies = false;
  std::uint16_t rank = 0;
  // The reach of the scanner's weapons 0 and 1.
  std::array<std::int32_t, 2> weapon_ranges{};
  // Mobile scans without the range method admit candidates by the zone of
  // the scanner's cell in its movement zone's map.
  const pathfinding::zone_map::ZoneMap* zones = nullptr;
  std::uint32_t zone = 0;
};

// The weapon choices a scan has made, by the facts the choice reads; past
// 16 keys a choice is made but not kept.
class WeaponMemo {
 public:
  struct Key {
    const rules::object_type::ObjectType* attacker = nullptr;
    const rules::object_type::ObjectType* target = nullptr;
    std::int32_t ammo = -1;
    std::uint16_t rank = 0;
    bool high_flying = false;
    bool on_bridge = false;
    bool allied = false;
    friend bool operator==(const Key&, const Key&) = default;
  };
  // The kept choice, which stays in place for the memo's life; null when
  // the key is not kept.
  const std::optional<combat_weapon::SelectedWeapon>* find(const Key& key) {
    if (last_ < used_ && entries_[last_].key == key) return &entries_[last_].weapon;
    return find_among(key);
  }
  // The kept copy; null when the memo is full.
  const std::optional<combat_weapon::SelectedWeapon>* keep(const Key& key,
                                                           const std::optional<combat_weapon::SelectedWeapon>& weapon);

 private:
  const std::optional<combat_weapon::SelectedWeapon>* find_among(const Key& key);

  struct Entry {
    Key key;
    std::optional<combat_weapon::SelectedWeapon> weapon;
  };
  std::array<Entry, 16> entries_{};
  std::size_t used_ = 0;
  // The entry found last: a scan's candidates mostly repeat their key.
  std::size_t last_ = 0;
};

// Object types by interned type name, filled in order; past 32 names a
// lookup is answered but not kept.
class TypeMemo {
 public:
  const rules::object_type::ObjectType* get(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                            const game_entity::GameEntity& entity);

 private:
  struct Entry {
    intern::InternedId name;
    const rules::object_type::ObjectType* type = nullptr;
  };
  std::array<Entry, 32> entries_{};
  std::size_t used_ = 0;
};

// What every candidate of one scan reads of the scanner and the rules,
// taken at the first candidate scored: the scanner's centre and its cell,
// and the loaded threat coefficients (none where a value does not load).
struct ScanTerms {
  in_range::Coord scanner_center{};
  in_range::Coord scanner_cells{};
  std::optional<util::native_x87::X87Value> target_effectiveness;
  std::optional<util::native_x87::X87Value> target_special_threat;
  std::optional<util::native_x87::X87Value> my_effectiveness;
  std::optional<util::native_x87::X87Value> target_strength;
  std::optional<util::native_x87::X87Value> target_distance;
  std::optional<util::native_x87::X87Value> enemy_house_bonus;
  std::optional<util::native_x87::X87Value> condition_red;
};

// The fire check's answers about the scanner, which no candidate changes:
// its facts, and its weapons by slot with their facts before the target's
// armour is known.
struct FireTerms {
  fire_error_world::FirerPart part;
  struct Slot {
    bool filled = false;
    std::uint32_t index = 0;
    const rules::weapon_type::WeaponType* weapon = nullptr;
    const rules::warhead_type::WarheadType* warhead = nullptr;
    fire_error::WeaponFacts facts{};
    // The warhead's verdict on the last armour asked about.
    bool forbid_known = false;
    rules::armor::ArmorId forbid_armor{};
    bool forbid = false;
  };
  std::array<Slot, 4> slots{};
};

// Warhead against armour answers, filled in order; past 16 pairs an answer
// is computed but not kept.
class InteractionMemo {
 public:
  rules::armor::ArmorInteraction get(const rules::warhead_type::WarheadType& warhead, rules::armor::ArmorId armor) {
    if (last_ < used_ && entries_[last_].warhead == &warhead && entries_[last_].armor == armor) {
      return entries_[last_].answer;
    }
    return get_among(warhead, armor);
  }

 private:
  rules::armor::ArmorInteraction get_among(const rules::warhead_type::WarheadType& warhead,
                                           rules::armor::ArmorId armor);

  struct Entry {
    const rules::warhead_type::WarheadType* warhead = nullptr;
    rules::armor::ArmorId armor;
    rules::armor::ArmorInteraction answer;
  };
  std::array<Entry, 16> entries_{};
  std::size_t used_ = 0;
  // The entry answered last.
  std::size_t last_ = 0;
};

// The threat formula's terms before the candidate's health, by the facts
// they read; past 16 keys a sum is computed but not kept.
class LeadingTermsMemo {
 public:
  struct Key {
    const rules::object_type::ObjectType* type = nullptr;
    const rules::warhead_type::WarheadType* their_warhead = nullptr;
    const rules::warhead_type::WarheadType* my_warhead = nullptr;
    bool aims_at_scanner = false;
    bool enemy_house = false;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    Key key;
    std::optional<util::native_x87::X87Value> sum;
    // The sum with the health term added, by health (the candidates of one
    // key mostly share a few healths); past eight healths the slots are
    // taken again in turn.
    struct WithHealth {
      std::int32_t health = 0;
      std::optional<util::native_x87::X87Value> sum;
    };
    std::array<WithHealth, 8> with_health{};
    std::uint8_t healths = 0;
    std::uint8_t next_health = 0;
    // The kept sum for the health; null when none is kept.
    const std::optional<util::native_x87::X87Value>* find_health(std::int32_t health) const {
      for (std::uint8_t i = 0; i < healths; ++i) {
        if (with_health[i].health == health) return &with_health[i].sum;
      }
      return nullptr;
    }
    void keep_health(std::int32_t health, const std::optional<util::native_x87::X87Value>& sum) {
      if (healths < with_health.size()) {
        with_health[healths++] = {health, sum};
        return;
      }
      with_health[next_health] = {health, sum};
      next_health = static_cast<std::uint8_t>((next_health + 1) % with_health.size());
    }
  };
  // Null when the key is not kept.
  Entry* find(const Key& key) {
    if (last_ < used_ && entries_[last_].key == key) return &entries_[last_];
    return find_among(key);
  }
  // The new entry; null when the memo is full.
  Entry* keep(const Key& key, const std::optional<util::native_x87::X87Value>& sum);

 private:
  Entry* find_among(const Key& key);

  std::array<Entry, 16> entries_{};
  std::size_t used_ = 0;
  // The entry found last.
  std::size_t last_ = 0;
};

// What a scan may change.
struct ScanState {
  OwnerMemo allied;
  WeaponMemo weapons;
  TypeMemo types;
  InteractionMemo interactions;
  LeadingTermsMemo leading_terms;
  std::optional<ScanTerms> terms;
  std::optional<FireTerms> fire;
  // The scanner as a target of the candidates' weapons, taken at the first
  // candidate scored.
  std::optional<combat_weapon::TargetFacts> scanner_facts;
  // The scanner as the attacker of its weapon choices, taken at the first
  // candidate.
  std::optional<combat_weapon::AttackerFacts> scanner_attacker;
  // The copy of the world's scenario generator, taken at the first draw.
  std::optional<rng::SimRng> rng;
  std::uint32_t draws = 0;
  bool disguise_latch = false;
  std::optional<std::vector<DistributedCandidate>> distributed;
};

// The walk's scratch: the list walk passes the scan position, the cell
// walk none.
struct CandidateScratch {
  std::optional<in_range::Coord> scan_position;
};

bool is_ally(const ScanContext& context, ScanState& state, intern::InternedId owner);

// The scan's terms, taken on first use.
const ScanTerms& scan_terms(const ScanContext& context, ScanState& state);

// Pinned: a candidate is refused only when its cell and the scanner's are
// both in zones of the map and the zones differ.
bool zone_admits(const ScanContext& context, const game_entity::GameEntity& candidate);

// Whether a computer owner's scanner sees through a disguise: one draw of
// 0 to 99 against the owner's disabled-disguise-detection percent.
bool computer_detects_disguise(const ScanContext& context, ScanState& state);

// Whether the fire check (without its range test) calls a shot of the
// scanner's weapon slot at the candidate illegal: the world's fire check,
// with the scanner's side taken once per scan.
bool fire_check_illegal(const ScanContext& context, ScanState& state, const game_entity::GameEntity& candidate,
                        const rules::object_type::ObjectType& candidate_type, std::uint32_t slot);

// Score, or none when the candidate is rejected. With a score to beat, a
// candidate that cannot score above it may come back as none unchecked;
// the scan state changes as it would in the full evaluation.
std::optional<double> evaluate_candidate(const ScanContext& context, ScanState& state, const CandidateScratch& scratch,
                                         const game_entity::GameEntity& candidate,
                                         std::optional<double> to_beat = std::nullopt);

// Whether the walks pass each candidate the best score so far to beat.
enum class Pruning : std::uint8_t { ByBestScore, None };

// The scan of greatest_threat_for_entity with the pruning chosen; both
// choices give the same outcome.
ThreatScanOutcome greatest_threat_scan(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                       std::uint64_t scanner, const ScanRequest& request,
                                       std::optional<ScanPosition> override_position, Pruning pruning);

// The x87 threat formula; none when a term cannot be computed.
std::optional<util::native_x87::X87Value> threat_score(const ScanContext& context, ScanState& state,
                                                       const game_entity::GameEntity& candidate,
                                                       const rules::object_type::ObjectType& candidate_type,
                                                       const combat_weapon::SelectedWeapon* scanner_weapon,
                                                       const std::optional<in_range::Coord>& override_position);

struct QuarryTerms {
  std::int32_t power = 0;
  std::int32_t max_occupants = 0;
  std::int32_t occupants = 0;
  bool structure = false;
  bool needs_engineer = false;
  bool factory = false;
  bool can_be_occupied = false;
  bool armed = false;
};
struct QuarryAnswer {
  bool accepted = false;
  std::int32_t score = 0;
  friend bool operator==(QuarryAnswer, QuarryAnswer) = default;
};
QuarryAnswer quarry_terms(std::int32_t mask, std::int32_t score, bool not_preferred, const QuarryTerms& terms);

// The classes the object's weapons can hit: 0x10 anti-vehicle, 0x04 air,
// 0xB8 ground.
std::int32_t passive_scan_class_bits(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type,
                                     std::uint16_t rank);

// Whether the type has a weapon that resolves in its first slot.
bool is_armed(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type, std::uint16_t rank);

}  // namespace sim::combat::greatest_threat
