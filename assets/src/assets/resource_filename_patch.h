#pragma once

// The file names that a mod's hook libraries patch into the retail
// executable. A library is read as bytes only, never loaded or run: its
// 32-bit PE headers and section table are checked, its ".patch" records are
// walked, and those that overwrite one of the executable's known file-name
// strings give the mod's name for that kind of file. Every scan is bounded:
// headers within the first 65536 bytes, at most 65536 patch records, record
// sections of at most 1 MiB, strings of at most 255 bytes, names of at most
// 24 bytes.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/asset_manager/store_records.h"
#include "util/error.h"

namespace assets::resource_filename_patch {

enum class CdMovieLiteral : std::uint8_t { RootWildcard, SubdirWildcard, Root01, Subdir01, Root03, Subdir03 };

// The kinds of name a mod can replace, in report order.
struct ResourceSlot {
  enum class Kind : std::uint8_t {
    Rules,
    Art,
    Ai,
    Sound,
    Eva,
    Theme,
    Battle,
    Mission,
    MapSelect,
    Modes,
    MapCatalog,
    TheaterSuffix,
    ExpansionPrefix,
    MapPrefix,
    MultiplayerMix,
    ThemeMix,
    MoviePrefix,
    CdMapWildcard,
    CdMovie,
  };
  Kind kind = Kind::Rules;
  CdMovieLiteral movie = CdMovieLiteral::RootWildcard;  // CdMovie only

  friend auto operator<=>(const ResourceSlot&, const ResourceSlot&) = default;
};

constexpr ResourceSlot slot(ResourceSlot::Kind kind) { return {kind, CdMovieLiteral::RootWildcard}; }
constexpr ResourceSlot cd_movie(CdMovieLiteral literal) { return {ResourceSlot::Kind::CdMovie, literal}; }

// The slot's name in messages ("Rules", "MapSelect", ...).
std::string_view slot_name(ResourceSlot slot);

// A slot to its lower-case name; an absent name records an incomplete or
// conflicting finding.
using NameMap = std::map<ResourceSlot, std::optional<std::string>>;

// One known string of the retail executable.
struct RetailName {
  std::uint32_t address;
  std::string_view text;
  ResourceSlot slot;

  // The string's storage runs to here: its length with the two lowest bits
  // cleared, plus four.
  std::uint64_t storage_end() const { return std::uint64_t{address} + (text.size() & ~std::size_t{3}) + 4; }
};

// Sorted by address.
extern const std::array<RetailName, 24> kRetailNames;

inline constexpr std::size_t kMaxHeaderBytes = 65536;

struct SectionHeader {
  std::array<std::uint8_t, 8> name{};
  std::uint32_t virtual_size = 0;
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;

  bool named(std::string_view text) const;
};

struct PeHeaders {
  std::uint32_t image_base = 0;
  std::vector<SectionHeader> sections;
  std::uint32_t size_of_headers = 0;
};

struct NeedBytes {
  std::size_t count = 0;
};
struct NotCandidate {};

using HeaderProbe = std::variant<NeedBytes, NotCandidate, PeHeaders>;

// The headers of a 32-bit PE library from the bytes read so far, or how many
// bytes are needed, or that the file is no candidate.
HeaderProbe pe_headers(std::span<const std::uint8_t> bytes);

struct Accept {};
struct Reject {};
using HeaderVerdict = std::variant<NeedBytes, Reject, Accept>;

// Asks for more bytes while the headers are incomplete; accepts a library
// whose section table holds a ".patch" section.
HeaderVerdict patch_header(std::span<const std::uint8_t> bytes);

struct Section {
  std::array<std::uint8_t, 8> name{};
  std::uint32_t usable_size = 0;  // the smaller of virtual and raw size
  std::uint32_t virtual_size = 0;
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_offset = 0;
  std::uint32_t raw_size = 0;
  std::span<const std::uint8_t> bytes;  // raw_size bytes at raw_offset

  std::span<const std::uint8_t> usable() const { return bytes.first(usable_size); }
};

// A parsed library; its sections view the bytes given to parse.
class Dll {
 public:
  static std::optional<Dll> parse(std::span<const std::uint8_t> data);

  // The zero-terminated string (at most 255 bytes) at a virtual address.
  std::optional<std::string_view> c_string(std::uint32_t address) const;
  // True when a 16-byte record of the section names `name` (ASCII case
  // ignored) through the address at `address_offset` in the record.
  bool declares(std::span<const std::uint8_t> records, std::string_view name, std::size_t address_offset = 4) const;
  // The file position of a virtual address (0 when no section holds it).
  std::uint64_t file_position(std::uint32_t address) const;

  std::uint32_t image_base() const { return image_base_; }
  std::size_t data_length() const { return data_length_; }
  const std::vector<Section>& sections() const { return sections_; }

 private:
  std::uint32_t image_base_ = 0;
  std::size_t data_length_ = 0;
  std::vector<Section> sections_;
};

// Tells whether the library's hook lists declare hooks.
using HookListTest = std::function<bool()>;

// The names the library's patches give, or nothing when it is no usable
// patch library for the host.
std::optional<NameMap> read(std::span<const std::uint8_t> bytes, const HookListTest& hook_lists, std::string_view host);

// The name a patch of `patch` bytes at offset `offset` in the retail text
// makes, lower-cased.
std::optional<std::string> replacement(ResourceSlot slot, std::string_view retail, std::uint64_t offset,
                                       std::span<const std::uint8_t> patch);

// The slot's name for a candidate text replacing the retail text.
std::optional<std::string> resource_name(ResourceSlot slot, std::string_view retail, std::string_view candidate);

// Equal present names stay; anything else makes the slot's name absent.
void merge_name(NameMap& names, ResourceSlot slot, const std::optional<std::string>& name);

// Folds the disc names into the prefixes in the wildcard media mode and
// drops the disc slots and the stock names.
util::Result<void> finish_names(NameMap& names, const asset_manager::MediaArchiveMode& media);

}  // namespace assets::resource_filename_patch
