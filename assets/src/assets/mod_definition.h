#pragma once

// ModDefinition: a mod folder's "mod.ini", which names the mod for the
// interface and may replace the retail INI roots, archive names and required
// engine extensions. ResourceConfig: the names under which a game's or mod's
// media and rules are mounted, with the mod folder and an outside client's
// install, as the asset store takes them.
//
// The [files] and [archives] values become the mod's INI roots configuration
// and archive names, validated as plain names when the file is parsed.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/client_install.h"
#include "util/archive_names.h"
#include "util/extension_setting.h"
#include "util/ini_roots.h"
#include "util/mod_package.h"
#include "util/onyx_launch.h"

namespace assets::mod_definition {

struct ModDefinitionError {
  std::string text;
  const std::string& message() const { return text; }
};

// The resource settings of the active game or mod.
struct ResourceConfig {
  util::archive_names::ArchiveNames archive_names;
  util::ini_roots::IniRootConfig ini_roots;
  std::optional<util::mod_package::ModFolder> mod_folder;
  std::shared_ptr<const assets::client_install::ClientInstall> client_install;
  bool requires_onyx = false;
  bool requires_zavido = false;

  // The default archive names and the given INI roots, nothing else.
  static ResourceConfig from_ini(util::ini_roots::IniRootConfig ini);

  // The user's setting, or On when the mod requires the extension and the
  // user allows it; an error text when the user switched it off.
  std::expected<util::onyx_launch::OnyxSetting, ModDefinitionError> effective_onyx(
      util::onyx_launch::OnyxSetting user) const;
  std::expected<util::extension_setting::ExtensionSetting, ModDefinitionError> effective_zavido(
      util::extension_setting::ExtensionSetting user) const;
};

struct ModDefinition {
  util::archive_names::ArchiveNames archives;
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> author;
  std::optional<std::string> about;
  std::optional<std::string> terms;
  std::optional<std::string> needs;
  std::optional<util::ini_roots::IniRootConfig> files;
  bool requires_onyx = false;
  bool requires_zavido = false;
  bool declares_resources = false;  // a [files], [archives] or [extensions] header, even empty

  static constexpr std::uint64_t kMaxFileSize = 65536;
  static constexpr std::size_t kMaxTextLength = 300;  // characters

  static std::expected<ModDefinition, ModDefinitionError> parse(std::string_view text);
  // The folder's "mod.ini", found ignoring ASCII case; the default
  // definition when the folder has none.
  static std::expected<ModDefinition, ModDefinitionError> read(const std::filesystem::path& folder);
  // Reads and parses the file at `path`.
  static std::expected<ModDefinition, ModDefinitionError> read_file(const std::filesystem::path& path);

  // The mod's archive names, its own INI roots when it has a [files] section
  // (else the configuration in force), no folder, no client install, and its
  // requirements.
  ResourceConfig resources(const util::ini_roots::IniRootConfig& in_force) const;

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

}  // namespace assets::mod_definition
