/*
 * Splits a file name at its last dot: "a.b.mix" gives stem "a.b" and extension "mix", while ".mix"
 * and ".." have no extension and are their own stems.
 */
#include "assets/asset_manager/text_rules.h"

namespace assets::asset_manager::text_rules {

std::optional<std::string_view> extension_of(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || file_name == "..") return std::nullopt;
  // A trailing dot gives an empty extension, not none.
  return file_name.substr(dot + 1);
}

std::string_view stem_of(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || file_name == "..") return file_name;
  return file_name.substr(0, dot);
}

}  // namespace assets::asset_manager::text_rules
