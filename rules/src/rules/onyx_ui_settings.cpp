/*
 * Builds the campaign menu settings in a single read of one INI section, with built-in fallbacks
 * for the button slots. The overload taking the asset store wraps it in a lookup predicate and
 * hands over to the other, which reads the list settings first and then the slots. The list size
 * is stored as read and brought into range when `rows()` is called, while `valid()` packs the
 * flags that the read worked out.
 */
#include "rules/onyx_ui_settings.h"

#include <algorithm>

#include "assets/asset_manager/asset_store.h"
#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "util/ascii.h"

namespace rules::onyx_ui_settings {
namespace {

struct SlotDefaults {
  std::string_view battle;
  std::string_view image;
  std::string_view palette;
  std::string_view subline;
};
// Fallbacks by slot index. The third slot has no image and the fourth has nothing, so neither is
// valid until the INI names an image, and for the fourth a battle as well.
constexpr std::array<SlotDefaults, 4> kDefaults = {{
    {"ALL1", "FSALG.SHP", "FSALG.PAL", "STT:AlliedCampaignIcon"},
    {"SOV1", "FSSLG.SHP", "FSSLG.PAL", "STT:SovietCampaignIcon"},
    {"TUT1", "", "FSBCLG.PAL", "STT:CampaignAnimTutorial"},
    {"", "", "", ""},
}};

std::string cut(std::string text, std::size_t chars) {
  return std::string(ini_value::truncate_native_bytes(text, chars));
}

}  // namespace

std::uint32_t CampaignButtons::valid() const {
  std::uint32_t bits = 0;
  // Each flag gets a byte of its own: slots 0 and 2 valid give 0x00010001.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].valid) bits |= 1u << (8 * i);
  }
  return bits;
}

CampaignListSettings CampaignListSettings::from_section(const ini_parser::IniSection& s) {
  CampaignListSettings l;
  l.list = s.read_bool("CampaignList", l.list);
  l.show_debug = s.read_bool("ShowDebugCampaigns", l.show_debug);
  l.show_summary = s.read_bool("ShowSummary", l.show_summary);
  l.size = s.read_int("CampaignListSize", l.size);
  return l;
}

std::int32_t CampaignListSettings::rows() const {
  if (size < 0) return 7;
  // With the summary shown, 0 becomes 3 and 16 becomes 14; without it 16 stands.
  return std::clamp(size, 3, show_summary ? 14 : 18);
}

CampaignMenuSettings CampaignMenuSettings::from_uimd(const ini_parser::IniFile* uimd,
                                                     const std::function<bool(std::string_view)>& exists) {
  // A null INI is read as an empty section, so the code below needs no second path.
  const ini_parser::IniSection& s =
      uimd != nullptr ? uimd->section_or_empty("UISettings") : ini_parser::IniSection::empty();
  CampaignMenuSettings m;
  m.list = CampaignListSettings::from_section(s);
  for (std::size_t i = 0; i < m.buttons.slots.size(); ++i) {
    const SlotDefaults& d = kDefaults[i];
    const std::string key = "Campaign" + std::to_string(i + 1);
    CampaignButton& b = m.buttons.slots[i];
    b.battle = cut(s.read_string(key, d.battle, 2048), 23);
    b.image = s.read_string(key + ".Image", d.image, 2048);
    b.palette = s.read_string(key + ".Palette", d.palette, 2048);
    b.subline = cut(s.read_string(key + ".Subline", d.subline, 2048), 31);
    // The subline has to be read before this, because its shortened text is the tooltip's
    // fallback.
    b.tooltip = cut(s.read_string(key + ".Tooltip", b.subline, 2048), 31);
    // The emptiness test comes first, so `exists` is never asked about an empty name. A battle of
    // "no" in any letter case switches the slot off.
    b.valid =
        !b.image.empty() && exists(b.image) && !b.battle.empty() && !util::ascii::equals_ignore_case(b.battle, "no");
  }
  return m;
}

CampaignMenuSettings CampaignMenuSettings::from_uimd(const ini_parser::IniFile* uimd,
                                                     const assets::asset_manager::AssetStore& store) {
  return from_uimd(uimd, [&store](std::string_view name) { return store.contains(name); });
}

}  // namespace rules::onyx_ui_settings
