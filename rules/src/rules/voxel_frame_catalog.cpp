/*
 * Answers which voxel layers a named type has, how many HVA frames each layer runs through, and
 * which turret name, barrel name or index applies. Functions that take a name look the type up and
 * go on with a pointer that may be null, so an unknown name is handled as a case of its own. Layer
 * lists and the frame counts of known types both come from load_voxel_model, so they agree on
 * which part fills which layer. Nothing is kept between calls.
 */
#include "rules/voxel_frame_catalog.h"

#include <algorithm>

#include "assets/asset_manager/asset_store.h"
#include "assets/hva_file.h"
#include "rules/art_data/image_names.h"
#include "rules/ruleset/rule_set.h"
#include "rules/voxel_asset_catalog.h"
#include "util/ascii.h"

namespace rules::voxel_frame_catalog {

namespace {

using object_type::ObjectCategory;
using object_type::ObjectType;

// Folds a missing rule set and an unknown name into one null result, so callers test a single
// pointer.
const ObjectType* known(std::string_view name, const ruleset::RuleSet* rules) {
  return rules != nullptr ? rules->object(name) : nullptr;
}

bool is_vehicle(const ObjectType& type) { return type.category == ObjectCategory::Vehicle; }

// A gattling with a turret_count of 4 gives false here and uses the single auxiliary and barrel
// slots instead of the indexed ones.
bool indexed_turrets(const ObjectType& type) {
  return is_vehicle(type) && !type.projected.is_gattling && type.projected.turret_count > 0;
}

std::uint32_t at_least_one(std::uint32_t frames) { return std::max<std::uint32_t>(frames, 1); }

// A part without an HVA counts as one still frame, the same as no part at all.
std::uint32_t hva_frames(const voxel_asset_catalog::VoxelPart* part) {
  if (part == nullptr || !part->hva) return 1;
  return at_least_one(part->hva->frame_count);
}

// The pointer refers into the optional, so the model that holds it must outlive the use.
const voxel_asset_catalog::VoxelPart* present(const std::optional<voxel_asset_catalog::VoxelPart>& part) {
  return part ? &*part : nullptr;
}

}  // namespace

BuildingVoxelNames building_voxel_pair_names(std::string_view turret_name,
                                             const std::optional<std::string>& barrel_name) {
  std::string turret = util::ascii::uppercase(turret_name);
  if (turret.size() >= 4) {
    // The search starts at byte 4, so "TURRET" has no match, while "abcdturx" pairs "ABCDTURX"
    // with "ABCDBARL" and loses the text after "TUR".
    const std::size_t at = turret.find("TUR", 4);
    if (at != std::string::npos) {
      // The barrel name has to be built before the turret string is moved into the result.
      std::string barrel = turret.substr(0, at) + "BARL";
      return {std::move(turret), std::move(barrel)};
    }
  }
  if (barrel_name) return {std::nullopt, util::ascii::uppercase(*barrel_name)};
  return {std::nullopt, std::move(turret)};
}

std::string voxel_image_id(std::string_view name, const ruleset::RuleSet* rules) {
  // The rule set carries neither of the two switches that would resolve the
  // art first, so a known type's image name stands.
  std::string_view id = name;
  if (const ObjectType* type = known(name, rules)) {
    const std::optional<std::string>& load = type->voxel_image_load();
    id = load ? std::string_view(*load) : std::string_view(type->image);
  }
  return util::ascii::uppercase(util::ascii::trim(id));
}

LayerList seed_layers_for(const assets::asset_manager::AssetStore& store, std::string_view name,
                          const ruleset::RuleSet* rules) {
  const auto model = voxel_asset_catalog::load_voxel_model(store, name, rules);
  if (!model) return {};
  // Only parts that were loaded give a layer. A vehicle with two indexed guns, the second without
  // a barrel, gives Body 0, Turret 0, Barrel 0, Turret 1.
  LayerList layers;
  const ObjectType* type = known(name, rules);
  if (type != nullptr && type->category == ObjectCategory::Building) {
    if (model->auxiliary) layers.emplace_back(VxlLayer::Turret, 0);
    if (model->barrel) layers.emplace_back(VxlLayer::Barrel, 0);
    return layers;
  }
  // A gattling with a turret_count also enters here, but takes the branch with the single turret
  // and barrel slots.
  if (type != nullptr && is_vehicle(*type) && (type->combat.turret || type->projected.turret_count > 0)) {
    if (model->main) layers.emplace_back(VxlLayer::Body, 0);
    if (!type->projected.is_gattling && type->projected.turret_count > 0) {
      for (std::size_t i = 0; i < model->indexed.size(); ++i) {
        // The gun's own position is kept even when earlier guns are empty, because
        // detect_hva_frame_count uses it to index the same list.
        const auto index = static_cast<std::int32_t>(i);
        if (model->indexed[i].first) layers.emplace_back(VxlLayer::Turret, index);
        if (model->indexed[i].second) layers.emplace_back(VxlLayer::Barrel, index);
      }
    } else {
      if (model->auxiliary) layers.emplace_back(VxlLayer::Turret, 0);
      if (model->barrel) layers.emplace_back(VxlLayer::Barrel, 0);
    }
    return layers;
  }
  if (model->main) layers.emplace_back(VxlLayer::Composite, 0);
  return layers;
}

bool object_draws_turret_parts(const ObjectType* type, std::int32_t turret_index) {
  if (type == nullptr || !is_vehicle(*type)) return false;
  // With turret_count 2 and no turret flag, index 0 gives true and index -1 gives false.
  return type->combat.turret || (turret_index != -1 && type->projected.turret_count > 0);
}

bool draws_turret_parts(std::string_view name, const ruleset::RuleSet* rules, std::int32_t turret_index) {
  return object_draws_turret_parts(known(name, rules), turret_index);
}

std::int32_t object_indexed_turret_count(const ObjectType* type) {
  if (type == nullptr || !is_vehicle(*type) || type->projected.is_gattling) return 0;
  return std::max(type->projected.turret_count, 0);
}

std::int32_t indexed_turret_count(std::string_view name, const ruleset::RuleSet& rules) {
  return object_indexed_turret_count(rules.object(name));
}

// The index is passed through without clamping, so a caller must still check it against the number
// of guns.
std::int32_t object_voxel_turret_index(const ObjectType* type, std::int32_t turret_index) {
  return type != nullptr && indexed_turrets(*type) ? turret_index : 0;
}

std::vector<std::string> unit_atlas_variants(std::string_view name, const ruleset::RuleSet* rules) {
  std::vector<std::string> variants{std::string(name)};
  const ObjectType* type = known(name, rules);
  if (type == nullptr) return variants;
  // rules can be dereferenced from here on, since known only finds a type when a rule set was
  // given. An unloading class that the rule set doesn't know adds no variant.
  const ObjectType* unloads_as = type->unloading_class ? rules->object(*type->unloading_class) : nullptr;
  if (unloads_as != nullptr) variants.push_back(*type->unloading_class);
  if (type->no_spawn_alt()) variants.push_back(std::string(name) + "WO");
  if (rules->onyx_plays) {
    // The comparison is exact, case included, and the first occurrence keeps its place.
    auto add = [&](const std::optional<std::string>& image) {
      if (image && std::ranges::find(variants, *image) == variants.end()) variants.push_back(*image);
    };
    add(type->water_image);
    if (type->building_services.harvester && unloads_as != nullptr) add(unloads_as->water_image);
  }
  return variants;
}

std::uint32_t detect_hva_frame_count(const assets::asset_manager::AssetStore& store, std::string_view name,
                                     VxlLayer layer, std::int32_t index, const ruleset::RuleSet* rules) {
  if (layer == VxlLayer::Shadow) return 1;
  // A known type is answered from its loaded model; an unknown name goes on to the HVA file names
  // built below.
  if (const ObjectType* type = known(name, rules)) {
    const auto model = voxel_asset_catalog::load_voxel_model(store, name, rules);
    if (!model) return 1;
    if (layer == VxlLayer::Composite || layer == VxlLayer::Body) return hva_frames(present(model->main));
    const bool turret = layer == VxlLayer::Turret;
    if (indexed_turrets(*type)) {
      // The sign is tested before the cast, since a negative index would turn into a huge unsigned
      // one.
      if (index < 0 || static_cast<std::size_t>(index) >= model->indexed.size()) return 1;
      const auto& [turret_part, barrel_part] = model->indexed[static_cast<std::size_t>(index)];
      return hva_frames(present(turret ? turret_part : barrel_part));
    }
    return hva_frames(present(turret ? model->auxiliary : model->barrel));
  }
  const std::string image = voxel_image_id(name, rules);
  std::string file;
  if (layer == VxlLayer::Composite || layer == VxlLayer::Body) {
    file = art_data::voxel_asset_names(image).second;
  } else {
    file = image + (layer == VxlLayer::Turret ? "TUR" : "BARL");
    // Index 0 has no number: image "ABC" gives "ABCBARL.HVA" for index 0 and "ABCBARL2.HVA" for
    // index 2.
    if (index != 0) file += std::to_string(index);
    file += ".HVA";
  }
  const auto bytes = store.get_ref(file);
  if (!bytes) return 1;
  const auto hva = assets::hva_file::HvaFile::from_bytes(*bytes);
  return hva ? at_least_one(hva->frame_count) : 1;
}

std::optional<BuildingVoxelNames> building_voxel_names(std::string_view name, const ruleset::RuleSet& rules) {
  const ObjectType* type = rules.object(name);
  if (type == nullptr || type->category != ObjectCategory::Building) return std::nullopt;
  // Either flag is enough. No explicit barrel name is passed on, so the barrel name is derived
  // from the turret name alone.
  if (!type->combat.turret_anim_is_voxel && !type->combat.barrel_anim_is_voxel) return std::nullopt;
  return building_voxel_pair_names(type->combat.turret_anim.value_or(""), std::nullopt);
}

}  // namespace rules::voxel_frame_catalog
