#pragma once

// The strike steps' roles with no audience: no target is anywhere, nothing
// draws, damages or spawns, and ion blasts find no terrain to push.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "neutral_roles.h"
#include "quiet_weapons.h"
#include "sim/strikes/ion_blast.h"
#include "sim/strikes/strike_services.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"

namespace sim::world::strike_services {

using frame_inputs::FrameInputs;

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

// The neutral answers of every role the strike steps reach, in one fake so
// a test overrides the calls it watches across them.
class QuietStrikes : public quiet_weapons::QuietWeapons,
                     public neutral_roles::QuietAnimations,
                     public neutral_roles::QuietSubstrate,
                     public match::open_questions::OpenSuperweapons,
                     public neutral_houses::NeutralHouses,
                     public match::open_questions::OpenFrameEvents,
                     public match::open_questions::LifecycleAnswers {
 public:
  QuietIonForces forces;

  ion_blast::IonForceHost& ion_force_host(Simulation&, FrameInputs&) override { return forces; }
};

// The frame's neutral roles with the strikes' roles replaced by the fake.
inline roles::FrameRoles strike_roles(neutral_roles::NeutralRoles& neutral, QuietStrikes& strikes) {
  return neutral_roles::with(neutral.roles(), strikes);
}

}  // namespace sim::world::strike_services
