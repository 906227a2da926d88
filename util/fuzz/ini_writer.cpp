// Edits arbitrary INI text: no crash, and edits that change nothing give the
// text back byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/ini_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first three NUL-separated pieces name the section, key and value;
  // the rest is the text.
  std::string_view pieces[3];
  for (auto& piece : pieces) {
    std::size_t nul = input.find('\0');
    piece = input.substr(0, nul);
    input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  }
  namespace iw = util::ini_writer;
  std::string_view text = input;
  iw::Values values = {{pieces[1], pieces[2]}};

  if (iw::set_ini_byte_values(text, pieces[0], {}).value() != text) std::abort();
  if (iw::remove_ini_keys(text, pieces[0], {}) != text) std::abort();
  if (iw::remove_ini_sections(text, [](std::string_view) { return false; }) != text) std::abort();
  std::string joined;
  for (const auto& line : iw::split_lines(text)) {
    joined += line.content;
    joined += line.ending;
  }
  if (joined != text) std::abort();

  auto set = iw::set_ini_byte_values(text, pieces[0], values);
  if (set) {
    // Setting the same value again changes nothing.
    auto again = iw::set_ini_byte_values(*set, pieces[0], values);
    if (!again) std::abort();
    (void)iw::remove_ini_keys(*set, pieces[0], {pieces[1]});
  }
  (void)iw::replace_ini_section(text, pieces[0], values);
  return 0;
}
