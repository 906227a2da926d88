// The Helios decision, its marker pair and the shared decision of the
// extension switches.

#include "rules/helios_switch.h"

#include <gtest/gtest.h>

#include "log_capture.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::helios_switch;
using rules::onyx_switch::KeyPair;
using rules::onyx_switch::KeyPairs;
using rules::onyx_switch::KeyReads;
using rules::onyx_switch::kGeneralNo;
using rules::onyx_switch::kGeneralNotGiven;
using rules::onyx_switch::kGeneralYes;
using rules::onyx_switch::ReadKind;
using util::extension_setting::ExtensionSetting;

// Keeps the messages logged under the switch's own target, so other log output cannot disturb a
// test. Taking the lines also empties the capture, so each call returns what was logged since the
// last one.
std::vector<std::string> decisions() {
  std::vector<std::string> out;
  for (auto& line : rules_test::capture_logs().take()) {
    if (line.target == kLogTarget) out.push_back(line.message);
  }
  return out;
}

KeyReads projection_of(std::initializer_list<std::tuple<ReadKind, std::string, std::string>> pairs) {
  KeyReads reads;
  for (const auto& [kind, section, key] : pairs) reads.note(kind, section, key);
  return reads;
}

TEST(HeliosDecision, SettingGeneralAndKeys) {
  // Tank is written first, yet the messages below name Gun: the pairs are held in sorted order and
  // the lowest one is reported.
  const KeyPairs stored{{"Tank", "ShieldType"}, {"Gun", "RadType"}};
  struct Case {
    ExtensionSetting setting;
    std::uint8_t general;
    KeyPairs keys;
    bool plays;
    std::string line;  // empty: nothing logged
  };
  // The setting outranks the [General] value, and that outranks the keys. On plays with no keys at
  // all. A refusal is logged just when there is a key being ignored, so Off or a general no
  // without keys stays silent.
  const Case cases[] = {
      {ExtensionSetting::On, kGeneralNo, {}, true, "Helios plays in this game: the Helios setting is On"},
      {ExtensionSetting::Off, kGeneralYes, stored, false,
       "Helios stays off in this game, as the Helios setting Off says: [Gun] RadType is a Helios key"},
      {ExtensionSetting::Off, kGeneralYes, {}, false, ""},
      {ExtensionSetting::Auto, kGeneralYes, {}, true, "Helios plays in this game: [General] Helios=yes"},
      {ExtensionSetting::Auto, kGeneralNo, stored, false,
       "Helios stays off in this game, as [General] Helios=no says: [Gun] RadType is a Helios key"},
      {ExtensionSetting::Auto, kGeneralNo, {}, false, ""},
      {ExtensionSetting::Auto, kGeneralNotGiven, stored, true,
       "Helios plays in this game: [Gun] RadType is a Helios key"},
      {ExtensionSetting::Auto, kGeneralNotGiven, {}, false, ""},
      // The marker alone never decides.
      {ExtensionSetting::Auto, kGeneralNotGiven, {HeliosInputs::marker()}, false, ""},
  };
  // Drops lines left from earlier tests, which would otherwise count towards the first case.
  rules_test::capture_logs().take();
  for (const Case& c : cases) {
    const HeliosInputs inputs{c.keys, c.setting};
    // The projection is empty here, so the stored keys are the sole source of a deciding key.
    EXPECT_EQ(inputs.decide(c.general, KeyReads{}), c.plays) << c.line;
    const std::vector<std::string> expected = c.line.empty() ? std::vector<std::string>{} : std::vector{c.line};
    EXPECT_EQ(decisions(), expected);
  }
}

TEST(HeliosDecision, ProjectionKeysJoinTheStoredOnes) {
  // Stored pairs are not tested against the projection's reads; the
  // projection's own Helios keys count only when no other map holds them.
  const HeliosInputs inputs{{{"Gun", "RadType"}, HeliosInputs::marker()}, ExtensionSetting::Auto};
  const KeyReads plain_too = projection_of({{ReadKind::Plain, "Gun", "RadType"},
                                            {ReadKind::Helios, "Apc", "ShieldType"},
                                            {ReadKind::Helios, "Aa", "X"},
                                            {ReadKind::Plain, "Aa", "X"}});
  // [Aa] X sorts first but is also read as a plain key, so it cancels out. Apc then comes before
  // the stored Gun pair. The marker, whose leading zero byte sorts before them all, has to be
  // passed over.
  EXPECT_EQ(inputs.deciding_key(plain_too), (KeyPair{"Apc", "ShieldType"}));
  EXPECT_EQ(HeliosInputs{}.deciding_key(projection_of({{ReadKind::Helios, "A", "k"}, {ReadKind::Plain, "A", "k"}})),
            std::nullopt);
  rules_test::capture_logs().take();
  // A single key from the projection is enough to switch Helios on when nothing is stored and
  // [General] is silent.
  EXPECT_TRUE(HeliosInputs{}.decide(kGeneralNotGiven, projection_of({{ReadKind::Helios, "Z", "k"}})));
  EXPECT_EQ(decisions(), std::vector<std::string>{"Helios plays in this game: [Z] k is a Helios key"});
}

TEST(HeliosInputs, FromPassesCarriesTheMarker) {
  const KeyReads reads = projection_of({{ReadKind::Helios, "Tank", "ShieldType"},
                                        {ReadKind::Helios, "Gun", "RadType"},
                                        {ReadKind::Plain, "Gun", "RadType"},
                                        {ReadKind::Onyx, "Gun", "IsMagBeam"}});
  const HeliosInputs inputs = HeliosInputs::from_passes(reads, ExtensionSetting::Off);
  // [Gun] RadType drops out because a plain read holds the same pair, and the Onyx pair is not
  // taken over. The marker goes in beside the real keys.
  EXPECT_EQ(inputs.keys, (KeyPairs{HeliosInputs::marker(), {"Tank", "ShieldType"}}));
  EXPECT_EQ(inputs.setting, ExtensionSetting::Off);
  EXPECT_TRUE(inputs.saved_with_switches());
  // Without the marker the inputs do not count as saved with switches, even though they hold a
  // key. The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_FALSE((HeliosInputs{{{"Tank", "ShieldType"}}, ExtensionSetting::Auto}.saved_with_switches()));
  // No INI text starts with a zero byte, so nothing read can be the marker.
  const KeyPair marker = HeliosInputs::marker();
  // The length is given explicitly because a view built from the bare literal would stop at the
  // leading zero byte and be empty.
  EXPECT_EQ(marker.first, std::string_view("\0TILM", 5));
  EXPECT_EQ(marker.second, std::string_view("\0current", 8));
}

TEST(HeliosInputs, MarkerSurvivesTheSavedForm) {
  const HeliosInputs inputs = HeliosInputs::from_passes(KeyReads{}, ExtensionSetting::On);
  const std::vector<std::uint8_t> written = saved_test::bytes_of(inputs);
  // The layout is an eight-byte pair count of 1, then each string as an eight-byte length and its
  // bytes, and last the setting in four bytes. Numbers are little-endian. The lengths 5 and 8
  // include the leading zero byte, and On is stored as 1.
  const std::vector<std::uint8_t> expected = {1, 0, 0,   0,   0,   0,   0,   0,   5,   0, 0, 0, 0, 0,
                                              0, 0, 0,   'T', 'I', 'L', 'M', 8,   0,   0, 0, 0, 0, 0,
                                              0, 0, 'c', 'u', 'r', 'r', 'e', 'n', 't', 1, 0, 0, 0};
  EXPECT_EQ(written, expected);
  auto read = util::save_codec::deserialize<HeliosInputs>(written);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->value.saved_with_switches());
  EXPECT_EQ(read->value, inputs);
  // A record cut short is refused.
  const std::vector<std::uint8_t> cut(written.begin(), written.end() - 2);
  EXPECT_FALSE(util::save_codec::deserialize<HeliosInputs>(cut));
}

}  // namespace
