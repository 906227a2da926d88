// The canonical text of a file and the digests over it, the Digest section
// check and the content hash.

#include <algorithm>
#include <cstring>

#include "assets/mix_hash.h"
#include "rules/ini_parser/file.h"
#include "util/base64.h"
#include "util/sha1.h"
#include "util/sha256.h"
#include "util/state_hasher.h"
#include "util/utf8.h"

namespace rules::ini_parser {
namespace {

// Looked up through section_position, so by CRC when the file has a section index and by exact
// name when it has none.
constexpr std::string_view kDigestSection = "Digest";

// Appends the 8-bit bytes of widened text (above U+00FF "?").
void append_narrowed(std::vector<std::uint8_t>& out, std::string_view text) {
  // ASCII text has the same bytes in both forms, so it is copied whole; one byte of 0x80 or above
  // sends the whole text through the decoder.
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    out.insert(out.end(), text.begin(), text.end());
    return;
  }
  // The loop has no step of its own: next_code_point moves `at` past the character it decodes.
  // U+00E9, two bytes in UTF-8, goes out as the single byte E9.
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = util::utf8::next_code_point(text, at);
    out.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : std::uint8_t{0x3F});
  }
}

void append_crlf(std::vector<std::uint8_t>& out) {
  out.push_back('\r');
  out.push_back('\n');
}

// Keys are compared exactly, case included; an empty list skips nothing.
bool is_skipped(std::string_view key, std::span<const std::string_view> skip_keys) {
  return std::find(skip_keys.begin(), skip_keys.end(), key) != skip_keys.end();
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The CRC runs over the SHA-1 digest of the canonical bytes, not over the bytes themselves.
std::int32_t crc_of_sha1(const std::vector<std::uint8_t>& canonical) {
  const util::sha1::Sha1Digest digest = util::sha1::sha1_bytes(canonical);
  return static_cast<std::int32_t>(assets::mix_hash::crc_engine(digest));
}

}  // namespace

std::vector<std::uint8_t> IniFile::save_to_pipe_without(std::optional<std::string_view> skip_section,
                                                        std::span<const std::string_view> skip_keys) const {
  // The name is resolved to one position up front, so a second section of the same name is still
  // written. An unknown name leaves this empty, and an empty optional equals no position, so
  // nothing is skipped.
  std::optional<std::size_t> skipped_position;
  if (skip_section) skipped_position = section_position(*skip_section);
  std::vector<std::uint8_t> out;
  bool wrote = false;
  for (std::size_t position = 0; position < sections_.size(); ++position) {
    if (skipped_position == position) continue;
    const IniSection& section = sections_[position];
    bool had_entries = false;
    bool kept_any = false;
    for (const IniSection::PhysicalItem& item : section.physical_slots()) {
      had_entries = true;
      if (!is_skipped(item.key, skip_keys)) {
        kept_any = true;
        break;
      }
    }
    // A section whose lines are all skipped loses its header too, while one that had no lines to
    // begin with keeps its header.
    if (had_entries && !kept_any) continue;
    // Asks whether a section was written, not whether this is the first position, since the
    // sections before it may have been skipped.
    if (wrote) append_crlf(out);
    out.push_back('[');
    append_narrowed(out, section.name());
    out.push_back(']');
    append_crlf(out);
    for (const IniSection::PhysicalItem& item : section.physical_slots()) {
      if (is_skipped(item.key, skip_keys)) continue;
      append_narrowed(out, item.key);
      out.push_back('=');
      append_narrowed(out, item.value);
      append_crlf(out);
    }
    wrote = true;
  }
  return out;
}

std::int32_t IniFile::native_crc() const { return crc_of_sha1(save_to_pipe_without(std::nullopt, {})); }

// Works on a copy because taking out the Digest section changes the file.
std::int32_t IniFile::digest_checked_crc() const {
  IniFile copy = *this;
  copy.remove_digest_for_checked_load();
  return copy.native_crc();
}

std::string IniFile::multiplayer_digest() const {
  return util::sha256::sha256_hex(save_to_pipe_without(std::nullopt, {}));
}

// Two files that differ only in the values of the skipped keys get the same digest.
std::string IniFile::multiplayer_digest_without(std::span<const std::string_view> skip_keys) const {
  return util::sha256::sha256_hex(save_to_pipe_without(std::nullopt, skip_keys));
}

// Hashes the stored bytes in file order, without narrowing. The 0xFF after each piece cannot occur
// in UTF-8, so "ab" then "c" hashes differently from "a" then "bc".
std::uint64_t IniFile::content_hash() const {
  util::state_hasher::StateHasher hasher;
  for (const IniSection& section : sections_) {
    hasher.write(bytes_of(section.name()));
    hasher.write_u8(0xFF);
    for (std::string_view key : section.keys()) {
      hasher.write(bytes_of(key));
      hasher.write_u8(0xFF);
      if (const auto value = section.get(key)) {
        hasher.write(bytes_of(*value));
        hasher.write_u8(0xFF);
      }
    }
  }
  return hasher.finish();
}

// Joins the values of the section in line order, each cut to 127, so a digest may be spread over
// several keys. The position is not checked here; callers do that first.
std::string IniFile::digest_text(std::size_t position) const {
  const IniSection& section = sections_[position];
  std::string text;
  for (const IniSection::PhysicalItem& item : section.physical_slots()) {
    const auto value = section.get(item.key);
    if (!value) continue;
    text.append(ini_value::cut_trim(*value, 127));
  }
  return text;
}

DigestCheck IniFile::verify_digest(bool check) const {
  if (!check) return DigestCheck::NotChecked;
  const auto position = section_position(kDigestSection);
  if (!position || *position >= sections_.size()) return DigestCheck::Missing;
  const std::string text = digest_text(*position);
  if (text.empty()) return DigestCheck::Missing;
  const auto decoded = util::base64::base64_decode(text);
  // The Digest section is left out, as it cannot cover its own text.
  const util::sha1::Sha1Digest digest = util::sha1::sha1_bytes(save_to_pipe_without(kDigestSection, {}));
  // The length test must come before the comparison, which reads as many decoded bytes as the
  // digest has.
  if (!decoded || decoded->size() < digest.size()) return DigestCheck::Unreadable;
  return std::equal(digest.begin(), digest.end(), decoded->begin()) ? DigestCheck::Match : DigestCheck::Mismatch;
}

void IniFile::remove_digest_for_checked_load() {
  const auto position = section_position(kDigestSection);
  if (!position || *position >= sections_.size()) return;
  // A Digest section without text stays in the file, the same case verify_digest reports as
  // Missing.
  if (digest_text(*position).empty()) return;
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(*position));
  // The erase moved every later section down by one, so the name table and the CRC index both have
  // to follow.
  rebuild_first_sections();
  if (section_index_) {
    SectionIndex& index = *section_index_;
    // With the section at position 2 of 5, the entry for 2 goes and 3 and 4 become 2 and 3. No CRC
    // changes, so the index needs no new sort.
    std::erase_if(index, [&](const CrcPair<std::uint32_t>& pair) { return pair.payload == *position; });
    for (CrcPair<std::uint32_t>& pair : index) {
      if (pair.payload > *position) --pair.payload;
    }
  }
}

}  // namespace rules::ini_parser
