/*
 * Turns names into small numbers and back, using a list of names in id order and an index from
 * upper-cased name to id. push extends both together, so id N is the name at position N. Lookups
 * fold the text as the index keys were folded: "Tank" and "TANK" share an id through intern, and
 * name() returns the spelling stored first.
 */
#include "sim/intern/intern.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <fmt/format.h>

#include "util/native_string.h"
#include "util/panic.h"

namespace sim::intern {

namespace {

std::atomic<std::uint64_t> SERIALS{1};

std::string uppercased(std::string_view name) {
  return util::native_string::with_ascii_uppercase(name, [](std::string_view upper) { return std::string(upper); });
}

}  // namespace

std::string InternedId::display() const { return fmt::format("#{}", value); }
std::string InternedId::debug() const { return fmt::format("InternedId({})", value); }

// Relaxed ordering is enough because only the uniqueness of the number matters; no other data is
// published through the counter.
std::uint64_t next_interner_serial() { return SERIALS.fetch_add(1, std::memory_order_relaxed); }

StringInterner::StringInterner() : serial_(next_interner_serial()) {}

StringInterner::StringInterner(const StringInterner& other)
    : names_(other.names_), types_(other.types_), index_(other.index_), serial_(next_interner_serial()) {}

StringInterner& StringInterner::operator=(const StringInterner& other) {
  // The temporary comes from the copy constructor, which supplies the fresh serial. Being an
  // rvalue, it then selects the move assignment, so this operator does not call itself.
  if (this != &other) *this = StringInterner(other);
  return *this;
}

std::optional<InternedId> StringInterner::get(std::string_view name) const {
  return util::native_string::with_ascii_uppercase(name, [this](std::string_view upper) -> std::optional<InternedId> {
    if (index_->empty()) return std::nullopt;
    const auto found = index_->find(upper);
    if (found == index_->end()) return std::nullopt;
    return found->second;
  });
}

InternedId StringInterner::intern(std::string_view name) {
  if (const auto id = get(name)) return *id;
  return push(std::string(name));
}

InternedId StringInterner::intern_key(InternKey key) {
  if (const InternedId* id = key.id()) return *id;
  return intern(*key.name());
}

InternedId StringInterner::push(std::string name) {
  // The size before appending is the new id: with 3 names stored, the next one gets 3.
  const InternedId id{static_cast<std::uint32_t>(names_->size())};
  // Must run before the name is moved away below. try_emplace leaves an existing key alone:
  // pushing "Tank" and then "TANK" issues 0 and 1, yet get finds 0 for both.
  index_.write().try_emplace(uppercased(name), id);
  names_.write().push_back(std::move(name));
  return id;
}

std::string_view StringInterner::key_name(InternKey key) const {
  if (const std::string_view* text = key.name()) return *text;
  return name(*key.id());
}

std::string_view StringInterner::name(InternedId id) const {
  if (!issued(id)) {
    util::invariant_failed(
        fmt::format("index out of range: the interned id {} is not below the {} names", id.value, names_->size()));
  }
  return (*names_)[id.value];
}

void StringInterner::sync_into(StringInterner& copy) {
  index_.sync_into(copy.index_);
  names_.sync_into(copy.names_);
  types_.sync_into(copy.types_);
  // Unlike a clone, a synced copy takes over the source's serial.
  copy.serial_ = serial_;
}

void StringInterner::fold_names(util::state_hasher::StateHasher& hasher) const {
  for (const std::string& name : *names_) {
    util::native_string::with_ascii_uppercase(name, [&hasher](std::string_view upper) {
      hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(upper.data()), upper.size()));
    });
    // Marks where a name ends; without it "AB", "C" and "A", "BC" would feed the same bytes to the
    // hasher.
    hasher.write_u8(0xFF);
  }
}

StringInterner StringInterner::from_names(std::vector<std::string> names) {
  StringInterner interner;
  // Uses push, not intern, so a repeated name still takes its own position and later ids do not
  // shift.
  for (std::string& name : names) interner.push(std::move(name));
  return interner;
}

IdSearch search_sorted_ids(std::span<const InternedId> ids, InternedId wanted) {
  // Needs ids in ascending order. In 2, 5, 9 a search for 5 gives found at 1, and one for 6 gives
  // not found at 2.
  const auto at = std::lower_bound(ids.begin(), ids.end(), wanted);
  const std::size_t position = static_cast<std::size_t>(at - ids.begin());
  return IdSearch{at != ids.end() && *at == wanted, position};
}

}  // namespace sim::intern
