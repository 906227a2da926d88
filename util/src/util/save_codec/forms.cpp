/*
 * Words what a counted reader expected of a record or struct variant, for use in error texts.
 */
#include "util/save_codec/forms.h"

#include <fmt/format.h>

namespace util::save_codec {

std::string expecting_struct(std::string_view name, std::size_t field_count) {
  // Only a count of 1 drops the "s"; 0 gives "0 elements".
  return fmt::format("struct {} with {} element{}", name, field_count, field_count == 1 ? "" : "s");
}

std::string expecting_struct_variant(std::string_view enum_name, std::string_view variant, std::size_t field_count) {
  return fmt::format("struct variant {}::{} with {} element{}", enum_name, variant, field_count,
                     field_count == 1 ? "" : "s");
}

}  // namespace util::save_codec
