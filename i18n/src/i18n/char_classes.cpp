/*
 * Classifies characters by fixed code point ranges and lets the first letter of a text decide its
 * reading direction.
 */
#include "i18n/char_classes.h"

#include "i18n/text.h"

namespace i18n {

bool is_cjk_sized(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x2FF0 && c <= 0x9FFF) ||
         (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The ranges also hold digits and marks, so the vote below tests is_letter first.
bool is_right_to_left_letter(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// In "{count} files" the placeholder is skipped and the f votes -1. Invalid bytes cast no vote,
// and after an unclosed brace nothing does, which gives 0.
int reading_direction_vote(std::string_view text) {
  bool skipping = false;
  while (!text.empty()) {
    DecodedChar c = decode_utf8(text);
    text.remove_prefix(c.length);
    if (c.code_point == U'{') {
      skipping = true;
    } else if (c.code_point == U'}') {
      skipping = false;
    } else if (!skipping && c.valid && is_letter(c.code_point)) {
      return is_right_to_left_letter(c.code_point) ? 1 : -1;
    }
  }
  return 0;
}

}  // namespace i18n
