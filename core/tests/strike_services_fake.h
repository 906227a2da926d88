#pragma once

// Strike services with no audience: no target is anywhere, nothing draws,
// damages or spawns, and ion blasts find no terrain to push.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world/ion_blast.h"
#include "sim/world/simulation.h"
#include "sim/world/strike_services.h"

namespace sim::world::strike_services {

class QuietIonForces : public ion_blast::IonForceHost {
 public:
  bool has_terrain_grid() const override { return false; }
  bool real_cell(std::int32_t, std::int32_t) const override { return false; }
  std::vector<std::uint64_t> occupants(std::int32_t, std::int32_t) const override { return {}; }
  std::int32_t world_z(std::uint64_t) const override { return 0; }
  std::int32_t projected_radius(const ion_blast::IonBlast&, const Coord&) const override { return 256; }
  std::int8_t ripple_value(std::size_t) const override { return 0; }
  void push(std::uint64_t, std::int32_t) override {}
  bool has_loaded_voxel(intern::InternedId) const override { return false; }
  void rock(std::uint64_t, const ion_blast::IonBlast&, const Coord&, std::uint16_t) override {}
};

class QuietStrikes : public StrikeServices {
 public:
  QuietIonForces forces;

  std::optional<Coord> target_coords(const Simulation&, const FrameInputs&, const TargetKind&) override {
    return std::nullopt;
  }
  std::optional<Coord> effect_target_coordinate(const Simulation&, const FrameInputs&, const TargetKind&) override {
    return std::nullopt;
  }
  Coord fire_coordinate(const Simulation&, const FrameInputs&, std::uint64_t) override { return {}; }
  rules::ini_value::Rgb house_colour(const Simulation&, const FrameInputs&, intern::InternedId) override { return {}; }
  void construct_laser(Simulation&, FrameInputs&, const LaserBeam&) override {}
  bool apply_area_damage(Simulation&, FrameInputs&, const Coord&, std::int32_t, intern::InternedId,
                         std::optional<std::uint64_t>) override {
    return false;
  }
  std::optional<rules::sound_ini::SoundReference> per_shot_report(const Simulation&, const FrameInputs&,
                                                                  std::uint64_t) override {
    return std::nullopt;
  }
  std::expected<void, std::string> spawn_detonation_anim(Simulation&, FrameInputs&, intern::InternedId, std::int32_t,
                                                         const Coord&) override {
    return {};
  }
  void spawn_anim(Simulation&, FrameInputs&, std::string_view, const Coord&) override {}
  std::int32_t land_at(const Simulation&, const Coord&) override { return 0; }
  std::optional<std::int32_t> bridge_deck_z(const Simulation&, const Coord&) override { return std::nullopt; }
  ion_blast::IonForceHost& ion_force_host(Simulation&, FrameInputs&) override { return forces; }
  void prune_alpha_shapes(Simulation&) override {}
  void queue_deletion(Simulation&, std::uint8_t, std::uint64_t) override {}
  void append_strike(Simulation&, const Strike&) override {}
  void append_event(Simulation&, std::uint8_t, std::uint32_t) override {}
};

}  // namespace sim::world::strike_services
