#pragma once

// Helpers shared by the pass driver and the member reads of
// RulesPassProcessor (defined in member_reads.cpp).

#include <string_view>
#include <vector>

namespace rules::native_processing::pass_processor::member_reads {

// The comma-separated names of a value, each trimmed, empty ones dropped.
std::vector<std::string_view> split_commas(std::string_view text);

}  // namespace rules::native_processing::pass_processor::member_reads
