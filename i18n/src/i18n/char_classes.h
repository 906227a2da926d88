#pragma once

// The character classes that text layout asks about, and the reading
// direction of a set of texts.

#include <string_view>

namespace i18n {

// Characters that text layout sizes as CJK ones (Hangul, CJK radicals to
// ideographs, compatibility ideographs and forms, full-width forms, the
// supplementary ideographic planes).
bool is_cjk_sized(char32_t code_point);

// Hebrew to Arabic Extended-A, the Hebrew and Arabic presentation forms.
bool is_right_to_left_letter(char32_t code_point);

// One text's vote: +1 when its first letter outside "{...}" placeholders is
// a right-to-left letter, -1 when it is another letter, 0 without a letter.
int reading_direction_vote(std::string_view text);

// Whether the texts as a whole read right to left: the votes sum above 0.
template <class Texts>
bool reads_right_to_left(const Texts& texts) {
  long score = 0;
  for (const auto& text : texts) score += reading_direction_vote(text);
  return score > 0;
}

}  // namespace i18n
