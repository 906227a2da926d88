#pragma once

// The campaign menu layout of the interface INI's [UISettings]: up to four
// campaign buttons and the look of the campaign list.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace assets::asset_manager {
class AssetStore;
}  // namespace assets::asset_manager

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace rules::onyx_ui_settings {

struct CampaignButton {
  // The first battle; at most 23 characters.
  std::string battle;
  std::string image;
  std::string palette;
  // String-table labels; at most 31 characters.
  std::string subline;
  std::string tooltip;
  // The button is shown.
  bool valid = false;
  friend bool operator==(const CampaignButton&, const CampaignButton&) = default;
};

struct CampaignButtons {
  std::array<CampaignButton, 4> slots{};

  // Slots 0 to 3; nothing for any other index.
  const CampaignButton* button(std::size_t index) const { return index < slots.size() ? &slots[index] : nullptr; }
  // The four flags, slot i in bits 8i to 8i + 7.
  std::uint32_t valid() const;
  friend bool operator==(const CampaignButtons&, const CampaignButtons&) = default;
};

struct CampaignListSettings {
  std::int32_t size = -1;
  bool list = false;
  bool show_debug = false;
  bool show_summary = true;

  static CampaignListSettings from_section(const ini_parser::IniSection& section);
  // 7 for a negative size; else the size within 3 and 14 (18 without the
  // summary).
  std::int32_t rows() const;
  friend bool operator==(const CampaignListSettings&, const CampaignListSettings&) = default;
};

struct CampaignMenuSettings {
  CampaignButtons buttons;
  CampaignListSettings list;

  // `exists` tells whether the asset store holds a file of that name.
  static CampaignMenuSettings from_uimd(const ini_parser::IniFile* uimd,
                                        const std::function<bool(std::string_view)>& exists);
  static CampaignMenuSettings from_uimd(const ini_parser::IniFile* uimd,
                                        const assets::asset_manager::AssetStore& store);
  friend bool operator==(const CampaignMenuSettings&, const CampaignMenuSettings&) = default;
};

}  // namespace rules::onyx_ui_settings
