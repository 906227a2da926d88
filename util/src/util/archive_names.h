#pragma once

// The names of the retail game's numbered and special MIX archives, for the
// expansion (the default) and the base game, and the checks that keep names
// from a mod or a setting plain, portable file names.

#include <expected>
#include <string>
#include <string_view>

namespace util::archive_names {

struct ArchiveNameError {
  std::string text;
  const std::string& message() const { return text; }
};

// Default-constructed: the expansion's names.
struct ArchiveNames {
  std::string expansion_prefix = "expandmd";
  std::string map_prefix = "mapsmd";
  std::string multiplayer = "multimd.mix";
  std::string theme = "thememd.mix";
  std::string movie_prefix = "movmd";

  // The base game's names.
  static ArchiveNames du2();

  // The first field that is not a plain prefix or a plain ".mix" name.
  std::expected<void, ArchiveNameError> validate() const;

  friend bool operator==(const ArchiveNames&, const ArchiveNames&) = default;
};

// Not empty, and only ASCII letters, digits, '_' and '-'.
bool plain_stem(std::string_view text);

// CON, PRN, AUX, NUL, COM0-9 or LPT0-9, ignoring ASCII case.
bool reserved_device(std::string_view stem);

}  // namespace util::archive_names
