#pragma once

// The parasite step of an object's turn on the world: the bite or grapple
// of the parasite inside the object, over a hold and the area damage in
// use. Pending building entries are docking's, which is not kept yet: none
// is pending and none is retried.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/combat/parasite/hold.h"
#include "sim/game_entity/combat/parasite.h"
#include "sim/roles/forward.h"
#include "sim/world_movers/foot_parasite.h"

namespace sim::combat::damage_area {
class AreaDamageNeighbours;
}

namespace sim::combat::parasite {

class WorldParasiteHost final : public world::foot_parasite::ParasiteHost {
 public:
  // Everything given must outlive the host; the neighbours are bound to
  // the inputs by the caller.
  WorldParasiteHost(Hold& hold, roles::FrameInputs& inputs, damage_area::AreaDamageNeighbours& neighbours)
      : hold_(hold), inputs_(inputs), neighbours_(neighbours) {}

  std::int32_t frame() const override;
  bool held_by_warp(std::uint64_t) const override { return false; }
  bool has_pending_entry(std::uint64_t) const override { return false; }
  void retry_pending_entry(std::uint64_t) override {}

  std::optional<std::uint64_t> attacking_eater(std::uint64_t victim) const override;
  bool grappling(std::uint64_t eater) const override;
  std::optional<world::foot_parasite::ParasiteWeapon> weapon_zero(std::uint64_t eater) const override;
  std::optional<world::foot_parasite::VictimFacts> victim(std::uint64_t id) const override;
  timer::CdTimer damage_timer(std::uint64_t eater) const override;
  void set_damage_timer(std::uint64_t eater, timer::CdTimer timer) override;
  void set_paralysis(std::uint64_t id, timer::CdTimer timer) override;
  std::int32_t draw_rock_side() override;

  // Sparks and weapon animations are not kept yet: nothing is spawned.
  void spawn_sparks(const world::foot_parasite::Coord&) override {}
  void spawn_weapon_anim(std::uint64_t, std::uint8_t, const world::foot_parasite::Coord&) override {}
  void rock(std::uint64_t victim, const world::foot_parasite::Coord& from,
            const std::array<std::int32_t, 2>& push) override;
  void commit_damage(std::uint64_t victim, std::uint64_t eater, std::int32_t damage, const std::string& warhead,
                     bool infantry) override;

  bool victim_on_land(std::uint64_t victim) const override;
  void parasite_exit(std::uint64_t eater) override;
  std::optional<std::int32_t> grapple_phase(std::uint64_t eater) const override;
  std::optional<std::int32_t> grapple_stage(std::uint64_t eater) const override;
  void set_grapple_step(std::uint64_t eater, std::int32_t phase, std::int32_t stage, std::int32_t delay) override;
  bool advance_grapple_stage(std::uint64_t eater) override;
  void start_grapple_roll(std::uint64_t eater) override;
  std::int32_t grapple_roll(std::int32_t stage) const override;
  void set_victim_grapple_roll(std::uint64_t victim, std::int32_t roll) override;
  // The grapple animation is not kept yet: nothing is held.
  void hold_anim_at_victim(std::uint64_t, std::uint64_t, const std::string&) override {}
  void grapple_splashes(std::uint64_t eater) override;
  bool grapple_cull_admitted(std::uint64_t eater, std::uint64_t victim) const override;
  void grapple_cull(std::uint64_t eater, std::uint64_t victim) override;
  bool holds_victim(std::uint64_t eater, std::uint64_t victim) const override;
  void reset_parasite_grapple(std::uint64_t eater) override;
  void hand_held_anim_to_victim(std::uint64_t, std::uint64_t) override {}

 private:
  const ParasiteState* state(std::uint64_t eater) const;
  ParasiteState* state_mut(std::uint64_t eater);

  Hold& hold_;
  roles::FrameInputs& inputs_;
  damage_area::AreaDamageNeighbours& neighbours_;
};

}  // namespace sim::combat::parasite
