// The crawling fire coordinates of infantry: the art keys with their
// defaults, the slot a weapon takes, and the step that reads every infantry
// type when the rules are finished.

#include "rules/zavido_crawling_flh.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/native_processing.h"
#include "rules/onyx_switch.h"

namespace {

using rules::ini_parser::IniFile;
using rules::native_processing::LayerRegistryMode;
using rules::native_processing::RulesLayerStack;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::onyx_switch::KeyPairs;
using rules::onyx_switch::ReadKind;
using namespace rules::zavido_crawling_flh;

// Checks how infantry art keys become two tables of four coordinates, normal and elite, and how a
// weapon finds its slot in them. A table holds primary crawling, secondary crawling, primary
// upright and secondary upright, in that order. The early tests call read on one section through
// read_text, the slot test builds a CrawlingFlh view over hand-made tables, and the last test lets
// finish_rules fill the tables of whole infantry types.
struct Tables {
  CrawlingTable normal;
  CrawlingTable elite;
};

Tables read_text(std::string_view art) {
  const IniFile file = IniFile::load_plain(art);
  Tables t{};
  // An art text without an [Art] section still goes through the read, with an empty section, so
  // the defaults are written and not skipped.
  read(file.section_or_empty("Art"), t.normal, t.elite);
  return t;
}

TEST(CrawlingFlh, KeysAndTheirDefaults) {
  struct Case {
    std::string_view art;
    CrawlingTable normal;
    CrawlingTable elite;
  };
  // A crawling slot without its own key takes the forward and side values of the matching fire
  // coordinate and a height of 20: 100,0,150 gives 100,0,20. Elite fire values fall back to the
  // normal ones. SecondaryCrawlingFLH reaches only the normal table: in the fifth case it gives
  // 13,14,15 there, while the elite slot is built from the secondary fire value and stays 0,0,20.
  const Case cases[] = {
      {"", {{{0, 0, 20}, {0, 0, 20}, {0, 0, 0}, {0, 0, 0}}}, {{{0, 0, 20}, {0, 0, 20}, {0, 0, 0}, {0, 0, 0}}}},
      {"[Art]\nPrimaryFireFLH=100,0,150\n",
       {{{100, 0, 20}, {0, 0, 20}, {100, 0, 150}, {0, 0, 0}}},
       {{{100, 0, 20}, {0, 0, 20}, {100, 0, 150}, {0, 0, 0}}}},
      // A given elite secondary fire value is the elite secondary crawling
      // value too, its height kept.
      {"[Art]\nSecondaryFireFLH=5,6,7\nEliteSecondaryFireFLH=8,9,10\n",
       {{{0, 0, 20}, {5, 6, 20}, {0, 0, 0}, {5, 6, 7}}},
       {{{0, 0, 20}, {8, 9, 10}, {0, 0, 0}, {8, 9, 10}}}},
      {"[Art]\nSecondaryFireFLH=5,6,7\n",
       {{{0, 0, 20}, {5, 6, 20}, {0, 0, 0}, {5, 6, 7}}},
       {{{0, 0, 20}, {5, 6, 20}, {0, 0, 0}, {5, 6, 7}}}},
      {"[Art]\nPrimaryFireFLH=1,2,3\nElitePrimaryFireFLH=4,5,6\nPrimaryCrawlingFLH=7,8,9\n"
       "ElitePrimaryCrawlingFLH=10,11,12\nSecondaryCrawlingFLH=13,14,15\n",
       {{{7, 8, 9}, {13, 14, 15}, {1, 2, 3}, {0, 0, 0}}},
       {{{10, 11, 12}, {0, 0, 20}, {4, 5, 6}, {0, 0, 0}}}},
      // The coordinate reader's fields replace the default's in order; a
      // value without integers keeps the default.
      {"[Art]\nPrimaryFireFLH=1,2\nPrimaryCrawlingFLH=x\n",
       {{{1, 2, 20}, {0, 0, 20}, {1, 2, 0}, {0, 0, 0}}},
       {{{1, 2, 20}, {0, 0, 20}, {1, 2, 0}, {0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    const Tables t = read_text(c.art);
    EXPECT_EQ(t.normal, c.normal) << c.art;
    EXPECT_EQ(t.elite, c.elite) << c.art;
  }
}

TEST(CrawlingFlh, OnlyTheCrawlingKeysAreZavidoReads) {
  auto reads = rules::onyx_switch::record([] {
    read_text(
        "[Art]\nPrimaryFireFLH=1,1,1\nElitePrimaryFireFLH=1,1,1\nPrimaryCrawlingFLH=1,1,1\n"
        "ElitePrimaryCrawlingFLH=1,1,1\nSecondaryFireFLH=1,1,1\nEliteSecondaryFireFLH=1,1,1\n"
        "SecondaryCrawlingFLH=1,1,1\nEliteSecondaryCrawlingFLH=1,1,1\n");
  });
  // EliteSecondaryCrawlingFLH is in the art text but in neither expected set, because the elite
  // secondary crawling slot is fed by EliteSecondaryFireFLH. Adding a read of that key would
  // change both this set and the decision that rests on it.
  EXPECT_EQ(
      reads.zavido_only(),
      (KeyPairs{{"Art", "ElitePrimaryCrawlingFLH"}, {"Art", "PrimaryCrawlingFLH"}, {"Art", "SecondaryCrawlingFLH"}}));
  EXPECT_EQ(reads.keys(ReadKind::Plain), (KeyPairs{{"Art", "EliteSecondaryFireFLH"},
                                                   {"Art", "ElitePrimaryFireFLH"},
                                                   {"Art", "PrimaryFireFLH"},
                                                   {"Art", "SecondaryFireFLH"}}));
}

TEST(CrawlingFlh, WeaponSlots) {
  // The forward values run from 1 to 8 across both tables, so the number returned names the exact
  // slot. Weapon 1, elite and upright, is the fourth elite entry and gives 8.
  const CrawlingTable normal{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}};
  const CrawlingTable elite{{{5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}}};
  const CrawlingFlh view{normal, elite};
  struct Case {
    std::uint32_t weapon;
    bool elite;
    bool crawling;
    std::int32_t forward;
  };
  const Case cases[] = {{0, false, true, 1}, {1, false, true, 2}, {0, false, false, 3}, {1, false, false, 4},
                        {0, true, true, 5},  {1, true, true, 6},  {0, true, false, 7},  {1, true, false, 8}};
  for (const Case& c : cases) {
    auto flh = view.flh(c.weapon, c.elite, c.crawling);
    ASSERT_TRUE(flh) << flh.error().message();
    EXPECT_EQ((*flh)[0], c.forward) << c.weapon << c.elite << c.crawling;
  }
  // With four entries in a table, 2 would still be a valid index and would hand a crawling weapon
  // 2 the upright primary slot. The weapon number itself is therefore refused, whatever the
  // stance.
  for (bool crawling : {false, true}) {
    auto refused = view.flh(2, false, crawling);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "weapon 2 has no crawling fire coordinates");
  }
  // Adding the upright step of 2 to this number in 32 bits would wrap round to 1, so a bound
  // tested only after the addition would let it through.
  EXPECT_FALSE(view.flh(0xFFFFFFFFu, true, false));
}

// Finishing the rules of a run that holds infantry reads their tables from
// art and records the crawling keys with the passes' reads.
TEST(CrawlingFlh, FinishingRulesWithInfantryReadsTheirTables) {
  using rules::native_processing::pass_processor::RulesPassProcessor;
  namespace pt = rules::native_processing::processed_type;
  RulesPassProcessor processor =
      RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);
  const IniFile rules_ini =
      IniFile::load_plain("[Ranger]\nImage=RangerArt\n[Brave]\nFearless=yes\n[Ghost]\nImage=Missing\n");
  // The types are constructed and given their bodies by hand, in place of a rules pass. The order
  // here fixes the indices used below: Ranger 0, Brave 1, Ghost 2.
  for (std::string_view name : {"Ranger", "Brave", "Ghost"}) {
    const std::size_t index = pt::construct_type(processor.registry.families, processor.registry.techno_type_order,
                                                 processor.construction_events, RulesTypeFamily::Infantry, name);
    pt::read_member(processor.registry.families, RulesTypeFamily::Infantry, index).body = *rules_ini.section(name);
  }
  // Brave and Ghost both have an art section under their own names, so a read that wrongly used it
  // would show up in their tables.
  const IniFile art = IniFile::load_plain(
      "[RangerArt]\nPrimaryFireFLH=100,0,150\nSecondaryCrawlingFLH=1,2,3\n"
      "[Brave]\nPrimaryCrawlingFLH=9,9,9\n[Ghost]\nPrimaryFireFLH=5,5,5\n");
  const RulesLayerStack stack(IniFile::load_plain(""));
  // The processor is moved into the call, so from here on the registry is reached through the
  // returned layers.
  const auto layers = stack.finish_rules(std::move(processor), art, 0);
  const auto& infantry = layers.registry().families.at(RulesTypeFamily::Infantry);
  ASSERT_EQ(infantry.size(), 3u);
  const auto& ranger = infantry[0].weapon_slots.offsets;
  // Ranger's primary crawling slot is derived from 100,0,150 with height 20, and its secondary one
  // comes from the key.
  EXPECT_EQ(ranger.crawling, (CrawlingTable{{{100, 0, 20}, {1, 2, 3}, {100, 0, 150}, {0, 0, 0}}}));
  EXPECT_EQ(ranger.elite_crawling, (CrawlingTable{{{100, 0, 20}, {0, 0, 20}, {100, 0, 150}, {0, 0, 0}}}));
  // The fearless type keeps its tables and reads nothing; an image that
  // names no art section reads the defaults, not the type's own section.
  EXPECT_EQ(infantry[1].weapon_slots.offsets.crawling, CrawlingTable{});
  EXPECT_EQ(infantry[2].weapon_slots.offsets.crawling, (CrawlingTable{{{0, 0, 20}, {0, 0, 20}, {0, 0, 0}, {0, 0, 0}}}));
  // Brave's PrimaryCrawlingFLH is absent because a fearless type's art is never read for these
  // tables; a key merely present in art does not count.
  EXPECT_EQ(layers.zavido_inputs.keys, (KeyPairs{{"RangerArt", "SecondaryCrawlingFLH"}}));
}

}  // namespace
