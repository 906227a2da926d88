/*
 * Turns command envelopes into bytes and back, and answers small questions about a command's kind,
 * acting object and limits. Writer and Reader are visitors handed to each kind's `each` function,
 * so one field list drives both directions and their overloads must agree on width and order.
 * Encoding writes owner, tick and kind index, then the fields. Decoding reads the same header,
 * builds a default command of that kind, fills it, and refuses leftover bytes and values out of
 * range.
 */
#include "sim/command/command.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace sim::command {
namespace {

// The name lookup, the default makers and the decoder all bound a kind index by kKindCount, so the
// variant must have exactly that many alternatives.
static_assert(std::variant_size_v<Command> == kKindCount);

// The kinds' names, as their saved form gives them.
constexpr const auto& kVariants = util::save_codec::VariantForm<Command>::kVariants;

// Field names are ignored here, so they cost no bytes; Reader takes the same names for its error
// texts.
class Writer {
 public:
  template <class T>
    requires std::is_integral_v<T>
  void put(T value) {
    using U = std::make_unsigned_t<T>;
    const U bits = static_cast<U>(value);
    // Low byte first whatever the host's byte order: a 16-bit 0x0102 becomes 02 01, and -1 becomes
    // FF FF.
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  // Bool needs its own overload: it counts as integral, but make_unsigned has no form for it, so
  // put cannot take it directly.
  void operator()(std::string_view, bool value) { put(static_cast<std::uint8_t>(value ? 1 : 0)); }
  template <class T>
    requires std::is_integral_v<T>
  void operator()(std::string_view, T value) {
    put(value);
  }
  void operator()(std::string_view, ProductionCategory value) { put(static_cast<std::uint8_t>(value)); }
  void operator()(std::string_view, rules::mission_data::MissionType value) { put(static_cast<std::int16_t>(value)); }
  void operator()(std::string_view, const PaidSuperWeaponSelection& value) {
    put(value.source), put(value.destination), put(value.sequence);
  }
  // The record has a fixed size, so no length goes before it.
  void operator()(std::string_view, const CommandRecord& record) {
    bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
  }
  template <class T>
  void operator()(std::string_view name, const std::vector<T>& list) {
    put(static_cast<std::uint64_t>(list.size()));
    for (const T& item : list) (*this)(name, item);
  }
  // An absent target is the single byte 0. A present one is 1, a 32-bit variant index, then the
  // entity id or the cell's x and y.
  void operator()(std::string_view, const std::optional<TargetKind>& target) {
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
  std::vector<std::uint8_t> bytes;
};

// Reads fields in order; the first fault is kept and every later read is
// skipped.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <class T>
  std::optional<T> get(std::string_view what) {
    if (!status) return std::nullopt;
    // at_ never passes the end, so the subtraction cannot wrap.
    if (bytes_.size() - at_ < sizeof(T)) {
      status = util::fail("command ends before its {}", what);
      return std::nullopt;
    }
    std::make_unsigned_t<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // The byte is widened before the shift; left as an int, the upper bytes of a 64-bit value
      // would be shifted by 32 or more, which is undefined.
      bits |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(bytes_[at_ + i]) << (8 * i));
    }
    at_ += sizeof(T);
    return static_cast<T>(bits);
  }
  // Keeps an earlier fault, so the error reported is the one nearest the cause.
  void fail(util::Error error) {
    if (status) status = std::unexpected(std::move(error));
  }

  void operator()(std::string_view name, bool& field) {
    const auto v = get<std::uint8_t>(name);
    if (!v) return;
    // Any other byte is refused, so a bool has just one accepted encoding.
    if (*v > 1) return fail(util::fail("invalid {} {}: expected a bool 0 or 1", name, *v).error());
    field = *v == 1;
  }
  template <class T>
    requires std::is_integral_v<T>
  void operator()(std::string_view name, T& field) {
    // On a failed read the field keeps the value it had.
    if (const auto v = get<T>(name)) field = *v;
  }
  void operator()(std::string_view name, ProductionCategory& field) {
    const auto v = get<std::uint8_t>(name);
    if (!v) return;
    if (*v > static_cast<std::uint8_t>(ProductionCategory::Ship)) {
      return fail(util::fail("invalid {} {}: expected a production category 0 <= c < 6", name, *v).error());
    }
    field = static_cast<ProductionCategory>(*v);
  }
  void operator()(std::string_view name, rules::mission_data::MissionType& field) {
    const auto v = get<std::int16_t>(name);
    if (!v) return;
    // Read as signed, so the bytes FF FF arrive as -1, the lowest value accepted.
    if (*v < -1 || *v > 31) return fail(util::fail("invalid {} {}: expected -1 <= mission <= 31", name, *v).error());
    field = static_cast<rules::mission_data::MissionType>(*v);
  }
  void operator()(std::string_view, PaidSuperWeaponSelection& field) {
    (*this)("selection source", field.source);
    (*this)("selection destination", field.destination);
    (*this)("selection sequence", field.sequence);
  }
  void operator()(std::string_view, CommandRecord& record) {
    if (!status) return;
    if (bytes_.size() - at_ < record.bytes.size()) {
      return fail(util::fail("command ends before its 111-byte command record").error());
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), record.bytes.size(), record.bytes.begin());
    at_ += record.bytes.size();
  }
  // The bound divides the bytes left instead of multiplying the count, since a huge count could
  // overflow the product. With 20 bytes left and eight-byte items, a count of 3 is refused because
  // 20 / 8 gives 2.
  template <class T>
  void operator()(std::string_view name, std::vector<T>& list) {
    const auto count = get<std::uint64_t>(name);
    if (!count) return;
    // The count is bounded by the bytes left before anything is reserved.
    if (*count > (bytes_.size() - at_) / sizeof(T)) {
      return fail(
          util::fail("{} of {} items is longer than the {} bytes left", name, *count, bytes_.size() - at_).error());
    }
    list.resize(static_cast<std::size_t>(*count));
    for (T& item : list) (*this)(name, item);
  }
  void operator()(std::string_view name, std::optional<TargetKind>& field) {
    const auto present = get<std::uint8_t>(name);
    if (!present) return;
    if (*present == 0) {
      field.reset();
      return;
    }
    if (*present != 1) return fail(util::fail("invalid target marker {}: expected 0 or 1", *present).error());
    const auto variant = get<std::uint32_t>("target kind");
    if (!variant) return;
    // The literals 0 and 1 must follow the order of TargetKind's alternatives, because Writer
    // stores the variant's own index.
    if (*variant == 0) {
      combat::attack_target::EntityTarget entity;
      (*this)("entity id", entity.id);
      // Assigned even if the id could not be read; the kept fault makes decode discard the whole
      // envelope.
      field = entity;
    } else if (*variant == 1) {
      combat::attack_target::CellTarget cell;
      (*this)("cell coordinate", cell.x), (*this)("cell coordinate", cell.y);
      field = cell;
    } else {
      fail(util::fail("invalid target kind {}: expected variant index 0 <= i < 2", *variant).error());
    }
  }

  bool done() const { return at_ == bytes_.size(); }
  util::Result<void> status;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

template <std::size_t... I>
Command default_of(std::size_t index, std::index_sequence<I...>) {
  // One maker per alternative, in variant order, turns a runtime index into a compile-time type:
  // index 3 calls the maker of alternative 3. The index is not checked here.
  static constexpr std::array<Command (*)(), sizeof...(I)> kMakers = {
      +[]() -> Command { return std::variant_alternative_t<I, Command>{}; }...};
  return kMakers[index]();
}

}  // namespace

// An index out of range yields kind 0 and no error, so a caller that must tell them apart checks
// first, as decode does.
Command default_command(std::uint32_t index) {
  return default_of(index < kKindCount ? index : 0, std::make_index_sequence<kKindCount>{});
}

std::uint32_t kind_index(const Command& command) { return static_cast<std::uint32_t>(command.index()); }
std::string_view kind_name(const Command& command) { return kVariants[command.index()].name; }
std::string_view kind_name_at(std::uint32_t index) {
  return index < kKindCount ? kVariants[index].name : std::string_view{};
}

std::optional<std::uint64_t> megamission_actor(const Command& command) {
  return std::visit(
      [](const auto& c) -> std::optional<std::uint64_t> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Move> || std::is_same_v<C, MoveToObject> || std::is_same_v<C, AttackMove> ||
                      std::is_same_v<C, Guard> || std::is_same_v<C, ToggleInfantryDeploy> ||
                      std::is_same_v<C, MegaMission>) {
          return c.entity_id;
        } else if constexpr (std::is_same_v<C, Attack> || std::is_same_v<C, ForceAttackCell> ||
                             std::is_same_v<C, PlantC4>) {
          return c.attacker_id;
        } else if constexpr (std::is_same_v<C, EjectBunker>) {
          return c.bunker_id;
        } else if constexpr (std::is_same_v<C, UnloadPassengers>) {
          return c.transport_id;
        } else if constexpr (std::is_same_v<C, CaptureBuilding>) {
          return c.engineer_id;
        } else {
          // A kind not listed above ends here without a compile error, so a new kind with a single
          // acting object must be added by hand.
          return std::nullopt;
        }
      },
      command);
}

// Limits the field types do not express. Decode applies them last; encode does not, so it can
// write a command that decode refuses.
util::Result<void> check_ranges(const Command& command) {
  if (const auto* message = std::get_if<ModuleMessage>(&command)) {
    if (message->source > 1) return util::fail("invalid module message source {}: expected 0 or 1", message->source);
    if (message->data.size() > kModuleMessageMaxBytes) {
      return util::fail("module message of {} bytes is longer than {}", message->data.size(), kModuleMessageMaxBytes);
    }
  } else if (const auto* removal = std::get_if<RemovePlayer>(&command)) {
    if (removal->source < 0 || removal->source > kRemovePlayerMaxSlot) {
      return util::fail("invalid player slot {} to remove: expected 0 <= source <= {}", removal->source,
                        kRemovePlayerMaxSlot);
    }
  } else if (const auto* speed = std::get_if<LiveGameSpeed>(&command)) {
    if (!is_live_game_speed(speed->speed)) {
      return util::fail("invalid live game speed {}: expected 0 to 6 or 8", speed->speed);
    }
  }
  return {};
}

// The pointer leads into the command itself and dies with it, or when another kind is assigned to
// it.
const CommandRecord* carried_record(const Command& command) {
  if (const auto* planning = std::get_if<PlanningRecord>(&command)) return &planning->record;
  if (const auto* synchronized = std::get_if<SynchronizedRecord>(&command)) return &synchronized->record;
  return nullptr;
}

// An empty prefix matches every list. The size test must come first, as it keeps the indexing in
// bounds.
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
  // The index is part of the format: reordering the variant changes what existing bytes mean.
  w.put(kind_index(envelope.payload));
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        C::each(c, w);
      },
      envelope.payload);
  // A member of a local is not moved implicitly; without the move the buffer would be copied.
  return std::move(w.bytes);
}

util::Result<CommandEnvelope> decode(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  // These widths are spelled out while encode takes them from the envelope's members, so both must
  // change together.
  const auto owner = r.get<std::uint32_t>("owner");
  const auto tick = r.get<std::uint64_t>("execute tick");
  const auto index = r.get<std::uint32_t>("kind");
  if (!r.status) return std::unexpected(std::move(r.status.error()));
  if (*index >= kKindCount) return util::fail("invalid command kind {}: expected variant index 0 <= i < 48", *index);
  CommandEnvelope e{*owner, *tick, default_command(*index)};
  std::visit(
      [&](auto& c) {
        using C = std::decay_t<decltype(c)>;
        C::each(c, r);
      },
      e.payload);
  // Checked before the leftover test, since a fault can stop the reader short of the end and would
  // then be reported as extra bytes.
  if (!r.status) return std::unexpected(std::move(r.status.error()));
  if (!r.done()) return util::fail("command has bytes after its {}", kVariants[*index].name);
  if (auto checked = check_ranges(e.payload); !checked) return std::unexpected(std::move(checked.error()));
  return e;
}

}  // namespace sim::command
