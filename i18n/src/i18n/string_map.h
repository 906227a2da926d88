#pragma once

// A map from text to text that answers lookups by std::string_view without
// making a key string.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace i18n {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using StringMap = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;

// The value of a key, or null.
inline const std::string* find_text(const StringMap& map, std::string_view key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace i18n
