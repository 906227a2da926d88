/*
 * Turns commands and their envelopes into JSON and back, refusing input that does not fit. Both
 * directions walk a kind's members through its each function: a Writer visitor collects the
 * members into an object, and a Reader visitor fills the members of a default command of the named
 * kind. A kind without fields is written as its bare name, any other as an object whose single key
 * is the kind name. Reading carries the first error up as a result, adding the kind name on the
 * way, and a command is handed out only after every member has been read and check_ranges has
 * passed.
 */
#include "sim/command/command_json.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace sim::command::command_json {
namespace {

using Json = nlohmann::ordered_json;

// Indexed by the enum's numeric value when writing, and the matching index is cast back to the
// enum when reading, so the order here must follow the enum.
constexpr std::array<std::string_view, 6> kCategoryNames = {"Building", "Defense",  "Infantry",
                                                            "Vehicle",  "Aircraft", "Ship"};

// The kinds written as their bare name.
template <class C>
constexpr bool kUnitKind = std::is_same_v<C, ExitMatch> || std::is_same_v<C, Cheer> || std::is_same_v<C, Destruct> ||
                           std::is_same_v<C, OpenOptions>;

// The member of the object, or an error naming it.
util::Result<const Json*> member(const Json& object, std::string_view key) {
  // The returned pointer refers into the object itself, so it holds only while that object lives
  // and is not changed.
  const auto at = object.find(key);
  if (at == object.end()) return util::fail("missing key \"{}\"", key);
  return &*at;
}

// Accepts an integer between least and most. A floating-point number such as 3.0 is refused even
// though its value is whole.
util::Result<std::int64_t> read_signed(const Json& value, std::string_view what, std::int64_t least,
                                       std::int64_t most) {
  // The library stores parsed non-negative integers as unsigned. Testing that case first keeps a
  // value above the signed 64-bit range from wrapping negative. With limits of -128 and 127, 200
  // fails here, while -200 fails at the signed check below. The lower limit is not tested in this
  // branch, so least must be zero or less and most must not be negative.
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(most))
      return util::fail("\"{}\" is {}, above its largest value {}", what, v, most);
    return static_cast<std::int64_t>(v);
  }
  if (!value.is_number_integer()) return util::fail("\"{}\" is not an integer", what);
  const std::int64_t v = value.get<std::int64_t>();
  if (v < least || v > most) return util::fail("\"{}\" is {}, outside {} to {}", what, v, least, most);
  return v;
}

// Visitor handed to a kind's each function, which calls it with every member's name and value; the
// overload for the value's type picks the JSON form. The ordered JSON type keeps the members in
// the order they were visited.
class Writer {
 public:
  void operator()(std::string_view name, bool value) { out[std::string(name)] = value; }
  template <class T>
    requires std::is_integral_v<T>
  void operator()(std::string_view name, T value) {
    out[std::string(name)] = value;
  }
  // The value is used as a table index without a bounds check, so it must be one of the six named
  // categories.
  void operator()(std::string_view name, ProductionCategory value) {
    out[std::string(name)] = std::string(kCategoryNames[static_cast<std::size_t>(value)]);
  }
  void operator()(std::string_view name, rules::mission_data::MissionType value) {
    out[std::string(name)] = std::string(rules::mission_data::name(value));
  }
  void operator()(std::string_view name, const PaidSuperWeaponSelection& value) {
    Json selection = Json::object();
    selection["source"] = value.source;
    selection["destination"] = value.destination;
    selection["sequence"] = value.sequence;
    out[std::string(name)] = std::move(selection);
  }
  // The record is written as an array of numbers, one per byte, which is the form the reader
  // expects back.
  void operator()(std::string_view name, const CommandRecord& record) {
    Json bytes = Json::array();
    for (const std::uint8_t byte : record.bytes) bytes.push_back(byte);
    out[std::string(name)] = std::move(bytes);
  }
  template <class T>
  void operator()(std::string_view name, const std::vector<T>& list) {
    Json items = Json::array();
    for (const T item : list) items.push_back(item);
    out[std::string(name)] = std::move(items);
  }
  // An absent target is still written, as null, so the key is present in every case. An entity
  // becomes an object like {"Entity": 12} and a cell one like {"Cell": [4, 9]}.
  void operator()(std::string_view name, const std::optional<TargetKind>& target) {
    Json value(nullptr);
    if (target) {
      value = Json::object();
      if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
        value["Entity"] = entity->id;
      } else {
        const auto& cell = std::get<combat::attack_target::CellTarget>(*target);
        value["Cell"] = Json::array({cell.x, cell.y});
      }
    }
    out[std::string(name)] = std::move(value);
  }
  Json out = Json::object();
};

// Reads each declared member from the payload object; the first fault is
// kept and later reads are skipped. A missing or null target is absent.
class Reader {
 public:
  // Only a reference to the payload is kept, so the payload must outlive the reader.
  explicit Reader(const Json& payload) : payload_(payload) {}

  // A bool also satisfies the integral template below, but a non-template overload wins the tie.
  // Without this one, true and false would go to the integer path and be refused.
  void operator()(std::string_view name, bool& field) {
    const Json* v = need(name);
    if (v == nullptr) return;
    if (!v->is_boolean()) return fail(util::fail("\"{}\" is not true or false", name).error());
    field = v->get<bool>();
  }
  template <class T>
    requires std::is_integral_v<T>
  void operator()(std::string_view name, T& field) {
    const Json* v = need(name);
    if (v == nullptr) return;
    // A failed read stores zero and leaves the error in status. The zero is only a filler, so the
    // fields mean nothing until status has been checked.
    field = read_integer<T>(*v, name).value_or(T{});
  }
  void operator()(std::string_view name, ProductionCategory& field) {
    const Json* v = need(name);
    if (v == nullptr) return;
    if (v->is_string()) {
      const std::string& text = v->get_ref<const std::string&>();
      for (std::size_t i = 0; i < kCategoryNames.size(); ++i) {
        if (kCategoryNames[i] == text) {
          field = static_cast<ProductionCategory>(i);
          return;
        }
      }
    }
    fail(util::fail("\"{}\" is not one of Building, Defense, Infantry, Vehicle, Aircraft, Ship", name).error());
  }
  void operator()(std::string_view name, rules::mission_data::MissionType& field) {
    const Json* v = need(name);
    if (v == nullptr) return;
    if (v->is_string()) {
      const std::string& text = v->get_ref<const std::string&>();
      for (std::size_t i = 0; i < rules::mission_data::kMissionNames.size(); ++i) {
        if (rules::mission_data::kMissionNames[i] == text) {
          // The name table starts one below the enum's zero, so the index is shifted down: a match
          // at index 0 gives -1 and one at index 3 gives 2.
          field = static_cast<rules::mission_data::MissionType>(static_cast<int>(i) - 1);
          return;
        }
      }
    }
    fail(util::fail("\"{}\" is not a mission name", name).error());
  }
  // Takes either three values in the order source, destination, sequence, or an object with those
  // keys. The array form is accepted here even where a whole payload may not be an array.
  void operator()(std::string_view name, PaidSuperWeaponSelection& field) {
    const Json* v = need(name);
    if (v == nullptr) return;
    if (v->is_array()) {
      if (v->size() != 3) return fail(util::fail("\"{}\" is not three values", name).error());
      field.source = read_integer<std::uint32_t>((*v)[0], "source").value_or(0);
      field.destination = read_integer<std::uint32_t>((*v)[1], "destination").value_or(0);
      field.sequence = read_integer<std::uint64_t>((*v)[2], "sequence").value_or(0);
    } else if (v->is_object()) {
      // A nested reader has its own status, so its error must be passed on by hand, with the outer
      // member's name added. The field is assigned only once all three parts have been read.
      Reader inner(*v);
      PaidSuperWeaponSelection read;
      inner("source", read.source), inner("destination", read.destination), inner("sequence", read.sequence);
      if (!inner.status) return fail(std::move(inner.status.error()).context(std::string(name)));
      field = read;
    } else {
      fail(util::fail("\"{}\" is not a paid super weapon selection", name).error());
    }
  }
  void operator()(std::string_view name, CommandRecord& record) {
    const Json* v = need(name);
    if (v == nullptr) return;
    // The length must match exactly, since the loop below indexes the array by the record's size.
    // Each element must also fit a byte, so 256 is refused.
    if (!v->is_array() || v->size() != record.bytes.size()) {
      return fail(util::fail("\"{}\" is not an exact 111-byte command record", name).error());
    }
    for (std::size_t i = 0; i < record.bytes.size(); ++i) {
      record.bytes[i] = read_integer<std::uint8_t>((*v)[i], name).value_or(0);
    }
  }
  template <class T>
  void operator()(std::string_view name, std::vector<T>& list) {
    const Json* v = need(name);
    if (v == nullptr) return;
    if (!v->is_array()) return fail(util::fail("\"{}\" is not an array", name).error());
    list.clear();
    list.reserve(v->size());
    // After a bad item the remaining ones are added as zeroes, because read_integer stops reading
    // once status holds an error. The list keeps its length, but the failed status causes the
    // command to be dropped.
    for (const Json& item : *v) list.push_back(read_integer<T>(item, name).value_or(T{}));
  }
  void operator()(std::string_view name, std::optional<TargetKind>& field) {
    // Looks the key up itself instead of calling need, which would turn a missing key into an
    // error.
    if (!status) return;
    const auto at = payload_.find(name);
    if (at == payload_.end() || at->is_null()) {
      field.reset();
      return;
    }
    // Exactly one key is required, so that the first entry is the only one and the target kind is
    // unambiguous.
    if (!at->is_object() || at->size() != 1) return fail(util::fail("\"{}\" is not a target", name).error());
    const std::string& kind = at->begin().key();
    const Json& value = at->begin().value();
    if (kind == "Entity") {
      field = combat::attack_target::EntityTarget{read_integer<std::uint64_t>(value, name).value_or(0)};
    } else if (kind == "Cell") {
      if (!value.is_array() || value.size() != 2) {
        return fail(util::fail("\"{}\" cell is not two coordinates", name).error());
      }
      field = combat::attack_target::CellTarget{read_integer<std::uint16_t>(value[0], name).value_or(0),
                                                read_integer<std::uint16_t>(value[1], name).value_or(0)};
    } else {
      fail(util::fail("\"{}\" has unknown target kind \"{}\": expected Entity or Cell", name, kind).error());
    }
  }

  // Starts as success and keeps the first error. While it holds one, need and read_integer return
  // nothing, so each can go on visiting the remaining members without harm.
  util::Result<void> status;

 private:
  const Json* need(std::string_view name) {
    if (!status) return nullptr;
    auto value = member(payload_, name);
    if (!value) {
      fail(std::move(value.error()));
      return nullptr;
    }
    return *value;
  }
  // Takes the allowed range from the member's own type, so the closing cast cannot lose anything:
  // a 16-bit unsigned member accepts 0 to 65535 and refuses 65536.
  template <class T>
  std::optional<T> read_integer(const Json& value, std::string_view name) {
    if (!status) return std::nullopt;
    if constexpr (std::is_signed_v<T>) {
      auto v = read_signed(value, name, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
      if (!v) {
        fail(std::move(v.error()));
        return std::nullopt;
      }
      return static_cast<T>(*v);
    } else {
      auto v = read_unsigned(value, name, std::numeric_limits<T>::max());
      if (!v) {
        fail(std::move(v.error()));
        return std::nullopt;
      }
      return static_cast<T>(*v);
    }
  }
  void fail(util::Error error) {
    if (status) status = std::unexpected(std::move(error));
  }

  const Json& payload_;
};

// Counts a kind's declared members and keeps their names in order.
struct Names {
  template <class T>
  void operator()(std::string_view name, const T&) {
    names.push_back(name);
  }
  std::vector<std::string_view> names;
};

std::string accepted_kinds() {
  std::string out;
  for (std::uint32_t i = 0; i < kKindCount; ++i) {
    if (i > 0) out += ", ";
    out += kind_name_at(i);
  }
  return out;
}

// The index found is the same numbering that default_command and kind_name_at take.
std::optional<std::uint32_t> kind_of(std::string_view name) {
  for (std::uint32_t i = 0; i < kKindCount; ++i) {
    if (kind_name_at(i) == name) return i;
  }
  return std::nullopt;
}

// Finds the kind by name, builds its default command so the variant holds the right type, then
// fills that in place. With array_payloads set, a payload may also be a plain list of values. Keys
// that the kind does not declare are ignored.
util::Result<Command> read_command_as(const Json& value, bool array_payloads) {
  if (value.is_string()) {
    const std::string& name = value.get_ref<const std::string&>();
    const auto index = kind_of(name);
    if (!index) return util::fail("unknown command kind \"{}\": expected one of {}", name, accepted_kinds());
    Command command = default_command(*index);
    // Only a kind without fields may stand as a bare name; otherwise its members would silently
    // keep their default values.
    const bool unit = std::visit([](const auto& c) { return kUnitKind<std::decay_t<decltype(c)>>; }, command);
    if (!unit) return util::fail("expected struct variant Command::{}, found a bare kind name", name);
    return command;
  }
  if (!value.is_object() || value.size() != 1) return util::fail("a command is a kind name or an object of one kind");
  const std::string& name = value.begin().key();
  const Json& payload = value.begin().value();
  const auto index = kind_of(name);
  if (!index) return util::fail("unknown command kind \"{}\": expected one of {}", name, accepted_kinds());
  Command command = default_command(*index);
  util::Result<void> read;
  std::visit(
      [&](auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (kUnitKind<C>) {
          // A kind without fields may also be written as an object, provided its value is null.
          if (!payload.is_null()) read = util::fail("{} carries no fields: expected null", name);
        } else if (payload.is_object()) {
          Reader reader(payload);
          C::each(c, reader);
          read = std::move(reader.status);
        } else if (payload.is_array() && array_payloads) {
          // The fields' values in declared order, all of them.
          Names names;
          // A first pass over the default command collects the member names, which give the
          // positions in the array their meaning.
          C::each(c, names);
          // The count must match before the array is indexed. A target without a value therefore
          // needs an explicit null here, though it may be left out of an object.
          if (payload.size() != names.names.size()) {
            read = util::fail("expected struct variant Command::{} with {} element{}, found {}", name,
                              names.names.size(), names.names.size() == 1 ? "" : "s", payload.size());
            return;
          }
          Json object = Json::object();
          // Pairs names with values so that the same Reader checks both forms. For members x and
          // y, [7, 9] becomes {"x": 7, "y": 9}.
          for (std::size_t i = 0; i < names.names.size(); ++i) object[std::string(names.names[i])] = payload[i];
          Reader reader(object);
          C::each(c, reader);
          read = std::move(reader.status);
        } else {
          read = util::fail("expected struct variant Command::{}", name);
        }
      },
      command);
  if (!read) return std::unexpected(std::move(read.error()).context(name));
  // Runs only after a clean read, so it does not see the filler zeroes that failed reads leave
  // behind.
  if (auto checked = check_ranges(command); !checked) return std::unexpected(std::move(checked.error()).context(name));
  return command;
}

}  // namespace

// Also accepts a non-negative number stored as signed, which is how the library holds one assigned
// from a signed integer in code. The unsigned test comes first, so a value above the signed 64-bit
// range is not converted to signed and mistaken for a negative one.
util::Result<std::uint64_t> read_unsigned(const Json& value, std::string_view what, std::uint64_t most) {
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    return util::fail("\"{}\" is not an unsigned integer", what);
  }
  const std::uint64_t v = value.get<std::uint64_t>();
  if (v > most) return util::fail("\"{}\" is {}, above its largest value {}", what, v, most);
  return v;
}

// Produces the shape that read_command accepts: a bare string for a kind without fields, otherwise
// an object with the kind name as its single key.
Json write_command(const Command& command) {
  return std::visit(
      [&](const auto& c) -> Json {
        using C = std::decay_t<decltype(c)>;
        if constexpr (kUnitKind<C>) {
          return Json(std::string(kind_name(command)));
        } else {
          Writer writer;
          C::each(c, writer);
          Json tagged = Json::object();
          tagged[std::string(kind_name(command))] = std::move(writer.out);
          return tagged;
        }
      },
      command);
}

Json write_envelope(const CommandEnvelope& envelope) {
  Json out = Json::object();
  out["owner"] = envelope.owner;
  out["execute_tick"] = envelope.execute_tick;
  out["payload"] = write_command(envelope.payload);
  return out;
}

// A command on its own must carry its fields by name; arrays of values are accepted only inside an
// envelope.
util::Result<Command> read_command(const Json& value) { return read_command_as(value, false); }

// Accepts an object with the three keys or an array of owner, tick and payload in that order. All
// three parts are located before any is read, so a missing payload is reported ahead of an owner
// of the wrong type.
util::Result<CommandEnvelope> read_envelope(const Json& value) {
  const Json* owner_value = nullptr;
  const Json* tick_value = nullptr;
  const Json* payload = nullptr;
  if (value.is_array()) {
    if (value.size() != 3) {
      return util::fail("expected struct CommandEnvelope with 3 elements, found {}", value.size());
    }
    owner_value = &value[0], tick_value = &value[1], payload = &value[2];
  } else if (value.is_object()) {
    auto owner = member(value, "owner");
    if (!owner) return std::unexpected(std::move(owner.error()));
    auto tick = member(value, "execute_tick");
    if (!tick) return std::unexpected(std::move(tick.error()));
    auto carried = member(value, "payload");
    if (!carried) return std::unexpected(std::move(carried.error()));
    owner_value = *owner, tick_value = *tick, payload = *carried;
  } else {
    return util::fail("expected struct CommandEnvelope");
  }
  // The limit makes the narrowing cast to 32 bits at the end lossless.
  auto owner = read_unsigned(*owner_value, "owner", std::numeric_limits<std::uint32_t>::max());
  if (!owner) return std::unexpected(std::move(owner.error()));
  auto tick = read_unsigned(*tick_value, "execute_tick", std::numeric_limits<std::uint64_t>::max());
  if (!tick) return std::unexpected(std::move(tick.error()));
  auto command = read_command_as(*payload, true);
  if (!command) return std::unexpected(std::move(command.error()));
  return CommandEnvelope{static_cast<std::uint32_t>(*owner), *tick, std::move(*command)};
}

}  // namespace sim::command::command_json
