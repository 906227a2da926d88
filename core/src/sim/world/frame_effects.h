#pragma once

// The boundaries through which a frame reaches the application, and the
// per-frame handle every world operation receives. The simulation never
// calls the interface, audio or network directly: a missing boundary means
// the effect has no audience, and a lookup never fails.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>

#include "rules/sound_ini.h"
#include "sim/intern/intern.h"
#include "sim/world/network_commands.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::world::frame_effects {

// Whom a sound is for: a house and a value copied from the caller.
struct SoundAudience {
  std::uint64_t house = 0;
  std::uint64_t value = 0;
  friend bool operator==(const SoundAudience&, const SoundAudience&) = default;
};

// Sound event kinds (0 is a plain positioned sound).
inline constexpr std::uint8_t kVoiceMovedSound = 9;
inline constexpr std::uint8_t kRulesNamedSound = 33;
inline constexpr std::uint8_t kSuperWeaponAnnouncement = 51;

// A unit's voice now follows another object.
struct VoiceMove {
  std::uint64_t old_id = 0;
  std::uint64_t new_id = 0;
  friend bool operator==(const VoiceMove&, const VoiceMove&) = default;
};
struct SuperWeaponAnnounced {
  std::int32_t owner = 0;
  intern::InternedId super_weapon;
  friend bool operator==(const SuperWeaponAnnounced&, const SuperWeaponAnnounced&) = default;
};

// One sound to play at a place.
struct SimSoundEvent {
  rules::sound_ini::SoundReference sound;
  // None: everyone.
  std::optional<SoundAudience> audience;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::int32_t height = 0;
  std::uint8_t kind = 0;
  // What a kind carries beyond the sound and the place.
  std::variant<std::monostate, VoiceMove, SuperWeaponAnnounced> payload{};
  friend bool operator==(const SimSoundEvent&, const SimSoundEvent&) = default;
};

// The read-only view of the world the client gets for one call.
struct ClientWorld {
  const scenario_session::ScenarioSession& session;
  const intern::StringInterner& interner;
  const entity_store::EntityStore& entities;
  std::span<const SimSoundEvent> sound_events;
};

enum class HouseOutcomeKind : std::uint8_t { Victory, Defeat };

// Contract: the delivered count of the current list never shrinks within a
// frame and never exceeds the list's length.
class SoundBoundary {
 public:
  virtual ~SoundBoundary() = default;
  // Plays the events past the already delivered prefix.
  virtual void consume(const ClientWorld& world, const rules::ruleset::RuleSet& rules,
                       std::span<const SimSoundEvent> events, std::size_t count) = 0;
  virtual std::size_t delivered() const = 0;
};

class TacticalRadarBoundary {
 public:
  virtual ~TacticalRadarBoundary() = default;
  virtual void set_available(const ClientWorld& world, const rules::ruleset::RuleSet& rules, bool available) = 0;
};

class OutcomeWaitBoundary {
 public:
  virtual ~OutcomeWaitBoundary() = default;
  // True when the interface has finished presenting the outcome.
  virtual bool wait_complete(HouseOutcomeKind kind) = 0;
};

class LocalPlanningBoundary {
 public:
  virtual ~LocalPlanningBoundary() = default;
  virtual bool planning_active() const = 0;
};

// Exchange codes.
inline constexpr std::uint8_t kExchanged = 0;
inline constexpr std::uint8_t kNoDispatchThisFrame = 1;
inline constexpr std::uint8_t kExchangeWait = 2;
inline constexpr std::uint8_t kNoNetworkExchange = 255;

class NetworkCommandBoundary {
 public:
  virtual ~NetworkCommandBoundary() = default;
  // One of the exchange codes above.
  virtual std::expected<std::uint8_t, network_commands::NetworkCommandError> exchange_commands(
      std::uint32_t frame, std::uint32_t checksum) = 0;
  // Remembers the checksum of a frame for later comparisons.
  virtual void record_frame_checksum(std::uint32_t frame, std::uint32_t checksum) = 0;
  // Compares a received frame-info record with the checksum of its frame; a
  // disagreement is the checksum-mismatch error.
  virtual std::expected<bool, network_commands::NetworkCommandError> compare_frame_info(
      std::span<const std::uint8_t> record, std::uint32_t frame) = 0;
};

// The application's client. Each getter answers the boundary it has, or
// none.
class FrameClient {
 public:
  virtual ~FrameClient() = default;
  virtual SoundBoundary* sound() = 0;
  virtual TacticalRadarBoundary* tactical_radar() = 0;
  virtual OutcomeWaitBoundary* outcome_wait() = 0;
  virtual LocalPlanningBoundary* local_planning() = 0;
  virtual NetworkCommandBoundary* network_commands() = 0;
  // Called at the end of logic step 1, also when session commands are
  // skipped.
  virtual void before_logic() = 0;
};

// Copied cheaply; borrows the client and the overrides for one frame. Each
// override is asked first, then the client.
struct FrameEffects {
  SoundBoundary* sound_override = nullptr;
  TacticalRadarBoundary* tactical_radar_override = nullptr;
  OutcomeWaitBoundary* outcome_wait_override = nullptr;
  LocalPlanningBoundary* local_planning_override = nullptr;
  NetworkCommandBoundary* network_commands_override = nullptr;
  FrameClient* client = nullptr;
  bool trigger_movie_hold = false;
  bool no_selection_voice = false;

  static FrameEffects for_client(FrameClient* client) {
    FrameEffects effects;
    effects.client = client;
    return effects;
  }
  FrameEffects reborrow() const { return *this; }
  FrameEffects with_trigger_movie_hold(bool hold) const {
    FrameEffects copy = *this;
    copy.trigger_movie_hold = hold;
    return copy;
  }
  FrameEffects without_selection_voice() const {
    FrameEffects copy = *this;
    copy.no_selection_voice = true;
    return copy;
  }

  SoundBoundary* sound() const { return sound_override ? sound_override : client ? client->sound() : nullptr; }
  TacticalRadarBoundary* tactical_radar() const {
    return tactical_radar_override ? tactical_radar_override : client ? client->tactical_radar() : nullptr;
  }
  OutcomeWaitBoundary* outcome_wait() const {
    return outcome_wait_override ? outcome_wait_override : client ? client->outcome_wait() : nullptr;
  }
  LocalPlanningBoundary* local_planning() const {
    return local_planning_override ? local_planning_override : client ? client->local_planning() : nullptr;
  }
  NetworkCommandBoundary* network_commands() const {
    return network_commands_override ? network_commands_override : client ? client->network_commands() : nullptr;
  }
  void before_logic() const {
    if (client) client->before_logic();
  }

  // Delivers the pending sound events at once; afterwards the boundary
  // must have delivered all of them.
  void flush_sound(const ClientWorld& world, const rules::ruleset::RuleSet& rules) const;
};

}  // namespace sim::world::frame_effects
