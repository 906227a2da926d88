#pragma once

// The records the asset store keeps and gives: archives with their
// identifiers, install problems, the disc media mode, where a named archive
// can be had, cached loads, theater archives opened without mounting, and the
// chosen sound index sources.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/mix_archive.h"
#include "assets/shared_bytes.h"

namespace assets::asset_manager {

// One archive and the identifier it is known by: a file name as asked for
// ("du2md.mix"), a nested archive ("du2.mix -> cache.mix"), or a media
// archive in a subfolder ("MIXFILES\MOVIES01.MIX").
struct NamedArchive {
  std::string name;
  mix_archive::MixArchive archive;
};

// One problem found while a folder's archives were mounted.
struct ArchiveIssue {
  std::string name;     // the archive name or file pattern
  std::string message;  // the displayed asset error
  bool required = false;

  friend bool operator==(const ArchiveIssue&, const ArchiveIssue&) = default;
};

// How the disc media archives (maps and movies) are mounted.
struct MediaArchiveMode {
  // The archives of one disc, numbered media_index + 1 in their names.
  struct Numbered {
    std::int32_t media_index = 0;
    friend bool operator==(const Numbered&, const Numbered&) = default;
  };
  // Every disc's archive that a wildcard search finds.
  struct CdWildcard {
    friend bool operator==(const CdWildcard&, const CdWildcard&) = default;
  };

  std::variant<Numbered, CdWildcard> value;

  static MediaArchiveMode numbered(std::int32_t media_index) { return {Numbered{media_index}}; }
  static MediaArchiveMode cd_wildcard() { return {CdWildcard{}}; }
  bool is_wildcard() const { return std::holds_alternative<CdWildcard>(value); }

  // "CdWildcard" or "Numbered { media_index: N }".
  std::string debug() const;

  friend bool operator==(const MediaArchiveMode&, const MediaArchiveMode&) = default;
};

// Where an archive of a given name can be had.
struct ArchiveLocation {
  struct Mounted {};
  struct LooseFile {
    std::filesystem::path path;
  };
  struct Unregistered {
    std::size_t position = 0;
  };
  struct Nested {
    std::size_t priority = 0;
    std::int32_t id = 0;
  };
  std::variant<Mounted, LooseFile, Unregistered, Nested> value;
};

// A cached read: a private copy of the file and its source label.
struct MixFileLoad {
  std::shared_ptr<const shared_bytes::ByteBuffer> bytes;
  std::shared_ptr<const std::string> source;
};

// A theater archive opened without mounting it.
struct UnmountedArchive {
  std::string name;  // the identifier it would have if mounted
  // Absent (opening it failed), borrowed from the unregistered archives, or
  // opened for this list alone.
  std::variant<std::monostate, const mix_archive::MixArchive*, mix_archive::MixArchive> archive;

  const mix_archive::MixArchive* get() const;
};

// Where a sound index file was found when the pair was chosen.
struct SelectedAudioRef {
  std::string source;                     // the resolved entry's source text
  std::optional<std::string> loose_name;  // the asked name, for a loose file
  std::int32_t id = 0;

  friend bool operator==(const SelectedAudioRef&, const SelectedAudioRef&) = default;
};

struct SelectedAudioPair {
  std::optional<SelectedAudioRef> idx;
  std::optional<SelectedAudioRef> bag;

  friend bool operator==(const SelectedAudioPair&, const SelectedAudioPair&) = default;
};

}  // namespace assets::asset_manager
