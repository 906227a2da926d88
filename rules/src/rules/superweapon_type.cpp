/*
 * Turns INI sections of super weapon types into rule records, in two layers.
 * SuperWeaponType::from_ini_section_with_range builds the base record from scratch, while the
 * read_pass functions overlay one section at a time on state that outlives the call, so an absent
 * key keeps the value of an earlier pass. References to animations, warheads and lists reach the
 * passes already resolved by the caller. Kind defaults have to be laid down before the keys are
 * read, so that a key can replace them; applied later they would wipe out what was read.
 */
#include "rules/superweapon_type.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "util/ascii.h"

namespace rules::superweapon_type {

using ini_parser::IniSection;
using util::native_x87::X87Chop53;

// --- Kind --------------------------------------------------------------------

const std::array<std::string_view, kSuperWeaponKindCount> kSuperWeaponKindNames = {"MultiMissile",
                                                                                   "IronCurtain",
                                                                                   "LightningStorm",
                                                                                   "ChronoSphere",
                                                                                   "ChronoWarp",
                                                                                   "ParaDrop",
                                                                                   "AmerParaDrop",
                                                                                   "PsychicDominator",
                                                                                   "SpyPlane",
                                                                                   "GeneticConverter",
                                                                                   "ForceShield",
                                                                                   "PsychicReveal",
                                                                                   "GenericWarhead",
                                                                                   "UnitDelivery",
                                                                                   "HunterSeeker",
                                                                                   "Protect",
                                                                                   "Battery",
                                                                                   "SonarPulse",
                                                                                   "EMPulse",
                                                                                   "Firestorm",
                                                                                   "DropPod",
                                                                                   "IonCannon",
                                                                                   ""};

namespace {

// Indexed by kind, in the order of kSuperWeaponKindNames. The first twelve kinds keep their own
// position, so ParaDrop stays 5. GenericWarhead and the unspecified kind give -1, UnitDelivery to
// DropPod run from 257 to 264, and IonCannon is 513. A kind inserted among the names needs its
// place here too.
constexpr std::array<std::int32_t, kSuperWeaponKindCount> kNativeIndices = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, 257, 258, 259, 260, 261, 262, 263, 264, 513, -1};
// Eight values are written out, for MultiMissile to PsychicDominator; the remaining elements are
// zero-initialised, so SpyPlane and the kinds after it carry no flags.
constexpr std::array<std::uint16_t, kSuperWeaponKindCount> kOnyxFlags = {0x004, 0, 0x044, 0x0FD, 0x105, 0, 0, 0x004};

// The remainder keeps a kind cast from an unexpected number inside the tables: with 23 kinds, a
// value of 25 lands on index 2. Table lookups by kind go through here for that reason.
std::size_t index_of(SuperWeaponKind kind) { return static_cast<std::size_t>(kind) % kSuperWeaponKindCount; }

// Both spellings count, in upper or lower case; callers use this to tell a deliberate clearing
// from an unknown name.
bool is_none_word(std::string_view text) {
  return util::ascii::equals_ignore_case(text, "none") || util::ascii::equals_ignore_case(text, "<none>");
}

// A missing type name matches no kind, so callers may pass the optional on without testing it
// first.
bool kind_is(const std::optional<std::string>& type_name, std::string_view name) {
  return type_name && util::ascii::equals_ignore_case(*type_name, name);
}

// A label: cut to 2047 and trimmed, then cut to 31; empty keeps it.
std::string read_label(const IniSection& section, std::string_view key, std::string current) {
  return section.read_string_with(key, 2048, std::move(current), [](std::string, std::string_view text) {
    return std::string(ini_value::truncate_native_bytes(text, 31));
  });
}

// Three outcomes: a name replaces the field, an explicit none empties it, and an absent reference
// leaves the value of the earlier pass in place.
void apply_name(std::optional<std::string>& field, const ResolvedReference& reference) {
  if (reference.kind == ResolvedReference::Kind::Name) field = reference.name;
  if (reference.kind == ResolvedReference::Kind::None) field.reset();
}

// Decides by the loaded x87 value where there is one. What cannot be loaded is judged from its
// bits: negative infinity is negative, positive infinity and a NaN of either sign are not.
bool f32_negative(NativeF32Bits value) {
  const auto loaded = X87Chop53::load_f32(value.bits());
  if (!loaded) {
    // Infinities by sign; NaN compares false.
    const bool nan = (value.bits() & util::native_x87::kF32ExponentMask) == util::native_x87::kF32ExponentMask &&
                     (value.bits() & util::native_x87::kF32FractionMask) != 0;
    // The NaN test has to come before the sign test, since a NaN may carry the sign bit as well.
    return !nan && (value.bits() & util::native_x87::kF32Sign) != 0;
  }
  return X87Chop53::compare(*loaded, util::native_x87::X87Value::zero()) < 0;
}

// Rounds to the nearest float, so a magnitude above 16,777,216 may not survive exactly; small
// values such as cell radii do.
NativeF32Bits f32_of_int(std::int32_t value) {
  return NativeF32Bits::from_bits(util::native_x87::i64_to_f32_bits_nearest(value));
}

}  // namespace

namespace kind {

// The loop stops one short of the table because the last name is the empty string of the
// unspecified kind; without that, empty text would match it as a real kind.
std::optional<SuperWeaponKind> from_ini_str(std::string_view text) {
  for (std::size_t i = 0; i + 1 < kSuperWeaponKindCount; ++i) {
    if (!util::ascii::equals_ignore_case(text, kSuperWeaponKindNames[i])) continue;
    const auto found = static_cast<SuperWeaponKind>(i);
    // An extension kind is recognised but refused while Onyx is off, so the caller sees the same
    // result as for an unknown name. IonCannon is no extension by is_extension and is accepted
    // either way.
    if (is_extension(found) && !onyx_switch::onyx_way()) return std::nullopt;
    return found;
  }
  return std::nullopt;
}

std::int32_t native_index(SuperWeaponKind kind) { return kNativeIndices[index_of(kind)]; }

OnyxSuperWeaponFlags onyx_flags(SuperWeaponKind kind) {
  const std::size_t i = index_of(kind);
  return {i < kOnyxFlags.size() ? kOnyxFlags[i] : std::uint16_t{0}};
}

// Covers GenericWarhead (12) to DropPod (20). The bounds are positions in kSuperWeaponKindNames
// and must move with it.
bool is_extension(SuperWeaponKind kind) {
  const std::size_t i = index_of(kind);
  return i >= 12 && i <= 20;
}

// Takes in positions 0 to 9 and 11. ForceShield, at 10, is the one kind of the first twelve left
// out.
bool is_onyx_redirect(SuperWeaponKind kind) {
  const std::size_t i = index_of(kind);
  return i <= 9 || i == 11;
}

// True for positions 0 to 20 except 10, which leaves ForceShield, IonCannon and the unspecified
// kind without a handler. Those are the same three kinds that SuperWeaponType::onyx_eva turns
// away.
bool has_onyx_handler(SuperWeaponKind kind) { return is_extension(kind) || is_onyx_redirect(kind); }

// IronCurtain is handled as Protect; other kinds stand for themselves. The caller's own kind is
// not altered, so a record can still hold IronCurtain while its action is chosen as for Protect.
SuperWeaponKind onyx_handler_kind(SuperWeaponKind kind) {
  return kind == SuperWeaponKind::IronCurtain ? SuperWeaponKind::Protect : kind;
}

std::string_view name(SuperWeaponKind kind) { return kSuperWeaponKindNames[index_of(kind)]; }

}  // namespace kind

// Works like apply_name except for an explicit none, which is stored as an empty
// std::optional<std::string> instead of resetting the field. An absent reference changes nothing.
void ResolvedReference::apply_to(OptionalReference& field) const {
  if (kind == Kind::Name) field = std::optional<std::string>(name);
  if (kind == Kind::None) field = std::optional<std::string>();
}

// --- Presentation ------------------------------------------------------------

void OnyxSuperWeaponMessages::initialize_for_kind(OnyxSuperWeaponMessages& messages,
                                                  const std::optional<std::string>& type_name) {
  // Kinds not named here keep their labels. Run it before OnyxSuperWeaponPresentation::read_pass:
  // that pass keeps a label whose key is empty, whereas this function overwrites without looking.
  if (kind_is(type_name, "PsychicDominator")) messages.abort = "Msg:DominatorActive";
  if (kind_is(type_name, "LightningStorm")) {
    messages.launch = "TXT_LIGHTNING_STORM_APPROACHING";
    messages.activate = "TXT_LIGHTNING_STORM";
    messages.abort = "Msg:LightningStormActive";
  }
}

// Maps codes 0 to 6 to the labels in a fixed order. Another code gives a static empty string, so
// the returned reference is valid in that case too; the others last as long as the messages
// object.
const std::string& OnyxSuperWeaponMessages::label(std::int32_t code) const {
  static const std::string kEmpty;
  switch (code) {
    case 0:
      return detected;
    case 1:
      return ready;
    case 2:
      return launch;
    case 3:
      return activate;
    case 4:
      return abort;
    case 5:
      return insufficient_funds;
    case 6:
      return cannot_fire;
    default:
      return kEmpty;
  }
}

namespace {

// One row of default announcements for a kind, matched by type name. An empty detected name means
// unchanged, just as an empty activated name does.
struct EvaDefaults {
  std::string_view type_name;
  std::string_view ready;
  std::string_view activated;  // empty: unchanged
  std::string_view detected;
};
// IronCurtain has no row; its events stand under Protect, the kind that onyx_handler_kind gives
// for it. The last four rows set the ready event and leave the other two alone.
constexpr std::array<EvaDefaults, 12> kEvaDefaults = {{
    {"ChronoSphere", "EVA_ChronosphereReady", "EVA_ChronosphereActivated", "EVA_ChronosphereDetected"},
    {"PsychicDominator", "EVA_PsychicDominatorReady", "EVA_PsychicDominatorActivated", "EVA_PsychicDominatorDetected"},
    {"GeneticConverter", "EVA_GeneticMutatorReady", "EVA_GeneticMutatorActivated", "EVA_GeneticMutatorDetected"},
    {"LightningStorm", "EVA_LightningStormReady", "EVA_LightningStormCreated", "EVA_WeatherDeviceReady"},
    {"MultiMissile", "EVA_NuclearMissileReady", "EVA_NuclearMissileLaunched", "EVA_NuclearSiloDetected"},
    {"HunterSeeker", "EVA_HunterSeekerReady", "EVA_HunterSeekerLaunched", "EVA_HunterSeekerDetected"},
    {"Protect", "EVA_IronCurtainReady", "EVA_IronCurtainActivated", "EVA_IronCurtainDetected"},
    {"DropPod", "EVA_DropPodReady", "EVA_DropPodActivated", "EVA_DropPodDetected"},
    {"PsychicReveal", "EVA_PsychicRevealReady", "", ""},
    {"SpyPlane", "EVA_SpyPlaneReady", "", ""},
    {"ParaDrop", "EVA_ReinforcementsReady", "", ""},
    {"AmerParaDrop", "EVA_ReinforcementsReady", "", ""},
}};

// Returns the name as the registry holds it, not as the caller spelled it, and nothing when the
// registry has no such event.
std::optional<std::string> registered(const sound_ini::EvaRegistry& registry, std::string_view name) {
  if (const sound_ini::EvaEntry* entry = registry.entry(name)) return entry->name;
  return std::nullopt;
}

}  // namespace

// Takes the first row whose name matches and stops. A type name without a row leaves the events as
// they are.
void OnyxSuperWeaponEva::initialize_for_kind(OnyxSuperWeaponEva& eva, const std::optional<std::string>& type_name,
                                             const sound_ini::EvaRegistry& registry) {
  if (!type_name) return;
  for (const EvaDefaults& row : kEvaDefaults) {
    if (!util::ascii::equals_ignore_case(*type_name, row.type_name)) continue;
    // An event missing from the registry empties the field here, while an empty name in the row,
    // tested below, leaves its field alone.
    eva.ready = registered(registry, row.ready);
    if (!row.activated.empty()) eva.activated = registered(registry, row.activated);
    if (!row.detected.empty()) eva.detected = registered(registry, row.detected);
    return;
  }
}

void OnyxSuperWeaponEva::read_pass(OnyxSuperWeaponEva& eva, const IniSection& section,
                                   const sound_ini::EvaRegistry& registry) {
  onyx_switch::OnyxReads onyx;
  // Each field is handled through a pointer, so the same rules serve all three keys.
  for (auto [key, field] : {std::pair{"EVA.Ready", &eva.ready}, std::pair{"EVA.Activated", &eva.activated},
                            std::pair{"EVA.Detected", &eva.detected}}) {
    // The kept event is looked up again: one the registry lost goes.
    std::optional<std::string> current = *field ? registered(registry, **field) : std::nullopt;
    *field = section.read_string_with(key, 2048, std::move(current),
                                      [&](std::optional<std::string> running, std::string_view text) {
                                        // The registry is asked before the none test, so an event
                                        // that was really registered as "none" can still be
                                        // chosen. Text that is neither an event nor none keeps the
                                        // running value.
                                        if (auto found = registered(registry, text)) return found;
                                        if (is_none_word(text)) return std::optional<std::string>();
                                        return running;
                                      });
  }
}

void OnyxSuperWeaponPresentation::read_pass(OnyxSuperWeaponPresentation& presentation, const IniSection& section,
                                            const ResolvedReference& animation, std::int32_t color_scheme) {
  onyx_switch::OnyxReads onyx;
  using superweapon_targeting::HouseMask;
  // The mask is replaced as a whole and only when the key yields one; a key with an unknown item
  // leaves the earlier visibility standing.
  if (auto mask = HouseMask::read_onyx(section, "SW.TimerVisibility")) presentation.timer_visibility = *mask;
  animation.apply_to(presentation.animation);
  presentation.height = section.read_onyx_int("SW.AnimationHeight", presentation.height);
  if (auto mask = HouseMask::read_onyx(section, "SW.AnimationVisibility")) presentation.visibility = *mask;
  OnyxSuperWeaponMessages& m = presentation.messages;
  m.firer_color = section.read_onyx_bool("Message.FirerColor", m.firer_color);
  // Unlike its neighbours this value reads no key and has no fallback: whatever the caller passes
  // overwrites the scheme on each pass, so the caller must pass the old one to keep it.
  m.color_scheme = color_scheme;
  // Each label is moved into read_label as the running value and assigned back from its result, so
  // an empty key returns the same text without a copy.
  for (auto [key, field] :
       {std::pair{"Message.Detected", &m.detected}, std::pair{"Message.Ready", &m.ready},
        std::pair{"Message.Launch", &m.launch}, std::pair{"Message.Activate", &m.activate},
        std::pair{"Message.Abort", &m.abort}, std::pair{"Message.InsufficientFunds", &m.insufficient_funds},
        std::pair{"Message.CannotFire", &m.cannot_fire}}) {
    *field = read_label(section, key, std::move(*field));
  }
  OnyxSuperWeaponTexts& t = presentation.texts;
  for (auto [key, field] :
       {std::pair{"Text.Preparing", &t.preparing}, std::pair{"Text.Ready", &t.ready}, std::pair{"Text.Hold", &t.hold},
        std::pair{"Text.Charging", &t.charging}, std::pair{"Text.Active", &t.active}}) {
    *field = read_label(section, key, std::move(*field));
  }
}

// --- Availability, charge, building requirements -------------------------

void OnyxSuperWeaponAvailability::read_allowance_pass(OnyxSuperWeaponAvailability& availability,
                                                      const IniSection& section) {
  // The current value of each flag serves as the default of its own read, which is how an earlier
  // pass carries over.
  onyx_switch::OnyxReads onyx;
  availability.allow_player = section.read_onyx_bool("SW.AllowPlayer", availability.allow_player);
  availability.allow_ai = section.read_onyx_bool("SW.AllowAI", availability.allow_ai);
  availability.always_granted_ = section.read_onyx_bool("SW.AlwaysGranted", availability.always_granted_);
}

void OnyxSuperWeaponAvailability::read_house_pass(OnyxSuperWeaponAvailability& availability, const IniSection& section,
                                                  const CountryLookup& country) {
  onyx_switch::OnyxReads onyx;
  // Builds one mask from a comma list of country names. Names at indices 1 and 4 give 2 | 16 = 18.
  // The list replaces the running mask and does not add to it, so a list in which no name is known
  // gives 0.
  const auto read = [&](std::string_view key, std::uint32_t current) {
    return section.read_string_with(key, 128, current, [&](std::uint32_t, std::string_view text) {
      std::uint32_t mask = 0;
      ini_value::Strtok names = ini_value::strtok(text, ",");
      while (const auto name = names.next()) {
        // A negative index means an unknown country; it is skipped, and the remaining names still
        // count.
        const std::int32_t index = country(*name);
        // Indices alias modulo 32, as in the retail mask.
        if (index >= 0) mask |= 1u << (static_cast<std::uint32_t>(index) & 31u);
      }
      return mask;
    });
  };
  availability.required_houses = read("SW.RequiredHouses", availability.required_houses);
  availability.forbidden_houses = read("SW.ForbiddenHouses", availability.forbidden_houses);
}

void OnyxSuperWeaponAvailability::read_shots_pass(OnyxSuperWeaponAvailability& availability,
                                                  const IniSection& section) {
  availability.shots = section.read_onyx_int("SW.Shots", availability.shots);
}

// The index is reduced to 5 bits as in read_house_pass, so countries 1 and 33 share a bit. A
// country must be among the required houses, and being forbidden overrides that. With a required
// mask of 0 no country passes.
bool OnyxSuperWeaponAvailability::allows_country(std::int32_t index) const {
  const std::uint32_t bit = 1u << (static_cast<std::uint32_t>(index) & 31u);
  return (required_houses & bit) != 0 && (forbidden_houses & bit) == 0;
}

void OnyxSuperWeaponCharge::read_pass(OnyxSuperWeaponCharge& charge, const IniSection& section) {
  onyx_switch::OnyxReads onyx;
  charge.unstoppable_ = section.read_onyx_bool("SW.Unstoppable", charge.unstoppable_);
  charge.money_drain_amount = section.read_onyx_int("Money.DrainAmount", charge.money_drain_amount);
  charge.money_drain_delay = section.read_onyx_int("Money.DrainDelay", charge.money_drain_delay);
  // Stays empty until a pass sets it, so an unset ratio can be told from any number; it is kept as
  // the bits of a double.
  charge.charge_to_drain_ratio_ =
      section.read_onyx_nullable_double_bits("SW.ChargeToDrainRatio", charge.charge_to_drain_ratio_);
  charge.initial_ready = section.read_onyx_bool("SW.InitialReady", charge.initial_ready);
  charge.virtual_charge = section.read_onyx_bool("SW.VirtualCharge", charge.virtual_charge);
}

// One owned auxiliary building is enough, and one owned negative building refuses. With auxiliary
// {A, B} and negative {C}, owning B passes while owning B and C fails.
bool SuperWeaponBuildingRequirements::allows(const std::function<bool(std::string_view)>& owns) const {
  // The emptiness test matters: none_of is true for an empty list, so without it a type that lists
  // no auxiliary buildings would be refused to everyone.
  if (!auxiliary.empty() && std::ranges::none_of(auxiliary, owns)) return false;
  if (!negative.empty() && std::ranges::any_of(negative, owns)) return false;
  return true;
}

// --- Paradrop ----------------------------------------------------------------

namespace {

// Exact comparison, so two country names that differ in letter case are different owners when the
// table is filled, although planes() finds them regardless of case.
bool same_owner(const OnyxParaDropOwner& a, const OnyxParaDropOwner& b) { return a == b; }

// Upper limit for one owner's planes. It bounds both the resize and the loop of key lookups in
// read_owner, whatever number the section gives.
constexpr std::int32_t kMaxPlanes = 1024;

// Reads one owner's planes under the prefix; gives their number.
std::int32_t read_owner(OnyxParaDropTable& table, const OnyxParaDropOwner& owner, const std::string& prefix,
                        std::int64_t inherited, const IniSection& section, const ParaDropResolvers& resolvers) {
  // The returned pointer goes into the table's own storage and holds until the next entry is
  // added; this function adds at most the one entry.
  auto [planes, created] = OnyxParaDropRules::try_emplace(table, owner);
  // An owner already in the table defaults to its own number of planes. The inherited count
  // therefore matters just once, when the owner is first created; a later change of the general
  // count does not reach sides or countries that already have entries.
  if (!created) inherited = static_cast<std::int64_t>(planes->size());
  // The inherited number is 64 bits wide because it may come from a container size. One that does
  // not fit 32 bits is replaced by the limit before it can be narrowed to a wrong value.
  const bool fits =
      inherited >= std::numeric_limits<std::int32_t>::min() && inherited <= std::numeric_limits<std::int32_t>::max();
  std::int32_t count = section.read_int(prefix + ".Count", fits ? static_cast<std::int32_t>(inherited) : kMaxPlanes);
  count = std::clamp(count, 0, kMaxPlanes);
  // A smaller count drops the last planes together with what earlier passes read; a larger one
  // appends default planes. Planes that remain keep their contents.
  planes->resize(static_cast<std::size_t>(count));
  for (std::int32_t k = 1; k <= count; ++k) {
    OnyxParaDropPlane& plane = (*planes)[static_cast<std::size_t>(k - 1)];
    // The first plane uses the bare prefix and later ones a number: ParaDrop.Aircraft, then
    // ParaDrop.Plane2.Aircraft, ParaDrop.Plane3.Aircraft.
    const std::string q = k == 1 ? prefix : prefix + ".Plane" + std::to_string(k);
    if (resolvers.aircraft) apply_name(plane.aircraft, resolvers.aircraft(section, q + ".Aircraft"));
    if (!resolvers.techno_list) continue;
    auto types = resolvers.techno_list(section, q + ".Types");
    // Without a type list the plane keeps its former types and counts, and its Num key is not
    // looked at, so Num cannot be changed on its own.
    if (!types) continue;
    // Aircraft and buildings are taken out before the lengths are compared, so Num has to match
    // what remains. With an infantry, a building and a unit listed, Num must hold two numbers;
    // three would empty the plane.
    std::erase_if(*types, [](const TechnoTypeReference& reference) {
      return reference.category == object_type::ObjectCategory::Aircraft ||
             reference.category == object_type::ObjectCategory::Building;
    });
    auto counts = section.read_onyx_int_list(q + ".Num");
    // Types and counts are paired by position, so they are replaced together or emptied together.
    // A missing or unequal Num discards the plane's earlier cargo as well.
    if (counts && counts->size() == types->size()) {
      plane.types = std::move(*types);
      plane.counts = std::move(*counts);
    } else {
      plane.types.clear();
      plane.counts.clear();
    }
  }
  // The clamped number goes back to the caller, which hands it to the next level as the inherited
  // count.
  return count;
}

}  // namespace

// Finds the owner's planes by linear search or appends an empty list; the bool tells whether the
// entry is new. Adding an entry may move the table's storage, so do not hold a returned pointer
// across another call.
std::pair<std::vector<OnyxParaDropPlane>*, bool> OnyxParaDropRules::try_emplace(OnyxParaDropTable& table,
                                                                                const OnyxParaDropOwner& owner) {
  for (auto& entry : table) {
    if (same_owner(entry.first, owner)) return {&entry.second, false};
  }
  table.emplace_back(owner, std::vector<OnyxParaDropPlane>{});
  return {&table.back().second, true};
}

// Appends a plane with no aircraft to the default owner. Because that entry then exists, a later
// read_pass takes its size as the default count. A second call adds a second plane.
void OnyxParaDropRules::initialize_american(OnyxParaDropTable& table, const std::vector<TechnoTypeReference>& types,
                                            const std::vector<std::int32_t>& counts) {
  try_emplace(table, OnyxParaDropDefault{}).first->push_back(OnyxParaDropPlane{std::nullopt, types, counts});
}

// Reads the general keys first, then the sides, then the countries, because each level takes its
// default count from the one above. With ParaDrop.Count=2 and 3 for one side, that side's new
// countries start with 3 planes and those of other sides with 2. Counts alone are inherited: the
// new planes themselves start out empty.
void OnyxParaDropRules::read_pass(OnyxParaDropTable& table, const IniSection& section,
                                  const std::vector<std::string>& side_names,
                                  const std::vector<std::pair<std::string, std::int32_t>>& countries,
                                  const ParaDropResolvers& resolvers) {
  onyx_switch::OnyxReads onyx;
  const std::int32_t base = read_owner(table, OnyxParaDropDefault{}, "ParaDrop", 1, section, resolvers);
  std::vector<std::int32_t> side_counts;
  side_counts.reserve(side_names.size());
  for (std::size_t i = 0; i < side_names.size(); ++i) {
    // Sides are stored by their position in side_names, countries by name. Reordering the side
    // names between passes would attach old entries to other sides.
    side_counts.push_back(
        read_owner(table, static_cast<std::int32_t>(i), "ParaDrop." + side_names[i], base, section, resolvers));
  }
  for (const auto& [name, side] : countries) {
    // A country whose side is negative or beyond the list inherits 0, so it starts without planes
    // unless its own Count key says otherwise.
    const bool known = side >= 0 && static_cast<std::size_t>(side) < side_counts.size();
    const std::int32_t inherited = known ? side_counts[static_cast<std::size_t>(side)] : 0;
    read_owner(table, name, "ParaDrop." + name, inherited, section, resolvers);
  }
}

// Looks for exactly the owner asked for and gives null when there is none; falling back from
// country to side or default is left to the caller. The pointer is valid as long as the table is
// not changed.
const std::vector<OnyxParaDropPlane>* OnyxParaDropRules::planes(const OnyxParaDropTable& table,
                                                                const OnyxParaDropOwner& owner) {
  for (const auto& entry : table) {
    const auto* country = std::get_if<std::string>(&owner);
    const auto* listed = std::get_if<std::string>(&entry.first);
    // Country names match regardless of case, against country entries alone; a side index or the
    // default owner goes through the exact comparison.
    if (country != nullptr ? (listed != nullptr && util::ascii::equals_ignore_case(*listed, *country))
                           : same_owner(entry.first, owner)) {
      return &entry.second;
    }
  }
  return nullptr;
}

// --- Lightning storm and EMP pulse -------------------------------------------

void OnyxLightningRules::read_pass(OnyxLightningRules& l, const IniSection& section,
                                   std::optional<OnyxLightningReads> reads) {
  onyx_switch::OnyxReads onyx;
  l.duration = section.read_onyx_nullable_int("Lightning.Duration", l.duration);
  l.radar_outage = section.read_onyx_nullable_int("Lightning.RadarOutage", l.radar_outage);
  l.hit_delay = section.read_onyx_nullable_int("Lightning.HitDelay", l.hit_delay);
  l.scatter_delay = section.read_onyx_nullable_int("Lightning.ScatterDelay", l.scatter_delay);
  // Capped from above only: 5000 becomes 1024, while a negative number passes through unchanged.
  // The debris numbers below are limited to 256 in the same way.
  l.scatter_count = std::min(section.read_onyx_int("Lightning.ScatterCount", l.scatter_count), 1024);
  l.separation = section.read_onyx_nullable_int("Lightning.Separation", l.separation);
  l.print_text = section.read_onyx_nullable_bool("Lightning.PrintText", l.print_text);
  l.ignore_lightning_rod = section.read_onyx_bool("Lightning.IgnoreLightningRod", l.ignore_lightning_rod);
  l.debris_min = std::min(section.read_onyx_int("Lightning.DebrisMin", l.debris_min), 256);
  l.debris_max = std::min(section.read_onyx_int("Lightning.DebrisMax", l.debris_max), 256);
  l.cloud_height = section.read_onyx_int("Lightning.CloudHeight", l.cloud_height);
  // An absent reference leaves the explosion as it was, even when the other resolved reads are
  // present.
  if (reads) reads->bolt_explosion.apply_to(l.bolt_explosion);
  if (auto mask = superweapon_targeting::HouseMask::read_onyx(section, "Lightning.RadarOutageAffects")) {
    l.radar_outage_affects = *mask;
  }
  if (!reads) return;
  // These four lists are overwritten without a test, so the caller must fill `reads` with the
  // values that should remain. Passing no `reads` at all keeps them as they were.
  l.clouds = std::move(reads->clouds);
  l.bolts = std::move(reads->bolts);
  l.debris = std::move(reads->debris);
  l.sounds = std::move(reads->sounds);
}

void OnyxEMPulseRules::read_pass(OnyxEMPulseRules& emp, const IniSection& section, const ResolvedReference& pulse_ball,
                                 std::optional<std::vector<std::string>> cannons) {
  onyx_switch::OnyxReads onyx;
  emp.max_count = section.read_onyx_int("SW.MaxCount", emp.max_count);
  emp.linked = section.read_onyx_bool("EMPulse.Linked", emp.linked);
  emp.target_self = section.read_onyx_bool("EMPulse.TargetSelf", emp.target_self);
  emp.pulse_delay = section.read_onyx_int("EMPulse.PulseDelay", emp.pulse_delay);
  pulse_ball.apply_to(emp.pulse_ball);
  // The list is taken over whole when the caller resolved one; otherwise the earlier cannons stay.
  if (cannons) emp.cannons = std::move(*cannons);
}

// --- Launch ----------------------------------------------------------------

std::optional<SuperWeaponRange> read_reveal_range(const IniSection& section) {
  // Gives nothing for an absent key, or for a value with no items between its commas, so the
  // caller keeps its own range. "5.5,3" gives radius 5.5 and height 3.
  const auto value = onyx_switch::onyx_read([&] { return section.read_name("SW.Range", 2048); });
  if (!value) return std::nullopt;
  ini_value::Strtok items = ini_value::strtok(*value, ",");
  const auto first = items.next();
  if (!first) return std::nullopt;
  // Text that does not start with a number counts as radius 0, which is a valid range and not the
  // same as an absent key.
  const double radius = ini_value::try_parse_leading_f64(*first, true).value_or(0.0);
  // Narrowed as the extension does, to nearest.
  const NativeF32Bits narrowed = NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(static_cast<float>(radius)));
  const auto second = items.next();
  // A missing second item gives 0, not a negative number. This matters in range_or_radius: "-1"
  // alone yields height 0 and is kept as it is, while "-1,-1" falls back to the default radius.
  const std::int32_t height = second ? ini_value::crt_atoi(*second) : 0;
  return SuperWeaponRange{narrowed, height};
}

// Works on copies, in the order ambient, red, green, blue. A negative value means no override and
// is emptied, while 0 stays a real override; the stored fields do not change.
std::array<std::optional<std::int32_t>, 4> OnyxSuperWeaponLighting::overrides() const {
  std::array<std::optional<std::int32_t>, 4> out = {ambient, red, green, blue};
  for (auto& value : out) {
    if (value && *value < 0) value.reset();
  }
  return out;
}

// The default applies when both parts are negative. One part that is not negative is enough to
// return the stored pair untouched, including its negative half.
SuperWeaponRange OnyxSuperWeaponLaunch::range_or_radius(std::int32_t default_radius) const {
  if (!f32_negative(range_.first) || range_.second >= 0) return range_;
  return {f32_of_int(default_radius), -1};
}

// Returns copies in the fixed order clouds, bolts, debris, sounds; callers tell the lists apart by
// position.
std::array<std::optional<std::vector<std::string>>, 4> OnyxSuperWeaponLaunch::lightning_lists() const {
  return {lightning.clouds, lightning.bolts, lightning.debris, lightning.sounds};
}

namespace {

// Values a kind starts from before its first keys are read. Fields not set here keep their initial
// value, and a kind without a branch changes nothing.
void apply_kind_defaults(OnyxSuperWeaponLaunch& launch, const std::optional<std::string>& type_name,
                         const OnyxSuperWeaponLaunchReads& references) {
  const auto is = [&](std::string_view name) { return kind_is(type_name, name); };
  if (is("PsychicReveal")) launch.radar_event_ = false;
  if (is("SonarPulse")) {
    launch.radar_event_ = false;
    launch.sonar_delay = 60;
  }
  if (is("ChronoSphere")) {
    launch.chronosphere.kill_organic = true;
    launch.chronosphere.affect_unwarpable = true;
    launch.chronosphere.blow_unplaceable = true;
    launch.chronosphere.reconsider_buildings = true;
  }
  if (is("PsychicDominator")) {
    OnyxDominatorRules& d = launch.dominator;
    d.capture = true;
    d.first_anim_height = 750;
    d.ripple = true;
    d.capture_mind_controlled = true;
    d.capture_perma_mind_controlled = true;
    d.permanent_capture = true;
  }
  if (is("LightningStorm")) {
    launch.lightning.scatter_count = 1;
    launch.lightning.debris_min = 2;
    launch.lightning.debris_max = 4;
    launch.lightning.ignore_lightning_rod = false;
    // The mask is 4, enemies alone, until Lightning.RadarOutageAffects names something else.
    launch.lightning.radar_outage_affects = superweapon_targeting::kHouseEnemies;
  }
  if (is("EMPulse")) {
    launch.emp_pulse.linked = false;
    launch.emp_pulse.target_self = false;
    launch.emp_pulse.max_count = 1;
  }
  // Without a default plane the whole block is skipped, so the count, the mission and the radar
  // event setting stay at their earlier values too.
  if (is("SpyPlane") && references.spy_plane_default.kind != ResolvedReference::Kind::Absent) {
    apply_name(launch.spy_plane.plane, references.spy_plane_default);
    launch.spy_plane.count = 1;
    launch.spy_plane.mission = mission_data::MissionType::SpyplaneApproach;
    launch.radar_event_ = false;
  }
  if (is("ParaDrop") || is("AmerParaDrop")) launch.radar_event_ = false;
  if (is("GeneticConverter")) {
    launch.mutate.kill_natural = true;
    launch.mutate.ignore_cyborg = false;
    launch.mutate.ignore_not_human = false;
  }
  // The payload and the warning come as a pair; when it is missing, silo_launch is not switched on
  // here either.
  if (is("MultiMissile") && references.nuke_defaults) {
    launch.nuke.payload = references.nuke_defaults->first;
    launch.nuke.psi_warning = references.nuke_defaults->second;
    launch.nuke.silo_launch = true;
  }
}

}  // namespace

// The references are taken by value so that their lists can be moved into the launch state. Keys
// common to all kinds come first, then those of the one kind that type_name selects.
void OnyxSuperWeaponLaunch::read_pass(OnyxSuperWeaponLaunch& launch, const IniSection& section,
                                      const std::optional<std::string>& type_name, bool first,
                                      OnyxSuperWeaponLaunchReads references) {
  onyx_switch::OnyxReads onyx;
  // Pass `first` as true for a type's first pass only: the defaults overwrite, so a later pass
  // would lose what earlier sections had set.
  if (first && type_name) apply_kind_defaults(launch, type_name, references);
  launch.radar_event_ = section.read_onyx_bool("SW.CreateRadarEvent", launch.radar_event_);
  // The pair is replaced as one: a later "SW.Range=7" also sets the height back to 0 instead of
  // keeping the earlier one.
  if (auto range = read_reveal_range(section)) launch.range_ = *range;
  OnyxSuperWeaponLighting& light = launch.lighting;
  light.enabled_ = section.read_onyx_bool("Light.Enabled", light.enabled_);
  light.ambient = section.read_onyx_nullable_int("Light.Ambient", light.ambient);
  light.red = section.read_onyx_nullable_int("Light.Red", light.red);
  light.green = section.read_onyx_nullable_int("Light.Green", light.green);
  light.blue = section.read_onyx_nullable_int("Light.Blue", light.blue);
  // The none word is stored as an empty name, so it can cancel a dependency from an earlier pass.
  // Any other text is kept as written, with no check that such a type exists.
  launch.post_dependent = section.read_string_with(
      "SW.PostDependent", 25, std::move(launch.post_dependent),
      [](std::string, std::string_view text) { return is_none_word(text) ? std::string() : std::string(text); });
  references.warhead.apply_to(launch.warhead);
  launch.damage = section.read_onyx_nullable_int("SW.Damage", launch.damage);
  launch.deferment = section.read_onyx_nullable_int("SW.Deferment", launch.deferment);
  launch.group_ = section.read_onyx_int("SW.Group", launch.group_);
  // Without a type name the common keys above still apply, but no kind-specific key is read.
  if (!type_name) return;

  // The branches go by the type's name text, and one at most is taken. Keys and resolved
  // references that belong to another kind are ignored.
  const auto is = [&](std::string_view name) { return kind_is(type_name, name); };
  if (is("ChronoSphere")) {
    OnyxChronosphereRules& c = launch.chronosphere;
    c.kill_organic = section.read_onyx_bool("Chronosphere.KillOrganic", c.kill_organic);
    c.kill_teleporters = section.read_onyx_bool("Chronosphere.KillTeleporters", c.kill_teleporters);
    c.kill_cargo = section.read_onyx_bool("Chronosphere.KillCargo", c.kill_cargo);
    c.affect_iron_curtain = section.read_onyx_bool("Chronosphere.AffectsIronCurtain", c.affect_iron_curtain);
    c.affect_unwarpable = section.read_onyx_bool("Chronosphere.AffectsUnwarpable", c.affect_unwarpable);
    c.affect_undeployable = section.read_onyx_bool("Chronosphere.AffectsUndeployable", c.affect_undeployable);
    c.blow_unplaceable = section.read_onyx_bool("Chronosphere.BlowUnplaceable", c.blow_unplaceable);
    c.reconsider_buildings = section.read_onyx_bool("Chronosphere.ReconsiderBuildings", c.reconsider_buildings);
    references.chrono_blast_source.apply_to(c.blast_src);
    references.chrono_blast_destination.apply_to(c.blast_dest);
  } else if (is("PsychicDominator")) {
    OnyxDominatorRules& d = launch.dominator;
    d.first_anim_height = section.read_onyx_int("Dominator.FirstAnimHeight", d.first_anim_height);
    d.second_anim_height = section.read_onyx_int("Dominator.SecondAnimHeight", d.second_anim_height);
    references.dominator_first_anim.apply_to(d.first_anim);
    references.dominator_second_anim.apply_to(d.second_anim);
    references.dominator_control_anim.apply_to(d.control_anim);
    d.fire_at_percentage = section.read_onyx_nullable_int("Dominator.FireAtPercentage", d.fire_at_percentage);
    d.capture = section.read_onyx_bool("Dominator.Capture", d.capture);
    d.ripple = section.read_onyx_bool("Dominator.Ripple", d.ripple);
    d.capture_mind_controlled = section.read_onyx_bool("Dominator.CaptureMindControlled", d.capture_mind_controlled);
    d.capture_perma_mind_controlled =
        section.read_onyx_bool("Dominator.CapturePermaMindControlled", d.capture_perma_mind_controlled);
    d.capture_immune_to_psionics =
        section.read_onyx_bool("Dominator.CaptureImmuneToPsionics", d.capture_immune_to_psionics);
    d.permanent_capture = section.read_onyx_bool("Dominator.PermanentCapture", d.permanent_capture);
  } else if (is("GeneticConverter")) {
    OnyxMutateRules& m = launch.mutate;
    m.explosion = section.read_onyx_nullable_bool("Mutate.Explosion", m.explosion);
    m.ignore_cyborg = section.read_onyx_bool("Mutate.IgnoreCyborg", m.ignore_cyborg);
    m.ignore_not_human = section.read_onyx_bool("Mutate.IgnoreNotHuman", m.ignore_not_human);
    m.kill_natural = section.read_onyx_bool("Mutate.KillNatural", m.kill_natural);
  } else if (is("MultiMissile")) {
    // Payload and warning are plain names, where an explicit none empties the field; the take-off
    // animation goes through apply_to, which stores none as a value.
    apply_name(launch.nuke.payload, references.nuke_payload);
    references.nuke_take_off.apply_to(launch.nuke.take_off);
    apply_name(launch.nuke.psi_warning, references.nuke_psi_warning);
    launch.nuke.silo_launch = section.read_onyx_bool("Nuke.SiloLaunch", launch.nuke.silo_launch);
  } else if (is("SpyPlane")) {
    OnyxSpyPlaneRules& s = launch.spy_plane;
    s.count = std::min(section.read_onyx_int("SpyPlane.Count", s.count), 1024);
    apply_name(s.plane, references.spy_plane_type);
    // A text that from_map_name turns into None keeps the running mission, so a misspelt name
    // cannot clear it.
    s.mission = section.read_string_with("SpyPlane.Mission", 2048, s.mission,
                                         [](mission_data::MissionType running, std::string_view text) {
                                           const auto mission = mission_data::from_map_name(text);
                                           return mission == mission_data::MissionType::None ? running : mission;
                                         });
  } else if (is("LightningStorm")) {
    OnyxLightningRules::read_pass(launch.lightning, section, std::move(references.lightning));
  } else if (is("EMPulse")) {
    OnyxEMPulseRules::read_pass(launch.emp_pulse, section, references.emp_pulse_ball,
                                std::move(references.emp_cannons));
  } else if (is("DropPod")) {
    OnyxDropPodRules& p = launch.drop_pod;
    p.minimum = section.read_onyx_nullable_int("DropPod.Minimum", p.minimum);
    p.maximum = section.read_onyx_nullable_int("DropPod.Maximum", p.maximum);
    p.veterancy = section.read_onyx_double_bits("DropPod.Veterancy", p.veterancy);
    if (references.drop_pod_types) p.types = std::move(*references.drop_pod_types);
  } else if (is("ParaDrop") || is("AmerParaDrop")) {
    // The table is replaced as a whole, not merged; to build on earlier lists the caller has to
    // start from them.
    if (references.paradrop) launch.paradrop.lists = std::move(*references.paradrop);
  } else if (is("HunterSeeker") || is("Firestorm")) {
    // Set after SW.CreateRadarEvent was read above, so that key has no effect for these two kinds.
    // For PsychicReveal, false is just the starting value and the key can still turn the event on.
    launch.radar_event_ = false;
  } else if (is("Protect")) {
    launch.protect_duration = section.read_onyx_nullable_int("Protect.Duration", launch.protect_duration);
    launch.protect_power_outage = section.read_onyx_nullable_int("Protect.PowerOutage", launch.protect_power_outage);
    launch.protect_fade_sound_time =
        section.read_onyx_nullable_int("Protect.PlayFadeSoundTime", launch.protect_fade_sound_time);
  } else if (is("SonarPulse")) {
    launch.sonar_delay = section.read_int("SonarPulse.Delay", launch.sonar_delay);
  } else if (is("Battery")) {
    launch.battery_power = section.read_onyx_int("Battery.Power", launch.battery_power);
    if (references.battery_keep_online) launch.battery_keep_online = std::move(*references.battery_keep_online);
    if (references.battery_overpower) launch.battery_overpower = std::move(*references.battery_overpower);
  }
}

// --- Metadata ----------------------------------------------------------------

OnyxSuperWeaponMetadata project(const OnyxSuperWeaponAvailability& availability,
                                const std::optional<std::string>& aux_building,
                                const std::optional<SuperWeaponBuildingRequirements>& building_requirements,
                                const OnyxSuperWeaponCharge& charge,
                                const superweapon_influence::SuperWeaponInfluence& influence,
                                superweapon_targeting::OnyxSuperWeaponTargetingState targeting,
                                const OnyxSuperWeaponLaunch& launch) {
  // The constructor takes its arguments in another order than this function. Targeting arrives by
  // value and is moved on; the other parts are handed over from references.
  return OnyxSuperWeaponMetadata(charge, influence, launch, aux_building, building_requirements, std::move(targeting),
                                 availability);
}

// --- The rule record -----------------------------------------------------

namespace {

constexpr std::array<std::string_view, 1> kIonCannonActions = {"IonCannon"};
constexpr std::array<std::string_view, 3> kStockExtraActions = {"NewIronCurtain", "NewChronoSphere", "NewChronoWarp"};

// Starts from no action, so a section without a usable Action key gives nothing. `extra` lists the
// names to be accepted for this call in addition.
std::optional<std::string> read_action(const IniSection& section, std::span<const std::string_view> extra) {
  if (auto action = section.read_action_name_with("Action", std::nullopt, extra)) return std::string(*action);
  return std::nullopt;
}

// Chooses the cursor action from the range the type will have. A hint from the caller outranks the
// section's own SW.Range. When the effective radius is negative there is no action.
std::optional<std::string> reveal_action(SuperWeaponKind k, const IniSection& section,
                                         std::optional<SuperWeaponRange> range_hint,
                                         std::int32_t psychic_reveal_radius) {
  const std::optional<SuperWeaponRange> range = range_hint ? range_hint : read_reveal_range(section);
  bool negative = range ? f32_negative(range->first) : true;
  // The fallback needs both parts negative or no range at all, as in range_or_radius. So "-1,-1"
  // leads to the fallback radius and normally an action, while "-1" alone has height 0, stays
  // negative and gives none.
  if (negative && (!range || range->second < 0)) {
    // SonarPulse falls back to 10 and so keeps its action. PsychicReveal uses the general radius,
    // at most 10; a general radius of -1 leaves it without an action.
    const std::int32_t fallback =
        k == SuperWeaponKind::SonarPulse ? 10 : std::min(psychic_reveal_radius, std::int32_t{10});
    negative = fallback < 0;
  }
  if (negative) return std::nullopt;
  return std::string(k == SuperWeaponKind::SonarPulse ? "Attack" : "PsychicReveal");
}

// Most kinds get a fixed action and their Action key is ignored. UnitDelivery reads the key
// itself; ForceShield and a type without a kind reach the ordinary reading at the end.
std::optional<std::string> onyx_action(SuperWeaponKind k, const IniSection& section,
                                       std::optional<SuperWeaponRange> range_hint, std::int32_t psychic_reveal_radius) {
  using K = SuperWeaponKind;
  switch (k) {
    case K::MultiMissile:
      return "Nuke";
    case K::LightningStorm:
      return "LightningStorm";
    case K::ChronoSphere:
      return "ChronoSphere";
    case K::ChronoWarp:
      return "ChronoWarp";
    case K::ParaDrop:
    case K::AmerParaDrop:
    case K::DropPod:
      return "ParaDrop";
    case K::PsychicDominator:
      return "PsychicDominator";
    case K::SpyPlane:
      return "SpyPlane";
    case K::GeneticConverter:
      return "GeneticConverter";
    case K::GenericWarhead:
      return "Attack";
    case K::UnitDelivery: {
      // The text is taken as written and not compared with the known action names. A missing key
      // and "Custom" both mean ParaDrop.
      const auto value = section.read_name("Action", 32);
      if (!value || util::ascii::equals_ignore_case(*value, "Custom")) return "ParaDrop";
      return std::string(*value);
    }
    case K::Protect:
    case K::IronCurtain:
      return "IronCurtain";
    case K::EMPulse:
      // A pulse that targets its own site needs no cell picked by the player, hence no action.
      if (section.read_onyx_bool("EMPulse.TargetSelf", false)) return std::nullopt;
      return "Attack";
    case K::HunterSeeker:
    case K::Battery:
    case K::Firestorm:
      return std::nullopt;
    case K::PsychicReveal:
    case K::SonarPulse:
      return reveal_action(k, section, range_hint, psychic_reveal_radius);
    case K::ForceShield:
    case K::Unspecified:
    case K::IonCannon:
      break;
  }
  return read_action(section, {});
}

// An unknown or refused name returns the running value, so it counts as if the key had not been
// given.
std::optional<SuperWeaponKind> parse_kind(std::optional<SuperWeaponKind> running, std::string_view text) {
  if (auto found = kind::from_ini_str(text)) return found;
  return running;
}

}  // namespace

// Builds a complete record from one section; nothing carries over from an earlier record of that
// name. The kind is read early because the clicks, action, charge drain and generic warhead
// settings below depend on it.
SuperWeaponType SuperWeaponType::from_ini_section_with_range(std::string_view name, const IniSection& section,
                                                             std::optional<SuperWeaponRange> range_hint,
                                                             std::int32_t psychic_reveal_radius) {
  const bool onyx = onyx_switch::onyx_way();
  SuperWeaponType t;
  t.name = std::string(name);
  t.range = section.read_double_to_float("Range", t.range);
  t.line_multiplier = section.read_int("LineMultiplier", t.line_multiplier);
  // The running kind starts empty, so a missing, unknown or refused Type ends as Unspecified.
  t.kind = section.read_string_with("Type", 40, std::optional<SuperWeaponKind>(), parse_kind)
               .value_or(SuperWeaponKind::Unspecified);
  // For handled kinds the click flags follow from the kind, and the PreClick, PostClick and
  // PreDependent keys are skipped further down.
  const bool handled = onyx && kind::has_onyx_handler(t.kind);
  if (handled) {
    t.pre_click = t.kind == SuperWeaponKind::ChronoSphere;
    t.post_click = t.kind == SuperWeaponKind::ChronoWarp;
  }
  if (auto ui_name = section.read_name("UIName", 32)) t.ui_name = std::string(*ui_name);
  // Converts minutes at 900 units each: 0.5 gives 450, and 1.001 gives 900 after truncation. An
  // explicit 0 keeps the default, so a recharge time of zero cannot be set this way.
  t.recharge_time = section.read_double_with("RechargeTime", t.recharge_time, [](std::int32_t running, double minutes) {
    if (minutes == 0.0) return running;
    // Truncated toward zero by the retail conversion.
    return X87Chop53::ftol_f64_low_masked(minutes * 900.0);
  });
  t.is_powered = section.read_bool("IsPowered", t.is_powered);

  // The redirected kind is used for choosing the action alone; t.kind keeps what the section said.
  const SuperWeaponKind k = kind::onyx_handler_kind(t.kind);
  // Tested before the Onyx switch, because IonCannon is accepted with and without Onyx and has its
  // own extra action name in both cases.
  if (k == SuperWeaponKind::IonCannon) {
    t.action = read_action(section, kIonCannonActions);
  } else if (!onyx) {
    t.action = read_action(section, kStockExtraActions);
  } else {
    t.action = onyx_action(k, section, range_hint, psychic_reveal_radius);
  }

  // The value is read with a limit of 256 and then cut to 24 bytes, so two longer names with the
  // same first 24 bytes end up the same.
  if (auto image = section.read_name("SidebarImage", 256)) {
    t.sidebar_image = std::string(ini_value::truncate_native_bytes(*image, 24));
  }
  t.sidebar_pcx_ = section.read_onyx_pcx_filename("SidebarPCX");
  if (auto palette = onyx_switch::onyx_read([&] { return section.read_name("SidebarPalette", 2048); })) {
    t.sidebar_palette_ = std::string(*palette);
  }
  t.show_timer = section.read_bool("ShowTimer", t.show_timer);
  t.disableable_from_shell = section.read_bool("DisableableFromShell", t.disableable_from_shell);
  // Under Onyx these two kinds drain by nature, and UseChargeDrain cannot switch that off.
  if (onyx && (t.kind == SuperWeaponKind::Battery || t.kind == SuperWeaponKind::Firestorm)) {
    t.use_charge_drain = true;
  } else {
    t.use_charge_drain = section.read_bool("UseChargeDrain", t.use_charge_drain);
  }
  if (!handled) {
    t.pre_click = section.read_bool("PreClick", t.pre_click);
    t.post_click = section.read_bool("PostClick", t.post_click);
    t.pre_dependent =
        section.read_string_with("PreDependent", 40, t.pre_dependent, [](std::int32_t running, std::string_view text) {
          const auto found = kind::from_ini_str(text);
          // Only the first twelve kinds may be named, those whose position equals their native
          // index. A later one, such as IonCannon at 21, leaves the running value.
          if (!found || static_cast<std::int32_t>(*found) > 11) return running;
          return static_cast<std::int32_t>(*found);
        });
  }
  t.money_amount = onyx ? section.read_onyx_int("Money.Amount", 0) : 0;
  t.eva_select_target = "EVA_SelectTarget";
  if (auto sound = section.read_name("SpecialSound", 128)) t.special_sound = std::string(*sound);
  if (auto sound = section.read_name("StartSound", 128)) t.start_sound = std::string(*sound);
  t.flash_sidebar_tab_frames = section.read_int("FlashSidebarTabFrames", t.flash_sidebar_tab_frames);
  t.ai_defend_against = section.read_bool("AIDefendAgainst", t.ai_defend_against);
  t.manual_control = section.read_bool("ManualControl", t.manual_control);
  t.show_cameo = section.read_bool("SW.ShowCameo", t.show_cameo);
  // The warhead itself stays empty here. The damage defaults to 0, whereas
  // OnyxSuperWeaponLaunch::read_pass reads the same key into a field that can remain unset.
  if (onyx && t.kind == SuperWeaponKind::GenericWarhead) {
    t.generic_warhead = GenericWarheadSettings{std::nullopt, section.read_onyx_int("SW.Damage", 0)};
  }
  return t;
}

// A type without an action compares as "None", so asking for "none" in any letter case is true for
// it.
bool SuperWeaponType::has_action(std::string_view action_name) const {
  return util::ascii::equals_ignore_case(action ? std::string_view(*action) : std::string_view("None"), action_name);
}

// Empty for the kinds without an Onyx handler, even if events are stored in the presentation;
// callers can tell this from a handled type whose events are all empty.
std::optional<OnyxSuperWeaponEva> SuperWeaponType::onyx_eva() const {
  if (kind == SuperWeaponKind::ForceShield || kind == SuperWeaponKind::IonCannon ||
      kind == SuperWeaponKind::Unspecified) {
    return std::nullopt;
  }
  return presentation.eva;
}

}  // namespace rules::superweapon_type
