#pragma once

// The serial mover: one ground mover's frame on the simulation thread,
// outside the parallel movement pass. It decides whether the mover is a
// drive-track mover, has reached its step target, asks for a foot path,
// takes a walk step or would cross into another cell, and writes what the
// caller must do into a `MovementTickOutcome`; the caller performs cell
// changes, track processing and path searches.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "sim/components/components.h"
#include "sim/game_entity/motion/facing_class.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/foot_speed.h"
#include "util/native_x87.h"

namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace rules::object_type {
struct ObjectType;
}

namespace sim::movement::movement_tick {

using components::DriveCoord;
using util::native_x87::NativeF64Bits;

// A compact read-only summary of a mover, packed as the retail bytes:
// bit 0 omni crusher, bit 8 regular crusher, bits 16-23 in_playfield,
// 24-31 category, 32-39 speed type (254 without a locomotor), 40-47
// locomotor kind (255 without one), 48-55 movement zone (0 without one).
struct MoverSnapshot {
  std::uint64_t bits = 0;

  static constexpr std::uint8_t kNoSpeedType = 254;
  static constexpr std::uint8_t kNoKind = 255;

  static MoverSnapshot from_bytes(const std::array<std::uint8_t, 7>& bytes);
  // omni crusher, regular crusher, in_playfield, category, speed type,
  // kind, movement zone.
  std::array<std::uint8_t, 7> bytes() const;
  std::uint8_t kind() const { return static_cast<std::uint8_t>(bits >> 40); }

  friend bool operator==(MoverSnapshot, MoverSnapshot) = default;
};

// The walk plan to resume: kind 0 (plain), 1 (the step scales its reduced
// length by the factor) or 4, with the mover's state when it was made.
struct WalkPlan {
  std::uint64_t kind = 0;
  NativeF64Bits speed_factor;
  // The mover's position when the plan was made; Walk movers only.
  std::optional<ground_pose::Position> position;
  std::array<std::uint8_t, 7> snapshot{};
  std::uint8_t present = 1;
  // 0 or 1 for a prone infantry (its type's crawl flag), 2 otherwise.
  std::uint8_t crawl = 2;
  friend bool operator==(const WalkPlan&, const WalkPlan&) = default;
};

// A walker's request for a foot path. After the search the caller hands
// `plan` back to advance_ordinary_mover.
struct FootPathRequest {
  WalkPlan plan;
  std::uint64_t mover = 0;
  // The mover's walk destination.
  DriveCoord destination;
  // The search starts from the cell the stored path reaches after its first
  // direction.
  bool walk_existing_first = false;
  friend bool operator==(const FootPathRequest&, const FootPathRequest&) = default;
};

// The failure values that the request's own search gives; the move-path
// finder's other failures come back unchanged.
inline constexpr std::uint32_t kNoSearchContext = 5;
inline constexpr std::uint32_t kPrefixNotWalkable = 6;

struct SearchCells {
  std::uint16_t start_x = 0;
  std::uint16_t start_y = 0;
  std::uint16_t goal_x = 0;
  std::uint16_t goal_y = 0;
  friend bool operator==(const SearchCells&, const SearchCells&) = default;
};

// One question to the move-path finder; both ends use the same zone and
// no extra blocker is given.
struct MovePathQuery {
  SearchCells cells;
  bool on_bridge = false;
  // The request's movement zone byte (signed; -1 for none).
  std::int8_t movement_zone = 0;
  // The caller's search flags shifted left by 8, joined with the crawl byte.
  std::uint32_t flags = 0;
  friend bool operator==(const MovePathQuery&, const MovePathQuery&) = default;
};

// A direction list, or the finder's failure value.
using MovePathResult = std::expected<std::vector<std::int32_t>, std::uint32_t>;

// What a foot-path search reaches beyond the store. Calls run on the thread
// that answers the request.
class FootPathSearchHost {
 public:
  virtual ~FootPathSearchHost() = default;
  // The mover's navigation coordinate in leptons; none when it has no
  // active locomotor.
  virtual std::optional<DriveCoord> navigation_coordinate(const game_entity::GameEntity& mover) = 0;
  // Whether a path search context (a path grid with its views) exists.
  virtual bool has_search_context() const = 0;
  // The move-path finder from the start cell to the goal cell.
  virtual MovePathResult find_move_path(const MovePathQuery& query) = 0;
};

struct StepReached {
  std::uint64_t mover = 0;
  DriveCoord head;
  friend bool operator==(const StepReached&, const StepReached&) = default;
};
struct BoundaryCrossing {
  std::uint64_t mover = 0;
  // The point in leptons the step would have reached in the other cell.
  DriveCoord position;
  friend bool operator==(const BoundaryCrossing&, const BoundaryCrossing&) = default;
};
struct DeferredPlan {
  std::uint64_t mover = 0;
  WalkPlan plan;
  friend bool operator==(const DeferredPlan&, const DeferredPlan&) = default;
};
struct TrackMover {
  std::uint64_t mover = 0;
  bool ship = false;
  friend bool operator==(const TrackMover&, const TrackMover&) = default;
};
struct TrackContinuation {
  std::uint64_t mover = 0;
  bool ship = false;
  bool ready = true;
  friend bool operator==(const TrackContinuation&, const TrackContinuation&) = default;
};

// What one call leaves the caller to do; every part is optional.
struct MovementTickOutcome {
  std::optional<StepReached> step_reached;
  std::optional<BoundaryCrossing> boundary_crossing;
  std::optional<FootPathRequest> path_request;
  std::optional<DeferredPlan> deferred_plan;
  std::optional<TrackMover> track_mover;
  std::optional<TrackContinuation> track_continuation;
  // Saturates at the all-ones value.
  std::uint32_t advance_count = 0;

  void raise_count() {
    if (advance_count != UINT32_MAX) ++advance_count;
  }
  friend bool operator==(const MovementTickOutcome&, const MovementTickOutcome&) = default;
};

struct StepContext {
  const ground_pose::ResolvedTerrainGrid* terrain = nullptr;
  // The movement context handed to the walk step.
  const ground_pose::PathGrid* path_grid = nullptr;
  // Whether snapshots read the mover's in_playfield (else 1).
  bool read_in_playfield = false;
};

// The rule set's and the world's speed inputs.
struct SpeedInputs {
  const foot_speed::SpeedHost& host;
  // The rules' speed value handed to the veterancy speed function.
  NativeF64Bits rules_speed;
};

// The plan of advance_ordinary_mover: from begin_movement, after the
// caller's own track handling (no entry track test, no count), or a walk
// plan to resume.
struct EntryPlan {};
struct AfterTrackPlan {};
using MoverPlan = std::variant<EntryPlan, AfterTrackPlan, WalkPlan>;

// The start cell is the cell of the mover's navigation coordinate (a mover
// without one stops the program), the goal the cell of the lepton pair;
// both divide by 256 toward zero and keep the low 16 bits.
SearchCells core_search_cells(const game_entity::GameEntity& mover, std::array<std::int32_t, 2> destination,
                              FootPathSearchHost& host);

// The request's search toward the lepton pair. A mover no longer in the
// store stops the program.
MovePathResult search(const FootPathRequest& request, std::array<std::int32_t, 2> destination,
                      const entity_store::EntityStore& store, const ground_pose::ResolvedTerrainGrid* terrain,
                      FootPathSearchHost& host, std::uint32_t search_flags);

// Whether the walker's idle finish would write: a positive speed fraction
// (bits from 1 to those of positive infinity) or a scold latch.
bool idle_finish_changes(const game_entity::GameEntity& e);

// No direction left before the end byte at the cursor.
bool path_used_up(const components::FootPathQueue& path);

// An Infantry whose infantry mission leaf's Doing is Walk, Crawl or Swim.
bool walking_doing(const game_entity::GameEntity& e);

// A timed turn with time left; a turn without a start frame has none.
bool body_turning(const facing_class::FacingClass& facing, std::int32_t frame);

// 0 or 1 from the type's crawl flag for a prone infantry; 2 otherwise, and
// also for a prone infantry whose type does not resolve.
std::uint8_t crawl_flag(const game_entity::GameEntity& e, const rules::object_type::ObjectType* type);

std::optional<MoverSnapshot> snapshot_mover(const entity_store::EntityStore& store, std::uint64_t mover,
                                            bool read_in_playfield);

MovementTickOutcome begin_movement(entity_store::EntityStore& store, std::uint64_t mover, std::int32_t frame,
                                   const StepContext& context, const SpeedInputs& speed);

void advance_ordinary_mover(entity_store::EntityStore& store, std::uint64_t mover, const StepContext& context,
                            std::int32_t frame, const SpeedInputs& speed, MovementTickOutcome& outcome,
                            const MoverPlan& plan);

}  // namespace sim::movement::movement_tick
