/*
 * Parses the built-in text on the first call and returns that same object from then on.
 */
#include "i18n/english_catalog.h"

namespace i18n {

const FileContents& english_catalog() {
  static const FileContents contents = parse(english_catalog_text());
  return contents;
}

}  // namespace i18n
