#pragma once

// The table of every sound name a rule set's rules mention, numbered by
// first appearance, and the names that the simulation reports sounds by.
// An id is stamped with its table's generation, so it resolves against that
// table only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/lookup_hasher.h"

namespace rules::ruleset {

// The process-wide serial that numbers rule sets and sound-name tables;
// each call gives a new, greater number (the first is 1).
std::uint64_t next_rule_set_serial();

struct SoundNameId {
  std::uint64_t generation = 0;
  std::uint32_t index = 0;
  friend bool operator==(const SoundNameId&, const SoundNameId&) = default;
};

class SoundNames;

// A sound as the simulation reports it: an id into a table, a name fixed for
// the life of the program, or an owned copy.
class SoundName {
 public:
  struct Constant {
    std::string_view text;
    friend bool operator==(const Constant&, const Constant&) = default;
  };

  static SoundName id(SoundNameId id) { return SoundName(id); }
  static SoundName constant(std::string_view text) { return SoundName(Constant{text}); }
  static SoundName owned(std::string_view text) { return SoundName(std::make_shared<const std::string>(text)); }

  // Constant and owned names give their text; an id gives the name of the
  // table it was taken from, and nothing against another table or none.
  std::optional<std::string_view> resolve(const SoundNames* table) const;
  const SoundNameId* as_id() const { return std::get_if<SoundNameId>(&value_); }
  bool is_owned() const { return std::holds_alternative<std::shared_ptr<const std::string>>(value_); }

 private:
  using Value = std::variant<SoundNameId, Constant, std::shared_ptr<const std::string>>;
  explicit SoundName(Value value) : value_(std::move(value)) {}
  Value value_;
};

class SoundNames {
 public:
  // Each name once, in the order of first appearance; compared exactly.
  template <class Names>
  static SoundNames build(const Names& names) {
    SoundNames table(next_rule_set_serial());
    for (const auto& name : names) {
      if (!table.add(std::string_view(name))) break;
    }
    return table;
  }

  // An id when the table holds the text exactly, else an owned copy.
  SoundName name(std::string_view text) const;
  std::optional<std::string_view> at(std::uint32_t index) const;
  std::uint64_t generation() const { return generation_; }
  std::size_t size() const { return names_.size(); }

 private:
  explicit SoundNames(std::uint64_t generation) : generation_(generation) {}
  // False once the table holds 2^32 names.
  bool add(std::string_view name);

  std::vector<std::unique_ptr<const std::string>> names_;
  util::lookup_hasher::LookupMap<std::string, std::uint32_t> index_;
  std::uint64_t generation_ = 0;
};

}  // namespace rules::ruleset
