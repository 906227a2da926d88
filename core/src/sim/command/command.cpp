#include "sim/command/command.h"

#include <array>
#include <type_traits>

namespace sim::command {
namespace {

// The kinds' numbers among the 48 of the saved form.
constexpr std::array<std::uint32_t, std::variant_size_v<Command>> kIndices = {2, 3, 4, 5, 24, 26, 6, 7, 32, 0, 45};
constexpr std::array<std::string_view, std::variant_size_v<Command>> kNames = {
    "Move",       "MoveToObject", "Stop",        "Attack",         "ForceAttackCell",   "ExitMatch",
    "AttackMove", "Guard",        "MegaMission", "PlanningRecord", "SynchronizedRecord"};
constexpr std::uint32_t kKindCount = 48;

class Writer {
 public:
  template <class T>
  void put(T value) {
    using U = std::make_unsigned_t<T>;
    const U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  void put_target(const std::optional<TargetKind>& target) {
    put(static_cast<std::uint8_t>(target ? 1 : 0));
    if (!target) return;
    put(static_cast<std::uint32_t>(target->index()));
    if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
      put(entity->id);
    } else {
      const auto& cell = std::get<combat::attack_target::CellTarget>(*target);
      put(cell.x), put(cell.y);
    }
  }
  void put_record(const CommandRecord& record) { bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end()); }
  std::vector<std::uint8_t> bytes;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  template <class T>
  util::Result<T> get(std::string_view what) {
    if (bytes_.size() - at_ < sizeof(T)) return util::fail("command ends before its {}", what);
    std::make_unsigned_t<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bits |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(bytes_[at_ + i]) << (8 * i));
    }
    at_ += sizeof(T);
    return static_cast<T>(bits);
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::uint32_t kind_index(const Command& command) { return kIndices[command.index()]; }
std::string_view kind_name(const Command& command) { return kNames[command.index()]; }

std::optional<std::uint64_t> megamission_actor(const Command& command) {
  return std::visit(
      [](const auto& c) -> std::optional<std::uint64_t> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Move> || std::is_same_v<C, MoveToObject>) return c.entity_id;
        if constexpr (std::is_same_v<C, Attack> || std::is_same_v<C, ForceAttackCell>) return c.attacker_id;
        if constexpr (std::is_same_v<C, AttackMove> || std::is_same_v<C, Guard> || std::is_same_v<C, MegaMission>) {
          return c.entity_id;
        }
        return std::nullopt;
      },
      command);
}

const CommandRecord* carried_record(const Command& command) {
  if (const auto* planning = std::get_if<PlanningRecord>(&command)) return &planning->record;
  if (const auto* synchronized = std::get_if<SynchronizedRecord>(&command)) return &synchronized->record;
  return nullptr;
}

bool starts_with(std::span<const CommandEnvelope> list, std::span<const CommandEnvelope> prefix) {
  if (prefix.size() > list.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!(list[i] == prefix[i])) return false;
  }
  return true;
}

std::vector<std::uint8_t> encode(const CommandEnvelope& envelope) {
  Writer w;
  w.put(envelope.owner);
  w.put(envelope.execute_tick);
  w.put(kind_index(envelope.payload));
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Move>) {
          w.put(c.entity_id), w.put(c.target_rx), w.put(c.target_ry);
        } else if constexpr (std::is_same_v<C, MoveToObject>) {
          w.put(c.entity_id), w.put(c.target_id);
        } else if constexpr (std::is_same_v<C, Stop>) {
          w.put(c.entity_id);
        } else if constexpr (std::is_same_v<C, Attack>) {
          w.put(c.attacker_id), w.put(c.target_id);
        } else if constexpr (std::is_same_v<C, ForceAttackCell>) {
          w.put(c.attacker_id), w.put(c.target_rx), w.put(c.target_ry);
        } else if constexpr (std::is_same_v<C, AttackMove>) {
          w.put(c.entity_id), w.put_target(c.target), w.put_target(c.destination);
        } else if constexpr (std::is_same_v<C, Guard>) {
          w.put(c.entity_id), w.put_target(c.target);
        } else if constexpr (std::is_same_v<C, MegaMission>) {
          w.put(c.entity_id), w.put(static_cast<std::int16_t>(c.mission)), w.put_target(c.target),
              w.put_target(c.destination);
        } else if constexpr (std::is_same_v<C, PlanningRecord> || std::is_same_v<C, SynchronizedRecord>) {
          w.put_record(c.record);
        }
      },
      envelope.payload);
  return std::move(w.bytes);
}

util::Result<CommandEnvelope> decode(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  CommandEnvelope e;
  auto owner = r.get<std::uint32_t>("owner");
  if (!owner) return std::unexpected(std::move(owner.error()));
  auto tick = r.get<std::uint64_t>("execute tick");
  if (!tick) return std::unexpected(std::move(tick.error()));
  auto index = r.get<std::uint32_t>("kind");
  if (!index) return std::unexpected(std::move(index.error()));
  e.owner = *owner;
  e.execute_tick = *tick;
  if (*index >= kKindCount) return util::fail("invalid command kind {}: expected variant index 0 <= i < 48", *index);
  std::optional<std::size_t> kind;
  for (std::size_t i = 0; i < kIndices.size(); ++i) {
    if (kIndices[i] == *index) kind = i;
  }
  if (!kind) return util::fail("command kind {} is not carried by this build", *index);
  util::Result<void> read;
  auto u64 = [&](std::uint64_t& field) {
    if (!read) return;
    auto v = r.get<std::uint64_t>("entity id");
    if (v)
      field = *v;
    else
      read = std::unexpected(std::move(v.error()));
  };
  auto u16 = [&](std::uint16_t& field) {
    if (!read) return;
    auto v = r.get<std::uint16_t>("cell coordinate");
    if (v)
      field = *v;
    else
      read = std::unexpected(std::move(v.error()));
  };
  auto target = [&](std::optional<TargetKind>& field) {
    if (!read) return;
    auto present = r.get<std::uint8_t>("target marker");
    if (!present) {
      read = std::unexpected(std::move(present.error()));
      return;
    }
    if (*present == 0) {
      field.reset();
      return;
    }
    if (*present != 1) {
      read = util::fail("invalid target marker {}: expected 0 or 1", *present);
      return;
    }
    auto variant = r.get<std::uint32_t>("target kind");
    if (!variant) {
      read = std::unexpected(std::move(variant.error()));
    } else if (*variant == 0) {
      combat::attack_target::EntityTarget entity;
      u64(entity.id);
      field = entity;
    } else if (*variant == 1) {
      combat::attack_target::CellTarget cell;
      u16(cell.x), u16(cell.y);
      field = cell;
    } else {
      read = util::fail("invalid target kind {}: expected variant index 0 <= i < 2", *variant);
    }
  };
  auto mission = [&](rules::mission_data::MissionType& field) {
    if (!read) return;
    auto v = r.get<std::int16_t>("mission");
    if (!v) {
      read = std::unexpected(std::move(v.error()));
    } else if (*v < -1 || *v > 31) {
      read = util::fail("invalid mission {}: expected -1 <= mission <= 31", *v);
    } else {
      field = static_cast<rules::mission_data::MissionType>(*v);
    }
  };
  auto record = [&](CommandRecord& field) {
    if (!read) return;
    for (std::uint8_t& byte : field.bytes) {
      auto v = r.get<std::uint8_t>("command record");
      if (!v) {
        read = std::unexpected(std::move(v.error()));
        return;
      }
      byte = *v;
    }
  };
  switch (*kind) {
    case 0: {
      Move c;
      u64(c.entity_id), u16(c.target_rx), u16(c.target_ry);
      e.payload = c;
      break;
    }
    case 1: {
      MoveToObject c;
      u64(c.entity_id), u64(c.target_id);
      e.payload = c;
      break;
    }
    case 2: {
      Stop c;
      u64(c.entity_id);
      e.payload = c;
      break;
    }
    case 3: {
      Attack c;
      u64(c.attacker_id), u64(c.target_id);
      e.payload = c;
      break;
    }
    case 4: {
      ForceAttackCell c;
      u64(c.attacker_id), u16(c.target_rx), u16(c.target_ry);
      e.payload = c;
      break;
    }
    case 6: {
      AttackMove c;
      u64(c.entity_id), target(c.target), target(c.destination);
      e.payload = c;
      break;
    }
    case 7: {
      Guard c;
      u64(c.entity_id), target(c.target);
      e.payload = c;
      break;
    }
    case 8: {
      MegaMission c;
      u64(c.entity_id), mission(c.mission), target(c.target), target(c.destination);
      e.payload = c;
      break;
    }
    case 9: {
      PlanningRecord c;
      record(c.record);
      e.payload = c;
      break;
    }
    case 10: {
      SynchronizedRecord c;
      record(c.record);
      e.payload = c;
      break;
    }
    default:
      e.payload = ExitMatch{};
      break;
  }
  if (!read) return std::unexpected(std::move(read.error()));
  if (!r.done()) return util::fail("command has bytes after its {}", kNames[*kind]);
  return e;
}

}  // namespace sim::command
