// The retail engine's startup mount order, the numbered and wildcard archive
// families, the disc media archives, the base-game launch's deferred md
// archives, the catalogue of nested archives and the on-demand pairs.

#include <fmt/format.h>

#include "assets/asset_manager/archive_matching.h"
#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"
#include "util/ascii.h"
#include "util/case_insensitive_path.h"
#include "util/du2_launch.h"
#include "util/error.h"
#include "util/log.h"
#include "util/safe_path.h"
#include "util/utf8.h"

namespace assets::asset_manager {
namespace {

namespace fs = std::filesystem;
using asset_manager::archive_name_matches;

}  // namespace

// Holds the names that catalog_named_nested_archives looks for inside each mounted archive. Fewer
// names than the stated 51 would still compile and leave empty ones at the end, so the count and
// the list must change together.
const std::array<std::string_view, 51> kNamedNestedArchives = {
    "audio.mix",    "audiomd.mix", "cache.mix",     "cachemd.mix", "cameo.mix",     "cameomd.mix",  "cameos.mix",
    "conquer.mix",  "conqmd.mix",  "des.mix",       "desert.mix",  "generic.mix",   "genermd.mix",  "isodes.mix",
    "isodesmd.mix", "isogen.mix",  "isogenmd.mix",  "isolun.mix",  "isolunmd.mix",  "isosnomd.mix", "isosnow.mix",
    "isotemp.mix",  "isotem.mix",  "isotemmd.mix",  "isourb.mix",  "isourbmd.mix",  "isoubn.mix",   "isoubnmd.mix",
    "load.mix",     "loadmd.mix",  "local.mix",     "localmd.mix", "lun.mix",       "lunar.mix",    "neutral.mix",
    "ntrlmd.mix",   "sidec01.mix", "sidec01md.mix", "sidec02.mix", "sidec02md.mix", "sidenc01.mix", "sidenc02.mix",
    "sno.mix",      "snow.mix",    "snowmd.mix",    "tem.mix",     "temperat.mix",  "ubn.mix",      "urb.mix",
    "urban.mix",    "urbann.mix"};

// Mounts the startup archives in a fixed order that varies with the onyx setting. A failure of a
// single named archive goes through record_archive_issue first, and only an error handed back from
// there ends the sequence.
std::expected<void, AssetError> AssetStore::mount_startup_sequence(MediaArchiveMode media, Issues* issues) {
  bool onyx = false;
  switch (onyx_setting_) {
    case OnyxSetting::On:
      onyx = true;
      break;
    case OnyxSetting::Off:
      onyx = false;
      break;
    case OnyxSetting::Auto:
      onyx = auto_mounts_onyx();
      break;
  }
  const auto mount = [&](std::string_view name, bool required) -> std::expected<bool, AssetError> {
    return mount_startup_archive(name, required, issues);
  };
  const auto languages = [&]() -> std::expected<void, AssetError> {
    for (std::string_view name : {"langmd.mix", "language.mix"}) {
      if (auto mounted = mount(name, false); !mounted) return std::unexpected(mounted.error());
    }
    return {};
  };

  // The language archives go before the expansion archives without onyx, and after the required
  // core archives with it.
  if (!onyx) TILMARK_TRY_VOID(languages());
  // Counts down from 99 to 00, with two digits in each name. The counter must be signed, or the
  // loop condition would hold forever.
  for (int number = 99; number >= 0; --number) {
    TILMARK_TRY_VOID(mount(fmt::format("{}{:02}.mix", archive_names_.expansion_prefix, number), false));
  }
  if (onyx) TILMARK_TRY_VOID(mount("onyx.mix", false));
  for (std::string_view name : {"du2md.mix", "du2.mix", "cachemd.mix", "cache.mix", "localmd.mix", "local.mix"}) {
    TILMARK_TRY_VOID(mount(name, true));
  }
  if (onyx) TILMARK_TRY_VOID(languages());
  TILMARK_TRY(const bool audio_md, mount("audiomd.mix", false));
  // A deferred audiomd.mix also reports false, so audio.mix is tried in that case too.
  if (!audio_md) TILMARK_TRY_VOID(mount("audio.mix", false));
  select_audio_pair();
  // Finding no match is fine here, so the result is ignored; a failed folder listing ends the
  // sequence without going through issues.
  for (std::string_view family : {"ecache", "elocal"}) TILMARK_TRY_VOID(mount_wildcard_archives(std::nullopt, family));
  TILMARK_TRY_VOID(mount("conqmd.mix", true));
  for (std::string_view name : {"genermd.mix", "generic.mix", "isogenmd.mix", "isogen.mix"}) {
    TILMARK_TRY_VOID(mount(name, false));
  }
  for (std::string_view name : {"conquer.mix", "cameomd.mix", "cameo.mix"}) TILMARK_TRY_VOID(mount(name, true));
  TILMARK_TRY_VOID(mount_startup_map_media(media, archive_names_, issues));
  TILMARK_TRY_VOID(mount_reported_archive(archive_names_.multiplayer, issues));
  const std::string theme = archive_names_.theme;
  TILMARK_TRY_VOID(mount(theme, false));
  TILMARK_TRY_VOID(mount("theme.mix", false));
  TILMARK_TRY_VOID(mount_startup_movie_media(media, archive_names_, issues));
  // Deferred archives must be mounted before the catalogue is built, because it searches the
  // mounted archives and skips names already known.
  mount_deferred_md_archives();
  catalog_named_nested_archives();
  return {};
}

// False means that the archive did not mount, was deferred, or failed with its issue recorded. In
// a du2 launch an md archive is only noted, once per name, for mount_deferred_md_archives.
std::expected<bool, AssetError> AssetStore::mount_startup_archive(std::string_view name, bool required,
                                                                  Issues* issues) {
  if (util::du2_launch::enabled() && asset_manager::is_md_startup_archive(name)) {
    if (std::find(deferred_md_archives_.begin(), deferred_md_archives_.end(), name) == deferred_md_archives_.end()) {
      deferred_md_archives_.emplace_back(name);
    }
    return false;
  }
  auto mounted = mount_named_archive(name, required);
  if (mounted) return mounted;
  if (auto recorded = record_archive_issue(name, required, std::move(mounted.error()), issues); !recorded) {
    return std::unexpected(std::move(recorded.error()));
  }
  return false;
}

// Asks for the mount as required but records a failure as not required. It also goes past the du2
// check, so a name given here is not deferred.
std::expected<bool, AssetError> AssetStore::mount_reported_archive(std::string_view name, Issues* issues) {
  auto mounted = mount_named_archive(name, true);
  if (mounted) return mounted;
  if (auto recorded = record_archive_issue(name, false, std::move(mounted.error()), issues); !recorded) {
    return std::unexpected(std::move(recorded.error()));
  }
  return false;
}

// An unsafe parent and a missing folder both give an empty result with matched false; other
// listing errors are returned. A single archive that fails to load is only logged, and the loop
// goes on.
std::expected<WildcardMount, AssetError> AssetStore::mount_wildcard_archives(std::optional<std::string_view> parent,
                                                                             std::string_view prefix) {
  if (parent && !util::safe_path::is_safe_component(*parent)) return WildcardMount{};
  std::vector<fs::path> folders = {root_};
  if (mod_folder_) folders.push_back(mod_folder_->path());
  if (parent) {
    for (fs::path& folder : folders) folder /= *parent;
  }
  auto listing = util::case_insensitive_path::native_listing_over(folders);
  if (!listing) {
    if (listing.error().kind() == util::IoErrorKind::NotFound) return WildcardMount{};
    return std::unexpected(AssetError(std::move(listing.error())));
  }
  WildcardMount result;
  const bool du2 = util::du2_launch::enabled();
  for (const fs::path& path : *listing) {
    const std::string file_name = path.filename().native();
    if (!asset_manager::retail_enumerated_file(path) || !util::utf8::is_valid(file_name) ||
        !asset_manager::mix_wildcard_family_matches(path, prefix)) {
      continue;
    }
    // Skipped rather than deferred, and before result is touched, so in a du2 launch an md file
    // does not count as a match.
    if (du2 && asset_manager::is_md_startup_archive(file_name)) {
      util::log::debug(kLogTarget, "-du2: skipping md wildcard archive {}", file_name);
      continue;
    }
    // The parent becomes part of the registered name, as in MIXFILES\movies01.mix. An archive
    // already known under its identifier counts as mounted and is not loaded again.
    const std::string identifier = parent ? fmt::format("{}\\{}", *parent, file_name) : file_name;
    bool mounted = archive_is_known(identifier);
    if (!mounted) {
      auto loaded = mix_archive::MixArchive::load(path, mix_key_);
      if (loaded) {
        append_registered_archive({identifier, std::move(*loaded)});
        mounted = true;
      } else {
        util::log::debug(kLogTarget, "Skipping media archive {}: {}", path.string(), loaded.error().message());
      }
    }
    // The result describes the first matching file alone: if that one fails to load and the second
    // succeeds, mounted stays false although the second is registered.
    if (!result.matched) result.mounted = mounted;
    result.matched = true;
  }
  return result;
}

std::expected<void, AssetError> AssetStore::mount_startup_map_media(MediaArchiveMode media, const ArchiveNames& names,
                                                                    Issues* issues) {
  if (const auto* numbered = std::get_if<MediaArchiveMode::Numbered>(&media.value)) {
    // Widened to 64 bits before one is added. Index 0 gives disc 1, as in maps01.mix. Both
    // archives below are tried, whether or not the first mounts.
    const std::int64_t disc = std::int64_t{numbered->media_index} + 1;
    TILMARK_TRY_VOID(mount_reported_archive(fmt::format("{}{:02}.mix", names.map_prefix, disc), issues));
    TILMARK_TRY_VOID(mount_startup_archive(fmt::format("maps{:02}.mix", disc), false, issues));
    return {};
  }
  const std::string pattern = util::ascii::uppercase(names.map_prefix) + "*.MIX";
  auto first = mount_wildcard_archives(std::nullopt, names.map_prefix);
  if (!first) return record_archive_issue(pattern, false, std::move(first.error()), issues);
  if (!first->matched) {
    auto second = mount_wildcard_archives(std::nullopt, "maps");
    if (!second) return record_archive_issue(pattern, false, std::move(second.error()), issues);
  }
  // Mounting the maps family does not cancel the issue: it is recorded whenever the prefixed
  // family had no match or its first match did not load.
  if (!first->matched || !first->mounted) {
    return record_archive_issue(pattern, false, AssetError::AssetNotFound{pattern}, issues);
  }
  return {};
}

std::expected<void, AssetError> AssetStore::mount_startup_movie_media(MediaArchiveMode media, const ArchiveNames& names,
                                                                      Issues* issues) {
  if (const auto* numbered = std::get_if<MediaArchiveMode::Numbered>(&media.value)) {
    const std::int64_t disc = std::int64_t{numbered->media_index} + 1;
    TILMARK_TRY(const bool mounted,
                mount_startup_archive(fmt::format("{}{:02}.mix", names.movie_prefix, disc), false, issues));
    // The movies archive is tried only when the prefixed one did not mount, unlike the map media,
    // where both are tried.
    if (!mounted) TILMARK_TRY_VOID(mount_reported_archive(fmt::format("movies{:02}.mix", disc), issues));
    return {};
  }
  const std::string prefix = util::ascii::uppercase(names.movie_prefix);
  const std::string first_disc = prefix + "01.MIX";
  const std::string third_disc = prefix + "03.MIX";
  const auto in_folder = [](const std::string& name) { return "MIXFILES/" + name; };

  std::optional<std::string_view> parent;
  std::string family = names.movie_prefix;
  // The first probe that succeeds picks folder and family: disc 03 before disc 01, MIXFILES before
  // the root, and the movies family last. The empty branches matter, because they keep the
  // defaults and stop later probes from running. With no hit, the prefixed family is searched in
  // the root.
  if (raw_relative_file_available(in_folder(third_disc))) {
    parent = "MIXFILES";
  } else if (raw_relative_file_available(third_disc)) {
  } else if (raw_relative_file_available(in_folder(first_disc))) {
    parent = "MIXFILES";
  } else if (raw_relative_file_available(first_disc)) {
  } else if (raw_relative_file_available("MIXFILES/MOVIES01.MIX")) {
    parent = "MIXFILES";
    family = "movies";
  } else if (raw_relative_file_available("MOVIES01.MIX")) {
    family = "movies";
  }
  // This text only names the family in recorded issues; the matching itself goes by family.
  const std::string pattern = family == "movies" && names.movie_prefix != "movies" ? "MOVIES*.MIX" : prefix + "*.MIX";

  auto first = mount_wildcard_archives(parent, family);
  if (!first) return record_archive_issue(pattern, false, std::move(first.error()), issues);
  // Unlike the maps fallback, a movies archive mounted here settles the matter and no issue is
  // recorded.
  if (!first->matched) {
    auto second = mount_wildcard_archives(std::nullopt, "movies");
    if (!second) return record_archive_issue(pattern, false, std::move(second.error()), issues);
    if (!second->mounted) return record_archive_issue(pattern, false, AssetError::AssetNotFound{pattern}, issues);
    return {};
  }
  if (!first->mounted) return record_archive_issue(pattern, false, AssetError::AssetNotFound{pattern}, issues);
  return {};
}

void AssetStore::mount_deferred_md_archives() {
  // The list is moved out and then cleared, since a moved-from vector has unspecified contents.
  // The loop calls mount_named_archive directly, because mount_startup_archive would defer the
  // same names again in a du2 launch.
  std::vector<std::string> deferred = std::move(deferred_md_archives_);
  deferred_md_archives_.clear();
  for (const std::string& name : deferred) {
    auto mounted = mount_named_archive(name, false);
    if (mounted) {
      util::log::debug(kLogTarget, "-du2: mounted md fallback archive {}: {}", name, *mounted);
    } else {
      util::log::debug(kLogTarget, "-du2: could not mount md fallback {}: {}", name, mounted.error().message());
    }
  }
}

void AssetStore::catalog_named_nested_archives() {
  std::vector<NamedArchive> catalogued;
  for (const NamedArchive& holder : archives_) {
    for (std::string_view name : asset_manager::kNamedNestedArchives) {
      // The check against catalogued lets the first holder in archive order supply a name.
      // Archives found here are not searched in turn, since the outer loop runs over archives_
      // alone.
      if (archive_is_known(name) || first_answering(catalogued, name) != nullptr) continue;
      auto nested = holder.archive.nested_archive_by_id(mix_hash::mix_id(name));
      // An empty nested archive does not take the name, so a later holder can still supply it.
      if (!nested || !*nested || (*nested)->entry_count() == 0) continue;
      catalogued.push_back({fmt::format("{} -> {}", holder.name, name), std::move(**nested)});
    }
  }
  if (catalogued.empty()) return;
  util::log::info(kLogTarget, "Catalogued {} unregistered named nested archives", catalogued.size());
  for (NamedArchive& archive : catalogued) unregistered_archives_.push_back(std::move(archive));
}

// The first archive of the pair decides: if it does not mount, the second is not tried. With base
// first, the result is true once base mounts, even if md then reports false; with md first, it is
// true only when both mount. An error from either is returned.
std::expected<bool, AssetError> AssetStore::mount_pair(std::string_view base, std::string_view md, bool base_first) {
  if (base_first) {
    TILMARK_TRY(const bool mounted, mount_named_archive(base, false));
    if (mounted) TILMARK_TRY_VOID(mount_named_archive(md, false));
    return mounted;
  }
  TILMARK_TRY(const bool md_mounted, mount_named_archive(md, false));
  if (!md_mounted) return false;
  return mount_named_archive(base, false);
}

// A du2 launch mounts load.mix before loadmd.mix; any other launch needs loadmd.mix to mount
// first.
std::expected<bool, AssetError> AssetStore::register_loading_archives() {
  return mount_pair("load.mix", "loadmd.mix", util::du2_launch::enabled());
}

std::expected<bool, AssetError> AssetStore::register_neutral_archives() {
  return mount_pair("neutral.mix", "ntrlmd.mix", util::du2_launch::enabled());
}

}  // namespace assets::asset_manager
