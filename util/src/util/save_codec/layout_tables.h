#pragma once

// Checks an older layout's tables against the current layout description:
// every record they name is described, and every field they list is one of
// that record's fields. A table that fails names a field no reader asks
// for, so its entry would silently never apply.

#include <string>
#include <string_view>
#include <vector>

namespace util::save_codec {

struct PreviousLayout;

// One text per faulty entry, "{table} {record}.{field}" (or
// "{table} {record}" for an undescribed record); empty when all hold.
std::vector<std::string> previous_layout_errors(std::string_view description, const PreviousLayout& previous);

}  // namespace util::save_codec
