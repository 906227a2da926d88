#pragma once

// A live object's type change over the world: the rules' types, the record
// swap, the house tracking and counts, the tech recheck, the body turn rate
// and the locomotor are answered by the world's modules. Temporal links,
// the follow-up run, the auto-death list, the miner kind, attach effects,
// spotlights and the jumpjet's move keep their open answers.

#include <cstdint>
#include <optional>

#include "sim/game_entity/type_conversion.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_conversion {

using game_entity::type_conversion::ConversionTarget;
using game_entity::type_conversion::ConversionType;

// Borrows the world and the rules for as long as it lives.
class WorldConversion final : public game_entity::type_conversion::ConversionHost {
 public:
  WorldConversion(world::Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}

  std::optional<ConversionType> target_type(const ConversionTarget& target) const override;
  std::optional<ConversionType> current_type(const game_entity::GameEntity& entity) const override;
  void temporal_clear_linked_list(std::uint64_t id) override;
  void run_follow_ups() override;
  bool begin_house_removed_from_game(std::uint64_t id) override;
  void finish_house_removed_from_game(std::uint64_t id) override;
  void track_house(std::uint64_t id, std::int32_t delta) override;
  void register_house_tracking(std::uint64_t id) override;
  // The type's name, its voxel art and the facts the record keeps of its
  // type; false as well for a target the rules lack.
  bool replace_live_type(std::uint64_t id, const ConversionTarget& target) override;
  void remove_from_auto_death(std::uint64_t id) override;
  void change_miner_type(std::uint64_t id, const ConversionTarget& target) override;
  void house_added_to_game(std::uint64_t id) override;
  void set_tech_recheck(intern::InternedId house) override;
  void reset_attach_effects_for_type_change(std::uint64_t id, intern::InternedId previous_type) override;
  void rebuild_spotlight(std::uint64_t id) override;
  // min(rate, 127) × 256, as the constructor turns ROT into a rate.
  void set_body_rot(std::uint64_t id, std::int32_t turn_rate) override;
  void create_locomotor(std::uint64_t id, const ConversionTarget& target) override;
  void rebind_locomotor(std::uint64_t id, std::uint32_t old_kind, const ConversionTarget& target) override;
  void jumpjet_move_to_own_coords(std::uint64_t id) override;

 private:
  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::match::world_conversion
