/*
 * Builds a building type's extension rules in stages. The pass reader lays keys from the rules
 * section and the art section over the held values, and takes names and indexes that need other
 * lists from the already resolved keys. A later step drops rubble links whose foundations don't
 * match, and another binds the gate sounds. The occupier test then works on the list that the
 * passes left behind.
 */
#include "rules/onyx_building_type.h"

#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "util/ascii.h"
#include "util/log.h"

namespace rules::onyx_building_type {

using ini_parser::IniSection;
using util::native_x87::NativeF64Bits;

namespace {

constexpr std::string_view kTarget = "rules::onyx_building_type";

void read_real(const IniSection& section, std::string_view key, Real64& value) {
  value = section.read_onyx_double_bits(key, value);
}
// Copies the optional into the reader's bit type first, so an unset value is passed on as unset
// and not as zero.
void read_optional_real(const IniSection& section, std::string_view key, std::optional<Real64>& value) {
  const std::optional<NativeF64Bits> current = value;
  value = section.read_onyx_nullable_double_bits(key, current);
}
// Only the outer optional decides whether the field changes. When T is itself optional, an outer
// value holding an unset inner one clears the field, while an unset outer one leaves it alone.
template <class T>
void take(const std::optional<T>& resolved, T& field) {
  if (resolved) field = *resolved;
}

}  // namespace

void BuildingTypeExtRules::read_pass(BuildingTypeExtRules& ext, const IniSection& section, const IniSection& art,
                                     const ResolvedBuildingKeys& resolved) {
  onyx_switch::OnyxReads onyx;
  // The empty fallback lets the count show what this pass gave. Anything short of a full pair
  // leaves both held coordinates, so a cell never mixes old and new numbers.
  const ini_value::PartialIntPair cell = art.read_onyx_partial_int_pair("DockUnloadCell", {});
  if (cell.count == 2) ext.dock_unload_cell = {cell.first, cell.second};
  // A facing outside the range is dropped and the held one stays. The limit keeps the 16-bit
  // direction exact: 31 shifted by 11 is 63488, but 32 would give 65536 and wrap to 0.
  if (const std::int32_t facing = art.read_onyx_int("DockUnloadFacing", ext.dock_unload_facing);
      facing >= 0 && facing <= 31) {
    ext.dock_unload_facing = facing;
  }
  // The art value is the fallback of the rules value, and the held height is the fallback of the
  // art value. An art height therefore replaces one held from an earlier pass when this section
  // has no SolidHeight.
  ext.solid_height = section.read_onyx_int("SolidHeight", art.read_onyx_int("SolidHeight", ext.solid_height));
  ext.solid_level = section.read_onyx_int("SolidLevel", ext.solid_level);

  take(resolved.secret_lab_possible_boons, ext.residual.secret_lab_possible_boons);
  ext.residual.secret_lab_generate_on_capture =
      section.read_onyx_bool("SecretLab.GenerateOnCapture", ext.residual.secret_lab_generate_on_capture);
  read_real(section, "UC.PassThrough", ext.uc_pass_through);
  read_real(section, "UC.FatalRate", ext.uc_fatal_rate);
  read_real(section, "UC.DamageMultiplier", ext.uc_damage_multiplier);
  ext.bunker_raidable = section.read_onyx_bool("Bunker.Raidable", ext.bunker_raidable);

  // No name leaves the held trench in place, so a pass can't unset it here. The spelling is kept
  // as read, and same_trench compares it with case.
  if (const auto trench = section.read_name("IsTrench", 2048)) ext.is_trench = std::string(*trench);
  // The retail boolean form: the value's first character.
  ext.lightning_rod = section.read_bool("LightningRod", ext.lightning_rod);
  read_real(section, "LightningRod.Modifier", ext.lightning_rod_modifier);

  // Building and animation links come from the resolved keys, where a set but empty entry removes
  // the link; the other rubble settings are read straight from the section.
  take(resolved.rubble_destroyed, ext.rubble_destroyed.building_type);
  take(resolved.rubble_intact, ext.rubble_intact.building_type);
  take(resolved.rubble_destroyed_anim, ext.rubble_destroyed.anim);
  take(resolved.rubble_intact_anim, ext.rubble_intact.anim);
  ext.rubble_destroyed.owner =
      onyx_warhead::read_house_selector(ext.rubble_destroyed.owner, section, "Rubble.Destroyed.Owner");
  ext.rubble_intact.owner = onyx_warhead::read_house_selector(ext.rubble_intact.owner, section, "Rubble.Intact.Owner");
  ext.rubble_destroyed.strength = section.read_onyx_int("Rubble.Destroyed.Strength", ext.rubble_destroyed.strength);
  ext.rubble_intact.strength = section.read_onyx_int("Rubble.Intact.Strength", ext.rubble_intact.strength);
  ext.rubble_destroyed.remove = section.read_onyx_bool("Rubble.Destroyed.Remove", ext.rubble_destroyed.remove);
  ext.rubble_intact.remove = section.read_onyx_bool("Rubble.Intact.Remove", ext.rubble_intact.remove);

  take(resolved.allowed_occupiers, ext.allowed_occupiers);

  ext.returnable_ = section.read_onyx_nullable_bool("Returnable", ext.returnable_);
  ext.residual.reverse_engineers_victims =
      section.read_onyx_bool("ReverseEngineersVictims", ext.residual.reverse_engineers_victims);
  // The held label is moved in as the fallback and the result assigned back, so the field is left
  // with whatever the reader returns.
  ext.message_capture = section.read_onyx_csf_label("Message.Capture", std::move(ext.message_capture));
  ext.message_lost = section.read_onyx_csf_label("Message.Lost", std::move(ext.message_lost));

  ext.degrade_amount = section.read_onyx_nullable_int("Degrade.Amount", ext.degrade_amount);
  read_optional_real(section, "Degrade.Percentage", ext.degrade_percentage);
  ext.is_passable = section.read_onyx_bool("IsPassable", ext.is_passable);
  ext.firestorm_wall = section.read_onyx_bool("Firestorm.Wall", ext.firestorm_wall);

  // A list that is read replaces the held one as a whole; entries are not merged across passes.
  if (auto counts = section.read_onyx_int_list("AIBuildCounts")) ext.ai_build_counts = std::move(*counts);
  if (auto counts = section.read_onyx_int_list("AIExtraCounts")) ext.ai_extra_counts = std::move(*counts);

  read_optional_real(section, "BuildupTime", ext.buildup_time);
  read_optional_real(section, "SellTime", ext.sell_time);
  ext.fake = section.read_onyx_bool("Fake", ext.fake);
  ext.mass_selectable = section.read_onyx_nullable_bool("MassSelectable", ext.mass_selectable);
  ext.residual.produce_cash_display = section.read_onyx_bool("ProduceCashDisplay", ext.residual.produce_cash_display);
  ext.residual.unit_sell = section.read_onyx_nullable_bool("UnitSell", ext.residual.unit_sell);
  ext.engineer_repairable = section.read_onyx_nullable_bool("EngineerRepairable", ext.engineer_repairable);
  ext.residual.ai_inner_base = section.read_onyx_nullable_bool("AIInnerBase", ext.residual.ai_inner_base);
  ext.ai_base_normal = section.read_onyx_nullable_bool("AIBaseNormal", ext.ai_base_normal);

  // Three cases: nothing resolved keeps the held tunnel, an unset or negative index clears it, and
  // 0 or more is stored. The sign test must come before the cast, which would turn -1 into
  // 18446744073709551615.
  if (resolved.tunnel) {
    const std::optional<std::int32_t>& index = *resolved.tunnel;
    ext.tunnel = index && *index >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*index)) : std::nullopt;
  }
}

// Call it once the foundations of the possible targets can be looked up, because a target that
// isn't found loses its link just as a mismatched one does.
void BuildingTypeExtRules::complete_initialization(
    std::string_view own_id, const foundation::Foundation& own,
    const std::function<const foundation::Foundation*(std::string_view upper_id)>& foundations) {
  // The pairs hold pointers to the members, so the reset below changes this object and not a copy.
  for (auto [rubble, key] : {std::pair{&rubble_destroyed, std::string_view("Rubble.Destroyed")},
                             std::pair{&rubble_intact, std::string_view("Rubble.Intact")}}) {
    if (!rubble->building_type) continue;
    const foundation::Foundation* target = foundations(util::ascii::uppercase(*rubble->building_type));
    if (target && foundation::foundation_equal(own, *target)) continue;
    util::log::error(kTarget,
                     "BuildingType {} and its {} {} don't have the same foundation (Onyx stops the game here); the {} "
                     "link is dropped",
                     own_id, key, *rubble->building_type, key);
    // Comes after the log call, which still reads the name. Only the building link goes: the
    // animation, owner and strength stay, and the switch still applies when its remove flag is
    // set.
    rubble->building_type.reset();
  }
}

// The key order fixes the sound positions that gate_sound hands out, so keep both in step. Held
// sounds are no fallback here; each call overwrites all three.
void BuildingTypeExtRules::bind_sound_references(const IniSection* section, const sound_ini::SoundRegistry& registry) {
  constexpr std::array<std::string_view, 3> kKeys = {"GateDownSound", "GateUpSound", "SlamSound"};
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    sounds[i] = section ? registry.read_onyx_reference(*section, kKeys[i]) : GateSound();
  }
}

// An empty list admits everyone, so it can't be used to bar all infantry.
bool BuildingTypeExtRules::can_be_occupied_by(std::string_view infantry) const {
  if (allowed_occupiers.empty()) return true;
  for (const std::string& key : allowed_occupiers) {
    if (util::ascii::equals_ignore_case(key, infantry)) return true;
  }
  return false;
}

}  // namespace rules::onyx_building_type
