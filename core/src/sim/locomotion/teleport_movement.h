#pragma once

// The runtime of the teleport locomotor: the resolved landing point, the
// armed warp and the chrono warp record.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/components.h"
#include "sim/components/timer.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace rules::ruleset::general {
struct GeneralRules;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::locomotion::teleport_movement {

enum class TeleportPhase : std::uint8_t { Relocate, ChronoDelay };

// The armed warp.
struct TeleportState {
  std::optional<components::DriveCoord> destination;
  timer::CdTimer delay_timer;
  TeleportPhase phase = TeleportPhase::Relocate;

  // The delay runs: a positive duration in phase ChronoDelay.
  bool warp_in_active() const { return delay_timer.duration > 0 && phase == TeleportPhase::ChronoDelay; }

  friend bool operator==(const TeleportState&, const TeleportState&) = default;

  static constexpr std::string_view kSavedName = "TeleportState";
  template <class V>
  void fields(V& v) {
    v.field("phase", phase);
    v.field("destination", destination);
    v.field("delay_timer", delay_timer);
  }
};

struct ChronoWarp {
  std::uint8_t state = 0;
  // 0 when none.
  std::uint8_t pending_state = 0;
  timer::CdTimer timer;
  components::DriveCoord destination;
  bool latched = false;
  bool warped_out = false;
  bool warping_in = false;

  friend bool operator==(const ChronoWarp&, const ChronoWarp&) = default;

  static constexpr std::string_view kSavedName = "ChronoWarp";
  template <class V>
  void fields(V& v) {
    v.field("state", state);
    v.field("pending_state", pending_state);
    v.field("timer", timer);
    v.field("destination", destination);
    v.field("latched", latched);
    v.field("warped_out", warped_out);
    v.field("warping_in", warping_in);
  }
};

struct TeleportRuntime {
  // The landing point of the last move-to, whose occupation the object holds.
  std::optional<components::DriveCoord> resolved;
  bool requested = false;
  std::optional<TeleportState> warp;
  std::optional<ChronoWarp> chrono;

  // resolved, requested, the warp and the chrono record, with the tagged
  // pending state last when it is set.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const TeleportRuntime&, const TeleportRuntime&) = default;

  static constexpr std::string_view kSavedName = "TeleportRuntime";
  template <class V>
  void fields(V& v) {
    v.field("resolved", resolved);
    v.field("requested", requested);
    v.field("warp", warp);
    v.field("chrono", chrono);
  }
};

// A structure's foundation in cells; its distances run from the
// foundation's centre.
struct FoundationSize {
  std::int32_t width = 1;
  std::int32_t height = 1;
};

// The warp delay of a jump of `distance` leptons: 0 when immediate; with
// ChronoTrigger the distance over ChronoDistanceFactor, at least
// ChronoMinimumDelay (which alone applies below ChronoRangeMinimum);
// without it ChronoMinimumDelay; never negative.
std::int32_t warp_delay(std::int32_t distance, const rules::ruleset::general::GeneralRules& rules, bool immediate);

// Arms a Relocate warp to the destination with the delay of the jump from
// the object's point (a structure's foundation centre); false, and nothing
// changed, without a teleport locomotor.
bool arm_teleport(game_entity::GameEntity& object, const components::DriveCoord& destination,
                  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                  const rules::ruleset::general::GeneralRules& rules, bool immediate, FoundationSize foundation = {});

// Relocates an object with a Relocate warp and starts its delay; true while
// a ChronoDelay warp waits (the world's timer check ends it).
bool process_teleport(entity_store::EntityStore& store, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                      std::int32_t frame, std::uint64_t id);

// A Relocate warp whose destination is the object's point and height.
bool warp_destination_reached(const game_entity::GameEntity& object);

// Clears `requested`; drops a Relocate warp, strips a ChronoDelay warp's
// destination.
void teleport_stop_moving(game_entity::GameEntity& object);

}  // namespace sim::locomotion::teleport_movement

template <>
struct util::save_codec::EnumForm<sim::locomotion::teleport_movement::TeleportPhase> {
  static constexpr std::string_view kName = "TeleportPhase";
  static constexpr std::array<std::string_view, 2> kVariants = {"Relocate", "ChronoDelay"};
};
