// The Zavido decision and the freeze flag.

#include "rules/zavido_switch.h"

#include <gtest/gtest.h>

#include "log_capture.h"
#include "rules/ini_parser.h"
#include "rules/zavido_freeze.h"

namespace {

using namespace rules::zavido_switch;
using rules::onyx_switch::KeyPair;
using rules::onyx_switch::KeyPairs;
using rules::onyx_switch::KeyReads;
using rules::onyx_switch::kGeneralNo;
using rules::onyx_switch::kGeneralNotGiven;
using rules::onyx_switch::kGeneralYes;
using rules::onyx_switch::ReadKind;
using util::extension_setting::ExtensionSetting;

// Checks how the setting, the [General] value and the recorded key reads together decide whether
// Zavido plays, and which log line explains it. Reads become ZavidoInputs, decide gives the answer
// and logs it, and this helper takes the captured lines and keeps those of the decision's own
// target. Taking empties the shared capture, so tests drain it before the call they examine.
std::vector<std::string> decisions() {
  std::vector<std::string> out;
  for (auto& line : rules_test::capture_logs().take()) {
    if (line.target == kLogTarget) out.push_back(line.message);
  }
  return out;
}

TEST(ZavidoDecision, SettingGeneralAndKeys) {
  // Tank is written first, yet the lines below name RangerArt: the pairs are held in sorted order,
  // not in the order given.
  const KeyPairs stored{{"Tank", "Wreck"}, {"RangerArt", "PrimaryCrawlingFLH"}};
  struct Case {
    ExtensionSetting setting;
    std::uint8_t general;
    KeyPairs keys;
    bool plays;
    std::string line;
  };
  // The setting comes first, then [General], and the keys count only when both leave the matter
  // open. Staying off is logged only when a Zavido key is being overruled; with no keys there is
  // no line, which the empty string stands for.
  const Case cases[] = {
      {ExtensionSetting::On, kGeneralNo, {}, true, "Zavido plays in this game: the Zavido setting is On"},
      {ExtensionSetting::Off, kGeneralNotGiven, stored, false,
       "Zavido stays off in this game, as the Zavido setting Off says: [RangerArt] PrimaryCrawlingFLH is a Zavido "
       "key"},
      {ExtensionSetting::Auto, kGeneralYes, {}, true, "Zavido plays in this game: [General] Zavido=yes"},
      {ExtensionSetting::Auto, kGeneralNo, stored, false,
       "Zavido stays off in this game, as [General] Zavido=no says: [RangerArt] PrimaryCrawlingFLH is a Zavido key"},
      {ExtensionSetting::Auto, kGeneralNo, {}, false, ""},
      {ExtensionSetting::Auto,
       kGeneralNotGiven,
       {{"Tank", "Wreck"}},
       true,
       "Zavido plays in this game: [Tank] Wreck is a Zavido key"},
      {ExtensionSetting::Auto, kGeneralNotGiven, {}, false, ""},
  };
  // Lines left by earlier tests in the same process would otherwise be counted in the first case.
  rules_test::capture_logs().take();
  for (const Case& c : cases) {
    const ZavidoInputs inputs{c.keys, c.setting};
    EXPECT_EQ(inputs.decide(c.general, KeyReads{}), c.plays) << c.line;
    EXPECT_EQ(decisions(), c.line.empty() ? std::vector<std::string>{} : std::vector{c.line});
  }
}

TEST(ZavidoDecision, KeysFromThePassesAndTheProjection) {
  KeyReads reads;
  reads.note(ReadKind::Zavido, "Tank", "Wreck");
  reads.note(ReadKind::Zavido, "Gun", "DontNeedMoney");
  // A pair that is also read as a plain key says nothing about Zavido, so from_passes drops
  // DontNeedMoney and keeps only Wreck.
  reads.note(ReadKind::Plain, "Gun", "DontNeedMoney");
  const ZavidoInputs inputs = ZavidoInputs::from_passes(reads, ExtensionSetting::Auto);
  EXPECT_EQ(inputs.keys, (KeyPairs{{"Tank", "Wreck"}}));
  KeyReads projection;
  projection.note(ReadKind::Zavido, "Apc", "AAOnly");
  // Stored pairs are not tested against the projection's reads.
  projection.note(ReadKind::Plain, "Tank", "Wreck");
  EXPECT_EQ(inputs.deciding_key(projection), (KeyPair{"Apc", "AAOnly"}));
  // With no reads from the projection, the stored pair decides alone.
  EXPECT_EQ(inputs.deciding_key(KeyReads{}), (KeyPair{"Tank", "Wreck"}));
}

TEST(ZavidoFreeze, WreckIsAZavidoRead) {
  const auto file = rules::ini_parser::IniFile::load_plain("[Tank]\nWreck=yes\n[Jeep]\nWreck=no\n[Apc]\nName=x\n");
  auto [flags, reads] = rules::onyx_switch::record([&] {
    return std::vector<bool>{rules::zavido_freeze::FreezeRules::read(file.section_or_empty("Tank")).frozen,
                             rules::zavido_freeze::FreezeRules::read(file.section_or_empty("Jeep")).frozen,
                             rules::zavido_freeze::FreezeRules::read(file.section_or_empty("Apc")).frozen};
  });
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));
  // Jeep counts although its value is no, since the presence of the key makes the read a Zavido
  // one. Apc has no such key and leaves no pair.
  EXPECT_EQ(reads.zavido_only(), (KeyPairs{{"Jeep", "Wreck"}, {"Tank", "Wreck"}}));
  rules_test::capture_logs().take();
  EXPECT_TRUE(ZavidoInputs::from_passes(reads, ExtensionSetting::Auto).decide(kGeneralNotGiven, KeyReads{}));
  // Jeep sorts before Tank, so the line names a section whose own flag is false.
  EXPECT_EQ(decisions(), std::vector<std::string>{"Zavido plays in this game: [Jeep] Wreck is a Zavido key"});
}

}  // namespace
