// Reading the whole install of an outside match client.

#include <algorithm>
#include <charconv>

#include "assets/client_install.h"
#include "assets/client_install/campaigns.h"
#include "assets/client_install/client_ini.h"
#include "assets/client_install/client_paths.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/utf8.h"

namespace assets::client_install {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::client_install";

// The views point into the INI value that was split, so an entry must not outlive the ClientIni it
// came from.
struct ThemeEntry {
  std::string_view name;
  std::string_view folder;
  bool has_comma = false;
};

// Cuts at the first comma: "Dark, Dark Files/" gives the name "Dark" and the folder "Dark Files/".
ThemeEntry split_theme(std::string_view value) {
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return {util::utf8::trim(value), {}, false};
  return {util::utf8::trim(value.substr(0, comma)), util::utf8::trim(value.substr(comma + 1)), true};
}

// An empty folder becomes "no theme", which sends theme_file straight to "Resources".
std::optional<std::string> folder_of(std::string_view folder) {
  if (folder.empty()) return std::nullopt;
  return std::string(folder);
}

// Finds a theme by its key, not its name. An entry without a comma or without a name counts as no
// theme.
std::optional<std::string> keyed_theme(const client_ini::ClientIni& definitions, std::string_view key) {
  const auto value = definitions.value("Themes", key);
  if (!value) return std::nullopt;
  const ThemeEntry entry = split_theme(*value);
  if (!entry.has_comma || entry.name.empty()) return std::nullopt;
  return folder_of(entry.folder);
}

std::optional<std::string> choose_theme(const client_ini::ClientIni& definitions,
                                        const std::optional<client_ini::ClientIni>& settings) {
  const auto chosen = settings ? settings->value("MultiPlayer", "Theme") : std::nullopt;
  if (chosen) {
    // Names are tried before numbers, so a theme that is itself named "2" wins over the key "2".
    // The match is case-sensitive, and a matching entry with an empty folder ends the search with
    // no theme.
    for (const auto& [key, value] : definitions.entries("Themes")) {
      const ThemeEntry entry = split_theme(value);
      if (!entry.name.empty() && entry.name == *chosen) return folder_of(entry.folder);
    }
    std::string_view digits = *chosen;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is no digit, so the test of `end` is what
    // refuses "3x". A number beyond 32 bits fails through `error`.
    if (!digits.empty() && digits.front() != '-' && digits.front() != '+' && error == std::errc() &&
        end == digits.data() + digits.size()) {
      // Writing the number out again gives it its plain form, so "+02" looks up the key "2".
      if (auto folder = keyed_theme(definitions, std::to_string(number))) return folder;
      // A numbered key that gives no folder falls back to the default.
    }
  }
  return keyed_theme(definitions, "0");
}

// Drops errors as well as missing files: a picture is optional, so a refused name must not fail
// the whole read.
std::optional<std::filesystem::path> theme_picture(const std::filesystem::path& root,
                                                   const std::optional<std::string>& theme, std::string_view name) {
  auto found = client_paths::theme_file(root, theme, name);
  return found ? *found : std::nullopt;
}

}  // namespace

// Fails just when the folder cannot be resolved or its definitions file cannot be looked up or
// read. Trouble in the later files costs their own part of the result.
util::Result<ClientInstall::ReadResult> ClientInstall::read_with_resource_dlls(const std::filesystem::path& folder) {
  TILMARK_TRY(const std::filesystem::path root, client_paths::canonical(folder));
  TILMARK_TRY(const auto definitions_file, client_paths::resolve_file(root, "Resources/ClientDefinitions.ini"));
  // Without a definitions file there is no client here: no install, and no launch settings to
  // limit the libraries.
  if (!definitions_file) return ReadResult{nullptr, resource_dlls::ResourceDlls::all_hosted()};
  TILMARK_TRY(const client_ini::ClientIni definitions, client_ini::ClientIni::read(*definitions_file));
  // Filled in before the rest is read, so the library answer reaches the caller even when no
  // install comes out.
  ReadResult result{
      nullptr, resource_dlls::ResourceDlls::from_launch(definitions.value("Settings", "GameExecutableNames"),
                                                        definitions.value("Settings", "GameLauncherExecutableName"),
                                                        definitions.value("Settings", "ExtraCommandLineParams"))};

  std::optional<client_ini::ClientIni> settings;
  // A settings file that is missing, refused or unreadable leaves `settings` empty, and
  // choose_theme then takes the theme with key "0".
  if (auto file =
          client_paths::resolve_file(root, definitions.value("Settings", "SettingsFile").value_or("Settings.ini"));
      file && *file) {
    if (auto read = client_ini::ClientIni::read(**file)) settings = std::move(*read);
  }
  const std::optional<std::string> theme = choose_theme(definitions, settings);

  auto install = std::make_shared<ClientInstall>();
  if (auto campaigns = campaigns::read(root, definitions, theme)) {
    install->campaigns = std::move(*campaigns);
  } else {
    util::log::warn(kLogTarget, "Skipping the client's campaign catalog: {}", campaigns.error().message());
    // An empty catalog, not an absent one, so the test at the end still counts the client as an
    // install.
    install->campaigns.emplace();
  }

  std::string background = "gamelobbybg.png";
  if (auto lobby = theme_picture(root, theme, "SkirmishLobby.ini")) {
    if (auto ini = client_ini::ClientIni::read(*lobby)) {
      if (auto texture = ini->value("SkirmishLobby", "BackgroundTexture")) background = std::string(*texture);
    }
  }
  install->splash = theme_picture(root, theme, "splashScreen.png");
  install->lobby_background = theme_picture(root, theme, background);

  // Stays false just when read_multiplayer finds no catalog at all.
  bool multiplayer = false;
  if (auto catalog = read_multiplayer(root, definitions)) {
    if (*catalog) {
      install->maps = std::move((*catalog)->maps);
      install->modes = std::move((*catalog)->modes);
      multiplayer = true;
    }
  } else {
    util::log::warn(kLogTarget, "Skipping the client's multiplayer catalog: {}", catalog.error().message());
    // A catalog that failed to read still shows that the client has one, so the install is kept,
    // with no maps or modes from it.
    multiplayer = true;
  }
  if (multiplayer || install->campaigns) result.install = std::move(install);
  return result;
}

std::optional<ClientCampaign> ClientInstall::loose_campaign(std::string_view path) const {
  if (!campaigns) return std::nullopt;
  std::string wanted(path);
  // The argument alone is rewritten. A scenario is compared as stored, so it has to use '/' to be
  // found.
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  for (const ClientCampaign& campaign : *campaigns) {
    if (campaign.loose && util::ascii::equals_ignore_case(campaign.scenario, wanted)) return campaign;
  }
  return std::nullopt;
}

}  // namespace assets::client_install
