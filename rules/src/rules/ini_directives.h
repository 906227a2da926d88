#pragma once

// Include and inherit directives of the community extensions, expanded in a
// parsed file before any rule is read from it:
// - the section "#include" (the Onyx form): each value names a file that is
//   read and merged in; included files may add to "#include" in turn;
// - the section "$Include" (depth first): each non-empty value names a file
//   whose own "$Include" list is expanded right after it;
// - the key "$Inherits" in any section: parent sections whose keys the
//   section receives wherever it does not set them itself.
// The expansion never opens files: the caller's loader turns an include name
// into bytes. All work is bounded (nesting depth, include references,
// inherited text, and the loader's own byte budget).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/shared_bytes.h"
#include "rules/ini_parser/file.h"

namespace rules::ini_directives {

// The most include references one expansion reads.
inline constexpr std::size_t kIncludeReferenceLimit = 1024;

struct DirectiveOptions {
  std::size_t max_depth = 64;    // entries the active chain may hold beyond the top
  bool fail_fast = false;        // a reported diagnostic ends the expansion
  bool hash_includes = false;    // expand "#include"
  bool dollar_includes = false;  // expand "$Include"

  // Depth 64, collecting, "#include" exactly when Onyx plays on this thread
  // now, never "$Include".
  static DirectiveOptions production();
  // Whether the file has a section of an enabled include form.
  bool expands_includes(const ini_parser::IniFile& file) const;

  friend bool operator==(const DirectiveOptions&, const DirectiveOptions&) = default;
};

enum class DiagnosticKind : std::uint8_t {
  InvalidDepth,
  IncludeCycle,
  IncludeDepthLimit,
  IncludeWorkLimit,
  IncludeMissing,
  IncludeLoadFailed,
  InheritanceCycle,
  InheritanceDepthLimit,
  InheritanceParentMissing,
  InheritanceWorkLimit,
};
std::string_view kind_name(DiagnosticKind kind);

struct DirectiveDiagnostic {
  DiagnosticKind kind = DiagnosticKind::InvalidDepth;
  std::string source_name;  // the top file's name as the caller gave it
  std::vector<std::string> reference_chain;
  std::string message;

  // "{kind} in {source}: {message} (chain: a -> b)".
  std::string display() const;
  std::string debug() const;
  util::Error to_error() const { return util::Error(display()); }

  friend bool operator==(const DirectiveDiagnostic&, const DirectiveDiagnostic&) = default;
};

struct ExpandedIni {
  ini_parser::IniFile ini;
  std::vector<DirectiveDiagnostic> diagnostics;  // in the order they arose
};

// What a loader answers for an include name.
struct IncludeOutcome {
  struct Missing {};
  struct Failed {
    std::string message;
  };
  std::variant<assets::shared_bytes::SharedBytes, Missing, Failed> value;

  static IncludeOutcome bytes(assets::shared_bytes::SharedBytes bytes) { return IncludeOutcome{std::move(bytes)}; }
  static IncludeOutcome missing() { return IncludeOutcome{Missing{}}; }
  static IncludeOutcome failed(std::string message) { return IncludeOutcome{Failed{std::move(message)}}; }
};

// Called with the include name exactly as the directive gives it, only for
// includes that passed the seen, cycle, depth and name checks, at most once
// per attempt and in the order the expansion reaches them.
using IncludeLoader = std::function<IncludeOutcome(std::string_view name)>;

// The normalised identity of an include name: backslashes as slashes, empty
// and "." segments dropped, ".." resolved where it can be, ASCII lower case.
std::string include_identity(std::string_view name);

// Whether an include name stays inside the game's file namespace: not
// absolute, no drive, no control character, and no ".." left once resolved.
bool include_name_is_inside(std::string_view name);

std::expected<ExpandedIni, DirectiveDiagnostic> process_directives(ini_parser::IniFile file,
                                                                   std::string_view source_name,
                                                                   const IncludeLoader& loader,
                                                                   const DirectiveOptions& options);

}  // namespace rules::ini_directives
