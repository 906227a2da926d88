// FNT bitmap fonts. The input is laid into a font file: its first 24 bytes
// after the magic are the header, the next 256 bytes pick glyph numbers for
// spread-out code points, the rest is glyph data.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/fnt_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(131100, 0);
  std::memcpy(file.data(), "fonT", 4);
  std::size_t at = 0;
  const std::size_t header = std::min<std::size_t>(size, 24);
  std::memcpy(file.data() + 4, data, header);
  at = header;
  for (std::size_t k = 0; k < 128 && at + 2 <= size; ++k, at += 2) {
    const std::size_t cp = (k * 521) % 65536;
    file[28 + 2 * cp] = data[at] % 8;
    file[28 + 2 * cp + 1] = data[at + 1] % 2;
  }
  file.insert(file.end(), data + at, data + size);
  if (size > 0 && data[0] == 0xFF) file.resize(131099);
  if (auto font = assets::fnt_file::FntFile::from_bytes(file)) {
    (void)font->text_width("ab\xC3\xA9\xF0\x9F\x98\x80\xFF");
    (void)font->drawn_codepoints();
  }
  return 0;
}
