#pragma once

// ModDefinition: a mod folder's "mod.ini", which names the mod for the
// interface and may replace the retail INI roots, archive names and required
// engine extensions.
//
// The [files] and [archives] values are kept as the file states them; they
// become the mod's INI roots and archive names, and are validated as plain
// names, when those settings types take them over.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace assets {

struct ModDefinitionError {
  std::string text;
  const std::string& message() const { return text; }
};

// The archive names a mod's [archives] section sets, in the order of the
// archive-name settings.
struct ModArchiveNames {
  std::optional<std::string> expansion_prefix;
  std::optional<std::string> map_prefix;
  std::optional<std::string> multiplayer;
  std::optional<std::string> theme;
  std::optional<std::string> movie_prefix;
};

// The INI file names a mod's [files] section sets, in the order of the INI
// roots configuration. A [files] section means the custom profile, with the
// default rules, art and AI names unless it sets them.
struct ModFileNames {
  std::optional<std::string> rules;
  std::optional<std::string> art;
  std::optional<std::string> ai;
  std::optional<std::string> sound;
  std::optional<std::string> eva;
  std::optional<std::string> theater_suffix;
  std::optional<std::string> theme;
  std::optional<std::string> battle;
  std::optional<std::string> mission;
  std::optional<std::string> mapsel;
  std::optional<std::string> modes;
  std::optional<std::string> map_catalog;
};

struct ModDefinition {
  ModArchiveNames archives;
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> author;
  std::optional<std::string> about;
  std::optional<std::string> terms;
  std::optional<std::string> needs;
  std::optional<ModFileNames> files;
  bool requires_onyx = false;
  bool requires_zavido = false;
  bool declares_resources = false;  // a [files], [archives] or [extensions] header, even empty

  static constexpr std::uint64_t kMaxFileSize = 65536;
  static constexpr std::size_t kMaxTextLength = 300;  // characters

  static std::expected<ModDefinition, ModDefinitionError> parse(std::string_view text);
  // Reads and parses the file at `path` (the folder's "mod.ini", found ignoring case).
  static std::expected<ModDefinition, ModDefinitionError> read_file(const std::filesystem::path& path);

  // The name (or the fallback), then a space and the version when there is one.
  std::string title(std::string_view fallback) const;
};

// The extension setting to use when a mod may require the extension: the
// user's setting, or On when required and the user allows it.
template <class Setting>
std::expected<Setting, ModDefinitionError> effective_extension(bool required, Setting user,
                                                               std::string_view extension) {
  if (!required) return user;
  if (user == Setting::Off) {
    return std::unexpected(ModDefinitionError{"This mod requires " + std::string(extension) + ". Set " +
                                              std::string(extension) +
                                              " to Auto or On in Options, restart, and choose the mod again."});
  }
  return Setting::On;
}

}  // namespace assets
