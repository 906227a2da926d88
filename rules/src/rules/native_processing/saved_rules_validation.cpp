// The saved-rules check of processed layers: every extension record on the
// family that owns it, every stored index inside the list it indexes, and
// the shapes that later passes rely on. The first failing check answers.

#include <algorithm>
#include <unordered_set>

#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/type_projections.h"
#include "util/ascii.h"

namespace rules::native_processing::processed_layers {

namespace {

using processed_type::family_count;
using processed_type::find_existing_type;
using processed_type::is_techno_family;

// Copies the text into an owned string, so the error doesn't depend on the storage the view points
// at.
RulesError invalid(std::string_view what) { return RulesError::invalid_saved_state(std::string(what)); }

// Holds the registry and the art checks by reference, so both must outlive the object. Every
// method is const and static or read-only, which means a rejected state is left exactly as it was
// found.
class Validation {
 public:
  // The mode flag is taken once from the registry. It decides, throughout the class, which
  // optional extension values must be present and which must be absent.
  Validation(const NativeRulesRegistryState& registry, const ArtStateChecks& checks)
      : r_(registry), checks_(checks), onyx_(registry.reads_onyx_way) {}

  // Goes from registry-wide conditions to single records and then to references between lists. The
  // order matters where a later check relies on an earlier one, as with the voxel plan and the
  // techno order.
  std::expected<void, RulesError> run() const {
    if (!compatibility::matches_build(r_.compatibility)) {
      return fail("saved Rules require a different compiled extension capability");
    }
    // In stock mode a single record carrying one of these three extension values rejects the whole
    // save, whatever family it belongs to.
    if (!onyx_) {
      for (const auto& [family, list] : r_.families) {
        for (const ProcessedType& t : list) {
          if (t.super_weapon_building_requirements || t.generic_super_weapon_warhead || t.unit_delivery) {
            return fail("saved Rules contain Onyx extension state the stock way never reads");
          }
        }
      }
    }
    // Has to pass before check_type runs, because that method tests each record's model slots
    // against this plan.
    if (!checks_.model_plan_valid(r_.model_plan)) return fail("invalid voxel model plan");
    // The catalog must be present exactly when the mode flag is set. After this, check_armors can
    // choose its branch from the catalog alone.
    if (r_.onyx_armors.has_value() != onyx_) return fail("saved armor catalog differs from the saved Onyx mode");
    if (auto armors = check_armors(); !armors) return armors;
    for (const auto& [family, list] : r_.families) {
      for (const ProcessedType& t : list) {
        // The limit counts characters through character_count and includes 24 itself, so a count
        // of 25 fails. Records of other families must leave the parent empty.
        const bool parent_ok = family == RulesTypeFamily::Country
                                   ? processed_type::character_count(t.country_parent) <= 24
                                   : t.country_parent.empty();
        if (!parent_ok) return fail("invalid retained Country parent");
      }
    }
    // Country positions must fit 16 bits and side positions 8 bits, as the
    // lookups over them assume.
    if (family_count(r_.families, RulesTypeFamily::Country) > 65536 ||
        family_count(r_.families, RulesTypeFamily::Side) > 256) {
      // The limits are inclusive because positions start at zero: 65536 countries end at position
      // 65535 and 256 sides end at 255, the largest values that 16 and 8 bits hold.
      return fail("saved Country or Side registry exceeds its limit");
    }
    // Built once for all records. The keys are uppercased here and the trailer name is uppercased
    // at lookup, so the match ignores ASCII case; both sides must keep the same folding.
    std::unordered_set<std::string> anim_keys;
    for (const auto& key :
         type_projections::anim_type_runtime_keys(type_projections::stored_names(r_, RulesTypeFamily::Animation))) {
      anim_keys.insert(util::ascii::uppercase(type_projections::key_text(key)));
    }
    // A default-constructed value stands for "nothing stored" when check_type looks at records
    // that aren't countries.
    const onyx_house_state::CountryVeterancyState default_veterancy;
    for (const auto& [family, list] : r_.families) {
      for (const ProcessedType& t : list) {
        if (auto per_type = check_type(family, t, anim_keys, default_veterancy); !per_type) return per_type;
      }
    }
    if (!terrain_rules::TerrainRules::valid_saved_state(r_.rules_land)) {
      return fail("land row has invalid derived ground blocking");
    }
    // Tiberium records live outside the families table, so the per-type loop above doesn't reach
    // them. Their image is checked here against the overlay count.
    const std::size_t overlays = family_count(r_.families, RulesTypeFamily::Overlay);
    for (const ProcessedType& tiberium : r_.tiberiums) {
      if (!checks_.tiberium_image_valid(tiberium.tiberium_image, overlays)) {
        return fail("invalid retained Tiberium image binding or counts");
      }
    }
    // Must stay ahead of the prerequisite check, which would otherwise work from a techno order
    // that hasn't been accepted.
    if (auto order = r_.validate_techno_type_order(); !order) return order;
    if (auto prerequisites = r_.validate_prerequisites(); !prerequisites) return prerequisites;
    for (const auto& [family, list] : r_.families) {
      for (const ProcessedType& t : list) {
        // Unlike the other failures, this one reports the stored id of the offending type instead
        // of a fixed text.
        if (!foundation::valid(t.building_foundation)) {
          return std::unexpected(RulesError::invalid_foundation(t.native_stored_id));
        }
      }
    }
    return check_references();
  }

 private:
  static std::expected<void, RulesError> fail(std::string_view what) { return std::unexpected(invalid(what)); }

  // With a catalog, each armor id must lie below the armor count, and warheads alone must carry
  // verses. Without one, the fixed range of ids 0 to 10 applies and no record may have verses.
  std::expected<void, RulesError> check_armors() const {
    if (r_.onyx_armors) {
      const std::size_t count = r_.onyx_armors->armors.size();
      if (!onyx_armor::valid_saved_state(*r_.onyx_armors)) return fail("invalid Onyx armor registry");
      for (const auto& [family, list] : r_.families) {
        for (const ProcessedType& t : list) {
          if (t.armor_id.value >= count) return fail("invalid Onyx armor registry");
          if (family == RulesTypeFamily::Warhead) {
            // The presence test comes first because the later terms dereference the value. With 13
            // armors, a warhead may hold 11 to 13 entries, while 10 or 14 fail. A catalog of fewer
            // than 11 armors leaves no acceptable size, so any warhead is then rejected.
            if (!t.onyx_verses || t.onyx_verses->entries.size() < 11 || t.onyx_verses->entries.size() > count ||
                !t.onyx_verses->valid_saved_state()) {
              return fail("invalid Onyx armor registry");
            }
          } else if (t.onyx_verses) {
            return fail("invalid Onyx armor registry");
          }
        }
      }
      return {};
    }
    for (const auto& [family, list] : r_.families) {
      for (const ProcessedType& t : list) {
        if (t.armor_id.value > 10 || t.onyx_verses) return fail("Onyx armor state in retail rules");
      }
    }
    return {};
  }

  // Checks one record by itself and against the list sizes. Many tests run on every family, so a
  // value stored on the wrong kind of type is caught as well as one out of range.
  std::expected<void, RulesError> check_type(RulesTypeFamily family, const ProcessedType& t,
                                             const std::unordered_set<std::string>& anim_keys,
                                             const onyx_house_state::CountryVeterancyState& default_veterancy) const {
    constexpr std::string_view kTrailer = "Aircraft trailer is outside its type family or AnimType registry";
    if (family != RulesTypeFamily::Aircraft && t.aircraft_trailer != aircraft_trailer::AircraftTrailer{}) {
      return fail(kTrailer);
    }
    // A trailer without an animation passes; a named one must match a runtime key of the animation
    // list.
    if (t.aircraft_trailer.animation && !anim_keys.contains(util::ascii::uppercase(*t.aircraft_trailer.animation))) {
      return fail(kTrailer);
    }
    const bool infantry = family == RulesTypeFamily::Infantry;
    // Comparing presence with the family catches both mistakes at once: an infantry type without a
    // bank, and a bank on any other type.
    if (t.infantry_sequence_bank.has_value() != infantry ||
        (t.infantry_sequence_bank &&
         !infantry_sequence::InfantrySequenceBank::valid_saved_state(*t.infantry_sequence_bank))) {
      return fail("invalid InfantryType sequence bank");
    }
    // The error supplied by the art check is passed on unchanged.
    if (auto image = checks_.object_image_error(t.object_image)) return std::unexpected(*image);
    if (!checks_.model_slots_valid(r_.model_plan, t.object_image.model_slots)) return fail("invalid voxel model plan");
    if (t.terrain_type_read_state && t.terrain_type_read_state->foundation >= foundation::kStockFoundationCount) {
      return fail("Terrain Foundation is outside its native table");
    }
    // Outside Onyx mode the right side is false, so the extension must be absent even on techno
    // types. In Onyx mode every techno type must have it.
    if (t.factory_owners.has_value() != (onyx_ && is_techno_family(family))) {
      return fail("FactoryOwners extension belongs to the wrong type family");
    }
    if (t.factory_owners) {
      const std::size_t countries = family_count(r_.families, RulesTypeFamily::Country);
      const std::size_t buildings = family_count(r_.families, RulesTypeFamily::Building);
      bool ok = true;
      for (const ruleset::CountryIdx c : t.factory_owners->allowed) ok = ok && c.value < countries;
      for (const ruleset::CountryIdx c : t.factory_owners->forbidden) ok = ok && c.value < countries;
      // These indexes are signed, so the sign is tested before the cast to an unsigned size. With
      // 5 buildings, 4 passes while 5 and -1 fail.
      for (const std::int32_t b : t.factory_owners->built_at)
        ok = ok && b >= 0 && static_cast<std::size_t>(b) < buildings;
      if (!ok) return fail("factory Country or BuiltAt reference is outside its registry");
    }
    if (t.explicit_factory.has_value() != (onyx_ && family == RulesTypeFamily::Building)) {
      return fail("explicit factory extension belongs to the wrong type family");
    }
    const bool side = family == RulesTypeFamily::Side;
    // Onyx mode requires the extension on every side and nowhere else. Stock mode merely permits
    // it, on sides and only with the npatch side extensions enabled.
    const bool side_ok = onyx_ ? t.onyx_side.has_value() == side : !t.onyx_side || (side && r_.npatch_side_extensions);
    if (!side_ok) return fail("retained Side sidebar extension belongs to the wrong family");
    // The house family pass relies on a country's side being -1 or a Side.
    if (t.country_side_index < -1 ||
        (t.country_side_index >= 0 &&
         static_cast<std::size_t>(t.country_side_index) >= family_count(r_.families, RulesTypeFamily::Side))) {
      return fail("country Side index is outside its registry");
    }
    // A side's members are countries, and only a side has members.
    const std::size_t countries = family_count(r_.families, RulesTypeFamily::Country);
    // An empty member list passes for every family; on a record that isn't a side, the first
    // member already fails.
    for (const std::int32_t country : t.side_country_members) {
      if (!side || country < 0 || static_cast<std::size_t>(country) >= countries) {
        return fail("Side member Country is outside its registry");
      }
    }
    // Scheme indexes are -1, the starting 0, or 2 * position + 1 in the colour list.
    const std::int64_t schemes = std::max<std::int64_t>(2 * static_cast<std::int64_t>(r_.colors.size()), 1);
    // With 3 colours the bound is 6, so -1 to 5 pass, and 5 is the last entry's 2 * 2 + 1. With no
    // colours the bound stays at 1, which keeps the starting 0 acceptable. The bound is computed
    // in 64 bits so that doubling the size can't overflow a 32-bit value.
    for (const std::int32_t scheme : {t.country_color_scheme, t.tiberium_color_scheme}) {
      if (scheme < -1 || scheme >= schemes) return fail("color scheme index is outside its registry");
    }
    // The reader takes any mode byte; the mode table's lookups need a row.
    if (static_cast<std::size_t>(t.super_weapon_targeting.mode) >= superweapon_targeting::kTargetingModeCount) {
      return fail("super weapon targeting mode is outside its table");
    }
    if (family != RulesTypeFamily::Country && t.country_veterancy != default_veterancy) {
      return fail("country veterancy stored on another type family");
    }
    // Stops at the first name that the given family doesn't contain; an empty list counts as
    // found.
    auto all_found = [&](const std::vector<std::string>& names, RulesTypeFamily in) {
      for (const std::string& name : names) {
        if (!find_existing_type(r_.families, in, name)) return false;
      }
      return true;
    };
    const auto& veterancy = t.country_veterancy;
    if (!all_found(veterancy.infantry, RulesTypeFamily::Infantry) ||
        !all_found(veterancy.units, RulesTypeFamily::Vehicle) ||
        !all_found(veterancy.aircraft, RulesTypeFamily::Aircraft)) {
      return fail("country veteran reference is outside its type registry");
    }
    if (!all_found(veterancy.onyx.buildings, RulesTypeFamily::Building)) {
      return fail("country veteran building is outside its type registry");
    }
    return {};
  }

  // Covers the references stored as optional unsigned positions, plus the record shapes that stock
  // mode requires.
  std::expected<void, RulesError> check_references() const {
    const std::size_t projectiles = family_count(r_.families, RulesTypeFamily::Projectile);
    const std::size_t warheads = family_count(r_.families, RulesTypeFamily::Warhead);
    const std::size_t particles = family_count(r_.families, RulesTypeFamily::Particle);
    // An absent index is acceptable. A present one must be strictly below the count, so even index
    // 0 fails against an empty list.
    auto below = [](const std::optional<std::uint64_t>& index, std::size_t count) { return !index || *index < count; };
    for (const auto& [family, list] : r_.families) {
      for (const ProcessedType& t : list) {
        bool ok = true;
        if (!onyx_) {
          // Stock records must use the single-byte form of the foundation variant and have no
          // weapon slots beyond the base sets.
          ok = std::holds_alternative<std::uint8_t>(t.building_foundation) && t.weapon_slots.extra_base.empty() &&
               t.weapon_slots.extra_elite.empty();
        }
        // Starting with the earlier result keeps a stock-mode failure from being overwritten by
        // valid indexes.
        ok = ok && below(t.weapon.projectile, projectiles) && below(t.weapon.warhead, warheads) &&
             below(t.holds_what, particles) && below(t.particle_next, particles);
        if (!ok) return fail("type reference is outside its registry");
      }
    }
    return {};
  }

  const NativeRulesRegistryState& r_;
  const ArtStateChecks& checks_;
  bool onyx_;
};

}  // namespace

// The temporary checker lives until the end of the full expression, so its references stay valid
// during the run, and the result is returned by value.
std::expected<void, RulesError> ProcessedRulesLayers::validate_saved_state(const ArtStateChecks& checks) const {
  return Validation(registry(), checks).run();
}

}  // namespace rules::native_processing::processed_layers
