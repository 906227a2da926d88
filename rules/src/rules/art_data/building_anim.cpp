/*
 * Turns the animation keys of a building's art section into a list of slot configurations, reads
 * the power flags of those slots, builds turret configurations and feeds configurations to a
 * hasher. One row table maps key names to slot numbers for both the animation reader and the power
 * reader, so the two agree on numbering. An image name found in the section is looked up in the
 * art file for its loop settings, which are copied into the configuration or kept as a damaged or
 * garrisoned variant. The functions share no mutable state and need no order of calls.
 */
#include "rules/art_data/building_anim.h"

#include "rules/ini_parser.h"

namespace rules::art_data {

namespace {

using util::state_hasher::StateHasher;

// Suffix `i` of a row lands in slot first_slot + i, so "ActiveAnimThree" (i = 2) is slot 3 + 2 =
// 5. The sum must stay below kBuildingAnimSlots, because the power table is indexed with it
// unchecked.
struct SlotRow {
  std::string_view base;
  std::uint8_t first_slot;
  std::size_t suffixes;  // 1: the base key alone; 4: "", "Two", "Three", "Four"
  BuildingAnimRole role;
};

constexpr std::array<std::string_view, 4> kSuffixes = {"", "Two", "Three", "Four"};

// The rows after the three power-up rows, in reading order.
constexpr std::array<SlotRow, 8> kRows = {{
    {"ActiveAnim", 3, 4, BuildingAnimRole::Active},
    {"PreProductionAnim", 7, 1, BuildingAnimRole::Other},
    {"ProductionAnim", 8, 1, BuildingAnimRole::Production},
    {"SpecialAnim", 10, 4, BuildingAnimRole::Other},
    {"SuperAnim", 14, 4, BuildingAnimRole::Super},
    {"IdleAnim", 18, 1, BuildingAnimRole::Idle},
    {"LowPower", 19, 1, BuildingAnimRole::Other},
    {"SuperLowPower", 20, 1, BuildingAnimRole::Other},
}};

// Slots 0 to 2 are filled from BuildingPowerUpArt, so kRows starts at 3. It also passes over slot
// 9, which belongs to the turret.
constexpr std::size_t kPowerUpSlots = 3;
constexpr std::size_t kNameBuffer = 16;

std::string read_anim_name(const ini_parser::IniSection& section, const std::string& key) {
  const auto name = section.read_name(key, kNameBuffer);
  return name ? std::string(*name) : std::string();
}

// (900 / rate) frames at 15 a second, in milliseconds; 67 for -1.
std::uint16_t rate_milliseconds(std::int32_t rate) {
  // -1 is also what an absent Rate key reads as. It gives 67, while a rate of 900 goes through the
  // division below and gives 66.
  if (rate == -1) return 67;
  if (rate < 1 || rate > 900) return 0;
  // Integer division drops the remainder: rate 400 gives 2 frames. The check above rules out a
  // zero divisor.
  const std::uint64_t frames = 900u / static_cast<std::uint32_t>(rate);
  // This divides by 15: the factor is 2^32 / 15 rounded up. Rounding up keeps exact results exact:
  // rate 300 gives 3 frames and 3000 / 15 = 200, where a factor rounded down would give 199. The
  // product needs 64 bits; the largest result, 60000 for rate 1, fits in 16.
  return static_cast<std::uint16_t>((frames * 1000u * 286331154u) >> 32);
}

// The main image's loop lies flat in the config, so a loop field added to the variant struct must
// be copied here too or the main image loses it.
void copy_loop(BuildingAnimConfig& config, const BuildingAnimVariantConfig& main) {
  config.image = main.image;
  config.loop_start = main.loop_start;
  config.loop_end = main.loop_end;
  config.loop_count = main.loop_count;
  config.rate = main.rate;
  config.start = main.start;
  config.ping_pong = main.ping_pong;
}

std::optional<BuildingAnimVariantConfig> variant_if_named(const std::string& name, const ini_parser::IniFile& art) {
  if (name.empty()) return std::nullopt;
  return parse_building_anim_variant(name, art);
}

void hash_text(StateHasher& h, std::string_view text) { util::state_hasher::hash_value(h, text); }

void hash_variant(StateHasher& h, const std::optional<BuildingAnimVariantConfig>& variant) {
  // The presence marker lets an absent variant feed different data from a present one that holds
  // only defaults.
  h.write_i64(variant ? 1 : 0);
  if (!variant) return;
  hash_text(h, variant->image);
  h.write_u16(variant->loop_start);
  h.write_u16(variant->loop_end);
  h.write_i32(variant->loop_count);
  h.write_u16(variant->rate);
  h.write_u16(variant->start);
  h.write_u8(variant->ping_pong ? 1 : 0);
}

}  // namespace

BuildingAnimVariantConfig parse_building_anim_variant(std::string_view name, const ini_parser::IniFile& art) {
  const ini_parser::IniSection& s = art.section_or_empty(name);
  BuildingAnimVariantConfig v;
  v.image = std::string(name);
  // Values outside 0 to 65535 wrap in the cast: -1 is kept as 65535.
  v.loop_start = static_cast<std::uint16_t>(s.read_int("LoopStart", 0));
  v.loop_end = static_cast<std::uint16_t>(s.read_int("LoopEnd", 0));
  v.loop_count = s.read_int("LoopCount", 0);
  v.rate = rate_milliseconds(s.read_int("Rate", -1));
  v.start = static_cast<std::uint16_t>(s.read_int("Start", 0));
  v.ping_pong = s.read_bool("PingPong", false);
  return v;
}

BuildingAnimConfig power_up_config(std::uint8_t slot, const building_upgrade::BuildingPowerUpArt& power_up,
                                   const ini_parser::IniFile& art) {
  BuildingAnimConfig config;
  config.slot = slot;
  copy_loop(config, parse_building_anim_variant(power_up.normal_name, art));
  // Unlike the named animations, a power-up without a damaged name does not fall back to the
  // normal one, and `garrisoned` stays unset.
  config.damaged = variant_if_named(power_up.damaged_name, art);
  config.role = BuildingAnimRole::Other;
  config.primary = true;
  config.x = power_up.location[0];
  config.y = power_up.location[1];
  config.z_adjust = power_up.y_sort;
  config.y_sort = power_up.location[2];
  return config;
}

std::vector<BuildingAnimConfig> read_building_anims(const ini_parser::IniSection& section,
                                                    const ini_parser::IniFile& art) {
  std::vector<BuildingAnimConfig> configs;
  for (std::size_t slot = 0; slot < kPowerUpSlots; ++slot) {
    building_upgrade::BuildingPowerUpArt power_up;
    power_up.read_pass(section, slot);
    // Pushed even when no image is named, so the first three entries are slots 0 to 2. Later
    // entries may be skipped, so find an animation by its `slot`, not by its index.
    configs.push_back(power_up_config(static_cast<std::uint8_t>(slot), power_up, art));
  }
  for (const SlotRow& row : kRows) {
    for (std::size_t i = 0; i < row.suffixes; ++i) {
      const std::string key = std::string(row.base) + std::string(kSuffixes[i]);
      const std::string main = read_anim_name(section, key);
      std::string damaged = read_anim_name(section, key + "Damaged");
      std::string garrisoned = read_anim_name(section, key + "Garrisoned");
      // With a main name both variants end up set. With only a damaged name, the entry is still
      // made, with an empty image and no garrisoned variant.
      if (damaged.empty()) damaged = main;
      if (garrisoned.empty()) garrisoned = main;
      if (main.empty() && damaged.empty() && garrisoned.empty()) continue;
      BuildingAnimConfig config;
      config.slot = static_cast<std::uint8_t>(row.first_slot + i);
      config.x = section.read_int(key + "X", 0);
      config.y = section.read_int(key + "Y", 0);
      config.z_adjust = section.read_int(key + "ZAdjust", 0);
      config.y_sort = section.read_int(key + "YSort", 0);
      copy_loop(config, parse_building_anim_variant(main, art));
      config.damaged = variant_if_named(damaged, art);
      config.garrisoned = variant_if_named(garrisoned, art);
      config.role = row.role;
      // This depends on the key, not on what was found: "ActiveAnimTwo" without "ActiveAnim" is
      // still not primary.
      config.primary = i == 0;
      configs.push_back(std::move(config));
    }
  }
  return configs;
}

void read_building_anim_power(const ini_parser::IniSection& section, BuildingAnimPowerTable& flags) {
  for (const SlotRow& row : kRows) {
    // Pre-production and production slots keep their defaults.
    if (row.first_slot == 7 || row.first_slot == 8) continue;
    for (std::size_t i = 0; i < row.suffixes; ++i) {
      const std::string key = std::string(row.base) + std::string(kSuffixes[i]);
      BuildingAnimPowerFlags& f = flags[row.first_slot + i];
      // The present flag is the fallback, so an absent key leaves it alone and successive sections
      // can be layered on one table.
      f.powered = section.read_bool(key + "Powered", f.powered);
      f.powered_light = section.read_bool(key + "PoweredLight", f.powered_light);
      f.powered_effect = section.read_bool(key + "PoweredEffect", f.powered_effect);
      f.powered_special = section.read_bool(key + "PoweredSpecial", f.powered_special);
    }
  }
}

BuildingAnimConfig building_turret_anim_config(const BuildingTurretAnimKeys& keys) {
  // Lookups in this empty file find nothing, which is how the loops get their defaults, 67 ms per
  // frame among them.
  const ini_parser::IniFile none;
  const std::string main = keys.turret_anim.value_or("");
  BuildingAnimConfig config;
  config.slot = kTurretAnimSlot;
  copy_loop(config, parse_building_anim_variant(main, none));
  // An empty damaged name counts as none, whereas the garrisoned variant below is set from the
  // main name even if that is empty.
  if (keys.turret_anim_damaged && !keys.turret_anim_damaged->empty()) {
    config.damaged = parse_building_anim_variant(*keys.turret_anim_damaged, none);
  }
  config.garrisoned = parse_building_anim_variant(main, none);
  config.role = BuildingAnimRole::Other;
  config.primary = true;
  config.x = keys.x;
  config.y = keys.y;
  config.z_adjust = keys.z_adjust;
  config.y_sort = keys.y_sort;
  return config;
}

std::optional<BuildingAnimConfig> shp_turret_anim_config(const BuildingTurretAnimKeys& keys) {
  if (keys.turret_anim_is_voxel || !keys.turret_anim) return std::nullopt;
  return building_turret_anim_config(keys);
}

// Every field of the config is written, so a new field must be added here as well if it is to
// affect the hash.
void hash_slice(StateHasher& h, std::span<const BuildingAnimConfig> configs) {
  for (const BuildingAnimConfig& c : configs) {
    h.write_u8(c.slot);
    hash_text(h, c.image);
    hash_variant(h, c.damaged);
    hash_variant(h, c.garrisoned);
    h.write_u64(static_cast<std::uint64_t>(c.role));
    h.write_u8(c.primary ? 1 : 0);
    for (std::int32_t v : {c.x, c.y, c.z_adjust, c.y_sort}) h.write_i32(v);
    h.write_u16(c.loop_start);
    h.write_u16(c.loop_end);
    h.write_i32(c.loop_count);
    h.write_u16(c.rate);
    h.write_u16(c.start);
    h.write_u8(c.ping_pong ? 1 : 0);
  }
}

}  // namespace rules::art_data
