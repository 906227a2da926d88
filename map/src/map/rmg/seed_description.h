#pragma once

// The free-text description of a saved random map: UTF-16 code units, as
// the [RandomMap] text stores them. No length limit of its own.

#include <string>
#include <string_view>

namespace map::rmg::seed_description {

class SeedDescription {
 public:
  SeedDescription() = default;
  // UTF-8 text as UTF-16, cut before the first U+0000; invalid sequences
  // read as U+FFFD.
  static SeedDescription from(std::string_view text);
  // The units, cut before the first 0; unpaired surrogates are kept.
  static SeedDescription from_units(std::u16string_view units);

  const std::u16string& units() const { return units_; }
  bool is_empty() const { return units_.empty(); }
  // The units as UTF-8; an unpaired surrogate shows as U+FFFD.
  std::string display_text() const;

  friend bool operator==(const SeedDescription&, const SeedDescription&) = default;

 private:
  std::u16string units_;
};

}  // namespace map::rmg::seed_description
