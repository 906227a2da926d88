#pragma once

// The room INI pack: every gameplay INI of a multiplayer room and every file
// those INIs include, captured by one peer into one JSON document (the pack
// body) that describes each file by reference to the retail game's shipped
// copy, as an edit of it, in full, or (a non-INI include) by the digest of a
// file every peer must hold. A small manifest (SHA-256 and length of the
// body) lets peers agree on rules and prove a transferred body.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "assets/asset_manager/asset_store.h"
#include "assets/shared_bytes.h"
#include "rules/room_inis/json.h"
#include "util/error.h"
#include "util/ini_roots.h"

namespace rules::room_inis {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::room_inis";

inline constexpr std::uint64_t kMaxPackBytes = 8'388'608;
// Bytes of files one pack captures or one binding rebuilds (each file once),
// and include bytes loaded while one root expands (every load counted).
inline constexpr std::uint64_t kFileBudget = 16'777'216;
inline constexpr std::size_t kMaxIncludes = 1024;
inline constexpr std::size_t kMaxNameBytes = 240;
// Prefix plus suffix must exceed this for a change to travel as an edit.
inline constexpr std::uint64_t kShortestEdit = 128;
// The longest manifest text read from a stream.
inline constexpr std::size_t kManifestTextLimit = 4096;

inline constexpr std::size_t kSlotCount = 5;
inline constexpr std::string_view kLangRuleName = "langrule.ini";

using SlotNames = std::array<std::string, kSlotCount>;

// --- Name rules ---------------------------------------------------------------

// At most 240 bytes; every "/"-separated component non-empty, not beginning
// with ".", not ending with a space or ".", without control characters,
// double quotes or \ : * ? < > |; the last component none of the engine's
// own settings files (exact comparison: callers lower-case first).
bool dependency_name(std::string_view name);
// A dependency name of at least four bytes ending in ".ini" (lower case).
bool ini_name(std::string_view name);
// An INI name of one component: what a gameplay root slot may be named.
bool root_name(std::string_view name);

// The names ASCII-lower-cased (letters A to Z only).
SlotNames names(const std::array<std::string_view, kSlotCount>& names);
// The five slot names of a pack: the roots' rules, art and AI names, the
// mode INI name and "langrule.ini", lower-cased.
SlotNames slot_names(const util::ini_roots::IniRoots& roots, std::string_view mode_ini);

// --- Manifest -----------------------------------------------------------------

struct RoomIniManifest {
  std::string source_sha256;  // 64 lower-case hexadecimal digits
  std::uint64_t byte_length = 0;

  // The manifest of a body.
  static RoomIniManifest of(std::span<const std::uint8_t> body);

  // 1 <= byte_length <= 8 MiB and a lower-case SHA-256 text.
  bool valid() const;
  // valid, the body exactly byte_length long and its SHA-256 the digest;
  // otherwise "room INI pack differs from the advertised file".
  util::Result<void> verify(std::span<const std::uint8_t> body) const;

  // {"source_sha256":...,"byte_length":...}, compact.
  std::string to_json() const;
  void write(json::Writer& writer) const;
  util::Result<void> write_json(std::ostream& out) const;
  static util::Result<RoomIniManifest> from_json(std::string_view text);
  // Reads the stream to its end; a text longer than kManifestTextLimit is refused.
  static util::Result<RoomIniManifest> read_json(std::istream& in);
  static util::Result<RoomIniManifest> from_value(const json::Value& value);

  friend bool operator==(const RoomIniManifest&, const RoomIniManifest&) = default;
};

// --- Contents -----------------------------------------------------------------

// How one file travels in a pack.
struct Content {
  // Byte-identical to the shipped copy of that digest.
  struct Retail {
    std::string sha256;
    friend bool operator==(const Retail&, const Retail&) = default;
  };
  // The shipped copy's first `prefix` bytes, the decoded data, then its last
  // `suffix` bytes.
  struct Edit {
    std::string base;  // the shipped copy's digest
    std::uint64_t prefix = 0;
    std::uint64_t suffix = 0;
    std::string data;  // base64
    friend bool operator==(const Edit&, const Edit&) = default;
  };
  // The whole file in base64.
  struct File {
    std::string base64;
    friend bool operator==(const File&, const File&) = default;
  };
  // A non-INI include every peer must hold with exactly this digest.
  struct Installed {
    std::string sha256;
    friend bool operator==(const Installed&, const Installed&) = default;
  };

  std::variant<Retail, Edit, File, Installed> value;

  // The file against its optional shipped copy: Retail when equal, an edit
  // when the common prefix and suffix exceed 128 bytes, the file otherwise.
  static Content capture(std::span<const std::uint8_t> file, std::optional<std::span<const std::uint8_t>> shipped);

  void write(json::Writer& writer) const;
  static util::Result<Content> from_value(const json::Value& value);

  friend bool operator==(const Content&, const Content&) = default;
};

// --- Pack body ------------------------------------------------------------------

// The document a pack body holds.
struct Sources {
  std::uint8_t version = 1;
  SlotNames names;
  std::array<std::optional<Content>, kSlotCount> roots;
  std::map<std::string, Content> includes;  // by normalised include identity, in byte order
  bool mod_rules = false;

  // The body text: compact, keys "version", "names", "roots", "includes",
  // "mod_rules".
  std::string to_json() const;
  static util::Result<Sources> from_json(std::string_view body);
  static util::Result<Sources> from_value(const json::Value& value);

  friend bool operator==(const Sources&, const Sources&) = default;
};

// A captured pack: its manifest and the body, shared and never changed.
struct RoomIniPack {
  RoomIniManifest manifest;
  assets::shared_bytes::SharedBytes body;

  // A pack of a body text, with the body's own manifest.
  static RoomIniPack of_body(std::string body);

  // Captures the store's gameplay INIs (rules, art, AI, the mode INI when
  // named, "langrule.ini" while a mod folder is active) and, when Onyx plays
  // for the store, every file their include directives load. The thread's
  // Onyx reading mode is set for the capture and restored afterwards.
  static util::Result<RoomIniPack> capture(const assets::asset_manager::AssetStore& store, std::string_view mode_ini,
                                           bool seats_computers);

  std::string_view body_text() const { return {reinterpret_cast<const char*>(body.data()), body.size()}; }
};

}  // namespace rules::room_inis
