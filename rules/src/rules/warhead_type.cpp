/*
 * Builds a warhead from one INI section and answers how it acts against a given armour. The
 * section reader starts from a warhead holding the header's defaults, overlays the keys one after
 * another and bounds the debris counts last, once both are known. Armour questions then go to the
 * extension's entries if that optional was created during the read, and otherwise to the eleven
 * stock factors. Web settings take a separate path that folds each pass over the previous one's
 * result. Factors are held as double bit patterns and compared through the x87 emulation, not with
 * native floating point.
 */
#include "rules/warhead_type.h"

#include <algorithm>
#include <bit>

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace rules::warhead_type {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;

namespace {

// These differ from the zeros of a default-constructed WarheadWeb, so a pass without previous
// settings must start from this constant.
constexpr WarheadWeb kWebDefaults{false, 300, 25, 2};
constexpr NativeF64Bits kOne = NativeF64Bits::from_bits(0x3FF0000000000000ull);
// The double nearest to 0.01.
constexpr std::uint64_t kHundredthBits = 0x3F847AE147AE147Bull;

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
bool is_blank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Blanks, one optional sign, then digits into a wrapping 32-bit integer.
std::int32_t percent_integer(std::string_view token) {
  // Scanning stops at the first character that is not a digit, so "12.5%" gives 12 and "%" gives
  // 0. Accumulating unsigned makes overflow wrap instead of being undefined: 4294967297 becomes 1.
  std::size_t at = 0;
  while (at < token.size() && is_blank(token[at])) ++at;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) negative = token[at++] == '-';
  std::uint32_t value = 0;
  for (; at < token.size() && token[at] >= '0' && token[at] <= '9'; ++at) {
    value = value * 10u + static_cast<std::uint32_t>(token[at] - '0');
  }
  // Negating while still unsigned keeps 2147483648 well defined, where negating a signed value
  // could overflow.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

// The 32-bit floats 0.01 and 0.02 widened to doubles.
constexpr std::uint64_t kRetaliateAbove = 0x3F847AE140000000ull;
// Both bounds lie slightly below the double products for 1% and 2%, because widening a 32-bit
// float leaves the low bits zero. With the strict comparison, "1%" therefore passes the first
// bound and "2%" passes this one.
constexpr std::uint64_t kAcquireAbove = 0x3F947AE140000000ull;
constexpr std::int32_t kDebrisBound = 256;

// A NaN compares as unordered, so it is never greater than a bound.
bool greater_than(NativeF64Bits value, std::uint64_t bound) {
  return MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(value.bits()), MaskedX87Chop53::load_f64(bound)) ==
         MaskedX87Ordering::Greater;
}

// Masking off the sign bit makes -0.0 count as zero too. A NaN has other bits set and does not.
bool is_zero(NativeF64Bits value) { return (value.bits() & ~(1ull << 63)) == 0; }

// Zero and NaN compare unequal to every value but themselves.
bool is_nonzero_number(NativeF64Bits value) {
  // Comparing with 0 serves only to detect NaN, since an ordered result of either sign is
  // accepted. Negative factors therefore count as nonzero numbers.
  return !is_zero(value) && MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(value.bits()),
                                                     MaskedX87Chop53::load_f64(0)) != MaskedX87Ordering::Unordered;
}

}  // namespace

WarheadType WarheadType::from_ini_section(std::string_view name, const ini_parser::IniSection& section) {
  WarheadType w;
  w.name = std::string(name);
  w.verses = read_verses(section, w.verses);
  // The spread values are kept as the retail 32-bit floats.
  const auto narrowed = [&](std::string_view key, NativeF64Bits fallback) {
    // The fallback has to be narrowed first because the reader works on 32-bit floats. The
    // defaults 0.0 and 1.0 survive the trip to 32 bits and back unchanged.
    return util::native_x87::widen_f32_to_f64(section.read_double_to_float(
        key,
        NativeF32Bits::from_bits(MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(fallback.bits())))));
  };
  w.cell_spread = narrowed("CellSpread", w.cell_spread);
  w.cell_inset = section.read_double_to_float("CellInset", w.cell_inset);
  w.percent_at_max = narrowed("PercentAtMax", w.percent_at_max);
  w.delay_kill_at_max = narrowed("DelayKillAtMax", w.delay_kill_at_max);
  // Taken once, because it selects the debris list reader here and decides below whether the
  // extension's Verses exist.
  const bool onyx = onyx_switch::onyx_way();
  auto debris = onyx ? onyx_switch::not_onyx_read([&] { return section.read_onyx_int_list("DebrisMaximums"); })
                     : section.read_int_list("DebrisMaximums");
  if (debris) w.debris_maximums = std::move(*debris);
  w.max_debris = section.read_int("MaxDebris", w.max_debris);
  w.min_debris = section.read_int("MinDebris", w.min_debris);
  // The mere presence of this optional switches interaction() and uses_medium_wood_target_mask()
  // away from the stock factors read above.
  if (onyx) w.onyx_verses.emplace();
  // Each helper passes the field's current value as the fallback and stores the result in the same
  // field, so the defaults live in the header alone.
  const auto flag = [&](std::string_view key, bool& field) { field = section.read_bool(key, field); };
  const auto integer = [&](std::string_view key, std::int32_t& field) { field = section.read_int(key, field); };
  const auto number = [&](std::string_view key, NativeF64Bits& field) { field = section.read_double_bits(key, field); };
  flag("CausesDelayKill", w.causes_delay_kill);
  integer("DelayKillFrames", w.delay_kill_frames);
  flag("Wall", w.wall);
  flag("Wood", w.wood);
  flag("Fire", w.fire);
  flag("PenetratesBunker", w.penetrates_bunker);
  flag("AffectsAllies", w.affects_allies);
  // Present with an unreadable value: no.
  if (section.is_present("AffectsOwner")) w.affects_owner = section.read_bool("AffectsOwner", false);
  flag("AffectsEnemies", w.affects_enemies);
  flag("AffectsNeutral", w.affects_neutral);
  flag("PsychicDamage", w.psychic_damage);
  integer("InfDeath", w.inf_death);
  number("Deform", w.deform);
  integer("DeformThreshhold", w.deform_threshhold);
  integer("DeformDepth", w.deform_depth);
  integer("DeformRadius", w.deform_radius);
  flag("Bullets", w.bullets);
  flag("Veinhole", w.veinhole);
  integer("ShakeXlo", w.shake_xlo);
  integer("ShakeXhi", w.shake_xhi);
  integer("ShakeYlo", w.shake_ylo);
  integer("ShakeYhi", w.shake_yhi);
  flag("Rocker", w.rocker);
  flag("DirectRocker", w.direct_rocker);
  flag("Tiberium", w.tiberium);
  flag("Bright", w.bright);
  flag("CLDisableRed", w.cl_disable_red);
  flag("CLDisableGreen", w.cl_disable_green);
  flag("CLDisableBlue", w.cl_disable_blue);
  number("CombatLightSize", w.combat_light_size);
  number("ProneDamage", w.prone_damage);
  flag("WallAbsoluteDestroyer", w.wall_absolute_destroyer);
  flag("Temporal", w.temporal);
  flag("IsLocomotor", w.is_locomotor);
  const auto locomotor = section.read_name("Locomotor", 128);
  // A missing key and a class id that maps to no kind both end up as Teleport.
  w.locomotor = (locomotor ? locomotor_type::kind_from_clsid(*locomotor) : std::nullopt)
                    .value_or(locomotor_type::LocomotorKind::Teleport);
  flag("Parasite", w.parasite);
  flag("Psychedelic", w.psychedelic);
  flag("IvanBomb", w.ivan_bomb);
  flag("MindControl", w.mind_control);
  flag("Poison", w.poison);
  flag("Airstrike", w.airstrike);
  onyx_switch::helios_read([&] {
    // The last pass's text, an absent key reading as empty; a text that does
    // not parse gives the default set, never an earlier pass's.
    const std::string targets = section.read_string("AirstrikeTargets", "", 256);
    w.airstrike_targets =
        airstrike_targets::AirstrikeTargets::parse(targets).value_or(airstrike_targets::AirstrikeTargets{});
  });
  flag("Radiation", w.radiation);
  flag("Culling", w.culling);
  integer("Paralyzes", w.paralyzes);
  flag("Sonic", w.sonic);
  flag("MakesDisguise", w.makes_disguise);
  flag("ElectricAssault", w.electric_assault);
  flag("BombDisarm", w.bomb_disarm);
  flag("NukeMaker", w.nuke_maker);
  // The retail float-to-integer conversion: truncation, 0 for NaN.
  w.limpet_factor = X87Chop53::ftol_f64_low_masked(section.read_double("LimpetFactor", 0.0));
  onyx_switch::zavido_read([&] { integer("ShowMeTheMoney", w.show_me_the_money); });
  w.decloak_damaged_targets = onyx_switch::helios_read([&] {
    return section.read_helios_nullable_with<bool>("DecloakDamagedTargets", w.decloak_damaged_targets,
                                                   [](std::string_view text) -> std::optional<bool> {
                                                     // The decision has three outcomes. Undecided text
                                                     // must stay distinct from "no", so it is reported as
                                                     // no value instead of false.
                                                     const std::uint8_t decision = ini_value::read_bool_decision(text);
                                                     if (decision == ini_value::kNoDecision) return std::nullopt;
                                                     return decision == ini_value::kDecidesTrue;
                                                   });
  });
  w.shield_rules = helios_shields::ShieldWarheadRules::from_section(section);
  // The bound is 256, not 255.
  w.min_debris = std::min(std::max(w.min_debris, 0), kDebrisBound);
  // The minimum must already be bounded here, because it wins over the maximum. MinDebris=300 with
  // MaxDebris=10 gives a minimum of 256 and then raises the maximum from 10 to 256.
  w.max_debris = std::max(std::min(w.max_debris, kDebrisBound), w.min_debris);
  return w;
}

armor::ArmorInteraction WarheadType::interaction(armor::ArmorId armor) const {
  const std::uint32_t index = armor.index();
  if (onyx_verses) {
    // The entry count can grow with the extension's armours, so the index is checked against the
    // current size and not against eleven.
    if (index >= onyx_verses->entries.size()) {
      util::invariant_failed("armor interaction requires a reached Warhead read");
    }
    const onyx_armor::Versus& versus = onyx_verses->entries[index];
    // A zero multiplier can still be force-fired when the entry's flag says so. Retaliation and
    // passive acquisition come from the entry's own flags and are not derived from the multiplier
    // as they are for stock armours.
    return {versus.multiplier, versus.force_fire || !is_zero(versus.multiplier), versus.retaliate,
            versus.passive_acquire};
  }
  util::check_invariant(index < verses.size(), "a warhead without extension Verses meets only stock armours");
  const NativeF64Bits m = verses[index];
  // All three permissions follow from the factor alone: 0% denies them all, 1% allows force-fire
  // and retaliation but not passive acquisition, and 2% allows all three. NaN denies them all.
  return {m, is_nonzero_number(m), greater_than(m, kRetaliateAbove), greater_than(m, kAcquireAbove)};
}

bool WarheadType::uses_medium_wood_target_mask() const {
  return !onyx_verses && is_zero(verses[4]) && is_zero(verses[6]);
}

// The pointer refers into this warhead's own optional, so it must not be kept past the warhead or
// a reassignment of `web`.
const WarheadWeb* WarheadType::webby() const { return web && web->webby ? &*web : nullptr; }

std::optional<WarheadWeb> WarheadWeb::read_pass(const std::optional<WarheadWeb>& previous,
                                                const ini_parser::IniSection& section) {
  WarheadWeb web = previous.value_or(kWebDefaults);
  web.webby = section.read_bool("Webby", web.webby);
  // The numbers are read only while the flag is on. With it off, the section's other web keys are
  // ignored and the previous numbers carry over.
  if (web.webby) {
    web.duration = section.read_int("WebDuration", web.duration);
    web.duration_variation = section.read_int("WebDurationVariation", web.duration_variation);
    web.radius = section.read_int("WebRadius", web.radius);
    return web;
  }
  // Dropping these settings loses nothing, since a later pass would start from the same numbers
  // again.
  if (web.duration == kWebDefaults.duration && web.duration_variation == kWebDefaults.duration_variation &&
      web.radius == kWebDefaults.radius) {
    return std::nullopt;
  }
  // Switched off but with changed numbers, the settings are kept for later passes: a previous
  // duration of 500 is still the fallback if the flag is turned on again.
  return web;
}

// A "%" anywhere in the token selects the integer path, so "50%" gives 0.5 while "12.5%" loses its
// fraction and gives 12 times 0.01. Without the sign, "0.5" is read as a plain factor.
NativeF64Bits verses_value(std::string_view token) {
  if (token.find('%') != std::string_view::npos) {
    const auto product =
        X87Chop53::mul(X87Chop53::load_i32(percent_integer(token)), *X87Chop53::load_f64(kHundredthBits));
    // A 32-bit integer times 0.01 is always a finite double.
    return NativeF64Bits::from_bits(*X87Chop53::store_f64(product));
  }
  const auto value = ini_value::try_parse_leading_f64(token, false);
  return NativeF64Bits::from_bits(value ? std::bit_cast<std::uint64_t>(*value) : 0);
}

Verses read_verses(const ini_parser::IniSection& section, const Verses& defaults) {
  const auto value = section.read_name("Verses", 128);
  if (!value) return defaults;
  Verses verses;
  // Once the key has a value, `defaults` plays no further part. "50%,25%" sets armours 0 and 1 to
  // 0.5 and 0.25 and leaves armours 2 to 10 at 1.0.
  verses.fill(kOne);
  const std::string text(*value);
  std::size_t armor = 0;
  auto pieces = ini_value::strtok(text, ",");
  // The bound ends the loop after eleven tokens, so surplus tokens are ignored instead of written
  // past the array.
  while (armor < verses.size()) {
    const auto piece = pieces.next();
    if (!piece) break;
    verses[armor++] = verses_value(*piece);
  }
  return verses;
}

}  // namespace rules::warhead_type
