/*
 * Holds the rules of one super weapon: a base record read from a single INI section, and Onyx
 * sub-records that are filled pass by pass. The pass readers take their record by mutable
 * reference and write into it, so what one pass stored is the starting state of the next.
 * References to other rule types are resolved beforehand and handed in as ResolvedReference values
 * or optional lists, which keeps "the key gave nothing" apart from "the key cleared it". After the
 * last pass, project copies the state into OnyxSuperWeaponMetadata, which exposes it through const
 * accessors. Records that are saved name their members in fields(), which the save codec's visitor
 * walks.
 */
#pragma once

// The super weapon rule record, its kind, and its extension records: launch,
// presentation, availability, charge, paradrop, drop pod and unit delivery.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rules/hunter_seeker.h"
#include "rules/mission_data.h"
#include "rules/superweapon_influence.h"
#include "rules/superweapon_targeting.h"
#include "rules/superweapon_techno_reference.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace rules::ini_parser {
// Used below by reference alone, so a forward declaration is enough and users of this header are
// spared the parser's header.
class IniSection;
}
namespace rules::sound_ini {
class EvaRegistry;
}

namespace rules::superweapon_type {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// Optional references that tell "not set" from "set to none".
using OptionalReference = std::optional<std::optional<std::string>>;

// --- Kind --------------------------------------------------------------------

// Onyx launch flags of a kind.
struct OnyxSuperWeaponFlags {
  // Each constant is a single distinct bit, so flags combine with a bitwise or: kNoLaunchAnim |
  // kNoLaunchSound gives 0x003. Testing that value with has(kNoLaunchSound) computes 0x003 & 0x002
  // and yields true. Because has() asks for any overlap, passing it a combination does not check
  // that all of those bits are set.
  static constexpr std::uint16_t kNoLaunchAnim = 0x001;
  static constexpr std::uint16_t kNoLaunchSound = 0x002;
  static constexpr std::uint16_t kNoRadarEvent = 0x004;
  static constexpr std::uint16_t kNoActivationEva = 0x008;
  static constexpr std::uint16_t kNoMoney = 0x010;
  static constexpr std::uint16_t kNoNotice = 0x020;
  static constexpr std::uint16_t kNoMessage = 0x040;
  static constexpr std::uint16_t kPreClick = 0x080;
  static constexpr std::uint16_t kPostClick = 0x100;

  // Zero suppresses nothing and asks for no click handling, so a kind without special flags can
  // use a default object.
  std::uint16_t bits = 0;

  // Whether any bit of `flag` is set.
  constexpr bool has(std::uint16_t flag) const { return (bits & flag) != 0; }
  friend constexpr bool operator==(OnyxSuperWeaponFlags, OnyxSuperWeaponFlags) = default;
};

// The values run without gaps from 0 for MultiMissile to 22 for Unspecified, which lets a kind
// index kSuperWeaponKindNames. Inserting a kind in the middle shifts every later value, so the
// name table has to be changed in the same step.
enum class SuperWeaponKind : std::uint8_t {
  MultiMissile = 0,
  IronCurtain,
  LightningStorm,
  ChronoSphere,
  ChronoWarp,
  ParaDrop,
  AmerParaDrop,
  PsychicDominator,
  SpyPlane,
  GeneticConverter,
  ForceShield,
  PsychicReveal,
  GenericWarhead,
  UnitDelivery,
  HunterSeeker,
  Protect,
  Battery,
  SonarPulse,
  EMPulse,
  Firestorm,
  DropPod,
  IonCannon,
  // Stays last: its value 22 plus one is the kind count. It is also the starting kind of a
  // SuperWeaponType, so a record whose kind was not set can be told from a MultiMissile, which is
  // 0.
  Unspecified,
};
// Must equal the value of Unspecified plus one, 22 + 1 = 23. It is written by hand, so the
// compiler does not adjust it when a kind is added. It sizes the name table, and a count that is
// too small would let the last kind index past the end.
inline constexpr std::size_t kSuperWeaponKindCount = 23;

// The "Type" text of each kind ("" for Unspecified).
extern const std::array<std::string_view, kSuperWeaponKindCount> kSuperWeaponKindNames;

namespace kind {
// A "Type" text: the extension kinds only when read the Onyx way.
std::optional<SuperWeaponKind> from_ini_str(std::string_view text);
std::int32_t native_index(SuperWeaponKind kind);
OnyxSuperWeaponFlags onyx_flags(SuperWeaponKind kind);
bool is_extension(SuperWeaponKind kind);
bool has_onyx_handler(SuperWeaponKind kind);
bool is_onyx_redirect(SuperWeaponKind kind);
// The iron curtain is handled as a protect weapon.
SuperWeaponKind onyx_handler_kind(SuperWeaponKind kind);
std::string_view name(SuperWeaponKind kind);
}  // namespace kind

// House masks count the owner 1, allies 2 and enemies 4.
inline constexpr std::uint8_t kHouseMaskAll = superweapon_targeting::kHouseAll;
inline constexpr std::uint8_t kHouseMaskTeam = superweapon_targeting::kHouseTeam;
// The same mask as kHouseMaskAll in function form, for places that need something callable rather
// than a constant.
constexpr std::uint8_t all_houses() { return kHouseMaskAll; }

// --- Presentation ------------------------------------------------------------

struct OnyxSuperWeaponMessages {
  std::string cannot_fire;
  std::string insufficient_funds;
  bool firer_color = false;
  // The starting value -1 lies outside the valid indices, so it can stand for "no scheme chosen";
  // 0 could not, being a possible index.
  std::int32_t color_scheme = -1;  // "Message.Color", a colour scheme index
  std::string detected;
  std::string ready;
  std::string launch;
  std::string activate;
  std::string abort;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponMessages";
  template <class V>
  void fields(V& v) {
    // The visitor receives each member as a mutable reference, so the same list can serve both
    // writing and loading. The quoted names are independent of the C++ names: renaming a member
    // leaves saved data alone, while changing a quoted name changes the saved form. A new member
    // has to be added here as well, or it would take part in the comparison below yet be lost on
    // saving.
    v.field("cannot_fire", cannot_fire);
    v.field("insufficient_funds", insufficient_funds);
    v.field("firer_color", firer_color);
    v.field("color_scheme", color_scheme);
    v.field("detected", detected);
    v.field("ready", ready);
    v.field("launch", launch);
    v.field("activate", activate);
    v.field("abort", abort);
  }
  friend bool operator==(const OnyxSuperWeaponMessages&, const OnyxSuperWeaponMessages&) = default;

  // The message kind defaults of a first Onyx pass.
  static void initialize_for_kind(OnyxSuperWeaponMessages& messages, const std::optional<std::string>& type_name);
  // 0 detected, 1 ready, 2 launch, 3 activate, 4 abort, 5 insufficient funds,
  // 6 cannot fire; other codes give the empty text.
  const std::string& label(std::int32_t code) const;
};

// EVA events, each as the EVA registry holds its name.
struct OnyxSuperWeaponEva {
  // An empty optional means no event for that state. There is no third "not set" state here, so
  // once a pass has run, the record alone cannot tell a missing key from a cleared one.
  std::optional<std::string> ready;
  std::optional<std::string> activated;
  std::optional<std::string> detected;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponEva";
  template <class V>
  void fields(V& v) {
    v.field("ready", ready);
    v.field("activated", activated);
    v.field("detected", detected);
  }
  friend bool operator==(const OnyxSuperWeaponEva&, const OnyxSuperWeaponEva&) = default;

  // The registry is needed because the stored names are the registry's own spelling, not the text
  // as written in the INI. The record is changed in place, as in read_pass, so the kind defaults
  // have to be applied before the keys are read or they would overwrite them.
  static void initialize_for_kind(OnyxSuperWeaponEva& eva, const std::optional<std::string>& type_name,
                                  const sound_ini::EvaRegistry& registry);
  static void read_pass(OnyxSuperWeaponEva& eva, const ini_parser::IniSection& section,
                        const sound_ini::EvaRegistry& registry);
};

// The sidebar texts of a super weapon's states (string-table labels).
struct OnyxSuperWeaponTexts {
  // The one text that starts empty; the other four begin with a string-table label, so a type that
  // sets no text keys still has those labels.
  std::string preparing;
  std::string hold = "TXT_HOLD";
  std::string ready = "TXT_READY";
  std::string charging = "TXT_CHARGING";
  std::string active = "TXT_FIRESTORM_ON";

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponTexts";
  template <class V>
  void fields(V& v) {
    v.field("preparing", preparing);
    v.field("hold", hold);
    v.field("ready", ready);
    v.field("charging", charging);
    v.field("active", active);
  }
  friend bool operator==(const OnyxSuperWeaponTexts&, const OnyxSuperWeaponTexts&) = default;
};

// A resolved scalar reference: absent (keep), none (clear) or a name.
struct ResolvedReference {
  // The three kinds map onto the nested optional: Absent leaves the field as it is, None stores an
  // engaged outer optional holding an empty inner one, and Name stores the text in both layers.
  enum class Kind : std::uint8_t { Absent, None, Name };
  // Starting as Absent means that a reads structure nobody filled in changes nothing when it is
  // applied.
  Kind kind = Kind::Absent;
  // Carries meaning only when kind is Name. The defaulted comparison still looks at it, so leave
  // it empty for the other two kinds, or two equal references would compare as different.
  std::string name;
  friend bool operator==(const ResolvedReference&, const ResolvedReference&) = default;

  // Replaces a three-state field unless absent.
  void apply_to(OptionalReference& field) const;
};

struct OnyxSuperWeaponPresentation {
  // Test the outer optional first: empty means no pass has set the key, while an outer value with
  // an empty inner one means the animation was explicitly set to none. Reading through both layers
  // without checking both is undefined behaviour.
  OptionalReference animation;  // "SW.Animation"
  std::int32_t height = 0;      // "SW.AnimationHeight"
  superweapon_targeting::HouseMask visibility = kHouseMaskAll;
  OptionalReference sound;             // bound by the rule set
  OptionalReference activation_sound;  // bound by the rule set
  OnyxSuperWeaponMessages messages;
  OnyxSuperWeaponEva eva;
  OnyxSuperWeaponTexts texts;
  superweapon_targeting::HouseMask timer_visibility = kHouseMaskAll;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponPresentation";
  template <class V>
  void fields(V& v) {
    v.field("animation", animation);
    v.field("height", height);
    v.field("visibility", visibility);
    v.field("sound", sound);
    v.field("activation_sound", activation_sound);
    v.field("messages", messages);
    v.field("eva", eva);
    // This field and timer_visibility are passed with the kJsonDefault mark, which the fields
    // above do not carry. Keep the mark when moving or renaming these lines, since it is part of
    // how the codec treats them.
    v.field("texts", texts, util::save_codec::kJsonDefault);
    v.field("timer_visibility", timer_visibility, util::save_codec::kJsonDefault);
  }
  friend bool operator==(const OnyxSuperWeaponPresentation&, const OnyxSuperWeaponPresentation&) = default;

  // The presentation keys of one pass; `animation` is the resolved
  // "SW.Animation", `color_scheme` the pass's "Message.Color".
  static void read_pass(OnyxSuperWeaponPresentation& presentation, const ini_parser::IniSection& section,
                        const ResolvedReference& animation, std::int32_t color_scheme);
};

// --- Availability, charge, building requirements -------------------------

struct OnyxSuperWeaponAvailability {
  // The defaults let everything through: both controller types are allowed, the required mask has
  // all 32 country bits set, and the forbidden mask has none. Keys then narrow this down. An empty
  // required mask would be the opposite of the default, so "no restriction" must be written as all
  // ones and not as 0.
  bool allow_player = true;
  bool allow_ai = true;
  // One bit per country index, taken modulo 32. Index 33 gives 33 mod 32 = 1 and so shares bit 1
  // with country 1; with more than 32 countries, a rule for one also hits its alias. The forbidden
  // mask below uses the same numbering.
  std::uint32_t required_houses = 0xFFFFFFFFu;
  std::uint32_t forbidden_houses = 0;
  std::int32_t shots = -1;  // unlimited
  // The underscore leaves the plain name free for the accessor. The saved name is "always_granted"
  // without it, as with the other underscored members in this document.
  bool always_granted_ = false;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponAvailability";
  template <class V>
  void fields(V& v) {
    v.field("allow_player", allow_player);
    v.field("allow_ai", allow_ai);
    v.field("required_houses", required_houses);
    v.field("forbidden_houses", forbidden_houses);
    v.field("shots", shots);
    v.field("always_granted", always_granted_);
  }
  friend bool operator==(const OnyxSuperWeaponAvailability&, const OnyxSuperWeaponAvailability&) = default;

  // A country index by name (negative for none).
  using CountryLookup = std::function<std::int32_t(std::string_view)>;

  // The availability keys are split over three readers that share one record. Only the house
  // reader needs a country lookup, so the other two can run without one.
  static void read_allowance_pass(OnyxSuperWeaponAvailability& availability, const ini_parser::IniSection& section);
  static void read_house_pass(OnyxSuperWeaponAvailability& availability, const ini_parser::IniSection& section,
                              const CountryLookup& country);
  static void read_shots_pass(OnyxSuperWeaponAvailability& availability, const ini_parser::IniSection& section);

  // Human and computer houses are judged by separate switches, so turning off allow_player leaves
  // the computer's permission untouched.
  bool allows_controller(bool human) const { return human ? allow_player : allow_ai; }
  // Country indices alias modulo 32, as the retail masks do.
  bool allows_country(std::int32_t index) const;
  // `used` is the number of launches already made. With shots = 3, counts 0, 1 and 2 pass and 3 is
  // refused, which gives exactly three launches. With shots = 0 nothing passes, and any negative
  // value skips the comparison and allows every launch.
  bool allows_shots(std::int32_t used) const { return shots < 0 || used < shots; }
  bool always_granted() const { return always_granted_; }
};

struct OnyxSuperWeaponCharge {
  bool initial_ready = false;
  bool virtual_charge = false;
  // Empty means the type sets no ratio of its own, and the caller's fallback applies. The value is
  // kept in the bit-exact wrapper instead of a plain double, as are the other floating-point
  // values in these records.
  std::optional<NativeF64Bits> charge_to_drain_ratio_;
  std::int32_t money_drain_amount = 0;
  std::int32_t money_drain_delay = 0;
  bool unstoppable_ = false;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponCharge";
  template <class V>
  void fields(V& v) {
    v.field("initial_ready", initial_ready);
    v.field("virtual_charge", virtual_charge);
    v.field("charge_to_drain_ratio", charge_to_drain_ratio_);
    v.field("money_drain_amount", money_drain_amount);
    v.field("money_drain_delay", money_drain_delay);
    v.field("unstoppable", unstoppable_);
  }
  friend bool operator==(const OnyxSuperWeaponCharge&, const OnyxSuperWeaponCharge&) = default;

  static void read_pass(OnyxSuperWeaponCharge& charge, const ini_parser::IniSection& section);

  // The order is amount first, then delay. Both halves are 32-bit integers, so swapping them at a
  // call site compiles without complaint.
  std::pair<std::int32_t, std::int32_t> money_drain() const { return {money_drain_amount, money_drain_delay}; }
  bool unstoppable() const { return unstoppable_; }
  // A stored ratio wins whatever its value, zero included; the fallback is used solely when no
  // ratio was stored.
  NativeF64Bits charge_to_drain_ratio(NativeF64Bits fallback) const {
    return charge_to_drain_ratio_.value_or(fallback);
  }
};

// The buildings a super weapon needs beside its own, and those that bar it.
struct SuperWeaponBuildingRequirements {
  std::vector<std::string> auxiliary;
  std::vector<std::string> negative;

  static constexpr std::string_view kSavedName = "SuperWeaponBuildingRequirements";
  template <class V>
  void fields(V& v) {
    v.field("auxiliary", auxiliary);
    v.field("negative", negative);
  }
  friend bool operator==(const SuperWeaponBuildingRequirements&, const SuperWeaponBuildingRequirements&) = default;

  // `owns` tells whether the house has a building of the named type.
  bool allows(const std::function<bool(std::string_view)>& owns) const;
};

// --- Paradrop, drop pod, unit delivery -------------------------------------

// Who owns delivered units.
enum class DeliveryOwner : std::uint32_t { Invoker = 0, Neutral = 1, Special = 2, Civilian = 3 };

// The types are resolved references, not raw names, and the list may be empty. The starting owner
// is Invoker, so a delivery without an owner key goes to the house that fired the weapon.
struct UnitDeliveryRules {
  std::vector<TechnoTypeReference> types;
  DeliveryOwner owner = DeliveryOwner::Invoker;
  bool base_normal = true;
  std::optional<std::string> activation_sound;

  static constexpr std::string_view kSavedName = "UnitDeliveryRules";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
    v.field("owner", owner);
    v.field("base_normal", base_normal);
    v.field("activation_sound", activation_sound);
  }
  friend bool operator==(const UnitDeliveryRules&, const UnitDeliveryRules&) = default;
};

// Whose paradrop an entry of a paradrop table is: the default, a side by its
// position among the sides, or a country by name.
struct OnyxParaDropDefault {
  // The type has no members, so any two objects compare equal. The operator must still exist,
  // because comparing two OnyxParaDropOwner variants requires every alternative to be comparable.
  friend bool operator==(const OnyxParaDropDefault&, const OnyxParaDropDefault&) = default;
};
using OnyxParaDropOwner = std::variant<OnyxParaDropDefault, std::int32_t, std::string>;

// One plane of a paradrop: its aircraft and the types it drops, with counts.
struct OnyxParaDropPlane {
  // May be empty: initialize_american appends a plane without an aircraft, so users of a plane
  // must cope with a missing name.
  std::optional<std::string> aircraft;
  std::vector<TechnoTypeReference> types;
  // Kept as a list separate from types, and the record does not force both to the same length.
  // Check the size of each before reading the two side by side.
  std::vector<std::int32_t> counts;

  static constexpr std::string_view kSavedName = "OnyxParaDropPlane";
  template <class V>
  void fields(V& v) {
    v.field("aircraft", aircraft);
    v.field("types", types);
    v.field("counts", counts);
  }
  friend bool operator==(const OnyxParaDropPlane&, const OnyxParaDropPlane&) = default;
};

using OnyxParaDropTable = std::vector<std::pair<OnyxParaDropOwner, std::vector<OnyxParaDropPlane>>>;

// The resolvers a paradrop read needs from the pass processor.
struct ParaDropResolvers {
  // A key naming an existing aircraft type: its registered name; none for
  // "none" or "<none>"; absent for an absent, empty or unknown value.
  std::function<ResolvedReference(const ini_parser::IniSection&, std::string_view)> aircraft;
  // A list key resolved to techno types (absent when the key gives nothing).
  std::function<std::optional<std::vector<TechnoTypeReference>>(const ini_parser::IniSection&, std::string_view)>
      techno_list;
};

struct OnyxParaDropRules {
  // A plain list searched by owner, where order matters. try_emplace matches a country by exact
  // spelling while planes ignores ASCII case, so "Alpha" and "ALPHA" can become two entries, and a
  // lookup of either returns whichever came first. The pointers both functions return lead into
  // this vector, so adding another entry may reallocate it and leave an earlier pointer dangling.
  OnyxParaDropTable lists;

  static constexpr std::string_view kSavedName = "OnyxParaDropRules";
  template <class V>
  void fields(V& v) {
    v.field("lists", lists);
  }
  friend bool operator==(const OnyxParaDropRules&, const OnyxParaDropRules&) = default;

  // The owner's planes, created empty when missing; a country matches only
  // by its exact name. The flag tells whether the entry was created now.
  static std::pair<std::vector<OnyxParaDropPlane>*, bool> try_emplace(OnyxParaDropTable& table,
                                                                      const OnyxParaDropOwner& owner);
  // Appends to the default list one plane without aircraft.
  static void initialize_american(OnyxParaDropTable& table, const std::vector<TechnoTypeReference>& types,
                                  const std::vector<std::int32_t>& counts);
  // Reads the default, every side and every country (name, side index).
  static void read_pass(OnyxParaDropTable& table, const ini_parser::IniSection& section,
                        const std::vector<std::string>& side_names,
                        const std::vector<std::pair<std::string, std::int32_t>>& countries,
                        const ParaDropResolvers& resolvers);
  // A country matches the first entry of its name, ASCII case ignored.
  static const std::vector<OnyxParaDropPlane>* planes(const OnyxParaDropTable& table, const OnyxParaDropOwner& owner);
};

// The bit pattern of the double 2.0: the exponent field is 0x400 = 1024, less the bias 1023 leaves
// 1, and the fraction is zero, so the value is 1.0 times 2 to the power 1.
inline constexpr NativeF64Bits kTwo = NativeF64Bits::from_bits(0x4000000000000000ull);

struct OnyxDropPodRules {
  // The two limits are independent optionals, so one can be set without the other. Nothing in the
  // record orders them, so code that uses both has to handle a minimum above the maximum.
  std::optional<std::int32_t> minimum;
  std::optional<std::int32_t> maximum;
  // Unlike the limits this is a plain value, so a type that never set it cannot be told from one
  // that set exactly 2.0.
  NativeF64Bits veterancy = kTwo;
  std::vector<TechnoTypeReference> types;

  static constexpr std::string_view kSavedName = "OnyxDropPodRules";
  template <class V>
  void fields(V& v) {
    v.field("minimum", minimum);
    v.field("maximum", maximum);
    v.field("veterancy", veterancy);
    v.field("types", types);
  }
  friend bool operator==(const OnyxDropPodRules&, const OnyxDropPodRules&) = default;
};

// --- Lightning storm and EMP pulse -------------------------------------------

// The lightning storm's references as one pass resolved them.
struct OnyxLightningReads {
  // Starts as Absent, just as the lists below start without a value, so a default object describes
  // a pass in which no reference key gave anything.
  ResolvedReference bolt_explosion;
  std::optional<std::vector<std::string>> clouds;
  std::optional<std::vector<std::string>> bolts;
  std::optional<std::vector<std::string>> debris;
  std::optional<std::vector<std::string>> sounds;
  friend bool operator==(const OnyxLightningReads&, const OnyxLightningReads&) = default;
};

struct OnyxLightningRules {
  // Members held in an optional can report that the type gave no value, which leaves the choice of
  // a substitute to the code that uses them. The plain members, such as scatter_count, always hold
  // a usable number, and their initializer is the default.
  std::optional<std::int32_t> duration;
  std::optional<std::int32_t> hit_delay;
  std::optional<std::int32_t> scatter_delay;
  std::int32_t scatter_count = 1;
  std::optional<std::int32_t> separation;
  std::int32_t cloud_height = -1;
  std::optional<std::int32_t> radar_outage;
  std::int32_t debris_min = 0;
  std::int32_t debris_max = 0;
  // Has three states: no value, true and false. Testing the optional itself as a condition asks
  // whether it was set, not whether text is wanted.
  std::optional<bool> print_text;
  bool ignore_lightning_rod = false;
  OptionalReference bolt_explosion;
  // For these four lists, no value and an empty list are different states: the first means the
  // type named no list, the second that it has a list without entries. lightning_lists passes the
  // same distinction on to its callers.
  std::optional<std::vector<std::string>> clouds;
  std::optional<std::vector<std::string>> bolts;
  std::optional<std::vector<std::string>> debris;
  std::optional<std::vector<std::string>> sounds;
  // Starts with no house bits set, whereas the visibility masks in the presentation start with all
  // houses.
  superweapon_targeting::HouseMask radar_outage_affects = 0;

  static constexpr std::string_view kSavedName = "OnyxLightningRules";
  template <class V>
  void fields(V& v) {
    v.field("duration", duration);
    v.field("hit_delay", hit_delay);
    v.field("scatter_delay", scatter_delay);
    v.field("scatter_count", scatter_count);
    v.field("separation", separation);
    v.field("cloud_height", cloud_height);
    v.field("radar_outage", radar_outage);
    v.field("debris_min", debris_min);
    v.field("debris_max", debris_max);
    v.field("print_text", print_text);
    v.field("ignore_lightning_rod", ignore_lightning_rod);
    v.field("bolt_explosion", bolt_explosion);
    v.field("clouds", clouds);
    v.field("bolts", bolts);
    v.field("debris", debris);
    v.field("sounds", sounds);
    v.field("radar_outage_affects", radar_outage_affects);
  }
  friend bool operator==(const OnyxLightningRules&, const OnyxLightningRules&) = default;

  // The references come in an optional of their own, so a caller that resolved none for this pass
  // can pass an empty one and still have the plain keys read.
  static void read_pass(OnyxLightningRules& lightning, const ini_parser::IniSection& section,
                        std::optional<OnyxLightningReads> reads);
};

struct OnyxEMPulseRules {
  bool linked = false;
  bool target_self = false;
  std::int32_t pulse_delay = 32;
  OptionalReference pulse_ball;
  // A plain list, while read_pass receives an optional one. The difference between "key absent"
  // and "empty list" therefore exists during the pass but cannot be recovered from the record
  // afterwards.
  std::vector<std::string> cannons;
  std::int32_t max_count = -1;

  static constexpr std::string_view kSavedName = "OnyxEMPulseRules";
  template <class V>
  void fields(V& v) {
    v.field("linked", linked);
    v.field("target_self", target_self);
    v.field("pulse_delay", pulse_delay);
    v.field("pulse_ball", pulse_ball);
    v.field("cannons", cannons);
    v.field("max_count", max_count);
  }
  friend bool operator==(const OnyxEMPulseRules&, const OnyxEMPulseRules&) = default;

  static void read_pass(OnyxEMPulseRules& emp, const ini_parser::IniSection& section,
                        const ResolvedReference& pulse_ball, std::optional<std::vector<std::string>> cannons);
};

// --- Launch ----------------------------------------------------------------

struct OnyxChronosphereRules {
  // All eight switches start off, so a type without these keys keeps the plain behaviour. The two
  // blast references below start as not set, which differs from being set to none.
  bool kill_organic = false;
  bool kill_teleporters = false;
  bool kill_cargo = false;
  bool affect_undeployable = false;
  bool affect_unwarpable = false;
  bool affect_iron_curtain = false;
  bool blow_unplaceable = false;
  bool reconsider_buildings = false;
  OptionalReference blast_src;
  OptionalReference blast_dest;

  static constexpr std::string_view kSavedName = "OnyxChronosphereRules";
  template <class V>
  void fields(V& v) {
    v.field("kill_organic", kill_organic);
    v.field("kill_teleporters", kill_teleporters);
    v.field("kill_cargo", kill_cargo);
    v.field("affect_undeployable", affect_undeployable);
    v.field("affect_unwarpable", affect_unwarpable);
    v.field("affect_iron_curtain", affect_iron_curtain);
    v.field("blow_unplaceable", blow_unplaceable);
    v.field("reconsider_buildings", reconsider_buildings);
    v.field("blast_src", blast_src);
    v.field("blast_dest", blast_dest);
  }
  friend bool operator==(const OnyxChronosphereRules&, const OnyxChronosphereRules&) = default;
};

struct OnyxNukeRules {
  // The payload and the warning have two states, a name or nothing, while take_off has three. Code
  // that must know whether take_off was cleared on purpose can ask the record; for the other two
  // that knowledge is gone once the pass ends.
  std::optional<std::string> payload;
  std::optional<std::string> psi_warning;
  OptionalReference take_off;
  bool silo_launch = false;

  static constexpr std::string_view kSavedName = "OnyxNukeRules";
  template <class V>
  void fields(V& v) {
    v.field("payload", payload);
    v.field("psi_warning", psi_warning);
    v.field("take_off", take_off);
    v.field("silo_launch", silo_launch);
  }
  friend bool operator==(const OnyxNukeRules&, const OnyxNukeRules&) = default;
};

struct OnyxSuperWeaponLighting {
  bool enabled_ = true;
  // The stored colours may be negative, and such values are saved as they are. Read them through
  // overrides(), which turns a negative one into an absent one: an ambient of -1 comes out as no
  // value in slot 0, while an ambient of 0 remains a real override.
  std::optional<std::int32_t> ambient;
  std::optional<std::int32_t> red;
  std::optional<std::int32_t> green;
  std::optional<std::int32_t> blue;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponLighting";
  template <class V>
  void fields(V& v) {
    v.field("enabled", enabled_);
    v.field("ambient", ambient);
    v.field("red", red);
    v.field("green", green);
    v.field("blue", blue);
  }
  friend bool operator==(const OnyxSuperWeaponLighting&, const OnyxSuperWeaponLighting&) = default;

  bool enabled() const { return enabled_; }
  // Ambient, red, green, blue; a negative value counts as absent.
  std::array<std::optional<std::int32_t>, 4> overrides() const;
};

struct OnyxMutateRules {
  // An optional, so a type that says nothing about the explosion stays distinct from one that
  // turns it off; the three switches below cannot make that distinction.
  std::optional<bool> explosion;
  bool ignore_cyborg = false;
  bool ignore_not_human = false;
  bool kill_natural = false;

  static constexpr std::string_view kSavedName = "OnyxMutateRules";
  template <class V>
  void fields(V& v) {
    v.field("explosion", explosion);
    v.field("ignore_cyborg", ignore_cyborg);
    v.field("ignore_not_human", ignore_not_human);
    v.field("kill_natural", kill_natural);
  }
  friend bool operator==(const OnyxMutateRules&, const OnyxMutateRules&) = default;
};

struct OnyxDominatorRules {
  bool capture = false;
  // Without a value the type has not chosen a percentage, and 0 is a setting in its own right.
  // Test for presence, not for a nonzero number.
  std::optional<std::int32_t> fire_at_percentage;
  std::int32_t first_anim_height = 0;
  std::int32_t second_anim_height = 0;
  OptionalReference first_anim;
  OptionalReference second_anim;
  OptionalReference control_anim;
  bool ripple = false;
  bool capture_mind_controlled = false;
  bool capture_perma_mind_controlled = false;
  bool capture_immune_to_psionics = false;
  bool permanent_capture = false;

  static constexpr std::string_view kSavedName = "OnyxDominatorRules";
  template <class V>
  void fields(V& v) {
    v.field("capture", capture);
    v.field("fire_at_percentage", fire_at_percentage);
    v.field("first_anim_height", first_anim_height);
    v.field("second_anim_height", second_anim_height);
    v.field("first_anim", first_anim);
    v.field("second_anim", second_anim);
    v.field("control_anim", control_anim);
    v.field("ripple", ripple);
    v.field("capture_mind_controlled", capture_mind_controlled);
    v.field("capture_perma_mind_controlled", capture_perma_mind_controlled);
    v.field("capture_immune_to_psionics", capture_immune_to_psionics);
    v.field("permanent_capture", permanent_capture);
  }
  friend bool operator==(const OnyxDominatorRules&, const OnyxDominatorRules&) = default;
};

struct OnyxSpyPlaneRules {
  // Either a name or nothing. The launch reads carry a default plane apart from the plane named by
  // the type, so the two sources stay distinguishable until the launch reader has combined them.
  std::optional<std::string> plane;
  std::int32_t count = 1;
  mission_data::MissionType mission = mission_data::MissionType::SpyplaneApproach;

  static constexpr std::string_view kSavedName = "OnyxSpyPlaneRules";
  template <class V>
  void fields(V& v) {
    v.field("plane", plane);
    v.field("count", count);
    v.field("mission", mission);
  }
  friend bool operator==(const OnyxSpyPlaneRules&, const OnyxSpyPlaneRules&) = default;
};

// What the super weapon family pass resolves for the launch reader; only
// the block of the type's kind fills any of it.
struct OnyxSuperWeaponLaunchReads {
  // A missing list means the pass resolved nothing, whereas a present but empty list is a result.
  // Since one kind's block fills this structure, the members of the other kinds stay missing or
  // Absent in the same pass.
  std::optional<std::vector<std::string>> battery_keep_online;
  std::optional<std::vector<std::string>> battery_overpower;
  std::optional<std::vector<std::string>> emp_cannons;
  std::optional<std::vector<TechnoTypeReference>> drop_pod_types;
  std::optional<OnyxParaDropTable> paradrop;
  ResolvedReference chrono_blast_source;
  ResolvedReference chrono_blast_destination;
  ResolvedReference dominator_first_anim;
  ResolvedReference dominator_second_anim;
  ResolvedReference dominator_control_anim;
  ResolvedReference warhead;
  // The payload weapon and the psi-warning animation, each none or a name.
  std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> nuke_defaults;
  ResolvedReference nuke_payload;
  ResolvedReference nuke_take_off;
  ResolvedReference nuke_psi_warning;
  ResolvedReference spy_plane_default;
  ResolvedReference spy_plane_type;
  std::optional<OnyxLightningReads> lightning;
  ResolvedReference emp_pulse_ball;
  friend bool operator==(const OnyxSuperWeaponLaunchReads&, const OnyxSuperWeaponLaunchReads&) = default;
};

// A range as a radius in cells and a height; negative parts are unset.
using SuperWeaponRange = std::pair<NativeF32Bits, std::int32_t>;
// The float -1.0 as bits: the sign bit is set, the exponent field is 127, equal to the bias, and
// the fraction is zero. It serves as the "unset" radius, since any negative part of a range counts
// as unset.
inline constexpr NativeF32Bits kMinusOneF32 = NativeF32Bits::from_bits(0xBF800000u);

// "SW.Range": radius from the first comma-separated item, height from the
// second; nothing when the value has no item. An Onyx read.
std::optional<SuperWeaponRange> read_reveal_range(const ini_parser::IniSection& section);

}  // namespace rules::superweapon_type

// A range saves its radius as the raw bits of the float, a u32.
template <>
struct util::save_codec::ProxyForm<rules::superweapon_type::SuperWeaponRange> {
  using Proxy = std::pair<std::uint32_t, std::int32_t>;
  // Saving the bits instead of a decimal text returns exactly the same float on loading. A radius
  // of 10.0 has the bits 0x41200000 and is saved as the integer 1092616192; the height goes along
  // unchanged. SuperWeaponRange is an alias of a standard pair, so this form applies to every pair
  // of those two types. It has to be declared before anything instantiates fields() of a record
  // that holds a range.
  static Proxy to_proxy(const rules::superweapon_type::SuperWeaponRange& range) {
    return {range.first.bits(), range.second};
  }
  // The exact inverse of to_proxy: it reinterprets the integer as bits. Converting it numerically
  // would turn 1092616192 into a huge radius instead of 10.0.
  static void from_proxy(rules::superweapon_type::SuperWeaponRange& range, Proxy&& saved) {
    range = {rules::superweapon_type::NativeF32Bits::from_bits(saved.first), saved.second};
  }
};

namespace rules::superweapon_type {

// Gathers the launch settings of every kind in one record, so a single weapon carries the blocks
// of other kinds at their defaults. Which block matters depends on the weapon's kind, which is not
// stored here; a filled or default block therefore does not reveal the kind.
struct OnyxSuperWeaponLaunch {
  bool radar_event_ = true;
  std::int32_t group_ = 0;
  // Both parts start as unset, the radius at -1.0 and the height at -1, which is the state in
  // which range_or_radius falls back to its argument.
  SuperWeaponRange range_ = {kMinusOneF32, -1};
  std::optional<std::int32_t> protect_duration;
  std::optional<std::int32_t> protect_power_outage;
  std::optional<std::int32_t> protect_fade_sound_time;
  std::int32_t sonar_delay = 0;
  std::int32_t battery_power = 0;
  std::vector<std::string> battery_keep_online;
  std::vector<std::string> battery_overpower;
  std::string post_dependent;
  OnyxChronosphereRules chronosphere;
  OptionalReference warhead;
  std::optional<std::int32_t> damage;
  OnyxNukeRules nuke;
  OnyxSuperWeaponLighting lighting;
  OnyxMutateRules mutate;
  std::optional<std::int32_t> deferment;
  OnyxDominatorRules dominator;
  OnyxSpyPlaneRules spy_plane;
  OnyxLightningRules lightning;
  OnyxEMPulseRules emp_pulse;
  OnyxDropPodRules drop_pod;
  OnyxParaDropRules paradrop;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponLaunch";
  template <class V>
  void fields(V& v) {
    // The three members that end in an underscore are saved without it, matching their accessors.
    v.field("radar_event", radar_event_);
    v.field("group", group_);
    v.field("range", range_);
    v.field("protect_duration", protect_duration);
    v.field("protect_power_outage", protect_power_outage);
    v.field("protect_fade_sound_time", protect_fade_sound_time);
    v.field("sonar_delay", sonar_delay);
    v.field("battery_power", battery_power);
    v.field("battery_keep_online", battery_keep_online);
    v.field("battery_overpower", battery_overpower);
    v.field("post_dependent", post_dependent);
    v.field("chronosphere", chronosphere);
    v.field("warhead", warhead);
    v.field("damage", damage);
    v.field("nuke", nuke);
    v.field("lighting", lighting);
    v.field("mutate", mutate);
    v.field("deferment", deferment);
    v.field("dominator", dominator);
    v.field("spy_plane", spy_plane);
    v.field("lightning", lightning);
    v.field("emp_pulse", emp_pulse);
    // Drop pod is the one block of this record passed with the kJsonDefault mark.
    v.field("drop_pod", drop_pod, util::save_codec::kJsonDefault);
    v.field("paradrop", paradrop);
  }
  friend bool operator==(const OnyxSuperWeaponLaunch&, const OnyxSuperWeaponLaunch&) = default;

  // One rules pass; `first` applies the kind defaults before any key.
  static void read_pass(OnyxSuperWeaponLaunch& launch, const ini_parser::IniSection& section,
                        const std::optional<std::string>& type_name, bool first, OnyxSuperWeaponLaunchReads references);

  bool radar_event() const { return radar_event_; }
  std::int32_t group() const { return group_; }
  // Returns the raw pair, whose parts may be negative. With a default radius of 7, range_or_radius
  // turns (-1, -1) into (7, -1). A range of (-1, 3) has its height set and is returned whole, so
  // its radius is still negative and the caller must check it.
  const SuperWeaponRange& range() const { return range_; }
  // The range when its radius or height is set, else (default radius, -1).
  SuperWeaponRange range_or_radius(std::int32_t default_radius) const;
  // Clouds, bolts, debris and sounds of the lightning storm.
  std::array<std::optional<std::vector<std::string>>, 4> lightning_lists() const;
};

// --- Metadata ----------------------------------------------------------------

class OnyxSuperWeaponMetadata {
 public:
  // Yields the defaults of every part: no auxiliary building, no building requirements and
  // unlimited shots.
  OnyxSuperWeaponMetadata() = default;
  // The parts are taken by value and moved into place, so a caller that is done with its records
  // can move them in and avoid copying the lists. The initializers follow the declaration order of
  // the members, which is the order in which C++ runs them; keep both in step when adding a part.
  OnyxSuperWeaponMetadata(OnyxSuperWeaponCharge charge, superweapon_influence::SuperWeaponInfluence influence,
                          OnyxSuperWeaponLaunch launch, std::optional<std::string> native_auxiliary,
                          std::optional<SuperWeaponBuildingRequirements> building_requirements,
                          superweapon_targeting::OnyxSuperWeaponTargetingState targeting,
                          OnyxSuperWeaponAvailability availability)
      : charge_(std::move(charge)),
        influence_(std::move(influence)),
        launch_(std::move(launch)),
        native_auxiliary_(std::move(native_auxiliary)),
        building_requirements_(std::move(building_requirements)),
        targeting_(std::move(targeting)),
        availability_(std::move(availability)) {}

  // This accessor and those below return references into the object. They are valid as long as the
  // metadata lives and is not assigned over, so do not keep one taken from a temporary.
  const OnyxSuperWeaponCharge& charge() const { return charge_; }
  const superweapon_influence::SuperWeaponInfluence& influence() const { return influence_; }
  const OnyxSuperWeaponLaunch& launch() const { return launch_; }
  const std::optional<std::string>& native_auxiliary() const { return native_auxiliary_; }
  const std::optional<SuperWeaponBuildingRequirements>& building_requirements() const { return building_requirements_; }
  const superweapon_targeting::OnyxSuperWeaponTargetingState& targeting() const { return targeting_; }
  const OnyxSuperWeaponAvailability& availability() const { return availability_; }
  friend bool operator==(const OnyxSuperWeaponMetadata&, const OnyxSuperWeaponMetadata&) = default;

 private:
  // These members can be changed from outside only by replacing the whole object, since the class
  // offers no setters. The parts therefore stay together as they were passed to the constructor.
  OnyxSuperWeaponCharge charge_;
  superweapon_influence::SuperWeaponInfluence influence_;
  OnyxSuperWeaponLaunch launch_;
  std::optional<std::string> native_auxiliary_;
  std::optional<SuperWeaponBuildingRequirements> building_requirements_;
  superweapon_targeting::OnyxSuperWeaponTargetingState targeting_;
  OnyxSuperWeaponAvailability availability_;
};

// Copies a processed type's state after the last pass.
OnyxSuperWeaponMetadata project(const OnyxSuperWeaponAvailability& availability,
                                const std::optional<std::string>& aux_building,
                                const std::optional<SuperWeaponBuildingRequirements>& building_requirements,
                                const OnyxSuperWeaponCharge& charge,
                                const superweapon_influence::SuperWeaponInfluence& influence,
                                superweapon_targeting::OnyxSuperWeaponTargetingState targeting,
                                const OnyxSuperWeaponLaunch& launch);

// --- The rule record -----------------------------------------------------

struct GenericWarheadSettings {
  // Can be empty even when the settings exist, so check it separately from SuperWeaponType's
  // generic_warhead optional.
  std::optional<std::string> warhead;
  std::int32_t damage = 0;
  friend bool operator==(const GenericWarheadSettings&, const GenericWarheadSettings&) = default;
};

// Counted in game frames, not in seconds. It is the starting value of recharge_time, so a record
// without a time of its own does not recharge instantly.
inline constexpr std::int32_t kDefaultRechargeFrames = 4500;

// A value type: copying it copies every nested record, and the comparison covers every member.
// Apart from the presentation, the Onyx pass records are not held here but in
// OnyxSuperWeaponMetadata; the reader can be given their range through range_hint.
struct SuperWeaponType {
  OnyxSuperWeaponPresentation presentation;
  std::string name;
  std::optional<std::string> ui_name;
  std::optional<std::string> action;
  std::optional<std::string> sidebar_image;
  std::optional<std::string> sidebar_pcx_;
  std::optional<std::string> sidebar_palette_;
  std::optional<std::string> weapon_type;
  std::optional<std::string> aux_building;
  // The settings of particular kinds are held in optionals, here and for the hunter seeker and the
  // generic warhead. Test for presence before use, even when the kind seems to imply them.
  std::optional<UnitDeliveryRules> unit_delivery;
  std::optional<SuperWeaponBuildingRequirements> building_requirements;
  std::optional<std::string> eva_insufficient_funds;
  std::optional<std::string> eva_impatient;
  // The one EVA name that starts with a value. Emptying the optional silences it, whereas the two
  // names above are silent until they are set.
  std::optional<std::string> eva_select_target = std::string("EVA_SelectTarget");
  std::optional<std::string> special_sound;
  std::optional<std::string> start_sound;
  std::optional<hunter_seeker::HunterSeekerSettings> hunter_seeker;
  std::optional<GenericWarheadSettings> generic_warhead;
  NativeF32Bits range;
  std::int32_t line_multiplier = 0;
  std::int32_t recharge_time = kDefaultRechargeFrames;
  // The starting value -1 is outside any index range, so it can mean "depends on nothing", while 0
  // would denote a real entry.
  std::int32_t pre_dependent = -1;
  std::int32_t money_amount = 0;
  std::int32_t flash_sidebar_tab_frames = -1;
  bool is_powered = true;
  bool show_timer = false;
  bool disableable_from_shell = false;
  bool use_charge_drain = false;
  // These two switches belong to the individual weapon. The flags kPreClick and kPostClick of
  // OnyxSuperWeaponFlags describe a whole kind and are stored apart, so changing one side does not
  // update the other.
  bool pre_click = false;
  bool post_click = false;
  bool ai_defend_against = false;
  bool manual_control = false;
  bool show_cameo = true;
  SuperWeaponKind kind = SuperWeaponKind::Unspecified;

  friend bool operator==(const SuperWeaponType&, const SuperWeaponType&) = default;

  // Reads one super weapon section. `range_hint` is the launch range of the
  // type's Onyx metadata when the rule set has it.
  static SuperWeaponType from_ini_section_with_range(std::string_view name, const ini_parser::IniSection& section,
                                                     std::optional<SuperWeaponRange> range_hint,
                                                     std::int32_t psychic_reveal_radius);

  // The action, "None" when there is none, equals the name (ASCII case ignored).
  bool has_action(std::string_view action_name) const;
  const std::optional<std::string>& sidebar_pcx() const { return sidebar_pcx_; }
  const std::optional<std::string>& sidebar_palette() const { return sidebar_palette_; }
  const OnyxSuperWeaponMessages& onyx_messages() const { return presentation.messages; }
  const OnyxSuperWeaponTexts& onyx_texts() const { return presentation.texts; }
  // Returns a copy in an optional, in contrast to onyx_messages and onyx_texts, which return
  // references into this record. The result stays valid after the record is gone, but the caller
  // has to check that it holds a value.
  std::optional<OnyxSuperWeaponEva> onyx_eva() const;
};

}  // namespace rules::superweapon_type

template <>
struct util::save_codec::EnumForm<rules::superweapon_type::DeliveryOwner> {
  static constexpr std::string_view kName = "DeliveryOwner";
  // The position in the list is the enum value: Invoker is 0 and Civilian is 3. Keep the order in
  // line with DeliveryOwner. If the size were raised without adding a name, the extra slot would
  // silently be an empty text.
  static constexpr std::array<std::string_view, 4> kVariants = {"Invoker", "Neutral", "Special", "Civilian"};
};

template <>
struct util::save_codec::VariantForm<rules::superweapon_type::OnyxParaDropOwner> {
  static constexpr std::string_view kName = "OnyxParaDropOwner";
  // The entries follow the order of the variant's alternatives: index 0 is the empty default and
  // has no payload, hence Unit; index 1 wraps the side number and index 2 the country name, hence
  // Newtype. Reordering OnyxParaDropOwner without this list would pair a name with the wrong
  // payload.
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"Default", VariantKind::Unit}, {"Side", VariantKind::Newtype}, {"Country", VariantKind::Newtype}}};
};
