#include "sim/command/command.h"

#include <array>
#include <type_traits>

namespace sim::command {
namespace {

// The kinds' numbers among the 48 of the saved form.
constexpr std::array<std::uint32_t, std::variant_size_v<Command>> kIndices = {2, 3, 4, 5, 24, 26};
constexpr std::array<std::string_view, std::variant_size_v<Command>> kNames = {
    "Move", "MoveToObject", "Stop", "Attack", "ForceAttackCell", "ExitMatch"};
constexpr std::uint32_t kKindCount = 48;

class Writer {
 public:
  template <class T>
  void put(T value) {
    using U = std::make_unsigned_t<T>;
    const U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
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
        return std::nullopt;
      },
      command);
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
    default:
      e.payload = ExitMatch{};
      break;
  }
  if (!read) return std::unexpected(std::move(read.error()));
  if (!r.done()) return util::fail("command has bytes after its {}", kNames[*kind]);
  return e;
}

}  // namespace sim::command
