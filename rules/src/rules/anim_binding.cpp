/*
 * Fills animation configurations with the frame counts, heights and end frames of the files they
 * draw from, and works out which animations can affect play. The apply functions first bring in
 * names, references and image states. A binding walk then starts from root names, binds each one
 * through its declared picture or its SHP file, and follows the names it refers to. The scheduler
 * walk must come before the class walk, which skips what the first one bound. Changes to
 * configurations or references are followed by a refresh of the affecting-play set, which the
 * presentation query reads.
 */
#include "rules/anim_binding.h"

#include <deque>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "assets/picture_measure.h"
#include "assets/shp_file.h"
#include "rules/art_data/image_names.h"
#include "rules/retail_sources/folder_files.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace rules::anim_binding {

namespace {

constexpr std::string_view kLogTarget = "rules::anim_binding";
// All bits of a 64-bit float but the sign, so a damage of -0.0 counts as zero.
constexpr std::uint64_t kMagnitudeMask = 0x7FFFFFFFFFFFFFFFull;

using art_data::AnimFolderFiles;
using art_data::AnimTypeRuntimeConfig;
using art_data::ArtRegistry;
using Bytes = std::span<const std::uint8_t>;

// Rounds toward zero: 5 gives 2. It is used for files whose second half of frames holds shadows.
std::int32_t half(std::int32_t value) { return value / 2; }

// Reads a signed 16-bit value, low byte first: 2C 01 gives 300 and FF FF gives -1. Bytes that end
// before the field give nothing, which callers turn into 0.
std::optional<std::int16_t> header16(Bytes bytes, std::size_t at) {
  if (bytes.size() < at + 2) return std::nullopt;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
}
// The SHP header's frame count (byte 6) and height (byte 4), 0 when short.
std::optional<std::int16_t> shp_frame_count(Bytes bytes) { return header16(bytes, 6); }
std::optional<std::int16_t> shp_height(Bytes bytes) { return header16(bytes, 4); }

std::int32_t largest_frame(Bytes bytes) {
  return static_cast<std::int32_t>(assets::shp_file::ShpFile::largest_frame_from_bytes(bytes));
}

// Leaves out spawns, unlike the binding walk: an animation that spawns another already counts as
// affecting play on its own.
template <class Visit>
void for_each_reference(const AnimTypeRuntimeConfig& config, Visit&& visit) {
  for (const std::optional<std::string>* reference :
       {&config.next, &config.trailer_anim, &config.expire_anim, &config.bounce_anim}) {
    if (*reference) visit(**reference);
  }
}

// The views point into the names of the list passed in, so that list must outlive the result.
std::vector<std::string_view> names_of(const auto& types) {
  std::vector<std::string_view> names;
  names.reserve(types.size());
  for (const auto& [name, value] : types) names.emplace_back(name);
  return names;
}

// The first file found among the SHP names of the loads, read noting a
// game-folder file whose frame values differ from the retail copy.
std::optional<Bytes> first_load_file(retail_sources::FolderFiles& folder, const AnimAssetContext& context,
                                     const std::vector<object_image::ObjectImageLoad>& loads,
                                     retail_sources::NotedFiles& noted) {
  // The values by which a game-folder file is compared with the retail copy. Files that agree on
  // both are equal for the purpose of measuring.
  const auto frame_values = [](Bytes bytes) { return std::pair(shp_frame_count(bytes), largest_frame(bytes)); };
  for (const object_image::ObjectImageLoad& load : loads) {
    for (const std::string& name : load.shp_names(context.theater_extension, context.theater)) {
      if (auto bytes = folder.read_noting(name, noted, frame_values)) return bytes;
    }
  }
  return std::nullopt;
}

// Binds an animation whose art declares a picture. The SHP candidates are not drawn from here;
// they serve as the retail files the picture is compared with.
void bind_picture(ArtRegistry& registry, std::string_view name, const AnimTypeRuntimeConfig& config,
                  std::string_view entry_name, const art_data::PictureDecl& decl, bool measured,
                  const std::vector<std::string>& candidates, const assets::asset_manager::AssetStore& store,
                  const AnimAssetContext& context) {
  const auto header = registry.picture_header(entry_name, decl, store, context.theater);
  std::int32_t frames = 0;
  std::int32_t height = 0;
  std::int32_t extent = 0;
  std::optional<std::span<const std::uint8_t>> bytes;
  if (header) {
    frames = static_cast<std::int32_t>(header->frames);
    height = static_cast<std::int32_t>(header->size[1]);
    bytes = store.get_ref(header->name);
    // A picture of one frame is not measured, so its extent stays 0.
    if (measured && bytes && frames > 1) {
      const auto frame = assets::picture_measure::largest_drawn_frame(
          *bytes, static_cast<std::int32_t>(header->size[0]), static_cast<std::int32_t>(header->size[1]));
      extent = static_cast<std::int32_t>(frame.value_or(0));
    }
  }

  retail_sources::FolderFiles folder(store);
  std::vector<std::string_view> views(candidates.begin(), candidates.end());
  AnimFolderFiles files;
  const std::string used = header ? header->name : decl.file;
  // The frame count and the extent are compared as a pair, and the height separately below,
  // because the two go into different file lists. An unmeasured extent is 0 on both sides and so
  // cannot cause a difference.
  folder.note_stand_in(used, std::pair(frames, extent), views, files.frame_count_files, [&](Bytes retail) {
    return std::pair<std::int32_t, std::int32_t>(shp_frame_count(retail).value_or(0),
                                                 measured ? largest_frame(retail) : 0);
  });
  folder.note_stand_in(used, height, views, files.frame_height_files,
                       [](Bytes retail) { return std::int32_t{shp_height(retail).value_or(0)}; });
  note_anim_folder_files(registry, name, std::move(files));

  AnimTypeRuntimeConfig* target = registry.anim_configs.get_mut(name);
  util::check_invariant(target != nullptr, "a bound animation has a configuration");
  // Three cases follow: a header with art keys, a header alone, and art keys without a header.
  // With neither, the configuration stays as it was.
  if (header && config.read_from_art) {
    const std::int32_t shown = config.shadow ? half(frames) : frames;
    target->loaded_frame_count = frames;
    target->loaded_frame_height = height;
    target->loaded_half_frames = measured ? extent : half(frames);
    // A key written in the art wins over the file. Without one, 40 frames end at 20 when half of
    // them are shadows, and at 40 otherwise.
    target->end = config.end_key.value_or(shown);
    target->loop_end = config.loop_end_key.value_or(shown);
  } else if (header) {
    target->loaded_frame_count = frames;
    target->loaded_frame_height = height;
    target->loaded_half_frames = extent;
    // A type that did not read the art keeps its end frames unless its bounds are measured; then
    // the whole file is shown, without a shadow split.
    if (measured) {
      target->end = frames;
      target->loop_end = frames;
    }
  } else if (config.read_from_art) {
    target->loaded_frame_count = 0;
    target->loaded_frame_height = 0;
    target->loaded_half_frames = 0;
    target->end = config.end_key.value_or(0);
    target->loop_end = config.loop_end_key.value_or(0);
  }
}

// Binds an animation drawn from an SHP file. The file found among the candidates gives the count
// and height, while the end frames may come from other files named by the recorded image loads.
void bind_shp(ArtRegistry& registry, std::string_view name, const AnimTypeRuntimeConfig& config, bool measured,
              const std::vector<std::string>& candidates, const assets::asset_manager::AssetStore& store,
              const AnimAssetContext& context) {
  retail_sources::FolderFiles folder(store);
  AnimFolderFiles files;
  std::optional<Bytes> found;
  for (const std::string& candidate : candidates) {
    // The first candidate that resolves is final, even if reading it then fails, because the loop
    // breaks after it.
    if (!store.resolve_ref(candidate)) continue;
    found = folder.read_noting(candidate, files.frame_count_files, shp_frame_count);
    folder.read_noting(candidate, files.frame_height_files, shp_height);
    break;
  }
  // With no file and no art keys there is nothing to bind: the configuration stays as it is, and a
  // note left by an earlier binding is removed.
  if (!found && !config.read_from_art) {
    registry.anim_folder_files.erase(std::string(name));
    return;
  }
  const std::int32_t frame_count = found ? shp_frame_count(*found).value_or(0) : 0;
  const std::int32_t height = found ? shp_height(*found).value_or(0) : 0;
  AnimTypeRuntimeConfig* target = registry.anim_configs.get_mut(name);
  util::check_invariant(target != nullptr, "a bound animation has a configuration");

  if (config.read_from_art || measured) {
    const object_image::ObjectImageState* state = nullptr;
    if (auto it = registry.anim_image_loads.find(name); it != registry.anim_image_loads.end()) state = &it->second;
    std::optional<Bytes> measured_file = found;
    // A recorded load list replaces the candidate file for measuring even when none of its files
    // is found. In that case the end frames fall back to the art keys, or to 0.
    if (state != nullptr && state->anim_bounds_loads) {
      measured_file = first_load_file(folder, context, *state->anim_bounds_loads, files.frame_count_files);
    }
    std::int32_t end = config.end_key.value_or(0);
    std::int32_t loop_end = config.loop_end_key.value_or(0);
    std::int32_t extent = 0;
    if (measured_file) {
      const std::int32_t count = shp_frame_count(*measured_file).value_or(0);
      const std::int32_t shown = config.shadow ? half(count) : count;
      end = config.end_key.value_or(shown);
      loop_end = config.loop_end_key.value_or(shown);
      extent = measured ? largest_frame(*measured_file) : half(count);
    }
    // The theater's file is applied last. It sets the extent to half its own count but fills the
    // end frames only where they are still 0: with 30 frames, no shadow and no keys, the end and
    // loop end become 30 and the extent 15. The loop end takes the end frame rather than the
    // count, so it follows an end key.
    if (state != nullptr && state->anim_theater_bounds_loads) {
      if (const auto theater_file =
              first_load_file(folder, context, *state->anim_theater_bounds_loads, files.frame_count_files)) {
        const std::int32_t count = shp_frame_count(*theater_file).value_or(0);
        extent = half(count);
        if (end == 0) end = config.shadow ? half(count) : count;
        if (loop_end == 0) loop_end = end;
      }
    }
    target->loaded_frame_count = frame_count;
    target->loaded_frame_height = height;
    target->loaded_half_frames = extent;
    target->end = end;
    target->loop_end = loop_end;
  } else {
    target->loaded_frame_count = frame_count;
    target->loaded_frame_height = height;
    // Without art keys or measured bounds there is no extent, and the end frames are left alone.
    target->loaded_half_frames = 0;
  }
  note_anim_folder_files(registry, name, std::move(files));
}

// One binding walk from the roots; `bind_known` decides per name whether it
// is bound, and `missing` is called for a name without a configuration (it
// may add one and answer true to bind it).
template <class Missing, class Bound>
std::expected<void, util::Error> walk(ArtRegistry& registry, std::span<const std::string> roots,
                                      const assets::asset_manager::AssetStore& store, const AnimAssetContext& context,
                                      std::set<std::string, std::less<>>& seen, Missing&& missing, Bound&& bound) {
  std::deque<std::string> queue;
  for (const std::string& root : roots) {
    if (!root.empty()) queue.push_back(util::ascii::uppercase(root));
  }
  while (!queue.empty()) {
    std::string name = std::move(queue.front());
    queue.pop_front();
    // Animations may refer to themselves or to each other in a ring, so this check is what ends
    // the walk. It also means a name is bound once and reported missing once.
    if (seen.contains(name)) continue;
    seen.insert(name);
    const AnimTypeRuntimeConfig* config = registry.anim_configs.get(name);
    if (config == nullptr) {
      auto added = missing(name);
      if (!added) return std::unexpected(added.error());
      if (!*added) continue;
      // Looked up again because the callback may just have added it. A callback that answers true
      // must have done so, since the result is used without a check.
      config = registry.anim_configs.get(name);
    }
    // Binding writes to the registry, so the walk keeps a copy: it serves as the unchanged input
    // of the binding and as the source of the names to follow.
    AnimTypeRuntimeConfig copy = *config;
    bind_one_anim_asset(registry, name, copy, store, context);
    bound(name);
    for (const std::optional<std::string>* next :
         {&copy.next, &copy.trailer_anim, &copy.bounce_anim, &copy.expire_anim, &copy.spawns}) {
      if (*next) queue.push_back(**next);
    }
  }
  return {};
}

}  // namespace

// Returns one key per name, in the same order. The first use of a name gets its uppercase form. A
// repeat gets a key with its position after a NUL character, so Boom followed by BOOM gives BOOM
// and then NUL plus ANIM:1:BOOM. The repeat thus has its own entry and does not overwrite the
// first.
std::vector<std::string> anim_keys(std::span<const std::string_view> names) {
  std::vector<std::string> keys;
  keys.reserve(names.size());
  std::set<std::string, std::less<>> earlier;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string upper = util::ascii::uppercase(names[i]);
    if (earlier.insert(upper).second) {
      keys.push_back(std::move(upper));
    } else {
      keys.push_back(std::string(1, '\0') + util::ascii::uppercase(fmt::format("ANIM:{}:{}", i, names[i])));
    }
  }
  return keys;
}

// Types without a configuration are passed over. The refresh waits until all references are in
// place, because a single changed link can alter the result for a whole chain.
void apply_anim_type_references(
    ArtRegistry& registry,
    std::span<const std::pair<std::string, native_processing::processed_type::AnimTypeReferences>> types) {
  const std::vector<std::string> keys = anim_keys(names_of(types));
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (AnimTypeRuntimeConfig* config = registry.anim_configs.get_mut(keys[i])) types[i].second.apply_to(*config);
  }
  refresh_anim_types_affecting_play(registry);
}

std::expected<void, util::Error> apply_anim_type_read_states(ArtRegistry& registry,
                                                             std::span<const std::pair<std::string, bool>> types) {
  const std::vector<std::string> keys = anim_keys(names_of(types));
  // All configurations are made before the first is inserted, because an insert could change what
  // the lookup returns for a later type. An empty slot means the type reads art but has no
  // configuration, and it is skipped below.
  std::vector<std::optional<AnimTypeRuntimeConfig>> made;
  made.reserve(types.size());
  for (const auto& [name, reads_art] : types) {
    if (!reads_art) {
      made.emplace_back(art_data::unread_anim_type_config(name));
    } else if (const AnimTypeRuntimeConfig* config = registry.anim_runtime_config(name)) {
      made.emplace_back(*config);
    } else {
      made.emplace_back();
    }
  }
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (!made[i]) continue;
    if (auto inserted = registry.anim_configs.insert(keys[i], std::move(*made[i])); !inserted) {
      return std::unexpected(inserted.error());
    }
  }
  refresh_anim_types_affecting_play(registry);
  return {};
}

void apply_anim_type_image_states(ArtRegistry& registry,
                                  std::span<const std::pair<std::string, object_image::ObjectImageState>> types) {
  // Loads from an earlier call are dropped, so a type no longer listed has none. Types without a
  // configuration still get their loads recorded. No refresh is needed, since the presentation
  // test does not look at the image.
  registry.anim_image_loads.clear();
  const std::vector<std::string> keys = anim_keys(names_of(types));
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (AnimTypeRuntimeConfig* config = registry.anim_configs.get_mut(keys[i])) config->image = types[i].second.image;
    registry.anim_image_loads.insert_or_assign(keys[i], types[i].second);
  }
}

// True when an animation has nothing that reaches beyond drawing: no damage, spawns, weapon or
// terrain effects, and no random timing. A type that did not read its art fails the test too, so
// unknown animations count as affecting play. A new field with an effect on play has to be added
// here.
bool presentation_only_config(const AnimTypeRuntimeConfig& c) {
  return (c.damage.bits() & kMagnitudeMask) == 0 && c.damage_delay == 0 && c.read_from_art && !c.weapon && !c.warhead &&
         !c.spawns && !c.spawned_particle_system && !c.tiberium_spawn_type && c.make_infantry == -1 && !c.scorch &&
         !c.crater && !c.bouncer && !c.is_meteor && !c.is_tiberium && !c.is_animated_tiberium &&
         !c.tiberium_chain_reaction && !c.is_veins && !c.hide_if_no_ore && !c.flamer && !c.sticky && !c.psi_warning &&
         !c.is_flaming_guy && !c.random_rate && !c.random_loop_delay;
}

// An animation affects play if it does so itself or leads to one that does. The links are
// therefore stored backwards, from the referenced name to those naming it. If A has B as its next
// animation and B has a weapon, B is a root and A is reached from it.
void refresh_anim_types_affecting_play(ArtRegistry& registry) {
  std::vector<std::string> roots;
  std::map<std::string, std::vector<std::string>, std::less<>> referrers;
  registry.anim_configs.for_each([&](std::string_view name, const AnimTypeRuntimeConfig& config) {
    if (!presentation_only_config(config)) roots.emplace_back(name);
    for_each_reference(config, [&](const std::string& referenced) {
      referrers[util::ascii::uppercase(referenced)].emplace_back(name);
    });
  });
  decltype(registry.anim_types_affecting_play) affecting;
  std::vector<std::string> work;
  for (std::string& root : roots) {
    // The set doubles as the record of visited names, so rings of references end and no name is
    // worked on twice.
    if (affecting.insert(root).second) work.push_back(std::move(root));
  }
  while (!work.empty()) {
    const std::string name = std::move(work.back());
    work.pop_back();
    const auto it = referrers.find(name);
    if (it == referrers.end()) continue;
    for (const std::string& referrer : it->second) {
      if (affecting.insert(referrer).second) work.push_back(referrer);
    }
  }
  // Replaces the whole set, so a name that has stopped affecting play drops out.
  registry.anim_types_affecting_play = std::move(affecting);
}

// A root or referenced name without a configuration is given an unread one and bound like the
// rest, so the walk goes on through it. The walked names become the scheduler set only on success;
// after an error the previous set remains.
std::expected<void, util::Error> bind_scheduler_anim_assets(ArtRegistry& registry, std::span<const std::string> roots,
                                                            const assets::asset_manager::AssetStore& store,
                                                            const AnimAssetContext& context) {
  std::set<std::string, std::less<>> seen;
  bool added_any = false;
  auto walked = walk(
      registry, roots, store, context, seen,
      [&](const std::string& name) -> std::expected<bool, util::Error> {
        auto added = registry.anim_configs.add(name, art_data::unread_anim_type_config(name));
        if (!added) return std::unexpected(added.error());
        added_any = true;
        return true;
      },
      [](const std::string&) {});
  if (!walked) return walked;
  registry.scheduler_anim_types = std::move(seen);
  // Binding known types changes no field the presentation test looks at, so a refresh is due only
  // after an addition.
  if (added_any) refresh_anim_types_affecting_play(registry);
  return {};
}

// Returns how many names had no configuration. Unlike the scheduler walk it adds none for them, so
// they are logged and left unbound.
std::uint32_t bind_anim_class_assets(ArtRegistry& registry, std::span<const std::string> roots,
                                     const assets::asset_manager::AssetStore& store, const AnimAssetContext& context) {
  std::uint32_t missing = 0;
  // Starts from the names already bound for the scheduler, so these are skipped together with
  // their references. Newly bound names join the scheduler set through the last callback.
  std::set<std::string, std::less<>> seen = registry.scheduler_anim_types;
  auto walked = walk(
      registry, roots, store, context, seen,
      [&](const std::string& name) -> std::expected<bool, util::Error> {
        ++missing;
        util::log::warn(kLogTarget, "AnimClass animation [{}] has no AnimType and will draw nothing", name);
        return false;
      },
      [&](const std::string& name) { registry.scheduler_anim_types.insert(name); });
  // The walk can fail only through the callback for missing names, and the one above returns no
  // error.
  util::check_invariant(walked.has_value(), "the class binding adds no configuration");
  return missing;
}

void bind_one_anim_asset(ArtRegistry& registry, std::string_view name, AnimTypeRuntimeConfig config,
                         const assets::asset_manager::AssetStore& store, const AnimAssetContext& context) {
  const std::string image = resolve_anim_image_id(registry, name);
  const std::vector<std::string> candidates = art_data::effect_shp_candidates(
      context.skip_loads, &registry, name, image, context.theater_extension, context.theater);
  bool has_bounds = false;
  if (auto it = registry.anim_image_loads.find(name); it != registry.anim_image_loads.end()) {
    has_bounds = it->second.anim_bounds_loads.has_value();
  }
  // Measured means that the largest drawn frame is used in place of half the frame count. It needs
  // recorded bounds loads, and an art-reading type that names its own image is left out.
  const bool measured = has_bounds && (!config.read_from_art || config.image.empty());
  // A declared picture takes precedence; the SHP candidates are then used for comparison alone.
  if (const auto declared = registry.declared_entry(name); declared && declared->second->picture) {
    bind_picture(registry, name, config, declared->first, *declared->second->picture, measured, candidates, store,
                 context);
    return;
  }
  bind_shp(registry, name, config, measured, candidates, store, context);
}

// Collects the normal, damaged and garrisoned images of the building animations. The set removes
// repeats that differ only in case and gives the roots a fixed order.
std::vector<std::string> building_anim_roots(const ArtRegistry& registry) {
  std::set<std::string, std::less<>> names;
  const auto add = [&](std::string_view name) {
    if (!name.empty()) names.insert(util::ascii::uppercase(name));
  };
  for (const auto& [entry_name, entry] : registry.iter_entries()) {
    for (const art_data::BuildingAnimConfig& anim : entry->building_anims) {
      add(anim.image);
      if (anim.damaged) add(anim.damaged->image);
      if (anim.garrisoned) add(anim.garrisoned->image);
    }
  }
  return {names.begin(), names.end()};
}

void note_anim_folder_files(ArtRegistry& registry, std::string_view name, AnimFolderFiles files) {
  // Two empty lists erase the entry, so binding again after a game-folder file is gone leaves no
  // stale note.
  if (files.frame_count_files.empty() && files.frame_height_files.empty()) {
    if (auto it = registry.anim_folder_files.find(name); it != registry.anim_folder_files.end()) {
      registry.anim_folder_files.erase(it);
    }
    return;
  }
  registry.anim_folder_files.insert_or_assign(std::string(name), std::move(files));
}

// Answers from the set made by the last refresh, so it is current only if one followed the latest
// change. A name the registry does not know is reported as presentation only.
bool anim_presentation_only(const ArtRegistry& registry, std::string_view name) {
  return !registry.anim_types_affecting_play.contains(util::ascii::uppercase(name));
}

// An empty image name counts as none, and the animation's own name is used instead.
std::string resolve_anim_image_id(const ArtRegistry& registry, std::string_view name) {
  const AnimTypeRuntimeConfig* config = registry.anim_runtime_config(name);
  return util::ascii::uppercase(config != nullptr && !config->image.empty() ? std::string_view(config->image) : name);
}

}  // namespace rules::anim_binding
