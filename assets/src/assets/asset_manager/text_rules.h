#pragma once

// Text helpers of the name rules: ASCII case folding, UTF-8 validity, file
// name stems and extensions (a leading dot does not start an extension), and
// Unicode white-space trimming.

#include <optional>
#include <string>
#include <string_view>

namespace assets::asset_manager::text_rules {

bool valid_utf8(std::string_view text);
std::string ascii_lower(std::string_view text);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// The extension of a file name: the text after its last "." unless that dot
// is the name's first byte; none without one.
std::optional<std::string_view> extension_of(std::string_view file_name);
// The file name without its extension and that dot.
std::string_view stem_of(std::string_view file_name);

// Trims Unicode white space (the White_Space property) at both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace assets::asset_manager::text_rules
