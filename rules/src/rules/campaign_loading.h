#pragma once

// What a campaign scenario's loading screen and saved games show about the
// scenario: its names, the loading-screen text colour, message and briefing
// keys, the briefing text positions of the 640- and 800-wide layouts and the
// backgrounds with their palette. Read from the scenario's section of the
// mission INI and the game's string table.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/csf_file.h"
#include "rules/ini_parser.h"
#include "util/save_codec/forms.h"

namespace rules::campaign_loading {

class CampaignScenarioNames {
 public:
  // Reads "Name" and, through "UIName", the string table's name and save
  // title of the scenario's section.
  void apply_ini(const ini_parser::IniFile& ini, std::string_view section, const assets::csf_file::CsfFile& strings);

  const std::u16string& name_units() const { return name_; }
  const std::string& ui_name() const { return ui_name_; }
  const std::u16string& save_title_units() const { return save_title_; }
  // The save title as UTF-8, unpaired surrogates replaced by U+FFFD.
  std::string save_title() const;

  friend bool operator==(const CampaignScenarioNames&, const CampaignScenarioNames&) = default;

 private:
  friend struct util::save_codec::ProxyForm<CampaignScenarioNames>;

  std::u16string name_;
  std::string ui_name_;
  std::u16string save_title_;
};

// The saved form of the scenario names.
struct SavedScenarioNames {
  std::vector<std::uint16_t> name;
  std::string ui_name;
  std::vector<std::uint16_t> save_title;

  static constexpr std::string_view kSavedName = "CampaignScenarioNames";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("ui_name", ui_name);
    v.field("save_title", save_title);
  }
};

class CampaignLoadingMetadata {
 public:
  using Location = std::pair<std::int32_t, std::int32_t>;  // x, y

  // Reads the scenario section's loading-screen keys; the text colour falls
  // back to the default of the section name's side, the positions keep their
  // values where their keys are missing.
  void apply_ini(const ini_parser::IniFile& ini, std::string_view section);

  const std::string& load_message_key() const { return load_message_key_; }
  const std::string& load_briefing_key() const { return load_briefing_key_; }
  const std::string& background_name_640() const { return background_name_640_; }
  const std::string& background_name_800() const { return background_name_800_; }
  const std::string& background_palette_name() const { return background_palette_name_; }
  const std::string& load_text_color() const { return load_text_color_; }
  Location brief_location_640() const { return brief_location_640_; }
  Location brief_location_800() const { return brief_location_800_; }

  friend bool operator==(const CampaignLoadingMetadata&, const CampaignLoadingMetadata&) = default;

 private:
  std::string load_message_key_;
  std::string load_briefing_key_;
  std::string background_name_640_;
  std::string background_name_800_;
  std::string background_palette_name_;
  std::string load_text_color_;
  Location brief_location_640_{0, 0};
  Location brief_location_800_{0, 0};
};

// The scenario's "Briefing" key, when its section has one.
std::optional<std::string> briefing_key(const ini_parser::IniFile& ini, std::string_view section);
// The same, or "Brief:Error".
std::string restate_briefing_key(const ini_parser::IniFile& ini, std::string_view section);

}  // namespace rules::campaign_loading

template <>
struct util::save_codec::ProxyForm<rules::campaign_loading::CampaignScenarioNames> {
  using Proxy = rules::campaign_loading::SavedScenarioNames;
  static Proxy to_proxy(const rules::campaign_loading::CampaignScenarioNames& names) {
    return {
        {names.name_.begin(), names.name_.end()}, names.ui_name_, {names.save_title_.begin(), names.save_title_.end()}};
  }
  static void from_proxy(rules::campaign_loading::CampaignScenarioNames& names, Proxy&& saved) {
    names.name_.assign(saved.name.begin(), saved.name.end());
    names.ui_name_ = std::move(saved.ui_name);
    names.save_title_.assign(saved.save_title.begin(), saved.save_title.end());
  }
};
