#pragma once

// The behaviour, display, sound and detection keys of a techno type:
// self-healing kind, the health bar and digital display settings, sound and
// voice names, targeting and selection flags, cursors, disguise, water and
// naval flags, spotlight, particles and debris, guard behaviour and
// cloaking.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/helios_auto_death.h"
#include "rules/helios_passenger_deletion.h"
#include "rules/ini_value.h"
#include "rules/object_type/category.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::object_type {

enum class SelfHealGainType : std::uint8_t { NoHeal = 0, Infantry = 1, Units = 2 };

struct ObjectBehaviourKeys {
  using Coord3 = std::array<std::int32_t, 3>;

  std::optional<SelfHealGainType> self_heal_gain_type;

  // Health bar and display.
  std::optional<std::string> shield_type;
  std::vector<std::string> digital_display_types;
  bool health_bar_permanent = false;
  bool health_bar_hide = false;
  bool health_bar_hide_pips = false;
  bool health_bar_permanent_pip_scale = false;
  bool digital_display_disable = false;
  // None: the type deletes no passengers.
  std::optional<helios_passenger_deletion::PassengerDeletionSettings> passenger_deletion;
  helios_auto_death::AutoDeathTypeSettings auto_death;
  std::optional<bool> digital_display_health_fake_at_disguise;

  // Flight colours and sounds.
  std::optional<std::int32_t> laser_target_color;
  std::optional<ini_value::Rgb> airstrike_line_color;
  std::optional<std::string> aux_sound1;
  std::optional<std::string> aux_sound2;

  // Sounds and voices.
  std::vector<std::string> voice_die;
  std::vector<std::string> die_sound;
  std::optional<std::string> crashing_sound;
  std::optional<std::string> voice_crashing;
  std::optional<std::string> impact_water_sound;
  std::optional<std::string> impact_land_sound;
  std::optional<std::string> deploy_sound;
  std::optional<std::string> undeploy_sound;
  std::optional<std::string> packup_sound;
  std::optional<std::string> enter_transport_sound;
  std::optional<std::string> leave_transport_sound;
  std::optional<std::string> chrono_in_sound;
  std::optional<std::string> chrono_out_sound;

  // Behaviour, cursors, disguise, selection and water.
  std::int32_t naval_targeting = 0;
  std::int32_t land_targeting = 0;
  bool underwater = false;
  bool parasiteable = true;
  std::int32_t suppression_threshold = 0;
  bool reselect_if_limboed = false;
  bool rejoin_team_if_limboed = false;
  bool unnatural = false;
  bool natural = false;
  bool pushy = false;
  bool berserk_friendly = false;
  bool mobile_fire = true;
  bool hunter_seeker = false;
  bool non_vehicle = false;            // vehicles only
  bool emp_pulse_cannon = false;       // buildings only
  bool has_stupid_guard_mode = false;  // buildings only, where it defaults to true
  bool tick_tank = false;              // buildings only
  bool artillary = false;              // buildings only
  bool jump_jet_turn = false;          // infantry only
  bool has_turret_tooltips = false;
  bool drainable = false;
  std::int32_t produce_cash_startup = 0;
  std::int32_t produce_cash_amount = 0;
  std::int32_t produce_cash_delay = 0;
  bool overpowerable = false;
  bool attack_friendlies = false;
  bool attack_cursor_on_friendlies = false;
  bool sabotage_cursor = false;
  bool c4 = false;  // not infantry, which take it from the infiltration record
  bool can_c4 = false;
  std::optional<bool> allow_airstrike;
  bool eligible_for_delay_kill = false;
  bool invisible = false;
  bool legal_target = true;
  bool invisible_in_game = false;
  bool place_anywhere = false;
  std::optional<std::string> to_tile;
  bool unit_repair = false;
  bool unit_reload = false;
  bool bunker = false;
  bool helipad = false;
  std::int32_t number_of_docks = 1;
  bool toggle_power = false;
  std::int32_t infantry_gain_self_heal = 0;
  std::int32_t units_gain_self_heal = 0;
  bool powered = false;
  bool powered_special = false;
  bool can_disguise = false;
  bool perma_disguise = false;
  bool detect_disguise = false;
  bool disguise_when_still = false;
  bool wall = false;
  bool unsellable = false;
  bool click_repairable = true;
  bool selectable = true;
  bool is_selectable_combatant = false;
  bool reveal_to_all = false;
  bool water_bound = false;  // defaults to true when SpeedType names Float
  bool naval = false;
  std::int32_t number_impassable_rows = -1;

  // Spotlight, particles, debris, guarding and cloaking.
  bool has_spotlight = false;
  Coord3 natural_particle_location{};
  std::vector<std::int32_t> debris_maximums;
  bool close_range = false;
  bool stupid_hunt = false;
  bool default_to_guard_area = false;
  bool cyborg = false;
  bool is_web_immune = false;  // infantry only
  bool use_own_name = false;   // infantry only
  bool no_shadow = false;
  bool cloakable = false;
  std::int32_t cloaking_speed = 7;
  bool cloak_stop = false;
  std::uint8_t cloak_radius_in_cells = 20;  // the low 8 bits
  bool cloak_generator = false;

  static ObjectBehaviourKeys read(std::string_view id, const ini_parser::IniSection& section, ObjectCategory category);

  // NumberOfDocks raised to at least 1 and capped at 256.
  std::int32_t dock_contact_capacity() const;
  // AllowAirstrike when set; otherwise true when CanC4 is set or `flag` is
  // clear.
  bool allows_airstrike(bool flag) const { return allow_airstrike.value_or(can_c4 || !flag); }

  friend bool operator==(const ObjectBehaviourKeys&, const ObjectBehaviourKeys&) = default;
};

}  // namespace rules::object_type
