// The NPatch decision and the side features decided before any pass.

#include "rules/npatch_switch.h"

#include <gtest/gtest.h>

#include "log_capture.h"
#include "rules/ini_parser.h"
#include "rules/npatch_side_features.h"

namespace {

using rules::ini_parser::IniFile;
using rules::npatch_switch::NPatchInputs;
using rules::onyx_switch::KeyPair;
using rules::onyx_switch::KeyPairs;
using rules::onyx_switch::KeyReads;
using rules::onyx_switch::kGeneralNo;
using rules::onyx_switch::kGeneralNotGiven;
using rules::onyx_switch::kGeneralYes;
using rules::onyx_switch::ReadKind;
using util::extension_setting::ExtensionSetting;

// Takes what the shared log capture holds and keeps, in logging order, the messages sent to the
// NPatch target. Taking empties the capture, so a second call returns only what was logged since
// the first.
std::vector<std::string> decisions() {
  std::vector<std::string> out;
  for (auto& line : rules_test::capture_logs().take()) {
    if (line.target == rules::npatch_switch::kLogTarget) out.push_back(line.message);
  }
  return out;
}

// The setting On or Off decides alone and overrides [General] NPatch. With Auto, NPatch=yes or
// NPatch=no decides, and if neither is given, one stored key is enough to turn NPatch on.
TEST(NPatchDecision, SettingGeneralAndKeys) {
  // Warp is written first, yet the Off message names [General] OverlayWalls, so the key that gets
  // named does not follow the order written here. General sorts before Warp.
  const KeyPairs stored{{"Warp", "Action"}, {"General", "OverlayWalls"}};
  struct Case {
    ExtensionSetting setting;
    std::uint8_t general;
    KeyPairs keys;
    bool plays;
    // Empty when the decision must log nothing, as with Off and no keys, even under NPatch=yes.
    std::string line;
  };
  const Case cases[] = {
      {ExtensionSetting::On, kGeneralNo, {}, true, "NPatch plays in this game: the NPatch setting is On"},
      {ExtensionSetting::Off, kGeneralYes, stored, false,
       "NPatch stays off in this game, as the NPatch setting Off says: [General] OverlayWalls is an NPatch key"},
      {ExtensionSetting::Off, kGeneralYes, {}, false, ""},
      {ExtensionSetting::Auto, kGeneralYes, {}, true, "NPatch plays in this game: [General] NPatch=yes"},
      // NPatch=no is logged whether or not keys exist, and never names one.
      {ExtensionSetting::Auto, kGeneralNo, stored, false, "NPatch stays off for this game: [General] NPatch=no"},
      {ExtensionSetting::Auto, kGeneralNo, {}, false, "NPatch stays off for this game: [General] NPatch=no"},
      {ExtensionSetting::Auto,
       kGeneralNotGiven,
       {{"Warp", "Action"}},
       true,
       "NPatch plays in this game: [Warp] Action is an NPatch key"},
      {ExtensionSetting::Auto, kGeneralNotGiven, {}, false, ""},
  };
  // Drops whatever earlier tests left in the shared capture, which would otherwise show up in the
  // comparison of the first case.
  rules_test::capture_logs().take();
  for (const Case& c : cases) {
    const NPatchInputs inputs{c.keys, c.setting};
    EXPECT_EQ(inputs.decide(c.general, KeyReads{}), c.plays) << c.line;
    // Compares the whole list, so a second or repeated message fails as well as a wrong one.
    // Reading it also empties the capture for the next case.
    EXPECT_EQ(decisions(), c.line.empty() ? std::vector<std::string>{} : std::vector{c.line});
  }
}

// Recording superweapon actions stores [Warp] Action for newchronowarp when they are not read the
// Onyx way. When they are, nothing is stored, and a key can come only from the projection.
TEST(NPatchDecision, SuperWeaponActionsDecideUnlessReadTheOnyxWay) {
  const IniFile merged = IniFile::load_plain(
      "[SuperWeaponTypes]\n0=Warp\n1=Storm\n[Warp]\nAction=newchronowarp\n[Storm]\nAction=Lightning\n");
  for (bool onyx_way : {false, true}) {
    NPatchInputs inputs;
    NPatchInputs::record_superweapon_actions(inputs.keys, merged, onyx_way);
    KeyReads projection;
    projection.note(ReadKind::NPatch, "Zone", "AIBuildLimit");
    projection.note(ReadKind::NPatch, "Ab", "AIPlanningCount");
    // The Plain note cancels the NPatch note on the same key: [Ab] AIPlanningCount is not chosen
    // although Ab sorts before Zone, which leaves [Zone] AIBuildLimit.
    projection.note(ReadKind::Plain, "Ab", "AIPlanningCount");
    // A stored key goes before the projection: [Warp] Action wins over [Zone] AIBuildLimit, which
    // is reached only if nothing was stored.
    const KeyPair expected = onyx_way ? KeyPair{"Zone", "AIBuildLimit"} : KeyPair{"Warp", "Action"};
    EXPECT_EQ(inputs.key(projection), expected);
    EXPECT_EQ(inputs.key(KeyReads{}).has_value(), !onyx_way);
    EXPECT_EQ(inputs.decide(kGeneralNotGiven, KeyReads{}), !onyx_way);
  }
  // The decide call that found a key logged a line. It is dropped here so that it does not reach a
  // later test.
  rules_test::capture_logs().take();
}

TEST(NPatchSideFeatures, FromTheLayers) {
  using rules::npatch_side_features::NpatchSideFeatures;
  const IniFile yes = IniFile::load_plain("[General]\nNPatch=yes\n");
  const IniFile no = IniFile::load_plain("[General]\nNPatch=no\n");
  const IniFile gate = IniFile::load_plain("[General]\nSideGateTwo=1\n");
  // Holds the same gate key outside [General], where it must not count.
  const IniFile other = IniFile::load_plain("[Other]\nSideGateTwo=1\n[General]\nName=x\n");
  struct Case {
    ExtensionSetting setting;
    // Lowest layer first: {yes, no} gives false and {no, yes} gives true, so the last NPatch value
    // wins.
    std::vector<const IniFile*> layers;
    bool applies;
  };
  // Under Auto a gate key in [General] is enough without NPatch, but NPatch=no beats it, as {gate,
  // no} shows. On and Off do not depend on the layers.
  const Case cases[] = {
      {ExtensionSetting::Auto, {}, false},
      {ExtensionSetting::Auto, {&other}, false},
      {ExtensionSetting::Auto, {&other, &gate}, true},
      {ExtensionSetting::Auto, {&yes, &no}, false},
      {ExtensionSetting::Auto, {&no, &yes}, true},
      {ExtensionSetting::Auto, {&gate, &no}, false},
      {ExtensionSetting::On, {&no}, true},
      {ExtensionSetting::Off, {&gate}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NpatchSideFeatures::applies(c.setting, c.layers), c.applies)
        << static_cast<int>(c.setting) << " over " << c.layers.size();
  }
  // The first key found is noted under the markers open around the read.
  const IniFile both = IniFile::load_plain("[General]\nSideGateOne=1\nPlayableCountries=2\n");
  const KeyReads reads = rules::onyx_switch::record(
      [&] { rules::onyx_switch::npatch_read([&] { return NpatchSideFeatures::read(both); }); });
  // SideGateOne comes first in the text, yet only PlayableCountries is noted. The search follows
  // its own order of keys and stops at the first one it finds.
  EXPECT_EQ(reads.npatch_only(), (KeyPairs{{"General", "PlayableCountries"}}));
}

}  // namespace
