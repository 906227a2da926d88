#pragma once

// ModelError: the one error of the binary glTF model reader, from the JSON
// document up to the assembled model.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/picture_file.h"
#include "util/variant_error.h"

namespace assets::model_error {

struct ModelErrorKinds {
  struct NotGlb {};
  struct Version {
    std::string version;
  };
  struct Json {
    std::string cause;  // the JSON reader's own message
  };
  struct Malformed {
    std::string reason;
  };
  struct Draco {};
  struct Meshopt {};
  struct Basisu {};
  struct Skins {};
  struct MorphTargets {};
  struct RequiredExtension {
    std::string name;
  };
  struct Unsupported {
    std::string what;
  };
  struct TooMany {
    std::string what;
    std::uint64_t actual;
    std::uint64_t limit;
  };
  struct Image {
    picture_file::PictureError error;
  };
  using Variant = std::variant<NotGlb, Version, Json, Malformed, Draco, Meshopt, Basisu, Skins, MorphTargets,
                               RequiredExtension, Unsupported, TooMany, Image>;
};

struct ModelError : util::VariantError<ModelErrorKinds> {
  using VariantError::VariantError;

  std::string message() const;
};

inline ModelError malformed(std::string reason) { return ModelError::Malformed{std::move(reason)}; }

}  // namespace assets::model_error
