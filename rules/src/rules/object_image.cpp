/*
 * Keeps a type's image settings and turns them into the list of SHP loads that later yields file
 * names. `read_ini` fills the name and flags and usually records the first load; the animation and
 * overlay methods then replace or extend that list for the theater. Most loads go through
 * `effective_image`, so a swap has to be set before the load that should use it. Hashing and the
 * saved-state check cover the same retained fields, with names held to one length limit.
 */
#include "rules/object_image.h"

#include <algorithm>
#include <array>

#include "rules/art_data.h"
#include "rules/art_data/image_names.h"
#include "rules/voxel_frame_catalog.h"
#include "util/ascii.h"
#include "util/du2_launch.h"
#include "util/panic.h"

namespace rules::object_image {

namespace {

// `read_string` takes a buffer size that includes the terminator, which is why `read_ini` passes
// this plus one.
constexpr std::size_t kImageCharacters = 24;

// Names past the first 24 bytes are cut, as the fixed name buffers do.
std::string cut_image(std::string_view name) { return std::string(name.substr(0, kImageCharacters)); }

// Must stay equal to the value `from_name` gives for "SNOW", as the arctic branch compares against
// it.
constexpr std::uint8_t kSnow = 2;

}  // namespace

ImageTheater ImageTheater::from_name(std::string_view name) {
  constexpr std::array<std::pair<std::string_view, std::uint8_t>, 6> kNames = {
      {{"SNOW", 2}, {"TEMPERATE", 1}, {"URBAN", 3}, {"DESERT", 4}, {"NEWURBAN", 5}, {"LUNAR", 6}}};
  for (const auto& [text, value] : kNames) {
    if (util::ascii::equals_ignore_case(name, text)) return ImageTheater{value};
  }
  return ImageTheater{};
}

std::string read_map_theater(const ini_parser::IniFile& map) {
  return util::ascii::uppercase(map.section_or_empty("Map").read_string("Theater", "TEMPERATE", 128));
}

ImageTheater ImageTheater::from_map(const ini_parser::IniFile& map) { return from_name(read_map_theater(map)); }

std::vector<std::string> ObjectImageLoad::shp_names(std::string_view theater_extension, ImageTheater theater) const {
  // The theater flag changes the extension and rules out the themed name, even when `new_theater`
  // is also set. Image "fire" gives "FIRE.SHP" normally and "FIRE.SNO" with the flag and extension
  // "sno".
  const std::string extension = this->theater ? util::ascii::uppercase(theater_extension) : std::string("SHP");
  const std::string plain = util::ascii::uppercase(image) + "." + extension;
  auto [themed, generic] = art_data::theater_shp_names(plain, theater);
  std::vector<std::string> names{new_theater && !this->theater ? std::move(themed) : plain};
  if (generic_retry) names.push_back(std::move(generic));
  return names;
}

const ini_parser::IniSection* ObjectImageState::read_ini(ObjectImageState& state, const ini_parser::IniSection& section,
                                                         const ini_parser::IniFile& art, std::uint8_t load_kind,
                                                         ImageTheater theater) {
  // Current values serve as the defaults here and for the flags below, so a section that omits a
  // key keeps what an earlier read set.
  state.image = section.read_string("Image", state.image, kImageCharacters + 1);
  // A swap belongs to the previous image. Left in place, it would override the new name in the
  // load below; `apply_helios_art_image_swap` has to run again to set one.
  state.image_swap.reset();
  state.alternate_arctic_art = section.read_bool("AlternateArcticArt", state.alternate_arctic_art);
  // The lookup uses the name as read, before the load below may add a theater letter to it.
  const ini_parser::IniSection* art_section = art_data::sim_art_section(art, state.image);
  if (art_section != nullptr) {
    state.theater = art_section->read_bool("Theater", state.theater);
    state.new_theater = art_section->read_bool("NewTheater", state.new_theater);
    state.voxel = art_section->read_bool("Voxel", state.voxel);
  }
  if (load_kind == kAnimationLoad) {
    // Animations record a load here only while they have no image name; otherwise their existing
    // loads stay as they are.
    if (state.image.empty() && util::du2_launch::enabled() && !state.voxel) {
      load_unowned_shp(state, load_kind, theater, &art);
    }
  } else if (!state.voxel) {
    load_unowned_shp(state, load_kind, theater, &art);
  }
  return art_section;
}

void ObjectImageState::load_du2_anim_constructor(ObjectImageState& state, std::string_view name) {
  const ObjectImageLoad load{std::string(name), false, false, true};
  if (state.shp_loads.empty()) state.shp_loads.push_back(load);
  state.anim_bounds_loads = std::vector<ObjectImageLoad>{load};
}

void ObjectImageState::load_unowned_shp(ObjectImageState& state, std::uint8_t load_kind, ImageTheater theater,
                                        const ini_parser::IniFile* ini) {
  if (state.alternate_theater_art) {
    const auto letter = art_data::theater_letter(theater);
    // `arctic_applied` marks that a letter was already added, so loading twice turns "TANK" into
    // "TANKA" and not "TANKAA". Without an ini no letter is tried in this branch, which is the
    // case for calls from `load_anim_shp`.
    if (letter && ini != nullptr && !state.arctic_applied) {
      const std::string themed = state.image + *letter;
      // The themed name is taken only if art has a section for it. Otherwise name and mark stay
      // unchanged, and the next load tries again.
      if (art_data::sim_art_section(*ini, themed) != nullptr) {
        state.image = cut_image(themed);
        state.arctic_applied = true;
      }
    }
  } else if (theater.value == kSnow && state.alternate_arctic_art) {
    if (!state.arctic_applied) {
      // Unlike the branch above, this needs no art section. A name already 24 bytes long comes out
      // unchanged, because the added letter is the 25th byte and is cut.
      state.image = cut_image(state.image + "A");
      state.arctic_applied = true;
    }
  } else {
    state.arctic_applied = false;
  }
  // Clearing happens for every kind, so a terrain load ends with an empty list.
  state.shp_loads.clear();
  if (load_kind != kTerrainLoad) {
    state.shp_loads.push_back({state.effective_image(), state.theater, state.new_theater, true});
  }
}

void ObjectImageState::load_plain_shp(ObjectImageState& state) {
  state.shp_loads = {ObjectImageLoad{state.effective_image(), false, false, false}};
}

void ObjectImageState::load_saved_anim_theater_shp(ObjectImageState& state, std::string_view name) {
  state.shp_loads = {ObjectImageLoad{std::string(name), true, false, false}};
}

void ObjectImageState::load_anim_shp(ObjectImageState& state, std::string_view name, ImageTheater theater,
                                     bool theater_art) {
  // This path goes by the image name, whereas the other falls back to the animation's own name
  // when the image is empty.
  if (state.theater) {
    load_unowned_shp(state, kAnimationLoad, theater, nullptr);
  } else {
    const std::string& image = state.effective_image();
    // `theater_art` lands in the `new_theater` field, which makes `shp_names` choose the themed
    // file name.
    state.shp_loads = {ObjectImageLoad{image.empty() ? std::string(name) : image, false, theater_art, true}};
  }
  if (theater_art) {
    // A theater load leaves the plain bounds alone, while a plain load drops the theater bounds.
    // The plain load therefore has to come first if both are to be kept.
    state.anim_theater_bounds_loads = state.shp_loads;
  } else {
    state.anim_bounds_loads = state.shp_loads;
    state.anim_theater_bounds_loads.reset();
  }
}

void ObjectImageState::init_anim_theater(ObjectImageState& state, std::string_view name, ImageTheater theater) {
  if (state.theater) {
    // Records two loads of the animation's own name: first with the theater extension, then as
    // plain SHP. For "fire" and extension "sno" that is "FIRE.SNO" followed by "FIRE.SHP". The
    // bounds lists are not touched.
    load_saved_anim_theater_shp(state, name);
    state.shp_loads.push_back({std::string(name), false, false, false});
  } else if (state.new_theater) {
    load_anim_shp(state, name, theater, true);
  }
}

void ObjectImageState::append_saved_overlay_shp(ObjectImageState& state) {
  // The two flags are always opposite here, whatever the state's own `new_theater` says. Earlier
  // loads are kept, and a saved list may hold at most two.
  state.shp_loads.push_back({state.effective_image(), state.theater, !state.theater, false});
}

void ObjectImageState::init_overlay_theater(ObjectImageState& state) {
  // With neither flag set, the loads already recorded remain; otherwise a single load replaces
  // them.
  if (!state.theater && !state.new_theater) return;
  state.shp_loads = {ObjectImageLoad{state.effective_image(), state.theater, state.new_theater, true}};
}

namespace {

void hash_loads(util::state_hasher::StateHasher& h, const std::vector<ObjectImageLoad>& loads) {
  // Writing the length first keeps entries of neighbouring lists from running together in the
  // hash.
  h.write_u64(loads.size());
  for (const ObjectImageLoad& load : loads) {
    util::state_hasher::hash_value(h, load.image);
    h.write_u8(load.theater ? 1 : 0);
    h.write_u8(load.new_theater ? 1 : 0);
    h.write_u8(load.generic_retry ? 1 : 0);
  }
}

void hash_optional_loads(util::state_hasher::StateHasher& h, const std::optional<std::vector<ObjectImageLoad>>& loads) {
  // The presence mark separates an absent list, which writes only 0, from an empty one, which
  // writes 1 and then a length of 0.
  h.write_i64(loads ? 1 : 0);
  if (loads) hash_loads(h, *loads);
}

void hash_pair(util::state_hasher::StateHasher& h, const ModelPair& pair) {
  h.write_u32(pair.vxl);
  h.write_u32(pair.hva);
}

}  // namespace

// Field order and integer widths are part of the result, so changing either changes the hash of an
// unchanged configuration.
void ObjectImageState::hash(util::state_hasher::StateHasher& h) const {
  util::state_hasher::hash_value(h, image);
  for (const bool flag : {alternate_arctic_art, alternate_theater_art, arctic_applied, theater, new_theater, voxel}) {
    h.write_u8(flag ? 1 : 0);
  }
  hash_loads(h, shp_loads);
  hash_optional_loads(h, anim_bounds_loads);
  hash_optional_loads(h, anim_theater_bounds_loads);
  util::state_hasher::hash_value(h, voxel_load);
  util::state_hasher::hash_value(h, image_swap);
  hash_pair(h, model_slots.main);
  hash_pair(h, model_slots.auxiliary);
  hash_pair(h, model_slots.barrel);
  h.write_u64(model_slots.indexed.size());
  for (const ModelGunSlots& gun : model_slots.indexed) {
    hash_pair(h, gun.turret);
    hash_pair(h, gun.barrel);
  }
}

void ObjectImageState::apply_helios_art_image_swap(ObjectImageState& state, const ini_parser::IniFile& art) {
  const ini_parser::IniSection* art_section = art_data::sim_art_section(art, state.image);
  if (art_section == nullptr) return;
  // Only the swap is set; `image` and the loads already recorded keep the old name until a load is
  // recorded again.
  if (const auto swap = art_section->read_name("Image", 64)) state.image_swap = cut_image(*swap);
}

std::optional<RulesError> ObjectImageState::validate_saved_state(const ObjectImageState& state) {
  const auto image_ok = [](std::string_view image) {
    // The length is counted in bytes: 24 pass, 25 fail. An empty name is accepted.
    return image.size() <= kImageCharacters && image.find('\0') == std::string_view::npos;
  };
  const auto loads_ok = [&](const std::vector<ObjectImageLoad>& loads) {
    return loads.size() <= 2 &&
           std::all_of(loads.begin(), loads.end(), [&](const ObjectImageLoad& load) { return image_ok(load.image); });
  };
  const bool valid = image_ok(state.image) && loads_ok(state.shp_loads) &&
                     (!state.anim_bounds_loads || loads_ok(*state.anim_bounds_loads)) &&
                     (!state.anim_theater_bounds_loads || loads_ok(*state.anim_theater_bounds_loads)) &&
                     (!state.voxel_load || image_ok(*state.voxel_load)) &&
                     (!state.image_swap || image_ok(*state.image_swap));
  if (valid) return std::nullopt;
  return RulesError::invalid_saved_state("invalid retained ObjectType image name");
}

std::optional<std::pair<std::optional<std::string>, std::string>> building_voxel_read_names(
    const ini_parser::IniSection& section) {
  const bool turret = section.read_bool("TurretAnimIsVoxel", false);
  const bool barrel = section.read_bool("BarrelAnimIsVoxel", false);
  if (!turret && !barrel) return std::nullopt;
  // The turret name is read even when only the barrel flag is set, since the pair is built from
  // both. The barrel name stays absent without its flag, which differs from a flag with no file
  // given, where it is an empty string.
  const std::string turret_name = section.read_string("TurretAnim", "", 16);
  std::optional<std::string> barrel_name;
  if (barrel) barrel_name = section.read_string("VoxelBarrelFile", "", 16);
  return voxel_frame_catalog::building_voxel_pair_names(turret_name, barrel_name);
}

}  // namespace rules::object_image
