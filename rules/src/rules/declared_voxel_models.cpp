#include "rules/declared_voxel_models.h"

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::declared_voxel_models {

std::shared_ptr<const DeclaredModel> admit_declared_model(const object_type::ObjectType*, std::string_view,
                                                          const art_data::ModelDecl&, ModelFileCache&,
                                                          const assets::asset_manager::AssetStore&) {
  util::invariant_failed("admit_declared_model is not built yet");
}

std::shared_ptr<const DeclaredModel> admit_section_model(std::string_view, const art_data::ModelDecl&, SectionModels&,
                                                         ModelFileCache&, const assets::asset_manager::AssetStore&) {
  util::invariant_failed("admit_section_model is not built yet");
}

std::pair<std::string, std::string> model_identity(const DeclaredModel& model) {
  return {"MODEL:" + util::ascii::uppercase(model.name), fmt::format("{}:{:016x}", model.size, model.hash)};
}

}  // namespace rules::declared_voxel_models
