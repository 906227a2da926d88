#pragma once

// The language check: compares a language file with the built-in English
// catalog and reports what a translator still has to do.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace i18n {

struct CheckReport {
  std::string file;                       // as the caller gave it
  std::vector<std::string> plural_forms;  // the forms the language's rules use
  // (English label, English text), views of the built-in English catalog,
  // which lives as long as the program.
  std::vector<std::pair<std::string_view, std::string_view>> untranslated;
  std::vector<std::string> plural_missing;
  std::vector<std::string> differing;
  std::vector<std::string> unknown_labels;  // sorted
  std::vector<std::string> problems;        // the file's parse problems, as many as the parse keeps
  std::size_t more_problems = 0;            // the lines not understood past those
  std::optional<std::string> tag;           // from the file name
  std::optional<std::string> name;          // the file's [Language] Name
  std::size_t total = 0;                    // distinct English labels
  std::size_t game_texts = 0;               // the file's labels for the game's own string table
  bool right_to_left = false;

  // A tag and nothing left to do.
  bool complete() const;

  // The report as printed, every line ending with a line feed.
  std::string text() const;
};

std::ostream& operator<<(std::ostream& out, const CheckReport& report);

// The tag of a file named tilmark.<tag>.ini (prefix and suffix in any ASCII
// case), when the tag is a valid language identifier.
std::optional<std::string> tag_from_file_name(std::string_view file_name);

// Never fails; the text is UTF-8 (the caller rejects other bytes).
CheckReport check(std::string_view file_name, std::string_view file_text);

}  // namespace i18n
