/*
 * Numbers distinct names in a table and turns text into a name handle and back; an id pairs the
 * table's generation with an index, while text the table lacks travels as an owned copy that needs
 * no table.
 */
#include "rules/ruleset/sound_names.h"

#include <atomic>

namespace rules::ruleset {

namespace {
std::atomic<std::uint64_t> rule_set_serial{0};
}  // namespace

std::uint64_t next_rule_set_serial() { return rule_set_serial.fetch_add(1, std::memory_order_relaxed) + 1; }

std::optional<std::string_view> SoundName::resolve(const SoundNames* table) const {
  if (const auto* constant = std::get_if<Constant>(&value_)) return constant->text;
  if (const auto* owned = std::get_if<std::shared_ptr<const std::string>>(&value_)) {
    return std::string_view(**owned);
  }
  const SoundNameId& id = std::get<SoundNameId>(value_);
  // Indexes start at 0 in each table, so without the generation test index 3 of one table would
  // quietly read the fourth name of another.
  if (table == nullptr || table->generation() != id.generation) return std::nullopt;
  return table->at(id.index);
}

SoundName SoundNames::name(std::string_view text) const {
  auto found = index_.find(text);
  if (found == index_.end()) return SoundName::owned(text);
  return SoundName::id(SoundNameId{generation_, found->second});
}

std::optional<std::string_view> SoundNames::at(std::uint32_t index) const {
  if (index >= names_.size()) return std::nullopt;
  return std::string_view(*names_[index]);
}

bool SoundNames::add(std::string_view name) {
  if (index_.find(name) != index_.end()) return true;
  // Past this size the cast below would wrap, and name number 2^32 would get index 0 again.
  if (names_.size() > 0xFFFFFFFFull) return false;
  index_.try_emplace(std::string(name), static_cast<std::uint32_t>(names_.size()));
  names_.push_back(std::make_unique<const std::string>(name));
  return true;
}

}  // namespace rules::ruleset
