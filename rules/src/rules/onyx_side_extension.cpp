/*
 * Builds the settings used for an added side that has no record of its own, either as a fresh copy
 * the caller may change or as one shared constant object. Fields not assigned here keep the
 * struct's defaults.
 */
#include "rules/onyx_side_extension.h"

namespace rules::onyx_side_extension {

OnyxSideExtension extra_side_defaults() {
  OnyxSideExtension side;
  // The inner optional is spelled out so that the field is both present and holding a name, as
  // opposed to present and naming nothing.
  side.paradrop_aircraft = std::optional<std::string>("PDPLANE");
  side.tooltip_color = {164, 210, 255};
  side.message_text_color_index = 21;
  side.sidebar_mix_file_index = 1;
  side.eva_voice_index = 0;
  side.campaign_score_background = "SYCRBKMD.SHP";
  side.campaign_score_transition = "SYCRTMD.SHP";
  side.campaign_score_animation = "SYCRAMD.SHP";
  side.campaign_score_palette = "YSCORE.PAL";
  side.multiplayer_score_background = "MPYSCRNL.SHP";
  side.multiplayer_score_bars = "mpyscrnlbar~~.pcx";
  side.multiplayer_score_palette = "MPYSCRN.PAL";
  side.campaign_score_under_par_theme = "SCORE";
  side.campaign_score_over_par_theme = "SCORE";
  side.multiplayer_score_win_theme = "SCORE";
  side.multiplayer_score_lose_theme = "SCORE";
  return side;
}

const OnyxSideExtension& extra_side_defaults_shared() {
  // A function-local static: built once, thread-safe, read-only afterwards.
  static const OnyxSideExtension shared = extra_side_defaults();
  return shared;
}

}  // namespace rules::onyx_side_extension
