/*
 * Carries the extension's global rule values through successive rules passes. Each reader hands
 * the stored value to the INI call as its fallback, so a key that a pass doesn't give keeps what
 * an earlier pass left. OnyxGlobalControls::read_pass handles the build-limit list and the phase;
 * its read_before_type_data then fans out to the area records. Values that depend on the type
 * families arrive already resolved in the read_after_type_data methods and the drop pod reader,
 * which only store them. A local OnyxReads object keeps the Onyx read scope open until its
 * function or block ends.
 */
#include "rules/native_processing/onyx_rules_ext.h"

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace rules::native_processing::onyx_rules_ext {

using ini_parser::IniFile;
using ini_parser::IniSection;
using util::native_x87::NativeF64Bits;

void BountyGlobalRules::read_before_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  if (const IniSection* audio_visual = pass.section("AudioVisual")) {
    display_delay = audio_visual->read_onyx_double_bits("DisplayCreditsDelay", display_delay);
  }
}
// An absent `resolved` keeps the stored enablers, while a present but empty list clears them. The
// list is stored even when the pass has no [AudioVisual] section.
void BountyGlobalRules::read_after_type_data(const IniFile& pass,
                                             const std::optional<std::vector<std::string>>& resolved) {
  onyx_switch::OnyxReads onyx;
  if (resolved) enablers = *resolved;
  if (const IniSection* audio_visual = pass.section("AudioVisual")) {
    display = audio_visual->read_onyx_bool("BountyDisplay", display);
  }
}
void CloakPowerGlobalRules::read_before_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  const IniSection* audio_visual = pass.section("AudioVisual");
  if (!audio_visual) return;
  // The order must match the indices that deactivate_dim() takes: 0 powered, 1 EMP, 2 operator.
  constexpr std::array<std::string_view, 3> kDimKeys = {"DeactivateDimPowered", "DeactivateDimEMP",
                                                        "DeactivateDimOperator"};
  for (std::size_t i = 0; i < kDimKeys.size(); ++i) {
    deactivate_dim_[i] = audio_visual->read_onyx_double_bits(kDimKeys[i], deactivate_dim_[i]);
  }
  speak_delay[0] = audio_visual->read_onyx_double_bits("StealthSpeakDelay", speak_delay[0]);
  speak_delay[1] = audio_visual->read_onyx_double_bits("SubterraneanSpeakDelay", speak_delay[1]);
}
void CloakPowerGlobalRules::read_after_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  if (const IniSection* general = pass.section("General")) {
    // The field stays unset until a height is read, which lets cloak_height() tell "never given"
    // from a given number and return the caller's fallback.
    cloak_height_ = general->read_onyx_nullable_int("CloakHeight", cloak_height_);
  }
}
void WarheadGlobalRules::read_before_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  if (const IniSection* general = pass.section("General")) {
    damage_air_consider_bridges = general->read_onyx_bool("DamageAirConsiderBridges", damage_air_consider_bridges);
  }
  // Tested apart from [General], so a pass holding only one of the two sections still updates that
  // section's key.
  if (const IniSection* audio_visual = pass.section("AudioVisual")) {
    iron_curtain_flash = audio_visual->read_onyx_bool("IronCurtainFlash", iron_curtain_flash);
  }
}
void VeterancyGlobalRules::read_before_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  if (const IniSection* audio_visual = pass.section("AudioVisual")) {
    // The field is a signed 32-bit integer, so the cast pair changes nothing: -1 passes through
    // 4294967295 and is stored as -1 again.
    veteran_flash_timer_ = static_cast<std::uint32_t>(
        audio_visual->read_onyx_int("VeteranFlashTimer", static_cast<std::int32_t>(veteran_flash_timer_)));
  }
}
namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

constexpr NativeF64Bits kEighthPi = NativeF64Bits::from_bits(0x3FD921FB54442D18ull);
constexpr NativeF64Bits kQuarterPi = NativeF64Bits::from_bits(0x3FE921FB54442D18ull);
constexpr NativeF64Bits kThreeEighthsPi = NativeF64Bits::from_bits(0x3FF2D97C7F3321D2ull);

// Compares through the masked x87 routines instead of the host's own floating-point operators. An
// ordering that is neither greater nor equal gives false, so unordered operands don't count as
// reaching the bound.
bool at_least(NativeF64Bits value, NativeF64Bits bound) {
  const MaskedX87Ordering order =
      MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(value.bits()), MaskedX87Chop53::load_f64(bound.bits()));
  return order == MaskedX87Ordering::Greater || order == MaskedX87Ordering::Equal;
}
bool at_most(NativeF64Bits value, NativeF64Bits bound) {
  const MaskedX87Ordering order =
      MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(value.bits()), MaskedX87Chop53::load_f64(bound.bits()));
  return order == MaskedX87Ordering::Less || order == MaskedX87Ordering::Equal;
}

// A boolean by its first character: 1, T, Y on; 0, F, N off; else nothing.
std::optional<bool> piece_bool(std::string_view piece) {
  // An empty piece has no front(), so it is mapped to '\0' and falls to the default. Only the
  // first character counts: "10" and "yellow" are on, "off" and "on" give nothing.
  switch (piece.empty() ? '\0' : piece.front()) {
    case '1':
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return true;
    case '0':
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return false;
    default:
      return std::nullopt;
  }
}

}  // namespace

// The drop pod record's own limits hold over any wider range given for the
// key elsewhere: pi/8 or less becomes pi/4.
NativeF64Bits DropPodLocomotorRules::clamp_angle(NativeF64Bits angle) {
  // In radians the limits are about 0.393 and 1.178. An angle of 1.5 becomes 1.178, 0.5 stays, and
  // 0.3 jumps to 0.785, so a smaller input can give a larger result. Clamping a result again
  // leaves it unchanged, which matters because the stored angle is clamped anew on later reads.
  if (at_least(angle, kThreeEighthsPi)) angle = kThreeEighthsPi;
  if (at_most(angle, kEighthPi)) angle = kQuarterPi;
  return angle;
}

void OnyxDropPodGlobalRules::read_pass(
    const IniSection* general, const std::optional<std::optional<std::string>>& resolved_trailer,
    const std::optional<std::vector<superweapon_type::TechnoTypeReference>>& resolved_types) {
  // The outer optional says whether the key was given, the inner one whether it named anything. A
  // given "none" therefore replaces an earlier trailer, while a key not given keeps it.
  if (resolved_trailer) trailer = resolved_trailer;
  if (resolved_types) types = *resolved_types;
  // Comes after the two stores above, so resolved references are kept even without a section; only
  // the two counts need it.
  if (!general) return;
  onyx_switch::OnyxReads onyx;
  minimum = general->read_onyx_int("DropPodMinimum", minimum);
  maximum = general->read_onyx_int("DropPodMaximum", maximum);
}

// --- General rules -----------------------------------------------------------

void OnyxGeneralRules::read_before_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  // A missing section reads as an empty one, so the calls below need no null test and return the
  // current values.
  const IniSection& general = pass.section_or_empty("General");
  can_make_stuff_up = general.read_onyx_bool("CanMakeStuffUp", can_make_stuff_up);
  enemy_insignia = general.read_onyx_bool("EnemyInsignia", enemy_insignia);
  team_retaliate = general.read_onyx_bool("TeamRetaliate", team_retaliate);
  message_silos_needed = general.read_onyx_csf_label("Message.SilosNeeded", message_silos_needed);
  disk_laser_anim_enabled =
      pass.section_or_empty("AudioVisual").read_onyx_bool("DiskLaserAnimEnabled", disk_laser_anim_enabled);
  units_unsellable = general.read_onyx_bool("UnitsUnsellable", units_unsellable);
  start_in_multiplayer_unit_cost =
      general.read_onyx_nullable_int("StartInMultiplayerUnitCost", start_in_multiplayer_unit_cost);
  ai_friendly_distance_ = general.read_onyx_nullable_int("AIFriendlyDistance", ai_friendly_distance_);
}

void OnyxGeneralRules::read_after_type_data(const IniFile& pass, const ElectrocutionAnim& electrocuted) {
  // Absent keeps the animation of an earlier pass, None removes it, and Name replaces it.
  switch (electrocuted.kind) {
    case ElectrocutionAnim::Kind::Absent:
      break;
    case ElectrocutionAnim::Kind::None:
      infantry_electrocuted.reset();
      break;
    case ElectrocutionAnim::Kind::Name:
      infantry_electrocuted = electrocuted.name;
      break;
  }
  const IniSection& general = pass.section_or_empty("General");
  enemy_wrench = general.read_onyx_bool("EnemyWrench", enemy_wrench);
  constexpr std::array<std::string_view, 5> kHunterSeekerKeys = {
      "HunterSeekerDetonateProximity", "HunterSeekerDescendProximity", "HunterSeekerAscentSpeed",
      "HunterSeekerDescentSpeed", "HunterSeekerEmergeSpeed"};
  // Suspends Onyx reading around the plain read_int calls, so these five values parse the retail
  // way even if a caller has an Onyx scope open. The key order fixes the meaning of each
  // hunter_seeker element.
  onyx_switch::not_onyx_read([&] {
    for (std::size_t i = 0; i < kHunterSeekerKeys.size(); ++i) {
      hunter_seeker[i] = general.read_int(kHunterSeekerKeys[i], hunter_seeker[i]);
    }
  });
}

// --- Global controls ---------------------------------------------------------

void OnyxGlobalControls::read_pass(const IniFile& pass) {
  // Phase 2 is let through, so later passes can override earlier ones; a value outside 0 to 2
  // leaves the whole record untouched here.
  if (phase < 0 || phase > 2) return;
  if (phase == 0) phase = 1;
  onyx_switch::OnyxReads onyx;
  if (const auto value = pass.section_or_empty("GlobalControls").read_name("AllowBypassBuildLimit", 2048)) {
    const std::string text(*value);
    auto pieces = ini_value::strtok(text, ",");
    // The first piece is the hardest difficulty.
    for (std::size_t element = 3; element-- > 0;) {
      std::optional<std::string_view> piece;
      // Skips blank pieces without using up a difficulty: "yes, ,no" sets element 2 to true and
      // element 1 to false, then runs out and leaves element 0 as it was.
      while (auto next = pieces.next()) {
        const std::string_view trimmed = ini_value::strtrim_ascii(*next);
        if (!trimmed.empty()) {
          piece = trimmed;
          break;
        }
      }
      if (!piece) break;
      const std::optional<bool> allowed = piece_bool(*piece);
      // An unreadable piece ends the list instead of being skipped: "yes,maybe,no" sets element 2
      // alone. Elements already set keep their new values.
      if (!allowed) break;
      allow_bypass_build_limit[element] = *allowed;
    }
  }
  // Reached whether or not the key was present or fully readable.
  phase = 2;
}

void OnyxGlobalControls::read_before_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  const IniSection& section = pass.section_or_empty("General");
  type_select_use_deploy = section.read_onyx_bool("TypeSelectUseDeploy", type_select_use_deploy);
  chrono_infantry_crush = section.read_onyx_bool("ChronoInfantryCrush", chrono_infantry_crush);
  repair_stop_on_insufficient_funds =
      section.read_onyx_bool("RepairStopOnInsufficientFunds", repair_stop_on_insufficient_funds);
  random_crate_money = pass.section_or_empty("CrateRules").read_onyx_int("RandomCrateMoney", random_crate_money);
  bounty.read_before_type_data(pass);
  cloak_power.read_before_type_data(pass);
  warhead.read_before_type_data(pass);
  veterancy.read_before_type_data(pass);
  techno_combat.read_before_type_data(pass);
  building.read_before_type_data(pass);
  general.read_before_type_data(pass);
  if (auto name = pass.section_or_empty("CombatDamage").read_name("EMPAIRecoverMission", 2048)) {
    // An unknown name maps to None and keeps the earlier mission, so this key can replace a stored
    // mission but not clear it.
    if (const auto mission = mission_data::from_map_name(*name); mission != mission_data::MissionType::None) {
      emp_ai_recover_mission = mission;
    }
  }
}

// Opens no Onyx scope of its own, so the plain read follows whatever mode the caller has set; the
// drop pod flight reader below does the same.
void OnyxGlobalControls::read_tree_flammability(const IniSection& section) {
  forest_fire.tree_flammability = section.read_double_bits("TreeFlammability", forest_fire.tree_flammability);
}

void OnyxGlobalControls::read_drop_pod_flight(const IniSection& section) {
  drop_pod.locomotor.height = section.read_int("DropPodHeight", drop_pod.locomotor.height);
  drop_pod.locomotor.speed = section.read_int("DropPodSpeed", drop_pod.locomotor.speed);
  // The clamp also applies to the fallback: the initial pi/2 (about 1.571) becomes 3 pi/8 (about
  // 1.178) on the first call, even without the key.
  drop_pod.locomotor.angle =
      DropPodLocomotorRules::clamp_angle(section.read_double_bits("DropPodAngle", drop_pod.locomotor.angle));
}

}  // namespace rules::native_processing::onyx_rules_ext
