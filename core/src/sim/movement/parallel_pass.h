#pragma once

// The movement pass: every ground mover whose turn reached its movement
// step leaves a job; one plan per job is computed on the worker pool from a
// read-only view of the world, the plans are applied one by one in job
// order on the simulation thread, and the movers whose plan was refused run
// the serial locomotor turn after the batch, in job order. The result does
// not depend on the number of workers nor on the order they finish in.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "map/resolved_terrain/native_cell.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/locomotion/track_process.h"
#include "sim/locomotion/walk_head.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/track_speed.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "util/native_x87.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace rules::overlay_types {
struct OverlayTypeFlags;
}

namespace sim::movement::parallel_pass {

using entity_store::EntitySlot;
using entity_store::EntityStore;
using game_entity::GameEntity;

// Bits of the visit flags, the quiet byte of the store's per-slot visit
// record, which every waking write clears.
inline constexpr std::uint8_t kVisitSteady = 0x01;
inline constexpr std::uint8_t kVisitSlopeSampleDue = 0x04;

// One object whose turn reached its movement step, in visiting order.
struct MovementJob {
  std::uint64_t id = 0;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  // When clear the visit flags count as all clear.
  bool visit_flags_apply = false;
  // The body frame value the object's turn set before movement.
  std::optional<std::uint32_t> body_frame_override;
  friend bool operator==(const MovementJob&, const MovementJob&) = default;
};

// The gate's facts that live in records the entity does not answer alone.
// Asked on worker threads at the same time: an implementation only reads.
class MoveGateHost {
 public:
  virtual ~MoveGateHost() = default;
  // A Unit or Aircraft with a temporal part whose teleport state is active
  // with a positive remaining count, or whose chrono-warp state is active.
  virtual bool temporal_warp_holds(const GameEntity& entity) const = 0;
  // The Zavido freeze rules of the object's type say frozen; asked only
  // while Zavido plays.
  virtual bool zavido_frozen(const GameEntity& entity) const = 0;
};

// The facts of a walker's cell crossing that live in records the pass does
// not reach: display layers, overlays and the houses' discovery. Asked on
// worker threads at the same time: an implementation only reads.
class WalkCrossHost {
 public:
  virtual ~WalkCrossHost() = default;
  // The object is drawn on the ground layer.
  virtual bool on_ground_layer(const GameEntity& entity) const = 0;
  // Recalculating the cell after a mover enters it would change nothing
  // (asked only while a terrain grid exists).
  virtual bool cell_recalc_clean(std::uint16_t x, std::uint16_t y) const = 0;
  // The object entering the cell changes no house's discovery.
  virtual bool discovery_is_noop(const GameEntity& entity, std::uint16_t x, std::uint16_t y) const = 0;
};

// The cell-entry facts of a walker's admission into its next cell. Asked on
// worker threads at the same time: an implementation only reads.
class WalkEntryHost {
 public:
  virtual ~WalkEntryHost() = default;
  // The move code of the walker entering the cell from the given direction
  // at its height there (0 enters, 2 waits); none when the answer had to
  // gather facts.
  virtual std::optional<std::uint8_t> foot_entry_code(const GameEntity& walker, map::cell_grid::NativeCellIdentity cell,
                                                      std::uint8_t direction) const = 0;
  // Entering the cell would pick up a crate.
  virtual bool crate_pickup_due(const GameEntity& walker, std::uint16_t x, std::uint16_t y) const = 0;
};

// The entry question of a drive-track mover. Asked on worker threads at the
// same time: an implementation only reads.
class TrackEntryHost {
 public:
  virtual ~TrackEntryHost() = default;
  // The move code of the mover entering the cell on its layer (1 on a deck)
  // at the level of the move (0 enters, 2 waits); none when the answer had
  // to gather facts.
  virtual std::optional<std::uint8_t> track_entry_code(const GameEntity& mover, map::cell_grid::NativeCellIdentity cell,
                                                       std::uint8_t layer, std::int32_t level) const = 0;
  // The overlay type index of a cell of the map as a fresh track reads it;
  // none for a cell without overlay.
  virtual std::optional<std::int32_t> track_overlay(std::uint16_t x, std::uint16_t y) const = 0;
  // The type flags of an overlay type index as the fresh track's accept
  // reads them from the rules' overlay types; null for an index that names
  // no type.
  virtual const rules::overlay_types::OverlayTypeFlags* track_overlay_type(std::int32_t overlay) const = 0;
  // The target fraction that the start of a fresh track toward the cell
  // publishes from the type's speed, stored into the mover's track runtime;
  // none when the start would write anything else, or the answer cannot be
  // given without writing.
  virtual std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const GameEntity& mover,
                                                                            std::int32_t type_speed, std::uint16_t x,
                                                                            std::uint16_t y) const = 0;
  // The cell holds a crate mark, which the start of a track would pick up
  // or trace.
  virtual bool crate_marked(std::uint16_t x, std::uint16_t y) const = 0;
};

// What the workers read, built once per pass. Nobody writes any of it
// while the plans are computed.
struct ParallelMoveView {
  const EntityStore& store;
  const MoveGateHost& gate;
  // May be absent.
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  // The world's shared out-of-map dummy cell.
  map::resolved_terrain::native_cell::SharedCellDummy dummy;
  std::uint32_t frame = 0;
  bool onyx_plays = false;
  bool zavido_plays = false;
  // Set while extension modules watch objects or hold a trigger for event
  // 1063: every mover that passes the gate runs serially.
  bool serial_only = false;
  // Set while an extension module holds a trigger for event 1064: walkers
  // take no batched route inside the pass.
  bool no_route_peek = false;
  // The speed inputs of a walk step; without a host no walker steps purely.
  // Asked on worker threads at the same time: an implementation only reads.
  const foot_speed::SpeedHost* speeds = nullptr;
  util::native_x87::NativeF64Bits rules_speed = foot_speed::kF64One;
  // The movement context of the walk step; may be absent.
  const ground_pose::PathGrid* path_grid = nullptr;
  // The facts of a cell crossing; without a host no walker crosses purely.
  const WalkCrossHost* crossing = nullptr;
  // The rules are in Onyx form.
  bool onyx_form = false;
  // The sub-cell marks of walkers; without them, and without an entry host,
  // no walker is admitted into its next cell purely.
  const occupancy::RawCellOccupationGrid* raw = nullptr;
  const WalkEntryHost* entry = nullptr;
  // The path batch with its ready answers and what it reads of the world;
  // either may be absent, and then no path search is deferred purely.
  const path_batch::PathBatch* path_batch = nullptr;
  const path_batch::PathBatchHost* path_host = nullptr;
  // The speed step of a drive-track mover; without it, or without the
  // speed host's type lookup, no drive-track mover steps purely.
  const track_speed::TrackSpeedHost* track_speeds = nullptr;
  // The cell lists; without them no drive-track mover turns toward its
  // next cell purely.
  const occupancy::OccupancyGrid* occupancy = nullptr;
  // The zone precheck of a moving drive-track mover toward its track
  // destination; without it such a mover runs serially.
  const foot_path::FootPathHost* foot_paths = nullptr;
  // The rules' blockage path delay; without it no walker waits for a
  // blocked cell purely.
  std::optional<std::int32_t> blockage_path_delay = std::nullopt;
  // The rules' path delay in frames; without it no walker takes a batched
  // route while it waits.
  std::optional<std::int32_t> path_delay = std::nullopt;
  // The move code of a drive-track mover entering its next cell; without it
  // no drive-track mover waits for a blocked cell or starts a fresh track
  // purely.
  const TrackEntryHost* track_entry = nullptr;
};

// The entity a pure plan writes: found by slot while the generation
// matches, else by id.
struct MoverSlot {
  std::uint32_t generation = 0;
  std::uint32_t slot = 0;
  friend bool operator==(const MoverSlot&, const MoverSlot&) = default;
};

namespace plan {
// The object does not move this frame.
struct Skip {
  friend bool operator==(const Skip&, const Skip&) = default;
};
// The mover runs the serial locomotor turn after the batch. `steady` is the
// steady mark the gate read, which the serial stage's re-check honours.
struct Serial {
  bool steady = false;
  friend bool operator==(const Serial&, const Serial&) = default;
};
// The mover's movement for the frame is complete.
struct NoOp {
  MoverSlot at;
  friend bool operator==(const NoOp&, const NoOp&) = default;
};
// A slope-sample turn: counted always; a changed slope starts the slope
// transition.
struct SlopeSample {
  bool changed = false;
  std::uint8_t slope = 0;
  MoverSlot at;
  friend bool operator==(const SlopeSample&, const SlopeSample&) = default;
};
// A walker with nothing to do; `finish` zeroes its speed and scold latch.
struct WalkIdle {
  bool finish = false;
  MoverSlot at;
  friend bool operator==(const WalkIdle&, const WalkIdle&) = default;
};
// A walker waiting out its path timer; `clear_action` drops a walking Doing.
struct WalkWaitTimer {
  bool clear_action = false;
  MoverSlot at;
  friend bool operator==(const WalkWaitTimer&, const WalkWaitTimer&) = default;
};
// A walker whose path search is deferred: the request the path batch takes,
// and whether a walking Doing is dropped.
struct WalkDeferPath {
  bool clear_action = false;
  std::uint8_t request_kind = 0;
  std::uint8_t request_payload = 0;
  MoverSlot at;
  friend bool operator==(const WalkDeferPath&, const WalkDeferPath&) = default;
};
// A webbed infantry: no step, its stepping mark and scold latch clear.
struct WalkWebbed {
  MoverSlot at;
  friend bool operator==(const WalkWebbed&, const WalkWebbed&) = default;
};
// A walker's step that stays in its cell.
struct WalkStep {
  ground_pose::Position position;
  facing_class::FacingClass facing;
  MoverSlot at;
  friend bool operator==(const WalkStep&, const WalkStep&) = default;
};
// An infantry's step into its next cell: the step's position and facing,
// the cells left and entered, the bridge answer of the transition (0 onto
// the deck, 1 off the bridge, 2 unchanged), the layers before and after
// (0 ground, 1 deck) and the sub-cell spot it takes.
struct WalkCrossCell {
  ground_pose::Position position;
  facing_class::FacingClass facing;
  std::uint16_t old_x = 0;
  std::uint16_t old_y = 0;
  std::uint16_t new_x = 0;
  std::uint16_t new_y = 0;
  std::uint8_t bridge_code = 2;
  std::uint8_t old_layer = 0;
  std::uint8_t new_layer = 0;
  std::uint8_t spot = 0;
  MoverSlot at;
  friend bool operator==(const WalkCrossCell&, const WalkCrossCell&) = default;
};
// An infantry admitted into a sub-cell spot of its next cell: its mark
// moves from its current point to the head, and it takes its first step
// toward the head.
struct WalkFreshHead {
  components::DriveCoord current;
  components::DriveCoord head;
  // The raw cell of the head (off the map: the dummy's) and the layer its
  // mark goes to.
  std::uint16_t target_x = 0;
  std::uint16_t target_y = 0;
  bool target_off_map = false;
  bool on_deck = false;
  std::optional<intern::InternedId> owner;
  // The spot's bit in the raw occupation.
  std::uint8_t mask = 0;
  bool from_route = false;
  // The raw writes that move the mark: the clear at the current point and
  // the mark at the head.
  locomotion::walk_head::RawSpotMark clear_mark;
  locomotion::walk_head::RawSpotMark head_mark;
  // The step the walker takes toward the head in the same frame.
  ground_pose::Position step_position;
  facing_class::FacingClass step_facing;
  MoverSlot at;
  friend bool operator==(const WalkFreshHead&, const WalkFreshHead&) = default;
};
// The marks the drive-track kinds act on.
struct TrackMarks {
  bool is_ship = false;
  // The slope sample taken with the plan.
  bool slope_changed = false;
  std::uint8_t slope = 0;
  // 0 or 1 is stored into the runtime's turn latch; 2 leaves it.
  std::uint8_t turn_latch = 2;
  // The track head is cleared.
  bool clear_head = false;
  // The track progress's residual becomes 0.
  bool reset_progress = false;
  // The speed fraction becomes 0.
  bool stop = false;
  // The Seldom bridge-transition mark is set.
  bool bridge_transition = false;
  friend bool operator==(const TrackMarks&, const TrackMarks&) = default;
};
// A drive-track mover on a valid track that may not move this frame: its
// residual becomes 0.
struct TrackRest {
  TrackMarks marks;
  MoverSlot at;
  friend bool operator==(const TrackRest&, const TrackRest&) = default;
};
// A drive-track mover that stops or waits in place, and the path request
// it registers (kind 255: none).
struct TrackStop {
  TrackMarks marks;
  MoverSlot at;
  std::uint8_t request_kind = 255;
  std::uint8_t request_payload = 0;
  friend bool operator==(const TrackStop&, const TrackStop&) = default;
};
// A drive-track mover whose door is busy.
struct TrackDoorWait {
  TrackMarks marks;
  MoverSlot at;
  friend bool operator==(const TrackDoorWait&, const TrackDoorWait&) = default;
};
// A drive-track mover that first turns its body toward its next direction
// (direction × 8192).
struct TrackFace {
  std::uint16_t facing = 0;
  TrackMarks marks;
  MoverSlot at;
  friend bool operator==(const TrackFace&, const TrackFace&) = default;
};
// A raw vehicle mark the step lifts: the point and the height it was at.
struct RawTrackMark {
  bool present = false;
  components::DriveCoord at;
  friend bool operator==(const RawTrackMark&, const RawTrackMark&) = default;
};
// The cell a drive-track step leaves and the one it enters, the layers
// before and after (0 ground, 1 deck) and the bridge answer of the crossing
// (0 onto the deck, 1 off the bridge, 2 unchanged); `code` 255 when the
// step stays in its cell.
struct TrackCrossing {
  static constexpr std::uint8_t kNone = 255;
  std::uint16_t old_x = 0;
  std::uint16_t old_y = 0;
  std::uint16_t new_x = 0;
  std::uint16_t new_y = 0;
  std::uint8_t old_layer = 0;
  std::uint8_t new_layer = 0;
  std::uint8_t code = kNone;
  friend bool operator==(const TrackCrossing&, const TrackCrossing&) = default;
};
// A drive-track mover's frame along its current track: the speed step's
// fractions, the points paid and the residual step, with at most one cell
// crossing.
struct TrackStep {
  ground_pose::Position position;
  facing_class::FacingClass facing;
  locomotion::track_process::TrackProgress progress;
  // Lifted on the first point paid while the foot occupation is enabled,
  // and at the track's cell-mark point.
  RawTrackMark first_mark;
  RawTrackMark second_mark;
  TrackCrossing crossing;
  std::optional<util::native_x87::NativeF64Bits> new_target;
  std::optional<util::native_x87::NativeF64Bits> new_applied;
  TrackMarks marks;
  MoverSlot at;
  friend bool operator==(const TrackStep&, const TrackStep&) = default;
};
// A walker whose next cell must be waited for: its new path runtime (the
// blocked mark set, the blocked timer started when it was clear), how its
// route is taken (0 restart, 1 keep timers, 2 none) and the path request to
// register (kind 255: none). Like the serial walker, it sets no
// bridge-transition mark.
struct WalkBlocked {
  components::FootPathRuntime runtime;
  std::uint8_t route_mode = 2;
  std::uint8_t request_kind = 255;
  std::uint8_t request_payload = 0;
  MoverSlot at;
  friend bool operator==(const WalkBlocked&, const WalkBlocked&) = default;
};
// A drive-track mover whose next cell must be waited for: its new path
// runtime (the blocked mark set, the blocked timer started when it was
// clear), the marks (the head cleared) and the path request to register
// (kind 255: none). `retire` clears the scold latch and ends the track's
// turn selection.
struct TrackBlocked {
  components::FootPathRuntime runtime;
  bool retire = false;
  std::uint8_t request_kind = 255;
  std::uint8_t request_payload = 0;
  TrackMarks marks;
  MoverSlot at;
  friend bool operator==(const TrackBlocked&, const TrackBlocked&) = default;
};
// A cell a fresh track claims in its batch.
struct ClaimCell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const ClaimCell&, const ClaimCell&) = default;
};
// The start of a new track from the mover's cell into the next one, and the
// frame's step on it (within the mover's cell).
struct FreshTrack {
  // The target fraction the start publishes.
  util::native_x87::NativeF64Bits fresh_target;
  // The control-table row of the new track, and the cells it covers (1 or
  // 2).
  std::uint32_t selector = 0;
  std::uint8_t cells = 1;
  // The point the track heads for, and the handoff point it marks first
  // when it has one.
  components::DriveCoord head;
  std::optional<components::DriveCoord> handoff;
  // The path's reference cell: the cell of the track destination.
  std::int16_t reference_x = 0;
  std::int16_t reference_y = 0;
  // The head's cell, the handoff's and, for a two-cell track, the next
  // cell.
  std::array<ClaimCell, 3> claims{};
  std::uint8_t claim_count = 0;
  // The track goes straight to crush through what stands ahead; a drive
  // mover keeps the mark for its entry into the next cell.
  bool straight = false;
  // The step; its marks are the plan's.
  TrackStep step;
  friend bool operator==(const FreshTrack&, const FreshTrack&) = default;
};
// A drive-track mover that starts a new track into its next cell. The block
// is shared by the copies of the plan and never written once made.
struct TrackFresh {
  std::shared_ptr<const FreshTrack> block;
  friend bool operator==(const TrackFresh& a, const TrackFresh& b) {
    return a.block == b.block || (a.block != nullptr && b.block != nullptr && *a.block == *b.block);
  }
};
}  // namespace plan

// Never saved and never hashed.
using MovePlan =
    std::variant<plan::Skip, plan::Serial, plan::NoOp, plan::SlopeSample, plan::WalkIdle, plan::WalkWaitTimer,
                 plan::WalkWebbed, plan::WalkStep, plan::WalkCrossCell, plan::WalkFreshHead, plan::WalkDeferPath,
                 plan::TrackRest, plan::TrackStop, plan::TrackStep, plan::TrackDoorWait, plan::TrackFace,
                 plan::WalkBlocked, plan::TrackBlocked, plan::TrackFresh>;

// The mover of a plan for writing: by slot while the generation matches,
// else by id; woken as the store's write accessors wake it. Null when it is
// gone.
GameEntity* find_and_wake(EntityStore& store, std::uint64_t id, MoverSlot at);

// Whether the plan is one of the pure kinds.
bool is_pure(const MovePlan& plan);

// The path requests the applied plans of one batch registered, in job
// order. The serial pass registers a mover's requests at its turn, so a plan's
// requests go to the pending list only once every refused mover before its
// job has run serially.
struct HeldPathRequests {
  struct Held {
    std::size_t job = 0;
    std::uint64_t id = 0;
    path_batch::WaitingRequest request;
  };
  std::vector<Held> held;
  std::size_t next = 0;  // the first not yet filed

  // Appends to `batch`'s pending list, in order, the held requests of the
  // jobs before `job`; the requests stay held while `batch` is absent.
  void file_before(path_batch::PathBatch* batch, std::size_t job);
  void file_all(path_batch::PathBatch* batch) { file_before(batch, SIZE_MAX); }
  bool empty() const { return next == held.size(); }
};

// The world parts the apply stage writes.
struct MoveWorld {
  EntityStore& store;
  // The world's count of slope-sample turns.
  std::uint64_t& slope_samples;
  std::uint32_t frame = 0;
  // The cell lists a crossing moves its mover between; without them a
  // crossing is refused.
  occupancy::OccupancyGrid* occupancy = nullptr;
  // The sub-cell marks an admission moves, with the cells they are read
  // through; without the marks an admission is refused.
  occupancy::RawCellOccupationGrid* raw = nullptr;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  const ground_pose::PathGrid* path_grid = nullptr;
  // Where deferred path searches are registered; may be absent.
  path_batch::PathBatch* path_batch = nullptr;
  // When present, the requests the plans register are moved here, each with
  // its job, instead of staying in the pending list: the caller files them
  // at their jobs' turns among the serial movers' requests.
  HeldPathRequests* held_requests = nullptr;
  // The rules are in Onyx form: a lifted raw track mark takes the layer the
  // mover remembers.
  bool onyx_form = false;
};

// The cells the plans of one batch claimed for the movers they start toward
// a new cell; a later admission into a claimed cell is refused.
class ClaimedCells {
 public:
  // Room for `count` claims without growing.
  void reserve(std::size_t count) { cells_.reserve(count); }
  void claim(std::uint16_t x, std::uint16_t y) {
    const std::uint32_t k = key(x, y);
    const auto at = std::ranges::lower_bound(cells_, k);
    if (at == cells_.end() || *at != k) cells_.insert(at, k);
  }
  bool claimed(std::uint16_t x, std::uint16_t y) const { return std::ranges::binary_search(cells_, key(x, y)); }

 private:
  static std::uint32_t key(std::uint16_t x, std::uint16_t y) { return (std::uint32_t{x} << 16) | y; }
  // Ascending and without repeats; only asked for membership.
  std::vector<std::uint32_t> cells_;
};

struct BatchResult {
  // Per job: 1 when its plan was applied.
  std::vector<std::uint8_t> applied;
  // The jobs that run serially, ascending.
  std::vector<std::size_t> serial;
  friend bool operator==(const BatchResult&, const BatchResult&) = default;
};

// (changed, slope) of the slope sample of a Drive or Ship mover: the slope
// of its cell, and whether it differs from the one its runtime settled on
// (on a bridge: whether either runtime slope is not 0). No change for a
// Structure, another locomotor, a missing runtime or cell, or no terrain.
std::pair<bool, std::uint8_t> sampled_slope_change(const GameEntity& entity,
                                                   const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain);

// The gate and the plan of one job, without the dummy-cell rule.
MovePlan compute_one_mover(const ParallelMoveView& view, const MovementJob& job);
// One plan per job on the worker pool, in job order, into `plans`, which
// ends with one plan per job. Each job runs with the dummy cell detached; a
// pure plan whose run stamped the dummy with another coordinate becomes
// Serial, so the dummy is stamped in job order. Plans already there are
// overwritten in place: a buffer kept from pass to pass is not made again,
// so the workers write their plans from the first job on.
void compute_movement_batch(const ParallelMoveView& view, std::span<const MovementJob> jobs,
                            std::vector<MovePlan>& plans);

// The guard of the track kinds that stay in their cell: true when the new
// turn latch is not 0, when the mover is not at its slot, or when no other
// object is listed in the mover's cell on its layer (ground, or the bridge
// deck when on a bridge).
bool verify_turn_complete_empty(const occupancy::OccupancyGrid& occupancy, const EntityStore& store, std::uint64_t id,
                                MoverSlot at, std::uint8_t new_turn_latch);

// Applies one pure plan; false when it is refused. A plan whose mover is
// gone counts as applied.
bool apply_pure_one(MoveWorld& world, ClaimedCells& claimed, const MovementJob& job, const MovePlan& plan);
// As above, alone in its batch.
bool apply_pure_one(MoveWorld& world, const MovementJob& job, const MovePlan& plan);
// Applies the plans in job order, over the first min(jobs, plans) entries.
BatchResult apply_pure_movement_batch(MoveWorld& world, std::span<const MovementJob> jobs,
                                      std::span<const MovePlan> plans);

// The serial stage's check before a refused mover's locomotor turn: false
// (done without movement) when the object is gone, not alive or dying, or,
// unless steady, warped out, held by a temporal warp or travelling a tube.
bool serial_turn_due(const EntityStore& store, const MoveGateHost& gate, std::uint64_t id, bool steady);

}  // namespace sim::movement::parallel_pass
