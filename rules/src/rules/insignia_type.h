#pragma once

// Insignia types and a type's insignia settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::insignia_type {

// A named insignia: images and frame per rank (rookie, veteran, elite).
struct InsigniaType {
  std::string name;
  std::array<std::vector<std::string>, 3> images{};
  std::array<std::int32_t, 3> frames{};

  static constexpr std::string_view kSavedName = "InsigniaType";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("images", images);
    v.field("frames", frames);
  }
  friend bool operator==(const InsigniaType&, const InsigniaType&) = default;
};
// The image file name of an insignia value: the value and ".shp", cut to 255 bytes.
std::string onyx_insignia_image(std::string_view value);

struct InsigniaTypeCatalog {
  std::vector<InsigniaType> types;

  static constexpr std::string_view kSavedName = "InsigniaTypeCatalog";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
  }
  friend bool operator==(const InsigniaTypeCatalog&, const InsigniaTypeCatalog&) = default;
};

// Per rank (rookie, veteran, elite).
struct OnyxInsignia {
  std::array<std::vector<std::string>, 3> images{};
  std::array<std::int32_t, 3> frames = {-1, -1, -1};
  std::optional<bool> show_enemy;

  // Reads one pass's Onyx keys; image names accumulate over the passes.
  void apply_pass(const ini_parser::IniSection& section);

  static constexpr std::string_view kSavedName = "OnyxInsignia";
  template <class V>
  void fields(V& v) {
    v.field("images", images);
    v.field("frames", frames);
    v.field("show_enemy", show_enemy);
  }
  friend bool operator==(const OnyxInsignia&, const OnyxInsignia&) = default;
};

}  // namespace rules::insignia_type
