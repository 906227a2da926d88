#pragma once

// Strike services with no audience: no target is anywhere, nothing draws,
// damages or spawns, and ion blasts find no terrain to push.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/match/open_questions.h"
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

class QuietStrikes : public sim::match::open_questions::OpenStrikeAnswers {};

}  // namespace sim::world::strike_services
