// The campaign menu settings of the interface INI.

#include "rules/onyx_ui_settings.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"

namespace {

using namespace rules::onyx_ui_settings;
using rules::ini_parser::IniFile;

// Stands for the lookup of existing menu pictures. It knows two names, so a button with another
// picture does not become valid.
bool retail_pictures(std::string_view name) { return name == "FSALG.SHP" || name == "FSSLG.SHP"; }

TEST(OnyxUiSettings, DefaultButtons) {
  const CampaignMenuSettings m = CampaignMenuSettings::from_uimd(nullptr, retail_pictures);
  // The mask holds one byte per button, lowest first: 0x0101 is buttons 0 and 1. Button 2 still
  // has its default palette without being valid.
  EXPECT_EQ(m.buttons.valid(), 0x0101u);
  EXPECT_EQ(m.buttons.button(0)->battle, "ALL1");
  EXPECT_EQ(m.buttons.button(1)->tooltip, "STT:SovietCampaignIcon");
  EXPECT_EQ(m.buttons.button(2)->palette, "FSBCLG.PAL");
  EXPECT_EQ(m.buttons.button(3)->battle, "");
  EXPECT_EQ(m.buttons.button(4), nullptr);
  EXPECT_EQ(m.list, CampaignListSettings{});
  EXPECT_EQ(CampaignMenuSettings::from_uimd(nullptr, [](std::string_view) { return false; }).buttons.valid(), 0u);
}

TEST(OnyxUiSettings, ButtonKeys) {
  // Keys count from 1, buttons from 0: Campaign3 is button 2. "No" turns button 1 off, and the
  // unknown missing.shp keeps button 3 invalid, leaving bytes 0 and 2.
  const IniFile uimd = IniFile::load_plain("[UISettings]\nCampaign2=No\nCampaign3=" + std::string(30, 'B') +
                                           "\nCampaign3.Image=FSSLG.SHP\nCampaign3.Subline=" + std::string(40, 'S') +
                                           "\nCampaign4=X1\nCampaign4.Image=missing.shp\nCampaign4.Tooltip=T\n");
  const CampaignMenuSettings m = CampaignMenuSettings::from_uimd(&uimd, retail_pictures);
  EXPECT_EQ(m.buttons.valid(), 0x010001u);
  // Over-long texts are cut, not refused: 30 characters to 23 here, 40 to 31 below.
  EXPECT_EQ(m.buttons.button(2)->battle, std::string(23, 'B'));
  EXPECT_EQ(m.buttons.button(2)->subline, std::string(31, 'S'));
  // With no tooltip key the button shows its subline; button 3 states its own.
  EXPECT_EQ(m.buttons.button(2)->tooltip, std::string(31, 'S'));
  EXPECT_EQ(m.buttons.button(3)->tooltip, "T");
}

TEST(OnyxUiSettings, ListRows) {
  struct Case {
    std::string_view body;
    std::int32_t rows;
  };
  // The size is held between 3 and 14 rows, or 18 with the summary hidden. A negative size falls
  // back to the default 7.
  for (const Case& c : {Case{"", 7}, Case{"CampaignListSize=1\n", 3}, Case{"CampaignListSize=20\n", 14},
                        Case{"CampaignListSize=20\nShowSummary=no\n", 18}, Case{"CampaignListSize=-1\n", 7},
                        Case{"CampaignListSize=9\n", 9}}) {
    const IniFile uimd = IniFile::load_plain("[UISettings]\n" + std::string(c.body));
    EXPECT_EQ(CampaignMenuSettings::from_uimd(&uimd, retail_pictures).list.rows(), c.rows) << c.body;
  }
  const IniFile flags = IniFile::load_plain("[UISettings]\nCampaignList=yes\nShowDebugCampaigns=yes\n");
  const CampaignListSettings l = CampaignMenuSettings::from_uimd(&flags, retail_pictures).list;
  EXPECT_TRUE(l.list && l.show_debug && l.show_summary);
}

}  // namespace
