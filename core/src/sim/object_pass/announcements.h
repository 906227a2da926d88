#pragma once

// Announcements for a house's player when something of the house is
// attacked or lost: the under-attack and unit-lost records of a damage
// commit become events of the frame's sound-event queue, and single
// warnings can be raised at once. The houses, alliances, type facts and
// the sound boundary are reached through AnnouncementHost.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/intern/intern.h"

namespace sim::world::announcements {

using intern::InternedId;

enum class RadarEventType : std::uint8_t { BaseUnderAttack, HarvesterUnderAttack, AllyUnderAttack, UnitLost };

// Under-attack modes.
inline constexpr std::uint8_t kHouseOnly = 0;
inline constexpr std::uint8_t kHouseAndAllies = 1;
inline constexpr std::uint8_t kHarvesterWarning = 2;
inline constexpr std::uint8_t kNoNameKind = 2;

struct UnderAttackRecord {
  InternedId house;
  // The attacked object's type name.
  InternedId object_type;
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  std::uint8_t mode = kHouseOnly;
  bool announce = false;
};

struct UnitLostRecord {
  std::optional<std::string> name;
  std::uint8_t name_kind = kNoNameKind;
  InternedId house;
  InternedId object_type;
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
};

enum class EventKind : std::uint8_t { HouseUnderAttack, AllyUnderAttack, UnitLost };

struct AnnouncementEvent {
  EventKind kind = EventKind::HouseUnderAttack;
  // The house that hears it.
  InternedId house;
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  RadarEventType radar = RadarEventType::BaseUnderAttack;
  bool harvester = false;
  // Unit lost only: the upper-cased announcement name, its kind and the
  // lost object's type.
  std::optional<InternedId> name;
  std::uint8_t name_kind = kNoNameKind;
  InternedId object_type;
  friend bool operator==(const AnnouncementEvent&, const AnnouncementEvent&) = default;
};

struct AttackedType {
  bool has_undeploy_type = false;
  bool resource_gatherer = false;
};

struct HouseFacts {
  bool is_human = false;
  bool player_control = false;
  bool multiplay_passive = false;
};

class AnnouncementHost {
 public:
  virtual ~AnnouncementHost() = default;
  // None when the name names no object type of the rules.
  virtual std::optional<AttackedType> object_type(InternedId type_name) const = 0;
  virtual std::optional<HouseFacts> house(InternedId house) const = 0;
  // The houses' id list, in order.
  virtual std::vector<InternedId> house_ids() const = 0;
  virtual bool is_allied(InternedId attacked, InternedId candidate) const = 0;
  virtual bool campaign() const = 0;
  virtual bool counts_player_control_as_human() const = 0;
  virtual std::optional<InternedId> local_view() const = 0;
  virtual void emit(const AnnouncementEvent& event) = 0;
  // Hands the queued sound events to the sound boundary at once.
  virtual void flush_sounds() = 0;
  // Queues the attacked house's trigger follow-up.
  virtual void queue_attacked_trigger(InternedId house) = 0;
};

void dispatch_under_attack_events(std::span<const UnderAttackRecord> records, AnnouncementHost& host);
void dispatch_unit_lost_events(intern::StringInterner& interner, std::span<const UnitLostRecord> records,
                               AnnouncementHost& host);
void submit_under_attack_warning(const UnderAttackRecord& record, AnnouncementHost& host);
void notify_house_under_attack(const UnderAttackRecord& record, AnnouncementHost& host);

}  // namespace sim::world::announcements
