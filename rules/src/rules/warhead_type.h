#pragma once

// Warhead types: how a hit spreads and what it does to each armour, its
// special effects, and the web settings of the rules passes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/airstrike_targets.h"
#include "rules/armor.h"
#include "rules/helios_shields.h"
#include "rules/ini_parser.h"
#include "rules/locomotor_type.h"
#include "rules/onyx_armor.h"
#include "rules/onyx_warhead.h"
#include "rules/ruleset/handles.h"
#include "util/native_x87.h"

namespace rules::warhead_type {

struct WarheadWeb {
  bool webby = false;
  std::int32_t duration = 0;
  std::int32_t duration_variation = 0;
  std::int32_t radius = 0;

  static constexpr std::string_view kSavedName = "WarheadWeb";
  template <class V>
  void fields(V& v) {
    v.field("webby", webby);
    v.field("duration", duration);
    v.field("duration_variation", duration_variation);
    v.field("radius", radius);
  }
  friend bool operator==(const WarheadWeb&, const WarheadWeb&) = default;

  // One pass's web keys over the previous settings (300, 25, 2 when there
  // are none); settings equal to those defaults with the flag off are none.
  static std::optional<WarheadWeb> read_pass(const std::optional<WarheadWeb>& previous,
                                             const ini_parser::IniSection& section);
};

using Verses = std::array<util::native_x87::NativeF64Bits, 11>;

// One Verses token: a percentage when it holds "%" (its integer part times
// 0.01 in the x87 emulation), else its leading number, else 0.0.
util::native_x87::NativeF64Bits verses_value(std::string_view token);
// `Verses` of the section: the first eleven tokens set armours 0 to 10 in
// order, the others stay 1.0; a key that gives nothing keeps `defaults`.
Verses read_verses(const ini_parser::IniSection& section, const Verses& defaults);

struct WarheadType {
  using F64 = util::native_x87::NativeF64Bits;
  static constexpr F64 kOne = F64::from_bits(0x3FF0000000000000ull);

  std::string name;

  // Read from the warhead's section, in read order.
  Verses verses = [] {
    Verses one;
    one.fill(kOne);
    return one;
  }();
  // The extension's Verses, only when rules are read the Onyx way: eleven
  // entries to start with, filled and extended by the extension's armours.
  std::optional<onyx_armor::OnyxWarheadVerses> onyx_verses;
  F64 cell_spread;  // a double of a 32-bit float's value
  util::native_x87::NativeF32Bits cell_inset;
  F64 percent_at_max = kOne;     // a double of a 32-bit float's value
  F64 delay_kill_at_max = kOne;  // a double of a 32-bit float's value
  std::vector<std::int32_t> debris_maximums;
  std::int32_t max_debris = 0;  // at most 256, at least min_debris
  std::int32_t min_debris = 0;  // 0 to 256
  bool causes_delay_kill = false;
  std::int32_t delay_kill_frames = 5;
  bool wall = false;
  bool wood = false;
  bool fire = false;
  bool penetrates_bunker = false;
  bool affects_allies = true;
  std::optional<bool> affects_owner;
  bool affects_enemies = true;
  bool affects_neutral = true;
  bool psychic_damage = false;
  std::int32_t inf_death = 0;
  F64 deform;
  std::int32_t deform_threshhold = 0;
  std::int32_t deform_depth = 1;
  std::int32_t deform_radius = 0;
  bool bullets = false;
  bool veinhole = false;
  std::int32_t shake_xlo = 0;
  std::int32_t shake_xhi = 0;
  std::int32_t shake_ylo = 0;
  std::int32_t shake_yhi = 0;
  bool rocker = false;
  bool direct_rocker = false;
  bool tiberium = false;
  bool bright = false;
  bool cl_disable_red = false;
  bool cl_disable_green = false;
  bool cl_disable_blue = false;
  F64 combat_light_size;
  F64 prone_damage = kOne;
  bool wall_absolute_destroyer = false;
  bool temporal = false;
  bool is_locomotor = false;
  locomotor_type::LocomotorKind locomotor = locomotor_type::LocomotorKind::Teleport;
  bool parasite = false;
  bool psychedelic = false;
  bool ivan_bomb = false;
  bool mind_control = false;
  bool poison = false;
  bool airstrike = false;
  airstrike_targets::AirstrikeTargets airstrike_targets;  // buildings
  helios_shields::ShieldWarheadRules shield_rules;        // read for every warhead
  bool radiation = false;
  bool culling = false;
  std::int32_t paralyzes = 0;
  bool sonic = false;
  bool makes_disguise = false;
  bool electric_assault = false;
  bool bomb_disarm = false;
  bool nuke_maker = false;
  std::int32_t limpet_factor = 0;
  std::int32_t show_me_the_money = 0;
  std::optional<bool> decloak_damaged_targets;

  // Laid over from the warhead's processed animation read state.
  bool conventional = false;
  bool em_effect = false;
  bool sparky = false;
  std::vector<std::string> anim_list;
  std::vector<std::string> debris_types;
  std::optional<WarheadWeb> web;
  std::optional<std::string> particle;  // from the processed warhead
  // The handles the rule set resolved from `debris_types`, stamped with its
  // serial.
  ruleset::ResolvedDebris resolved_debris;

  // The extension's combat settings, filled by its own reading.
  std::optional<onyx_warhead::OnyxWarheadRules> onyx_combat_rules;

  friend bool operator==(const WarheadType&, const WarheadType&) = default;

  // The warhead's keys in the retail order with the retail defaults; nothing
  // fails.
  static WarheadType from_ini_section(std::string_view name, const ini_parser::IniSection& section);

  // The warhead against one armour. Without the extension's Verses the index
  // is a stock one (0 to 10); with them, one below their count.
  armor::ArmorInteraction interaction(armor::ArmorId armor) const;
  // Without the extension's Verses: both the medium and the wood factor are
  // 0; with them, never.
  bool uses_medium_wood_target_mask() const;
  // The web settings when present with their flag on.
  const WarheadWeb* webby() const;
  const onyx_warhead::OnyxWarheadRules* onyx_combat() const {
    return onyx_combat_rules ? &*onyx_combat_rules : nullptr;
  }
};

}  // namespace rules::warhead_type
