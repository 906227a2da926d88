#pragma once

// The music catalog read from the theme INIs: the themes of the INI roots'
// theme file, then the normal, available themes that only "theme.ini" adds.
// Availability comes from the asset store: an Opus replacement file first,
// then the stock WAV file.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "rules/ini_parser.h"

namespace rules::theme_ini {

struct ThemeEntry {
  std::string id;     // the [Themes] value, also its section's name
  std::string sound;  // leading "#" and "$" removed; empty when absent
  std::string name;   // read only for normal themes
  std::optional<std::string> side;
  std::uint32_t duration_seconds = 0;
  std::int32_t scenario = 0;
  bool normal = true;
  bool repeat = false;
  bool available = false;

  friend bool operator==(const ThemeEntry&, const ThemeEntry&) = default;
};

// Lower-cased sound names whose Opus replacement exists.
using OpusSounds = std::set<std::string>;

// The entries of one theme INI, none available yet.
std::vector<ThemeEntry> catalog_from_ini(const ini_parser::IniFile& ini);

// Fills availability and length of each entry; Opus finds join `opus`.
void scan_catalog_availability(std::vector<ThemeEntry>& entries, const assets::asset_manager::AssetStore& store,
                               OpusSounds& opus);

class ThemeCatalog {
 public:
  ThemeCatalog() = default;
  ThemeCatalog(std::vector<ThemeEntry> entries, std::shared_ptr<const OpusSounds> opus)
      : entries_(std::move(entries)), opus_sounds_(std::move(opus)) {}

  static ThemeCatalog select(const assets::asset_manager::AssetStore& store);

  // Every entry unavailable with length 0; the Opus set is shared as it is.
  ThemeCatalog without_scan() const;

  const std::vector<ThemeEntry>& entries() const { return entries_; }
  const ThemeEntry* entry(std::int32_t index) const;
  // The first entry whose id equals the name ignoring ASCII case; -1 for an
  // empty name or no match.
  std::int32_t from_name(std::string_view name) const;
  const std::shared_ptr<const OpusSounds>& opus_sounds() const { return opus_sounds_; }

 private:
  std::vector<ThemeEntry> entries_;
  std::shared_ptr<const OpusSounds> opus_sounds_ = std::make_shared<const OpusSounds>();
};

// One line per missing music file, in file and entry order.
std::vector<std::string> missing_install_music(const assets::asset_manager::AssetStore& store);

}  // namespace rules::theme_ini
