#pragma once

// Candidate evaluation of the greatest-threat scan: whether the scanner may
// take one object as its target and what it is worth, by the retail threat
// formula in the x87 emulation. Reads the world; writes only the scan state.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/combat/combat_weapon.h"
#include "sim/combat/greatest_threat.h"
#include "sim/combat/in_range.h"
#include "sim/intern.h"
#include "util/native_x87.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::threat_coefficients {
struct ThreatCoefficients;
}
namespace sim::game_entity {
struct GameEntity;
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
  in_range::Coord position;
  // The override position when given and not (0, 0, 0).
  std::optional<in_range::Coord> override_position;
  std::int32_t mask = 0;
  std::int32_t walk_flags = 0;
  RadiusMode radius_mode = RadiusMode::Unlimited;
  std::int32_t radius = 0;
  bool healer = false;
  bool armed = false;
  bool owner_human = false;
  std::optional<intern::InternedId> enemy_house;
  bool attacks_friendlies = false;
  std::uint16_t rank = 0;
  // The reach of the scanner's weapons 0 and 1.
  std::array<std::int32_t, 2> weapon_ranges{};
};

// The weapon choices a scan has made, by the facts the choice reads.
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
  const std::optional<combat_weapon::SelectedWeapon>* find(const Key& key) const;
  void keep(const Key& key, const std::optional<combat_weapon::SelectedWeapon>& weapon);

 private:
  static constexpr std::size_t kMost = 16;
  std::vector<std::pair<Key, std::optional<combat_weapon::SelectedWeapon>>> entries_;
};

// What a scan may change.
struct ScanState {
  OwnerMemo allied;
  WeaponMemo weapons;
  bool disguise_latch = false;
  std::optional<std::vector<DistributedCandidate>> distributed;
};

// The walk's scratch: the list walk passes the scan position, the cell
// walk none.
struct CandidateScratch {
  std::optional<in_range::Coord> scan_position;
};

bool is_ally(const ScanContext& context, ScanState& state, intern::InternedId owner);

// Score, or none when the candidate is rejected.
std::optional<double> evaluate_candidate(const ScanContext& context, ScanState& state, const CandidateScratch& scratch,
                                         const game_entity::GameEntity& candidate);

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
