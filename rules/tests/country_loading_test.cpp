// Country loading screens: the stock table, the defaults of an id, the Onyx
// overrides, the text colour and the picture of a screen.

#include "rules/country_loading.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::country_loading;
using rules::ini_parser::IniFile;
namespace sc = util::save_codec;

// Checks a country's loading screen record from its defaults to its saved bytes. for_country_id
// supplies the starting files and texts, read_primary lays a section's overrides over them, and
// background_file turns the file pattern into a name for one screen width. The text colour is held
// as twice a position in the scheme list, with -1 for none, and is set either by side or by a
// section's key. Each test builds its own records and INI text, so the order of the tests does not
// matter.
TEST(CountryLoadingDefaults, StockTableAndIdDefaults) {
  const OnyxCountryLoading americans = OnyxCountryLoading::for_country_id("AMERICANS");
  EXPECT_EQ(americans.files(), std::pair(std::string_view("ls%sustates.shp"), std::string_view("mplsu.pal")));
  EXPECT_EQ(americans.labels(), std::tuple(std::string_view("Name:Americans"), std::string_view("Name:Para"),
                                           std::string_view("LoadBrief:USA")));
  EXPECT_EQ(americans.color, -1);
  const OnyxCountryLoading other = OnyxCountryLoading::for_country_id("Americans2");
  EXPECT_EQ(other.files(), std::pair(std::string_view("ls%sobs.shp"), std::string_view("mplsobs.pal")));
  EXPECT_EQ(other.labels(), std::tuple(std::string_view("GUI:Unknown"), std::string_view("GUI:Unknown"),
                                       std::string_view("GUI:Unknown")));

  ASSERT_NE(stock_country_loading(9), nullptr);
  EXPECT_EQ(stock_country_loading(9)->art(), std::pair(std::string_view("zudo"), std::string_view("MPYLS.PAL")));
  EXPECT_EQ(std::get<2>(stock_country_loading(5)->labels()), "LoadBrief:Lybia");
  EXPECT_EQ(stock_country_loading(10), nullptr);
  // The lookup ignores case but wants the country id: "zudo" is the art name of entry 9, not its
  // id, so it finds nothing.
  EXPECT_EQ(stock_country_by_id("zudocountry"), stock_country_loading(9));
  EXPECT_EQ(stock_country_by_id("Zudo"), nullptr);
}

TEST(CountryLoadingScreen, BackgroundFileOfAScreen) {
  struct Case {
    std::string_view pattern;
    bool screen_640;
    std::optional<std::string> file;
  };
  // The one %s becomes 800 or 640 and %% becomes a single percent sign, so "ls%%%sobs.shp" gives
  // "ls%800obs.shp". A pattern without %s passes through. A second %s, another conversion, a
  // capital S or a lone trailing percent sign gives no file at all.
  const Case cases[] = {
      {"ls%sustates.shp", false, "ls800ustates.shp"},
      {"ls%sustates.shp", true, "ls640ustates.shp"},
      {"ls%%%sobs.shp", false, "ls%800obs.shp"},
      {"plain.shp", true, "plain.shp"},
      {"a%%b.shp", false, "a%b.shp"},
      {"ls%s%s.shp", false, std::nullopt},
      {"ls%d.shp", false, std::nullopt},
      {"ls%S.shp", false, std::nullopt},
      {"ls%s.shp%", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnyxCountryLoading::background_file(c.pattern, c.screen_640), c.file) << c.pattern;
  }
}

TEST(CountryLoadingScreen, OnyxOverridesAsOnyxReads) {
  const IniFile file =
      IniFile::load_plain("[Americans]\nFile.LoadScreen=<NONE>\nFile.LoadScreenPAL=  my.pal  \nLoadScreenText.Brief=" +
                          std::string(40, 'b') + "\nLoadScreenText.Name=\xC3\xA9" + std::string(35, 'n') + "\n");
  const rules::ini_parser::IniSection& section = file.section_at(0);
  OnyxCountryLoading loading = OnyxCountryLoading::for_country_id("Americans");
  // The reads are recorded only while the callback runs, so read_primary has to be called inside
  // it for the checks on read kinds below.
  auto reads = rules::onyx_switch::record([&] { loading.read_primary(section); });
  EXPECT_EQ(loading.file, "");
  EXPECT_EQ(loading.palette, "my.pal");
  EXPECT_EQ(loading.brief, std::string(31, 'b'));
  // Characters are counted, not bytes.
  EXPECT_EQ(loading.name, "\xC3\xA9" + std::string(30, 'n'));
  // The section has no key for this text, so the stock default survives the overrides.
  EXPECT_EQ(loading.special, "Name:Para");
  using rules::onyx_switch::ReadKind;
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "Americans", "File.LoadScreen"));
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "Americans", "LoadScreenText.Brief"));
  EXPECT_FALSE(reads.contains(ReadKind::Plain, "Americans", "LoadScreenText.Brief"));
}

TEST(CountryLoadingScreen, TextColourFromTheSchemes) {
  std::vector<std::pair<std::string, std::string>> schemes;
  for (const char* name : {"Gold", "alliedload", "Red", "SovietLoad", "A", "B", "C", "Purple"})
    schemes.emplace_back(name, "0,0,0");
  struct Case {
    std::int32_t side;
    std::int32_t color;
  };
  // Position times two: side 0 finds alliedload at 1 and gets 2, side 1 finds SovietLoad at 3 and
  // gets 6. Side 2 has no ZudoLoad entry yet and lands on Purple at 7, giving 14. Sides 3 and -1
  // leave the preset 5 alone.
  for (const Case& c : {Case{0, 2}, Case{1, 6}, Case{2, 14}, Case{3, 5}, Case{-1, 5}}) {
    OnyxCountryLoading loading;
    loading.color = 5;
    loading.initialize_color(c.side, schemes);
    EXPECT_EQ(loading.color, c.color) << c.side;
  }
  schemes.emplace_back("ZudoLoad", "0,0,0");
  OnyxCountryLoading zudo;
  zudo.initialize_color(2, schemes);
  EXPECT_EQ(zudo.color, 16);
  // An empty scheme list resets the colour to -1 instead of keeping the earlier 16.
  zudo.initialize_color(1, std::vector<std::pair<std::string, std::string>>{});
  EXPECT_EQ(zudo.color, -1);

  const IniFile file =
      IniFile::load_plain("[A]\nLoadScreenText.Color=red\n[B]\nLoadScreenText.Color=<none>\n[C]\nx=1\n");
  OnyxCountryLoading loading;
  loading.color = 7;
  loading.read_color(file.section_at(0), schemes);
  EXPECT_EQ(loading.color, 4);
  loading.read_color(file.section_at(2), schemes);
  EXPECT_EQ(loading.color, 4);
  loading.read_color(file.section_at(1), schemes);
  EXPECT_EQ(loading.color, -1);
}

TEST(CountryLoadingScreen, SavedForm) {
  OnyxCountryLoading loading = OnyxCountryLoading::for_country_id("Russians");
  loading.color = 6;
  const auto written = sc::serialize(loading);
  ASSERT_TRUE(written);
  auto read = sc::deserialize<OnyxCountryLoading>(*written);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, loading);
  // The colour is written last, as four bytes with the lowest first, so a field added after it
  // breaks this check.
  EXPECT_EQ(std::vector<std::uint8_t>(written->end() - 4, written->end()), (std::vector<std::uint8_t>{6, 0, 0, 0}));
  // A layout without the picture leaves it out when written.
  static constexpr std::string_view kFile[] = {"file"};
  static constexpr sc::FieldList kLacking[] = {{"OnyxCountryLoading", kFile}};
  auto older = sc::serialize_older(loading, kLacking);
  ASSERT_TRUE(older);
  // Leaving out the picture saves its characters and the eight bytes written along with them.
  EXPECT_EQ(older->size() + 8 + loading.file.size(), written->size());
}

}  // namespace
