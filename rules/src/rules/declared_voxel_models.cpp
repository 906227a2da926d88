/*
 * Turns a model declaration from an art section into a shared, immutable record, or into null when
 * the model cannot be used. The file comes from a cache shared by all callers, then its body, its
 * size and, for vehicles, its turret nodes are checked before the record is built. A vehicle may
 * also get a second model from a sibling file, and a problem with that one does not refuse the
 * main model. The section variant keeps its results per section name, refusals included.
 */
#include "rules/declared_voxel_models.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "rules/art_problems.h"
#include "rules/object_type.h"
#include "rules/voxel_asset_catalog.h"
#include "util/ascii.h"
#include "util/fnv1a.h"
#include "util/log.h"

namespace rules::declared_voxel_models {

namespace {

constexpr std::string_view kTarget = "rules::declared_voxel_models";
constexpr double kVoxelsPerLepton = 0.16572815467691362;
constexpr std::int32_t kMaxTurretNodes = 18;

using assets::model_file::Model;
using Bytes = std::span<const std::uint8_t>;

std::uint64_t fnv1a(Bytes bytes) {
  std::uint64_t hash = util::fnv1a::kOffsetBasis;
  for (std::uint8_t byte : bytes) util::fnv1a::mix(hash, byte);
  return hash;
}

// Sends one problem both to the log and to the art problem list, so the two stay in step.
void refuse(std::string_view section, std::string_view subject, std::string_view problem,
            std::string_view consequence) {
  util::log::warn(kTarget, "[{}] {} {}; {}", section, subject, problem, consequence);
  art_problems::report(section, subject, problem, consequence);
}

// The cached model and hash of a declared file; each file is read and
// reported once.
const ModelFileCache::mapped_type& cached_file(std::string_view section, std::string_view file, ModelFileCache& cache,
                                               const assets::asset_manager::AssetStore& store) {
  // Upper-casing lets spellings that differ only in case share one entry. The section named in a
  // report is the one that asked first.
  const std::string key = util::ascii::uppercase(file);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  ModelFileCache::mapped_type entry;
  const std::string subject = fmt::format("Model={}", file);
  if (const auto bytes = store.get_ref(file); !bytes) {
    util::log::warn(kTarget, "[{}] {} is not found; it draws nothing", section, subject);
    art_problems::report(section, subject, "the file is not found", "it draws nothing");
  } else if (auto model = Model::from_glb(*bytes); !model) {
    refuse(section, subject, fmt::format("cannot be read ({})", model.error().message()), "it draws nothing");
  } else {
    entry.emplace(std::move(*model), fnv1a(*bytes));
  }
  // A failed read is stored as an empty entry, which is what stops a second report. The returned
  // reference stays valid while other files are added, because a map does not move its nodes.
  return cache.emplace(key, std::move(entry)).first->second;
}

// A whole voxel count: rounded half away from zero, kept to 1 to 255.
std::uint8_t voxel_count(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 1.0, 255.0)); }

// The file name with "WO" before its extension, or after it without one.
std::string spawn_alternate_name(std::string_view file) {
  // The last dot counts: "a.b.glb" becomes "a.bWO.glb".
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::string(file) + "WO";
  return std::string(file.substr(0, dot)) + "WO" + std::string(file.substr(dot));
}

// Gattling types are left out, so their turret count does not demand turret nodes from the model.
bool multi_turret_vehicle(const object_type::ObjectType& type) {
  return type.combat.turret && type.projected.turret_count > 0 && !type.projected.is_gattling;
}

}  // namespace

std::shared_ptr<const DeclaredModel> admit_declared_model(const object_type::ObjectType* type, std::string_view section,
                                                          const art_data::ModelDecl& declaration, ModelFileCache& cache,
                                                          const assets::asset_manager::AssetStore& store) {
  const auto& file = cached_file(section, declaration.file, cache, store);
  if (!file) return nullptr;
  const std::shared_ptr<const Model>& model = file->first;
  const std::string subject = fmt::format("Model={}", declaration.file);
  constexpr std::string_view kNoBody = "has no body node with a forward length";
  const auto bounds = model->body_bounds();
  if (!bounds) {
    refuse(section, subject, kNoBody, "it draws nothing");
    return nullptr;
  }
  TiltHalfSizes tilt;
  // Declared voxel counts are used as they stand, so the body's proportions are not checked on
  // this path; a body must still exist.
  if (declaration.voxels) {
    tilt = voxel_asset_catalog::tilt_half_sizes_of((*declaration.voxels)[0], (*declaration.voxels)[1]);
  } else {
    const double forward = static_cast<double>(bounds->max[2]) - static_cast<double>(bounds->min[2]);
    const double side = static_cast<double>(bounds->max[0]) - static_cast<double>(bounds->min[0]);
    // The forward length is a divisor below, so zero, negative and non-finite lengths have to be
    // refused first.
    if (!std::isfinite(forward) || !(forward > 0) || !std::isfinite(side)) {
      refuse(section, subject, kNoBody, "it draws nothing");
      return nullptr;
    }
    const double size = declaration.size;
    const std::uint8_t x = voxel_count(size * kVoxelsPerLepton);
    // The width keeps the body's proportions. For a size of 256, a body 4 long and 2 wide gives
    // 256 x 0.1657 = 42.4, so x is 42, and half of that, 21.2, so y is 21. A width of 0 still
    // counts as 1 voxel.
    const std::uint8_t y = voxel_count(side / forward * size * kVoxelsPerLepton);
    tilt = voxel_asset_catalog::tilt_half_sizes_of(x, y);
  }
  std::shared_ptr<const DeclaredModel> alternate;
  if (type != nullptr && type->category == object_type::ObjectCategory::Vehicle) {
    if (multi_turret_vehicle(*type)) {
      // Nodes are checked from 0 up to the turret count, at most 18. With a count of 20, nodes 0
      // to 17 must exist; a single gap refuses the whole model.
      const std::int32_t n = std::min(type->projected.turret_count, kMaxTurretNodes);
      for (std::int32_t i = 0; i < n; ++i) {
        if (model->part(assets::model_file::ModelPart::turret(static_cast<std::uint32_t>(i)))) continue;
        refuse(section, subject,
               fmt::format("has no turret{} node for TurretCount={}", i, type->projected.turret_count),
               "it draws nothing");
        return nullptr;
      }
    }
    if (type->no_spawn_alt_model()) {
      const std::string name = spawn_alternate_name(declaration.file);
      // A missing alternate file is passed over without a report. The file is read directly and
      // not through the cache, so each admission of such a type reads it again.
      if (const auto bytes = store.get_ref(name)) {
        auto read = Model::from_glb(*bytes);
        if (!read) {
          refuse(section, name, fmt::format("cannot be read ({})", read.error().message()), "the main model draws");
        } else if (!(*read)->body_bounds()) {
          refuse(section, name, "has no body node", "the main model draws");
        } else {
          // The alternate carries the main file's name, size and tilt, but its own model and hash.
          // Its own alternate stays empty, so the chain is one step deep.
          alternate = std::make_shared<const DeclaredModel>(DeclaredModel{std::string(section),
                                                                          declaration.file,
                                                                          declaration.size,
                                                                          declaration.voxels,
                                                                          std::move(*read),
                                                                          tilt,
                                                                          fnv1a(*bytes),
                                                                          {}});
        }
      }
    }
  }
  return std::make_shared<const DeclaredModel>(DeclaredModel{std::string(section), declaration.file, declaration.size,
                                                             declaration.voxels, model, tilt, file->second,
                                                             std::move(alternate)});
}

std::shared_ptr<const DeclaredModel> admit_section_model(std::string_view section,
                                                         const art_data::ModelDecl& declaration,
                                                         SectionModels& sections, ModelFileCache& cache,
                                                         const assets::asset_manager::AssetStore& store) {
  // Only the exact section name is compared, so a later call with another declaration for the same
  // section gets the first result.
  if (const auto it = sections.find(section); it != sections.end()) return it->second;
  // Without a type, the turret check and the alternate model are skipped.
  auto admitted = admit_declared_model(nullptr, section, declaration, cache, store);
  // Null is stored too, so a refused section is not tried again.
  sections.emplace(std::string(section), admitted);
  return admitted;
}

std::pair<std::string, std::string> model_identity(const DeclaredModel& model) {
  // Size and content hash are both part of the identity, so an edited file or a changed size gives
  // a new one. Size 256 with hash 0x1f gives "256:000000000000001f".
  return {"MODEL:" + util::ascii::uppercase(model.name), fmt::format("{}:{:016x}", model.size, model.hash)};
}

}  // namespace rules::declared_voxel_models
