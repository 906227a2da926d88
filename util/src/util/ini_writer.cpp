/*
 * Edits INI text line by line, with each line split into content and line ending so that it can be
 * copied back byte for byte. Two recognisers tell headers and key lines from the rest, and names
 * are compared without regard to ASCII case. Setting values scans the lines first and writes
 * afterwards, while the removals filter them in a single pass. Replacing a section chains both: a
 * removal, then a set that finds no such section and appends it.
 */
#include "util/ini_writer.h"

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/utf8.h"

namespace util::ini_writer {
namespace {

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Hands f views into text, in order. "a\r\nb" gives "a" with ending "\r\n", then "b" with an empty
// ending; a CR without an LF after it stays in the content. A final line break yields no extra
// empty line.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      f(Line{text.substr(pos), {}});
      return;
    }
    std::size_t end = lf;
    std::size_t ending_start = lf > pos && text[lf - 1] == '\r' ? lf - 1 : lf;
    f(Line{text.substr(pos, ending_start - pos), text.substr(ending_start, end + 1 - ending_start)});
    pos = lf + 1;
  }
}

struct Wanted {
  std::string_view key;
  std::string_view value;
  std::optional<std::size_t> line;  // the line it rewrites
};

std::expected<std::vector<Wanted>, IniWriteError> wanted_list(std::string_view section, const Values& values) {
  if (has_line_break(section)) return std::unexpected(IniWriteError{IniWriteError::Part::Section, {}});
  std::vector<Wanted> wanted;
  wanted.reserve(values.size());
  for (const auto& [raw_key, value] : values) {
    std::string_view key = utf8::trim(raw_key);
    if (has_line_break(key)) return std::unexpected(IniWriteError{IniWriteError::Part::Key, std::string(key)});
    if (has_line_break(value)) return std::unexpected(IniWriteError{IniWriteError::Part::Value, std::string(key)});
    // A repeated key keeps its first place but takes the last spelling and value: A=1, b=2, a=3
    // becomes a=3, b=2. The list thus holds no key twice, and a line can match only one entry.
    auto same = std::find_if(wanted.begin(), wanted.end(),
                             [&](const Wanted& w) { return ascii::equals_ignore_case(w.key, key); });
    if (same != wanted.end()) {
      same->key = key;
      same->value = value;
    } else {
      wanted.push_back(Wanted{key, value, std::nullopt});
    }
  }
  return wanted;
}

void append_entry(std::string& out, const Wanted& w) {
  out += w.key;
  out += '=';
  out += w.value;
  out += "\r\n";
}

}  // namespace

std::string IniWriteError::message() const {
  switch (part) {
    case Part::Section:
      return "an INI section name cannot hold a line break";
    case Part::Key:
      return "an INI key cannot hold a line break";
    case Part::Value:
      return fmt::format("the INI value of {} cannot hold a line break", key);
  }
  return {};
}

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  for_each_line(text, [&](const Line& line) { lines.push_back(line); });
  return lines;
}

// Only the part up to the first '=' has to be valid UTF-8, so a key line is still recognised when
// its value holds other bytes. "a = b=c" gives "a"; "=5" gives nothing, as its key is empty.
std::optional<std::string_view> key_name_bytes(std::string_view content) {
  std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view head = content.substr(0, eq + 1);
  if (!utf8::is_valid(head)) return std::nullopt;
  std::string_view trimmed = utf8::trim(head);
  if (trimmed.starts_with('#') || trimmed.starts_with(';') || trimmed.starts_with('[')) return std::nullopt;
  std::string_view key = utf8::trim(content.substr(0, eq));
  if (key.empty()) return std::nullopt;
  return key;
}

// Text after the closing bracket, as in "[a] ; x", makes the line no header. "[]" is a header with
// an empty name, which is not the same as nullopt.
std::optional<std::string_view> section_header_name(std::string_view content) {
  if (!utf8::is_valid(content)) return std::nullopt;
  std::string_view trimmed = utf8::trim(content);
  if (trimmed.size() < 2 || !trimmed.starts_with('[') || !trimmed.ends_with(']')) return std::nullopt;
  return utf8::trim(trimmed.substr(1, trimmed.size() - 2));
}

std::expected<std::string, IniWriteError> set_ini_byte_values(std::string_view text, std::string_view section,
                                                              const Values& values) {
  // Returns before the section is looked for, so an empty list adds no bare header;
  // replace_ini_section relies on this.
  if (values.empty()) return std::string(text);
  auto wanted_or = wanted_list(section, values);
  if (!wanted_or) return std::unexpected(wanted_or.error());
  std::vector<Wanted>& wanted = *wanted_or;
  std::string_view name = utf8::trim(section);

  std::vector<Line> lines = split_lines(text);
  bool found = false;
  bool inside = false;
  std::optional<std::size_t> insertion;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto header = section_header_name(lines[i].content)) {
      if (found) {
        inside = false;
        break;  // only the first section of that name is edited
      }
      if (ascii::equals_ignore_case(*header, name)) {
        found = inside = true;
        insertion = i;
      }
      continue;
    }
    if (!inside) continue;
    if (auto key = key_name_bytes(lines[i].content)) {
      // Moves down with each key line, so new keys land above the blank lines or comments that
      // close the section.
      insertion = i;
      for (Wanted& w : wanted) {
        if (!w.line && ascii::equals_ignore_case(w.key, *key)) {
          w.line = i;
          break;
        }
      }
    }
  }
  // A line may be claimed by one wanted key only; a key that appeared twice
  // in the section keeps its later lines untouched.
  std::vector<const Wanted*> by_line(lines.size(), nullptr);
  // by_line points into wanted, which must not grow or be reordered from here on.
  for (const Wanted& w : wanted) {
    if (w.line) by_line[*w.line] = &w;
  }

  std::size_t added = 0;
  for (const Wanted& w : wanted) added += w.key.size() + w.value.size() + 3;
  std::string out;
  out.reserve(text.size() + added + section.size() + 8);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (const Wanted* w = by_line[i]) {
      out += w->key;
      out += '=';
      out += w->value;
      out += line.ending.empty() ? std::string_view("\r\n") : line.ending;
    } else {
      out += line.content;
      out += line.ending;
    }
    if (insertion && *insertion == i) {
      bool first = true;
      for (const Wanted& w : wanted) {
        if (w.line) continue;
        // An unterminated line, as in "[a]" alone, needs a line break before the first new entry;
        // append_entry ends the others itself.
        if (first && !out.empty() && out.back() != '\n') out += "\r\n";
        first = false;
        append_entry(out, w);
      }
    }
  }
  // No entry was matched to a line in this case, so all of them are appended.
  if (!found) {
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    out += '[';
    out += section;
    out += "]\r\n";
    for (const Wanted& w : wanted) append_entry(out, w);
  }
  return out;
}

std::expected<std::string, IniWriteError> set_ini_values(std::string_view text, std::string_view section,
                                                         const Values& values) {
  return set_ini_byte_values(text, section, values);
}

std::string remove_ini_keys(std::string_view text, std::string_view section,
                            const std::vector<std::string_view>& keys) {
  if (keys.empty()) return std::string(text);
  std::string_view name = utf8::trim(section);
  std::string out;
  out.reserve(text.size());
  bool inside = false;
  for_each_line(text, [&](const Line& line) {
    if (auto header = section_header_name(line.content)) {
      // Judged anew at each header, so later sections of the same name are edited too, unlike in
      // set_ini_byte_values.
      inside = ascii::equals_ignore_case(*header, name);
    } else if (inside) {
      if (auto key = key_name_bytes(line.content)) {
        for (std::string_view k : keys) {
          if (ascii::equals_ignore_case(utf8::trim(k), *key)) return;
        }
      }
    }
    out += line.content;
    out += line.ending;
  });
  return out;
}

std::string remove_ini_sections(std::string_view text, const std::function<bool(std::string_view)>& accepts) {
  std::string out;
  out.reserve(text.size());
  bool removing = false;
  for_each_line(text, [&](const Line& line) {
    if (auto header = section_header_name(line.content)) {
      removing = accepts(*header);
      if (removing) return;
    } else if (removing) {
      return;
    }
    out += line.content;
    out += line.ending;
  });
  return out;
}

// The section ends up last, wherever it stood: replacing a with x=5 in "[a]\r\nx=1\r\n[b]\r\n"
// gives "[b]\r\n[a]\r\nx=5\r\n".
std::expected<std::string, IniWriteError> replace_ini_section(std::string_view text, std::string_view section,
                                                              const Values& values) {
  std::string_view name = utf8::trim(section);
  std::string without =
      remove_ini_sections(text, [&](std::string_view header) { return ascii::equals_ignore_case(header, name); });
  return set_ini_byte_values(without, section, values);
}

}  // namespace util::ini_writer
