// The general rules record: defaults, the reading order and its early stop,
// the value kinds and their conversions, the extension gates and the
// accessors.

#include "rules/ruleset/general.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>
#include <string>

#include "rules/ice_rules.h"
#include "rules/ini_parser/file.h"
#include "rules/onyx_switch.h"
#include "sim/rng/native_random.h"

namespace {

using namespace rules::ruleset::general;
using rules::ini_parser::IniFile;
using rules::onyx_switch::OnyxWay;
using rules::onyx_switch::ReadKind;

constexpr std::uint8_t kStock = rules::onyx_switch::kStockWay;
constexpr std::uint8_t kOnyx = rules::onyx_switch::kOnyxWay;

// The way is not handed to from_ini. The OnyxWay object sets it for as long as it lives, so it
// must have a name and be made before the read; a nameless temporary would be gone again before
// the read began.
GeneralRules read(std::string_view text, std::uint8_t way = kStock) {
  const IniFile ini = IniFile::load_plain(text);
  const OnyxWay mode(way);
  return GeneralRules::from_ini(ini);
}

// Singles are compared by their bits, so that a result one rounding step away does not pass as
// equal.
std::uint32_t f32_bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(GeneralRulesDefaults, FileWithoutTheSectionsGivesTheDefaultRecord) {
  const GeneralRules defaults;
  EXPECT_EQ(read(""), defaults);
  // A file with other sections counts as one without any: the key has the right name, but it is
  // not looked for there.
  EXPECT_EQ(read("[Other]\nCruiseHeight=9\n"), defaults);

  EXPECT_EQ(defaults.path_delay_ticks(), 14);
  EXPECT_EQ(defaults.placement_delay_frames(), 45);
  EXPECT_EQ(defaults.patrol_scan_frames(), 14);
  // Delays are written in minutes of 900 frames, so the default shroud rate of 4.0 gives 3600
  // frames and the fog rate of 0.05 gives 45.
  EXPECT_EQ(defaults.shroud_growth_interval_frames(), 3600);
  EXPECT_EQ(defaults.fog_regrowth_interval_frames(), 45);
  // The terms are 0.2 * 900 = 180 frames, a flag that says whether the change runs, and 0.1 * 100
  // = 10 as the step. The stored default must agree with what the function works out.
  EXPECT_EQ(defaults.ambient_change_terms, (AmbientChangeTerms{180, true, 10}));
  EXPECT_EQ(ambient_change_terms(real(0.2), real(0.1)), (AmbientChangeTerms{180, true, 10}));
  // The record holds the chance already turned into a threshold for a raw random draw, so the two
  // must come from the same conversion.
  EXPECT_EQ(defaults.condition_red_sparking_threshold,
            static_cast<std::uint32_t>(sim::rng::native_random::unit_draw_threshold(0.02)));
  EXPECT_EQ(defaults.condition_yellow_sparking_threshold,
            static_cast<std::uint32_t>(sim::rng::native_random::unit_draw_threshold(0.01)));
  EXPECT_EQ(default_fog_rate(), real(0.05));
  EXPECT_EQ(default_shroud_rate(), real(4.0));

  // Defaults whose stored form differs from the written value.
  EXPECT_EQ(defaults.fall_back_coefficient, 6554);
  EXPECT_EQ(defaults.direct_rocking_coefficient, 98304);
  EXPECT_EQ(defaults.tunnel_speed, 65536);
  EXPECT_EQ(defaults.ship_sinking_weight, 196608);
  EXPECT_EQ(defaults.ice.cracking_weight, 131072);
  EXPECT_EQ(defaults.ice.breaking_weight, 262144);
  EXPECT_EQ(defaults.harvester_dump_rate, 15);
  // Ranges are written in cells and stored with 256 units to a cell, so 1536 is 6 cells and 20480
  // is 80.
  EXPECT_EQ(defaults.tiberium_short_scan, 1536);
  EXPECT_EQ(defaults.slave_miner_long_scan, 20480);
  EXPECT_EQ(defaults.ai_minor_super_ready_percent.bits(), f32_bits(0.8f));
  EXPECT_EQ(defaults.tiberium_heal, real(1.0 / 60.0));
  EXPECT_EQ(defaults.ai_virtual_purifiers, (std::array<std::int32_t, 3>{4, 2, 0}));
  EXPECT_EQ(defaults.airstrike_line_color, (rules::ini_value::Rgb{255, 0, 0}));
  EXPECT_EQ(defaults.chrono_in_sound, "ChronoMinerTeleport");
  EXPECT_EQ(defaults.chrono_out_sound, "ChronoMinerTeleport");
  // The untouched record names no animation for kind 5. The name ELECTRO is first set by a read
  // that finds [General].
  EXPECT_FALSE(defaults.infantry_death_anim(5));
  EXPECT_EQ(defaults.npatch, kSwitchUnset);
  EXPECT_EQ(defaults.helios, kSwitchUnset);
  EXPECT_TRUE(defaults.tilm_ai);
}

// A section without keys is dropped when a file is read, so the section
// holds one key that nothing reads.
TEST(GeneralRulesReading, EmptyGeneralReadsEveryBlockAndClearsTheNames) {
  const GeneralRules r = read("[General]\nX=1\n");
  // The expected record starts from the defaults because absent numbers and flags keep theirs.
  // Names do not: once [General] is present, a sound whose key is absent is cleared, so both
  // chrono sounds go.
  GeneralRules expected;
  expected.chrono_in_sound.reset();
  expected.chrono_out_sound.reset();
  expected.infantry_death_anims[5] = "ELECTRO";
  EXPECT_EQ(r, expected);
}

TEST(GeneralRulesReading, WithoutGeneralOnlyTheFirstBlocksAreRead) {
  // The read stops early when [General] is absent, and the cut follows the reading order and not
  // the sections. Of the two [AudioVisual] delays MessageDelay is taken and SpeakDelay is not, and
  // [AI], [IQ] and [CombatDamage] are split in the same way. Moving a key to another block would
  // therefore change what such a file gives.
  const GeneralRules r = read(
      "[AudioVisual]\nMessageDelay=0.25\nSpeakDelay=3\nScrollMultiplier=2\n"
      "[AI]\nParanoid=no\nAttackDelay=7\nPathDelay=1\nBlockagePathDelay=9\nPowerSurplus=8\nCreditReserve=1\n"
      "[IQ]\nProduction=1\nHarvester=1\nSuperWeapons=1\nScatter=1\nMaxIQLevels=1\n"
      "[JumpjetControls]\nCruiseHeight=77\n"
      "[CombatDamage]\nPsychicRevealRadius=9\nPlayerScatter=yes\n"
      "[Animations]\n0=A\n1=B\n");
  EXPECT_EQ(r.message_delay, real(0.25));
  EXPECT_FALSE(r.paranoid);
  EXPECT_EQ(r.attack_delay, real(7.0));
  // One minute is 900 ticks.
  EXPECT_EQ(r.path_delay_ticks(), 900);
  EXPECT_EQ(r.blockage_path_delay, 9);
  EXPECT_EQ(r.power_surplus, 8);
  EXPECT_EQ(r.production, 1);
  EXPECT_EQ(r.super_weapons, 1);
  EXPECT_EQ(r.cruise_height, 77);
  EXPECT_EQ(r.psychic_reveal_radius, 9);

  const GeneralRules defaults;
  EXPECT_EQ(r.speak_delay, defaults.speak_delay);
  EXPECT_EQ(r.scroll_multiplier, defaults.scroll_multiplier);
  // These values are the defaults and not the 1 that the file gives, since their keys come after
  // the stop.
  EXPECT_EQ(r.credit_reserve, 1000);
  EXPECT_EQ(r.scatter, 3);
  EXPECT_EQ(r.max_iq_levels, 5);
  EXPECT_FALSE(r.player_scatter);
  // The file lists two animations, and with [General] present the second would be taken for kind
  // 5. After the early stop not even ELECTRO is set.
  EXPECT_FALSE(r.infantry_death_anim(5));
  // The names are cleared in a later block too, so the default sound is still there.
  EXPECT_EQ(r.chrono_in_sound, "ChronoMinerTeleport");
}

// One key read and converted: the section text after "[General]" and a
// check of the record.
struct KindCase {
  std::string_view name;
  std::string_view text;
  // A function and not a value, because the fields have many types and some rows check several of
  // them at once.
  std::function<void(const GeneralRules&)> check;
};

TEST(GeneralRulesReading, EachKindReadsAndConverts) {
  // Each row reads a small file of its own, so no key can affect another row. Rows for
  // [AudioVisual] names carry an unused key under [General], since without that section the read
  // would stop before it reaches them.
  const KindCase cases[] = {
      {"integer", "[General]\nMaxWaypointPathLength=33\n",
       [](const GeneralRules& r) { EXPECT_EQ(r.max_waypoint_path_length, 33); }},
      {"integer without digits", "[General]\nFlashFrameTime=abc\n",
       [](const GeneralRules& r) { EXPECT_EQ(r.flash_frame_time, 0); }},
      {"hexadecimal integer", "[General]\nGapRadius=$1F\n", [](const GeneralRules& r) { EXPECT_EQ(r.gap_radius, 31); }},
      {"flag", "[General]\nCollapseIsolatedFences=no\n",
       [](const GeneralRules& r) { EXPECT_FALSE(r.collapse_isolated_fences); }},
      {"unreadable flag keeps the default", "[General]\nChronoTrigger=maybe\nCurleyShuffle=?\n",
       [](const GeneralRules& r) {
         // One flag has the default true and the other false, so the pair shows that the default
         // is kept and not that bad text reads as one fixed value.
         EXPECT_TRUE(r.chrono_trigger);
         EXPECT_FALSE(r.curley_shuffle);
       }},
      {"switches", "[General]\nNPatch=yes\nOnyx=no\nZavido=what\nHelios=1\n",
       [](const GeneralRules& r) {
         // A switch has a third state for a key that is absent or unreadable, so "what" leaves
         // Zavido unset and does not read as no.
         EXPECT_EQ(r.npatch, kSwitchYes);
         EXPECT_EQ(r.onyx, kSwitchNo);
         EXPECT_EQ(r.zavido, kSwitchUnset);
         EXPECT_EQ(r.helios, kSwitchYes);
       }},
      {"real as a widened single", "[General]\nVeteranRatio=0.1\n",
       [](const GeneralRules& r) { EXPECT_EQ(r.veteran_ratio, real(static_cast<double>(0.1f))); }},
      {"real without a number", "[General]\nVeteranCap=x\n",
       [](const GeneralRules& r) { EXPECT_EQ(r.veteran_cap, real(0.0)); }},
      {"real with a percent sign", "[General]\nRefundPercent=50%\n",
       [](const GeneralRules& r) {
         // The number is checked within bounds because a percentage does not come out as the exact
         // double.
         const double value = std::bit_cast<double>(r.refund_percent.bits());
         EXPECT_GT(value, 0.4999);
         EXPECT_LT(value, 0.5001);
       }},
      // "10%" reads as a double just below 0.1, which the two narrowings
      // tell apart.
      {"single chopped", "[General]\nAIMinorSuperReadyPercent=10%\n",
       [](const GeneralRules& r) { EXPECT_EQ(r.ai_minor_super_ready_percent.bits(), f32_bits(0.09999999403953552f)); }},
      {"single nearest", "[General]\nGrowthRate=10%\n",
       [](const GeneralRules& r) { EXPECT_EQ(r.growth_rate.bits(), f32_bits(0.10000000149011612f)); }},
      {"fixed", "[General]\nTunnelSpeed=0.1\nIceCrackingWeight=-2.5\n",
       [](const GeneralRules& r) {
         // 0.1 * 65536 = 6553.6 goes to the nearest unit, 6554, and -2.5 * 65536 is exactly
         // -163840.
         EXPECT_EQ(r.tunnel_speed, 6554);
         EXPECT_EQ(r.ice.cracking_weight, -163840);
       }},
      {"range", "[General]\nCloseEnough=2.5\nTiberiumShortScan=-1\nStray=0\n",
       [](const GeneralRules& r) {
         // 2.5 cells of 256 units are 640. A range of -1 means that the earlier value stays, here
         // the default of 1536, while 0 is a real value and is stored.
         EXPECT_EQ(r.close_enough, 640);
         EXPECT_EQ(r.tiberium_short_scan, 1536);
         EXPECT_EQ(r.stray, 0);
       }},
      {"integer list", "[General]\nTeamDelays=10,,20\nTotalAITeamCap=-3,x,3\n",
       [](const GeneralRules& r) {
         // An empty entry is dropped and moves the rest up, but an entry that is not a number
         // stays in its place as 0.
         EXPECT_EQ(r.team_delays, (std::vector<std::int32_t>{10, 20}));
         EXPECT_EQ(r.total_ai_team_cap, (std::vector<std::int32_t>{-3, 0, 3}));
       }},
      {"paradrop counts", "[General]\nAmerParaDropNum=3,,2\n",
       [](const GeneralRules& r) {
         // Counts and types come from separate keys, so the counts can be there without types and
         // the two lists need not have the same length.
         EXPECT_EQ(r.amer_para_drop.counts, (std::vector<std::int32_t>{3, 2}));
         EXPECT_TRUE(r.amer_para_drop.types.empty());
         EXPECT_TRUE(r.sov_para_drop.counts.empty());
       }},
      {"ion cannon values", "[General]\nAIIonCannonTempleValue=1,2\nAIIonCannonConYardValue=7\n",
       [](const GeneralRules& r) {
         EXPECT_EQ(r.ai_ion_cannon_values.temple, (std::vector<std::int32_t>{1, 2}));
         EXPECT_EQ(r.ai_ion_cannon_values.con_yard, (std::vector<std::int32_t>{7}));
         EXPECT_TRUE(r.ai_ion_cannon_values.power.empty());
       }},
      {"name", "[General]\nX=1\n[AudioVisual]\nSellSound=  Sell  \nCloakSound=\n",
       [](const GeneralRules& r) {
         // Spaces around a name are cut off, and a key with nothing after it gives no name instead
         // of an empty one.
         EXPECT_EQ(r.sell_sound, "Sell");
         EXPECT_FALSE(r.cloak_sound);
       }},
      {"name list", "[General]\nX=1\n[AudioVisual]\nLightningSounds=A,,B\nCreditTicks=Up\n",
       [](const GeneralRules& r) {
         // A key that takes a list may hold a single name, which becomes a list of one.
         EXPECT_EQ(r.lightning_sounds, (std::vector<std::string>{"A", "B"}));
         EXPECT_EQ(r.credit_ticks, (std::vector<std::string>{"Up"}));
       }},
      {"pair, triple and optional integer",
       "[General]\nInfantryGainSelfHealCap=4\nUnitsGainSelfHealCap=none\n"
       "[AudioVisual]\nPips.SelfHeal.Units=1,2\nPips.SelfHeal.Buildings=5\nAirstrikeLineColor=1,2,3\n",
       [](const GeneralRules& r) {
         // The cap is optional: a word in place of a number gives no value, which callers must
         // tell apart from 0.
         EXPECT_EQ(r.infantry_gain_self_heal_cap, 4);
         EXPECT_FALSE(r.units_gain_self_heal_cap);
         EXPECT_EQ(r.pips_self_heal_units, (std::array<std::int32_t, 2>{1, 2}));
         // Only one number is given, so the first place becomes 5 and the second keeps its default
         // of 20.
         EXPECT_EQ(r.pips_self_heal_buildings, (std::array<std::int32_t, 2>{5, 20}));
         EXPECT_EQ(r.airstrike_line_color, (rules::ini_value::Rgb{1, 2, 3}));
       }},
      {"minutes", "[General]\nPlacementDelay=1\n[AI]\nPathDelay=0.5\n",
       [](const GeneralRules& r) {
         // Both count 900 frames to the minute, so half a minute is 450.
         EXPECT_EQ(r.placement_delay_frames(), 900);
         EXPECT_EQ(r.path_delay_ticks(), 450);
       }},
      {"ice keys", "[AudioVisual]\nIceGrowthRate=2\nIceSolidifyFrameTime=9\n",
       [](const GeneralRules& r) {
         // This file has no [General], so the ice keys are among those read before the early stop.
         EXPECT_EQ(r.ice.growth_rate, real(2.0));
         EXPECT_EQ(r.ice.solidify_frame_time, 9);
       }},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(read(c.text));
  }
}

struct ConversionCase {
  std::string_view text;
  // Returns 64 bits so that fields of different widths fit one table, and so that limits such as
  // 65535 and the smallest 32-bit number compare without wrapping.
  std::function<std::int64_t(const GeneralRules&)> field;
  std::int64_t expected;
};

TEST(GeneralRulesReading, ConversionsOfTheirOwn) {
  // Held between 0 and 8: 12 comes down to 8 and -3 goes up to 0.
  const auto land_nearby = [](const GeneralRules& r) { return std::int64_t{r.land_nearby}; };
  // Held between 1 and 20, so a zero in the file still allows one storm.
  const auto storms = [](const GeneralRules& r) { return std::int64_t{r.lightning_storm_max_concurrent}; };
  // The file gives a step out of eight and the record holds it times 32: 3 becomes 96, and -1
  // becomes -32 without being wrapped or clamped.
  const auto deploy = [](const GeneralRules& r) { return std::int64_t{r.deploy_dir}; };
  // Unlike DeployDir this one is stored as written, so 7 stays 7; the two fields are not in the
  // same unit.
  const auto pose = [](const GeneralRules& r) { return std::int64_t{r.pose_dir}; };
  // The field keeps the low byte alone, so 258 becomes 258 - 256 = 2.
  const auto cliff = [](const GeneralRules& r) { return std::int64_t{r.cliff_back_impassability}; };
  // Minutes become frames held between 0 and 65535. 0.016 * 900 = 14.4 is stored as 15, and 100 *
  // 900 = 90000 stops at the upper limit.
  const auto dump = [](const GeneralRules& r) { return std::int64_t{r.harvester_dump_rate}; };
  // Minutes become frames with the fraction dropped towards zero: 0.0175 * 900 = 15.75 gives 15,
  // and the negative value gives -15. Values too large for 32 bits stop at the nearest limit.
  const auto cloak = [](const GeneralRules& r) { return std::int64_t{r.cloak_delay}; };
  const ConversionCase cases[] = {
      {"[JumpjetControls]\nLandNearby=12\n", land_nearby, 8},
      {"[JumpjetControls]\nLandNearby=-3\n", land_nearby, 0},
      {"[General]\nLightningStormMaxConcurrent=0\n", storms, 1},
      {"[General]\nLightningStormMaxConcurrent=99\n", storms, 20},
      {"[AudioVisual]\nDeployDir=3\n", deploy, 96},
      {"[AudioVisual]\nDeployDir=-1\n", deploy, -32},
      {"[AudioVisual]\nDeployDir=7\nPoseDir=7\n", pose, 7},
      {"[General]\nCliffBackImpassability=258\n", cliff, 2},
      {"[General]\nHarvesterDumpRate=0.016\n", dump, 15},
      {"[General]\nHarvesterDumpRate=-1\n", dump, 0},
      {"[General]\nHarvesterDumpRate=100\n", dump, 65535},
      {"[General]\nCloakDelay=0.0175\n", cloak, 15},
      {"[General]\nCloakDelay=-0.0175\n", cloak, -15},
      {"[General]\nCloakDelay=1e30\n", cloak, std::numeric_limits<std::int32_t>::max()},
      {"[General]\nCloakDelay=-1e30\n", cloak, std::numeric_limits<std::int32_t>::min()},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.field(read(c.text)), c.expected);
  }
}

TEST(GeneralRulesReading, LaterRulesPassesFoldOverEarlierOnes) {
  IniFile projection;
  // Each call adds one pass, and the earlier values stay within reach. That is why an unreadable
  // later value can fall back to an earlier pass and not only to the default.
  projection.merge_rules_projection(
      IniFile::load_plain("[General]\nMaxWaypointPathLength=3\nChronoTrigger=no\nTiberiumShortScan=2\nTeamDelays=1,2\n"
                          "[AudioVisual]\nSellSound=First\n"));
  projection.merge_rules_projection(
      IniFile::load_plain("[General]\nMaxWaypointPathLength=9\nChronoTrigger=maybe\nTiberiumShortScan=-1\nTeamDelays=\n"
                          "[AudioVisual]\nSellSound= \n"));
  const OnyxWay stock(kStock);
  const GeneralRules r = GeneralRules::from_ini(projection);
  // A readable value in the later pass simply wins, which sets the pattern that the other fields
  // depart from.
  EXPECT_EQ(r.max_waypoint_path_length, 9);
  // An unreadable flag and a range of -1 keep what the earlier pass gave.
  EXPECT_FALSE(r.chrono_trigger);
  // The first pass gave 2 cells, 2 * 256 = 512, and the later -1 does not send it back to the
  // default of 1536.
  EXPECT_EQ(r.tiberium_short_scan, 512);
  // Names and lists take the last pass whose value is not empty.
  EXPECT_EQ(r.sell_sound, "First");
  EXPECT_EQ(r.team_delays, (std::vector<std::int32_t>{1, 2}));
}

TEST(GeneralRulesReading, ListsThatKeepAPart) {
  // Two numbers for three places change nothing at all, so the list is taken whole or not. With
  // four numbers the first three are used and the fourth is dropped.
  EXPECT_EQ(read("[General]\nAIVirtualPurifiers=7,8\n").ai_virtual_purifiers, (std::array<std::int32_t, 3>{4, 2, 0}));
  EXPECT_EQ(read("[General]\nAIVirtualPurifiers=7,8,9,10\n").ai_virtual_purifiers,
            (std::array<std::int32_t, 3>{7, 8, 9}));

  // The value is cut to 127 bytes before it is split.
  const std::string long_list = std::string(126, 'A') + ",BC";
  EXPECT_EQ(read("[General]\nX=1\n[AudioVisual]\nLightningSounds=" + long_list + "\n").lightning_sounds,
            (std::vector<std::string>{std::string(126, 'A')}));
}

TEST(GeneralRulesReading, AnimationsDecideTheElectrocutionAnimation) {
  // The entry in second place is used. With a single animation there is none, so the name falls
  // back to ELECTRO, and a third entry changes nothing.
  EXPECT_EQ(read("[General]\nX=1\n[Animations]\n0=X\n").infantry_death_anim(5), "ELECTRO");
  EXPECT_EQ(read("[General]\nX=1\n[Animations]\n0=X\n1=Y\n").infantry_death_anim(5), "Y");
  EXPECT_EQ(read("[General]\nX=1\n[Animations]\n0=X\n1=Y\n2=Z\n").infantry_death_anim(5), "Y");
  const GeneralRules r = read("[General]\nX=1\n[Animations]\n0=X\n1=Y\n");
  // Kind 5 is the only one that a list of animations fills. A number as far out as 1000 must also
  // give no name and not fail.
  for (std::uint32_t kind : {0u, 4u, 6u, 10u, 11u, 1000u}) EXPECT_FALSE(r.infantry_death_anim(kind)) << kind;
}

TEST(GeneralRulesReading, DisableParallelQueuesFallsBackToTheOlderKey) {
  // The older key counts while the newer one is absent. When both are present the newer one
  // decides, even if it says no against a yes.
  EXPECT_TRUE(read("[General]\nDisableAIParallelProduction=yes\n").disable_parallel_ai_queues);
  EXPECT_FALSE(
      read("[General]\nDisableAIParallelProduction=yes\nDisableParallelAIQueues=no\n").disable_parallel_ai_queues);
  EXPECT_TRUE(read("[General]\nDisableParallelAIQueues=yes\n").disable_parallel_ai_queues);
}

TEST(GeneralRulesExtensions, ExtensionKeysAreRecordedAsTheirExtensionsReads) {
  const IniFile ini = IniFile::load_plain(
      "[General]\nArtImageSwap=yes\nEnableAIBuildLimitation=yes\nDisableAIParallelProduction=yes\n"
      "TiberiumHeal=1\nMaxWaypointPathLength=3\n"
      "[AudioVisual]\nAirstrikeLineZAdjust=4\n");
  const OnyxWay stock(kStock);
  // record runs the function and gives back its result together with the reads made meanwhile. The
  // file is loaded beforehand, so that the reads are those of from_ini alone.
  auto [rules, reads] = rules::onyx_switch::record([&] { return GeneralRules::from_ini(ini); });
  EXPECT_TRUE(rules.art_image_swap);
  EXPECT_TRUE(rules.enable_ai_build_limitation);
  EXPECT_EQ(rules.airstrike_line_z_adjust, 4);
  // A read is filed under the extension that owns the key, so that a later check can tell which
  // results depend on that extension. The value is taken in either case, as the three checks above
  // show.
  EXPECT_TRUE(reads.contains(ReadKind::Helios, "General", "ArtImageSwap"));
  EXPECT_TRUE(reads.contains(ReadKind::Helios, "AudioVisual", "AirstrikeLineZAdjust"));
  EXPECT_TRUE(reads.contains(ReadKind::NPatch, "General", "EnableAIBuildLimitation"));
  EXPECT_TRUE(reads.contains(ReadKind::NPatch, "General", "DisableAIParallelProduction"));
  EXPECT_TRUE(reads.contains(ReadKind::Plain, "General", "MaxWaypointPathLength"));
  // A key of the plain game is filed once, under Plain, and must not make the result seem to
  // depend on an extension.
  EXPECT_FALSE(reads.contains(ReadKind::Helios, "General", "MaxWaypointPathLength"));
  // Without the Onyx way the Onyx key is not read at all.
  EXPECT_FALSE(reads.contains(ReadKind::Onyx, "General", "TiberiumHeal"));
  EXPECT_FALSE(reads.contains(ReadKind::Plain, "General", "TiberiumHeal"));
  // The file says 1, but in the stock way the key has no effect and the default stays.
  EXPECT_EQ(rules.tiberium_heal, real(1.0 / 60.0));
}

TEST(GeneralRulesExtensions, OnyxKeysAndSyntaxFollowTheReadingMode) {
  // The same text is read in both ways, so any difference in the results comes from the mode
  // alone.
  const std::string_view text =
      "[General]\nTiberiumHeal=0.5\nTiberiumTransmogrify=3\nSovParaDropNum=4,x,$5\n"
      "[AI]\nAIForcePredictionFudge=5,x\n";
  const GeneralRules stock = read(text, kStock);
  EXPECT_EQ(stock.tiberium_heal, real(1.0 / 60.0));
  EXPECT_EQ(stock.tiberium_transmogrify, 0);
  // In the stock way an entry that is not a number keeps its place as 0. This holds for $5 in the
  // next list too, although a single integer such as GapRadius does take the $ form.
  EXPECT_EQ(stock.ai_force_prediction_fudge, (std::vector<std::int32_t>{5, 0}));
  EXPECT_EQ(stock.sov_para_drop.counts, (std::vector<std::int32_t>{4, 0, 0}));

  const IniFile ini = IniFile::load_plain(text);
  // Made after the stock read, whose own OnyxWay object ended inside the helper, so the two modes
  // do not overlap.
  const OnyxWay onyx(kOnyx);
  auto [rules, reads] = rules::onyx_switch::record([&] { return GeneralRules::from_ini(ini); });
  EXPECT_EQ(rules.tiberium_heal, real(0.5));
  EXPECT_EQ(rules.tiberium_transmogrify, 3);
  // In the Onyx way an unreadable entry is dropped and not stored as 0. The list becomes shorter
  // and later entries move up, so 4,x,$5 gives 4 and 5.
  EXPECT_EQ(rules.ai_force_prediction_fudge, (std::vector<std::int32_t>{5}));
  EXPECT_EQ(rules.sov_para_drop.counts, (std::vector<std::int32_t>{4, 5}));
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "General", "TiberiumHeal"));
  // This key is read in both ways but split differently here, so the read is filed as an Onyx one.
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "AI", "AIForcePredictionFudge"));
}

TEST(GeneralRulesAccessors, GateSoundsAndSoundNames) {
  GeneralRules r = read("[General]\nX=1\n[AudioVisual]\nSellSound=S\nLightningSounds=L1,L2\nCreditTicks=C\n");
  // Set by hand, since the test is about how the accessors gather the fields and not about reading
  // them.
  r.gate_sounds[1] = "Up";
  r.ice.ice_crack_sounds = {"Crack"};
  r.cheer_sound = "Cheer";
  // Gate 0 has no sound and gives no value; sound_names below leaves out such unset fields as
  // well.
  EXPECT_FALSE(r.gate_sound(0));
  EXPECT_EQ(r.gate_sound(1), "Up");
  // The order is fixed: the single sounds, the gate sounds, the lists and at last the ice sounds.
  // Repeated names are kept, which is why the default record lists its chrono sound twice. The
  // result holds views, so r must stay alive while they are used.
  const std::vector<std::string_view> names = r.sound_names();
  EXPECT_EQ(names, (std::vector<std::string_view>{"S", "Cheer", "Up", "L1", "L2", "C", "Crack"}));
  // The default record names the two chrono sounds.
  EXPECT_EQ(GeneralRules{}.sound_names(),
            (std::vector<std::string_view>{"ChronoMinerTeleport", "ChronoMinerTeleport"}));
}

TEST(GeneralRulesFunctions, AmbientTermsAndCliffImpassability) {
  // A rate of 0 gives no frames and switches the change off, but the step is still worked out:
  // 0.25 * 100 = 25.
  EXPECT_EQ(ambient_change_terms(real(0.0), real(0.25)), (AmbientChangeTerms{0, false, 25}));
  // A negative rate counts as active: -0.5 * 900 = -450. The step drops its fraction towards zero,
  // so -1.5 becomes -1.
  EXPECT_EQ(ambient_change_terms(real(-0.5), real(-0.015)), (AmbientChangeTerms{-450, true, -1}));
  // NaN is built from its bits and must leave the change inactive, although it compares as unequal
  // to 0.
  const NativeF64Bits nan = NativeF64Bits::from_bits(0x7FF8000000000000ull);
  EXPECT_FALSE(ambient_change_terms(nan, real(0.1)).active);

  // A null section is allowed and gives 0, so callers can hand over the result of a lookup without
  // a check of their own.
  EXPECT_EQ(read_cliff_back_impassability(nullptr), 0);
  const IniFile ini = IniFile::load_plain("[Map]\nCliffBackImpassability=258\n[Empty]\n");
  // This function gives the whole number, while the record above keeps the low byte, 2, of the
  // same text.
  EXPECT_EQ(read_cliff_back_impassability(ini.section("Map")), 258);
  EXPECT_EQ(read_cliff_back_impassability(ini.section("Empty")), 0);
}

TEST(IceRulesWeight, FixedPointRoundsToNearestEvenAndSaturates) {
  struct Case {
    double value;
    std::int32_t expected;
  };
  // The value is scaled by 65536 and then rounded. 32767 still fits, but 32768 would give
  // 2147483648, one more than the largest 32-bit number, so it stops at that limit. The lower
  // limit is met exactly by -32768, and anything below it stays there.
  const Case cases[] = {
      {0.0, 0},
      {1.0, 65536},
      {0.1, 6554},
      {-0.1, -6554},
      {0.5 / 65536.0, 0},   // a tie goes to even
      {1.5 / 65536.0, 2},   // a tie goes to even
      {2.5 / 65536.0, 2},   // a tie goes to even
      {0.75 / 65536.0, 1},  // above the half
      {1e-30, 0},           // far below one unit
      {32767.0, 32767 << 16},
      {32768.0, std::numeric_limits<std::int32_t>::max()},
      {-32768.0, std::numeric_limits<std::int32_t>::min()},
      {-40000.0, std::numeric_limits<std::int32_t>::min()},
      {1e300, std::numeric_limits<std::int32_t>::max()},  // the single is infinite
  };
  for (const Case& c : cases) EXPECT_EQ(rules::ice_rules::weight(c.value), c.expected) << c.value;
  // NaN has no nearest number and gives 0, whereas an infinite single goes to the limit of its
  // sign.
  EXPECT_EQ(rules::ice_rules::fixed_from_f32_bits(0x7FC00000u), 0);  // NaN
  EXPECT_EQ(rules::ice_rules::fixed_from_f32_bits(0x00000001u), 0);  // the smallest subnormal
}

}  // namespace
