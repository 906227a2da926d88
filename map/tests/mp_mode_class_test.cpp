/*
 * Pins down the rules that hang on a multiplayer mode class: what each class allows at setup, when
 * a start is accepted or refused, and how a class is written and read back. The tests share no
 * state. The first two walk tables of inputs and expected results, one through policy, section and
 * uses_cooperative_setup, the other through validate_setup_start. The last takes classes through
 * the JSON and binary codecs, then damages the bytes to reach a refusal.
 */
#include "skirmish_modes/mp_mode_class.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"

namespace {

using skirmish_modes::mp_mode_class::MpModeClass;
using skirmish_modes::mp_mode_class::MpModePolicy;
using skirmish_modes::mp_mode_class::SetupStartArrangement;
using skirmish_modes::mp_mode_class::SetupStartRefusal;

TEST(MpModeClass, PoliciesAndSections) {
  namespace m = skirmish_modes::mp_mode_class;
  // The values are matched to fields by position, so a field added or moved in MpModePolicy shifts
  // the meaning of both literals here.
  const MpModePolicy battle{std::nullopt, true, true, false, false, false, true, true, false, false, true};
  MpModePolicy no_computers = battle;
  no_computers.allows_computer_players = false;
  const MpModePolicy cooperative{2, false, false, true, true, true, false, true, true, true, false};
  const std::vector<std::pair<MpModeClass, MpModePolicy>> policies = {
      {MpModeClass::Battle, battle},      {MpModeClass::ManBattle, no_computers},
      {MpModeClass::Siege, no_computers}, {MpModeClass::Unholy, no_computers},
      {MpModeClass::FreeForAll, battle},  {MpModeClass::Cooperative, cooperative},
  };
  // Runs parallel to policies by index and serves as both expected name and failure label, so the
  // two lists must keep the same order and length.
  const std::vector<std::string_view> sections = {"Battle", "ManBattle",  "Siege",
                                                  "Unholy", "FreeForAll", "Cooperative"};
  for (std::size_t i = 0; i < policies.size(); ++i) {
    const MpModeClass c = policies[i].first;
    EXPECT_EQ(m::policy(c), policies[i].second) << sections[i];
    EXPECT_EQ(m::section(c), sections[i]);
    EXPECT_EQ(m::uses_cooperative_setup(c), c == MpModeClass::Cooperative);
  }
}

TEST(MpModeClass, ValidatesSetupStarts) {
  using Result = std::variant<SetupStartArrangement, SetupStartRefusal>;
  // Wraps the key as a full Result, because the expected column has to hold either alternative.
  const auto refused = [](const char* key) { return Result(SetupStartRefusal{key}); };
  const Result as_arranged = SetupStartArrangement::AsArranged;
  struct Case {
    MpModeClass mode_class;
    bool unholy_switch;
    std::vector<std::int32_t> roles;
    Result expected;
  };
  // For Siege, 1 defends and 2 attacks, while 0 is neither, so {1, 0} lacks attackers. A 3 is
  // refused, but {1, 1, 3} reports the second defender instead. ManBattle accepts even a 7. Unholy
  // with its switch off is refused without a key.
  const std::vector<Case> cases = {
      {MpModeClass::Battle, false, {}, as_arranged},
      {MpModeClass::ManBattle, false, {7}, as_arranged},
      {MpModeClass::FreeForAll, false, {}, SetupStartArrangement::FreeForAllRoles},
      {MpModeClass::Cooperative, false, {}, SetupStartArrangement::CooperativePartners},
      {MpModeClass::Unholy, true, {}, as_arranged},
      {MpModeClass::Unholy, false, {}, SetupStartRefusal{}},
      {MpModeClass::Siege, false, {}, refused("MP:NoDefender")},
      {MpModeClass::Siege, false, {0, 2}, refused("MP:NoDefender")},
      {MpModeClass::Siege, false, {2, 1}, as_arranged},
      {MpModeClass::Siege, false, {1, 0, 2}, as_arranged},
      {MpModeClass::Siege, false, {1, 1, 2}, refused("MP:OnlyOneBeseiged")},
      {MpModeClass::Siege, false, {1, 0}, refused("MP:NoAttackers")},
      {MpModeClass::Siege, false, {3, 1, 2}, refused("MP:IllegalTeam")},
      {MpModeClass::Siege, false, {1, 2, 3}, refused("MP:IllegalTeam")},
      {MpModeClass::Siege, false, {1, 1, 3}, refused("MP:OnlyOneBeseiged")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(skirmish_modes::mp_mode_class::validate_setup_start(c.mode_class, c.unholy_switch, c.roles), c.expected)
        << "case " << i;
  }
}

TEST(MpModeClass, JsonAndSavedForms) {
  namespace codec = util::save_codec;
  EXPECT_EQ(codec::to_json_text(MpModeClass::FreeForAll).value(), "\"FreeForAll\"");
  EXPECT_EQ(codec::from_json_text<MpModeClass>("\"Siege\"").value(), MpModeClass::Siege);
  // A class can also be read from an object that has its name as the key and null as the value.
  EXPECT_EQ(codec::from_json_text<MpModeClass>(R"({"Cooperative":null})").value(), MpModeClass::Cooperative);
  // Names are matched with case, so battle is not Battle.
  EXPECT_EQ(codec::from_json_text<MpModeClass>("\"battle\"").error().message(),
            "unknown variant `battle`, expected one of `Battle`, `ManBattle`, `Siege`, `Unholy`, `FreeForAll`, "
            "`Cooperative`");

  auto bytes = codec::serialize(MpModeClass::Cooperative).value();
  EXPECT_EQ(codec::deserialize<MpModeClass>(bytes).value().value, MpModeClass::Cooperative);
  // Cooperative is the sixth class and is stored as index 5. Raising that byte to 6 gives the
  // first index with no class behind it.
  const auto index = std::ranges::find(bytes, std::uint8_t{5});
  ASSERT_NE(index, bytes.end());
  *index = 6;
  const auto refused = codec::deserialize<MpModeClass>(bytes);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 6"), std::string::npos) << refused.error().message();
}

}  // namespace
