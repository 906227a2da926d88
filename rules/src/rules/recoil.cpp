/*
 * Applies one pass of recoil keys over the current settings, running one prefix-driven reader for
 * the turret and then the barrel.
 */
#include "rules/recoil.h"

#include <algorithm>
#include <string>

#include "rules/ini_parser.h"

namespace rules::recoil {

namespace {

// Reads the four keys of one control; the frame counts are at least 1.
void read_control(RecoilControl& control, const ini_parser::IniSection& section, std::string_view prefix) {
  const std::string p(prefix);
  control.travel = section.read_int(p + "Travel", control.travel);
  // Even a pass without the key lifts the initial 0 to 1; travel has no such bound.
  control.compress_frames = std::max(section.read_int(p + "CompressFrames", control.compress_frames), 1);
  control.hold_frames = std::max(section.read_int(p + "HoldFrames", control.hold_frames), 1);
  control.recover_frames = std::max(section.read_int(p + "RecoverFrames", control.recover_frames), 1);
}

}  // namespace

void RecoilConfig::apply_pass(const ini_parser::IniSection& section) {
  enabled = section.read_bool("TurretRecoil", enabled);
  read_control(turret, section, "Turret");
  // Discards the barrel's earlier values: with TurretTravel=8 and no BarrelTravel, a barrel at 3
  // becomes 8.
  barrel = turret;
  read_control(barrel, section, "Barrel");
}

}  // namespace rules::recoil
