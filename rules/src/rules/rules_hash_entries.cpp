#include "rules/rules_hash_entries.h"

#include <cstring>

namespace rules::rules_hash_entries {

std::string upper_ascii(std::string_view id) {
  std::string key(id);
  for (char& c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x61 && byte <= 0x7A) c = static_cast<char>(byte - 0x20);
  }
  return key;
}

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) {
  const std::size_t shorter = std::min(a.size(), b.size());
  const int first = shorter == 0 ? 0 : std::memcmp(a.data(), b.data(), shorter);
  if (first != 0) return first < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.size() <=> b.size();
}

CategoryKey CategoryKey::of(const ObjectType& type) { return CategoryKey{type.category, upper_ascii(type.id)}; }

std::strong_ordering operator<=>(const CategoryKey& a, const CategoryKey& b) {
  const auto by_category = std::to_underlying(a.category) <=> std::to_underlying(b.category);
  if (by_category != 0) return by_category;
  return compare_bytes(a.id, b.id);
}

std::vector<CategoryKey> category_key_set(std::vector<CategoryKey> keys) {
  const auto repeats = std::ranges::unique(keys);
  keys.erase(repeats.begin(), repeats.end());
  return keys;
}

}  // namespace rules::rules_hash_entries
