/*
 * Turns INI text into sections of key=value entries, as a new file or merged into an existing one,
 * while keeping a table of section-name CRCs in step with the section list. Lexed lines go to a
 * loader that finds sections through that table, copies in parent sections, numbers "+" keys and
 * replaces entries by way of per-section key maps. The loader owns the table while text is read
 * and moves it into the file afterwards; the section indexes are rebuilt last. Table entries and
 * key maps refer to sections by position, so reading may append sections but not move or remove
 * them.
 */
#include "rules/ini_onyx_syntax.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>

#include "rules/ini_parser/crc_slots.h"
#include "rules/ini_parser/name_hash.h"
#include "util/log.h"
#include "util/native_string.h"
#include "util/retail_pointer_sort.h"
#include "util/utf8.h"

namespace rules::ini_onyx_syntax {

using ini_parser::IniFile;
using ini_parser::IniSection;
using ini_parser::LexedLine;

namespace {

// Stops at the maximum instead of wrapping, so an oversized sum still compares as larger than the
// copy limit.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The retail growth of the table's reserved size.
constexpr std::size_t grown(std::size_t count) { return count <= 10 ? count + 10 : count * 2; }

// Blanks of the parent clause: U+0001 to U+0020 and U+0080 to U+00FF.
constexpr bool is_clause_blank(char32_t c) { return (c >= 0x01 && c <= 0x20) || (c >= 0x80 && c <= 0xFF); }

}  // namespace

std::uint64_t copy_limit(std::uint64_t loaded_bytes) {
  // The division tests for overflow before multiplying. 10,000 bytes give 640,000, raised to
  // 1,048,576; 100,000 give 6,400,000; 1,000,000 give 64,000,000, lowered to 33,554,432.
  const std::uint64_t product =
      loaded_bytes > std::numeric_limits<std::uint64_t>::max() / 64 ? kMaxCopyLimit : loaded_bytes * 64;
  return product < kMinCopyLimit ? kMinCopyLimit : (product > kMaxCopyLimit ? kMaxCopyLimit : product);
}

// ---------------------------------------------------------------------------
// LiveSectionIndex

std::optional<std::size_t> LiveSectionIndex::find(std::int32_t crc) {
  if (table_.empty()) return std::nullopt;
  if (distinct_) {
    // A repeat of the last CRC is answered from the cache, so a pending sort stays pending.
    // Another CRC would make the engine sort its whole table: that is recorded as a count and the
    // cache is dropped, while the table here keeps its push order.
    if (!(last_hit_crc_ && *last_hit_crc_ == crc) && !sorted_) {
      engine_sorted_ = table_.size();
      last_hit_crc_.reset();
      sorted_ = true;
    }
    const std::uint32_t* at = positions_.find(crc);
    if (at == nullptr) return std::nullopt;
    last_hit_crc_ = crc;
    return table_[*at].payload;
  }
  // The cache is tried before any sorting. Pushes only append, so the cached position still names
  // the same entry in an unsorted table.
  if (last_hit_ && table_[*last_hit_].crc == crc) return table_[*last_hit_].payload;
  if (frozen_) {
    const std::uint32_t* at = positions_.find(crc);
    if (at == nullptr) return std::nullopt;
    last_hit_ = *at;
    return table_[*at].payload;
  }
  if (!sorted_) {
    sort_table();
    // Sorting moves entries, so a position cached before it could name another section.
    last_hit_.reset();
    sorted_ = true;
  }
  const auto hit = ini_parser::find_crc(std::span<const ini_parser::CrcPair<std::uint32_t>>(table_), crc);
  if (!hit) return std::nullopt;
  last_hit_ = *hit;
  return table_[*hit].payload;
}

void LiveSectionIndex::push(std::int32_t crc, std::uint32_t position) {
  // The capacity is only a model of the engine's table, whose growth forgets the last hit. The
  // first push sets it to 10, the eleventh to 20 and the twenty-first to 40.
  if (table_.size() == capacity_) {
    capacity_ = grown(table_.size());
    last_hit_.reset();
    last_hit_crc_.reset();
  }
  if (distinct_) {
    // A CRC already in the map makes the insertion fail and ends the distinct mode: the table is
    // first laid out as the engine has it, and the new entry then goes behind that.
    if (positions_.try_emplace(crc, static_cast<std::uint32_t>(table_.size())).second) {
      table_.push_back({crc, position});
      sorted_ = false;
      return;
    }
    lay_out();
  }
  // Positions stay put once re-sorting has stopped, so a new CRC can be mapped to its place; a
  // repeated CRC keeps the entry it already answers with.
  if (frozen_) positions_.try_emplace(crc, static_cast<std::uint32_t>(table_.size()));
  table_.push_back({crc, position});
  sorted_ = false;
}

std::optional<std::size_t> LiveSectionIndex::last_hit() const {
  if (!distinct_) return last_hit_;
  if (!last_hit_crc_) return std::nullopt;
  const std::int32_t crc = *last_hit_crc_;
  // The lookup cannot miss: the last-hit CRC is set only after a successful find, and lay_out()
  // resets it along with the map.
  const std::size_t at = *positions_.find(crc);
  if (at >= engine_sorted_) return at;
  std::size_t rank = 0;
  // Entries pushed after the last noted sort already stand where the engine has them. For a
  // covered entry the sorted position is the number of smaller covered CRCs: with 30, 10, 20
  // pushed and then sorted, a hit on 30 gives 2.
  for (std::size_t i = 0; i < engine_sorted_; ++i) rank += table_[i].crc < crc ? 1 : 0;
  return rank;
}

void LiveSectionIndex::sort_table() {
  // The table holds equal CRCs here (or is stored): the retail sort decides.
  util::retail_pointer_sort::sort_by(std::span(table_), [](const auto& a, const auto& b) { return a.crc < b.crc; });
  sorted_entries_ += table_.size();
  // Freezing has to follow the sort, because it reads its answers from the sorted table. The
  // frozen_ test lets store() sort once more without freezing again.
  if (!distinct_ && !frozen_ && sorted_entries_ > resort_limit_) freeze();
}

void LiveSectionIndex::freeze() {
  util::log::warn(kLogTarget,
                  "The INI's sections were re-sorted more often than TILM's limit allows; a repeated section name "
                  "may now find another of its sections than the engine would.");
  frozen_ = true;
  const std::span<const ini_parser::CrcPair<std::uint32_t>> sorted(table_);
  for (std::size_t at = 0; at < table_.size(); ++at) {
    // One search per run of equal CRCs is enough. The map takes the entry the binary search
    // reaches, not the first of the run: for CRCs 5, 7, 7, 7 the search begins at index 2, so 7
    // maps to 2.
    if (at > 0 && table_[at - 1].crc == table_[at].crc) continue;
    positions_.try_emplace(table_[at].crc, static_cast<std::uint32_t>(*ini_parser::find_crc(sorted, table_[at].crc)));
  }
}

void LiveSectionIndex::lay_out() {
  if (!distinct_) return;
  // This comes first because last_hit() needs the map, the push order and the distinct mode, which
  // the following steps give up.
  last_hit_ = last_hit();
  const auto by_crc = [](const auto& a, const auto& b) { return a.crc < b.crc; };
  // Only the entries covered by the last noted sort are ordered; later ones stay behind them as
  // pushed. No two CRCs are equal here, so any correct sort gives the same order.
  std::sort(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(engine_sorted_), by_crc);
  sorted_entries_ += engine_sorted_;
  positions_.clear();
  last_hit_crc_.reset();
  distinct_ = false;
}

void LiveSectionIndex::take_table(ini_parser::SectionIndex table) {
  table_ = std::move(table);
  // Strictly ascending, or the engine's own layout from here on.
  const bool ascending = std::adjacent_find(table_.begin(), table_.end(), [](const auto& a, const auto& b) {
                           return a.crc >= b.crc;
                         }) == table_.end();
  // With equal neighbours the map could not tell which entry answers, so lookups use the binary
  // search on the table from the start.
  if (!ascending) {
    distinct_ = false;
    return;
  }
  positions_.reserve(table_.size());
  for (std::uint32_t at = 0; at < table_.size(); ++at) positions_.try_emplace(table_[at].crc, at);
  // The table arrives sorted, so the whole of it counts as covered by a sort.
  engine_sorted_ = table_.size();
}

// The capacity is rebuilt by repeating the growth steps from zero until the table fits: 25
// sections give 40, by way of 10 and 20.
LiveSectionIndex LiveSectionIndex::resume(IniFile& file) {
  LiveSectionIndex live;
  ini_parser::SectionIndex table;
  if (file.section_index_) {
    table = std::move(*file.section_index_);
    // A moved-from optional still holds a value, so it must be reset for the file to count as
    // having no index.
    file.section_index_.reset();
  } else {
    table.reserve(file.sections_.size());
    for (std::uint32_t position = 0; position < file.sections_.size(); ++position) {
      table.push_back({ini_parser::ini_name_crc(file.sections_[position].name()), position});
    }
    ini_parser::sort_section_index(table);
  }
  live.take_table(std::move(table));
  while (live.capacity_ < live.table_.size()) live.capacity_ = grown(live.capacity_);
  live.sorted_ = true;
  return live;
}

void LiveSectionIndex::store(IniFile& file) && {
  if (distinct_) {
    // Every CRC differs: the sorted order is the one the engine's sort gives.
    engine_sorted_ = table_.size();
    sorted_ = true;
    lay_out();
  }
  // Needed when sections were pushed after the last sort, which includes pushes made since
  // re-sorting stopped.
  if (!sorted_) sort_table();
  file.section_index_ = std::move(table_);
}

// ---------------------------------------------------------------------------
// The loader

namespace detail {

// CRC of a key name to the key as written, the keys' text in one buffer.
class KeyMap {
 public:
  void reserve(std::size_t keys) { cells_.reserve(keys); }

  // The key kept under `crc`; nothing after keeping `key` under it. The
  // answer is valid until the next change.
  std::optional<std::string_view> find_or_add(std::int32_t crc, std::string_view key) {
    const auto [cell, added] = cells_.try_emplace(crc, Span{});
    // The view points into the shared buffer, which a later append may reallocate.
    if (!added) return std::string_view(text_).substr(cell->offset, cell->length);
    *cell = Span{append(key), static_cast<std::uint32_t>(key.size())};
    return std::nullopt;
  }

  void insert_or_assign(std::int32_t crc, std::string_view key) {
    // Overwriting redirects the cell to a fresh copy of the key; the text of the old key stays in
    // the buffer until the map is discarded.
    const auto [cell, added] = cells_.try_emplace(crc, Span{});
    *cell = Span{append(key), static_cast<std::uint32_t>(key.size())};
  }

 private:
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  std::uint32_t append(std::string_view key) {
    // Offsets and lengths are 32-bit. Subtracting the key's size from the maximum keeps the test
    // itself from overflowing.
    util::check_invariant(text_.size() <= std::numeric_limits<std::uint32_t>::max() - key.size(),
                          "the keys of an INI section hold less than 4 GiB of text");
    const auto offset = static_cast<std::uint32_t>(text_.size());
    text_.append(key);
    return offset;
  }

  ini_parser::detail::CrcSlots<Span> cells_;
  std::string text_;
};

class Loader {
 public:
  Loader(IniFile& file, LiveSectionIndex live) : file_(file), live_(std::move(live)) {}

  static KeyMap key_map_of(const IniSection& section) {
    KeyMap map;
    map.reserve(section.entry_count());
    // When two keys share a CRC, the later one in the section's order stays in the map.
    for (std::string_view key : section.keys()) map.insert_or_assign(ini_parser::ini_name_crc(key), key);
    return map;
  }

  // The put rule: an entry whose key has the same CRC is replaced, and the
  // key moves to the end of its section.
  static void replace_entry(IniSection& section, KeyMap& keys, std::string_view key, std::string_view value) {
    const std::int32_t crc = ini_parser::ini_name_crc(key);
    // Every key of the section has its CRC in the map, so a new CRC is a new
    // key.
    if (const std::optional<std::string_view> kept = keys.find_or_add(crc, key)) {
      // The kept key is a view into the map's buffer, so it must be used before insert_or_assign()
      // below can reallocate that buffer. With A=1, B=2 in the section, putting A=3 leaves B=2,
      // A=3.
      section.remove_key(*kept);
      if (*kept != key) {
        // A key of the same name kept under another CRC slot of the map (only
        // a collision in a section read without this syntax gives one) still
        // moves.
        section.remove_key(key);
        keys.insert_or_assign(crc, key);
      }
    }
    section.append_slot(key, ini_parser::detail::seeded_hash_name(key), value);
  }

  void put_string(std::string_view section_name, std::string_view key, std::string_view value) {
    const std::int32_t crc = ini_parser::ini_name_crc(section_name);
    // Sections are matched by CRC alone, so with repeated names the table decides which of them
    // receives the entry.
    std::optional<std::size_t> position = live_.find(crc);
    if (!position) {
      file_.sections_.emplace_back(section_name);
      position = file_.sections_.size() - 1;
      live_.push(crc, static_cast<std::uint32_t>(*position));
    }
    // The reference is taken only now, because adding a section above can move the others in
    // memory.
    IniSection& section = file_.sections_[*position];
    auto maps = key_maps_.find(*position);
    // The map is built from the entries the section already has, at the first put to it;
    // afterwards replace_entry() keeps the two in step.
    if (maps == key_maps_.end()) maps = key_maps_.emplace(*position, key_map_of(section)).first;
    replace_entry(section, maps->second, key, value);
    touched_.insert(*position);
  }

  void link(std::optional<IniSection>& reading) {
    if (!reading) return;
    // A header without entries of its own leaves no section behind. Otherwise a new section is
    // appended even if the name already exists.
    if (reading->has_entries()) {
      // The CRC is computed before the section, and its name with it, is moved away.
      const std::int32_t crc = ini_parser::ini_name_crc(reading->name());
      file_.sections_.push_back(std::move(*reading));
      live_.push(crc, static_cast<std::uint32_t>(file_.sections_.size() - 1));
    }
    reading.reset();
  }

  // The parent of a header's rest ":[Parent]", if it names a known section.
  std::optional<std::size_t> pre_process(std::string_view rest) {
    std::size_t at = 0;
    // Reads one character without consuming it; a caller accepts it by setting `at` to `next`.
    auto peek = [&](std::size_t& next) -> std::optional<char32_t> {
      if (at >= rest.size()) return std::nullopt;
      next = at;
      return util::utf8::next_code_point(rest, next);
    };
    auto skip_blanks = [&] {
      std::size_t next = 0;
      while (auto c = peek(next)) {
        if (!is_clause_blank(*c)) break;
        at = next;
      }
    };
    auto expect = [&](char32_t wanted) {
      std::size_t next = 0;
      const auto c = peek(next);
      if (!c || *c != wanted) return false;
      at = next;
      return true;
    };
    skip_blanks();
    if (!expect(':')) return std::nullopt;
    skip_blanks();
    if (!expect('[')) return std::nullopt;
    skip_blanks();
    const std::size_t start = at;
    std::size_t name_end = start;
    std::size_t next = 0;
    bool closed = false;
    while (auto c = peek(next)) {
      if (*c == ']') {
        closed = true;
        break;
      }
      // A semicolon before the closing bracket leaves the clause unclosed, so there is no parent.
      if (*c == ';') break;
      at = next;
      // The end moves only past non-blank characters, which trims trailing blanks but keeps inner
      // ones: ":[ Base Type ]" names "Base Type".
      if (!is_clause_blank(*c)) name_end = at;
    }
    if (!closed || name_end == start) return std::nullopt;
    const std::string_view parent = rest.substr(start, name_end - start);
    // This is an ordinary lookup, so it may also sort the table and replace its last hit.
    const auto position = live_.find(ini_parser::ini_name_crc(parent));
    if (!position) {
      util::log::warn(kLogTarget,
                      "An INI section inherits from section '{}', which doesn't exist or has not been parsed yet.",
                      parent);
    }
    return position;
  }

  void copy_section(std::size_t parent_position, std::string_view child) {
    const IniSection& parent = file_.sections_[parent_position];
    std::uint64_t size = 0;
    for (const IniSection::PhysicalItem& item : parent.physical_slots()) {
      size = saturating_add(size, item.key.size() + item.value.size());
    }
    const std::uint64_t total = saturating_add(file_.inherited_bytes_, size);
    // The total covers earlier copies into the same file as well. A copy that would exceed the
    // limit is skipped whole and not counted, so a smaller one may still fit later.
    if (total > copy_limit(file_.loaded_bytes_)) {
      util::log::warn(kLogTarget,
                      "Section '{}' does not inherit from '{}': the INI's inherited sections exceed TILM's copy limit.",
                      child, parent.name());
      return;
    }
    file_.inherited_bytes_ = total;
    // Copied first: the puts may grow the section list or change the parent.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const IniSection::PhysicalItem& item : parent.physical_slots()) entries.emplace_back(item.key, item.value);
    const std::string child_name(child);
    for (const auto& [key, value] : entries) put_string(child_name, key, value);
  }

  // "+" keys are numbered from the file's counter.
  std::string_view numbered_key(std::string_view key, std::string& scratch) {
    if (key != "+") return key;
    scratch = "var_" + std::to_string(file_.plus_key_counter_);
    // The addition is done unsigned, so the counter goes from 2147483647 to -2147483648 without
    // signed overflow. A counter of 7 gives "var_7" and becomes 8. It belongs to the file, so
    // numbering continues across included files.
    file_.plus_key_counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(file_.plus_key_counter_) + 1u);
    return scratch;
  }

  static IniFile fresh(std::string_view text);
  static IniSection into(IniFile& file, std::span<const std::uint8_t> bytes, std::string_view section_name);

  IniFile& file_;
  LiveSectionIndex live_;
  // Key maps by section position, created when a section first receives a put.
  std::unordered_map<std::size_t, KeyMap> key_maps_;
  // Positions of the sections changed by puts; load_into() rebuilds the indexes of these only.
  std::set<std::size_t> touched_;
};

}  // namespace detail

IniFile load_fresh(std::string_view text) { return detail::Loader::fresh(text); }

IniSection load_into(IniFile& file, std::span<const std::uint8_t> bytes, std::string_view section_name) {
  return detail::Loader::into(file, bytes, section_name);
}

IniFile detail::Loader::fresh(std::string_view text) {
  IniFile file;
  // Set before reading because copy_section() derives its limit from it.
  file.loaded_bytes_ = text.size();
  detail::Loader loader(file, LiveSectionIndex{});
  std::optional<IniSection> reading;
  detail::KeyMap reading_keys;
  std::string numbered;
  ini_parser::read_lines(text, [&](std::string_view line) {
    const LexedLine lexed = ini_parser::lex_line(line);
    switch (lexed.kind) {
      case LexedLine::Kind::Section: {
        // The finished section must be in the table before the parent is looked up, or a header
        // could not inherit from the section directly above it.
        loader.link(reading);
        // Inherited entries go in through put_string(), apart from the entries the child is about
        // to read. "[A]", "X=1", "[B]:[A]", "Y=2" gives three sections: A with X, B with X, and a
        // second B with Y.
        if (const auto parent = loader.pre_process(lexed.rest())) loader.copy_section(*parent, lexed.name());
        reading.emplace(lexed.name());
        // A new map, sized like the last section: clearing would wipe every
        // bucket the largest section so far needed.
        reading_keys = detail::KeyMap();
        if (!file.sections_.empty()) {
          reading->reserve_like(file.sections_.back());
          reading_keys.reserve(file.sections_.back().entry_count());
        }
        break;
      }
      case LexedLine::Kind::Entry: {
        // Entries before the first header belong to no section and are dropped.
        if (!reading) break;
        const std::string_view key = loader.numbered_key(lexed.key(), numbered);
        detail::Loader::replace_entry(*reading, reading_keys, key, lexed.value());
        break;
      }
      case LexedLine::Kind::Ignored:
        break;
    }
  });
  // No header follows the last section, so it is linked here.
  loader.link(reading);
  std::move(loader.live_).store(file);
  // The indexes are built once the section list and its entries are final.
  for (IniSection& section : file.sections_) section.build_fresh_index();
  file.rebuild_first_sections();
  return file;
}

IniSection detail::Loader::into(IniFile& file, std::span<const std::uint8_t> bytes, std::string_view section_name) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Splits after the last newline: "[A]\nX=1\nY=2" is read as "[A]\nX=1\n" and then "Y=2", which
  // still goes to A. Input without a newline is all tail and adds nothing, since a header there
  // stops the reading and an entry has no section yet.
  const std::size_t last = all.rfind('\n');
  const std::string_view main_piece = last == std::string_view::npos ? std::string_view{} : all.substr(0, last + 1);
  const std::string_view tail_piece = last == std::string_view::npos ? all : all.substr(last + 1);
  file.loaded_bytes_ = saturating_add(file.loaded_bytes_, bytes.size());

  detail::Loader loader(file, LiveSectionIndex::resume(file));
  IniSection collected(section_name);
  detail::KeyMap collected_keys;
  // Holds its own copy of the name, because the widened text of the first piece is gone when the
  // tail is read.
  std::optional<std::string> current;
  bool seen_header = false;
  bool stopped = false;
  std::string numbered;

  auto read_piece = [&](std::string_view piece, bool tail) {
    const std::string text =
        util::native_string::widen_bytes(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
    ini_parser::read_lines(text, [&](std::string_view line) {
      if (stopped) return;
      const LexedLine lexed = ini_parser::lex_line(line);
      switch (lexed.kind) {
        case LexedLine::Kind::Section: {
          if (tail) {
            // A header on the unterminated last line ends the reading.
            if (seen_header) loader.pre_process(lexed.rest());
            stopped = true;
            return;
          }
          // The parent clause of the first header is ignored; later headers inherit as usual.
          if (seen_header) {
            if (const auto parent = loader.pre_process(lexed.rest())) loader.copy_section(*parent, lexed.name());
          }
          seen_header = true;
          current.emplace(lexed.name());
          break;
        }
        case LexedLine::Kind::Entry: {
          if (!current) break;
          std::string_view key = lexed.key();
          std::string_view value = lexed.value();
          if (key == "+") {
            key = loader.numbered_key(key, numbered);
            // Key and value share 510 bytes, so "var_12" leaves 504 for the value. The longest
            // numbered key has 15 characters, so the subtraction cannot wrap.
            const std::string_view kept = ini_value::truncate_native_bytes(value, 510 - key.size());
            if (kept.size() != value.size()) {
              util::log::warn(kLogTarget,
                              "The value of [{}] {} is cut to {} characters; the text after them is dropped", *current,
                              key, 510 - key.size());
            }
            value = kept;
          }
          loader.put_string(*current, key, value);
          // The result is matched by exact name, while the put goes by CRC. Entries that
          // copy_section() brings in are not collected.
          if (*current == section_name) detail::Loader::replace_entry(collected, collected_keys, key, value);
          break;
        }
        case LexedLine::Kind::Ignored:
          break;
      }
    });
  };
  read_piece(main_piece, false);
  if (!stopped) read_piece(tail_piece, true);

  // The file has had no section index since resume(), so the table goes back before the rebuilds
  // that finish the load.
  std::move(loader.live_).store(file);
  for (std::size_t position : loader.touched_) file.sections_[position].build_fresh_index();
  file.rebuild_first_sections();
  return collected;
}

}  // namespace rules::ini_onyx_syntax
