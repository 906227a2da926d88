#pragma once

// A command waiting in the local stage or the do-list: a native record as a
// peer sent it, or an envelope of this system's own commands.

#include <array>
#include <cstdint>
#include <variant>

#include "sim/command/command.h"
#include "util/save_codec/forms.h"

namespace sim::command_queue {

inline constexpr std::size_t kCommandRecordSize = 111;

// The 111 bytes of a native command record. Byte 0 is the kind, bit 0 of
// byte 1 the executed flag, byte 2 the house slot (signed) and bytes 3 to 6
// the frame (signed, little-endian).
struct CommandRecord {
  std::array<std::uint8_t, kCommandRecordSize> bytes{};

  std::uint8_t kind() const { return bytes[0]; }
  bool executed() const { return (bytes[1] & 1) != 0; }
  void set_executed(bool on) { bytes[1] = static_cast<std::uint8_t>(on ? bytes[1] | 1 : bytes[1] & ~1); }
  std::int8_t house() const { return static_cast<std::int8_t>(bytes[2]); }
  std::int32_t frame() const {
    return static_cast<std::int32_t>(std::uint32_t{bytes[3]} | std::uint32_t{bytes[4]} << 8 |
                                     std::uint32_t{bytes[5]} << 16 | std::uint32_t{bytes[6]} << 24);
  }
  void set_frame(std::int32_t frame) {
    const auto f = static_cast<std::uint32_t>(frame);
    for (std::size_t b = 0; b < 4; ++b) bytes[3 + b] = static_cast<std::uint8_t>(f >> (8 * b));
  }
  friend bool operator==(const CommandRecord&, const CommandRecord&) = default;
};

struct NativeCommand {
  CommandRecord record;
  std::int64_t diagnostic_issue_tick = 0;
  friend bool operator==(const NativeCommand&, const NativeCommand&) = default;
  template <class V>
  void fields(V& v) {
    v.field("record", record);
    v.field("diagnostic_issue_tick", diagnostic_issue_tick);
  }
};

struct SemanticCommand {
  command::CommandEnvelope envelope;
  bool processed = false;
  friend bool operator==(const SemanticCommand&, const SemanticCommand&) = default;
  template <class V>
  void fields(V& v) {
    v.field("envelope", envelope);
    v.field("processed", processed);
  }
};

using QueuedCommand = std::variant<NativeCommand, SemanticCommand>;

// Kind indices whose commands take no slot of the native out-list: Select,
// SetGameSpeed, MoveFlash, CancelPaidSuperWeapon and AssignControlGroup.
inline constexpr std::uint64_t kSlotConsumingKinds = 0xBFB7'F7FF'FFFDull;

inline bool kind_consumes_slot(std::uint32_t kind_index) {
  return kind_index >= 48 || ((kSlotConsumingKinds >> kind_index) & 1) != 0;
}

// Native records always take a slot; semantic ones unless their kind is one
// of the five above.
inline bool consumes_native_outlist_slot(const QueuedCommand& entry) {
  if (const auto* semantic = std::get_if<SemanticCommand>(&entry)) {
    return kind_consumes_slot(command::kind_index(semantic->envelope.payload));
  }
  return true;
}

}  // namespace sim::command_queue

// Saved as the enumeration "QueuedCommand": the variant index (u32), then
// the variant's two fields; a native record is its 111 bytes.
template <>
struct util::save_codec::ProxyForm<sim::command_queue::CommandRecord> {
  using Proxy = std::array<std::uint8_t, sim::command_queue::kCommandRecordSize>;
  static Proxy to_proxy(const sim::command_queue::CommandRecord& record) { return record.bytes; }
  static void from_proxy(sim::command_queue::CommandRecord& record, Proxy&& saved) { record.bytes = saved; }
};

template <>
struct util::save_codec::VariantForm<sim::command_queue::QueuedCommand> {
  static constexpr std::string_view kName = "QueuedCommand";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Native", VariantKind::Struct}, {"Semantic", VariantKind::Struct}}};
};
