#pragma once

// Ion blasts: the ground ripples that spread from an ion cannon strike, an
// Onyx ion cannon warhead or a dominator strike. The world keeps them in a
// list; the ion cannon step advances and retires them and applies their
// forces, the presentation draws them. Blasts without forces (dominator
// ripples among them) move no units and are not hashed, but are saved with
// the others so that a read-back world holds the same list.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rules/onyx_ion_cannon.h"
#include "sim/intern/intern.h"
#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/error.h"
#include "util/state_hasher.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::onyx_warhead {
struct IonCannonRules;
}
namespace rules::warhead_type {
struct WarheadType;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::ion_blast {

using intern::InternedId;
using Coord = std::array<std::int32_t, 3>;

struct IonBlast {
  // The warhead whose Onyx ion cannon rules govern the blast; none for
  // ordinary and dominator blasts.
  std::optional<InternedId> onyx_warhead;
  Coord coord{};
  // Frames since the blast began.
  std::int32_t frame = 0;
  // Ripples without forces.
  bool skip_forces = false;
  friend bool operator==(const IonBlast&, const IonBlast&) = default;

  static constexpr std::string_view kSavedName = "IonBlast";
  template <class V>
  void fields(V& v) {
    v.field("coord", coord);
    v.field("frame", frame);
    v.field("skip_forces", skip_forces);
    v.field("onyx_warhead", onyx_warhead);
  }
};

using IonBlasts = std::vector<IonBlast>;

void add_dominator_ion_blast(IonBlasts& blasts, const Coord& coord);

// Where a trigger's blast goes.
class WaypointGroundHost {
 public:
  virtual ~WaypointGroundHost() = default;
  // The slot of a valid waypoint number.
  virtual std::optional<std::size_t> waypoint_slot(std::int32_t waypoint) const = 0;
  // The cell the scenario defines for the slot, if any.
  virtual std::optional<std::pair<std::uint16_t, std::uint16_t>> waypoint_cell(std::size_t slot) const = 0;
  virtual std::optional<Coord> cell_ground_coord(std::uint16_t x, std::uint16_t y) const = 0;
};

// A trigger's blast at a waypoint; an undefined waypoint stands for cell
// (0, 0). False when nothing was added.
bool trigger_ion_blast(const WaypointGroundHost& host, IonBlasts& blasts, std::int32_t waypoint);

// A warhead's Onyx blast, when its ion cannon rules raise one.
void onyx_apply_ripples(intern::StringInterner& interner, IonBlasts& blasts, const Coord& coord,
                        const rules::warhead_type::WarheadType& warhead);

// The Onyx ion cannon rules of a blast's warhead; none without a warhead,
// for an unknown one or one without such rules.
const rules::onyx_warhead::IonCannonRules* onyx_ion_cannon(const intern::StringInterner& interner,
                                                           std::optional<InternedId> warhead,
                                                           const rules::ruleset::RuleSet& rules);

// The ripple offset (2X) of a ripple table value above 0: the value's
// position on its ring turned into a sideways push.
std::int32_t ripple_offset(std::int8_t value);

// The world the forces of a blast reach.
class IonForceHost {
 public:
  virtual ~IonForceHost() = default;
  virtual bool has_terrain_grid() const = 0;
  // A cell inside the grid that is a real cell.
  virtual bool real_cell(std::int32_t x, std::int32_t y) const = 0;
  // The entity occupants of the cell, in the cell's order.
  virtual std::vector<std::uint64_t> occupants(std::int32_t x, std::int32_t y) const = 0;
  virtual std::int32_t world_z(std::uint64_t id) const = 0;
  virtual std::int32_t projected_radius(const IonBlast& blast, const Coord& position) const = 0;
  // The signed byte of the shared ripple table.
  virtual std::int8_t ripple_value(std::size_t index) const = 0;
  // Resets the object's ripple record, stores the offset and stops its foot.
  virtual void push(std::uint64_t id, std::int32_t offset) = 0;
  virtual bool has_loaded_voxel(InternedId type) const = 0;
  virtual void rock(std::uint64_t id, const IonBlast& blast, const Coord& position, std::uint16_t facing) = 0;
};

// The index of a blast frame's row 257, column R, in the ripple table.
inline std::size_t ripple_index(std::int32_t frame, std::int32_t radius) {
  return static_cast<std::size_t>(frame) * 131072 + 65792 + static_cast<std::size_t>(radius);
}

// Pushes and rocks the units and infantry of the 7 x 7 cells around the
// blast.
void apply_ion_blast_forces(const Simulation& world, const IonBlast& blast, IonForceHost& host);

// Dominator ripples kept by the application outside the world.
struct RetainedDominatorRipples {
  IonBlasts blasts;
  // Moves the world's dominator ripples (forces skipped, no warhead) here,
  // in order.
  void take_from(IonBlasts& world);
  // Puts them back at the front of the world's list, in order.
  void resume_in(IonBlasts& world);
};

// Only blasts with forces take part; none writes nothing.
void hash_ion_blasts(std::span<const IonBlast> blasts, util::state_hasher::StateHasher& hasher);

// The saved list: every blast, in list order, those without forces too.
IonBlasts saved_ion_blasts(std::span<const IonBlast> blasts);
std::expected<std::vector<std::uint8_t>, util::save_codec::Error> save(std::span<const IonBlast> blasts);
snapshot::saved_ids::Result walk_saved_ids(const IonBlasts& saved, std::size_t name_count);

}  // namespace sim::world::ion_blast
