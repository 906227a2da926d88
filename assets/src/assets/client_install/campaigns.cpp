/*
 * Builds the client's campaign list from its menu files and later finds a loose mission's map
 * again. read tries the theme's story file first and falls back to the battle menus, feeding each
 * menu through one CampaignReader, which gathers the records and the row count. A menu that cannot
 * be read is logged and skipped, while an exceeded limit fails the whole read. Missions keep the
 * order in which their menus are appended.
 */
#include "assets/client_install/campaigns.h"

#include <algorithm>
#include <charconv>

#include "assets/client_install/client_paths.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/quoted.h"
#include "util/utf8.h"

namespace assets::client_install {
namespace campaigns {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::client_install::campaigns";
constexpr std::string_view kNumberedKey = "BattleFSFileName";

// The parts are views into the text, which must outlive them. Empty parts are kept, so a part's
// position keeps its meaning, and empty text gives one empty part.
std::vector<std::string_view> split_trimmed(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t comma = text.find(',');
    parts.push_back(util::utf8::trim(text.substr(0, comma)));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

// Digits with an optional '+' (and for signed values '-') that fit the type.
template <class T>
std::optional<T> decimal(std::string_view text, bool sign_allowed) {
  // from_chars takes no '+', so it is removed here and a second sign is refused: "+7" gives 7,
  // while "+-7", "++7" and "7x" give nothing.
  const bool plus = text.starts_with('+');
  if (plus) text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  if (text.front() == '-' && (plus || !sign_allowed || text.size() == 1)) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string_view> non_empty(std::optional<std::string_view> value) {
  if (value && !value->empty()) return value;
  return std::nullopt;
}

}  // namespace

util::Result<bool> CampaignReader::append(std::string_view file, std::string_view chapter, const GroupTitles* groups) {
  auto found = client_paths::resolve_file(root_, file);
  if (!found) {
    util::log::warn(kLogTarget, "Skipping the campaign chapter {}: {}", util::quoted::debug(file),
                    found.error().message());
    return true;
  }
  if (!*found) return false;
  auto menu = client_ini::ClientIni::read(**found);
  if (!menu) {
    util::log::warn(kLogTarget, "Skipping the campaign chapter {}: {}", util::quoted::debug(file),
                    menu.error().message());
    return true;
  }
  // Rows count before any is skipped and add up over all menus of this reader: 4000 rows in one
  // menu and 97 in the next exceed 4096.
  const auto battles = menu->entries("Battles");
  rows_ += battles.size();
  if (rows_ > kMaxRows) return util::fail("Too many [Battles] rows across the campaign menus");

  std::string header_group;
  for (const auto& [key, section] : battles) {
    if (menu->entries(section).empty()) continue;
    const std::string description(menu->value(section, "Description").value_or(section));
    // A row without a scenario is a heading: its description becomes the group of the missions
    // below it, until the next heading. Headings do not carry over into another menu file.
    const auto scenario = non_empty(menu->value(section, "Scenario"));
    if (!scenario) {
      header_group = description;
      continue;
    }
    auto resolved = client_paths::resolve_file(root_, *scenario);
    if (!resolved) continue;
    ClientCampaign campaign;
    bool available = true;
    // A file that exists is loose and takes its name relative to the root. A missing one without a
    // slash is taken as a map name. A missing one with a slash stays listed as loose with '/'
    // separators, but disabled.
    if (*resolved) {
      TILMARK_TRY(campaign.scenario, client_paths::relative_file_name(root_, **resolved));
      campaign.loose = true;
    } else if (scenario->find_first_of("/\\") == std::string_view::npos) {
      campaign.scenario = std::string(*scenario);
    } else {
      campaign.scenario = std::string(*scenario);
      std::replace(campaign.scenario.begin(), campaign.scenario.end(), '\\', '/');
      campaign.loose = true;
      available = false;
    }
    // The mission's own group wins over the heading. Either one is then looked up as a group id,
    // and stays as it is when no title is known for it.
    campaign.group = std::string(non_empty(menu->value(section, "Group")).value_or(header_group));
    if (groups != nullptr) {
      if (auto title = groups->find(util::ascii::lowercase(campaign.group)); title != groups->end()) {
        campaign.group = title->second;
      }
    }
    campaign.section = section;
    campaign.chapter = std::string(chapter);
    campaign.description = description;
    campaign.final_movie = std::string(menu->value(section, "FinalMovie").value_or("none"));
    campaign.cd = decimal<std::int32_t>(menu->value(section, "CD").value_or(""), true).value_or(0);
    // A missing "Enabled" key means enabled, but ClientIni::enabled gives false for a missing key,
    // so its presence is tested first.
    campaign.enabled = (!menu->value(section, "Enabled") || menu->enabled(section, "Enabled")) && available;
    campaign.no_difficulty = menu->enabled(section, "NoDifficulty");
    campaign.build_off_ally = menu->enabled(section, "BuildOffAlly");
    campaigns_.push_back(std::move(campaign));
  }
  return true;
}

util::Result<std::optional<std::vector<ClientCampaign>>> read(const std::filesystem::path& root,
                                                              const client_ini::ClientIni& definitions,
                                                              const std::optional<std::string>& theme) {
  CampaignReader reader(root);
  TILMARK_TRY(const auto story_file, client_paths::theme_file(root, theme, "CampaignStory.ini"));
  if (story_file) {
    // An unreadable story file ends the read with an error, unlike an unreadable main menu below,
    // which only costs the button texts.
    TILMARK_TRY(const client_ini::ClientIni story, client_ini::ClientIni::read(*story_file));
    const auto chapters = story.entries("ChapterButtons");
    if (chapters.size() > kMaxChapters) return util::fail("Too many campaign chapters in ChapterButtons");
    GroupTitles groups;
    for (const auto& [key, value] : story.entries("CampaignGroups")) {
      const auto parts = split_trimmed(value);
      if (parts.size() >= 2 && !parts[1].empty()) {
        groups.insert_or_assign(util::ascii::lowercase(parts[0]), std::string(parts[1]));
      }
    }
    std::size_t position = 0;
    for (const auto& [key, value] : chapters) {
      // Counted before malformed buttons are skipped, so an unnamed third button is "Chapter 3"
      // even when the second was dropped.
      ++position;
      const auto parts = split_trimmed(value);
      if (parts.size() < 2) continue;
      const std::string label = parts[0].empty() ? fmt::format("Chapter {}", position) : std::string(parts[0]);
      TILMARK_TRY_VOID(reader.append(parts[1], label, &groups));
    }
    // A ChapterButtons section settles the catalog even when it gave no missions. Without one the
    // battle menus are tried.
    if (story.section("ChapterButtons") != nullptr) return std::move(reader.campaigns());
  }

  std::string main_label = "Campaign";
  TILMARK_TRY(const auto menu_file, client_paths::theme_file(root, theme, "MainMenu.ini"));
  std::optional<client_ini::ClientIni> main_menu;
  if (menu_file) {
    if (auto read_menu = client_ini::ClientIni::read(*menu_file)) main_menu = std::move(*read_menu);
  }
  if (main_menu) {
    if (auto text = non_empty(main_menu->value("btnNewCampaign", "Text"))) main_label = std::string(*text);
  }

  bool present = false;
  if (!definitions.enabled("Settings", "IgnoreBattleIni")) {
    TILMARK_TRY(present, reader.append("INI/Battle.ini", main_label, nullptr));
  }
  std::map<std::uint32_t, std::string> menus;
  // The first extra menu is used only when Battle.ini gave no missions. The default name does not
  // by itself make a catalog present, but a non-empty configured one does.
  if (reader.campaigns().empty()) {
    const auto named = definitions.value("Settings", kNumberedKey);
    const std::string_view first = named.value_or("BattleFS.ini");
    if (!first.empty()) {
      menus.emplace(1, std::string(first));
      if (named) present = true;
    }
  }
  for (const auto& [key, value] : definitions.entries("Settings")) {
    // Keys need a number of 2 or more after the name: "BattleFSFileName3" sets menu 3, while a
    // suffix of 1 is ignored. "02" and "2" are the same menu, and the later entry wins.
    if (key.size() <= kNumberedKey.size() || !util::ascii::starts_with_ignore_case(key, kNumberedKey)) continue;
    const auto number = decimal<std::uint32_t>(std::string_view(key).substr(kNumberedKey.size()), false);
    if (!number || *number < 2 || value.empty()) continue;
    menus.insert_or_assign(*number, value);
    present = true;
    // The map may already hold menu 1, which then counts towards this limit.
    if (menus.size() > kMaxNumberedMenus) return util::fail("Too many numbered campaign buttons");
  }
  // The map is ordered by number, so menu 10 follows menu 2 whatever the order of the settings.
  for (const auto& [number, file] : menus) {
    if (auto parts = client_paths::path_parts(file); !parts) {
      util::log::warn(kLogTarget, "Skipping campaign button {}: {}", number, parts.error().message());
      continue;
    }
    std::string label = main_label;
    if (number != 1) {
      const auto text =
          main_menu ? non_empty(main_menu->value(fmt::format("btnNewCampaign{}", number), "Text")) : std::nullopt;
      label = text ? std::string(*text) : fmt::format("Campaign {}", number);
    }
    TILMARK_TRY(const bool found, reader.append("INI/" + file, label, nullptr));
    present = present || found;
  }
  if (!present) return std::nullopt;
  return std::move(reader.campaigns());
}

}  // namespace campaigns

// The path found must match folder and scenario component by component, so a lookup that ends at
// another spelling or place is refused, not silently accepted.
util::Result<std::filesystem::path> ClientCampaign::loose_path(const std::filesystem::path& folder) const {
  TILMARK_TRY(const auto found, client_paths::resolve_client_file(folder, scenario));
  const std::filesystem::path expected = folder / scenario;
  if (!found || !std::equal(found->begin(), found->end(), expected.begin(), expected.end())) {
    return util::fail("Launcher mission map {} has moved or is missing from the mod", scenario);
  }
  return *found;
}

}  // namespace assets::client_install
