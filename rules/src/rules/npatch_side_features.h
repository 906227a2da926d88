#pragma once

// Whether the NPatch side features apply: the extra side and country keys of
// [General], decided before any rules pass runs.

#include <span>

#include "rules/ini_parser.h"
#include "util/extension_setting.h"

namespace rules::npatch_side_features {

struct NpatchSideFeatures {
  // The file's [General] holds "OverlayWalls", "PlayableCountries",
  // "SideGateOne" or "SideGateTwo" (tested in this order); the first one
  // found is noted to the key recorder.
  static bool read(const ini_parser::IniFile& ini);

  // On: yes; Off: no. Auto: [General] NPatch= of the last layer that gives
  // it, else whether some layer, tested in order, satisfies `read`; no
  // layers: no.
  static bool applies(util::extension_setting::ExtensionSetting setting,
                      std::span<const ini_parser::IniFile* const> layers);
};

}  // namespace rules::npatch_side_features
