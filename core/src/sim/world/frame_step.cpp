/*
 * Turns a frame stage into its printable name by indexing a table with the enum value.
 */
#include "sim/world/frame_step.h"

namespace sim::world::frame_step {

std::string_view debug_name(FrameStep step) {
  // Entries must keep the enum's order, late stages included: LogicVector is 14 and reads entry
  // 14.
  static constexpr std::array<std::string_view, 25> kNames = {
      "SessionCommands", "AdmitCommands", "Triggers",    "Shroud",    "Lighting",   "IceGrowth",
      "OreGrowth",       "IceSolidify",   "BombList",    "Kamikaze",  "TeamScript", "DiskLasers",
      "LightningStorm",  "Radiation",     "LogicVector", "Wakes",     "Vision",     "TerrainNavigation",
      "LocalAnims",      "IonBlasts",     "CrateRegen",  "Factories", "Houses",     "FrameCommit",
      "PendingDelete"};
  // Requires a declared enumerator, 0 to 24.
  return kNames[static_cast<std::size_t>(step)];
}

}  // namespace sim::world::frame_step
