#include "rules/onyx_armor.h"

#include <cstddef>

namespace rules::onyx_armor {

namespace {

// UTF-8 characters: every byte that does not continue a sequence.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

ArmorCatalog stock_armor_catalog() {
  ArmorCatalog catalog;
  catalog.armors.reserve(armor::kStockArmorNames.size());
  for (std::string_view name : armor::kStockArmorNames) {
    catalog.armors.push_back(ArmorDefinition{std::string(name), std::nullopt, Versus{}});
  }
  return catalog;
}

bool valid_saved_state(const ArmorCatalog& catalog) {
  const std::size_t count = catalog.armors.size();
  if (count < armor::kStockArmorNames.size()) return false;
  for (std::size_t i = 0; i < armor::kStockArmorNames.size(); ++i) {
    if (catalog.armors[i].name != armor::kStockArmorNames[i]) return false;
  }
  for (const ArmorDefinition& definition : catalog.armors) {
    if (character_count(definition.name) >= 32) return false;
    if (definition.default_index && definition.default_index->value >= count) return false;
  }
  return true;
}

}  // namespace rules::onyx_armor
