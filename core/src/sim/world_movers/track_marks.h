#pragma once

// The raw occupation bits of vehicles and aircraft (0x20 a vehicle, 0x40 an
// aircraft, in a cell's ground or bridge-deck byte): the mark of a unit at a
// coordinate, the two cells a unit on a curved drive track holds, the
// dispatch by category; the cell-marked bit and the height set without
// marks; and the train smash, which destroys what stands in a cell a train
// enters. Objects are found by id at every step; an absent one makes an
// operation do nothing (false where a boolean is answered).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/components/components.h"
#include "sim/intern/intern.h"
#include "sim/locomotion/track_process.h"
#include "sim/movement/track_raw_mark.h"
#include "sim/occupancy/raw_occupation.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::movement::bump_crush {
class CrushHost;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::substrate {
struct ObjectSubstrate;
}

namespace sim::world::track_marks {

using components::DriveCoord;
using locomotion::track_process::TrackProgress;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using pathfinding::core::PathGrid;

// One object listed in a cell: a terrain object or an entity.
struct CellObject {
  std::uint64_t id = 0;
  bool terrain_object = false;
  friend bool operator==(const CellObject&, const CellObject&) = default;
};

// A direct damage record of the damage commit.
struct DirectDamage {
  std::uint64_t receiver = 0;
  std::optional<std::uint64_t> source;
  std::int32_t damage = 0;
  intern::InternedId warhead;
  bool first_flag = false;
  bool second_flag = false;
  friend bool operator==(const DirectDamage&, const DirectDamage&) = default;
};

// What the marks and the train smash reach outside the world record. Calls
// run on the simulation thread with exclusive access to the world.
class TrackMarksServices {
 public:
  virtual ~TrackMarksServices() = default;
  // The terrain objects and entities listed in the cell on the ground
  // (`deck` false) or deck layer, in list order (cell_content::cell_objects).
  virtual std::vector<CellObject> cell_objects(const Simulation& world, std::uint16_t x, std::uint16_t y,
                                               bool deck) const = 0;
  // The alliance, invulnerability and gate answers of the crush rule.
  virtual const movement::bump_crush::CrushHost& crush_host() const = 0;
  // Simulation::commit_noncombat_aoe_receivers with one non-combat area
  // receiver: the terrain object, in its cell.
  virtual void commit_noncombat_aoe_receiver(Simulation& world, const rules::ruleset::RuleSet& rules,
                                             std::uint64_t terrain_object, std::int32_t damage,
                                             intern::InternedId warhead, std::uint16_t x, std::uint16_t y) = 0;
  // Simulation::commit_direct_damage_receiver: commits the damage and its
  // consequences (deaths, follow-ups).
  virtual void commit_direct_damage_receiver(Simulation& world, const rules::ruleset::RuleSet& rules,
                                             const DirectDamage& damage) = 0;
};

// The track state of a unit: the selected runtime's progress and head-to
// coordinate ((0, 0, 0) without one), and the unit's coordinate (its stored
// height, else its level × 104). None without a locomotor or without a
// selected runtime of the flavour holding a progress.
struct TrackState {
  TrackProgress progress;
  DriveCoord head;
  DriveCoord position;
};
std::optional<TrackState> track_state(const Simulation& world, std::uint64_t id, bool ship);
// The unit's coordinate as its track state gives it.
DriveCoord track_position(const game_entity::GameEntity& unit);

// Where a vehicle's raw mark goes.
using movement::track_raw_mark::MarkPlace;

// The raw vehicle bit at the coordinate; answers the cell's record after a
// mark. A mark goes to the deck when the coordinate is at or above the
// deck there and the map's cell holds a structural bridge; in the Onyx form
// the chosen layer is remembered, and a clear takes the remembered layer
// (see the table in the source); otherwise a clear takes the deck by the
// height alone. The cell is the coordinate over 256, cut toward zero.
std::optional<occupancy::RawCellOccupation> track_raw_mark_at(Simulation& world, TrackMarksServices& services,
                                                              const MarkPlace& place, std::uint64_t id,
                                                              const DriveCoord& at, bool mark);
// The same at the object's own coordinate.
void track_raw_mark(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t id,
                    bool mark);

// The two coordinates a unit on a drive track holds: the jump cell's (on a
// curved raw track 3 to 6 driven forward, before its jump point) and the
// head-to coordinate; both absent without a track state or with a zero
// head-to coordinate.
struct OccupationCoords {
  std::optional<DriveCoord> jump;
  std::optional<DriveCoord> head;
  friend bool operator==(const OccupationCoords&, const OccupationCoords&) = default;
};
OccupationCoords track_occupation_coords(const Simulation& world, std::uint64_t id, bool ship,
                                         const DriveCoord& head_to);
// Marks or clears the jump cell first, then the head-to coordinate.
void track_apply_occupation_at(Simulation& world, TrackMarksServices& services, const MarkPlace& place,
                               std::uint64_t id, bool ship, const DriveCoord& head_to, bool mark);
// The same at the selected runtime's head-to coordinate ((0, 0, 0) without
// one).
void track_apply_occupation(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t id,
                            bool ship, bool mark);

// The raw mark by category at a coordinate: a vehicle's bit as
// track_raw_mark_at, an infantry's sub-cell spot (walk_head::raw_at), an
// aircraft's 0x40 bit (on the deck when a map is loaded, the coordinate is
// at or above the deck and the cell holds a structural bridge; no Onyx
// memory); a building marks nothing. True when marked.
bool object_raw_receiver_at(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t id,
                            const DriveCoord& at, bool mark);
// object_raw_receiver_at at the object's own coordinate for an object whose
// track-occupation flag is set and that is not infantry.
bool foot_mark_raw(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t id,
                   bool mark);

// Clears every cell the object's locomotor holds as it leaves the map
// (locomotor_owner::locomotor_mark_all_occupation_bits with marking off):
// a drive or ship track's jump and head-to cells, a hover's or mech's raw
// mark at its step head (else at its coordinate), a walker's raw spot. The
// teleport and jumpjet hold none here.
void release_locomotor_occupation(Simulation& world, TrackMarksServices& services, const MarkPlace& place,
                                  std::uint64_t id);

// Sets the cell-marked bit to `value` (non-zero sets it) and answers its old
// value. The object must be stored.
std::uint8_t replace_foot_marked_byte(substrate::ObjectSubstrate& substrate, std::uint64_t id, std::uint8_t value);

// The object's exact height from the ground at its on-bridge flag plus the
// offset (Position::set_height without a bridge grid); marks untouched.
void set_object_height_unmarked(Simulation& world, const ResolvedTerrainGrid* map, std::uint64_t id,
                                std::int32_t offset);

// Whether the crusher may crush the victim: different owners that are not
// allied; the crusher's type has OmniCrusher and the victim is no building
// and not omni-crush resistant, or the victim is crushable and not immune;
// and the victim is not invulnerable. False when either is absent.
bool object_crushable_by_unit(const Simulation& world, const TrackMarksServices& services, std::uint64_t crusher,
                              std::uint64_t victim, const rules::ruleset::RuleSet& rules);

// Damage of the train smash.
inline constexpr std::int32_t kSmashDamage = 10000;
inline constexpr std::int32_t kTrainSelfDamage = 20;

// A train (its type has IsTrain, and it is no follower car) entering the
// cell destroys what is listed there with C4Warhead, in list order: each
// terrain object and each entity it may not crush takes kSmashDamage, and
// after each the train takes kTrainSelfDamage while it still exists.
void track_train_smash(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t train,
                       std::uint16_t cell_x, std::uint16_t cell_y, const rules::ruleset::RuleSet& rules);

}  // namespace sim::world::track_marks
