// The building body and slot configuration that close the rules
// configuration digest: what the art of building types gives the simulation.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/art_data.h"
#include "rules/rules_hash_entries.h"
#include "rules/ruleset/config_hash.h"

namespace rules::ruleset::config_hash {

namespace {

using object_type::ObjectCategory;
using object_type::ObjectType;
using util::state_hasher::hash_value;

// The text goes into the digest, so editing it changes the result for rule sets whose data did not
// change.
constexpr std::string_view kBuildingSlotConfigTag = "building-slot-config-v1";
// Slots 0 to 2 are the power-up animation slots.
constexpr std::uint8_t kFirstNamedSlot = 3;

// The result can be null. Both callers test it and still fold a building that has no art entry.
const art_data::ArtEntry* art_entry_of(const RuleSet& rules, const ObjectType& type) {
  return rules.art().resolve_metadata_entry(type.id, type.image);
}

// The order inside the tie is the order of folding, so moving a field changes the digest.
void fold_variant(StateHasher& h, const art_data::BuildingAnimVariantConfig& v) {
  hash_value(h, std::tie(v.image, v.loop_start, v.loop_end, v.loop_count, v.rate, v.start, v.ping_pong));
}

// The leading 1 or 0 tells an absent variant from a present one with default fields: absent folds
// a lone 0, present folds 1 and then the seven fields.
void fold_optional_variant(StateHasher& h, const std::optional<art_data::BuildingAnimVariantConfig>& v) {
  h.write_i64(v ? 1 : 0);
  if (v) fold_variant(h, *v);
}

// A building animation config's fields in declaration order.
void fold_anim_config(StateHasher& h, const art_data::BuildingAnimConfig& c) {
  h.write_u8(c.slot);
  hash_value(h, c.image);
  // Because of their markers, a config with just a damaged variant (1, fields, 0) folds
  // differently from one with just a garrisoned variant (0, 1, fields).
  fold_optional_variant(h, c.damaged);
  fold_optional_variant(h, c.garrisoned);
  hash_value(h, std::tie(c.role, c.primary, c.x, c.y, c.z_adjust, c.y_sort, c.loop_start, c.loop_end, c.loop_count,
                         c.rate, c.start, c.ping_pong));
}

// The building types by upper-cased ID, the later building winning on
// equal keys.
std::vector<std::pair<std::string, const ObjectType*>> buildings_by_upper_id(const RuleSet& rules) {
  // The pairs point at elements of rules.objects, so that list must not change while the result is
  // in use.
  std::vector<std::pair<std::string_view, const ObjectType*>> pairs;
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Building) pairs.emplace_back(type.id, &type);
  }
  return rules_hash_entries::upper_id_map(pairs);
}

}  // namespace

void hash_building_body_config(const RuleSet& rules, StateHasher& h) {
  rules_hash_entries::fold_building_body_config(h, rules.objects, [&rules](const ObjectType& type) {
    rules_hash_entries::BuildingBody body;
    body.firestorm_wall = type.building_services.firestorm_wall;
    // Without an art entry the gate stages and frame ranges keep the defaults of BuildingBody,
    // while the firestorm wall flag still comes from the type.
    if (const art_data::ArtEntry* entry = art_entry_of(rules, type)) {
      body.gate_stages = entry->gate_stages;
      body.ranges = entry->anim_frame_ranges;
    }
    return body;
  });
}

void hash_building_slot_config(const RuleSet& rules, StateHasher& h) {
  // This folds straight into the hasher and not through a DigestSink, so the call itself adds
  // nothing to a list of recorded tags.
  rules_hash_entries::fold_tag(h, kBuildingSlotConfigTag);
  const auto write_names = [&h](const std::set<std::string>& names) {
    // The count marks where a list ends. Without it the lists {A, B}, {C} and {A}, {B, C} would
    // feed the same names in the same sequence.
    h.write_u64(names.size());
    for (const std::string& name : names) hash_value(h, std::string_view(name));
  };
  write_names(rules.anim_runtime_keys);
  h.write_u64(rules.anim_type_read_states.size());
  for (const auto& [name, reads_art] : rules.anim_type_read_states) {
    hash_value(h, std::string_view(name));
    h.write_u8(reads_art ? 1 : 0);
  }
  h.write_u64(rules.anim_type_image_states.size());
  for (const auto& [name, state] : rules.anim_type_image_states) {
    hash_value(h, std::string_view(name));
    state.hash(h);
  }
  write_names(rules.authored_load_anims);
  // The union of both name sets, each name once, without a count.
  std::set<std::string_view> names(rules.anim_runtime_keys.begin(), rules.anim_runtime_keys.end());
  // The set holds views into the two name sets of the rules. With {A, B} and {B, C} the loop below
  // visits A, B and C.
  names.insert(rules.authored_load_anims.begin(), rules.authored_load_anims.end());
  for (const std::string_view name : names) {
    hash_value(h, name);
    const art_data::AnimTypeRuntimeConfig* config = rules.art().anim_runtime_config(name);
    // A name without a runtime config still counts: its name and a 0 are folded.
    h.write_i64(config != nullptr ? 1 : 0);
    if (config != nullptr) config->hash(h);
  }

  for (const auto& [key, type] : buildings_by_upper_id(rules)) {
    hash_value(h, std::string_view(key));
    hash_value(h, type->behaviour.powered);
    hash_value(h, type->behaviour.powered_special);
    const art_data::ArtEntry* entry = art_entry_of(rules, *type);
    // A building without art is not skipped. It folds a default flag table, two false values and a
    // config count of 0.
    const art_data::BuildingAnimPowerTable flags =
        entry != nullptr ? entry->power_flags : art_data::BuildingAnimPowerTable{};
    h.write_u64(flags.size());
    for (const art_data::BuildingAnimPowerFlags& slot : flags) {
      hash_value(h, std::tie(slot.powered, slot.powered_light, slot.powered_effect, slot.powered_special));
    }
    hash_value(h, entry != nullptr && entry->is_anim_delayed_fire);
    hash_value(h, entry != nullptr && entry->silo_damage);
    std::vector<const art_data::BuildingAnimConfig*> configs;
    if (entry != nullptr) {
      for (const art_data::BuildingAnimConfig& config : entry->building_anims) {
        if (config.slot >= kFirstNamedSlot) configs.push_back(&config);
      }
    }
    // The sort must be stable, since configs can share a slot and their order reaches the digest.
    // Slots 5, 1, 3, 5 lose the 1 in the filter and become 3, 5, 5, with the two 5s still in art
    // order.
    std::ranges::stable_sort(configs, std::less{}, [](const art_data::BuildingAnimConfig* c) { return c->slot; });
    h.write_u64(configs.size());
    for (const art_data::BuildingAnimConfig* config : configs) fold_anim_config(h, *config);
  }
}

}  // namespace rules::ruleset::config_hash
