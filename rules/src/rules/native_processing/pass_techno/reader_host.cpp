/*
 * Connects the reader interface used by the techno pass to the records that do the reading. One
 * shared object receives each call and forwards it to the read function of the record concerned;
 * the state lives in the records passed in, not in the object. Where the pass and a record
 * describe a resolved reference differently, the call converts it first, keeping an absent key
 * apart from an explicit none. The larger conversions are the resolver adapter, the operator
 * requirement and the building extension inputs.
 */
#include "rules/native_processing/pass_techno/reader_host.h"

#include "rules/art_data.h"
#include "rules/foundation.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/native_processing/pass_techno/resolved_inputs.h"
#include "rules/object_image.h"
#include "rules/object_type/transport.h"
#include "util/panic.h"

namespace rules::native_processing::pass_techno {

namespace {

namespace tt = onyx_techno_type;

// Weapon leaves the switch and shares the final return, which would also catch a family added
// later without a case. With no default label, a compiler that checks enum switches can point out
// the omission.
processed_type::RulesTypeFamily family_of(tt::ReferenceFamily family) {
  switch (family) {
    case tt::ReferenceFamily::Animation:
      return processed_type::RulesTypeFamily::Animation;
    case tt::ReferenceFamily::Warhead:
      return processed_type::RulesTypeFamily::Warhead;
    case tt::ReferenceFamily::Weapon:
      break;
  }
  return processed_type::RulesTypeFamily::Weapon;
}

// Takes the reference by value so that callers can move one in and its key string is handed on
// without a copy.
tt::TechnoTypeReference reference_of(TechnoReference reference) {
  return {reference.category, std::move(reference.key)};
}

// The techno-type record's view of the pass's resolvers; a resolver the
// pass left unbound is a broken invariant when called.
tt::TechnoTypeResolvers techno_type_resolvers(const ExistingResolvers& resolvers) {
  // The adapter's functions capture the argument by reference, so the adapter must not outlive it.
  // The readers below build it as a temporary for a single call, which meets that rule.
  tt::TechnoTypeResolvers out;
  out.type = [&resolvers](std::string_view key, tt::ReferenceFamily family) -> tt::ThreeStateName {
    TypeKey resolved = resolvers.type(key, family_of(family));
    if (resolved.kind == TypeKey::Kind::Absent) return std::nullopt;
    // An outer optional that holds an empty inner one means an explicit none. Returning
    // std::nullopt here would empty the outer one instead, and the record would take the key for
    // absent.
    if (resolved.kind == TypeKey::Kind::None) return std::optional<std::string>();
    return std::move(resolved.key);
  };
  out.techno = [&resolvers](std::string_view key) -> std::optional<std::optional<tt::TechnoTypeReference>> {
    TechnoKey resolved = resolvers.techno(key);
    if (resolved.kind == TechnoKey::Kind::Absent) return std::nullopt;
    // Same three states as for type names: nothing for absent, an empty inner optional for none,
    // and a filled one for a key.
    if (resolved.kind == TechnoKey::Kind::None) return std::optional<tt::TechnoTypeReference>();
    return reference_of(std::move(resolved.reference));
  };
  out.techno_list = [&resolvers](std::string_view key) -> std::optional<std::vector<tt::TechnoTypeReference>> {
    auto resolved = resolvers.techno_list(key);
    // A list has just two states. nullopt means the resolver gave no list, while a list without
    // entries is still passed on as present.
    if (!resolved) return std::nullopt;
    std::vector<tt::TechnoTypeReference> list;
    list.reserve(resolved->size());
    // The resolved list is local to this call, so its entries can be moved from; order and length
    // are kept.
    for (TechnoReference& entry : *resolved) list.push_back(reference_of(std::move(entry)));
    return list;
  };
  out.existing = [&resolvers](tt::ReferenceFamily family, std::string_view name) {
    // Only the family needs translating; the resolver's result is passed back as it is.
    return resolvers.existing(family_of(family), name);
  };
  return out;
}

// Each reader calls its owner; an owner not built yet stops with its name.
class OwnedReaders final : public TechnoReaderHost {
 public:
  void gattling_stages(gattling_type::GattlingStages& stages, const IniSection& section, bool is_gattling) override {
    stages.apply_pass(section, is_gattling);
  }
  void airstrike(airstrike::AirstrikeSettings& settings, const IniSection& section, const TeamResolver& team) override {
    settings.apply_pass(section, team);
  }
  // The defaults come from the caller as a second record and are only read; coefficients is the
  // one that changes.
  void threat_coefficients(threat_coefficients::ThreatCoefficients& coefficients, const IniSection& section,
                           const threat_coefficients::ThreatCoefficients& defaults) override {
    coefficients.read_type(section, defaults);
  }
  void recoil(recoil::RecoilConfig& recoil, const IniSection& section) override { recoil.apply_pass(section); }
  void gunner_turrets(gunner_turrets::GunnerTurrets& turrets, std::string_view type_name, const IniSection& section,
                      object_type::ObjectCategory category, std::int32_t weapon_count) override {
    turrets.apply_pass(type_name, section, category, weapon_count);
  }
  // Takes no section: it works from the turret record and the weapon count alone.
  void prepare_numbered_read(gunner_turrets::GunnerTurrets& turrets, std::int32_t weapon_count) override {
    turrets.prepare_numbered_read(weapon_count);
  }
  void onyx_insignia(insignia_type::OnyxInsignia& insignia, const IniSection& section) override {
    insignia.apply_pass(section);
  }
  void infantry_infiltration(object_type::InfantryInfiltration& infiltration, const IniSection& section) override {
    object_type::apply_infiltration_pass(infiltration, section);
  }
  void building_light(building_light::BuildingLightRules& light, const IniSection& section) override {
    light.read_pass(section);
  }
  // Reads from two sections, the type's own and its image section, and the record expects them in
  // that order. Both have the same type, so a swap would still compile.
  void building_upgrade(building_upgrade::BuildingUpgradeRules& upgrade, const IniSection& section,
                        const IniSection& image_section) override {
    upgrade.read_pass(section, image_section);
  }
  void custom_foundation(foundation::Foundation& foundation, const IniSection& section) override {
    foundation::read_custom_pass(foundation, section);
  }
  std::uint8_t foundation_def(std::string_view name) override { return foundation::foundation_def(name); }

  void read_image(object_image::ObjectImageState& state, const IniSection& section, const IniFile& art,
                  object_image::ImageTheater theater) override {
    // The load kind is fixed to kPlainObjectLoad here, so callers choose only the theater.
    object_image::ObjectImageState::read_ini(state, section, art, object_image::ObjectImageState::kPlainObjectLoad,
                                             theater);
  }
  void helios_art_image_swap(object_image::ObjectImageState& state, const IniFile& art) override {
    object_image::ObjectImageState::apply_helios_art_image_swap(state, art);
  }
  void load_plain_shp(object_image::ObjectImageState& state) override {
    object_image::ObjectImageState::load_plain_shp(state);
  }
  void weapon_offsets(weapon_offsets::WeaponOffsets& offsets, const IniSection& image_section,
                      std::int32_t turret_count, std::int32_t weapon_count) override {
    offsets.read_pass(image_section, turret_count, weapon_count);
  }
  void unit_multi_turret_offsets(weapon_offsets::WeaponOffsets& offsets, const IniSection& image_section) override {
    offsets.read_unit_multi_turret(image_section);
  }
  // The elite flag picks the array and slot picks the entry: elite with slot 3 reads
  // offsets.elite[3].flh. The coordinate is returned by value, so changing it has no effect on the
  // record until set_fire_coordinate writes it back.
  FireCoordinate fire_coordinate(const weapon_offsets::WeaponOffsets& offsets, bool elite, std::size_t slot) override {
    util::check_invariant(slot < weapon_offsets::kSlots, "a fire coordinate slot is 0 to 17");
    return (elite ? offsets.elite : offsets.base)[slot].flh;
  }
  void set_fire_coordinate(weapon_offsets::WeaponOffsets& offsets, bool elite, std::size_t slot,
                           const FireCoordinate& coordinate) override {
    // The same bound as in the getter, checked before the write because indexing past the array
    // would be undefined behaviour. Only the flh member of the chosen entry is assigned.
    util::check_invariant(slot < weapon_offsets::kSlots, "a fire coordinate slot is 0 to 17");
    (elite ? offsets.elite : offsets.base)[slot].flh = coordinate;
  }
  FireCoordinate alternate_coordinate(const weapon_offsets::WeaponOffsets& offsets, std::size_t entry) override {
    // Alternate coordinates have no elite set, so there is one array, and the bound is taken from
    // its own size.
    util::check_invariant(entry < offsets.alternate.size(), "an alternate fire coordinate is 0 to 4");
    return offsets.alternate[entry];
  }
  void load_generic(voxel_model_plan::VoxelModelPlan& plan, object_image::ModelSlots& slots,
                    const voxel_model_plan::GenericVoxelRequest& request) override {
    voxel_model_plan::VoxelModelPlan::load_generic(plan, slots, request);
  }
  // The result may be empty, so the caller has to check it before handing the names to
  // load_building.
  std::optional<BuildingVoxelNames> building_voxel_read_names(const IniSection& body) override {
    return object_image::building_voxel_read_names(body);
  }
  void load_building(voxel_model_plan::VoxelModelPlan& plan, object_image::ModelSlots& slots,
                     const BuildingVoxelNames& names) override {
    // The two names keep the order in which building_voxel_read_names returned them.
    voxel_model_plan::VoxelModelPlan::load_building(plan, slots, names.first, names.second);
  }
  void unit_shp(shp_vehicle_sequence::UnitShpReadState& state, const IniSection& image_section,
                bool has_turret) override {
    shp_vehicle_sequence::UnitShpReadState::read_pass(state, image_section, has_turret);
  }
  void infantry_sequences(infantry_sequence::InfantrySequenceBank& bank, const IniFile& art,
                          std::string_view image_name, const sound_ini::SoundRegistry& sounds) override {
    // The bank receives just the names from the sound registry, not the registry itself.
    bank.read_pass(art, image_name, sounds.names());
  }
  const IniSection* sim_art_section(const IniFile& art, std::string_view name) override {
    return art_data::sim_art_section(art, name);
  }

  void crew(onyx_crew::CrewTypeRules& crew, const IniSection& section, const SurvivorList& survivors) override {
    std::vector<onyx_crew::SidePilot> sides;
    sides.reserve(survivors.size());
    // Every survivor is converted, absent and none entries included, because the position is the
    // side number. Skipping one would shift the pilots of all later sides.
    for (const TypeKey& survivor : survivors) sides.push_back(resolved_inputs::type(survivor));
    onyx_crew::CrewTypeRules::read_pass(crew, section, sides);
  }
  // Both lists and base are passed as mutable, since one read may change the type's plain
  // prerequisites as well as the Onyx ones. The parser turns a single token into a prerequisite,
  // or into nothing.
  void onyx_prerequisites(onyx_techno_type::OnyxPrerequisiteRules& lists, const IniSection& section,
                          std::vector<prerequisite::Prerequisite>& base,
                          const PrerequisiteTokenParser& parser) override {
    lists.read_pass(section, base, parser);
  }
  void onyx_techno_rules(onyx_techno_type::OnyxTechnoTypeRules& rules, const IniSection& section,
                         std::string_view type_name, bool is_aircraft, const ExistingResolvers& resolvers) override {
    // The adapter is a temporary that lives until read_pass returns, so the rules record must use
    // the resolvers during the call and not store them.
    rules.read_pass(section, type_name, is_aircraft, techno_type_resolvers(resolvers));
  }
  // No section is passed, because the resolvers are already bound to the one they read from.
  void parachute_anim(onyx_techno_type::OnyxTechnoTypeRules& rules, const ExistingResolvers& resolvers) override {
    rules.read_parachute_anim(techno_type_resolvers(resolvers));
  }
  void techno_cursors(onyx_mouse_cursor::TechnoCursors& cursors, const IniSection& section,
                      const onyx_mouse_cursor::MouseCursors& table) override {
    cursors.read_techno_pass(section, table);
  }
  // Works on the same kind of cursor record as techno_cursors, but runs the building pass over it.
  void building_cursors(onyx_mouse_cursor::TechnoCursors& cursors, const IniSection& section,
                        const onyx_mouse_cursor::MouseCursors& table) override {
    cursors.read_building_pass(section, table);
  }
  void driver(onyx_driver::DriverTypeRules& driver, const IniSection& section,
              const OperatorSetting& operators) override {
    // Stays empty for Unset, which tells the driver record that the section sets no requirement.
    // The other kinds fill it, so an explicit NoOperator is not confused with a missing key.
    std::optional<onyx_driver::OperatorRequirement> required;
    switch (operators.kind) {
      case OperatorSetting::Kind::Unset:
        break;
      case OperatorSetting::Kind::Any:
        required = onyx_driver::AnyOperator{};
        break;
      case OperatorSetting::Kind::NoOperator:
        required = onyx_driver::NoOperator{};
        break;
      case OperatorSetting::Kind::List:
        // read_operator turns an empty list into NoOperator, so a setting that comes from it as a
        // List has at least one entry.
        required = resolved_inputs::techno_list(operators.list);
        break;
    }
    onyx_driver::DriverTypeRules::read_pass(driver, section, required);
  }
  void bounty(onyx_bounty::BountyTypeRules& bounty, const IniSection& section) override {
    onyx_bounty::BountyTypeRules::read_pass(bounty, section);
  }
  void promotion_abilities(onyx_abilities::PromotionAbilities& abilities, const IniSection& section) override {
    onyx_abilities::PromotionAbilities::read_pass(abilities, section);
  }
  void emp(onyx_emp::EmpTypeRules& emp, const IniSection& section, const TypeKey& sparkles) override {
    // The sparkles key was resolved by the caller; the conversion here changes its form and does
    // no lookup by section key.
    onyx_emp::EmpTypeRules::read_pass(emp, section, resolved_inputs::type(sparkles));
  }
  void attach_effect(onyx_warhead::AttachEffectRules& rules, const IniSection& section,
                     const TypeKey& animation) override {
    // This goes through resolved_inputs::name, whereas the other single type keys in this class go
    // through resolved_inputs::type. Check what read_pass takes before making them alike.
    rules.read_pass(section, resolved_inputs::name(animation));
  }
  // The building names are passed on unchanged, so the record itself sees the difference between
  // no list and an empty one.
  void cloak_power(onyx_cloak_power::CloakPowerTypeRules& cloak, const IniSection& section,
                   const std::optional<std::vector<std::string>>& powered_by) override {
    onyx_cloak_power::CloakPowerTypeRules::read_pass(cloak, section, powered_by);
  }
  void spotlight(onyx_spotlight::SpotlightTypeRules& spotlight, const IniSection& section) override {
    onyx_spotlight::SpotlightTypeRules::read_pass(spotlight, section);
  }
  void veterancy(onyx_veterancy::VeterancyTypeRules& veterancy, const IniSection& section, const TechnoKey& veteran,
                 const TechnoKey& elite) override {
    // Veteran comes before elite. Both arguments have the same type, so swapping them would
    // compile and exchange the two promotion targets.
    onyx_veterancy::VeterancyTypeRules::read_pass(veterancy, section, resolved_inputs::techno(veteran),
                                                  resolved_inputs::techno(elite));
  }
  void production(onyx_production::ProductionTypeRules& production, const IniSection& section,
                  const std::optional<std::vector<std::string>>& cloned_at, const TechnoKey& cloned_as) override {
    // cloned_at already has the form the record takes, while cloned_as is a three-state key and
    // needs converting.
    onyx_production::ProductionTypeRules::read_pass(production, section, cloned_at, resolved_inputs::techno(cloned_as));
  }
  void building_production(onyx_production::ProductionTypeRules& production, const IniSection& section) override {
    onyx_production::ProductionTypeRules::read_building_pass(production, section);
  }
  void infiltration(onyx_infiltration::InfiltrationTypeRules& infiltration, const IniSection& section,
                    const TypeKey& spy_super_weapon) override {
    infiltration.read_pass(section, resolved_inputs::type(spy_super_weapon));
  }
  void building_ext(onyx_building_type::BuildingTypeExtRules& ext, const IniSection& section,
                    const IniSection& image_section, const BuildingExtInputs& inputs) override {
    // Gathers the resolved references in one struct, so that read_pass gets them together with the
    // two sections. A field not assigned below keeps its default.
    onyx_building_type::ResolvedBuildingKeys resolved;
    resolved.rubble_destroyed = resolved_inputs::type(inputs.rubble_destroyed);
    resolved.rubble_intact = resolved_inputs::type(inputs.rubble_intact);
    resolved.rubble_destroyed_anim = resolved_inputs::type(inputs.rubble_destroyed_anim);
    resolved.rubble_intact_anim = resolved_inputs::type(inputs.rubble_intact_anim);
    // Occupants and tunnel are copied as they are; the rubble keys above needed converting from
    // the pass's key type.
    resolved.allowed_occupiers = inputs.occupants;
    resolved.tunnel = inputs.tunnel;
    // Assigned only when the caller has a list, so an absent one leaves the field at its default
    // and is not turned into an empty list.
    if (inputs.boons) resolved.secret_lab_possible_boons = resolved_inputs::techno_list(*inputs.boons);
    onyx_building_type::BuildingTypeExtRules::read_pass(ext, section, image_section, resolved);
  }
  void academy(onyx_veterancy::AcademyTypeRules& academy, const IniSection& section,
               const std::optional<std::vector<TechnoReference>>& types,
               const std::optional<std::vector<TechnoReference>>& ignore) override {
    // The optionals go to the conversion whole, so no check is needed here. types must stay ahead
    // of ignore: they share a type, and a swap would reverse what the two lists mean.
    onyx_veterancy::AcademyTypeRules::read_pass(academy, section, resolved_inputs::techno_list(types),
                                                resolved_inputs::techno_list(ignore));
  }
  std::optional<std::int32_t> tunnel_index(pass_processor::RulesPassProcessor& processor,
                                           std::string_view name) override {
    // The lookup uses the registry's global controls, not a techno record, which is why the
    // processor is passed in. The answer reflects the tunnels known at the time of the call.
    return processor.registry.onyx_global_controls.building.tunnel_index(name);
  }
  bool prism_forwarding(onyx_building_type::BuildingTypeExtRules& ext, const IniSection& section,
                        std::string_view type_name, const std::optional<std::string>& rules_prism_type,
                        const std::optional<std::vector<std::string>>& targets) override {
    // The record's result is returned unchanged, so its meaning is decided in the prism forwarding
    // record.
    return ext.prism_forwarding.read_pass(section, type_name, rules_prism_type, targets);
  }
  std::int32_t prism_support_index(const onyx_building_type::BuildingTypeExtRules& ext, bool elite) override {
    return ext.prism_forwarding.support_weapon_index(elite);
  }
  // Counterpart of prism_support_index: the same elite flag selects the same index, so a caller
  // can read it, work out a new slot and store that.
  void set_prism_support_index(onyx_building_type::BuildingTypeExtRules& ext, bool elite, std::int32_t slot) override {
    ext.prism_forwarding.set_support_weapon_index(elite, slot);
  }
};

}  // namespace

TechnoReaderHost& owned_techno_readers() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // across passes and callers must not delete it. The class has no data members, so sharing one
  // instance carries nothing from one type to the next.
  static OwnedReaders readers;
  return readers;
}

}  // namespace rules::native_processing::pass_techno
