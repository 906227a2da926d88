#pragma once

// The rule policy word and its JSON form, {"flags": <u64>}.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace rules::rule_policy {

struct RulePolicy {
  std::uint64_t flags = 0;
  friend bool operator==(const RulePolicy&, const RulePolicy&) = default;
};

std::string to_json(const RulePolicy& policy);
// An object with "flags" (other members skipped) or an array of one element.
util::Result<RulePolicy> from_json(std::string_view text);

}  // namespace rules::rule_policy
