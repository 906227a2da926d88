/*
 * Builds the music catalog in two stages: the INI text becomes entries, then a scan of the asset
 * store marks which entries have a sound file and how long it plays. Catalog selection and the
 * report of missing music share that path and run it on the same two INI names. Ids are compared
 * without ASCII case throughout, and an entry's position in the vector is the index that lookups
 * return. The scan has to come before any use of the availability flags, since parsing leaves them
 * false.
 */
#include "rules/theme_ini.h"

#include <algorithm>
#include <array>

#include "assets/opus_file.h"
#include "assets/wav_file.h"
#include "rules/retail_sources/selection.h"
#include "rules/retail_sources/shipped_inis.h"
#include "util/ascii.h"

namespace rules::theme_ini {

namespace {

constexpr std::string_view kExtraThemeIni = "theme.ini";

// An exact match wins; otherwise the first section in file order whose name differs only by ASCII
// case is used.
const ini_parser::IniSection* find_section_ignoring_case(const ini_parser::IniFile& ini, std::string_view name) {
  if (const ini_parser::IniSection* section = ini.section(name)) return section;
  for (std::string_view candidate : ini.section_names()) {
    if (util::ascii::equals_ignore_case(candidate, name)) return ini.section(candidate);
  }
  return nullptr;
}

void read_theme_section(ThemeEntry& entry, const ini_parser::IniSection& section) {
  const std::string sound = section.read_string("Sound", "", 256);
  // With nothing but markers, find_first_not_of returns npos, and substr would throw on it.
  // Clamping to the size gives an empty string instead: "$#Track" becomes "Track", and "##"
  // becomes "".
  entry.sound = sound.substr(std::min(sound.find_first_not_of("#$"), sound.size()));
  // The entry's current values serve as defaults here, so a missing key changes nothing; a fresh
  // entry stays normal and non-repeating.
  entry.scenario = section.read_int("Scenario", entry.scenario);
  entry.normal = section.read_bool("Normal", entry.normal);
  entry.repeat = section.read_bool("Repeat", entry.repeat);
  if (const auto side = section.read_name("Side", 128)) entry.side = std::string(*side);
  // Has to follow the read of Normal, since it tests the value just read.
  if (entry.normal) entry.name = section.read_string("Name", "", 1024);
}

std::optional<std::size_t> position_of(const std::vector<ThemeEntry>& entries, std::string_view id) {
  for (std::size_t position = 0; position < entries.size(); ++position) {
    if (util::ascii::equals_ignore_case(entries[position].id, id)) return position;
  }
  return std::nullopt;
}

// The scanned entries of a selected theme INI, or why it was not selected.
util::Result<std::vector<ThemeEntry>> scanned_entries(const assets::asset_manager::AssetStore& store,
                                                      std::string_view name, OpusSounds& opus) {
  auto selected = retail_sources::select_game_ini(store, name, store.onyx_applies());
  if (!selected) return std::unexpected(std::move(selected.error()));
  std::vector<ThemeEntry> entries = catalog_from_ini(selected->ini);
  scan_catalog_availability(entries, store, opus);
  return entries;
}

}  // namespace

std::vector<ThemeEntry> catalog_from_ini(const ini_parser::IniFile& ini) {
  std::vector<ThemeEntry> entries;
  const ini_parser::IniSection* themes = ini.section("Themes");
  if (themes == nullptr) return entries;
  for (std::string_view key : themes->keys()) {
    const std::optional<std::string_view> id = themes->read_name(key, 32);
    if (!id) continue;
    std::size_t position = 0;
    // A repeated id reuses its entry and keeps the first position and spelling: the values
    // "Intro", "Score", "INTRO" give two entries, with "Intro" at 0. An id without a section still
    // takes a place, with an empty sound.
    if (const auto found = position_of(entries, *id)) {
      position = *found;
    } else {
      position = entries.size();
      ThemeEntry fresh;
      fresh.id = std::string(*id);
      entries.push_back(std::move(fresh));
    }
    if (const ini_parser::IniSection* section = find_section_ignoring_case(ini, *id)) {
      read_theme_section(entries[position], *section);
    }
  }
  return entries;
}

void scan_catalog_availability(std::vector<ThemeEntry>& entries, const assets::asset_manager::AssetStore& store,
                               OpusSounds& opus) {
  for (ThemeEntry& entry : entries) {
    // Cleared first so that a second scan cannot keep results from an earlier one.
    entry.available = false;
    entry.duration_seconds = 0;
    if (entry.sound.empty()) continue;
    // An Opus file settles the entry, and the WAV is then not looked up. Either kind counts as
    // available even when its length cannot be read; the duration is then 0.
    if (const auto bytes = store.get_ref(assets::opus_file::override_name(entry.sound))) {
      entry.available = true;
      entry.duration_seconds = assets::opus_file::duration_seconds(*bytes).value_or(0);
      opus.insert(util::ascii::lowercase(entry.sound));
      continue;
    }
    if (const auto bytes = store.get_ref(entry.sound + ".wav")) {
      entry.available = true;
      if (const auto wav = assets::wav_file::WavFile::parse(*bytes)) {
        entry.duration_seconds = wav->native_duration_seconds().value_or(0);
      }
    }
  }
}

ThemeCatalog ThemeCatalog::select(const assets::asset_manager::AssetStore& store) {
  OpusSounds opus;
  const std::string first_name = retail_sources::gameplay_roots_in_force(store).theme;
  // A theme file that cannot be selected counts as an empty list, so the extra file can still
  // supply themes.
  std::vector<ThemeEntry> entries = scanned_entries(store, first_name, opus).value_or(std::vector<ThemeEntry>{});
  if (auto extra = scanned_entries(store, kExtraThemeIni, opus)) {
    for (ThemeEntry& entry : *extra) {
      if (!entry.normal || !entry.available) continue;
      // Tested against the growing list, so the roots' file wins over the extra one for the same
      // id. If both names denote the same file, nothing is added twice.
      if (position_of(entries, entry.id)) continue;
      entries.push_back(std::move(entry));
    }
  }
  return ThemeCatalog(std::move(entries), std::make_shared<const OpusSounds>(std::move(opus)));
}

ThemeCatalog ThemeCatalog::without_scan() const {
  std::vector<ThemeEntry> entries = entries_;
  for (ThemeEntry& entry : entries) {
    entry.available = false;
    entry.duration_seconds = 0;
  }
  return ThemeCatalog(std::move(entries), opus_sounds_);
}

// The -1 that from_name() returns for no match gives null here, so the two calls can be chained.
const ThemeEntry* ThemeCatalog::entry(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<std::size_t>(index)];
}

std::int32_t ThemeCatalog::from_name(std::string_view name) const {
  if (name.empty()) return -1;
  const auto position = position_of(entries_, name);
  return position ? static_cast<std::int32_t>(*position) : -1;
}

std::vector<std::string> missing_install_music(const assets::asset_manager::AssetStore& store) {
  std::vector<std::string> missing;
  const std::string roots_theme = retail_sources::gameplay_roots_in_force(store).theme;
  const std::array<std::string_view, 2> names{roots_theme, kExtraThemeIni};
  for (std::string_view name : names) {
    // Needed only to satisfy the scan; the set is dropped after each file.
    OpusSounds opus;
    auto entries = scanned_entries(store, name, opus);
    if (!entries) {
      // Only the roots' theme file is reported when it cannot be selected; a failure of the extra
      // file alone is passed over silently.
      if (name == roots_theme) missing.push_back(std::string(name) + ": " + entries.error().message());
      continue;
    }
    for (const ThemeEntry& entry : *entries) {
      if (entry.sound.empty() || entry.available) continue;
      std::string line = entry.sound + ".wav: music track unavailable";
      // A track that both files name is reported once.
      if (std::find(missing.begin(), missing.end(), line) == missing.end()) missing.push_back(std::move(line));
    }
  }
  return missing;
}

}  // namespace rules::theme_ini
