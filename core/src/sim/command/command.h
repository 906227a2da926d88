#pragma once

// The currency of every change to a match: a command of one kind with its
// fields, and the envelope that binds it to the issuing house and the frame
// it executes on. The 48 kinds keep their declared numbers (their places
// in the variant) in every form.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "rules/mission_data.h"
#include "sim/game_entity/combat/attack_target.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::command {

using combat::attack_target::TargetKind;

// One native command record, its 111 bytes inline.
struct CommandRecord {
  std::array<std::uint8_t, 111> bytes{};
  friend bool operator==(const CommandRecord&, const CommandRecord&) = default;
};

// A production category, as its one-byte number.
enum class ProductionCategory : std::uint8_t { Building, Defense, Infantry, Vehicle, Aircraft, Ship };

// A paid two-stage super weapon: its source and destination types (interned
// ids) and the sequence it is counted by.
struct PaidSuperWeaponSelection {
  std::uint32_t source = 0;
  std::uint32_t destination = 0;
  std::uint64_t sequence = 0;
  static constexpr std::string_view kSavedName = "PaidSuperWeaponSelection";
  template <class V>
  void fields(V& v) {
    v.field("source", source);
    v.field("destination", destination);
    v.field("sequence", sequence);
  }
  friend bool operator==(const PaidSuperWeaponSelection&, const PaidSuperWeaponSelection&) = default;
};

// A kind's saved field list: the fields of `each`, in declared order.
#define TILMARK_COMMAND_SAVED_FIELDS                                                           \
  template <class SavedVisitor>                                                                \
  void fields(SavedVisitor& saved) {                                                           \
    auto visit = [&saved](std::string_view name, auto& member) { saved.field(name, member); }; \
    each(*this, visit);                                                                        \
  }

// The kinds in their declared order; each lists its fields through `each`,
// in declared order, as (name, member) pairs. Type ids are interned ids.
// A native planning record (waypoint planning or a planned mega-mission).
struct PlanningRecord {
  CommandRecord record;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("record", self.record);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const PlanningRecord&, const PlanningRecord&) = default;
};
// The owner's selection becomes the listed objects, selected in list order;
// `additive` is carried only.
struct Select {
  std::vector<std::uint64_t> entity_ids;
  bool additive = false;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_ids", self.entity_ids);
    v("additive", self.additive);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const Select&, const Select&) = default;
};
struct Move {
  std::uint64_t entity_id = 0;
  std::uint16_t target_rx = 0;
  std::uint16_t target_ry = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
    v("target_rx", self.target_rx);
    v("target_ry", self.target_ry);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const Move&, const Move&) = default;
};
struct MoveToObject {
  std::uint64_t entity_id = 0;
  std::uint64_t target_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
    v("target_id", self.target_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const MoveToObject&, const MoveToObject&) = default;
};
struct Stop {
  std::uint64_t entity_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const Stop&, const Stop&) = default;
};
struct Attack {
  std::uint64_t attacker_id = 0;
  std::uint64_t target_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("attacker_id", self.attacker_id);
    v("target_id", self.target_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const Attack&, const Attack&) = default;
};
struct AttackMove {
  std::uint64_t entity_id = 0;
  std::optional<TargetKind> target;
  std::optional<TargetKind> destination;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
    v("target", self.target);
    v("destination", self.destination);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const AttackMove&, const AttackMove&) = default;
};
struct Guard {
  std::uint64_t entity_id = 0;
  std::optional<TargetKind> target;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
    v("target", self.target);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const Guard&, const Guard&) = default;
};
struct DeployMcv {
  std::uint64_t entity_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const DeployMcv&, const DeployMcv&) = default;
};
struct UndeployBuilding {
  std::uint64_t entity_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const UndeployBuilding&, const UndeployBuilding&) = default;
};
struct SetRally {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::vector<std::uint64_t> producer_ids;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("rx", self.rx);
    v("ry", self.ry);
    v("producer_ids", self.producer_ids);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const SetRally&, const SetRally&) = default;
};
struct QueueProduction {
  std::uint32_t type_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("type_id", self.type_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const QueueProduction&, const QueueProduction&) = default;
};
struct SuspendProduction {
  ProductionCategory category = ProductionCategory::Building;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("category", self.category);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const SuspendProduction&, const SuspendProduction&) = default;
};
struct CycleProducerFocus {
  ProductionCategory category = ProductionCategory::Building;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("category", self.category);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const CycleProducerFocus&, const CycleProducerFocus&) = default;
};
struct PlaceReadyBuilding {
  std::uint32_t type_id = 0;
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("type_id", self.type_id);
    v("rx", self.rx);
    v("ry", self.ry);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const PlaceReadyBuilding&, const PlaceReadyBuilding&) = default;
};
struct CancelProductionByType {
  std::uint32_t type_id = 0;
  bool all = false;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("type_id", self.type_id);
    v("all", self.all);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const CancelProductionByType&, const CancelProductionByType&) = default;
};
struct SellBuilding {
  std::uint64_t entity_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const SellBuilding&, const SellBuilding&) = default;
};
struct ToggleRepair {
  std::uint64_t entity_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const ToggleRepair&, const ToggleRepair&) = default;
};
struct EjectBunker {
  std::uint64_t bunker_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("bunker_id", self.bunker_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const EjectBunker&, const EjectBunker&) = default;
};
struct UnloadPassengers {
  std::uint64_t transport_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("transport_id", self.transport_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const UnloadPassengers&, const UnloadPassengers&) = default;
};
struct CaptureBuilding {
  std::uint64_t engineer_id = 0;
  std::uint64_t target_building_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("engineer_id", self.engineer_id);
    v("target_building_id", self.target_building_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const CaptureBuilding&, const CaptureBuilding&) = default;
};
struct PlantC4 {
  std::uint64_t attacker_id = 0;
  std::uint64_t target_building_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("attacker_id", self.attacker_id);
    v("target_building_id", self.target_building_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const PlantC4&, const PlantC4&) = default;
};
struct LaunchSuperWeapon {
  std::uint32_t sw_type_id = 0;
  std::uint16_t target_rx = 0;
  std::uint16_t target_ry = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("sw_type_id", self.sw_type_id);
    v("target_rx", self.target_rx);
    v("target_ry", self.target_ry);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const LaunchSuperWeapon&, const LaunchSuperWeapon&) = default;
};
struct ToggleInfantryDeploy {
  std::uint64_t entity_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const ToggleInfantryDeploy&, const ToggleInfantryDeploy&) = default;
};
struct ForceAttackCell {
  std::uint64_t attacker_id = 0;
  std::uint16_t target_rx = 0;
  std::uint16_t target_ry = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("attacker_id", self.attacker_id);
    v("target_rx", self.target_rx);
    v("target_ry", self.target_ry);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const ForceAttackCell&, const ForceAttackCell&) = default;
};
// The wall at a cell is sold; the cell is signed.
struct SellWallAtCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("x", self.x);
    v("y", self.y);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const SellWallAtCell&, const SellWallAtCell&) = default;
};
struct ExitMatch {
  template <class Self, class V>
  static void each(Self&, V&) {}
  friend bool operator==(const ExitMatch&, const ExitMatch&) = default;
};
// A speed setting the world changes nothing for.
struct SetGameSpeed {
  std::uint8_t speed = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("speed", self.speed);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const SetGameSpeed&, const SetGameSpeed&) = default;
};
struct PlaceProducedMobile {
  ProductionCategory category = ProductionCategory::Building;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("category", self.category);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const PlaceProducedMobile&, const PlaceProducedMobile&) = default;
};
struct Scatter {
  std::uint64_t entity_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const Scatter&, const Scatter&) = default;
};
struct TogglePrimaryFactory {
  std::uint64_t entity_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const TogglePrimaryFactory&, const TogglePrimaryFactory&) = default;
};
struct Cheer {
  template <class Self, class V>
  static void each(Self&, V&) {}
  friend bool operator==(const Cheer&, const Cheer&) = default;
};
struct MegaMission {
  std::uint64_t entity_id = 0;
  rules::mission_data::MissionType mission = rules::mission_data::MissionType::None;
  std::optional<TargetKind> target;
  std::optional<TargetKind> destination;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
    v("mission", self.mission);
    v("target", self.target);
    v("destination", self.destination);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const MegaMission&, const MegaMission&) = default;
};
struct Destruct {
  template <class Self, class V>
  static void each(Self&, V&) {}
  friend bool operator==(const Destruct&, const Destruct&) = default;
};
// The player in slot `source` (0 to 127) leaves the match.
struct RemovePlayer {
  std::int32_t source = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("source", self.source);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const RemovePlayer&, const RemovePlayer&) = default;
};
struct MoveFlash {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("rx", self.rx);
    v("ry", self.ry);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const MoveFlash&, const MoveFlash&) = default;
};
struct Ally {
  std::int32_t house_index = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("house_index", self.house_index);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const Ally&, const Ally&) = default;
};
struct CompletePaidSuperWeapon {
  PaidSuperWeaponSelection selection;
  std::uint16_t target_rx = 0;
  std::uint16_t target_ry = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("selection", self.selection);
    v("target_rx", self.target_rx);
    v("target_ry", self.target_ry);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const CompletePaidSuperWeapon&, const CompletePaidSuperWeapon&) = default;
};
struct CancelPaidSuperWeapon {
  PaidSuperWeaponSelection selection;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("selection", self.selection);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const CancelPaidSuperWeapon&, const CancelPaidSuperWeapon&) = default;
};
struct BeginPaidSuperWeapon {
  PaidSuperWeaponSelection selection;
  std::uint16_t target_rx = 0;
  std::uint16_t target_ry = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("selection", self.selection);
    v("target_rx", self.target_rx);
    v("target_ry", self.target_ry);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const BeginPaidSuperWeapon&, const BeginPaidSuperWeapon&) = default;
};
// The running game speed: 0 to 6, or 8.
struct LiveGameSpeed {
  std::uint8_t speed = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("speed", self.speed);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const LiveGameSpeed&, const LiveGameSpeed&) = default;
};
struct SetBuildingOnLine {
  std::uint64_t entity_id = 0;
  bool on = false;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
    v("on", self.on);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const SetBuildingOnLine&, const SetBuildingOnLine&) = default;
};
struct ArchiveObject {
  std::uint64_t entity_id = 0;
  std::uint64_t target_id = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("entity_id", self.entity_id);
    v("target_id", self.target_id);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const ArchiveObject&, const ArchiveObject&) = default;
};
struct OpenOptions {
  template <class Self, class V>
  static void each(Self&, V&) {}
  friend bool operator==(const OpenOptions&, const OpenOptions&) = default;
};
struct SetLatencyFudge {
  std::int32_t value = 0;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("value", self.value);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const SetLatencyFudge&, const SetLatencyFudge&) = default;
};
// A native record synchronised across peers; the house it concerns is the
// record's own sender byte.
struct SynchronizedRecord {
  CommandRecord record;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("record", self.record);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const SynchronizedRecord&, const SynchronizedRecord&) = default;
};
struct AssignControlGroup {
  std::int32_t group = 0;
  std::vector<std::uint64_t> entity_ids;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("group", self.group);
    v("entity_ids", self.entity_ids);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const AssignControlGroup&, const AssignControlGroup&) = default;
};
// A message for the extension modules from `source` 0 or 1, at most 96
// bytes.
struct ModuleMessage {
  std::uint8_t source = 0;
  std::vector<std::uint8_t> data;
  template <class Self, class V>
  static void each(Self& self, V& v) {
    v("source", self.source);
    v("data", self.data);
  }
  TILMARK_COMMAND_SAVED_FIELDS
  friend bool operator==(const ModuleMessage&, const ModuleMessage&) = default;
};

using Command =
    std::variant<PlanningRecord, Select, Move, MoveToObject, Stop, Attack, AttackMove, Guard, DeployMcv,
                 UndeployBuilding, SetRally, QueueProduction, SuspendProduction, CycleProducerFocus, PlaceReadyBuilding,
                 CancelProductionByType, SellBuilding, ToggleRepair, EjectBunker, UnloadPassengers, CaptureBuilding,
                 PlantC4, LaunchSuperWeapon, ToggleInfantryDeploy, ForceAttackCell, SellWallAtCell, ExitMatch,
                 SetGameSpeed, PlaceProducedMobile, Scatter, TogglePrimaryFactory, Cheer, MegaMission, Destruct,
                 RemovePlayer, MoveFlash, Ally, CompletePaidSuperWeapon, CancelPaidSuperWeapon, BeginPaidSuperWeapon,
                 LiveGameSpeed, SetBuildingOnLine, ArchiveObject, OpenOptions, SetLatencyFudge, SynchronizedRecord,
                 AssignControlGroup, ModuleMessage>;

// The native record a command carries whole, when it is one of the two
// record kinds.
const CommandRecord* carried_record(const Command& command);

inline constexpr std::uint32_t kKindCount = 48;
// The longest message a module message carries.
inline constexpr std::size_t kModuleMessageMaxBytes = 96;
// The largest player slot a removal names.
inline constexpr std::int32_t kRemovePlayerMaxSlot = 127;

// The kind's number in the saved form (its place among the 48 kinds).
std::uint32_t kind_index(const Command& command);
// The kind's name, as every serialized form spells it.
std::string_view kind_name(const Command& command);
// The kind with that number with every field at its default; index 48 or
// more gives the first kind.
Command default_command(std::uint32_t index);
// The name of the kind with that number; empty at 48 or more.
std::string_view kind_name_at(std::uint32_t index);
// Whether the running game speed may be set to the value: 0 to 6, or 8.
constexpr bool is_live_game_speed(std::uint8_t speed) { return speed <= 6 || speed == 8; }
// The first field of the command whose value no form accepts (a module
// message source or length, a removed slot or a live speed out of range),
// as an error naming it.
util::Result<void> check_ranges(const Command& command);

// The object that acts in the command, when the kind names one.
std::optional<std::uint64_t> megamission_actor(const Command& command);

struct CommandEnvelope {
  // The interned name of the issuing house.
  std::uint32_t owner = 0;
  std::uint64_t execute_tick = 0;
  Command payload;
  static constexpr std::string_view kSavedName = "CommandEnvelope";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("execute_tick", execute_tick);
    v.field("payload", payload);
  }
  friend bool operator==(const CommandEnvelope&, const CommandEnvelope&) = default;
};

// True when the list begins with every envelope of the prefix.
bool starts_with(std::span<const CommandEnvelope> list, std::span<const CommandEnvelope> prefix);

// The saved form: owner (u32), execute tick (u64), then the kind index
// (u32) and the kind's fields in declared order, little-endian. A bool, a
// category and an 8-bit field are one byte; a list is its u64 count and its
// items; an optional target is a presence byte (0 or 1) and, when present,
// its variant index (u32: 0 entity, 1 cell) and fields; a mission is its
// signed 16-bit number; a paid selection its source, destination (u32) and
// sequence (u64); a record is its 111 bytes.
std::vector<std::uint8_t> encode(const CommandEnvelope& envelope);
// Reads exactly one saved envelope; an unknown kind, missing or extra bytes,
// a value outside its field's range and a list longer than the bytes left
// are errors.
util::Result<CommandEnvelope> decode(std::span<const std::uint8_t> bytes);

}  // namespace sim::command

// The saved forms (the save codec's generic record family): the command an
// enumeration of the 48 kinds, the four without fields unit variants; a
// native record its 111 bytes with no count.
template <>
struct util::save_codec::EnumForm<sim::command::ProductionCategory> {
  static constexpr std::string_view kName = "ProductionCategory";
  static constexpr std::array<std::string_view, 6> kVariants = {"Building", "Defense",  "Infantry",
                                                                "Vehicle",  "Aircraft", "Ship"};
};

template <>
struct util::save_codec::ProxyForm<sim::command::CommandRecord> {
  using Proxy = std::array<std::uint8_t, 111>;
  static Proxy to_proxy(const sim::command::CommandRecord& record) { return record.bytes; }
  static void from_proxy(sim::command::CommandRecord& record, Proxy&& saved) { record.bytes = saved; }
};

template <>
struct util::save_codec::VariantForm<sim::command::Command> {
  static constexpr std::string_view kName = "Command";
  static constexpr auto kVariants = [] {
    std::array<VariantInfo, sim::command::kKindCount> variants{};
    constexpr std::array<std::string_view, sim::command::kKindCount> kNames = {"PlanningRecord",
                                                                               "Select",
                                                                               "Move",
                                                                               "MoveToObject",
                                                                               "Stop",
                                                                               "Attack",
                                                                               "AttackMove",
                                                                               "Guard",
                                                                               "DeployMcv",
                                                                               "UndeployBuilding",
                                                                               "SetRally",
                                                                               "QueueProduction",
                                                                               "SuspendProduction",
                                                                               "CycleProducerFocus",
                                                                               "PlaceReadyBuilding",
                                                                               "CancelProductionByType",
                                                                               "SellBuilding",
                                                                               "ToggleRepair",
                                                                               "EjectBunker",
                                                                               "UnloadPassengers",
                                                                               "CaptureBuilding",
                                                                               "PlantC4",
                                                                               "LaunchSuperWeapon",
                                                                               "ToggleInfantryDeploy",
                                                                               "ForceAttackCell",
                                                                               "SellWallAtCell",
                                                                               "ExitMatch",
                                                                               "SetGameSpeed",
                                                                               "PlaceProducedMobile",
                                                                               "Scatter",
                                                                               "TogglePrimaryFactory",
                                                                               "Cheer",
                                                                               "MegaMission",
                                                                               "Destruct",
                                                                               "RemovePlayer",
                                                                               "MoveFlash",
                                                                               "Ally",
                                                                               "CompletePaidSuperWeapon",
                                                                               "CancelPaidSuperWeapon",
                                                                               "BeginPaidSuperWeapon",
                                                                               "LiveGameSpeed",
                                                                               "SetBuildingOnLine",
                                                                               "ArchiveObject",
                                                                               "OpenOptions",
                                                                               "SetLatencyFudge",
                                                                               "SynchronizedRecord",
                                                                               "AssignControlGroup",
                                                                               "ModuleMessage"};
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const bool unit = i == 26 || i == 31 || i == 33 || i == 43;
      variants[i] = {kNames[i], unit ? VariantKind::Unit : VariantKind::Struct};
    }
    return variants;
  }();
};
