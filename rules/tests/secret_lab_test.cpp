// Which houses a secret lab may give a techno type to.

#include "rules/secret_lab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::secret_lab::SecretLabHouseRules;
using Names = std::optional<std::vector<std::string>>;
using List = std::vector<std::string>;

// House types A to Z are 0 to 25, FAR is 33; "<random>" is -2.
std::int32_t house_index(std::string_view name) {
  // Both spellings are listed because this lookup compares names exactly.
  if (name == "<random>" || name == "<RANDOM>") return -2;
  if (name == "FAR") return 33;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return name[0] - 'A';
  // An unknown name such as NOBODY gives -1, and forbidding it still leaves house A admitted.
  return -1;
}

// Each bit of candidates stands for a house index, so B alone is 0b10. A missing list differs from
// an empty one: with neither list a candidate is admitted, while an empty required list refuses
// even a full mask, and an empty forbidden list forbids nothing. A forbidden candidate outweighs a
// required one: 0b11 with B required and A forbidden is refused.
TEST(SecretLabHouseRules, Admission) {
  struct Case {
    Names required;
    Names forbidden;
    std::uint32_t candidates;
    bool admitted;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 1u, true},
      {std::nullopt, std::nullopt, 0u, false},
      {Names(List{}), std::nullopt, 0xFFFFFFFFu, false},
      {Names(List{"B"}), std::nullopt, 0b10u, true},
      {Names(List{"B"}), std::nullopt, 0b01u, false},
      {Names(List{"B", "NOBODY"}), Names(List{"A"}), 0b11u, false},
      {Names(List{"B"}), Names(List{}), 0b10u, true},
      {std::nullopt, Names(List{"NOBODY"}), 0b1u, true},
      // Indices are taken modulo 32: 33 is bit 1, the placeholder bit 30.
      {Names(List{"FAR"}), std::nullopt, 0b10u, true},
      {Names(List{"<random>"}), std::nullopt, 1u << 30, true},
  };
  for (const Case& c : cases) {
    const SecretLabHouseRules rules{c.required, c.forbidden};
    EXPECT_EQ(rules.admit(house_index, c.candidates), c.admitted) << c.candidates;
  }
}

TEST(SecretLabHouseRules, SavedFormRoundTripsAndRefusesBadInput) {
  // The leading space and the present but empty list must both come back unchanged.
  const SecretLabHouseRules rules{Names(List{"A", " B"}), Names(List{})};
  const auto bytes = saved_test::bytes_of(rules);
  EXPECT_EQ(sc::deserialize<SecretLabHouseRules>(bytes).value().value, rules);
  // Losing just the last byte must fail the load rather than give shortened rules.
  EXPECT_FALSE(sc::deserialize<SecretLabHouseRules>(std::span(bytes).first(bytes.size() - 1)));
  EXPECT_FALSE(sc::from_json_text<SecretLabHouseRules>(R"({"required":[1],"forbidden":null})"));
}

}  // namespace
