/*
 * Checks how a super weapon's section becomes a rule record, and how the Onyx records beside it
 * (launch, presentation, availability, charge and paradrop tables) build up over several passes.
 * The record tests hold an OnyxWay guard during the read, which decides whether Onyx-only kinds
 * and keys count. The pass tests keep one object between reads: kind defaults come first, and
 * later passes override them with valid values. The closing tests save and restore these records,
 * alter single bytes to see bad indices refused, and confirm that the combined metadata returns
 * each part it was given.
 */
#include "rules/superweapon_type.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "layered_section.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::object_type::ObjectCategory;
using rules::onyx_switch::OnyxWay;
using namespace rules::superweapon_type;
namespace kind = rules::superweapon_type::kind;
using K = SuperWeaponKind;

NativeF32Bits f32(float value) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value)); }
NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Owns the parsed file because get() hands out a reference into it. In a call such as
// Section(...).get() the temporary lives until the full expression ends, so the reference holds
// for the whole read pass.
struct Section {
  IniFile file;
  explicit Section(std::string_view body) : file(IniFile::load_plain("[SW]\n" + std::string(body))) {}
  const IniSection& get() const { return file.section_or_empty("SW"); }
};

// The guard way selects the Onyx or the stock reading and must stay alive until the record is
// built, though nothing else uses it. The hint replaces the section's SW.Range, and reveal_radius
// is the general radius that counts for a psychic reveal without a range.
SuperWeaponType read(std::string_view body, bool onyx, std::optional<SuperWeaponRange> hint = std::nullopt,
                     std::int32_t reveal_radius = 14) {
  OnyxWay way(OnyxWay::mode_of(onyx));
  const Section section(body);
  return SuperWeaponType::from_ini_section_with_range("SW", section.get(), hint, reveal_radius);
}

rules::sound_ini::EvaRegistry eva_registry(std::string_view list) {
  OnyxWay way(rules::onyx_switch::kOnyxWay);
  return rules::sound_ini::EvaRegistry::from_ini(IniFile::load_plain("[DialogList]\n" + std::string(list)));
}

// --- Kind --------------------------------------------------------------------

TEST(SuperWeaponKind, TypeTextsAndTheirProperties) {
  struct Case {
    std::string_view text;
    std::optional<K> stock;
    std::optional<K> onyx;
  };
  // Matching ignores case. DropPod and Protect are known only the Onyx way, and the text
  // Unspecified names no kind in either way although the enumeration has such a value.
  const Case cases[] = {
      {"MultiMissile", K::MultiMissile, K::MultiMissile},
      {"dropPOD", std::nullopt, K::DropPod},
      {"IONCANNON", K::IonCannon, K::IonCannon},
      {"Protect", std::nullopt, K::Protect},
      {"", std::nullopt, std::nullopt},
      {"Unspecified", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    {
      // The inner scope ends the stock guard before the Onyx guard below begins, so the two modes
      // never overlap.
      OnyxWay way(rules::onyx_switch::kStockWay);
      EXPECT_EQ(kind::from_ini_str(c.text), c.stock) << c.text;
    }
    OnyxWay way(rules::onyx_switch::kOnyxWay);
    EXPECT_EQ(kind::from_ini_str(c.text), c.onyx) << c.text;
  }
  struct Row {
    K kind;
    std::int32_t native;
    std::uint16_t flags;
    bool extension, handler, redirect;
  };
  // The columns are independent of each other. IonCannon has a native index without being an
  // extension, GenericWarhead is an extension with index -1, and DropPod is an extension with an
  // index. Having a handler does not imply a redirect either, as the two extension rows show.
  const Row rows[] = {
      {K::MultiMissile, 0, 0x004, false, true, true}, {K::LightningStorm, 2, 0x044, false, true, true},
      {K::ChronoSphere, 3, 0x0FD, false, true, true}, {K::ChronoWarp, 4, 0x105, false, true, true},
      {K::ForceShield, 10, 0, false, false, false},   {K::PsychicReveal, 11, 0, false, true, true},
      {K::GenericWarhead, -1, 0, true, true, false},  {K::DropPod, 264, 0, true, true, false},
      {K::IonCannon, 513, 0, false, false, false},    {K::Unspecified, -1, 0, false, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(kind::native_index(r.kind), r.native) << kind::name(r.kind);
    EXPECT_EQ(kind::onyx_flags(r.kind).bits, r.flags) << kind::name(r.kind);
    EXPECT_EQ(kind::is_extension(r.kind), r.extension) << kind::name(r.kind);
    EXPECT_EQ(kind::has_onyx_handler(r.kind), r.handler) << kind::name(r.kind);
    EXPECT_EQ(kind::is_onyx_redirect(r.kind), r.redirect) << kind::name(r.kind);
  }
  // IronCurtain is handled under another kind, Protect, while ChronoWarp is handled under its own,
  // although both count as handled by Onyx.
  EXPECT_EQ(kind::onyx_handler_kind(K::IronCurtain), K::Protect);
  EXPECT_EQ(kind::onyx_handler_kind(K::ChronoWarp), K::ChronoWarp);
  EXPECT_TRUE(kind::onyx_flags(K::ChronoSphere).has(OnyxSuperWeaponFlags::kPreClick));
  EXPECT_FALSE(kind::onyx_flags(K::LightningStorm).has(OnyxSuperWeaponFlags::kNoMoney));
}

// --- The rule record -----------------------------------------------------

TEST(SuperWeaponType, DefaultsOfAnEmptySection) {
  const SuperWeaponType t = read("", true);
  EXPECT_EQ(t.name, "SW");
  EXPECT_EQ(t.kind, K::Unspecified);
  EXPECT_EQ(t.recharge_time, 4500);
  EXPECT_EQ(t.pre_dependent, -1);
  EXPECT_EQ(t.flash_sidebar_tab_frames, -1);
  EXPECT_TRUE(t.is_powered);
  EXPECT_TRUE(t.show_cameo);
  EXPECT_EQ(t.eva_select_target, "EVA_SelectTarget");
  EXPECT_EQ(t.action, std::nullopt);
  // An absent action answers to the text none, so callers can ask by name without testing the
  // optional first.
  EXPECT_TRUE(t.has_action("none"));
  EXPECT_FALSE(t.onyx_eva());
  EXPECT_EQ(t.presentation, OnyxSuperWeaponPresentation{});
}

TEST(SuperWeaponType, KindsActionsAndClicks) {
  struct Case {
    std::string_view body;
    bool onyx;
    K kind;
    std::optional<std::string> action;
  };
  // The key, the kind and the mode together decide the action. Under Onyx, IronCurtain ignores
  // Action=Nuke and keeps its own, whereas UnitDelivery accepts Nuke and falls back to ParaDrop
  // for the unknown Custom. EMPulse loses its action when it targets itself. A negative range
  // removes the action of PsychicReveal but not that of SonarPulse.
  const Case cases[] = {
      {"Type=DropPod\n", false, K::Unspecified, std::nullopt},
      {"Type=DropPod\n", true, K::DropPod, "ParaDrop"},
      {"Type=ionCANNON\nAction=ioncannon\n", false, K::IonCannon, "IonCannon"},
      {"Type=IonCannon\nAction=Nonsense\n", true, K::IonCannon, "None"},
      {"Type=IronCurtain\nAction=NewIronCurtain\n", false, K::IronCurtain, "NewIronCurtain"},
      {"Type=IronCurtain\nAction=Nuke\n", true, K::IronCurtain, "IronCurtain"},
      {"Type=UnitDelivery\nAction=Custom\n", true, K::UnitDelivery, "ParaDrop"},
      {"Type=UnitDelivery\nAction=Nuke\n", true, K::UnitDelivery, "Nuke"},
      {"Type=UnitDelivery\n", true, K::UnitDelivery, "ParaDrop"},
      {"Type=EMPulse\n", true, K::EMPulse, "Attack"},
      {"Type=EMPulse\nEMPulse.TargetSelf=yes\n", true, K::EMPulse, std::nullopt},
      {"Type=Battery\n", true, K::Battery, std::nullopt},
      {"Type=GenericWarhead\n", true, K::GenericWarhead, "Attack"},
      {"Type=PsychicReveal\nSW.Range=-1\n", true, K::PsychicReveal, std::nullopt},
      {"Type=PsychicReveal\n", true, K::PsychicReveal, "PsychicReveal"},
      {"Type=SonarPulse\nSW.Range=-1,-1\n", true, K::SonarPulse, "Attack"},
      {"Type=ForceShield\nAction=Nuke\n", true, K::ForceShield, "Nuke"},
  };
  for (const Case& c : cases) {
    const SuperWeaponType t = read(c.body, c.onyx);
    EXPECT_EQ(t.kind, c.kind) << c.body << c.onyx;
    EXPECT_EQ(t.action, c.action) << c.body << c.onyx;
  }
  // A general radius below zero leaves a psychic reveal without action.
  EXPECT_EQ(read("Type=PsychicReveal\n", true, std::nullopt, -1).action, std::nullopt);
  // The hint stands in for the key.
  EXPECT_EQ(read("Type=PsychicReveal\nSW.Range=-1\n", true, SuperWeaponRange{f32(3.0f), 0}).action, "PsychicReveal");

  // Under Onyx the chronosphere keeps its pre-click and gets no pre-dependent, whatever the
  // section says. The stock read below takes PreClick=no and PostClick=yes as written.
  const SuperWeaponType onyx_chrono = read("Type=ChronoSphere\nPreClick=no\nPreDependent=MultiMissile\n", true);
  EXPECT_TRUE(onyx_chrono.pre_click);
  EXPECT_EQ(onyx_chrono.pre_dependent, -1);
  const SuperWeaponType stock_chrono = read("Type=ChronoSphere\nPreClick=no\nPostClick=yes\n", false);
  EXPECT_FALSE(stock_chrono.pre_click);
  EXPECT_TRUE(stock_chrono.post_click);
  // A pre-dependent is stored as the native index of the named kind, here 3 for ChronoSphere.
  // DropPod yields -1 in spite of having a native index, so an index alone does not make a kind
  // eligible.
  EXPECT_EQ(read("PreDependent=DropPod\n", true).pre_dependent, -1);
  EXPECT_EQ(read("PreDependent=ChronoSphere\n", true).pre_dependent, 3);
  EXPECT_TRUE(read("Type=Firestorm\nUseChargeDrain=no\n", true).use_charge_drain);
}

TEST(SuperWeaponType, NumbersTextsAndOnyxOnlyKeys) {
  // The value is scaled by 900: 1.5 gives 1350 and -0.5 gives -450. Zero does not mean an instant
  // recharge; it leaves the default of 4500, while a negative value is kept.
  EXPECT_EQ(read("RechargeTime=0\n", false).recharge_time, 4500);
  EXPECT_EQ(read("RechargeTime=1.5\n", false).recharge_time, 1350);
  EXPECT_EQ(read("RechargeTime=-0.5\n", false).recharge_time, -450);
  const SuperWeaponType t = read(
      "SidebarImage=ABCDEFGHIJKLMNOPQRSTUVWXYZ\nSidebarPCX=SWIcon.PCX\nSidebarPalette= pal.pal \n"
      "UIName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\nSpecialSound=Boom\nMoney.Amount=300\nRange=2.5\nType="
      "GenericWarhead\nSW.Damage=75\n",
      true);
  // The image name is cut to 24 characters. The PCX name is lowered in case, and the palette name
  // loses its surrounding blanks.
  EXPECT_EQ(t.sidebar_image, "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(t.sidebar_pcx(), "swicon.pcx");
  EXPECT_EQ(t.sidebar_palette(), "pal.pal");
  EXPECT_EQ(t.ui_name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");  // 31 characters
  EXPECT_EQ(read("UIName=  \n", false).ui_name, std::nullopt);
  EXPECT_EQ(t.special_sound, "Boom");
  EXPECT_EQ(t.money_amount, 300);
  EXPECT_EQ(t.range, f32(2.5f));
  EXPECT_EQ(t.generic_warhead, (GenericWarheadSettings{std::nullopt, 75}));
  // The stock way skips Money.Amount and the generic warhead settings but still takes SidebarPCX,
  // so that key is not limited to Onyx.
  const SuperWeaponType stock = read("Money.Amount=300\nSidebarPCX=A.pcx\nType=GenericWarhead\n", false);
  EXPECT_EQ(stock.money_amount, 0);
  EXPECT_EQ(stock.sidebar_pcx(), "a.pcx");
  EXPECT_EQ(stock.generic_warhead, std::nullopt);

  // Money.Amount and SidebarPCX count as Onyx reads, RechargeTime as plain.
  const auto keys = rules::onyx_switch::record([&] { read("Money.Amount=1\nSidebarPCX=a\nRechargeTime=2\n", true); });
  EXPECT_TRUE(keys.contains(rules::onyx_switch::ReadKind::Onyx, "SW", "Money.Amount"));
  EXPECT_TRUE(keys.contains(rules::onyx_switch::ReadKind::Onyx, "SW", "SidebarPCX"));
  EXPECT_TRUE(keys.contains(rules::onyx_switch::ReadKind::Plain, "SW", "RechargeTime"));
}

TEST(SuperWeaponType, LayeredValuesFoldInPassOrder) {
  OnyxWay way(rules::onyx_switch::kOnyxWay);
  // Layers are applied in the order given and the last one settles the result: 1 x 900 = 900.
  const IniSection recharge = ini_test::layered("RechargeTime", {"2", "0", "1"});
  EXPECT_EQ(SuperWeaponType::from_ini_section_with_range("SW", recharge, std::nullopt, 10).recharge_time, 900);
  // Neither later layer names a known kind, so Battery from the first layer survives.
  const IniSection type = ini_test::layered("Type", {"Battery", "Nonsense", ""});
  EXPECT_EQ(SuperWeaponType::from_ini_section_with_range("SW", type, std::nullopt, 10).kind, K::Battery);
}

// --- Launch ----------------------------------------------------------------

struct Launch {
  OnyxSuperWeaponLaunch launch;
  // Only launch persists between calls; the section is parsed anew each time. The caller says
  // whether this is the first pass, and reads carries values resolved elsewhere, such as type
  // lists. An omitted reads stands for a pass that resolved nothing.
  void pass(std::string_view body, std::optional<std::string> type, bool first, OnyxSuperWeaponLaunchReads reads = {}) {
    const Section section(body);
    OnyxSuperWeaponLaunch::read_pass(launch, section.get(), type, first, std::move(reads));
  }
};

TEST(SuperWeaponLaunch, KindDefaultsComeOnceAndStay) {
  Launch chrono;
  chrono.pass("", "ChronoSphere", true);
  // With first set to false the kind defaults are not applied again, so the values from the first
  // pass stay and only KillCargo is added to them.
  chrono.pass("Chronosphere.KillCargo=yes\n", "ChronoSphere", false);
  const OnyxChronosphereRules& c = chrono.launch.chronosphere;
  EXPECT_TRUE(c.kill_organic && c.affect_unwarpable && c.blow_unplaceable && c.reconsider_buildings && c.kill_cargo);
  EXPECT_FALSE(c.kill_teleporters || c.affect_undeployable || c.affect_iron_curtain);

  Launch seeker;
  // The hunter seeker makes no radar event even though the key asks for one. The missile further
  // down does follow its key, so the refusal belongs to the kind.
  seeker.pass("SW.CreateRadarEvent=yes\n", "HunterSeeker", true);
  EXPECT_FALSE(seeker.launch.radar_event());
  Launch nuke;
  OnyxSuperWeaponLaunchReads defaults;
  // The default payload is supplied from outside through reads; the section itself names none, yet
  // the first pass of a MultiMissile takes it over.
  defaults.nuke_defaults.emplace("NukePayload", std::nullopt);
  nuke.pass("SW.CreateRadarEvent=no\n", "MultiMissile", true, defaults);
  EXPECT_FALSE(nuke.launch.radar_event());
  EXPECT_EQ(nuke.launch.nuke.payload, "NukePayload");
  EXPECT_TRUE(nuke.launch.nuke.silo_launch);

  Launch spy;
  spy.pass("", "SpyPlane", true);
  EXPECT_EQ(spy.launch.spy_plane, OnyxSpyPlaneRules{});
  EXPECT_TRUE(spy.launch.radar_event());
  // The count has an upper limit only: 5000 becomes 1024, while -3 in the next pass is stored
  // unchanged. Code that uses the count must therefore cope with negative numbers.
  spy.pass("SpyPlane.Count=5000\nSpyPlane.Mission=Spyplane Overfly\n", "SpyPlane", false);
  EXPECT_EQ(spy.launch.spy_plane.count, 1024);
  EXPECT_EQ(spy.launch.spy_plane.mission, rules::mission_data::MissionType::SpyplaneOverfly);
  // An unknown mission name does not reset anything; the mission from the pass before stays.
  spy.pass("SpyPlane.Count=-3\nSpyPlane.Mission=Flying Circus\n", "SpyPlane", false);
  EXPECT_EQ(spy.launch.spy_plane.count, -3);
  EXPECT_EQ(spy.launch.spy_plane.mission, rules::mission_data::MissionType::SpyplaneOverfly);

  Launch dominator;
  dominator.pass("", "PsychicDominator", true);
  EXPECT_EQ(dominator.launch.dominator.first_anim_height, 750);
  EXPECT_TRUE(dominator.launch.dominator.capture && dominator.launch.dominator.permanent_capture);
  EXPECT_FALSE(dominator.launch.dominator.capture_immune_to_psionics);

  Launch sonar;
  sonar.pass("", "SonarPulse", true);
  EXPECT_EQ(sonar.launch.sonar_delay, 60);
  EXPECT_FALSE(sonar.launch.radar_event());
}

TEST(SuperWeaponLaunch, CommonKeysAndAccessors) {
  Launch l;
  l.pass("SW.PostDependent=<NONE>\nLight.Red=-1\nLight.Green=0\nSW.Damage=5\nSW.Group=3\n", std::nullopt, true);
  EXPECT_EQ(l.launch.post_dependent, "");
  // A light value of -1 counts as no override, while 0 is a real one. Red is therefore absent and
  // green fills the third slot.
  EXPECT_EQ(l.launch.lighting.overrides(),
            (std::array<std::optional<std::int32_t>, 4>{std::nullopt, std::nullopt, 0, std::nullopt}));
  EXPECT_EQ(l.launch.damage, 5);
  EXPECT_EQ(l.launch.group(), 3);
  // Without SW.Range the given radius becomes the width and the height is -1. Once the key has
  // been read, its pair is returned as written, so the negative width -1 below is not replaced by
  // 7.
  EXPECT_EQ(l.launch.range_or_radius(7), (SuperWeaponRange{f32(7.0f), -1}));
  l.pass("SW.PostDependent=ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\nSW.Range=-1.0,3\nSW.Damage=\n", std::nullopt, false);
  EXPECT_EQ(l.launch.post_dependent, "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(l.launch.range_or_radius(7), (SuperWeaponRange{f32(-1.0f), 3}));
  EXPECT_EQ(l.launch.damage, 5);
  OnyxSuperWeaponLaunchReads warhead;
  // A reference resolved to none is a set value that holds no name. It differs from a reference
  // that was not set, and for that reason the expected value has an inner empty optional.
  warhead.warhead = {ResolvedReference::Kind::None, {}};
  l.pass("", std::nullopt, false, warhead);
  EXPECT_EQ(l.launch.warhead, OptionalReference(std::optional<std::string>()));
}

TEST(SuperWeaponLaunch, LightningStormAndEmpPulse) {
  Launch storm;
  storm.pass("", "LightningStorm", true, OnyxSuperWeaponLaunchReads{});
  // This reference follows the storm's rules through the later passes, so the checks below see
  // each change without fetching them again.
  const OnyxLightningRules& l = storm.launch.lightning;
  EXPECT_EQ(l.scatter_count, 1);
  EXPECT_EQ(l.debris_min, 2);
  EXPECT_EQ(l.debris_max, 4);
  EXPECT_EQ(l.radar_outage_affects, 4);
  EXPECT_FALSE(l.clouds || l.bolts || l.debris || l.sounds);
  OnyxSuperWeaponLaunchReads lists;
  // The optional group must exist before one list in it can be filled. The lists left unset in it
  // carry no change for this pass.
  lists.lightning.emplace();
  lists.lightning->bolts = std::vector<std::string>{"Bolt"};
  storm.pass(
      "Lightning.ScatterCount=2000\nLightning.DebrisMax=300\nLightning.DebrisMin=-5\n"
      "Lightning.RadarOutageAffects=allies,enemies\n",
      "LightningStorm", false, lists);
  // Upper limits apply to single fields: 2000 becomes 1024 and 300 becomes 256. The minimum of -5
  // is not raised, so a negative number reaches the record.
  EXPECT_EQ(l.scatter_count, 1024);
  EXPECT_EQ(l.debris_max, 256);
  EXPECT_EQ(l.debris_min, -5);
  EXPECT_EQ(l.radar_outage_affects, 6);
  EXPECT_EQ(l.bolts, std::vector<std::string>{"Bolt"});
  // One unknown name voids the whole mask, leaving 6 from the pass before. This pass also brings
  // no lists, and the bolts read earlier remain.
  storm.pass("Lightning.RadarOutageAffects=allies,weather\n", "LightningStorm", false);
  EXPECT_EQ(l.radar_outage_affects, 6);
  EXPECT_EQ(storm.launch.lightning_lists()[1], std::vector<std::string>{"Bolt"});

  Launch pulse;
  pulse.pass("", "EMPulse", true);
  EXPECT_EQ(pulse.launch.emp_pulse.max_count, 1);
  EXPECT_EQ(pulse.launch.emp_pulse.pulse_delay, 32);
  EXPECT_TRUE(pulse.launch.emp_pulse.cannons.empty());
  Launch other;
  // SW.MaxCount feeds the pulse rules only for the pulse kind. A Battery that sets it to 4 still
  // shows -1 here.
  other.pass("SW.MaxCount=4\n", "Battery", true);
  EXPECT_EQ(other.launch.emp_pulse.max_count, -1);
}

TEST(SuperWeaponLaunch, DropPodAndParadropInputs) {
  Launch pod;
  OnyxSuperWeaponLaunchReads reads;
  reads.drop_pod_types = std::vector<TechnoTypeReference>{{ObjectCategory::Vehicle, "Pod"}};
  pod.pass("DropPod.Minimum=2\nDropPod.Veterancy=1.5\n", "DropPod", true, reads);
  EXPECT_EQ(pod.launch.drop_pod.minimum, 2);
  EXPECT_EQ(pod.launch.drop_pod.maximum, std::nullopt);
  EXPECT_EQ(pod.launch.drop_pod.veterancy, f64(1.5));
  EXPECT_EQ(pod.launch.drop_pod.types.size(), 1u);
  // An empty pass without resolved types keeps both the minimum and the type list. An unresolved
  // list means no change and does not clear anything.
  pod.pass("", "DropPod", false);
  EXPECT_EQ(pod.launch.drop_pod.minimum, 2);
  EXPECT_EQ(pod.launch.drop_pod.types.size(), 1u);
}

// --- Presentation ------------------------------------------------------------

TEST(SuperWeaponPresentation, KindDefaultsEvaAndLabels) {
  const auto registry = eva_registry("1=EVA_LightningStormReady\n2=EVA_LightningStormCreated\n3=EVA_Other\n");
  OnyxSuperWeaponPresentation p;
  // The kind's default events are taken only if the registry knows them. The third event is not in
  // the list, so it stays unset.
  OnyxSuperWeaponEva::initialize_for_kind(p.eva, "LightningStorm", registry);
  OnyxSuperWeaponMessages::initialize_for_kind(p.messages, "LightningStorm");
  EXPECT_EQ(p.eva.ready, "EVA_LightningStormReady");
  EXPECT_EQ(p.eva.activated, "EVA_LightningStormCreated");
  EXPECT_EQ(p.eva.detected, std::nullopt);  // not registered
  EXPECT_EQ(p.messages.launch, "TXT_LIGHTNING_STORM_APPROACHING");
  EXPECT_EQ(p.messages.abort, "Msg:LightningStormActive");

  const Section first("EVA.Ready=none\nEVA.Activated=eva_other\nEVA.Detected=EVA_Unknown\n");
  // The text none clears an event and an unknown name changes nothing. A known name matches
  // whatever its case and is stored in the registry's spelling, so eva_other becomes EVA_Other.
  OnyxSuperWeaponEva::read_pass(p.eva, first.get(), registry);
  EXPECT_EQ(p.eva, (OnyxSuperWeaponEva{std::nullopt, "EVA_Other", std::nullopt}));
  const Section later("EVA.Activated=EVA_Unknown\n");
  OnyxSuperWeaponEva::read_pass(p.eva, later.get(), registry);
  EXPECT_EQ(p.eva.activated, "EVA_Other");
  // A kept event that the registry lost goes.
  OnyxSuperWeaponEva::read_pass(p.eva, later.get(), eva_registry("1=EVA_Else\n"));
  EXPECT_EQ(p.eva.activated, std::nullopt);

  const Section keys(
      "SW.TimerVisibility=owner\nSW.AnimationVisibility=owner,nobody\nSW.AnimationHeight=9\n"
      "Message.Launch=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\nMessage.InsufficientFunds=TXT_POOR\nText.Hold=\n"
      "Message.FirerColor=yes\n");
  // The animation and the colour scheme 4 arrive as arguments because they are resolved outside
  // the section. The unknown name nobody voids the visibility list, which therefore stays at 7,
  // while the timer mask accepts owner and becomes 1.
  OnyxSuperWeaponPresentation::read_pass(p, keys.get(), {ResolvedReference::Kind::Name, "Glow"}, 4);
  EXPECT_EQ(p.timer_visibility, 1);
  EXPECT_EQ(p.visibility, 7);
  EXPECT_EQ(p.height, 9);
  EXPECT_EQ(p.animation, OptionalReference(std::string("Glow")));
  EXPECT_EQ(p.messages.launch, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  // Labels are fetched by number: 5 is the text for insufficient funds and 2 the launch text.
  EXPECT_EQ(p.messages.label(5), "TXT_POOR");
  EXPECT_EQ(p.messages.label(2), p.messages.launch);
  EXPECT_EQ(p.messages.color_scheme, 4);
  EXPECT_TRUE(p.messages.firer_color);
  EXPECT_EQ(p.texts.hold, "TXT_HOLD");

  OnyxSuperWeaponEva curtain;
  // The type protect, in lower case, selects the Iron Curtain's events, so the type text is
  // matched without regard to case and not tied to the event names.
  OnyxSuperWeaponEva::initialize_for_kind(curtain, "protect", eva_registry("1=EVA_IronCurtainReady\n"));
  EXPECT_EQ(curtain.ready, "EVA_IronCurtainReady");
}

// --- Availability, charge, building requirements -------------------------

TEST(SuperWeaponAvailability, DefaultsHousesAndShots) {
  OnyxSuperWeaponAvailability a;
  EXPECT_TRUE(a.allows_controller(true) && a.allows_controller(false));
  EXPECT_TRUE(a.allows_country(0) && a.allows_country(31));
  EXPECT_TRUE(a.allows_shots(1000));
  EXPECT_FALSE(a.always_granted());

  // Stands in for the country lookup: -1 means unknown, and 33 lies beyond the 32 bits of the mask
  // on purpose.
  const auto country = [](std::string_view name) -> std::int32_t {
    if (name == "Alpha") return 1;
    if (name == "Far") return 33;
    return -1;
  };
  OnyxSuperWeaponAvailability nobody;
  OnyxSuperWeaponAvailability::read_house_pass(nobody, Section("SW.RequiredHouses=Ghost,Shade\n").get(), country);
  // A list of unknown names only is still a restriction. The mask becomes 0 and admits no country,
  // unlike the untouched default, which admits those asked about above.
  EXPECT_EQ(nobody.required_houses, 0u);
  EXPECT_FALSE(nobody.allows_country(0));

  // The retail mask aliases index 33 to bit 1.
  OnyxSuperWeaponAvailability far;
  OnyxSuperWeaponAvailability::read_house_pass(far, Section("SW.RequiredHouses=Far\nSW.ForbiddenHouses=\n").get(),
                                               country);
  // Only five bits of the index count: 33 - 32 = 1, so bit 1 is set and the mask is 2. Countries 1
  // and 33 cannot be told apart from then on.
  EXPECT_EQ(far.required_houses, 2u);
  EXPECT_TRUE(far.allows_country(1));
  EXPECT_TRUE(far.allows_country(33));
  EXPECT_FALSE(far.allows_country(2));
  // Forbidding Alpha, index 1, also shuts out 33 because both share a bit, and the ban prevails
  // over the required list that still names it.
  OnyxSuperWeaponAvailability::read_house_pass(far, Section("SW.ForbiddenHouses=Alpha\n").get(), country);
  EXPECT_FALSE(far.allows_country(33));

  OnyxSuperWeaponAvailability limited;
  OnyxSuperWeaponAvailability::read_shots_pass(limited, Section("SW.Shots=2\n").get());
  // The argument is the number of shots already used, so a limit of 2 allows a launch after 0 or 1
  // and refuses it after 2.
  EXPECT_TRUE(limited.allows_shots(0) && limited.allows_shots(1));
  EXPECT_FALSE(limited.allows_shots(2));
  OnyxSuperWeaponAvailability::read_allowance_pass(limited, Section("SW.AllowAI=no\nSW.AlwaysGranted=yes\n").get());
  // The argument false stands for the computer player, the one that SW.AllowAI=no shuts out.
  EXPECT_TRUE(limited.allows_controller(true));
  EXPECT_FALSE(limited.allows_controller(false));
  EXPECT_TRUE(limited.always_granted());
}

TEST(SuperWeaponCharge, KeysAndDefaults) {
  OnyxSuperWeaponCharge charge;
  // The ratio given as argument is used only while the key has not been read. An unreadable value
  // later leaves the stored 0.5 and does not bring this fallback back.
  EXPECT_EQ(charge.charge_to_drain_ratio(f64(3.0)), f64(3.0));
  OnyxSuperWeaponCharge::read_pass(
      charge,
      Section("SW.ChargeToDrainRatio=0.5\nMoney.DrainAmount=-20\nMoney.DrainDelay=15\nSW.Unstoppable=yes\n").get());
  EXPECT_EQ(charge.charge_to_drain_ratio(f64(3.0)), f64(0.5));
  EXPECT_EQ(charge.money_drain(), (std::pair{-20, 15}));
  EXPECT_TRUE(charge.unstoppable());
  OnyxSuperWeaponCharge::read_pass(charge, Section("SW.ChargeToDrainRatio=bad\n").get());
  EXPECT_EQ(charge.charge_to_drain_ratio(f64(3.0)), f64(0.5));
}

TEST(SuperWeaponBuildingRequirements, AuxiliaryAndNegativeLists) {
  const SuperWeaponBuildingRequirements r{{"A", "B"}, {"C"}};
  struct Case {
    std::vector<std::string> owned;
    bool allowed;
  };
  // One building of the first list is enough, and owning one of the second refuses. A and C
  // together therefore fail although A alone would satisfy the first list, and owning nothing
  // fails because that list is not empty.
  const Case cases[] = {{{"B"}, true}, {{"A", "C"}, false}, {{}, false}, {{"C"}, false}};
  for (const Case& c : cases) {
    const auto owns = [&](std::string_view name) { return std::ranges::find(c.owned, name) != c.owned.end(); };
    EXPECT_EQ(r.allows(owns), c.allowed) << c.owned.size();
  }
  // With both lists empty there is no demand, so even a house that owns nothing passes.
  EXPECT_TRUE(SuperWeaponBuildingRequirements{}.allows([](std::string_view) { return false; }));
}

// --- Paradrop ----------------------------------------------------------------

struct Paradrop {
  OnyxParaDropTable table;
  ParaDropResolvers resolvers;
  std::vector<std::string> sides = {"North", "South"};
  // The number is the country's side, an index into sides. Loner points at 7, past the two sides,
  // to test a country without a side to inherit from.
  std::vector<std::pair<std::string, std::int32_t>> countries = {{"Ashland", 0}, {"Loner", 7}};

  Paradrop() {
    // The result tells three cases apart: a default value leaves the aircraft as it was, None
    // clears it and Name sets it. An unknown name therefore counts as no change.
    resolvers.aircraft = [](const IniSection& section, std::string_view key) -> ResolvedReference {
      const auto value = section.read_name(key, 2048);
      if (!value) return {};
      if (*value == "none") return {ResolvedReference::Kind::None, {}};
      if (*value == "Plane") return {ResolvedReference::Kind::Name, "PLANE"};
      return {};
    };
    // A missing key gives nullopt, meaning no change, while a present list drops the names it does
    // not know. Aircraft are kept here, so leaving them out is up to the rules under test.
    resolvers.techno_list = [](const IniSection& section,
                               std::string_view key) -> std::optional<std::vector<TechnoTypeReference>> {
      const auto list = section.read_list(key, 2048);
      if (!list) return std::nullopt;
      std::vector<TechnoTypeReference> out;
      for (std::string_view name : *list) {
        if (name == "Jet") out.push_back({ObjectCategory::Aircraft, "Jet"});
        if (name == "Rifle") out.push_back({ObjectCategory::Infantry, "Rifle"});
        if (name == "Tank") out.push_back({ObjectCategory::Vehicle, "Tank"});
      }
      return out;
    };
  }
  void pass(std::string_view body) {
    OnyxParaDropRules::read_pass(table, Section(body).get(), sides, countries, resolvers);
  }
  // Gives 0 both for an owner without an entry and for one whose entry holds no planes; tests that
  // must tell these apart look at the table itself.
  std::size_t count(const OnyxParaDropOwner& owner) const {
    const auto* planes = OnyxParaDropRules::planes(table, owner);
    return planes ? planes->size() : 0;
  }
};

TEST(SuperWeaponParadrop, EveryOwnerGetsAnEntry) {
  Paradrop p;
  p.pass("");
  // Even an empty section creates the default, two sides and two countries, 1 + 2 + 2 = 5 entries.
  // The order of the entries matters below, where they are addressed by position.
  ASSERT_EQ(p.table.size(), 5u);
  // A country of no known side inherits no planes.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(p.table[i].second, std::vector<OnyxParaDropPlane>(1)) << i;
  EXPECT_TRUE(p.table[4].second.empty());
  EXPECT_TRUE(std::holds_alternative<OnyxParaDropDefault>(p.table[0].first));
  EXPECT_EQ(p.table[4].first, OnyxParaDropOwner(std::string("Loner")));
}

TEST(SuperWeaponParadrop, CountsInheritAndAreCapped) {
  struct Case {
    std::string_view body;
    std::size_t default_planes, side_planes, country_planes, lone_planes;
  };
  // A country inherits from its side and a side from the default, unless it has its own count.
  // North's 2 thus reaches Ashland, and -3 counts as 0. Loner has no side and gets planes only
  // from its own key.
  const Case cases[] = {
      {"ParaDrop.Count=0\n", 0, 0, 0, 0},
      {"ParaDrop.Count=5000\n", 1024, 1024, 1024, 0},
      {"ParaDrop.Count=-3\nParaDrop.North.Count=2\n", 0, 2, 2, 0},
      {"ParaDrop.Ashland.Count=3\nParaDrop.Loner.Count=1\n", 1, 1, 3, 1},
  };
  for (const Case& c : cases) {
    Paradrop p;
    p.pass(c.body);
    EXPECT_EQ(p.count(OnyxParaDropDefault{}), c.default_planes) << c.body;
    EXPECT_EQ(p.count(std::int32_t{0}), c.side_planes) << c.body;
    EXPECT_EQ(p.count(std::string("ashLAND")), c.country_planes) << c.body;
    EXPECT_EQ(p.count(std::string("Loner")), c.lone_planes) << c.body;
  }
  Paradrop later;
  later.pass("ParaDrop.Count=3\n");
  // Naming South alone changes just that side. North and the default keep the 3 planes of the
  // first pass.
  later.pass("ParaDrop.South.Count=1\n");
  EXPECT_EQ(later.count(OnyxParaDropDefault{}), 3u);
  EXPECT_EQ(later.count(std::int32_t{1}), 1u);
  EXPECT_EQ(later.count(std::int32_t{0}), 3u);
}

TEST(SuperWeaponParadrop, PlaneTypesCountsAndAircraft) {
  Paradrop p;
  p.pass(
      "ParaDrop.Count=2\nParaDrop.Aircraft=Plane\nParaDrop.Types=Rifle,Tank\nParaDrop.Num=3,bad,4\n"
      "ParaDrop.Plane2.Types=Jet,Rifle\nParaDrop.Plane2.Num=1,2\n");
  // A reference into the table, read again after the next pass. This works because the default
  // entry already exists and is updated in place.
  const auto& planes = *OnyxParaDropRules::planes(p.table, OnyxParaDropDefault{});
  EXPECT_EQ(planes[0].aircraft, "PLANE");
  EXPECT_EQ(planes[0].types,
            (std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "Rifle"}, {ObjectCategory::Vehicle, "Tank"}}));
  // The unreadable entry in 3,bad,4 is dropped and the rest moves up, which leaves two counts for
  // the two types. The second plane is less lucky: its aircraft type is removed, and one type
  // cannot be paired with two counts.
  EXPECT_EQ(planes[0].counts, (std::vector<std::int32_t>{3, 4}));
  // The aircraft leaves one type against two counts: both lists empty.
  EXPECT_TRUE(planes[1].types.empty() && planes[1].counts.empty());
  // Num without Types changes nothing; none clears the aircraft.
  p.pass("ParaDrop.Num=9\nParaDrop.Aircraft=none\n");
  EXPECT_EQ(planes[0].counts, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(planes[0].aircraft, std::nullopt);

  OnyxParaDropTable american;
  OnyxParaDropRules::initialize_american(american, {{ObjectCategory::Infantry, "E1"}}, {3, 4});
  // No sides or countries are passed, so the default remains the only entry. The new single type
  // does not match the two counts 3 and 4 set before, and the plane ends with both lists empty.
  OnyxParaDropRules::read_pass(american, Section("ParaDrop.Types=Rifle\n").get(), {}, {}, p.resolvers);
  ASSERT_EQ(american.size(), 1u);
  EXPECT_EQ(american[0].second, std::vector<OnyxParaDropPlane>(1));

  // Country entries equal but for case are both kept; the query finds the first.
  OnyxParaDropTable twins;
  // Only the first entry gets a plane. The size found below then shows which of the two the query
  // returned, as the second one is empty.
  OnyxParaDropRules::try_emplace(twins, std::string("Ash")).first->resize(1);
  EXPECT_TRUE(OnyxParaDropRules::try_emplace(twins, std::string("ASH")).second);
  EXPECT_EQ(OnyxParaDropRules::planes(twins, std::string("ash"))->size(), 1u);
}

// --- Saved forms -------------------------------------------------------------

// JSON writes a reference set to none as null, the same as one not set, so
// only the byte form keeps that apart.
template <class T>
void expect_round_trip(const T& value, bool json_too = true) {
  const auto bytes = util::save_codec::serialize(value);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto back = util::save_codec::deserialize<T>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, value);
  // Bytes left over would mean that reading and writing disagree on the length of the form, even
  // if the values match.
  EXPECT_TRUE(back->rest.empty());
  if (!json_too) return;
  const auto json = util::save_codec::to_json_text(value);
  ASSERT_TRUE(json);
  const auto from_json = util::save_codec::from_json_text<T>(*json);
  ASSERT_TRUE(from_json) << *json;
  EXPECT_EQ(*from_json, value);
}

TEST(SuperWeaponSavedForms, RecordsRoundTripAndBadIndicesAreRefused) {
  Launch l;
  OnyxSuperWeaponLaunchReads reads;
  // One entry for each form of owner: the default, a side by index and a country by name, so all
  // alternatives pass through the saved form.
  reads.paradrop = OnyxParaDropTable{{OnyxParaDropDefault{}, {OnyxParaDropPlane{"PLANE", {}, {}}}},
                                     {std::int32_t{2}, {}},
                                     {std::string("Ashland"), {}}};
  l.pass("SW.Range=2.5,4\nDropPod.Maximum=3\n", "ParaDrop", true, reads);
  expect_round_trip(l.launch);
  OnyxSuperWeaponPresentation presentation;
  presentation.eva.ready = "EVA_X";
  presentation.animation = std::optional<std::string>("Glow");
  expect_round_trip(presentation);
  // A reference set to none, as opposed to the one never set. JSON would restore it as not set,
  // hence the byte form only.
  presentation.animation = std::optional<std::string>();
  expect_round_trip(presentation, false);
  expect_round_trip(OnyxSuperWeaponAvailability{false, true, 5, 1, 2, true});
  OnyxSuperWeaponCharge charge;
  charge.charge_to_drain_ratio_ = f64(0.25);
  expect_round_trip(charge);

  // An owner's variant index is its first four bytes.
  OnyxParaDropRules rules{{{OnyxParaDropDefault{}, {}}}};
  auto bytes = *util::save_codec::serialize(rules);
  ASSERT_GE(bytes.size(), 12u);
  // The owner has three alternatives, numbered 0 to 2, so 3 must be refused.
  bytes[8] = 3;  // after the 8-byte entry count
  EXPECT_FALSE(util::save_codec::deserialize<OnyxParaDropRules>(bytes));
  bytes[8] = 1;
  // Alternative 1 carries a four-byte side index that the default owner does not have. Inserting 7
  // after the variant index at bytes 8 to 11 keeps the planes that follow in step.
  bytes.insert(bytes.begin() + 12, {7, 0, 0, 0});
  EXPECT_TRUE(util::save_codec::deserialize<OnyxParaDropRules>(bytes));

  UnitDeliveryRules delivery;
  auto delivered = *util::save_codec::serialize(delivery);
  // The empty type list is just its 8-byte count, which puts the owner's value at byte 8.
  delivered[8] = 4;  // the owner follows the empty type list
  EXPECT_FALSE(util::save_codec::deserialize<UnitDeliveryRules>(delivered));

  // Presentations saved before the texts and the timer visibility.
  auto text = *util::save_codec::to_json_text(OnyxSuperWeaponPresentation{});
  // Cutting at the texts also removes what comes after them, the timer visibility included, so a
  // closing brace has to be added. The missing members must then come back as defaults instead of
  // failing the read.
  const auto cut = text.find(",\"texts\"");
  ASSERT_NE(cut, std::string::npos);
  text = text.substr(0, cut) + "}";
  const auto older = util::save_codec::from_json_text<OnyxSuperWeaponPresentation>(text);
  ASSERT_TRUE(older) << text;
  EXPECT_EQ(older->timer_visibility, all_houses());
  EXPECT_EQ(older->texts, OnyxSuperWeaponTexts{});
}

TEST(SuperWeaponMetadata, ProjectCopiesEveryPart) {
  // Each part gets a value that differs from its default, so a part that was dropped on the way
  // would show up as a mismatch below.
  OnyxSuperWeaponAvailability availability;
  availability.shots = 4;
  OnyxSuperWeaponCharge charge;
  charge.initial_ready = true;
  rules::superweapon_influence::SuperWeaponInfluence influence;
  influence.any_designator = true;
  rules::superweapon_targeting::OnyxSuperWeaponTargetingState targeting;
  targeting.auto_fire = true;
  OnyxSuperWeaponLaunch launch;
  launch.group_ = 9;
  const SuperWeaponBuildingRequirements requirements{{"A"}, {}};
  const OnyxSuperWeaponMetadata m =
      project(availability, std::string("Lab"), requirements, charge, influence, targeting, launch);
  EXPECT_EQ(m.availability(), availability);
  EXPECT_EQ(m.native_auxiliary(), "Lab");
  EXPECT_EQ(m.building_requirements(), requirements);
  EXPECT_EQ(m.charge(), charge);
  EXPECT_EQ(m.influence(), influence);
  EXPECT_EQ(m.targeting(), targeting);
  EXPECT_EQ(m.launch(), launch);
}

}  // namespace
