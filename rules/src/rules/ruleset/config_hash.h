#pragma once

// The rules configuration digest and the file-inputs digest of a finished
// rule set. The configuration digest feeds one StateHasher with a fixed run
// of sections, each opened by a versioned tag; a section that does not apply
// writes nothing, tag included, and every per-type collection is written in
// a sorted key order. Saved games and replays store the digest and compare
// it with that of the rules in force.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "util/error.h"
#include "util/state_hasher.h"

namespace rules::ruleset::config_hash {

using util::state_hasher::StateHasher;

// Where the digest's values go: the hasher, and when `tags` is set, the
// tags in the order they are written (for diagnostics and tests).
struct DigestSink {
  StateHasher hasher;
  std::vector<std::string>* tags = nullptr;

  // The tag form: the length as a u64, then the bytes.
  void tag(std::string_view text);
  // A tag in the string form: the bytes, then 0xFF.
  void string_tag(std::string_view text);
};

// Feeds every section of the configuration digest into `sink`.
void feed_simulation_config(const RuleSet& rules, DigestSink& sink);

// The configuration digest: a fresh hasher, every section, then finish.
std::uint64_t simulation_config_hash(const RuleSet& rules);
// The tags the configuration digest writes, in order.
std::vector<std::string> simulation_config_tags(const RuleSet& rules);

// The digest of the art inputs a network start certifies.
std::uint64_t file_inputs_hash(const RuleSet& rules);
// The game files that feed file_inputs_hash, sorted by bytes, each once.
std::vector<std::string> file_input_folder_files(const RuleSet& rules);

// The building body and slot configuration that close the digest; each
// writes its own tag. Defined with the per-name collectors.
void hash_building_body_config(const RuleSet& rules, StateHasher& h);
void hash_building_slot_config(const RuleSet& rules, StateHasher& h);

// The check of a saved game's stored digest against the digest of the rules
// prepared for it. A stored 0 is compared like any other value, so a save
// without a digest is refused unless the rules hash to 0 as well.
util::Result<> check_saved_rules_hash(std::uint64_t stored, std::uint64_t current);

}  // namespace rules::ruleset::config_hash
