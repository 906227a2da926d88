// The chrono warp's services over the world's modules and the teleport
// step's departure, timer, arrival and warp-in.

#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/chrono_warp.h"
#include "sim/world_movers/module_track_marks.h"
#include "sim/world_movers/movement_wiring.h"

namespace sim::world::movement_wiring {

namespace {

using game_entity::GameEntity;
namespace teleport = locomotion::teleport_process;

// The chrono warp's services: marks, bridges, the null destination, the
// per-cell arrival and the landing's marks are the ground modules', the
// type's Chronoshift.Crushable is read here; the rest goes to the
// neighbours.
class WorldChronoServices final : public chrono_warp::ChronoWarpServices, public ModuleTrackMarks {
 public:
  // The base class and the three references all come from the same module services, so the marks
  // laid through ModuleTrackMarks and the calls forwarded here act on one set of modules. Only
  // references are kept, so the module services must outlive this object; the callers below meet
  // that by building it on the stack for a single call.
  explicit WorldChronoServices(WorldModuleServices& module)
      : ModuleTrackMarks(module), module_(module), inputs_(module.inputs()), neighbours_(module.neighbours()) {}

  const pathfinding::core::PathGrid* bridges() const override { return module_.bridges(); }
  void mark_all_occupation_bits(Simulation& world, std::uint64_t id, bool mark) override {
    neighbours_.chrono_mark_occupation(world, id, mark);
  }
  // The fixed true is the same flag teleport_depart passes when it lifts foot marks, so both
  // departures remove them in the same way. Change one and the other has to follow.
  void foot_mark_remove(Simulation& world, std::uint64_t id) override {
    module_.foot_mark_remove_with(world, id, true);
  }
  // Failure is handed back unchanged as a util::Result, so the warp itself decides whether a
  // refused destination ends its step.
  util::Result<void> assign_destination_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                             std::int16_t cell_x, std::int16_t cell_y) override {
    return neighbours_.chrono_destination_cell(world, inputs, id, cell_x, cell_y);
  }
  util::Result<void> foot_force_immediate_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                      const DriveCoord& point) override {
    return neighbours_.chrono_immediate_destination(world, inputs, id, point);
  }
  void force_track(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& point) override {
    neighbours_.chrono_force_track(world, inputs, id, point);
  }
  void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    module_.assign_null_destination(world, inputs, id);
  }
  teleport::TeleportHost& teleport_host(Simulation& world, FrameInputs& inputs) override {
    return neighbours_.teleport_host(world, inputs);
  }
  // The step runs on the ground modules' own per-cell process rather than on the neighbours, so a
  // warped arrival passes through the same cell handling the modules use.
  StepResult<bool> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return module_.per_cell_process(world, inputs, id);
  }

  void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y) override {
    neighbours_.chrono_set_location_marked(world, id, x, y);
  }
  void techno_mark_after_object(Simulation& world, std::uint64_t id) override {
    module_.techno_mark_after_object(world, id);
  }
  void foot_place_down(Simulation& world, std::uint64_t id) override { module_.foot_place_down(world, id); }
  // Empty means the object is not in the store or its type did not resolve, which the warp can
  // tell apart from a type that says false. The rules come from the stored inputs_ because this
  // override is given no frame inputs.
  std::optional<bool> chronoshift_crushable(const Simulation& world, std::uint64_t id) const override {
    const GameEntity* e = world.substrate.store.get(id);
    const auto* type = e != nullptr ? world_reads::object_type_of(world, inputs_.rules, *e) : nullptr;
    if (type == nullptr) return std::nullopt;
    return type->projected.super_weapon_techno.chronoshift.crushable;
  }
  // An empty pair is passed on as it is, so the warp has to be ready for no cell being found.
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(const Simulation& world, std::int32_t x,
                                                                            std::int32_t y, std::uint32_t zone,
                                                                            teleport::TypeMovement movement,
                                                                            bool bridge) const override {
    return neighbours_.chrono_nearby_passable_cell(world, x, y, zone, movement, bridge);
  }
  // The count is the neighbours' own and the world argument is not read.
  std::size_t follow_up_count(const Simulation&) const override { return neighbours_.follow_up_count(); }
  void queue_damage(Simulation& world, std::uint64_t victim, std::int32_t damage, intern::InternedId warhead) override {
    neighbours_.queue_chrono_damage(world, victim, damage, warhead);
  }
  void queue_chrono_walk(Simulation& world, const locomotion::teleport_chrono::ChronoOccupantWalk& walk) override {
    neighbours_.queue_chrono_walk(world, walk);
  }

  void shorten_passive_scan_timer(Simulation& world, std::uint64_t id) override {
    neighbours_.shorten_passive_scan_timer(world, id);
  }
  // Unlike enter_idle_mode below, the answer is passed back here, so the warp can act on whether a
  // target was acquired.
  bool passive_target_acquire(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return neighbours_.passive_target_acquire(world, inputs, id);
  }
  // mission_handlers::enter_idle_mode; its answer is not read here.
  void enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.enter_idle_mode(world, inputs, id);
  }

  bool has_powered_center(const Simulation& world, intern::InternedId house) const override {
    return neighbours_.has_powered_center(world, house);
  }
  // object_entry::mover_can_enter, asked as the jumpjet asks it.
  util::Result<std::int32_t> mover_can_enter(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                             std::int32_t cell_y) override {
    // The jumpjet's cell type holds 16-bit coordinates, so both values must lie within -32768 to
    // 32767. Narrowing wraps modulo 65536: 300 arrives as 300, but 40000 would arrive as -25536.
    return neighbours_.jumpjet_mover_can_enter(
        world, id, jumpjet_cruise::CellXy{static_cast<std::int16_t>(cell_x), static_cast<std::int16_t>(cell_y)});
  }

  void begin_living_ship_sinking(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool announce) override {
    neighbours_.begin_chrono_sinking(world, inputs, id, announce);
  }
  // Both optionals are forwarded as given, so a missing manipulator or a missing house stays
  // missing and is not replaced by a default.
  util::Result<void> free_slaves_retaining_storage(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                   std::optional<std::uint64_t> manipulated_by,
                                                   std::optional<intern::InternedId> warped_by_house) override {
    return neighbours_.free_slaves_retaining_storage(world, inputs, id, manipulated_by, warped_by_house);
  }
  void record_manipulated_kill(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                               std::uint64_t holder) override {
    neighbours_.record_manipulated_kill(world, inputs, victim, holder);
  }

 private:
  WorldModuleServices& module_;
  // Needed beside the inputs passed to most calls, since chronoshift_crushable has to reach the
  // rules without them.
  FrameInputs& inputs_;
  MovementNeighbours& neighbours_;
};

}  // namespace

StepResult<std::uint8_t> WorldActiveLocomotorHost::process_chrono_warp(Simulation& world, FrameInputs& inputs,
                                                                       std::uint64_t id) {
  // A fresh services object is built for each call, so nothing can be carried in it from one step
  // to the next; state that must last belongs in the world.
  WorldChronoServices chrono(services_);
  auto flag = chrono_warp::process_chrono_warp(world, inputs, chrono, id);
  // An error leaves before the flag is read, so the 0 below always means a finished step that
  // answered false and not a failure.
  if (!flag) return std::unexpected(flag.error());
  // The bool becomes the byte the host interface returns: true gives 1, false gives 0, and no
  // other value is possible.
  return static_cast<std::uint8_t>(*flag ? 1 : 0);
}

void WorldActiveLocomotorHost::teleport_timer_check(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  WorldChronoServices chrono(services_);
  chrono_warp::teleport_timer_check(world, inputs, chrono, id);
}

// Departure: dropped as a target, warped out at its place, a parasite
// released, its foot marks lifted, the departure sound.
void WorldActiveLocomotorHost::teleport_depart(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // The steps run in a fixed order, with the target drop ahead of the warp-out, and none of them
  // reports a failure back, so the sequence always runs to its end.
  neighbours_.drop_as_target(world, inputs, id);
  chrono_warp::warp_out(world, inputs, neighbours_.teleport_host(world, inputs), id);
  neighbours_.parasite_exit_unit(world, inputs, id);
  // The removal is given only the id, with no cell, so it belongs here in the departure, while the
  // object still stands at the place it leaves.
  services_.foot_mark_remove_with(world, id, true);
  // The last argument picks the sound: false for leaving here, true for landing in
  // teleport_arrive.
  chrono_warp::teleport_warp_sound(world, inputs, id, false);
}

// Arrival before the per-cell step: foot marks at the destination and the
// arrival sound.
void WorldActiveLocomotorHost::teleport_arrive(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // This is the counterpart of the removal in teleport_depart. Run twice without a departure
  // between, the pair would no longer balance.
  services_.foot_mark_put(world, id);
  chrono_warp::teleport_warp_sound(world, inputs, id, true);
}

// The warp-in uses the same warp_out call as the departure, with the same host and arguments; what
// differs is the point in the teleport at which it runs.
void WorldActiveLocomotorHost::teleport_warp_in(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  chrono_warp::warp_out(world, inputs, neighbours_.teleport_host(world, inputs), id);
}

}  // namespace sim::world::movement_wiring
