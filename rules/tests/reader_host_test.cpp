// The owners' readers as the techno pass reaches them: the pass's resolved
// names arrive in the records' own forms.

#include "rules/native_processing/pass_techno/reader_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace pt = rules::native_processing::pass_techno;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::native_processing::pass_processor::TechnoKey;
using rules::native_processing::pass_processor::TechnoReference;
using rules::native_processing::pass_processor::TypeKey;
using rules::object_type::ObjectCategory;
using rules::superweapon_type::TechnoTypeReference;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// Builds the Key kind, the one that carries a type; a default TechnoKey stands for a key that is
// not given.
TechnoKey techno_key(std::string key, ObjectCategory category) {
  return {TechnoKey::Kind::Key, TechnoReference{std::move(key), category}};
}

// Resolved names come in three forms: a found name replaces the old value, none clears it and
// absent leaves it alone. Several records start with old values or are read repeatedly so that
// this difference can show.
TEST(OwnedTechnoReaders, ResolvedNamesReachTheRecords) {
  pt::TechnoReaderHost& readers = pt::owned_techno_readers();

  rules::onyx_crew::CrewTypeRules crew;
  crew.side_pilots = {"OLD0", "OLD1"};
  // Slots are handled one by one: none empties OLD0, absent keeps OLD1, and CREW2 lengthens the
  // list to three.
  readers.crew(crew, section(""), {TypeKey::none(), TypeKey::absent(), TypeKey::of("CREW2")});
  EXPECT_EQ(crew.side_pilots, (std::vector<std::optional<std::string>>{std::nullopt, "OLD1", "CREW2"}));

  rules::onyx_driver::DriverTypeRules driver;
  readers.driver(driver, section(""), {pt::OperatorSetting::Kind::List, {{"PILOT", ObjectCategory::Infantry}}});
  EXPECT_EQ(driver.required_operator(), rules::onyx_driver::OperatorRequirement(
                                            std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "PILOT"}}));
  // A default setting means not given and keeps the list, so the index stays 2. Any then moves the
  // requirement to index 1 and NoOperator to index 0; these numbers rely on the order of the
  // alternatives in OperatorRequirement.
  readers.driver(driver, section(""), {});
  EXPECT_EQ(driver.required_operator().index(), 2u);
  readers.driver(driver, section(""), {pt::OperatorSetting::Kind::Any, {}});
  EXPECT_EQ(driver.required_operator().index(), 1u);
  readers.driver(driver, section(""), {pt::OperatorSetting::Kind::NoOperator, {}});
  EXPECT_EQ(driver.required_operator().index(), 0u);

  rules::onyx_veterancy::VeterancyTypeRules veterancy;
  veterancy.promote_types[1] = TechnoTypeReference{ObjectCategory::Vehicle, "OLD"};
  readers.veterancy(veterancy, section(""), techno_key("TANK2", ObjectCategory::Vehicle), TechnoKey{});
  EXPECT_EQ(veterancy.promote_type(0), (TechnoTypeReference{ObjectCategory::Vehicle, "TANK2"}));
  EXPECT_EQ(veterancy.promote_type(1), (TechnoTypeReference{ObjectCategory::Vehicle, "OLD"}));
  // The two promotion targets are separate: here the first is not given and the second is none, so
  // the second loses its OLD type.
  readers.veterancy(veterancy, section(""), TechnoKey{}, TechnoKey{TechnoKey::Kind::None, {}});
  EXPECT_EQ(veterancy.promote_type(1), std::nullopt);

  rules::onyx_veterancy::AcademyTypeRules academy;
  readers.academy(academy, section("Academy.InfantryVeterancy=1\n"),
                  std::vector<TechnoReference>{{"GUNNER", ObjectCategory::Infantry}}, std::nullopt);
  EXPECT_EQ(academy.types, (std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "GUNNER"}}));
  EXPECT_TRUE(academy.is_academy());

  rules::onyx_emp::EmpTypeRules emp;
  readers.emp(emp, section(""), TypeKey::of("SPARK"));
  EXPECT_EQ(emp.sparkles, rules::onyx_emp::Sparkles(std::optional<std::string>("SPARK")));
  readers.emp(emp, section(""), TypeKey::absent());
  EXPECT_EQ(emp.sparkles, rules::onyx_emp::Sparkles(std::optional<std::string>("SPARK")));

  rules::onyx_infiltration::InfiltrationTypeRules infiltration;
  infiltration.super_weapon = "OLD";
  readers.infiltration(infiltration, section(""), TypeKey::none());
  EXPECT_EQ(infiltration.super_weapon, std::nullopt);

  rules::onyx_production::ProductionTypeRules production;
  readers.production(production, section(""), std::vector<std::string>{"VATS"},
                     techno_key("CLONE", ObjectCategory::Infantry));
  EXPECT_EQ(production.cloned_as, (TechnoTypeReference{ObjectCategory::Infantry, "CLONE"}));
  EXPECT_EQ(production.cloned_at, std::vector<std::string>{"VATS"});

  rules::onyx_building_type::BuildingTypeExtRules ext;
  EXPECT_TRUE(readers.prism_forwarding(ext, section(""), "PRISM", std::optional<std::string>("PRISM"), std::nullopt));
  EXPECT_EQ(readers.prism_support_index(ext, true), -1);
  // The flag picks one of two separately kept indices, so setting the true one leaves the false
  // one at its starting -1.
  readers.set_prism_support_index(ext, true, 4);
  EXPECT_EQ(readers.prism_support_index(ext, true), 4);
  EXPECT_EQ(readers.prism_support_index(ext, false), -1);

  // Building inputs: a none target unsets it, the default boon list is no
  // list, an unknown tunnel unsets the tunnel and an absent one keeps it.
  ext.rubble_destroyed.building_type = "OLD";
  ext.tunnel = 1;
  pt::BuildingExtInputs inputs;
  inputs.rubble_destroyed = TypeKey::none();
  inputs.rubble_intact_anim = TypeKey::of("DUST");
  // boons is an optional inside an optional: the outer one says that the key was given, the inner
  // empty one that it holds no list. Leaving the outer empty, as tunnel is here, means no change,
  // so the tunnel stays 1.
  inputs.boons.emplace(std::nullopt);
  readers.building_ext(ext, section(""), section("DockUnloadCell=2,4\n"), inputs);
  EXPECT_EQ(ext.rubble_destroyed.building_type, std::nullopt);
  EXPECT_EQ(ext.rubble_intact.anim, std::optional<std::string>("DUST"));
  EXPECT_EQ(ext.tunnel, 1u);
  EXPECT_FALSE(ext.secret_lab_possible_boons());
  // Comes from the second of the two sections handed over, the first being empty.
  EXPECT_EQ(ext.dock_unload_cell, (std::array<std::int32_t, 2>{2, 4}));
  // Cleared so that the first call's inputs are not applied again. tunnel is then given but empty,
  // which unsets it, in contrast to the call before.
  inputs = {};
  inputs.tunnel.emplace(std::nullopt);
  inputs.boons.emplace(std::vector<TechnoReference>{{"LAB", ObjectCategory::Vehicle}});
  readers.building_ext(ext, section(""), section(""), inputs);
  EXPECT_EQ(ext.tunnel, std::nullopt);
  EXPECT_EQ(ext.secret_lab_possible_boons(), (std::vector<TechnoTypeReference>{{ObjectCategory::Vehicle, "LAB"}}));

  rules::onyx_mouse_cursor::MouseCursors table;
  rules::onyx_mouse_cursor::TechnoCursors cursors;
  readers.techno_cursors(cursors, section("Cursor.Move=Sell\nCursor.Spy=Sell\n"), table);
  // Runs after techno_cursors on the same record and overrides only the key it finds: Spy goes
  // from the Sell cursor to 53, while Move stays at 30.
  readers.building_cursors(cursors, section("Cursor.Spy=Nuke\n"), table);
  EXPECT_EQ(cursors.move_, 30);
  EXPECT_EQ(cursors.spy, 53);
}

TEST(OwnedTechnoReaders, AttachEffectTakesTheResolvedAnimation) {
  pt::TechnoReaderHost& readers = pt::owned_techno_readers();
  rules::onyx_warhead::AttachEffectRules effect;
  readers.attach_effect(effect, section("AttachEffect.Duration=40\n"), TypeKey::of("GLOW"));
  EXPECT_EQ(effect.duration, 40);
  EXPECT_EQ(effect.animation, "GLOW");
  // The section no longer has a duration, and the 40 from the first call must last through both
  // later calls, whatever happens to the animation.
  readers.attach_effect(effect, section(""), TypeKey::absent());
  EXPECT_EQ(effect.animation, "GLOW");
  readers.attach_effect(effect, section(""), TypeKey::none());
  EXPECT_EQ(effect.animation, std::nullopt);
  EXPECT_EQ(effect.duration, 40);
}

}  // namespace
