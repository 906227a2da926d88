// The infantry scanner's threat mask: the lost building of a computer
// engineer, unarmed infiltrators and vehicle thieves, the weapon class
// completion, and the C4 and thief bits.

#include "sim/combat/threat_mask.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "rules/object_type.h"
#include "rules/warhead_type.h"
#include "sim/house/house_state.h"
#include "tank_field_support.h"

namespace {

namespace tmask = sim::combat::threat_mask;
using rules::object_type::Ability;

class InfantryThreatMaskTest : public tank_field::TankFieldTest {
 protected:
  const rules::object_type::ObjectType& armed_type() { return *match_->rules().object("TANK"); }

  tmask::InfantryScanMask override_for(std::uint32_t mask, const tmask::InfantryScanFacts& facts) {
    return tmask::infantry_override(mask, match_->world(), match_->rules(), facts);
  }
};

// Unarmed infantry scans only as an infiltrator or a vehicle thief; a
// vehicle thief trades the spared group for the vehicle bit; a mask
// without class bits takes the weapon's; C4 counts only for a computer
// owner, a thief always adds its bits.
TEST_F(InfantryThreatMaskTest, AdjustsTheMaskOfItsScanner) {
  build();
  const rules::object_type::ObjectType unarmed;
  struct Case {
    const char* what;
    std::uint32_t mask;
    bool armed, infiltrate, vehicle_thief, thief, c4, human;
    tmask::InfantryScanMask expected;
  };
  const std::vector<Case> cases{
      {"unarmed", 0x0008, false, false, false, false, false, true, tmask::NoScan{}},
      {"unarmed thief", 0x0008, false, false, false, true, false, true, tmask::NoScan{}},
      {"infiltrator", 0x0008, false, true, false, false, false, true, tmask::ScanMask{0x0008}},
      {"vehicle thief", 0x00B6, false, false, true, false, false, true, tmask::ScanMask{0x0012}},
      {"armed, class bits added", 0x0001, true, false, false, false, false, true, tmask::ScanMask{0x00B9}},
      {"armed, class bits kept", 0x0100, true, false, false, false, false, true, tmask::ScanMask{0x0100}},
      {"human C4", 0x0100, true, false, false, false, true, true, tmask::ScanMask{0x0100}},
      {"computer C4", 0x0100, true, false, false, false, true, false, tmask::ScanMask{0x0120}},
      {"thief", 0x0100, true, false, false, true, false, true, tmask::ScanMask{0x0340}},
  };
  for (const Case& c : cases) {
    tmask::InfantryScanFacts facts;
    facts.type = c.armed ? &armed_type() : &unarmed;
    facts.armed = c.armed;
    facts.infiltrate = c.infiltrate;
    facts.vehicle_thief = c.vehicle_thief;
    facts.thief = c.thief;
    facts.c4 = c.c4;
    facts.human = c.human;
    EXPECT_EQ(override_for(c.mask, facts), c.expected) << c.what;
  }
}

// A primary warhead that spares medium armour and wood clears the spared
// group from an armed scanner's mask.
TEST_F(InfantryThreatMaskTest, SparingWarheadClearsTheGroup) {
  build({}, [](rules::ruleset::RuleSet& rules) {
    for (auto& w : rules.warheads) {
      if (w.name == "AP") w.verses[4] = w.verses[6] = util::native_x87::NativeF64Bits::from_bits(0);
    }
  });
  tmask::InfantryScanFacts facts;
  facts.type = &armed_type();
  facts.armed = true;
  facts.human = true;
  EXPECT_EQ(override_for(0x00F8, facts), (tmask::InfantryScanMask{tmask::ScanMask{0x0048}}));
}

// A computer engineer 14 cells from its house's lost building answers it
// without scanning; at 15 cells, for a human owner or once the building is
// gone it scans with the lost-building bit (none for the human).
TEST_F(InfantryThreatMaskTest, ComputerEngineerGoesForItsLostBuilding) {
  build();
  auto& engineer = tank(30, {2, 5}, "Alpha");
  tank(40, {16, 5}, "Alpha");
  tank(41, {17, 5}, "Alpha");
  sim::house::HouseState house;
  tmask::InfantryScanFacts facts;
  facts.house = &house;
  facts.scanner = &engineer;
  facts.type = &armed_type();
  facts.armed = true;
  facts.engineer = true;
  struct Case {
    std::optional<std::uint64_t> lost;
    bool human;
    tmask::InfantryScanMask expected;
  };
  const std::vector<Case> cases{
      {40, false, tmask::ScanTarget{40}},   {41, false, tmask::ScanMask{0x0300}},
      {99, false, tmask::ScanMask{0x0300}}, {std::nullopt, false, tmask::ScanMask{0x0300}},
      {40, true, tmask::ScanMask{0x0100}},
  };
  for (const Case& c : cases) {
    house.lost_building = c.lost;
    facts.human = c.human;
    EXPECT_EQ(override_for(0x0100, facts), c.expected) << c.lost.value_or(0) << " " << c.human;
  }
}

TEST(InfantryThreatMaskC4, ByTypeOrRank) {
  rules::object_type::ObjectType plain;
  rules::object_type::ObjectType veteran;
  veteran.veteran_abilities.set(Ability::C4);
  rules::object_type::ObjectType elite;
  elite.elite_abilities.set(Ability::C4);
  rules::object_type::ObjectType own;
  own.infantry_infiltration.c4 = true;
  struct Case {
    const rules::object_type::ObjectType* type;
    std::uint16_t rank;
    bool expected;
  };
  const std::vector<Case> cases{{&plain, 200, false},  {&veteran, 99, false}, {&veteran, 100, true},
                                {&veteran, 200, true}, {&elite, 199, false},  {&elite, 200, true},
                                {&own, 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(tmask::carries_c4(*c.type, c.rank), c.expected) << c.rank;
  }
}

}  // namespace
