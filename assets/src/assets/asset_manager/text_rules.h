#pragma once

// File name stems and extensions of the name rules (a leading dot does not
// start an extension). UTF-8 validity, ASCII case folding and white-space
// trimming come from util::utf8 and util::ascii.

#include <optional>
#include <string_view>

namespace assets::asset_manager::text_rules {

// The extension of a file name: the text after its last "." unless that dot
// is the name's first byte; none without one.
std::optional<std::string_view> extension_of(std::string_view file_name);
// The file name without its extension and that dot.
std::string_view stem_of(std::string_view file_name);

}  // namespace assets::asset_manager::text_rules
