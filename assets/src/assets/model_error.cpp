#include "assets/model_error.h"

#include <fmt/format.h>

#include "util/overloaded.h"

namespace assets::model_error {

std::string ModelError::message() const {
  using E = ModelError;
  return std::visit(
      util::overloaded::Overloaded{
          [](const E::NotGlb&) { return std::string("not a binary glTF (.glb) file"); },
          [](const E::Version& e) { return fmt::format("glTF version {} is not 2", e.version); },
          [](const E::Json& e) { return fmt::format("glTF JSON is not readable: {}", e.cause); },
          [](const E::Malformed& e) { return fmt::format("malformed glTF: {}", e.reason); },
          [](const E::Draco&) {
            return std::string("Draco mesh compression (KHR_draco_mesh_compression) is not supported");
          },
          [](const E::Meshopt&) {
            return std::string("meshopt compression (EXT_meshopt_compression) is not supported");
          },
          [](const E::Basisu&) { return std::string("KTX2/Basis textures (KHR_texture_basisu) are not supported"); },
          [](const E::Skins&) { return std::string("skins are not supported"); },
          [](const E::MorphTargets&) { return std::string("morph targets are not supported"); },
          [](const E::RequiredExtension& e) { return fmt::format("required extension {} is not supported", e.name); },
          [](const E::Unsupported& e) { return fmt::format("not supported: {}", e.what); },
          [](const E::TooMany& e) {
            return fmt::format("{}: {} is more than the {} a model may hold", e.what, e.actual, e.limit);
          },
          [](const E::Image& e) { return fmt::format("embedded image: {}", e.error.message()); },
      },
      value);
}

}  // namespace assets::model_error
