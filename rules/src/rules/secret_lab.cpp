#include "rules/secret_lab.h"

namespace rules::secret_lab {

namespace {

// Each listed house's bit; an index stands for its bit modulo 32, as the
// retail masks take it (index 33 is bit 1, the placeholder's -2 is bit 30).
std::uint32_t house_mask(const std::vector<std::string>& names, const HouseIndexOfName& house_index) {
  std::uint32_t mask = 0;
  for (const std::string& name : names) {
    const std::int32_t index = house_index(name);
    if (index == -1) continue;
    mask |= std::uint32_t{1} << (static_cast<std::uint32_t>(index) & 31u);
  }
  return mask;
}

}  // namespace

bool SecretLabHouseRules::admit(const HouseIndexOfName& house_index, std::uint32_t candidates) const {
  const bool required_holds =
      required ? !required->empty() && (house_mask(*required, house_index) & candidates) != 0 : candidates != 0;
  const bool forbidden_holds =
      !forbidden || forbidden->empty() || (house_mask(*forbidden, house_index) & candidates) == 0;
  return required_holds && forbidden_holds;
}

}  // namespace rules::secret_lab
