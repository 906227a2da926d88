// The owners' readers behind the techno pass: what they hand the records.

#include "rules/native_processing/pass_techno/reader_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace pt = rules::native_processing::pass_techno;
using rules::ini_parser::IniFile;
using rules::native_processing::pass_processor::TechnoKey;
using rules::native_processing::pass_processor::TechnoReference;
using rules::native_processing::pass_processor::TypeKey;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::object_type::ObjectCategory;
using rules::onyx_techno_type::OnyxTechnoTypeRules;
using rules::onyx_techno_type::TechnoTypeReference;
using rules::onyx_techno_type::ThreeStateName;

// Each key's value is the answer: "none", an animation or warhead key, a
// techno type; the family a type resolver was asked for is remembered.
pt::ExistingResolvers resolvers(std::vector<RulesTypeFamily>& asked) {
  pt::ExistingResolvers out;
  out.type = [&asked](std::string_view key, RulesTypeFamily family) {
    asked.push_back(family);
    if (key == "Smoke.Anim") return TypeKey::none();
    if (key == "CrushDamage.Warhead") return TypeKey::of("WH");
    return TypeKey::absent();
  };
  out.techno = [](std::string_view key) {
    if (key == "ReversedAs") return TechnoKey{TechnoKey::Kind::Key, {"TANK", ObjectCategory::Vehicle}};
    if (key == "FakeOf") return TechnoKey{TechnoKey::Kind::None, {}};
    return TechnoKey{};
  };
  out.techno_list = [](std::string_view key) -> std::optional<std::vector<TechnoReference>> {
    if (key == "Passengers.Allowed") return std::vector<TechnoReference>{{"MAN", ObjectCategory::Infantry}};
    return std::nullopt;
  };
  out.existing = [](RulesTypeFamily family, std::string_view name) -> std::optional<std::string> {
    if (family == RulesTypeFamily::Animation && name == "SGRYSMK1") return "SGRYSMK1";
    return std::nullopt;
  };
  return out;
}

TEST(OwnedTechnoReaders, OnyxTechnoRulesGetThePassResolvers) {
  std::vector<RulesTypeFamily> asked;
  const pt::ExistingResolvers bound = resolvers(asked);
  OnyxTechnoTypeRules rules;
  rules.residual.fake_of = TechnoTypeReference{ObjectCategory::Infantry, "OLD"};
  const IniFile pass = IniFile::load_plain("[JET]\nIsBomb=yes\n");
  pt::owned_techno_readers().onyx_techno_rules(rules, pass.section_or_empty("JET"), "JET", true, bound);
  EXPECT_TRUE(rules.roles.is_bomb);
  EXPECT_FALSE(rules.damage.smoke_anim);  // the default, then none
  EXPECT_EQ(rules.combat.crush_damage(0).second, ThreeStateName("WH"));
  EXPECT_EQ(rules.residual.reversed_as, (TechnoTypeReference{ObjectCategory::Vehicle, "TANK"}));
  EXPECT_FALSE(rules.residual.fake_of);
  EXPECT_EQ(rules.movement.passengers_allowed, (std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "MAN"}}));
  // Parachute, missile warheads, animations and weapons, smoke, crush warhead, digging.
  EXPECT_NE(std::find(asked.begin(), asked.end(), RulesTypeFamily::Weapon), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), RulesTypeFamily::Warhead), asked.end());

  // The stock way reads the parachute animation alone, through the type
  // resolver only.
  pt::ExistingResolvers stock;
  stock.type = [](std::string_view, RulesTypeFamily family) {
    return family == RulesTypeFamily::Animation ? TypeKey::of("CHUTE") : TypeKey::absent();
  };
  OnyxTechnoTypeRules plain;
  pt::owned_techno_readers().parachute_anim(plain, stock);
  EXPECT_EQ(plain.presentation.parachute_anim, "CHUTE");
}

}  // namespace
