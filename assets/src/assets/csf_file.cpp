/*
 * Reads CSF string tables and answers label lookups from them. from_bytes walks the label records
 * into a hashed table; make_ordered turns that into a sorted list, the form that append_onyx needs
 * for merging supplements. Labels are folded to ASCII upper case both when stored and when looked
 * up, so the two sides have to keep using the same folding. A lookup prefers an override, then the
 * table, then a fallback, and `text` makes up a marker when all three have nothing.
 */
#include "assets/csf_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "util/log.h"
#include "util/native_string.h"
#include "util/panic.h"
#include "util/read_helpers.h"
#include "util/utf8.h"

namespace assets::csf_file {
namespace {

using util::read_helpers::read_u32_le;

constexpr std::string_view kLogTarget = "tilmark_assets::assets::csf_file";
constexpr std::size_t kHeaderSize = 24;
// The tags are read as little-endian numbers, so their bytes stand in the file in the order shown
// on the right.
constexpr std::uint32_t kMagic = 0x43534620;           // " FSC"
constexpr std::uint32_t kLabelTag = 0x4C424C20;        // " LBL"
constexpr std::uint32_t kStringTag = 0x53545220;       // " RTS"
constexpr std::uint32_t kExtraStringTag = 0x53545257;  // "WRTS"
// A supplement with this language fits a table of any language.
constexpr std::uint32_t kAnyLanguage = 0xFFFFFFFF;
constexpr std::size_t kDynamicTextLimit = 101;

// Makes an owned copy of the folded key, as the override and fallback maps have to keep it.
std::string upper_key(std::string_view label) {
  return util::native_string::with_ascii_uppercase(label, [](std::string_view key) { return std::string(key); });
}

// Bisection over the ordered table; the index of a pair with the key.
std::optional<std::size_t> bisect(const CsfOrderedEntries& pairs, std::string_view key) {
  std::size_t base = 0;
  std::size_t count = pairs.size();
  while (count > 0) {
    // Probes the lower middle: of 4 pairs it takes index 1, leaving 1 below and 2 above. With
    // equal keys or an unsorted tail the probe order decides which pair is found, so another way
    // of halving could change results.
    const std::size_t probe = base + (count - 1) / 2;
    const int order = key.compare(pairs[probe].first);
    if (order == 0) return probe;
    if (order > 0) {
      base = probe + 1;
      count = count - (count - 1) / 2 - 1;
    } else {
      count = (count - 1) / 2;
    }
  }
  return std::nullopt;
}

std::unexpected<AssetError> csf_error(std::string detail) {
  return std::unexpected(AssetError::parse("CSF", std::move(detail)));
}

// One label record with its strings, as the readers of tables and
// supplements walk them.
struct LabelRecord {
  std::string key;
  std::optional<std::string> first;  // the first string's display text
  std::string chosen;                // the first non-empty text, else the last
};

enum class Walk { Label, End };

// Reads the label record at `at`; End when the records are over (fewer than
// 4 bytes left or another tag), an error when the record is damaged.
std::expected<Walk, AssetError> read_label(std::span<const std::uint8_t> bytes, std::size_t& at, LabelRecord& out) {
  // On Label, `at` has moved past the whole record; on End it has not moved. After an error it may
  // stand inside the damaged record, so the walk cannot go on from there.
  const auto tag = read_u32_le(bytes, at);
  if (!tag || *tag != kLabelTag) return Walk::End;
  const std::size_t label_at = at;
  const auto pairs = read_u32_le(bytes, at + 4);
  const auto length = read_u32_le(bytes, at + 8);
  // The subtraction is reached only after the number at `at + 8` was read, so `at + 12` lies
  // within the data and the result cannot wrap.
  if (!pairs || !length || bytes.size() - (at + 12) < *length) {
    return csf_error(fmt::format("damaged label record at offset {}", label_at));
  }
  at += 12;
  out.key = csf_file::label_key(bytes.subspan(at, *length));
  at += *length;
  // The caller reuses one record for the whole walk, so what the previous label left must be
  // cleared.
  out.first.reset();
  out.chosen.clear();
  for (std::uint32_t i = 0; i < *pairs; ++i) {
    const std::size_t string_at = at;
    auto damaged = [&] {
      return csf_error(fmt::format("damaged string record at offset {} (label at offset {})", string_at, label_at));
    };
    const auto string_tag = read_u32_le(bytes, at);
    if (!string_tag || (*string_tag != kStringTag && *string_tag != kExtraStringTag)) return damaged();
    const auto units = read_u32_le(bytes, at + 4);
    if (!units) return damaged();
    at += 8;
    // Doubled in 64 bits, since a damaged count such as 0x80000000 would come out as 0 in 32 bits
    // and pass the size test.
    const std::uint64_t text_bytes = std::uint64_t{*units} * 2;
    if (bytes.size() - at < text_bytes) return damaged();
    const auto stored = bytes.subspan(at, static_cast<std::size_t>(text_bytes));
    at += static_cast<std::size_t>(text_bytes);
    // This kind of string carries a length and that many extra bytes behind its text. They are
    // skipped, but must be stepped over to reach the next record.
    if (*string_tag == kExtraStringTag) {
      const auto extra = read_u32_le(bytes, at);
      if (!extra || bytes.size() - (at + 4) < *extra) return damaged();
      at += 4 + std::size_t{*extra};
    }
    // Every record is walked; only a string that may be chosen is decoded.
    if (!out.first || out.chosen.empty()) {
      std::string text = csf_file::decode_csf_string(stored);
      // `first` keeps the first string even when it is empty, while `chosen` moves on until it has
      // text: "", "Hi", "Yo" give "" and "Hi".
      if (!out.first) out.first = text;
      if (out.chosen.empty()) out.chosen = std::move(text);
    }
  }
  return Walk::Label;
}

}  // namespace

std::string label_key(std::span<const std::uint8_t> label) {
  // Only "a" to "z" fold, so folding the stored bytes before widening them
  // gives the same key as folding the text.
  const std::string_view stored(reinterpret_cast<const char*>(label.data()), label.size());
  return util::native_string::with_ascii_uppercase(stored, [](std::string_view upper) {
    return util::native_string::widen_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(upper.data()), upper.size()));
  });
}

// Undoes the byte inversion and tidies spaces in one pass, then turns the UTF-16 units into UTF-8.
// Runs of spaces shrink to one, and spaces at either end of a line go: "  a  b \n c " becomes "a
// b\nc". An odd last byte is ignored.
std::string decode_csf_string(std::span<const std::uint8_t> stored) {
  const std::size_t count = stored.size() / 2;
  std::vector<char16_t> units;
  units.reserve(count);
  bool line_start = true;
  for (std::size_t i = 0; i < count; ++i) {
    // Each byte is stored inverted, low byte first: BE FF gives 41 00, the letter 'A'. The casts
    // cut off the high bits that ~ sets when it widens a byte to int.
    const auto unit = static_cast<char16_t>(static_cast<std::uint8_t>(~stored[2 * i]) |
                                            (static_cast<std::uint8_t>(~stored[2 * i + 1]) << 8));
    if (unit == u'\t' || unit == u'\n') {
      // At most one space can stand before a tab or line break, because runs were already shrunk,
      // so one pop is enough.
      if (!units.empty() && units.back() == u' ') units.pop_back();
      units.push_back(unit);
      line_start = true;
    } else if (unit == u' ') {
      if ((units.empty() || units.back() != u' ') && !line_start) units.push_back(unit);
    } else {
      units.push_back(unit);
      line_start = false;
    }
  }
  if (!units.empty() && units.back() == u' ') units.pop_back();

  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without
    // its partner becomes the replacement character, as it has no valid UTF-8 form.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      util::utf8::append(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      util::utf8::append(out, util::utf8::kReplacement);
    } else {
      util::utf8::append(out, u);
    }
  }
  return out;
}

std::string_view onyx_dynamic_text(std::string_view text) {
  return util::utf8::first_characters(text, kDynamicTextLimit);
}

// Numbers past the end of the list fall back to "us".
std::string_view language_code(std::uint32_t language) {
  static constexpr std::array<std::string_view, 10> kCodes = {"us", "uk", "ge", "fr", "sp",
                                                              "it", "ja", "jb", "ko", "ch"};
  return language < kCodes.size() ? kCodes[language] : "us";
}

std::expected<CsfFile, AssetError> CsfFile::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) {
    return csf_error(fmt::format("file too small: {} bytes (minimum {})", bytes.size(), kHeaderSize));
  }
  const std::uint32_t magic = *read_u32_le(bytes, 0);
  if (magic != kMagic) {
    return csf_error(fmt::format("bad header magic: 0x{:08X} (expected 0x{:08X})", magic, kMagic));
  }
  const std::uint32_t version = *read_u32_le(bytes, 4);
  const std::uint32_t label_count = *read_u32_le(bytes, 8);
  const std::uint32_t string_count = *read_u32_le(bytes, 12);
  // The counts must not be zero but are not held against the records: the walk below ends where
  // the label tags end.
  if (label_count == 0 || string_count == 0) return csf_error("header label and string counts must both be nonzero");

  CsfFile file;
  file.version_ = version;
  // Tables before version 2 count as language 0, whatever the header holds at that place.
  file.language_ = version >= 2 ? *read_u32_le(bytes, 20) : 0;
  CsfHashedEntries entries;
  // Capped by the file's size, so a damaged count in a small file cannot ask for a huge amount of
  // memory. It is a hint, and the table can still grow beyond it.
  entries.reserve(std::min<std::size_t>(label_count, bytes.size() / 22));

  std::size_t at = kHeaderSize;
  LabelRecord record;
  for (;;) {
    auto walked = read_label(bytes, at, record);
    if (!walked) return std::unexpected(std::move(walked.error()));
    if (*walked == Walk::End) break;
    // When a label occurs twice, the later record replaces the earlier one.
    entries.insert_or_assign(std::move(record.key), std::optional<CsfText>(std::move(record.chosen)));
  }
  util::log::info(kLogTarget, "CSF: parsed {} entries (version={}, language={})", entries.size(), file.version_,
                  file.language_);
  file.table_.value = std::move(entries);
  return file;
}

// Does nothing when the table is already ordered, so it can be called again.
void CsfFile::make_ordered() {
  auto* hashed = std::get_if<CsfHashedEntries>(&table_.value);
  if (hashed == nullptr) return;
  CsfOrderedEntries pairs;
  pairs.reserve(hashed->size());
  // Values are moved out, but a map's keys are const and have to be copied.
  for (auto& [key, value] : *hashed) pairs.emplace_back(key, std::move(value));
  onyx_labels::sort_labels(pairs);
  // Must come last: `hashed` points into the value that is replaced here.
  table_.value = std::move(pairs);
}

// Returns false when the supplement does not apply, an error when it is damaged and true once
// merged. make_ordered must have run before, though this is checked after the header, so a
// supplement that does not apply is turned away first.
std::expected<bool, AssetError> CsfFile::append_onyx(std::span<const std::uint8_t> bytes, bool force) {
  if (bytes.size() < kHeaderSize) return false;
  const std::uint32_t magic = *read_u32_le(bytes, 0);
  // Signed here, unlike in from_bytes, so a version with its top bit set is negative and turned
  // away.
  const auto version = static_cast<std::int32_t>(*read_u32_le(bytes, 4));
  const std::uint32_t language = *read_u32_le(bytes, 20);
  if (version < 2 || magic != kMagic) return false;
  // `force` lifts the language test alone; size, magic and version still count.
  if (!force && language != language_ && language != kAnyLanguage) return false;
  auto* pairs = std::get_if<CsfOrderedEntries>(&table_.value);
  if (pairs == nullptr) util::invariant_failed("supplements belong to the active ordered table");

  // Read every record before touching the table, so a damaged supplement
  // changes nothing.
  std::vector<std::pair<std::string, std::optional<CsfText>>> merged;
  std::size_t at = kHeaderSize;
  LabelRecord record;
  for (;;) {
    auto walked = read_label(bytes, at, record);
    if (!walked) return std::unexpected(std::move(walked.error()));
    if (*walked == Walk::End) break;
    // Takes the first string, not the first non-empty one as from_bytes does. A label without
    // strings carries no value and so blanks the table's text for that key.
    merged.emplace_back(std::move(record.key), std::move(record.first));
  }
  for (auto& [key, value] : merged) {
    // Pairs appended from this supplement sit unsorted at the end and are
    // searched the same way, as the retail engine does.
    auto found = bisect(*pairs, key);
    if (!found) {
      pairs->emplace_back(std::move(key), std::nullopt);
      // An index and not a pointer, since adding a pair may move the others.
      found = pairs->size() - 1;
    }
    (*pairs)[*found].second = std::move(value);
  }
  // Sorted once after the whole merge. Sorting inside the loop would change which pairs the
  // searches above find.
  onyx_labels::sort_labels(*pairs);
  return true;
}

void CsfFile::set_override(std::string_view label, CsfText text) {
  overrides_.insert_or_assign(upper_key(label), std::move(text));
}

void CsfFile::set_fallback(std::string_view label, CsfText text) {
  fallbacks_.insert_or_assign(upper_key(label), std::move(text));
}

void CsfFile::clear_localization() {
  overrides_.clear();
  fallbacks_.clear();
}

std::string_view CsfFile::active_csf_name(bool du2_launch) { return du2_launch ? "du2.csf" : "du2md.csf"; }

std::vector<OnyxCandidate> CsfFile::onyx_candidates() const {
  std::vector<OnyxCandidate> names;
  // One general name, one for the table's language and 100 numbered ones from "stringtable00.csf"
  // to "stringtable99.csf". Language 2 gives "onyx_ge.csf" as the second.
  names.reserve(102);
  names.push_back({"onyx.csf", true});
  names.push_back({fmt::format("onyx_{}.csf", csf_file::language_code(language_)), false});
  for (int i = 0; i < 100; ++i) names.push_back({fmt::format("stringtable{:02}.csf", i), false});
  return names;
}

// The view returned points into text that this object holds, so it must not be kept across a
// change to the table, the overrides or the fallbacks.
std::optional<std::string_view> CsfFile::lookup_text(std::string_view label) const {
  return util::native_string::with_ascii_uppercase(label, [&](std::string_view key) -> std::optional<std::string_view> {
    std::optional<std::string_view> result;
    if (const auto* hashed = std::get_if<CsfHashedEntries>(&table_.value)) {
      // A key without a value counts as not found, which leaves room for a fallback.
      if (auto it = hashed->find(key); it != hashed->end() && it->second) result = *it->second;
    } else {
      const auto& pairs = std::get<CsfOrderedEntries>(table_.value);
      if (auto found = bisect(pairs, key); found && pairs[*found].second) result = *pairs[*found].second;
    }
    if (!overrides_.empty()) {
      // An override replaces the table's text even when the override is empty.
      if (auto it = overrides_.find(key); it != overrides_.end()) result = it->second;
    }
    if (!result && !fallbacks_.empty()) {
      if (auto it = fallbacks_.find(key); it != fallbacks_.end()) result = it->second;
    }
    return result;
  });
}

std::optional<std::string_view> CsfFile::get(std::string_view label) const {
  // With an ordered table the prefix marks literal text: "NOSTR:Hello" gives "Hello", cut to the
  // dynamic text limit. The result is then a piece of the caller's label and lives no longer than
  // it. The prefix is matched in upper case only.
  if (table_.ordered() && label.starts_with("NOSTR:")) return csf_file::onyx_dynamic_text(label.substr(6));
  return lookup_text(label);
}

CsfTextRef CsfFile::text(std::string_view label) const {
  if (table_.ordered() && label.starts_with("NOSTR:")) {
    // Copied into a string of its own, so unlike the view from `get` it does not depend on the
    // caller's label.
    return CsfTextRef(std::string(csf_file::onyx_dynamic_text(label.substr(6))));
  }
  if (auto found = lookup_text(label)) return CsfTextRef(*found);
  std::string missing = fmt::format("MISSING:'{}'", label);
  // The cut view is a prefix of `missing`, so its size in bytes is the length to keep, and no
  // character is split.
  if (table_.ordered()) missing.resize(csf_file::onyx_dynamic_text(missing).size());
  return CsfTextRef(std::move(missing));
}

// Lists the table alone, without overrides or fallbacks, and skips keys that have no value. The
// views point into the table, and the order is sorted only once make_ordered or a merge has run.
std::vector<std::pair<std::string_view, std::string_view>> CsfFile::entries() const {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  std::visit(
      [&](const auto& table) {
        out.reserve(table.size());
        for (const auto& [key, value] : table) {
          if (value) out.emplace_back(key, *value);
        }
      },
      table_.value);
  return out;
}

// No label gives an empty name, and no table gives the label itself. With a table, an unknown
// label comes back as the MISSING marker of `text`.
std::string type_ui_name(std::optional<std::string_view> label, const CsfFile* table) {
  if (!label) return {};
  if (table == nullptr) return std::string(*label);
  return table->text(*label).into_string();
}

}  // namespace assets::csf_file
