/*
 * Turns an art INI into a registry of art records and answers lookups on it by name. from_ini
 * reads each section once through read_section and files the result under its stored spelling and
 * under a folded upper-case name; sections holding nothing but the skipped keys go to a secondary
 * pair of tables. A lookup folds the name, finds the stored spelling, then the entry, and the
 * resolve functions add the fallback from an image name to a type name. The picture functions
 * expand a declared file into theater candidates and look for them in an asset store.
 * adopt_game_folder_pictures later merges pictures from a second INI, read the same way.
 */
#include "rules/art_data.h"

#include <algorithm>
#include <limits>

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"
#include "rules/anim_binding.h"
#include "rules/art_data/image_names.h"
#include "rules/art_problems.h"
#include "rules/foundation.h"
#include "rules/infantry_sequence.h"
#include "rules/theater.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/native_string.h"
#include "util/panic.h"
#include "util/pixel_conversion.h"
#include "util/sha1.h"
#include "util/utf8.h"

namespace rules::art_data {

// The CRC runs over the SHA-1 digest of the saved INI, not over its text. The keys in
// kArtCrcSkippedKeys are left out of the saved text, so a change to one of them does not alter the
// result.
std::int32_t art_native_crc(const ini_parser::IniFile& art) {
  const util::sha1::Sha1Digest digest =
      util::sha1::sha1_bytes(art.save_to_pipe_without(std::nullopt, kArtCrcSkippedKeys));
  return static_cast<std::int32_t>(assets::mix_hash::crc_engine(digest));
}

// all_of is true for an empty range, so the early return is what keeps a section without keys out
// of this class. Keys are compared exactly, case included, and a single other key makes the
// section an ordinary one.
bool tilm_only_section(const ini_parser::IniSection& section) {
  const auto lines = section.physical_keys();
  if (lines.empty()) return false;
  return std::ranges::all_of(lines, [](std::string_view key) {
    return std::ranges::find(kArtCrcSkippedKeys, key) != kArtCrcSkippedKeys.end();
  });
}

// Null means either no such section or one with nothing but skipped keys, so the caller treats a
// picture-only section as absent.
const ini_parser::IniSection* sim_art_section(const ini_parser::IniFile& art, std::string_view name) {
  const ini_parser::IniSection* section = art.section(name);
  if (section == nullptr || tilm_only_section(*section)) return nullptr;
  return section;
}

namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using object_image::ImageTheater;

// A pair read with this value stands for a missing key.
constexpr Size2 kMissingPair = {65535, 65535};
// Numbering starts at 0, so the last keys tried are DockingOffset7 and DamageFireOffset7.
constexpr std::size_t kDockingOffsets = 8;
constexpr std::size_t kDamageFireOffsets = 8;
// Bytes of the section name that read_section hands to the image state.
constexpr std::size_t kImageCharacters = 24;

// Copies the viewed text so the result can outlive what the view points into. A missing key stays
// nullopt and does not become an empty string.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// A name that stands for an asset-store file: a path is refused.
std::optional<std::string> file_name(const IniSection& s, std::string_view key, std::optional<std::string> value) {
  if (!value || art_problems::accept_file_name(s.name(), key, *value)) return value;
  return std::nullopt;
}

// nullopt covers two cases the caller cannot tell apart: the key is missing, or file_name refused
// its value.
std::optional<std::string> read_file_name(const IniSection& s, std::string_view key, std::size_t buffer) {
  return file_name(s, key, owned(s.read_name(key, buffer)));
}

// A name value holding exactly `N` integers; none when the key is missing
// or holds fewer or more.
template <std::size_t N>
std::optional<std::array<std::int32_t, N>> read_int_name(const IniSection& s, std::string_view key) {
  const auto text = s.read_name(key, 64);
  if (!text) return std::nullopt;
  // One slot more than N lets a surplus integer show: with N = 2, "1,2,3" counts 3 and is refused,
  // where two slots could not tell it from "1,2".
  std::array<std::int32_t, N + 1> slots{};
  const std::size_t count = ini_value::scan_int_fields(*text, slots);
  if (count != N) return std::nullopt;
  std::array<std::int32_t, N> values{};
  std::copy_n(slots.begin(), N, values.begin());
  return values;
}

// Tells a missing key from a written one by whether the default comes back, which spares a second
// lookup of the key.
std::optional<Size2> read_pair_present(const IniSection& s, std::string_view key) {
  const Size2 pair = s.read_minmax(key, kMissingPair);
  if (pair == kMissingPair) return std::nullopt;
  return pair;
}

// Presence is asked first, so nullopt means a missing key while 0 is a real value. A negative
// count becomes 0.
std::optional<std::uint16_t> read_frames(const IniSection& s, std::string_view key) {
  if (!s.get(key)) return std::nullopt;
  return static_cast<std::uint16_t>(std::max(s.read_int(key, 0), 0));
}

// Parses the value as a whole sequence entry and keeps just its frames per facing. A count outside
// 0 to 65535 gives nullopt instead of being clamped, so the cast cannot change it.
std::optional<std::uint16_t> sequence_frames(const IniSection& sequence, std::string_view key) {
  if (!sequence.get(key)) return std::nullopt;
  const auto entry = infantry_sequence::InfantrySequenceEntry::read_sequence(sequence.read_string(key, "", 32), {});
  if (entry.frames_per_facing < 0 || entry.frames_per_facing > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(entry.frames_per_facing);
}

// The model half leaves early when there is no usable model, so a read that does not depend on
// Model= belongs above it.
void read_picture_and_model(const IniSection& s, ArtEntry& e) {
  if (const auto text = s.read_name("PictureSize", 64)) {
    std::array<std::int32_t, 2> size{};
    // The pair is accepted or dropped as a whole: "64,0" leaves picture_size unset and does not
    // keep the 64.
    const bool valid = ini_value::scan_int_fields(*text, size) == 2 &&
                       std::ranges::all_of(size, [](std::int32_t v) { return v >= 1 && v <= kMaxPictureSize; });
    if (valid) {
      e.picture_size = size;
    } else {
      util::log::warn(kLogTarget, "[{}] PictureSize= needs two sizes from 1 to {}; the picture's own size is used",
                      s.name(), kMaxPictureSize);
      art_problems::report(s.name(), "PictureSize=", fmt::format("needs two sizes from 1 to {}", kMaxPictureSize),
                           "the picture's own size is used");
    }
  }
  // The declaration copies the size read just above, so this must stay after PictureSize=. Without
  // a valid size it holds nullopt, and picture_header then takes the size from the file.
  if (auto file = read_file_name(s, "Picture", 260)) e.picture = PictureDecl{std::move(*file), e.picture_size};
  auto model_file = read_file_name(s, "Model", 260);
  if (!model_file) return;
  const auto model_size = s.read_int_value("ModelSize");
  // A missing ModelSize= and one out of range end alike: the model is dropped whole and
  // ModelVoxels= is not looked at.
  if (!model_size || *model_size < 1 || *model_size > kMaxModelSize) {
    util::log::warn(kLogTarget, "[{}] Model={} needs ModelSize= from 1 to {} leptons; the model is not used", s.name(),
                    *model_file, kMaxModelSize);
    art_problems::report(s.name(),
                         "ModelSize=", fmt::format("must be 1 to {} leptons with Model={}", kMaxModelSize, *model_file),
                         "the VXL is used");
    return;
  }
  ModelDecl model{std::move(*model_file), *model_size, std::nullopt};
  // The key is tested alone first, so the warning is kept for a written but bad value; a missing
  // ModelVoxels= passes silently and leaves voxels unset.
  if (s.read_name("ModelVoxels", 64)) {
    const auto voxels = read_int_name<2>(s, "ModelVoxels");
    // The 1 to 255 check is also what makes the narrowing to 8 bits exact.
    if (voxels && std::ranges::all_of(*voxels, [](std::int32_t v) { return v >= 1 && v <= 255; })) {
      model.voxels =
          std::array<std::uint8_t, 2>{static_cast<std::uint8_t>((*voxels)[0]), static_cast<std::uint8_t>((*voxels)[1])};
    } else {
      util::log::warn(kLogTarget,
                      "[{}] ModelVoxels= needs two sizes from 1 to 255; the tilt follows ModelSize=", s.name());
      art_problems::report(s.name(), "ModelVoxels=", "needs two sizes from 1 to 255", "the tilt follows ModelSize=");
    }
  }
  e.model = std::move(model);
}

// One section as the registry keeps it.
struct ReadSection {
  // When set, from_ini files the entry in the secondary tables and ignores the members below it.
  bool picture_only = false;
  ArtEntry entry;
  AnimTypeRuntimeConfig config;
  // true here and 2 below are also the answers ArtRegistry gives for a name it does not know.
  bool can_hide_things = true;
  std::int32_t occupy_height = 2;
  // Theater first, NewTheater second, as the image state resolved them; these can differ from the
  // plain flags in entry.
  std::pair<bool, bool> theater_flags;
};

// Reads the same keys for both kinds of section, so a picture-only one gets the defaults for the
// rest. The whole INI comes along because some values, such as Sequence=, name another section of
// it.
ReadSection read_section(const IniSection& s, const IniFile& art) {
  ReadSection r;
  r.picture_only = tilm_only_section(s);
  ArtEntry& e = r.entry;
  e.image = read_file_name(s, "Image", 64);
  read_picture_and_model(s, e);
  e.cameo = read_file_name(s, "Cameo", 256);
  e.alt_cameo = read_file_name(s, "AltCameo", 256);
  e.cameo_pcx = file_name(s, "CameoPCX", s.read_onyx_pcx_filename("CameoPCX"));
  e.alt_cameo_pcx = file_name(s, "AltCameoPCX", s.read_onyx_pcx_filename("AltCameoPCX"));
  e.cameo_picture = read_file_name(s, "CameoPicture", 260);
  e.alt_cameo_picture = read_file_name(s, "AltCameoPicture", 260);
  {
    // Scoped to this block so that it covers the CameoPalette read alone and is gone before the
    // next key.
    onyx_switch::OnyxReads onyx;
    e.cameo_palette = read_file_name(s, "CameoPalette", 2048);
  }
  e.new_theater = s.read_bool("NewTheater", false);
  e.theater = s.read_bool("Theater", false);
  e.scorch = s.read_bool("Scorch", false);
  e.crater = s.read_bool("Crater", false);
  e.force_big_craters = s.read_bool("ForceBigCraters", false);
  e.voxel = s.read_bool("Voxel", false);
  e.turret_offset = s.read_helios_coord3("TurretOffset", {0, 0, 0});
  e.y_draw_offset = s.read_int("YDrawOffset", 0);
  e.x_draw_offset = s.read_int("XDrawOffset", 0);
  e.building_anims = read_building_anims(s, art);
  // Guarded by the key's presence, so a missing Foundation= stays distinct from a written 1x1.
  if (s.get("Foundation")) e.foundation = foundation::foundation_def(s.read_string("Foundation", "1x1", 32));
  e.bib_shape = read_file_name(s, "BibShape", 64);
  // Stored in lower case, unlike the other file names here, which are kept as read.
  if (auto palette = read_file_name(s, "Palette", 32)) e.palette = util::ascii::lowercase(*palette);
  e.sequence = owned(s.read_name("Sequence", 32));
  if (e.sequence) {
    // The frame counts live in the section that Sequence= names. They stay unset when the INI has
    // no such section or that section lacks the key.
    if (const IniSection* sequence = art.section(*e.sequence)) {
      e.deploy_frames = sequence_frames(*sequence, "Deploy");
      e.undeploy_frames = sequence_frames(*sequence, "Undeploy");
      e.deployed_fire_frames = sequence_frames(*sequence, "DeployedFire");
    }
  }
  // A malformed triple is dropped whole: "10,20" has two integers, so it gives 0,0,0 and not
  // 10,20,0.
  e.second_spawn_offset = read_int_name<3>(s, "SecondSpawnOffset").value_or(Coord3{});
  // Set only when the key is there, so a written 0,0 can be told from no offset at all. The
  // secondary offset follows the same rule.
  if (s.get("PrimaryFirePixelOffset")) e.primary_fire_pixel_offset = s.read_minmax("PrimaryFirePixelOffset", {0, 0});
  if (s.get("SecondaryFirePixelOffset")) {
    e.secondary_fire_pixel_offset = s.read_minmax("SecondaryFirePixelOffset", {0, 0});
  }
  e.primary_fire_dual_offset = s.read_bool("PrimaryFireDualOffset", false);
  e.is_anim_delayed_fire = s.read_bool("IsAnimDelayedFire", false);
  e.delayed_fire_delay = s.read_int("DelayedFireDelay", 0);
  e.walk_frames = read_frames(s, "WalkFrames");
  e.firing_frames = read_frames(s, "FiringFrames");
  e.standing_frames = read_frames(s, "StandingFrames");
  // Clamped before the narrowing cast: 0 becomes 1, 64 becomes 32 and a missing key gives 8, so
  // the stored count fits 8 bits and is not zero.
  e.facings = static_cast<std::uint8_t>(std::clamp(s.read_int("Facings", 8), 1, 32));
  r.config = parse_anim_runtime_config(s);

  // The theater flags as an image state resolves them.
  object_image::ObjectImageState image;
  // substr takes a name shorter than the limit whole, so only longer ones are cut.
  image.image = std::string(s.name().substr(0, kImageCharacters));
  object_image::ObjectImageState::read_ini(image, s, art, object_image::ObjectImageState::kAnimationLoad,
                                           ImageTheater{});
  // The section's own keys have the last word; what read_ini left is only the default for each.
  // This must therefore run after read_ini.
  if (!image.image.empty()) {
    image.theater = s.read_bool("Theater", image.theater);
    image.new_theater = s.read_bool("NewTheater", image.new_theater);
  }
  r.theater_flags = {image.theater, image.new_theater};

  e.extra_light = s.read_int("ExtraLight", 0);
  e.queueing_cell = s.read_minmax("QueueingCell", {0, 0});
  std::array<std::optional<Coord3>, kDockingOffsets> docking{};
  std::size_t docking_count = 0;
  // All eight keys are tried, so a gap does not end the list. With only DockingOffset0 and
  // DockingOffset2 valid, docking_count becomes 3 and slot 1 is filled with zeros below, which
  // keeps each position equal to its key number.
  for (std::size_t i = 0; i < kDockingOffsets; ++i) {
    docking[i] = read_int_name<3>(s, fmt::format("DockingOffset{}", i));
    if (docking[i]) docking_count = i + 1;
  }
  for (std::size_t i = 0; i < docking_count; ++i) e.docking_offsets.push_back(docking[i].value_or(Coord3{}));
  // Here the first missing key ends the list: with 0, 1 and 3 written, two offsets are kept. Each
  // is stored both in pixels and converted to leptons.
  for (std::size_t i = 0; i < kDamageFireOffsets; ++i) {
    const auto pixels = read_pair_present(s, fmt::format("DamageFireOffset{}", i));
    if (!pixels) break;
    const auto leptons =
        util::pixel_conversion::PixelConversionBounds::isometric_pixel_to_leptons((*pixels)[0], (*pixels)[1]);
    e.damage_fire_offsets.push_back({*pixels, leptons});
  }
  e.height = s.read_int("Height", 2);
  r.can_hide_things = s.read_bool("CanHideThings", true);
  // Height is the default, so it has to be read first: Height=5 without OccupyHeight= gives 5, and
  // with both missing the result is 2.
  r.occupy_height = s.read_int("OccupyHeight", e.height);
  // A missing key does not stop this loop; its slot becomes 0,0, the same as a written 0,0.
  for (std::size_t i = 0; i < e.muzzle_flash.size(); ++i) {
    e.muzzle_flash[i] = read_pair_present(s, fmt::format("MuzzleFlash{}", i)).value_or(Size2{});
  }
  // Keys count from 1 and slots from 0, so AddOccupy1 fills slot 0. A missing key leaves its slot
  // unset and the later ones are still read.
  const auto read_occupy = [&](std::string_view base, auto& slots) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (const auto pair = read_pair_present(s, fmt::format("{}{}", base, i + 1))) {
        // The low 16 bits are kept and read as signed: -1 becomes 65535 and then -1 again.
        slots[i] = OccupyOffset{static_cast<std::int16_t>(static_cast<std::uint16_t>((*pair)[0])),
                                static_cast<std::int16_t>(static_cast<std::uint16_t>((*pair)[1]))};
      }
    }
  };
  read_occupy("AddOccupy", e.add_occupy);
  read_occupy("RemoveOccupy", e.remove_occupy);
  e.z_shape_point_move = s.read_minmax("ZShapePointMove", {0, 0});
  e.normal_z_adjust = s.read_int("NormalZAdjust", 0);
  read_building_anim_power(s, e.power_flags);
  e.gate_stages = s.read_int("GateStages", 9);
  // The order fixes the index in anim_frame_ranges: AnimIdle is 0 and AnimAux2 is 3. A range that
  // is not written defaults to 0,1,0.
  constexpr std::array<std::string_view, 4> kRanges = {"AnimIdle", "AnimActive", "AnimAux1", "AnimAux2"};
  for (std::size_t i = 0; i < kRanges.size(); ++i)
    e.anim_frame_ranges[i] = s.read_int_fields<3>(kRanges[i], 64, {0, 1, 0});
  // An empty value counts as a missing key, so e.buildup is not set to an empty name.
  if (std::string buildup = s.read_string("Buildup", "", 16); !buildup.empty()) {
    e.buildup = file_name(s, "Buildup", std::move(buildup));
  }
  constexpr std::array<std::string_view, 4> kDoors = {"DeployingAnim", "RoofDeployingAnim", "UnderDoorAnim",
                                                      "UnderRoofDoorAnim"};
  // Slots follow the order of kDoors. A missing key leaves its slot unset, and
  // FactoryDoorArt::names skips it.
  for (std::size_t i = 0; i < kDoors.size(); ++i) e.factory_door.anims[i] = owned(s.read_name(kDoors[i], 64));
  e.silo_damage = s.read_bool("SiloDamage", false);
  e.terrain_palette = s.read_bool("TerrainPalette", false);
  e.use_buffer = s.read_bool("UseBuffer", false);
  e.disable_voxel_cache = s.read_bool("DisableVoxelCache", false);
  e.disable_shadow_cache = s.read_bool("DisableShadowCache", false);
  // True by default, unlike the flags around it, which agrees with what ArtRegistry::can_be_hidden
  // answers for an unknown name.
  e.can_be_hidden = s.read_bool("CanBeHidden", true);
  e.double_thick = s.read_bool("DoubleThick", false);
  return r;
}

// Null when the key is absent. The pointer leads into the map, so it is good only while the map
// keeps that element.
template <class Map>
auto find_value(const Map& map, std::string_view key) -> const typename Map::mapped_type* {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Upper-cases as the folded tables do: ASCII letters for ASCII names, full
// Unicode upper-casing otherwise.
std::string fold(std::string_view name) { return upper_name(name); }

// Missing, empty and whitespace-only text all count as blank, so callers treat "Cameo= " like no
// key at all.
bool is_blank(const std::optional<std::string>& text) { return !text || util::utf8::trim(*text).empty(); }

// Gives a name in the form the folded tables use as a key. Blank text gives nullopt, so a caller
// need not test for an empty name.
std::optional<std::string> upper_trimmed(const std::optional<std::string>& text) {
  if (is_blank(text)) return std::nullopt;
  return fold(util::utf8::trim(*text));
}

}  // namespace

// The views point into this object's strings and must not outlive it. Unset slots are dropped, so
// a position in the result is not a door slot.
std::vector<std::string_view> FactoryDoorArt::names() const {
  std::vector<std::string_view> names;
  for (const auto& anim : anims) {
    if (anim) names.push_back(*anim);
  }
  return names;
}

// Without the extended reading only the first component counts: 12,5,3 gives 12,0,0.
Coord3 ArtEntry::effective_turret_offset(bool extended) const {
  if (extended) return turret_offset;
  return {turret_offset[0], 0, 0};
}

// One counter serves the whole process and its first value is 1. The atomic add gives concurrent
// callers different numbers; relaxed order is enough because no other data is published through
// it.
std::uint64_t next_anim_configs_serial() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Always appends. If the name is already known, it moves to the new handle while the older
// configuration stays reachable through its own, so insert is the call for replacing one in place.
std::expected<AnimConfigHandle, util::Error> AnimConfigs::add(std::string name, AnimTypeRuntimeConfig config) {
  if (configs_.size() > std::numeric_limits<AnimConfigHandle>::max()) {
    return util::fail("the art INI has more animation configurations than the {} a table can hold",
                      std::numeric_limits<AnimConfigHandle>::max());
  }
  // The size before the push is the new element's index. The check above makes this cast exact,
  // and taking it after push_back would give a handle one too high.
  const auto handle = static_cast<AnimConfigHandle>(configs_.size());
  configs_.push_back(std::move(config));
  handles_.insert_or_assign(std::move(name), handle);
  serial_ = next_anim_configs_serial();
  return handle;
}

// A known name keeps its handle and has its configuration overwritten, so handles already given
// out see the new values. This path cannot fail; only a new name can run into the table limit.
std::expected<AnimConfigHandle, util::Error> AnimConfigs::insert(std::string name, AnimTypeRuntimeConfig config) {
  if (const AnimConfigHandle* handle = find_value(handles_, name)) {
    configs_[*handle] = std::move(config);
    return *handle;
  }
  return add(std::move(name), std::move(config));
}

// The name is matched as given. ArtRegistry upper-cases names before it stores or looks up, and a
// direct caller has to do the same.
const AnimTypeRuntimeConfig* AnimConfigs::get(std::string_view name) const {
  const AnimConfigHandle* handle = find_value(handles_, name);
  return handle == nullptr ? nullptr : &configs_[*handle];
}

AnimTypeRuntimeConfig* AnimConfigs::get_mut(std::string_view name) {
  const AnimConfigHandle* handle = find_value(handles_, name);
  return handle == nullptr ? nullptr : &configs_[*handle];
}

// A missing name needs nullopt because 0 is a real handle, the one the first configuration gets.
std::optional<AnimConfigHandle> AnimConfigs::handle(std::string_view name) const {
  const AnimConfigHandle* handle = find_value(handles_, name);
  if (handle == nullptr) return std::nullopt;
  return *handle;
}

// A handle outside the table is a broken invariant and not a failed lookup. The check cannot tell
// a handle that came from another AnimConfigs, so handles must stay with their own table.
const AnimTypeRuntimeConfig& AnimConfigs::by_handle(AnimConfigHandle handle) const {
  util::check_invariant(handle < configs_.size(), "an animation configuration handle is within its table");
  return configs_[handle];
}

// The one failure is a full animation table, and the partly filled registry is then dropped. Names
// are taken in the INI's order, so where two of them share a table key the later one wins.
std::expected<ArtRegistry, util::Error> ArtRegistry::from_ini(const IniFile& art) {
  ArtRegistry registry;
  // A name listed again reads the same section: its reading is kept.
  std::map<std::size_t, ReadSection> read;
  for (std::string_view name : art.section_names()) {
    const auto position = art.section_position(name);
    if (!position) continue;
    auto it = read.find(*position);
    if (it == read.end()) it = read.emplace(*position, read_section(art.section_at(*position), art)).first;
    const ReadSection& r = it->second;
    const std::string stored(name);
    const std::string folded = fold(name);
    // These sections stay out of the main tables, so get and the flag lookups do not see them;
    // declared_entry does.
    if (r.picture_only) {
      registry.secondary_entries.insert_or_assign(stored, r.entry);
      registry.secondary_folded_names.insert_or_assign(folded, stored);
      continue;
    }
    registry.hide_flags.insert_or_assign(folded, r.can_hide_things);
    registry.occupy_heights.insert_or_assign(folded, r.occupy_height);
    // This table is keyed by ASCII upper-casing and not by fold, so lookups in it must use
    // util::ascii::uppercase too; the two can differ for names beyond ASCII.
    if (auto added = registry.anim_configs.insert(util::ascii::uppercase(name), r.config); !added) {
      return std::unexpected(added.error());
    }
    registry.theater_flags.insert_or_assign(folded, r.theater_flags);
    // Spellings that differ only in case share one folded key, which ends up naming the last of
    // them, while each keeps its own record in entries for exact_entry.
    registry.folded_names.insert_or_assign(folded, stored);
    registry.entries.insert_or_assign(stored, r.entry);
  }
  util::log::info(kLogTarget, "ArtRegistry: {} entries loaded from art.ini", registry.entries.size());
  // Comes last because it is handed the registry and needs the tables filled.
  anim_binding::refresh_anim_types_affecting_play(registry);
  return registry;
}

// The returned view points into the table's stored string, so it is valid only while that table
// entry is left alone.
std::optional<std::string_view> folded_entry_name(const ArtRegistry::NameMap<std::string>& folded,
                                                  std::string_view name) {
  const std::string* stored = find_value(folded, fold(name));
  if (stored == nullptr) return std::nullopt;
  return std::string_view(*stored);
}

// Ignores case by going through the folded table to the stored spelling. It searches the main
// tables only, so a picture-only section gives null.
const ArtEntry* ArtRegistry::get(std::string_view name) const {
  const auto stored = folded_entry_name(folded_names, name);
  return stored ? find_value(entries, *stored) : nullptr;
}

// No folding here: the name must match the stored spelling, so a name that get finds may give
// null.
const ArtEntry* ArtRegistry::exact_entry(std::string_view name) const { return find_value(entries, name); }

std::optional<std::pair<std::string_view, const ArtEntry*>> ArtRegistry::declared_entry(std::string_view name) const {
  const auto lookup =
      [&](const NameMap<std::string>& folded,
          const NameMap<ArtEntry>& table) -> std::optional<std::pair<std::string_view, const ArtEntry*>> {
    const auto stored = folded_entry_name(folded, name);
    if (!stored) return std::nullopt;
    const auto it = table.find(*stored);
    if (it == table.end()) return std::nullopt;
    return std::pair{std::string_view(it->first), &it->second};
  };
  // The main tables win; a picture-only section answers only when they have nothing. The returned
  // name is the stored spelling, viewed inside the registry.
  if (auto main = lookup(folded_names, entries)) return main;
  return lookup(secondary_folded_names, secondary_entries);
}

// Walks the folded names and not entries, so spellings that fold alike appear once, as the one get
// would return. Picture-only sections are not listed.
std::vector<std::pair<std::string_view, const ArtEntry*>> ArtRegistry::iter_entries() const {
  std::vector<std::pair<std::string_view, const ArtEntry*>> list;
  list.reserve(folded_names.size());
  for (const auto& [folded, stored] : folded_names) {
    const auto it = entries.find(stored);
    util::check_invariant(it != entries.end(), "every folded art name has its entry");
    list.emplace_back(it->first, &it->second);
  }
  return list;
}

bool ArtRegistry::use_buffer(std::string_view name) const {
  const ArtEntry* entry = exact_entry(name);
  return entry != nullptr && entry->use_buffer;
}

// An unknown name counts as hideable, whereas use_buffer answers false for one. Both match the
// spelling exactly.
bool ArtRegistry::can_be_hidden(std::string_view name) const {
  const ArtEntry* entry = exact_entry(name);
  return entry == nullptr || entry->can_be_hidden;
}

// X comes first in the result, and an unknown name gives no offset.
Size2 ArtRegistry::draw_offsets(std::string_view name) const {
  const ArtEntry* entry = get(name);
  if (entry == nullptr) return {0, 0};
  return {entry->x_draw_offset, entry->y_draw_offset};
}

// Picture-only sections can answer too. nullopt means either an unknown name or one without a
// valid PictureSize=.
std::optional<Size2> ArtRegistry::picture_size(std::string_view name) const {
  const auto found = declared_entry(name);
  return found ? found->second->picture_size : std::nullopt;
}

bool ArtRegistry::declares_picture(std::string_view name) const {
  const auto found = declared_entry(name);
  return found && found->second->declares_picture();
}

// Both tables are searched, since a picture may be declared in a section that holds nothing else.
bool ArtRegistry::declares_any_picture() const {
  const auto declares = [](const auto& item) { return item.second.declares_picture(); };
  return std::ranges::any_of(entries, declares) || std::ranges::any_of(secondary_entries, declares);
}

bool ArtRegistry::can_hide_things(std::string_view name) const {
  const bool* flag = find_value(hide_flags, fold(name));
  return flag == nullptr || *flag;
}

// The fallback of 2 equals the default of Height=, so an unknown name acts like a section with
// neither key.
std::int32_t ArtRegistry::occupy_height(std::string_view name) const {
  const std::int32_t* height = find_value(occupy_heights, fold(name));
  return height == nullptr ? 2 : *height;
}

// Upper-cases the same way from_ini did when it stored the configuration; fold could miss it for a
// name beyond ASCII.
std::optional<AnimConfigHandle> ArtRegistry::anim_config_handle(std::string_view name) const {
  return anim_configs.handle(util::ascii::uppercase(name));
}

const AnimTypeRuntimeConfig* ArtRegistry::anim_runtime_config(std::string_view name) const {
  return anim_configs.get(util::ascii::uppercase(name));
}

// Null means that no state is kept for the name; an empty list means there is a state but it has
// no loads.
const std::vector<object_image::ObjectImageLoad>* ArtRegistry::anim_image_loads_of(std::string_view name) const {
  const object_image::ObjectImageState* state = find_value(anim_image_loads, util::ascii::uppercase(name));
  return state == nullptr ? nullptr : &state->shp_loads;
}

// image_id is the requested image, or the type when that is blank, and art_id follows one Image=
// redirect. The redirect changes only the id: for type "abc", image " xyz " and [XYZ] Image=foo,
// image_id is XYZ, art_id is FOO and entry is still [XYZ]. If the image has no entry, the type's
// entry is used but its Image= is not followed, so art_id stays the image id.
ResolvedObjectArt ArtRegistry::resolve_object_art(std::string_view type_name, std::string_view image_name) const {
  const std::string type_id = fold(type_name);
  const std::string_view trimmed = util::utf8::trim(image_name);
  ResolvedObjectArt art;
  art.image_id = trimmed.empty() ? type_id : fold(trimmed);
  art.art_id = art.image_id;
  art.entry = get(art.image_id);
  if (art.entry != nullptr) {
    if (auto redirect = upper_trimmed(art.entry->image)) art.art_id = std::move(*redirect);
  } else {
    art.entry = get(type_id);
  }
  return art;
}

const ArtEntry* ArtRegistry::resolve_metadata_entry(std::string_view type_name, std::string_view image_name) const {
  const std::string_view trimmed = util::utf8::trim(image_name);
  // For ASCII names this finds the same entry as resolve_object_art without working out the ids
  // and the redirect.
  if (util::native_string::is_ascii(type_name) && util::native_string::is_ascii(trimmed)) {
    if (const ArtEntry* entry = get(trimmed.empty() ? type_name : trimmed)) return entry;
    return get(type_name);
  }
  return resolve_object_art(type_name, image_name).entry;
}

std::string ArtRegistry::resolve_effective_image_id(std::string_view type_name, std::string_view image_name) const {
  return resolve_object_art(type_name, image_name).art_id;
}

std::optional<std::pair<std::string_view, const PictureDecl*>> ArtRegistry::resolve_declared_picture(
    std::string_view type_name, std::string_view image_name) const {
  const std::string_view trimmed = util::utf8::trim(image_name);
  auto found = declared_entry(trimmed.empty() ? type_name : trimmed);
  // The type is tried only when the image has no entry at all. An image entry without Picture=
  // gives nullopt, even if the type declares a picture.
  if (!found) found = declared_entry(type_name);
  if (!found || !found->second->picture) return std::nullopt;
  return std::pair{found->first, &*found->second->picture};
}

namespace {

// The same image id rule as in resolve_object_art: trimmed, then folded, with the type standing in
// for a blank image.
std::string image_id_of(std::string_view type_name, std::string_view image_name) {
  const std::string_view trimmed = util::utf8::trim(image_name);
  return fold(trimmed.empty() ? type_name : trimmed);
}

}  // namespace

std::optional<std::string> ArtRegistry::resolve_declared_cameo_id(std::string_view type_name,
                                                                  std::string_view image_name) const {
  const ArtEntry* entry = get(image_id_of(type_name, image_name));
  // The fallback depends on the value and not just on the entry: an image section with a blank
  // Cameo= also passes the question to the type. With Cameo=foo only in the type's section, the
  // result is FOO.
  if (entry == nullptr || is_blank(entry->cameo)) entry = get(fold(type_name));
  if (entry == nullptr) return std::nullopt;
  return upper_trimmed(entry->cameo);
}

// Looks at the one entry only: unlike the main cameo, a blank AltCameo= does not fall back to the
// type.
std::optional<std::string> ArtRegistry::resolve_declared_alt_cameo_id(std::string_view type_name,
                                                                      std::string_view image_name) const {
  const ArtEntry* entry = get(image_id_of(type_name, image_name));
  return entry == nullptr ? std::nullopt : upper_trimmed(entry->alt_cameo);
}

// File names are returned as stored, without trimming or upper-casing. An unknown image gives a
// pair of nullopt.
std::pair<std::optional<std::string>, std::optional<std::string>> ArtRegistry::resolve_declared_pcx_cameos(
    std::string_view type_name, std::string_view image_name) const {
  const ArtEntry* entry = get(image_id_of(type_name, image_name));
  if (entry == nullptr) return {};
  return {entry->cameo_pcx, entry->alt_cameo_pcx};
}

// Goes through declared_entry, so a picture-only section can supply these, which the other cameo
// lookups cannot do.
std::pair<std::optional<std::string>, std::optional<std::string>> ArtRegistry::resolve_declared_cameo_pictures(
    std::string_view type_name, std::string_view image_name) const {
  const auto found = declared_entry(image_id_of(type_name, image_name));
  if (!found) return {};
  return {found->second->cameo_picture, found->second->alt_cameo_picture};
}

std::optional<std::string> ArtRegistry::resolve_declared_cameo_palette(std::string_view type_name,
                                                                       std::string_view image_name) const {
  const ArtEntry* entry = get(image_id_of(type_name, image_name));
  return entry == nullptr ? std::nullopt : entry->cameo_palette;
}

// Lists theater-specific names ahead of the general one. A name without a main entry, or with
// neither theater flag, yields the file just as written.
std::vector<std::string> ArtRegistry::picture_candidates(std::string_view name, std::string_view file,
                                                         ImageTheater theater) const {
  const ArtEntry* entry = get(name);
  if (entry == nullptr || (!entry->theater && !entry->new_theater)) return {std::string(file)};
  // The last dot splits the name: "a.b.png" gives the stem "a.b" and the extension ".png".
  const std::size_t dot = file.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? file : file.substr(0, dot);
  // Everything from the last dot; empty without a dot.
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
  const auto with_extension = [&](std::string base) { return base.append(extension); };
  // Tested first, so NewTheater wins when both flags are set. The names are built from the
  // upper-cased stem, while the extension goes back on as written.
  if (entry->new_theater) {
    auto [themed, generic] = theater_shp_names(util::ascii::uppercase(stem), theater);
    return {with_extension(std::move(themed)), with_extension(std::move(generic))};
  }
  std::vector<std::string> list;
  constexpr std::array<std::string_view, 7> kTheaterNames = {"",       "TEMPERATE", "SNOW", "URBAN",
                                                             "DESERT", "NEWURBAN",  "LUNAR"};
  // The theater value is the index into the table; one past its end adds no themed name and leaves
  // the plain file alone.
  if (theater.value < kTheaterNames.size()) {
    if (const auto suffix = theater::theater_extension(kTheaterNames[theater.value])) {
      // The theater suffix goes between stem and extension: stem "tree", suffix "sno" and ".png"
      // give "tree.sno.png".
      list.push_back(with_extension(fmt::format("{}.{}", stem, *suffix)));
    }
  }
  list.emplace_back(file);
  return list;
}

// A file that is missing or unreadable is logged, reported and gives nullopt. Too many frames is
// reported as well, but the header is still returned with the count cut to the limit.
std::optional<PictureHeaderInfo> ArtRegistry::picture_header(std::string_view name, const PictureDecl& decl,
                                                             const assets::asset_manager::AssetStore& store,
                                                             ImageTheater theater) const {
  const std::string key = fmt::format("Picture={}", decl.file);
  auto found =
      find_picture(name, decl.file, theater, [&](std::string_view candidate) { return store.get_shared(candidate); });
  if (!found) {
    util::log::warn(kLogTarget, "[{}] {} is not found; it has no frames", name, decl.file);
    art_problems::report(name, key, "the file is not found", "it draws nothing");
    return std::nullopt;
  }
  const auto& bytes = found->second;
  const auto header = assets::picture_file::PictureHeader::read(bytes.as_slice());
  if (!header) {
    const std::string error = header.error().message();
    util::log::warn(kLogTarget, "[{}] {} cannot be read ({}); it has no frames", name, found->first, error);
    art_problems::report(name, key, fmt::format("{} cannot be read ({})", found->first, error), "it draws nothing");
    return std::nullopt;
  }
  if (header->frames > kMaxPictureFrames) {
    util::log::warn(kLogTarget, "[{}] {} has {} frames; the first {} are used", name, found->first, header->frames,
                    kMaxPictureFrames);
    art_problems::report(name, key, fmt::format("{} has {} frames", found->first, header->frames),
                         fmt::format("the first {} are used", kMaxPictureFrames));
  }
  PictureHeaderInfo info;
  // Moves the name out of found, so the messages above, which still print it, have to come first.
  info.name = std::move(found->first);
  info.frames = std::min(header->frames, kMaxPictureFrames);
  // A written size overrides the file's own. read_picture_and_model accepted only values from 1
  // up, so the casts to unsigned keep them.
  if (decl.size) {
    info.size = std::array<std::uint32_t, 2>{static_cast<std::uint32_t>((*decl.size)[0]),
                                             static_cast<std::uint32_t>((*decl.size)[1])};
  } else {
    info.size = std::array<std::uint32_t, 2>{std::min(header->width, kMaxPictureFrames),
                                             std::min(header->height, kMaxPictureFrames)};
  }
  return info;
}

std::vector<std::string> ArtRegistry::shp_load_names(std::string_view name, const ArtEntry& entry,
                                                     std::string_view theater_extension, ImageTheater theater) const {
  // Image= replaces the section name as the base of the file names when the entry has one.
  const object_image::ObjectImageLoad load{entry.image.value_or(std::string(name)), entry.theater, entry.new_theater,
                                           true};
  return load.shp_names(theater_extension, theater);
}

// The occupy lists and the height come from the image name, but the hide flag comes from the type
// name. An unknown image keeps the profile's own lists and gets a height of 2.
object_type::BuildingHiddenOccupancyProfile ArtRegistry::building_hidden_occupancy_profile(
    std::string_view type_name, std::string_view image_name) const {
  object_type::BuildingHiddenOccupancyProfile profile;
  if (const ArtEntry* entry = get(image_name)) {
    profile.add_occupy = entry->add_occupy;
    profile.remove_occupy = entry->remove_occupy;
  }
  profile.occupy_height = occupy_height(image_name);
  profile.can_hide_things = can_hide_things(type_name);
  return profile;
}

BuildingAnimConfig ArtRegistry::building_power_up_config(std::uint8_t slot,
                                                         const building_upgrade::BuildingPowerUpArt& power_up) const {
  // With an empty INI passed in, the result rests on the slot and power_up alone and not on this
  // registry's sections.
  return power_up_config(slot, power_up, IniFile::empty());
}

// Fills in pictures that this registry lacks from a second INI. A picture is taken only if the
// section has none of its own, no SHP for it is in the store, and the picture file is. Returns the
// adopted section names, sorted; if the second INI cannot be read, this registry is left
// unchanged.
std::expected<std::vector<std::string>, util::Error> ArtRegistry::adopt_game_folder_pictures(
    const IniFile& folder_art, std::string_view theater_extension, ImageTheater theater,
    const assets::asset_manager::AssetStore& store) {
  auto folder = from_ini(folder_art);
  if (!folder) {
    util::Error error = std::move(folder.error());
    error.context("cannot read the game folder's art INI");
    return std::unexpected(std::move(error));
  }
  std::vector<std::string> adopted;
  const auto visit = [&](const NameMap<ArtEntry>& table) {
    for (const auto& [name, folder_entry] : table) {
      if (!folder_entry.picture) continue;
      ArtEntry* own = nullptr;
      // Prefers the main entry over a picture-only one. at finds its element because each folded
      // name is stored along with an entry in the matching table; own stays null for a name new to
      // both.
      if (const auto stored = folded_entry_name(folded_names, name)) {
        own = &entries.at(*stored);
      } else if (const auto secondary = folded_entry_name(secondary_folded_names, name)) {
        own = &secondary_entries.at(*secondary);
      }
      if (own != nullptr && own->picture) continue;
      // The registry's own entry decides the SHP names when there is one, since its Image= and
      // theater flags may differ from the folder's.
      const auto shp_names = shp_load_names(name, own != nullptr ? *own : folder_entry, theater_extension, theater);
      if (std::ranges::any_of(shp_names, [&](const std::string& file) { return store.contains(file); })) continue;
      // Asks the folder's registry, so the folder section's theater flags choose the candidates.
      // The callback tests only for presence and loads no bytes.
      const auto hit = folder->find_picture(name, folder_entry.picture->file, theater,
                                            [&](std::string_view candidate) -> std::optional<bool> {
                                              if (!store.contains(candidate)) return std::nullopt;
                                              return true;
                                            });
      if (!hit) continue;
      if (own != nullptr) {
        own->picture = folder_entry.picture;
        // A PictureSize= that the registry's own section gave is not overwritten.
        if (!own->picture_size) own->picture_size = folder_entry.picture->size;
        const auto stored = folded_entry_name(folded_names, name);
        // Reports this registry's spelling, which may differ in case from the folder's.
        adopted.emplace_back(stored ? *stored : *folded_entry_name(secondary_folded_names, name));
      } else {
        // A new section goes to the secondary tables even if the folder gave it other keys, so
        // get, the flag lookups and the animation table do not change because of it.
        secondary_entries.insert_or_assign(name, folder_entry);
        secondary_folded_names.insert_or_assign(fold(name), name);
        adopted.push_back(name);
      }
    }
  };
  // Main sections go first: a picture adopted in this pass makes the second pass skip the same
  // name. The loops walk the folder's tables while this registry's change, so the insertions do
  // not disturb them.
  visit(folder->entries);
  visit(folder->secondary_entries);
  std::ranges::sort(adopted);
  return adopted;
}

}  // namespace rules::art_data
