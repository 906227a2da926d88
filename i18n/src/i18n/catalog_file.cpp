/*
 * Turns the text of a language file into labelled entries and a list of problems. parse goes line
 * by line, with the current section deciding what a line means, and a line it cannot use is
 * reported with its number while the reading goes on. Entries keep the label as written; key and
 * label_key fold the case when a lookup or comparison needs it.
 */
#include "i18n/catalog_file.h"

#include <fmt/format.h>

#include "i18n/text.h"

namespace i18n {
namespace {

enum class Section { None, Language, Strings, Unknown };

// Only a backslash followed by n is special. Any other backslash is copied, so \t stays two
// characters, and \\n becomes a backslash and a line feed.
std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// After 100 kept messages only the count grows, which bounds the memory a file of rubbish can
// take.
template <class... T>
void add_problem(FileContents& contents, fmt::format_string<T...> format, T&&... args) {
  if (contents.problems.size() < kMaxProblems) {
    contents.problems.push_back(fmt::format(format, std::forward<T>(args)...));
  } else {
    ++contents.more_problems;
  }
}

}  // namespace

std::string label_key(std::string_view label) { return to_ascii_upper(label); }

std::string Entry::key() const {
  std::string key = label_key(label);
  if (form) {
    key.push_back('[');
    key.append(plural_form_name(*form));
    key.push_back(']');
  }
  return key;
}

FileContents parse(std::string_view text) {
  FileContents contents;
  // Left in place, the mark would stick to the first line and hide a section header there.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  Section section = Section::None;
  std::size_t n = 0;
  while (!text.empty()) {
    ++n;
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A last line without a line feed takes all that remains; a final line feed does not start
    // another numbered line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (raw.ends_with('\r')) raw.remove_suffix(1);
    std::string_view line = trim_white_space(raw);
    if (line.empty() || line.front() == ';') continue;

    // The length test keeps a lone "[" from making size - 2 wrap. A header without its closing
    // bracket falls through and is treated as a text line.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string_view name = trim_white_space(line.substr(1, line.size() - 2));
      if (equals_ascii_ignoring_case(name, "Language")) {
        section = Section::Language;
      } else if (equals_ascii_ignoring_case(name, "Strings")) {
        section = Section::Strings;
      } else {
        add_problem(contents, "line {}: unknown section [{}]", n, name);
        section = Section::Unknown;
      }
      continue;
    }

    // The lines of an unknown section are ignored after the one problem of
    // its header.
    if (section == Section::Unknown) continue;

    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      add_problem(contents, "line {}: not Label=Text: {}", n, line);
      continue;
    }
    std::string_view label = trim_white_space(line.substr(0, equals));
    // Only the first equals sign divides, so a text may contain more. Trimming comes before
    // unescaping, so a \n written at either end of a text survives as a line feed.
    std::string value = unescape(trim_white_space(line.substr(equals + 1)));

    switch (section) {
      case Section::None:
        add_problem(contents, "line {}: a text before [Strings]", n);
        break;
      case Section::Language:
        if (equals_ascii_ignoring_case(label, "Name")) {
          contents.name = std::move(value);
        } else {
          add_problem(contents, "line {}: [Language] has only Name=, not {}=", n, label);
        }
        break;
      case Section::Strings: {
        std::optional<PluralForm> form;
        if (!label.empty() && label.back() == ']') {
          std::size_t open = label.find('[');
          if (open != std::string_view::npos && open < label.size() - 1) {
            // For TILM:Files[few] the size is 15 and open is 10, so this takes 3 characters from
            // position 11: "few".
            std::string_view form_text = label.substr(open + 1, label.size() - open - 2);
            form = plural_form_from_name(trim_white_space(form_text));
            if (!form) {
              add_problem(contents, "line {}: [{}] is not a plural form; use zero, one, two, few, many or other", n,
                          form_text);
              // Leaves the switch, so the text is dropped rather than stored as a plain one.
              break;
            }
            label = trim_white_space(label.substr(0, open));
          }
        }
        // Tested after the form is cut off, so "[one]=x" is caught as well as "=x".
        if (label.empty()) {
          add_problem(contents, "line {}: a text without a label", n);
          break;
        }
        contents.entries.push_back(Entry{std::string(label), std::move(value), n, form});
        break;
      }
      case Section::Unknown:
        break;
    }
  }
  return contents;
}

}  // namespace i18n
