#pragma once

// The settings file config.toml: where the retail game's files are, where
// the user's own files go, the selected mod, the INI roots, the player's
// name and a few graphics and gameplay switches. It is a small subset of
// TOML read by this module's own line parser: unknown sections and keys are
// ignored, anything else it does not know is refused with a message that
// names the line. Without a file the game folder is found in the user's
// documents folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/ini_roots.h"

namespace util::config {

// The context of a failure that concerns one candidate file.
struct ConfigFileError {
  enum class Stage : std::uint8_t { Read, Parse };
  Stage stage;
  std::filesystem::path path;
  // "Failed to read config file: /x/config.toml"
  std::string message() const;
};

struct PathsConfig {
  std::filesystem::path du2_dir;              // the retail game folder
  std::filesystem::path settings_dir;         // the user's own files; never in the game folder
  std::filesystem::path legacy_settings_dir;  // where settings lived before they left the game folder
  std::optional<std::string> mod;             // as the file set it; empty means no mod

  std::filesystem::path musics_dir() const { return settings_dir / "musics"; }
  std::filesystem::path map_pictures_dir() const { return settings_dir / "MapPreviews"; }
  std::filesystem::path wasm_storage_dir() const { return settings_dir / "wasm-storage"; }
  std::filesystem::path downloaded_maps_dir() const { return settings_dir / "Maps"; }
  std::filesystem::path mods_dir() const { return settings_dir / "Mods"; }

  // The file's mod (none when empty); without one, "TILM HD" when that mod
  // folder exists.
  std::optional<std::string> mod_name() const;
  // The selected mod's folder in the mods folder; none without a mod, or when
  // the name is not one plain folder name (no separator, "..", drive or
  // control character), which loading refuses.
  std::optional<std::filesystem::path> mod_dir() const;

  // Replaces a settings folder that equals or lies in the game folder by the
  // user settings folder; fails when that one is in the game folder too.
  Result<void> separate_settings_from_assets();

  friend bool operator==(const PathsConfig&, const PathsConfig&) = default;
};

struct ProfileConfig {
  std::optional<std::string> name;  // as written
  // The name trimmed; none when absent or blank.
  std::optional<std::string> player_name() const;
  friend bool operator==(const ProfileConfig&, const ProfileConfig&) = default;
};

inline constexpr std::uint32_t default_input_delay_ticks() { return 15; }

// The [assets] section. The public key material that deciphers the key
// blocks of enciphered MIX indexes is a setting, never built in:
//   mix_key_modulus  = "…"   the modulus, hexadecimal, most significant digit first
//   mix_key_exponent = "…"   the public exponent, the same way
// Both empty (the default) or both set; hexadecimal digits only.
struct AssetsConfig {
  std::string mix_key_modulus;
  std::string mix_key_exponent;
  friend bool operator==(const AssetsConfig&, const AssetsConfig&) = default;
};

struct GameConfig {
  PathsConfig paths;
  ini_roots::IniRootConfig ini;
  ProfileConfig profile;
  AssetsConfig assets;
  bool translucent_fog = false;
  bool extra_animations = true;
  bool high_terrain_building_lift = false;
  std::uint32_t input_delay_ticks = default_input_delay_ticks();
  bool pause_on_focus_loss = false;

  // Loads from the working folder's and then the executable's config.toml.
  static Result<GameConfig> load();
  static Result<GameConfig> load_from(const std::filesystem::path& working_dir,
                                      const std::filesystem::path& executable);

  // The config.toml in use (the one a rewrite goes to).
  static std::optional<std::filesystem::path> path();
  static Result<std::filesystem::path> path_for(const std::filesystem::path& working_dir,
                                                const std::filesystem::path& executable);

  // Sets the -du2 launch flag when requested, then apply_du2_launch.
  void use_du2_mode(bool requested);
  // With the -du2 launch flag, the [ini] overrides become an empty Du2 set.
  void apply_du2_launch();
  // A copy with another game folder, separated from the settings folder again.
  Result<GameConfig> with_retail_directory(std::filesystem::path folder) const;

  friend bool operator==(const GameConfig&, const GameConfig&) = default;
};

// $HOME/Documents.
Result<std::filesystem::path> default_settings_dir();

// The working folder's config.toml, then the executable folder's.
Result<std::vector<std::filesystem::path>> config_candidates(const std::filesystem::path& working_dir,
                                                             const std::filesystem::path& executable);

// The canonical form of the path, or of its nearest existing ancestor joined
// with the rest, so that folders not yet made compare correctly.
std::filesystem::path resolved_directory(const std::filesystem::path& path);

// The file text with one [paths] key set to the value, every other line kept.
std::string set_paths_key(std::string_view text, std::string_view key, std::string_view value);

// The line parser's pieces.
std::optional<std::string_view> section_name(std::string_view line);
Result<std::string> parse_string(std::string_view raw);
Result<bool> parse_bool(std::string_view raw);
Result<std::uint32_t> parse_u32(std::string_view raw);

}  // namespace util::config
