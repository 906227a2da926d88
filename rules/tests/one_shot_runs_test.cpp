/*
 * Tests the rules runs that start from a new registry state: looking up the multiplayer country,
 * the campaign prepass and the cold start. Each returns a trace with the resulting registry state,
 * and the tests read the type lists out of it to see what was allocated and in which order. The
 * failure cases use a [Sides] entry that is refused after [Countries] in the same text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/native_processing.h"

namespace {

using rules::ini_parser::IniFile;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// Returns the stored ids in list order. A family without a list gives an empty result, the same as
// an empty list.
std::vector<std::string> names(const NativeRulesRegistryState& state, RulesTypeFamily family) {
  std::vector<std::string> out;
  if (const auto* list = rules::native_processing::processed_type::family_list(state.families, family)) {
    for (const auto& type : *list) out.push_back(type.native_stored_id);
  }
  return out;
}

// Two countries, so listed names have index 0 and 1 and the next one allocated gets 2. The file is
// static because the function returns a reference to it.
const IniFile& root() {
  static const IniFile file = ini("[Countries]\n0=Ashland\n1=Elmland\n");
  return file;
}

// Returns the chosen index and the countries listed afterwards, so a test can see whether the
// lookup added one. The fallback of 7 lies outside the short list and cannot be mistaken for a
// listed country.
std::pair<std::int32_t, std::vector<std::string>> country_of(std::string_view settings, std::int32_t fallback = 7) {
  auto [index, trace] = rules::native_processing::read_native_multiplayer_country(NativeRulesRegistryState(false),
                                                                                  root(), ini(settings), fallback);
  return {index, names(trace.registry_state, RulesTypeFamily::Country)};
}

TEST(MultiplayerCountry, SlotNamesGiveSlotHouses) {
  const std::vector<std::string> listed{"Ashland", "Elmland"};
  // Slots count on from 4475 in the manner of spreadsheet columns: Z is 25 further, AA 26, and DP
  // is 4 * 26 + 15 = 119 further, which gives 4594. None of them is added to the country list.
  for (auto [side, expected] : std::vector<std::pair<std::string, std::int32_t>>{{"<Player @ A>", 4475},
                                                                                 {"<Player @ C>", 4477},
                                                                                 {"<Player @ Z>", 4500},
                                                                                 {"<Player @ AA>", 4501},
                                                                                 {"<Player @ DP>", 4594}}) {
    auto [index, countries] = country_of("[MultiPlayer]\nSide=" + side + "\n");
    EXPECT_EQ(index, expected) << side;
    EXPECT_EQ(countries, listed) << side;
  }
}

TEST(MultiplayerCountry, NearSlotNamesAreAllocatedAsCountries) {
  // DQ is the first slot after the last valid one, DP. Lower case, missing blanks or a third
  // letter also make it an ordinary name, which is then allocated as the third country.
  for (std::string side : {"<Player @ DQ>", "<Player @ c>", "<Player@C>", "<Player @ EA>", "<Player @ ABC>"}) {
    auto [index, countries] = country_of("[MultiPlayer]\nSide=" + side + "\n");
    EXPECT_EQ(index, 2) << side;
    EXPECT_EQ(countries, (std::vector<std::string>{"Ashland", "Elmland", side})) << side;
  }
}

// Listed names and <random> match in any letter case. An empty or blank Side, or a missing
// section, gives the fallback and adds no country.
TEST(MultiplayerCountry, NamesRandomAndDefaults) {
  EXPECT_EQ(country_of("[MultiPlayer]\nSide=elmland\n").first, 1);
  EXPECT_EQ(country_of("[MultiPlayer]\nSide=<RANDOM>\n").first, -2);
  for (std::string_view settings : {"[MultiPlayer]\nSide=\n", "[MultiPlayer]\nSide=   \n", "[Other]\nSide=Elmland\n"}) {
    auto [index, countries] = country_of(settings);
    EXPECT_EQ(index, 7) << settings;
    EXPECT_EQ(countries.size(), 2u) << settings;
  }
}

TEST(CampaignPrepass, WithoutPrepassNoPassRuns) {
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  const IniFile art = ini("");
  // A null prepass file is valid input and gives a successful trace without events.
  auto trace = rules::native_processing::process_native_campaign_rules_prepass(NativeRulesRegistryState(false), nullptr,
                                                                               art, eva, sounds, true, true);
  ASSERT_TRUE(trace.has_value());
  EXPECT_TRUE(trace->construction_events.empty());
  EXPECT_TRUE(names(trace->registry_state, RulesTypeFamily::Country).empty());
}

TEST(CampaignPrepass, PrepassPassAllocatesAndAFailureKeepsTheState) {
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  const IniFile art = ini("");
  const IniFile good = ini("[Countries]\n0=Ashland\n");
  auto trace = rules::native_processing::process_native_campaign_rules_prepass(NativeRulesRegistryState(false), &good,
                                                                               art, eva, sounds, false, false);
  ASSERT_TRUE(trace.has_value());
  EXPECT_EQ(names(trace->registry_state, RulesTypeFamily::Country), std::vector<std::string>{"Ashland"});

  // [Countries] has already allocated Ashland when the [Sides] entry fails. The error carries the
  // trace up to that point, so the caller gets the changed registry back and does not lose it.
  const IniFile bad = ini("[Countries]\n0=Ashland\n[Sides]\nAsh=<random>\n");
  auto failed = rules::native_processing::process_native_campaign_rules_prepass(NativeRulesRegistryState(false), &bad,
                                                                                art, eva, sounds, false, false);
  ASSERT_FALSE(failed.has_value());
  // Moved out, since into_parts() takes the error apart into the message and the kept trace.
  auto [error, kept] = std::move(failed.error()).into_parts();
  EXPECT_EQ(names(kept.registry_state, RulesTypeFamily::Country), std::vector<std::string>{"Ashland"});
}

TEST(ColdStart, ColoursAudioVisualThenAnimationsThenBuildings) {
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  const IniFile art = ini("");
  // The sections stand in a different order from the one in which they are processed, so the
  // result cannot come from the order of the text.
  const IniFile rules_root =
      ini("[BuildingTypes]\n0=Hut\n[Animations]\n0=FIREA\n1=SMOKEA\n[AudioVisual]\nSmoke=SMOKEA\n"
          "[Colors]\nGrey=1,2,3\n[Countries]\n0=Ashland\n");
  auto trace = rules::native_processing::process_native_rules_cold_start(NativeRulesRegistryState(false), rules_root,
                                                                         art, nullptr, eva, sounds);
  ASSERT_TRUE(trace.has_value());
  // SMOKEA comes first although [Animations] lists it second: the Smoke key of [AudioVisual]
  // allocates it earlier, and the later list adds only FIREA.
  EXPECT_EQ(names(trace->registry_state, RulesTypeFamily::Animation), (std::vector<std::string>{"SMOKEA", "FIREA"}));
  EXPECT_EQ(names(trace->registry_state, RulesTypeFamily::Building), std::vector<std::string>{"Hut"});
  // The cold start does not allocate from the root's [Countries], even though the section is
  // there.
  EXPECT_TRUE(names(trace->registry_state, RulesTypeFamily::Country).empty());
  ASSERT_EQ(trace->registry_state.colors.size(), 1u);
  EXPECT_EQ(trace->registry_state.colors[0].first, "Grey");
}

TEST(ColdStart, AFailingLangRulePassEndsTheRun) {
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  const IniFile art = ini("");
  // The root is good and only this extra file fails, so the error must come from its pass and name
  // the refused entry.
  const IniFile langrule = ini("[Countries]\n0=Ashland\n[Sides]\nAsh=<random>\n");
  auto trace = rules::native_processing::process_native_rules_cold_start(
      NativeRulesRegistryState(false), ini("[Animations]\n0=FIREA\n"), art, &langrule, eva, sounds);
  ASSERT_FALSE(trace.has_value());
  EXPECT_NE(trace.error().message().find("[Sides] Ash"), std::string::npos) << trace.error().message();
}

}  // namespace
