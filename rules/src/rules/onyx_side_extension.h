/*
 * Holds one side's extension settings as plain data, together with the visitor that walks them and
 * the comparison over them. Most fields are optional, so a reader of the struct can tell a setting
 * that is absent from one that was given. Two functions supply the settings for added sides: one
 * returns a separate copy, the other a reference to a single object that lives until the process
 * ends.
 */
#pragma once

// What the Onyx keys of one side's section say about that side.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_side_extension {

// The default has every optional field absent, colour and sidebar indices 0,
// EVA voice -1, no Zudo file names and tooltip colour 0, 0, 0.
struct OnyxSideExtension {
  // Nested optionals have three states: outer empty means absent, outer set with an empty inner
  // means present but naming nothing, and both set gives a name. Test the outer one before looking
  // at the inner, since has_value() on the field alone does not prove there is a name.
  std::optional<std::optional<std::string>> default_disguise;
  std::optional<std::optional<std::string>> crew;
  std::optional<std::optional<std::string>> engineer;
  std::optional<std::optional<std::string>> technician;
  // A stored 0 is a present value and differs from an absent one, so test presence and not the
  // number.
  std::optional<std::int32_t> survivor_divisor;
  // An empty list that is present is likewise not the same as no list.
  std::optional<std::vector<std::string>> base_defenses;
  std::optional<std::vector<std::int32_t>> base_defense_counts;
  std::optional<std::vector<std::string>> paradrop_types;
  std::optional<std::vector<std::int32_t>> paradrop_num;
  std::optional<std::optional<std::string>> paradrop_aircraft;
  std::optional<std::optional<std::string>> parachute_anim;
  // The braces zero the three bytes; without them a default-initialised object would hold
  // indeterminate values here.
  std::array<std::uint8_t, 3> tooltip_color{};
  // This field and the next three are plain values, so nothing records whether they were given or
  // still hold their defaults.
  std::int32_t message_text_color_index = 0;
  std::int32_t sidebar_mix_file_index = 0;
  bool sidebar_zudo_file_names = false;
  std::int32_t eva_voice_index = -1;
  std::optional<std::optional<std::string>> hunter_seeker;
  std::optional<std::string> campaign_score_background;
  std::optional<std::string> campaign_score_transition;
  std::optional<std::string> campaign_score_animation;
  std::optional<std::string> campaign_score_palette;
  std::optional<std::string> multiplayer_score_background;
  std::optional<std::string> multiplayer_score_bars;
  std::optional<std::string> multiplayer_score_palette;
  std::optional<std::string> campaign_score_under_par_theme;
  std::optional<std::string> campaign_score_over_par_theme;
  std::optional<std::string> multiplayer_score_win_theme;
  std::optional<std::string> multiplayer_score_lose_theme;
  std::optional<std::string> graphical_text_image;
  std::optional<std::string> graphical_text_palette;
  std::optional<std::string> dialog_background_image;
  std::optional<std::string> dialog_background_palette;

  static constexpr std::string_view kSavedName = "OnyxSideExtension";
  template <class V>
  void fields(V& v) {
    // Visits the members in declaration order, each under its own name. A new member has to be
    // added here as well: otherwise visitors pass over it while the defaulted comparison below
    // still counts it.
    v.field("default_disguise", default_disguise);
    v.field("crew", crew);
    v.field("engineer", engineer);
    v.field("technician", technician);
    v.field("survivor_divisor", survivor_divisor);
    v.field("base_defenses", base_defenses);
    v.field("base_defense_counts", base_defense_counts);
    v.field("paradrop_types", paradrop_types);
    v.field("paradrop_num", paradrop_num);
    v.field("paradrop_aircraft", paradrop_aircraft);
    v.field("parachute_anim", parachute_anim);
    v.field("tooltip_color", tooltip_color);
    v.field("message_text_color_index", message_text_color_index);
    v.field("sidebar_mix_file_index", sidebar_mix_file_index);
    v.field("sidebar_zudo_file_names", sidebar_zudo_file_names);
    v.field("eva_voice_index", eva_voice_index);
    v.field("hunter_seeker", hunter_seeker);
    v.field("campaign_score_background", campaign_score_background);
    v.field("campaign_score_transition", campaign_score_transition);
    v.field("campaign_score_animation", campaign_score_animation);
    v.field("campaign_score_palette", campaign_score_palette);
    v.field("multiplayer_score_background", multiplayer_score_background);
    v.field("multiplayer_score_bars", multiplayer_score_bars);
    v.field("multiplayer_score_palette", multiplayer_score_palette);
    v.field("campaign_score_under_par_theme", campaign_score_under_par_theme);
    v.field("campaign_score_over_par_theme", campaign_score_over_par_theme);
    v.field("multiplayer_score_win_theme", multiplayer_score_win_theme);
    v.field("multiplayer_score_lose_theme", multiplayer_score_lose_theme);
    v.field("graphical_text_image", graphical_text_image);
    v.field("graphical_text_palette", graphical_text_palette);
    v.field("dialog_background_image", dialog_background_image);
    v.field("dialog_background_palette", dialog_background_palette);
  }
  // Compares presence as well as content, so an absent field is unequal to one that is present but
  // empty.
  friend bool operator==(const OnyxSideExtension&, const OnyxSideExtension&) = default;
};

// The settings of an added side (number 3 and above) without a record of
// its own.
OnyxSideExtension extra_side_defaults();
// One process-wide extra-side default, made on first use and shared
// read-only afterwards.
const OnyxSideExtension& extra_side_defaults_shared();

}  // namespace rules::onyx_side_extension
