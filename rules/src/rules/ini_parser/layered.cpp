// Rules layers: laying passes over a section, the projected values and the
// folding readers.

#include <array>
#include <bit>

#include "rules/ini_parser/name_hash.h"
#include "rules/ini_parser/section.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace rules::ini_parser {

using ini_value::NativeF32Bits;
using ini_value::NativeF64Bits;
using ini_value::PartialIntPair;
using ini_value::Rgb;

namespace {

using ini_value::cut_trim;
using util::ascii::equals_ignore_case;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::X87Chop53;

// The object kinds and their numbers; RadSite and Temporal trade places.
struct ObjectKind {
  std::string_view name;
  // Kept beside the name because the position in the table does not always equal it: Temporal sits
  // at position 69 but has number 70.
  std::int32_t number;
};
constexpr std::array<ObjectKind, 74> kObjectKinds = {{
    {"<none>", 0},
    {"Unit", 1},
    {"Aircraft", 2},
    {"AircraftType", 3},
    {"Anim", 4},
    {"AnimType", 5},
    {"Building", 6},
    {"BuildingType", 7},
    {"Bullet", 8},
    {"BulletType", 9},
    {"Campaign", 10},
    {"Cell", 11},
    {"Factory", 12},
    {"House", 13},
    {"HouseType", 14},
    {"Infantry", 15},
    {"InfantryType", 16},
    {"Isotile", 17},
    {"IsotileType", 18},
    {"Light", 19},
    {"Overlay", 20},
    {"OverlayType", 21},
    {"Particle", 22},
    {"ParticleType", 23},
    {"ParticleSystem", 24},
    {"ParticleSystemType", 25},
    {"Script", 26},
    {"ScriptType", 27},
    {"Side", 28},
    {"Smudge", 29},
    {"SmudgeType", 30},
    {"Special", 31},
    {"SuperWeaponType", 32},
    {"TaskForce", 33},
    {"Team", 34},
    {"TeamType", 35},
    {"Terrain", 36},
    {"TerrainType", 37},
    {"Trigger", 38},
    {"TriggerType", 39},
    {"UnitType", 40},
    {"VoxelAnim", 41},
    {"VoxelAnimType", 42},
    {"Wave", 43},
    {"Tag", 44},
    {"TagType", 45},
    {"Tiberium", 46},
    {"Action", 47},
    {"Event", 48},
    {"WeaponType", 49},
    {"WarheadType", 50},
    {"Waypoint", 51},
    {"Abstract", 52},
    {"Tube", 53},
    {"LightSource", 54},
    {"EMPulse", 55},
    {"TacticalMap", 56},
    {"SuperWeapon", 57},
    {"AITrigger", 58},
    {"AITriggerType", 59},
    {"Neuron", 60},
    {"FoggedObject", 61},
    {"AlphaShape", 62},
    {"VeinholeMonster", 63},
    {"NavyType", 64},
    {"SpawnManager", 65},
    {"CaptureManager", 66},
    {"Parasite", 67},
    {"Bomb", 68},
    {"Temporal", 70},
    {"RadSite", 69},
    {"Airstrike", 71},
    {"SlaveManager", 72},
    {"DiskLaser", 73},
}};

// read_action_name_with returns views of these literals, and the first entry is also its answer
// for text that matches no name.
constexpr std::array<std::string_view, 73> kActionNames = {
    "None",
    "Move",
    "NoMove",
    "Enter",
    "Self",
    "Attack",
    "Harvest",
    "Select",
    "ToggleSelect",
    "Capture",
    "Eaten",
    "Repair",
    "Sell",
    "SellUnit",
    "NoSell",
    "NoRepair",
    "Sabotage",
    "Tote",
    "DontUse2",
    "DontUse3",
    "Nuke",
    "DontUse4",
    "DontUse5",
    "DontUse6",
    "DontUse7",
    "DontUse8",
    "GuardArea",
    "Heal",
    "Damage",
    "GRepair",
    "NoDeploy",
    "NoEnter",
    "NoGRepair",
    "TogglePower",
    "NoTogglePower",
    "EnterTunnel",
    "NoEnterTunnel",
    "IronCurtain",
    "LightningStorm",
    "ChronoSphere",
    "ChronoWarp",
    "ParaDrop",
    "PlaceWaypoint",
    "OldSunBug",
    "EnterWaypointMode",
    "FollowWaypoint",
    "SelectWaypoint",
    "LoopWaypointPath",
    "DragWaypoint",
    "AttackWaypoint",
    "EnterWaypoint",
    "PatrolWaypoint",
    "AreaAttack",
    "IvanBomb",
    "NoIvanBomb",
    "Detonate",
    "DetonateAll",
    "DisarmBomb",
    "SelectNode",
    "AttackSupport",
    "PlaceBeacon",
    "SelectBeacon",
    "AttackMoveNav",
    "AttackMoveTar",
    "Demolish",
    "AmerParaDrop",
    "PsychicDominator",
    "SpyPlane",
    "GeneticConverter",
    "ForceShield",
    "NoForceShield",
    "Airstrike",
    "PsychicReveal",
};

// The speed type names of the general rules, in number order.
constexpr std::array<std::string_view, 8> kSpeedTypes = {"foot",   "track", "wheel",      "hover",
                                                         "winged", "float", "amphibious", "floatbeach"};
// Lies outside the positions 0 to 7 of kSpeedTypes, so it cannot be mistaken for a listed type.
constexpr std::uint8_t kInvalidSpeedType = 255;

// The number is the position in kSpeedTypes, with case ignored: "Track" gives 1, and an unknown
// name gives 255.
std::uint8_t speed_type_from_ini(std::string_view text) {
  for (std::size_t i = 0; i < kSpeedTypes.size(); ++i) {
    if (equals_ignore_case(text, kSpeedTypes[i])) return static_cast<std::uint8_t>(i);
  }
  return kInvalidSpeedType;
}

// Holds a percentage to 0 to 100: -5 becomes 0 and 250 becomes 100.
std::int32_t clamp_percent(std::int32_t value) { return value < 0 ? 0 : (value > 100 ? 100 : value); }

}  // namespace

// Each value of the pass does two things: it replaces the key's current value, and it is added to
// the key's projected list, which keeps what the passes laid down one after another. Keys the pass
// does not give a value for stay as they were.
void IniSection::overlay_rules_pass(const IniSection& pass) {
  for (std::string_view key : pass.keys()) {
    const std::optional<std::string_view> value = pass.get(key);
    if (!value) continue;
    // Dropped before the slots change, so that no index over the old keys outlives the edit. It
    // sits after the value test, so a pass without values leaves the index standing.
    crc_index_.reset();
    // Held as a number, not a reference, because append_slot may grow the slots; the reference is
    // taken only once the slot is in place.
    std::optional<std::uint32_t> id = find_slot(key);
    if (!id) {
      id = append_slot(key, detail::seeded_hash_name(key), *value);
    } else {
      slots_[*id].value = store(*value);
    }
    KeySlot& slot = slots_[*id];
    // Passes on the section's own stored value rather than the view into the pass.
    append_projected(slot, slot.value);
  }
}

void IniSection::overlay(const IniSection& other) {
  if (other.entry_count() == 0) return;
  // Setting keys while walking the same section's entries would change what is being walked, so a
  // copy is laid over instead. The copy has another address, so the inner call takes the normal
  // path.
  if (&other == this) {
    const IniSection copy = other;
    overlay(copy);
    return;
  }
  for (const auto& [key, value] : other.raw_entries()) set(key, value);
}

// Gives nothing when no key is projected, when the key is absent, or when this key has no list.
// The result points into this section, so it must not outlive it or be kept across an edit.
std::optional<ProjectedValues> IniSection::projected_values(std::string_view key) const {
  if (projected_keys_ == 0) return std::nullopt;
  const auto id = find_slot(key);
  if (!id || slots_[*id].projected == 0) return std::nullopt;
  onyx_switch::note_found(name_, key);
  // The slot stores the list number plus one, which leaves 0 free to mean no list: a stored 1 is
  // projected_lists_[0].
  return ProjectedValues(this, &projected_lists_[slots_[*id].projected - 1]);
}

// The running result, at first the fallback, is handed to the parser with each value, so what
// earlier values gave is carried into the next parse.
std::int32_t IniSection::read_int(std::string_view key, std::int32_t fallback) const {
  return fold_rules_values(
      key, fallback, [](std::int32_t running, std::string_view v) { return ini_value::parse_read_int(v, running); });
}

bool IniSection::read_bool(std::string_view key, bool fallback) const {
  return fold_rules_values(key, fallback,
                           [](bool running, std::string_view v) { return ini_value::parse_read_bool(v, running); });
}

// The running result is ignored, so the last value decides alone and the fallback counts only when
// there is no value. read_int and read_bool differ in this.
double IniSection::read_double(std::string_view key, double fallback) const {
  return fold_rules_values(key, fallback, [](double, std::string_view v) { return ini_value::parse_read_double(v); });
}

// Both casts copy bits without converting the number, so a fallback that is used is carried
// through as a double.
NativeF64Bits IniSection::read_double_bits(std::string_view key, NativeF64Bits fallback) const {
  return NativeF64Bits::from_bits(
      std::bit_cast<std::uint64_t>(read_double(key, std::bit_cast<double>(fallback.bits()))));
}

NativeF32Bits IniSection::read_double_to_float(std::string_view key, NativeF32Bits fallback) const {
  const double widened = static_cast<double>(std::bit_cast<float>(fallback.bits()));
  const double value = read_double(key, widened);
  // Narrows through the x87 model, not a C++ cast, whose rounding could give a different last bit.
  // The fallback takes the same path, but widening a float to double is exact.
  return NativeF32Bits::from_bits(
      MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(value))));
}

// Stays empty until a value parses, which lets a caller tell "no number" from any number. A later
// value that does not parse keeps the earlier number.
std::optional<std::int32_t> IniSection::read_int_value(std::string_view key) const {
  return fold_rules_values(key, std::optional<std::int32_t>{},
                           [](std::optional<std::int32_t> running, std::string_view v) {
                             auto parsed = ini_value::parse_read_int_value(v);
                             return parsed ? parsed : running;
                           });
}

// A value that decides neither way keeps the earlier answer, so the result is empty only if no
// value decided.
std::optional<bool> IniSection::read_bool_value(std::string_view key) const {
  return fold_rules_values(key, std::optional<bool>{}, [](std::optional<bool> running, std::string_view v) {
    const std::uint8_t decision = ini_value::read_bool_decision(v);
    return decision == ini_value::kNoDecision ? running : std::optional<bool>(decision == ini_value::kDecidesTrue);
  });
}

// Results are in 256ths: "1.5" gives 384. The fallback is already in that unit and is returned
// unscaled.
std::int32_t IniSection::read_range(std::string_view key, std::int32_t fallback) const {
  return fold_rules_values(key, fallback, [](std::int32_t running, std::string_view v) {
    const double d = ini_value::parse_read_double(v);
    // Tested before scaling: a read of exactly -1 keeps the running result.
    if (d == -1.0) return running;
    return X87Chop53::ftol_f64_low_masked(d * 256.0);
  });
}

std::int32_t IniSection::read_speed(std::string_view key, std::int32_t fallback) const {
  return fold_rules_values(key, fallback, [](std::int32_t running, std::string_view v) {
    // Text that does not parse is treated like -1, and both keep the running result. Other
    // negatives go on to the clamp and give 0.
    const std::int32_t read = ini_value::parse_read_int_value(v).value_or(-1);
    if (read == -1) return running;
    // Turns a percentage into 256ths: the factor divided by 2^19 is just over 2.56, so 50 gives
    // 128 and 10 gives 25. 100 gives 256, which the next line holds to 255. Clamping first keeps
    // the product at 134220800 or less, well inside 32 bits.
    const auto scaled = static_cast<std::uint32_t>(clamp_percent(read)) * 1342208u >> 19;
    return static_cast<std::int32_t>(scaled > 255u ? 255u : scaled);
  });
}

// Same clamp as read_speed, but the percentage itself is returned: 150 gives 100. The fallback is
// not clamped.
std::int32_t IniSection::read_techno_speed(std::string_view key, std::int32_t fallback) const {
  return fold_rules_values(key, fallback, [](std::int32_t running, std::string_view v) {
    const std::optional<std::int32_t> read = ini_value::parse_read_int_value(v);
    if (!read || *read == -1) return running;
    return clamp_percent(*read);
  });
}

std::int32_t IniSection::read_factory(std::string_view key, std::int32_t fallback) const {
  return fold_rules_values(key, fallback, [](std::int32_t, std::string_view v) {
    const std::string_view text = cut_trim(v, 31);
    for (const ObjectKind& kind : kObjectKinds) {
      // Returns the stored number, not the position, because the two differ for RadSite and
      // Temporal.
      if (equals_ignore_case(text, kind.name)) return kind.number;
    }
    return std::int32_t{0};
  });
}

std::uint8_t IniSection::read_speed_type(std::string_view key, std::uint8_t fallback) const {
  return fold_rules_values(key, fallback, [](std::uint8_t running, std::string_view v) {
    const std::string_view text = cut_trim(v, 127);
    // Empty text keeps the running result, but an unknown name replaces it with 255.
    return text.empty() ? running : speed_type_from_ini(text);
  });
}

// The result is the table's spelling, not the value's: "nuke" gives "Nuke". A match among
// extra_names returns a view of the caller's text, which must live as long as the result is used.
// Unknown text gives "None", so an empty fallback comes back only when there is no value.
std::optional<std::string_view> IniSection::read_action_name_with(std::string_view key,
                                                                  std::optional<std::string_view> fallback,
                                                                  std::span<const std::string_view> extra_names) const {
  return fold_rules_values(key, fallback, [extra_names](std::optional<std::string_view>, std::string_view v) {
    const std::string_view text = cut_trim(v, 31);
    for (std::string_view name : kActionNames) {
      if (equals_ignore_case(text, name)) return std::optional<std::string_view>(name);
    }
    // Searched second, so a built-in name wins over an extra one that differs only in case.
    for (std::string_view name : extra_names) {
      if (equals_ignore_case(text, name)) return std::optional<std::string_view>(name);
    }
    return std::optional<std::string_view>(kActionNames[0]);
  });
}

std::array<std::int32_t, 2> IniSection::read_minmax(std::string_view key, std::array<std::int32_t, 2> fallback) const {
  return fold_rules_values(key, fallback, [](std::array<std::int32_t, 2> running, std::string_view v) {
    // Scanned into a copy, because a value with only one number may already have filled the first
    // field. Both numbers are taken or neither, so a pair never mixes two values.
    std::array<std::int32_t, 2> read = running;
    return ini_value::scan_int_fields(cut_trim(v, 63), read) == 2 ? read : running;
  });
}

std::array<std::int32_t, 3> IniSection::read_coord3_fold(std::string_view key,
                                                         std::array<std::int32_t, 3> fallback) const {
  return fold_rules_values(key, fallback, [](std::array<std::int32_t, 3> running, std::string_view v) {
    // As in read_minmax, all three numbers must be read, or the running triple stays whole.
    std::array<std::int32_t, 3> read = running;
    return ini_value::scan_int_fields(cut_trim(v, 63), read) == 3 ? read : running;
  });
}

// The scratch changes the rule for short text. Without it the scan fills a local triple and all
// three numbers are required. With it the scan writes into the caller's triple and the colour is
// built from whatever that then holds: over a scratch of 10, 20, 30, a text with the single number
// 200 gives 200, 20, 30. Empty text keeps the current colour and leaves the scratch untouched.
Rgb IniSection::read_color_rgb_raw(std::string_view text, Rgb current, std::array<std::int32_t, 3>* scratch) {
  const std::string_view trimmed = cut_trim(text, 63);
  if (trimmed.empty()) return current;
  std::array<std::int32_t, 3> zeros{0, 0, 0};
  std::array<std::int32_t, 3>& triple = scratch != nullptr ? *scratch : zeros;
  const std::size_t read = ini_value::scan_int_fields(trimmed, triple);
  if (read != 3 && scratch == nullptr) return current;
  // Each part keeps only its low 8 bits and is not clamped: 300 becomes 44 and -1 becomes 255.
  return Rgb{static_cast<std::uint8_t>(triple[0]), static_cast<std::uint8_t>(triple[1]),
             static_cast<std::uint8_t>(triple[2])};
}

// One scratch serves all the folded values, so numbers left by one value can complete a shorter
// one after it, and they are still there for the caller's next read.
Rgb IniSection::read_color_rgb(std::string_view key, Rgb fallback, std::array<std::int32_t, 3>* scratch) const {
  return fold_rules_values(
      key, fallback, [scratch](Rgb running, std::string_view v) { return read_color_rgb_raw(v, running, scratch); });
}

// Each parse starts afresh, so the last value decides and the fallback is returned only when there
// is no value.
std::int32_t IniSection::read_campaign_score_time(std::string_view key, std::int32_t fallback) const {
  return fold_rules_values(key, fallback,
                           [](std::int32_t, std::string_view v) { return ini_value::parse_campaign_score_time(v); });
}

}  // namespace rules::ini_parser
