#pragma once

// The catalog file format: one language's labelled texts.
//
//   [Language]
//   Name=Deutsch
//   [Strings]
//   TILM:PlayAsGuest=Als Gast spielen
//   TILM:LobbySpectators[one]={count} Zuschauer
//
// UTF-8, an optional byte-order mark, line-feed line ends (a carriage return
// before one is dropped). Lines are trimmed of Unicode white space; empty
// lines and lines starting with ";" are ignored. A backslash followed by n in
// a text is a line feed. Labels are ASCII-case-insensitive: every lookup goes
// through Entry::key.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/plural_form.h"

namespace i18n {

struct Entry {
  std::string label;     // as written, trimmed, without a plural suffix; never empty
  std::string text;      // after escape processing
  std::size_t line = 0;  // 1-based
  std::optional<PluralForm> form;

  // The label with a to z upper-cased, then "[form]" when it has a form:
  // TILM:DownloadMap[One] and tilm:downloadmap[one] both give TILM:DOWNLOADMAP[one].
  std::string key() const;
};

// Problems one parse keeps; the lines not understood past them are only
// counted. A language file written by hand has a few.
inline constexpr std::size_t kMaxProblems = 100;

struct FileContents {
  std::vector<Entry> entries;         // in file order, duplicates kept
  std::vector<std::string> problems;  // one per line not understood, in file order, the first kMaxProblems
  std::size_t more_problems = 0;      // lines not understood past those
  std::optional<std::string> name;    // the [Language] Name
};

// Never fails: each line it cannot use gives one problem and is skipped.
FileContents parse(std::string_view text);

// The key of a label without a form: a to z turned into A to Z.
std::string label_key(std::string_view label);

}  // namespace i18n
