/*
 * Converts descriptions between UTF-8 text and the UTF-16 units kept in units_; both ways in stop
 * at the first zero, so units_ never holds one.
 */
#include "map/rmg/seed_description.h"

#include "util/utf8.h"

namespace map::rmg::seed_description {

SeedDescription SeedDescription::from(std::string_view text) {
  SeedDescription d;
  std::size_t at = 0;
  while (at < text.size()) {
    const char32_t c = util::utf8::next_code_point(text, at);
    if (c == 0) break;
    // Above U+FFFF a character becomes two units: U+1F600 gives v = 0xF600, then 0xD83D and
    // 0xDE00.
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      d.units_.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      d.units_.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      d.units_.push_back(static_cast<char16_t>(c));
    }
  }
  return d;
}

SeedDescription SeedDescription::from_units(std::u16string_view units) {
  SeedDescription d;
  // Without a zero, find returns npos and substr keeps the whole text.
  d.units_ = std::u16string(units.substr(0, units.find(u'\0')));
  return d;
}

std::string SeedDescription::display_text() const {
  std::string out;
  for (std::size_t i = 0; i < units_.size(); ++i) {
    const char16_t u = units_[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units_.size() && units_[i + 1] >= 0xDC00 && units_[i + 1] <= 0xDFFF) {
      util::utf8::append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units_[i + 1] - 0xDC00));
      ++i;
    } else {
      // A lone surrogate is written as U+FFFD.
      util::utf8::append(out, u);
    }
  }
  return out;
}

}  // namespace map::rmg::seed_description
