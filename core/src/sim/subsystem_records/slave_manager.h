/*
 * Stores both ends of the slave miner relation: the master's manager with one node per slave, and
 * the link that points a slave back to its owner. The two sides refer to each other by optional
 * 64-bit ids, not pointers, so they can be saved and compared as plain values. Nothing here keeps
 * them in step; code that changes one side has to change the other.
 */
#pragma once

// The slave miner manager of a master and the link each slave keeps.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/components/timer.h"
#include "sim/intern/intern.h"
#include "sim/subsystem_records/miner.h"
#include "util/save_codec/forms.h"

namespace sim::slave_manager {

// The enumerator order is tied to the SlaveState name table at the end: Ready is 0 and Dead is 6.
enum class SlaveState : std::uint8_t { Ready, Scanning, Moving, Harvesting, Returning, Reloading, Dead };

enum class ManagerState : std::uint8_t { Ready, Scanning, Travelling, Deploying, Deployed, Working, PackingUp };

struct SlaveNode {
  // Empty when the node has no slave; the node itself stays in the list, since the node count is
  // fixed.
  std::optional<std::uint64_t> slave;
  SlaveState state = SlaveState::Ready;
  // The rebuild wait (Dead) or the rest (Reloading).
  timer::CdTimer timer;
  friend bool operator==(const SlaveNode&, const SlaveNode&) = default;

  static constexpr std::string_view kSavedName = "SlaveNode";
  template <class V>
  void fields(V& v) {
    v.field("slave", slave);
    v.field("state", state);
    v.field("timer", timer);
  }
};

struct SlaveManager {
  intern::InternedId slave_type;
  std::int32_t regen_rate = 0;
  std::int32_t reload_rate = 0;
  // The count is fixed when the record is made.
  std::vector<SlaveNode> nodes;
  // Belongs to the manager as a whole, while each node runs a timer of its own.
  timer::CdTimer ai_timer;
  ManagerState state = ManagerState::Ready;
  // The frame the state last became Ready; the i32 maximum after any other
  // state.
  std::int32_t frame = 0;
  friend bool operator==(const SlaveManager&, const SlaveManager&) = default;

  static constexpr std::string_view kSavedName = "SlaveManager";
  template <class V>
  void fields(V& v) {
    v.field("slave_type", slave_type);
    v.field("regen_rate", regen_rate);
    v.field("reload_rate", reload_rate);
    v.field("nodes", nodes);
    v.field("ai_timer", ai_timer);
    v.field("state", state);
    v.field("frame", frame);
  }
};

struct SlaveLink {
  std::optional<std::uint64_t> owner;
  // Uses the miner's bale type, so bales can pass between a slave and a miner without conversion.
  std::vector<miner::CargoBale> cargo;
  friend bool operator==(const SlaveLink&, const SlaveLink&) = default;

  static constexpr std::string_view kSavedName = "SlaveLink";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("cargo", cargo);
  }
};

}  // namespace sim::slave_manager

// Names are matched by place, so a state inserted in the middle of the enum needs its name at the
// same index here.
template <>
struct util::save_codec::EnumForm<sim::slave_manager::SlaveState> {
  static constexpr std::string_view kName = "SlaveState";
  static constexpr std::array<std::string_view, 7> kVariants = {"Ready",     "Scanning",  "Moving", "Harvesting",
                                                                "Returning", "Reloading", "Dead"};
};

// Seven names in the order of ManagerState, which shares Ready and Scanning with SlaveState but is
// a separate enum; Travelling is 2 here, where SlaveState has Moving.
template <>
struct util::save_codec::EnumForm<sim::slave_manager::ManagerState> {
  static constexpr std::string_view kName = "ManagerState";
  static constexpr std::array<std::string_view, 7> kVariants = {"Ready",    "Scanning", "Travelling", "Deploying",
                                                                "Deployed", "Working",  "PackingUp"};
};
