// The Onyx extension records of a processed rule set built from INI text:
// every family the text sets is written, read back and written again byte
// for byte, and its JSON form reads back equal.

#include <gtest/gtest.h>

#include "accepting_art_checks.h"
#include "rules/ini_parser.h"
#include "rules/native_processing.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;
using Bytes = std::vector<std::uint8_t>;

// The lists name one warhead, infantry, vehicle, building, side and country, and a second name in
// one of them breaks its size check in the test. M60 and Invisible stand in no list and are
// reached by reference, from E1's Primary and then M60's Projectile. Verses carries eleven
// percentages, and plated, declared under ArmorTypes, takes its own from Versus.plated, which
// makes twelve entries. Another armor declared here would change the counts of 12.
constexpr std::string_view kRules =
    "[Countries]\n1=Americans\n[Sides]\nAsh=Americans\n[Americans]\nSide=Ash\nColor=Red\n"
    "[Colors]\nRed=0,255,255\n[InfantryTypes]\n1=E1\n[VehicleTypes]\n1=MTNK\n[BuildingTypes]\n1=GAPOWR\n"
    "[ArmorTypes]\nplated=heavy\n"
    "[Warheads]\n1=AP\n[AP]\nVerses=100%,90%,80%,70%,60%,50%,40%,30%,20%,10%,5%\nVersus.plated=25%\n"
    "AttachEffect.Duration=30\nAttachEffect.Cumulative=yes\n"
    "[E1]\nPrimary=M60\nBounty.Value=40\nCanDrive=yes\n"
    "[M60]\nDamage=15\nWarhead=AP\nProjectile=Invisible\n[Invisible]\nInviso=yes\n"
    "[MTNK]\nArmor=plated\nCrew.TechnicianChance=30\nEMP.Modifier=50%\nCloakable.Powered=yes\n"
    "BuildTime.Cost=2\nBounty.Display=yes\n"
    "[GAPOWR]\nPrismForwarding=yes\nPrismForwarding.ChargeDelay=4\nSpyEffect.KeepRadar=yes\n";

// Runs the rules text through a layer stack with small fixed inputs: one art section, an EVA
// registry left as constructed and a sound list without entries. A failed run is reported with
// EXPECT, because the ASSERT macros need a void function, and yields default-constructed layers;
// the caller's size checks stand between that result and its indexing.
ProcessedRulesLayers processed(std::string_view text) {
  using rules::ini_parser::IniFile;
  rules::native_processing::RulesLayerStack stack(IniFile::load_plain(text));
  // Set before process_internal, since the layers come from that one run and a later change would
  // not reach them.
  stack.ships_onyx = true;
  const IniFile art = IniFile::load_plain("[MTNK]\nVoxel=yes\n");
  const rules::sound_ini::EvaRegistry eva;
  const auto sounds =
      rules::sound_ini::SoundRegistry::from_ini_admitting(IniFile::load_plain("[SoundList]\n"), nullptr);
  auto run =
      stack.process_internal(art, rules::native_processing::registry_state::NativeRulesRegistryState(true),
                             rules::native_processing::LayerRegistryMode::Reset,
                             rules::object_image::ImageTheater::from_name("TEMPERATE"), eva, nullptr, sounds, nullptr);
  EXPECT_TRUE(run.has_value());
  return run ? std::move(run->layers) : ProcessedRulesLayers();
}

// Writes the record, reads it back and writes it again: the same bytes, an
// equal value, and an equal value from its JSON form.
template <class T>
void rewrites(const T& value, std::string_view what, bool json = true) {
  // These bytes are the reference for both trips. Equality is judged on bytes, so T needs a codec
  // but no operator==.
  const Bytes once = saved_test::bytes_of(value);
  auto back = sc::deserialize<T>(once);
  // A failed ASSERT leaves this helper but not the test, which goes on to the next record, so the
  // label in what is needed to tell which one failed.
  ASSERT_TRUE(back) << what << ": " << back.error().message();
  // Bytes left over would mean the reader took fewer than the writer produced, which comparing the
  // value alone could miss.
  EXPECT_TRUE(back->rest.empty()) << what;
  EXPECT_EQ(saved_test::bytes_of(back->value), once) << what;
  if (!json) return;
  auto text = sc::to_json_text(value);
  ASSERT_TRUE(text) << what;
  auto from_json = sc::from_json_text<T>(*text);
  ASSERT_TRUE(from_json) << what << ": " << from_json.error().message();
  EXPECT_EQ(saved_test::bytes_of(*from_json), once) << what;
}

TEST(OnyxRecordsRoundTrip, EveryFamilyOfAnIniRuleSet) {
  ProcessedRulesLayers layers = processed(kRules);
  auto& registry = layers.registry();
  auto& families = registry.families;
  ASSERT_EQ(families[RulesTypeFamily::Warhead].size(), 1u);
  ASSERT_EQ(families[RulesTypeFamily::Infantry].size(), 1u);
  ASSERT_EQ(families[RulesTypeFamily::Vehicle].size(), 1u);
  ASSERT_EQ(families[RulesTypeFamily::Building].size(), 1u);
  // These are references into the registry held by layers, so layers must stay alive and the
  // families unchanged while they are used.
  const ProcessedType& warhead = families[RulesTypeFamily::Warhead][0];
  const ProcessedType& infantry = families[RulesTypeFamily::Infantry][0];
  const ProcessedType& vehicle = families[RulesTypeFamily::Vehicle][0];
  const ProcessedType& building = families[RulesTypeFamily::Building][0];

  // The text reached each record, so each is written with what it set.
  ASSERT_TRUE(registry.onyx_armors);
  EXPECT_EQ(registry.onyx_armors->armors.size(), 12u);
  ASSERT_TRUE(warhead.onyx_verses);
  ASSERT_EQ(warhead.onyx_verses->entries.size(), 12u);
  // Index 11 follows the eleven percentages of Verses, so it belongs to plated: 25% is 0.25, whose
  // double has the exponent field 0x3FD and a zero mantissa. Comparing bits leaves no room for
  // rounding.
  EXPECT_EQ(warhead.onyx_verses->entries[11].multiplier.bits(), 0x3FD0000000000000ull);
  ASSERT_TRUE(warhead.onyx_warhead);
  EXPECT_EQ(warhead.onyx_warhead->attach_effect.duration, 30);
  // The single Bounty.Value of 40 fills all three slots.
  EXPECT_EQ(infantry.bounty.values, (std::array<std::int32_t, 3>{40, 40, 40}));
  EXPECT_TRUE(infantry.driver.can_drive);
  EXPECT_EQ(vehicle.crew.technician_chance, 30);
  EXPECT_EQ(vehicle.production.build_time_cost, 2);
  EXPECT_TRUE(building.infiltration.keep_radar);
  ASSERT_TRUE(vehicle.emp_type);
  EXPECT_TRUE(vehicle.cloak_power.cloak_powered);
  EXPECT_EQ(building.building_type_ext.prism_forwarding.charge_delay, 4);
  EXPECT_EQ(building.building_type_ext.prism_forwarding.mode, rules::onyx_prism_forwarding::PrismForwardingMode::Yes);

  rewrites(*registry.onyx_armors, "ArmorCatalog");
  rewrites(registry.onyx_prerequisites, "GenericPrerequisites");
  rewrites(registry.onyx_global_controls, "OnyxGlobalControls");
  rewrites(*warhead.onyx_verses, "OnyxWarheadVerses");
  rewrites(*warhead.onyx_warhead, "OnyxWarheadRules");
  // Each type goes through the whole list, also for records the text did not set on it, such as
  // the building's bounty, so values left unset are written and read too. emp_type is passed
  // without dereferencing, since only the vehicle's was checked to be present.
  for (const ProcessedType* type : {&infantry, &vehicle, &building}) {
    rewrites(type->bounty, "BountyTypeRules");
    rewrites(type->driver, "DriverTypeRules");
    rewrites(type->crew, "CrewTypeRules");
    rewrites(type->emp_type, "EmpTypeRules");
    rewrites(type->techno_combat, "OnyxTechnoTypeRules");
    rewrites(type->self_attach_effect, "AttachEffectRules");
    rewrites(type->cloak_power, "CloakPowerTypeRules");
    rewrites(type->infiltration, "InfiltrationTypeRules");
    rewrites(type->building_type_ext, "BuildingTypeExtRules");
    rewrites(type->tiberium_ext, "TiberiumExtRules");
    rewrites(type->veterancy, "VeterancyTypeRules");
    rewrites(type->academy, "AcademyTypeRules");
    rewrites(type->production, "ProductionTypeRules");
    rewrites(type->promotion_abilities, "PromotionAbilities");
    rewrites(type->country_veterancy, "CountryVeterancyState");
  }
  ASSERT_EQ(families[RulesTypeFamily::Side].size(), 1u);
  ASSERT_EQ(families[RulesTypeFamily::Country].size(), 1u);
  const ProcessedType& side = families[RulesTypeFamily::Side][0];
  const ProcessedType& country = families[RulesTypeFamily::Country][0];
  ASSERT_TRUE(side.onyx_side);
  rewrites(country.country_veterancy, "CountryVeterancyState");
  // The JSON form of an optional optional value writes a present empty one
  // as null, which reads back absent; the side's three-state type names
  // hold such values, so from here on only the bytes are compared.
  rewrites(*side.onyx_side, "OnyxSideState", false);
  // The complete layers come last, so a record that fails by itself has already been reported
  // under its own name.
  rewrites(layers, "ProcessedRulesLayers", false);
}

}  // namespace
