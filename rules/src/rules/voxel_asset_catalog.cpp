/*
 * Works out which voxel model each object type, voxel animation and projectile draws, either a
 * model declared in the art data or VXL and HVA libraries from the asset store. Binding admits the
 * declared models first, drops the library requests that they make needless, reads each remaining
 * library once, resolves the model plan against what was found and assembles parts that share the
 * parsed files. It also notes which game folder files change the outcome compared with their
 * retail copies. The finished catalogue then serves lookups by category and name, and gives
 * identities and a hash for state comparison.
 */
#include "rules/voxel_asset_catalog.h"

#include <algorithm>

#include "assets/asset_manager/asset_store.h"
#include "rules/art_data/image_names.h"
#include "rules/retail_sources/folder_files.h"
#include "rules/retail_sources/shipped_inis.h"
#include "rules/ruleset/rule_set.h"
#include "rules/voxel_frame_catalog.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::voxel_asset_catalog {

namespace {

using assets::hva_file::HvaFile;
using assets::vxl_file::VxlFile;
using util::native_x87::NativeF32Bits;
using Bytes = std::span<const std::uint8_t>;

// n / 2 as a single; exact for every n below 2^24.
NativeF32Bits half_of(std::uint32_t n) {
  // Halving lowers the exponent field by one, which zero does not have: its bits would wrap
  // around. For 3 the bits 0x40400000 become 0x3FC00000, which is 1.5.
  if (n == 0) return NativeF32Bits{};
  return NativeF32Bits::from_bits(util::native_x87::X87Chop53::store_positive_u32_as_f32_bits(n) - (1u << 23));
}

// Bytes that do not parse and a VXL without limbs both give nothing, so the two compare equal.
std::optional<TiltHalfSizes> tilt_of(Bytes bytes) {
  const auto vxl = VxlFile::from_bytes(bytes);
  if (!vxl) return std::nullopt;
  return voxel_tilt_half_sizes(*vxl);
}

bool parses(Bytes bytes, voxel_model_plan::LibraryKind kind) {
  if (kind == voxel_model_plan::LibraryKind::Vxl) return VxlFile::from_bytes(bytes).has_value();
  return HvaFile::from_bytes(bytes).has_value();
}

}  // namespace

// The axes swap: the first half size comes from y and the second from x, so x = 10 and y = 7 give
// 4.0 and 5.0. Widening before the addition keeps y = 255 from wrapping, and it gives 128.0.
TiltHalfSizes tilt_half_sizes_of(std::uint8_t x, std::uint8_t y) {
  // y / 2 + 0.5 is (y + 1) / 2.
  return TiltHalfSizes{half_of(std::uint32_t{y} + 1), half_of(x)};
}

// The first limb alone decides the tilt; the sizes of further limbs are ignored.
std::optional<TiltHalfSizes> voxel_tilt_half_sizes(const VxlFile& vxl) {
  if (vxl.limbs.empty()) return std::nullopt;
  const assets::vxl_file::VxlLimb& limb = vxl.limbs.front();
  return tilt_half_sizes_of(limb.size_x, limb.size_y);
}

// The VXL is mandatory: if it is absent or does not parse, there is no part. An HVA that is absent
// or does not parse is tolerated unless `hva_required` is set, and `hva_name` is filled only
// together with `hva`.
std::optional<VoxelPart> VoxelPart::load(const assets::asset_manager::AssetStore& store, std::string_view name,
                                         bool hva_required) {
  const auto [vxl_file, hva_file] = art_data::voxel_asset_names(name);
  const auto vxl_bytes = store.get_ref(vxl_file);
  if (!vxl_bytes) return std::nullopt;
  auto vxl = VxlFile::from_bytes(*vxl_bytes);
  if (!vxl) return std::nullopt;
  VoxelPart part;
  part.vxl_name = art_data::upper_name(name);
  part.vxl = std::make_shared<const VxlFile>(std::move(*vxl));
  if (const auto hva_bytes = store.get_ref(hva_file)) {
    if (auto hva = HvaFile::from_bytes(*hva_bytes)) {
      part.hva = std::make_shared<const HvaFile>(std::move(*hva));
      part.hva_name = part.vxl_name;
    }
  }
  if (!part.hva && hva_required) return std::nullopt;
  return part;
}

// The views point into this part's own strings, so they must not outlive it.
std::pair<std::string_view, std::optional<std::string_view>> VoxelPart::identity() const {
  return {vxl_name, hva_name ? std::optional<std::string_view>(*hva_name) : std::nullopt};
}

// An index past the end and an empty gun position both read as null. The pointers reach into
// `indexed` and dangle once that vector changes or the model goes away.
std::pair<const VoxelPart*, const VoxelPart*> LoadedVoxelModel::indexed_parts(std::size_t index) const {
  if (index >= indexed.size()) return {nullptr, nullptr};
  const auto& [turret, barrel] = indexed[index];
  return {turret ? &*turret : nullptr, barrel ? &*barrel : nullptr};
}

// Reads one library and compares it with its retail copy. `present` and `file` are separate facts:
// a file that exists but does not parse gives present with `file` still at its first alternative,
// index 0, which callers test as "not parsed".
LibraryRead read_library(const assets::asset_manager::AssetStore& store, retail_sources::FolderFiles& folder,
                         const voxel_model_plan::LibraryRequest& request) {
  const bool is_vxl = request.kind == voxel_model_plan::LibraryKind::Vxl;
  const std::string name = request.image + (is_vxl ? ".VXL" : ".HVA");
  LibraryRead read;
  const auto resolved = store.resolve_ref(name);
  if (!resolved) return read;
  read.present = true;
  if (is_vxl) {
    if (auto vxl = VxlFile::from_bytes(resolved->bytes)) read.file = std::make_shared<const VxlFile>(std::move(*vxl));
  } else if (auto hva = HvaFile::from_bytes(resolved->bytes)) {
    read.file = std::make_shared<const HvaFile>(std::move(*hva));
  }
  // A file from a shipped source gets no `source` and no difference flags, so it cannot become an
  // input file of the catalogue.
  if (retail_sources::shipped_source(resolved->source)) return read;
  read.source = retail_sources::game_folder_file(resolved->source);
  const bool used_parses = read.file.index() != 0;
  const auto retail = folder.retail_copy(name);
  // This compares parse outcomes, not bytes: a folder file that parses where the retail one does
  // too does not differ here, even with other contents. Having no retail copy counts as a
  // difference.
  read.differs = !retail || parses(*retail, request.kind) != used_parses;
  // Kept apart from `differs` because the binding counts a tilt difference only for libraries used
  // as a main body.
  if (is_vxl) read.tilt_differs = tilt_of(resolved->bytes) != (retail ? tilt_of(*retail) : std::nullopt);
  return read;
}

// Assembles a part from already read libraries. The body must resolve, be in the lookup and hold a
// parsed VXL, otherwise there is no part; any failure on the HVA side just leaves the part without
// motion. The parsed files are shared with the lookup, not parsed again.
std::optional<VoxelPart> part(std::uint32_t vxl, std::uint32_t hva, const voxel_plan_resolution::ResolvedPlan& resolved,
                              const LibraryLookup& lookup) {
  const voxel_model_plan::Allocation* body = resolved.library(vxl);
  if (body == nullptr) return std::nullopt;
  const auto found = lookup.find(body->request);
  if (found == lookup.end()) return std::nullopt;
  const auto* parsed = std::get_if<std::shared_ptr<const VxlFile>>(&found->second.file);
  if (parsed == nullptr) return std::nullopt;
  VoxelPart result;
  result.vxl_name = body->request.image;
  result.vxl = *parsed;
  if (const voxel_model_plan::Allocation* motion = resolved.library(hva)) {
    const auto entry = lookup.find(motion->request);
    if (entry != lookup.end()) {
      if (const auto* animation = std::get_if<std::shared_ptr<const HvaFile>>(&entry->second.file)) {
        result.hva = *animation;
        result.hva_name = motion->request.image;
      }
    }
  }
  return result;
}

LoadedVoxelModel model(const object_image::ModelSlots& slots, const voxel_plan_resolution::ResolvedPlan& resolved,
                       const LibraryLookup& lookup) {
  LoadedVoxelModel result;
  auto of = [&](const object_image::ModelPair& pair) { return part(pair.vxl, pair.hva, resolved, lookup); };
  result.main = of(slots.main);
  result.auxiliary = of(slots.auxiliary);
  result.barrel = of(slots.barrel);
  // A gun whose two parts are both absent still takes a position, so the index in `indexed` stays
  // the gun's slot index.
  for (const object_image::ModelGunSlots& gun : slots.indexed)
    result.indexed.emplace_back(of(gun.turret), of(gun.barrel));
  return result;
}

namespace {

using declared_voxel_models::DeclaredModel;
using object_type::ObjectCategory;
using object_type::ObjectType;
using DeclaredPtr = std::shared_ptr<const DeclaredModel>;

// The art section of `name` (trimmed; `fallback` when blank), else of
// `fallback`, when it declares a model.
std::optional<std::pair<std::string_view, const art_data::ModelDecl*>> declared_model_section(
    const art_data::ArtRegistry& art, std::string_view name, std::string_view fallback) {
  // The fallback is tried when the name has no art entry at all. An entry that exists but declares
  // no model ends the search, so the fallback's model is not used in its place.
  std::string_view trimmed = util::ascii::trim(name);
  if (trimmed.empty()) trimmed = fallback;
  auto entry = art.declared_entry(trimmed);
  if (!entry) entry = art.declared_entry(fallback);
  if (!entry || entry->second == nullptr || !entry->second->model) return std::nullopt;
  return std::pair{entry->first, &*entry->second->model};
}

// What the declared-model admission of a binding gives.
struct Declarations {
  std::map<CategoryName, DeclaredPtr> replaced;  // object types drawn by a declared model
  std::map<std::string, DeclaredPtr> building_models;
  std::map<std::string, DeclaredPtr> projectile_models;
  std::map<std::uint32_t, declared_voxel_models::DebrisModel> debris_models;
  std::set<std::string> noted_files;
};

CategoryName key_of(const ObjectType& type) { return {type.category, util::ascii::uppercase(type.id)}; }

const object_image::ModelSlots& slots_of(const ObjectType& type) { return type.bound.image_state.model_slots; }

// The first set flag wins in the order body, turret, barrel. With no flag set this would still
// return the barrel, so the caller checks first that at least one is set.
const object_image::ModelPair& selected_slot(const object_image::ModelSlots& slots, const std::array<bool, 3>& flags) {
  if (flags[0]) return slots.main;
  if (flags[1]) return slots.auxiliary;
  return slots.barrel;
}

// Buildings and object types are admitted before the voxel animations because an animation that
// shares a type's model looks it up in the two maps they fill. The file cache spans all passes.
Declarations admit_declarations(const ruleset::RuleSet& rules, const assets::asset_manager::AssetStore& store,
                                retail_sources::FolderFiles& folder) {
  Declarations out;
  declared_voxel_models::ModelFileCache cache;
  declared_voxel_models::SectionModels sections;
  const art_data::ArtRegistry& art = rules.art();
  const std::vector<ObjectType>& objects = rules.all_objects();
  for (const ObjectType& type : objects) {
    if (type.category != ObjectCategory::Building) continue;
    if (!type.combat.turret_anim_is_voxel && !type.combat.barrel_anim_is_voxel) continue;
    const std::string turret(util::ascii::trim(type.combat.turret_anim.value_or("")));
    std::optional<std::pair<std::string_view, const art_data::ModelDecl*>> declared;
    if (!turret.empty()) {
      auto entry = art.declared_entry(turret);
      if (entry && entry->second != nullptr && entry->second->model)
        declared = std::pair{entry->first, &*entry->second->model};
    }
    // The building's own image section is a second choice, used when the turret name gave no
    // declared model, the barrel is a voxel and no turret VXL name can be formed.
    if (!declared && type.combat.barrel_anim_is_voxel &&
        !voxel_frame_catalog::building_voxel_pair_names(turret, std::nullopt).first) {
      declared = declared_model_section(art, type.image, type.id);
    }
    // The entry is stored even when admission returns null. Its presence alone keeps the building
    // off its library models during the binding.
    if (declared) {
      out.building_models[util::ascii::uppercase(type.id)] =
          declared_voxel_models::admit_section_model(declared->first, *declared->second, sections, cache, store);
    }
  }
  for (const ObjectType& type : objects) {
    const std::optional<std::string>& load = type.voxel_image_load();
    if (!load) continue;
    const auto declared = declared_model_section(art, *load, type.id);
    if (!declared) continue;
    DeclaredPtr admitted =
        declared_voxel_models::admit_declared_model(&type, declared->first, *declared->second, cache, store);
    if (admitted) {
      // The model file counts as an input when its tilt differs from the
      // retail VXL's it stands in for.
      const auto retail = folder.retail_copy(art_data::upper_name(*load) + ".VXL");
      const std::optional<TiltHalfSizes> retail_tilt = retail ? tilt_of(*retail) : std::nullopt;
      // An absent or unreadable retail VXL gives an empty tilt, which differs from any admitted
      // one, so the model file is noted then as well.
      if (retail_tilt != std::optional<TiltHalfSizes>(admitted->tilt_half_sizes)) {
        const auto resolved = store.resolve_ref(admitted->file);
        // A file the store cannot resolve is noted under its declared name, one from the game
        // folder under its folder name, and a shipped one not at all.
        if (!resolved) {
          out.noted_files.insert(admitted->file);
        } else if (!retail_sources::shipped_source(resolved->source)) {
          out.noted_files.insert(retail_sources::game_folder_file(resolved->source));
        }
      }
    }
    // A null result is recorded too: the type still counts as replaced, so it ends up without a
    // model instead of going back to its libraries.
    out.replaced[key_of(type)] = std::move(admitted);
  }
  const bool any_declared = !out.replaced.empty() || !out.building_models.empty();
  for (std::uint32_t i = 0; i < rules.voxel_anim_types.size(); ++i) {
    const voxel_anim_type::VoxelAnimType& anim = rules.voxel_anim_types[i];
    const auto own = declared_model_section(art, anim.image, anim.name);
    const object_image::ModelPair& pair = anim.model_slots.main;
    const std::array<bool, 3>& flags = anim.share_flags;
    const bool shares = flags[0] || flags[1] || flags[2];
    const ObjectType* match = nullptr;
    // The search for the type whose slot the animation shares is skipped when no declared model
    // could come of it. A default pair is left out because it would match types whose slot is
    // equally unset.
    if (shares && (own || any_declared) && pair != object_image::ModelPair{} && !objects.empty()) {
      for (const ObjectCategory category :
           {ObjectCategory::Infantry, ObjectCategory::Vehicle, ObjectCategory::Aircraft, ObjectCategory::Building}) {
        // Category order comes before object order: an infantry type later in the list wins over a
        // vehicle earlier in it.
        for (const ObjectType& type : objects) {
          if (type.category == category && selected_slot(slots_of(type), flags) == pair) {
            match = &type;
            break;
          }
        }
        if (match != nullptr) break;
      }
    }
    if (match != nullptr) {
      const std::string name = util::ascii::uppercase(match->id);
      // A building's turret and barrel come from its building model, where the turret is part 0
      // and the barrel part 2. Everything else uses the replaced type's model with 0 for body, 1
      // for turret and 2 for barrel. If the matched type has no entry, the animation keeps its
      // library part, even when it has a declared section of its own.
      if (match->category != ObjectCategory::Building || flags[0]) {
        if (const auto it = out.replaced.find(key_of(*match)); it != out.replaced.end())
          out.debris_models[i] = {flags[0] ? 0 : flags[1] ? 1 : 2, it->second};
      } else if (const auto it = out.building_models.find(name); it != out.building_models.end()) {
        out.debris_models[i] = {flags[1] ? 0 : 2, it->second};
      }
    } else if (own) {
      // Part -1 marks the animation's own model, as opposed to a part borrowed from an object
      // type.
      out.debris_models[i] = {
          -1, declared_voxel_models::admit_section_model(own->first, *own->second, sections, cache, store)};
    }
  }
  for (const projectile_type::ProjectileType& projectile : rules.projectiles) {
    const auto load = projectile.voxel_image_load();
    if (!load) continue;
    if (const auto declared = declared_model_section(art, *load, projectile.name)) {
      out.projectile_models[util::ascii::uppercase(projectile.name)] =
          declared_voxel_models::admit_section_model(declared->first, *declared->second, sections, cache, store);
    }
  }
  return out;
}

// The requests that only the slots of replaced types reach.
std::set<voxel_model_plan::LibraryRequest> excluded_requests(const ruleset::RuleSet& rules, const Declarations& d) {
  // With nothing replaced, no request can be excluded, so the walk over all types is skipped.
  if (d.replaced.empty() && d.building_models.empty() && d.debris_models.empty()) return {};
  std::vector<std::uint32_t> replaced;
  std::vector<std::uint32_t> others;
  for (const ObjectType& type : rules.all_objects()) {
    const bool gone =
        d.replaced.contains(key_of(type)) ||
        (type.category == ObjectCategory::Building && d.building_models.contains(util::ascii::uppercase(type.id)));
    voxel_plan_resolution::gather_references(slots_of(type), gone ? replaced : others);
  }
  for (std::uint32_t i = 0; i < rules.voxel_anim_types.size(); ++i) {
    voxel_plan_resolution::gather_references(rules.voxel_anim_types[i].model_slots.main,
                                             d.debris_models.contains(i) ? replaced : others);
  }
  // A library is excluded when no remaining user needs it. If a replaced tank and an ordinary one
  // both refer to the same VXL, the second pass erases it from the set and it is still read.
  std::set<voxel_model_plan::LibraryRequest> only = voxel_plan_resolution::slot_requests(rules.model_plan, replaced);
  for (const voxel_model_plan::LibraryRequest& needed : voxel_plan_resolution::slot_requests(rules.model_plan, others))
    only.erase(needed);
  return only;
}

}  // namespace

// The order matters: exclusions need the admitted declarations, resolving needs the facts of every
// library read, and parts need both the resolved plan and the lookup. The declarations stay
// mutable because their maps are moved into the catalogue at the end.
VoxelAssetCatalog VoxelAssetCatalog::bind(const ruleset::RuleSet& rules,
                                          const assets::asset_manager::AssetStore& store) {
  retail_sources::FolderFiles folder(store);
  Declarations declared = admit_declarations(rules, store, folder);
  const std::set<voxel_model_plan::LibraryRequest> excluded = excluded_requests(rules, declared);

  const voxel_model_plan::VoxelModelPlan& plan = rules.model_plan;
  LibraryLookup lookup;
  voxel_plan_resolution::FileLookup facts;
  // The set removes repeated requests, so each library is read and parsed once.
  const std::vector<voxel_model_plan::LibraryRequest> listed = voxel_model_plan::VoxelModelPlan::requests(plan);
  for (const voxel_model_plan::LibraryRequest& request :
       std::set<voxel_model_plan::LibraryRequest>(listed.begin(), listed.end())) {
    // An excluded library has no lookup entry, so it yields no part and its file cannot count as
    // an input.
    if (excluded.contains(request)) continue;
    LibraryRead read = read_library(store, folder, request);
    // The facts are taken before `read` is moved away. A file that exists but does not parse is
    // recorded as {true, false}.
    facts[request] = {read.present, read.file.index() != 0};
    lookup.emplace(request, std::move(read));
  }
  const voxel_plan_resolution::ResolvedPlan resolved = voxel_plan_resolution::resolve(plan, facts);

  VoxelAssetCatalog catalog;
  const std::vector<ObjectType>& objects = rules.all_objects();
  for (const ObjectType& type : objects) {
    CategoryName key = key_of(type);
    LoadedVoxelModel loaded;
    // There are three outcomes: a replaced type gets its declared model, which may be null; a
    // building with a building model keeps an empty entry here; anything else is built from
    // libraries.
    if (const auto it = declared.replaced.find(key); it != declared.replaced.end()) {
      loaded.declared_model = it->second;
    } else if (type.category != ObjectCategory::Building || !declared.building_models.contains(key.second)) {
      loaded = voxel_asset_catalog::model(slots_of(type), resolved, lookup);
    }
    catalog.models.insert_or_assign(std::move(key), std::move(loaded));
  }
  std::set<voxel_model_plan::LibraryRequest> main_requests;
  for (const ObjectType& type : objects) {
    const auto it = catalog.models.find(key_of(type));
    // The loop above stored an entry for each of these keys, so a failed lookup means the two
    // loops no longer agree.
    if (it == catalog.models.end()) util::invariant_failed("no entry found for key");
    const LoadedVoxelModel& loaded = it->second;
    // One flag per object type, in the order of `all_objects`.
    catalog.has_model.push_back(loaded.main.has_value() || loaded.declared_model != nullptr);
    if (loaded.declared_model) {
      // The key is the upper-case id without its category. When types of different categories
      // share an id, the last one in object order that has a model decides the tilt.
      catalog.tilt_half_sizes.insert_or_assign(it->first.second, loaded.declared_model->tilt_half_sizes);
    } else if (loaded.main) {
      catalog.tilt_half_sizes.insert_or_assign(it->first.second, voxel_tilt_half_sizes(*loaded.main->vxl));
    }
    // Replaced types are included as well; what counts is that some type's main slot resolves to
    // this library.
    if (const voxel_model_plan::Allocation* body = resolved.library(slots_of(type).main.vxl))
      main_requests.insert(body->request);
  }
  for (std::uint32_t i = 0; i < rules.voxel_anim_types.size(); ++i) {
    const object_image::ModelPair& pair = rules.voxel_anim_types[i].model_slots.main;
    // Animations with a declared entry get an empty part instead of being skipped, which keeps
    // `anim_parts` aligned with `voxel_anim_types`.
    catalog.anim_parts.push_back(declared.debris_models.contains(i) ? std::nullopt
                                                                    : part(pair.vxl, pair.hva, resolved, lookup));
  }
  for (const auto& [request, read] : lookup) {
    // A different parse outcome counts for any library. A different tilt counts only for a main
    // body, as the half sizes above are taken from there: a folder VXL used just as a turret does
    // not become an input through its size.
    if (read.source && (read.differs || (read.tilt_differs && main_requests.contains(request))))
      catalog.input_files.insert(*read.source);
  }
  catalog.input_files.insert(declared.noted_files.begin(), declared.noted_files.end());
  catalog.building_models = std::move(declared.building_models);
  catalog.projectile_models = std::move(declared.projectile_models);
  catalog.debris_models = std::move(declared.debris_models);
  // Map entries can hold null after a failed admission, so having an entry is not enough to say a
  // declared model is in use.
  auto admitted = [](const auto& entry) { return entry.second != nullptr; };
  catalog.uses_declared_models =
      std::ranges::any_of(catalog.models, [](const auto& entry) { return entry.second.declared_model != nullptr; }) ||
      std::ranges::any_of(catalog.building_models, admitted) ||
      std::ranges::any_of(catalog.projectile_models, admitted) ||
      std::ranges::any_of(catalog.debris_models, [](const auto& entry) { return entry.second.model != nullptr; });
  // Set last, because `load_voxel_model` relies on a stored catalogue only when this flag is true.
  catalog.bound = true;
  return catalog;
}

const LoadedVoxelModel* VoxelAssetCatalog::model(object_type::ObjectCategory category, std::string_view name) const {
  // The name is upper-cased as `key_of` does, which makes the lookup independent of ASCII case.
  // The pointer stays valid as long as the entry stays in `models`.
  const auto it = models.find(CategoryName{category, util::ascii::uppercase(name)});
  return it == models.end() ? nullptr : &it->second;
}

namespace {

PartIdentity identity_of(const std::optional<VoxelPart>& part) {
  if (!part) return std::nullopt;
  return std::pair{part->vxl_name, part->hva_name};
}

// A declared model has no HVA name, so its size and hash take that position and a change of
// content changes the identity.
PartIdentity identity_of(const DeclaredModel& declared) {
  auto [name, size_and_hash] = declared_voxel_models::model_identity(declared);
  return std::pair{std::move(name), std::optional<std::string>(std::move(size_and_hash))};
}

}  // namespace

// Absent parts are listed as empty instead of being left out, so a lone turret cannot be mistaken
// for a lone barrel. Declared models are appended after the library parts, and animations are
// labelled by index, such as "VoxelAnim:3".
std::vector<Identity> VoxelAssetCatalog::identities() const {
  std::vector<Identity> result;
  for (const auto& [key, loaded] : models) {
    std::vector<PartIdentity> parts{identity_of(loaded.main), identity_of(loaded.auxiliary),
                                    identity_of(loaded.barrel)};
    for (const auto& [turret, barrel] : loaded.indexed) {
      parts.push_back(identity_of(turret));
      parts.push_back(identity_of(barrel));
    }
    if (loaded.declared_model) parts.push_back(identity_of(*loaded.declared_model));
    if (key.first == ObjectCategory::Building) {
      if (const auto it = building_models.find(key.second); it != building_models.end() && it->second)
        parts.push_back(identity_of(*it->second));
    }
    result.emplace_back(std::string(object_type::name(key.first)) + ":" + key.second, std::move(parts));
  }
  for (std::size_t i = 0; i < anim_parts.size(); ++i) {
    std::vector<PartIdentity> parts{identity_of(anim_parts[i])};
    if (const auto it = debris_models.find(static_cast<std::uint32_t>(i));
        it != debris_models.end() && it->second.model)
      parts.push_back(identity_of(*it->second.model));
    result.emplace_back("VoxelAnim:" + std::to_string(i), std::move(parts));
  }
  return result;
}

// The sequence of writes is part of the hash value: reordering or dropping one changes the result
// for unchanged data. The entry count and the presence flag keep neighbouring entries from running
// together.
void VoxelAssetCatalog::hash(util::state_hasher::StateHasher& hasher) const {
  hasher.write_u64(tilt_half_sizes.size());
  for (const auto& [name, tilt] : tilt_half_sizes) {
    util::state_hasher::hash_value(hasher, name);
    hasher.write_i64(tilt ? 1 : 0);
    if (!tilt) continue;
    hasher.write_u64(2);
    std::array<std::uint8_t, 8> bytes{};
    const std::uint32_t first = tilt->first.bits();
    const std::uint32_t second = tilt->second.bits();
    // The bytes are laid out lowest first by shifting, so the result does not depend on host byte
    // order. 4.0, with bits 0x40800000, is written as 00 00 80 40.
    for (std::size_t b = 0; b < 4; ++b) {
      bytes[b] = static_cast<std::uint8_t>(first >> (8 * b));
      bytes[4 + b] = static_cast<std::uint8_t>(second >> (8 * b));
    }
    hasher.write(bytes);
  }
  util::state_hasher::hash_value(hasher, identities());
}

// A name the rules know is answered by a catalogue alone, and an empty answer there does not fall
// through to loading by file name. Direct loading is for calls without rules or with an unknown
// name, and it fills just the main part.
std::optional<LoadedVoxelModel> load_voxel_model(const assets::asset_manager::AssetStore& store, std::string_view name,
                                                 const ruleset::RuleSet* rules) {
  if (rules != nullptr) {
    if (const auto handle = rules->type_handle(name)) {
      const ObjectType& type = rules->object(*handle);
      if (rules->voxel_assets && rules->voxel_assets->bound) {
        const LoadedVoxelModel* found = rules->voxel_assets->model(type.category, type.id);
        return found != nullptr ? std::optional<LoadedVoxelModel>(*found) : std::nullopt;
      }
      // Without a bound catalogue this binds the whole rule set for one lookup, which is costly
      // when repeated. The result is returned as a copy because the catalogue ends with this
      // block.
      const VoxelAssetCatalog catalog = VoxelAssetCatalog::bind(*rules, store);
      const LoadedVoxelModel* found = catalog.model(type.category, type.id);
      return found != nullptr ? std::optional<LoadedVoxelModel>(*found) : std::nullopt;
    }
  }
  auto part = VoxelPart::load(store, name, false);
  if (!part) return std::nullopt;
  LoadedVoxelModel loaded;
  loaded.main = std::move(part);
  return loaded;
}

}  // namespace rules::voxel_asset_catalog
