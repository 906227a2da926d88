/*
 * Assembles a PE image in one buffer: `build` reserves zeroed headers, fills in the fields and
 * then appends each section's bytes while writing its table row. The `put_` functions overwrite
 * bytes at a given offset, whereas the `append_` functions grow the buffer and serve to compose
 * section contents.
 */
#pragma once

// Builds small 32-bit PE libraries for the filename patch tests: headers, a
// section table and the sections' bytes, with each header field that the
// reader checks open to change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dll_test_writer {

struct SectionLayout {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t virtual_address = 0;          // 0: the next free page
  std::optional<std::uint32_t> virtual_size;  // default: the bytes' size
};

struct DllLayout {
  std::vector<SectionLayout> sections;
  std::uint32_t image_base = 0x10000000;
  std::uint16_t machine = 0x14C;
  std::uint16_t characteristics = 0x2102;
  std::uint16_t magic = 0x10B;
};

// The two bytes must already exist; the buffer is not grown.
inline void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  put_u32(out, out.size() - 4, value);
}

inline void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// One ".patch" record: the target address, the length and the bytes.
inline void append_patch(std::vector<std::uint8_t>& out, std::uint32_t address, std::string_view bytes) {
  append_u32(out, address);
  append_u32(out, static_cast<std::uint32_t>(bytes.size()));
  append_text(out, bytes);
}

inline std::vector<std::uint8_t> build(const DllLayout& layout) {
  constexpr std::size_t kHeader = 64;
  constexpr std::uint16_t kOptional = 224;
  const std::size_t table = kHeader + 24 + kOptional;
  // Rounds the headers up to a multiple of 512: one section needs 312 + 40 = 352 bytes and gets
  // 512, six need 552 and get 1024.
  const std::size_t headers = (table + 40 * layout.sections.size() + 511) / 512 * 512;
  std::vector<std::uint8_t> out(headers, 0);
  out[0] = 'M';
  out[1] = 'Z';
  put_u32(out, 60, kHeader);
  out[kHeader] = 'P';
  out[kHeader + 1] = 'E';
  put_u16(out, kHeader + 4, layout.machine);
  put_u16(out, kHeader + 6, static_cast<std::uint16_t>(layout.sections.size()));
  put_u16(out, kHeader + 20, kOptional);
  put_u16(out, kHeader + 22, layout.characteristics);
  put_u16(out, kHeader + 24, layout.magic);
  put_u32(out, kHeader + 52, layout.image_base);
  put_u32(out, kHeader + 84, static_cast<std::uint32_t>(headers));
  std::uint32_t next_page = 0x1000;
  for (std::size_t i = 0; i < layout.sections.size(); ++i) {
    const SectionLayout& section = layout.sections[i];
    const std::size_t at = table + 40 * i;
    // The name field has 8 bytes: a longer name is cut, and a shorter one keeps the zeros already
    // there.
    for (std::size_t c = 0; c < section.name.size() && c < 8; ++c)
      out[at + c] = static_cast<std::uint8_t>(section.name[c]);
    const std::uint32_t address = section.virtual_address != 0 ? section.virtual_address : next_page;
    const auto size = static_cast<std::uint32_t>(section.bytes.size());
    const std::uint32_t virtual_size = section.virtual_size.value_or(size);
    // Rounds the section's end up to a page and leaves one more page free: a section at 0x1000 of
    // 0x10 bytes ends in the page before 0x2000, so the next starts at 0x3000.
    next_page = (address + virtual_size + 0xFFF) / 0x1000 * 0x1000 + 0x1000;
    put_u32(out, at + 8, virtual_size);
    put_u32(out, at + 12, address);
    put_u32(out, at + 16, size);
    // The file offset is the buffer's size at this moment, so it has to be written before the
    // section's bytes are appended.
    put_u32(out, at + 20, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), section.bytes.begin(), section.bytes.end());
  }
  return out;
}

}  // namespace dll_test_writer
