// Language files are outside input: parsing, checking and pseudo-localising
// any bytes must neither crash nor read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "i18n/catalog_file.h"
#include "i18n/check.h"
#include "i18n/fill.h"
#include "i18n/language_tag.h"
#include "i18n/pseudo.h"
#include "i18n/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = i18n::to_utf8_lossy(bytes);

  i18n::FileContents contents = i18n::parse(text);
  for (const i18n::Entry& entry : contents.entries) {
    (void)entry.key();
    (void)i18n::pseudo(entry.text);
    (void)i18n::fill(entry.text, {{"count", 1}, {"name", entry.label}});
    (void)i18n::Subtags::of(entry.label);
  }
  std::string_view name = bytes.substr(0, bytes.find('\n'));
  (void)i18n::check(i18n::to_utf8_lossy(name), text).text();
  return 0;
}
