/*
 * Works out which archive and INI names a patch library writes over the retail executable's
 * strings. In read, Dll::parse checks the layout, section tests decide whether the library applies
 * to the host, and patch records that fall inside a string of kRetailNames go through replacement
 * and resource_name into a NameMap by way of merge_name. patch_header is the cheaper test for a
 * partly read file. finish_names comes last, once the names are merged, because it drops the disc
 * slots. A slot with an absent name differs from a missing slot: a patch touched it but left no
 * single usable name.
 */
#include "assets/resource_filename_patch.h"

#include <algorithm>
#include <cstring>

#include "util/archive_names.h"
#include "util/ascii.h"
#include "util/ini_roots.h"
#include "util/read_helpers.h"
#include "util/utf8.h"

namespace assets::resource_filename_patch {
namespace {

using Kind = ResourceSlot::Kind;
using util::read_helpers::read_u16_le;
using util::read_helpers::read_u32_le;

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kCharacteristicDll = 0x2000;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMaxSections = 96;
// The fields read from the optional header end 64 bytes into it, so this minimum keeps those reads
// inside the header.
constexpr std::uint16_t kMinOptionalHeader = 96;
constexpr std::size_t kSectionHeaderBytes = 40;
constexpr std::size_t kRecordBytes = 16;
constexpr std::uint32_t kMaxRecordSection = 1048576;
constexpr std::uint32_t kMaxPatchSection = 4194304;
constexpr std::size_t kMaxPatchRecords = 65536;
// Counts the terminator, so the longest string that can be found has 255 bytes.
constexpr std::size_t kMaxStringScan = 256;
constexpr std::size_t kMaxNameBytes = 24;
// One past the highest 32-bit address, held in 64 bits so that a range ending exactly there
// compares without wrapping.
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// Gives the number of sections with this name and points found at the first. With no match found
// is left as it was, so callers start it at null. The name must have at most eight bytes, the size
// of the header field; one of exactly eight, such as ".syhks00", has no terminator there.
std::size_t count_named(const Dll& dll, std::string_view name, const Section** found) {
  std::size_t count = 0;
  for (const Section& section : dll.sections()) {
    if (std::memcmp(section.name.data(), name.data(), std::min(name.size(), section.name.size())) == 0 &&
        std::all_of(section.name.begin() + static_cast<std::ptrdiff_t>(name.size()), section.name.end(),
                    [](std::uint8_t b) { return b == 0; })) {
      if (count++ == 0) *found = &section;
    }
  }
  return count;
}

std::string_view extension_of(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Empty text passes, so a caller that needs at least one character must check the size itself.
bool alphanumeric(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The stock text goes through resource_name first, so both sides have the same reduced form: for
// ExpansionPrefix "EXPANDMD%02d.MIX" becomes "EXPANDMD", which equals the stored "expandmd" when
// case is ignored. The first row of the slot decides.
bool is_stock(ResourceSlot slot, std::string_view name) {
  for (const RetailName& row : kRetailNames) {
    if (row.slot != slot) continue;
    const std::optional<std::string> stock = resource_name(slot, row.text, row.text);
    return stock && util::ascii::equals_ignore_case(*stock, name);
  }
  return false;
}

}  // namespace

// Rows must stay in ascending address order with storage that does not overlap, because read walks
// them backwards and stops at the first one that ends before the patch. Neighbours may touch:
// "ARTMD.INI" has 9 characters, so its storage is 8 + 4 = 12 bytes and ends at 0x826260, where
// "RULESMD.INI" begins.
const std::array<RetailName, 24> kRetailNames = {{
    {0x81C210, "MOVMD%02d.MIX", slot(Kind::MoviePrefix)},
    {0x81C24C, "THEMEMD.MIX", slot(Kind::ThemeMix)},
    {0x81C284, "MULTIMD.MIX", slot(Kind::MultiplayerMix)},
    {0x81C2EC, "MAPSMD%02d.MIX", slot(Kind::MapPrefix)},
    {0x825D94, "THEMEMD.INI", slot(Kind::Theme)},
    {0x825DF0, "EVAMD.INI", slot(Kind::Eva)},
    {0x825E50, "SOUNDMD.INI", slot(Kind::Sound)},
    {0x826198, "BATTLEMD.INI", slot(Kind::Battle)},
    {0x82621C, "AIMD.INI", slot(Kind::Ai)},
    {0x826254, "ARTMD.INI", slot(Kind::Art)},
    {0x826260, "RULESMD.INI", slot(Kind::Rules)},
    {0x82668C, "EXPANDMD%02d.MIX", slot(Kind::ExpansionPrefix)},
    {0x8266A0, "MIXFILES\\MOVMD03.MIX", cd_movie(CdMovieLiteral::Subdir03)},
    {0x8266B8, "MOVMD03.MIX", cd_movie(CdMovieLiteral::Root03)},
    {0x8266C4, "MIXFILES\\MOVMD*.MIX", cd_movie(CdMovieLiteral::SubdirWildcard)},
    {0x8266D8, "MIXFILES\\MOVMD01.MIX", cd_movie(CdMovieLiteral::Subdir01)},
    {0x8266F0, "MOVMD01.MIX", cd_movie(CdMovieLiteral::Root01)},
    {0x826748, "MOVMD*.MIX", cd_movie(CdMovieLiteral::RootWildcard)},
    {0x82679C, "MAPSMD*.MIX", slot(Kind::CdMapWildcard)},
    {0x8295E8, "%sMD.INI", slot(Kind::TheaterSuffix)},
    {0x830370, "MAPSELMD.INI", slot(Kind::MapSelect)},
    {0x830A18, "MPModesMD.ini", slot(Kind::Modes)},
    {0x839724, "MISSIONMD.INI", slot(Kind::Mission)},
    {0x83F520, "MISSIONSMD.PKT", slot(Kind::MapCatalog)},
}};

std::string_view slot_name(ResourceSlot slot) {
  switch (slot.kind) {
    case Kind::Rules:
      return "Rules";
    case Kind::Art:
      return "Art";
    case Kind::Ai:
      return "Ai";
    case Kind::Sound:
      return "Sound";
    case Kind::Eva:
      return "Eva";
    case Kind::Theme:
      return "Theme";
    case Kind::Battle:
      return "Battle";
    case Kind::Mission:
      return "Mission";
    case Kind::MapSelect:
      return "MapSelect";
    case Kind::Modes:
      return "Modes";
    case Kind::MapCatalog:
      return "MapCatalog";
    case Kind::TheaterSuffix:
      return "TheaterSuffix";
    case Kind::ExpansionPrefix:
      return "ExpansionPrefix";
    case Kind::MapPrefix:
      return "MapPrefix";
    case Kind::MultiplayerMix:
      return "MultiplayerMix";
    case Kind::ThemeMix:
      return "ThemeMix";
    case Kind::MoviePrefix:
      return "MoviePrefix";
    case Kind::CdMapWildcard:
      return "CdMapWildcard";
    case Kind::CdMovie:
      return "CdMovie";
  }
  // Reached only by a kind outside the enumerators.
  return "?";
}

// Compares the whole field against zero-padded text, so ".patch" does not match ".patch1".
bool SectionHeader::named(std::string_view text) const {
  std::array<std::uint8_t, 8> padded{};
  std::memcpy(padded.data(), text.data(), std::min(text.size(), padded.size()));
  return padded == name;
}

// Meant to be called again with a longer prefix of the file after each NeedBytes. The count asked
// for is larger than the bytes given, so each retry makes progress. Fields are read only after the
// size test that covers them, which is why the optionals can be dereferenced without a check.
HeaderProbe pe_headers(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= 1) return NeedBytes{64};
  if (bytes[0] != 'M' || bytes[1] != 'Z') return NotCandidate{};
  const std::optional<std::uint32_t> h32 = read_u32_le(bytes, 60);
  if (!h32) return NeedBytes{64};
  // Widened to 64 bits so that the sums below cannot wrap when the file gives an offset near 2^32.
  const std::uint64_t h = *h32;
  if (bytes.size() < h + 24) return NeedBytes{static_cast<std::size_t>(h + 24)};
  if (bytes[h] != 'P' || bytes[h + 1] != 'E' || bytes[h + 2] != 0 || bytes[h + 3] != 0) return NotCandidate{};
  if (read_u16_le(bytes, h + 4) != kMachineI386) return NotCandidate{};
  const std::uint16_t count = *read_u16_le(bytes, h + 6);
  const std::uint16_t optional_size = *read_u16_le(bytes, h + 20);
  const std::uint16_t characteristics = *read_u16_le(bytes, h + 22);
  if ((characteristics & kCharacteristicDll) == 0 || count < 1 || count > kMaxSections ||
      optional_size < kMinOptionalHeader) {
    return NotCandidate{};
  }
  // The table follows the 24 bytes of signature and file header and the optional header. With h =
  // 128, an optional header of 224 bytes and 3 sections, it starts at 376 and ends at 376 + 120 =
  // 496.
  const std::uint64_t table = h + 24 + optional_size;
  const std::uint64_t table_end = table + kSectionHeaderBytes * count;
  if (bytes.size() < table_end) return NeedBytes{static_cast<std::size_t>(table_end)};
  if (read_u16_le(bytes, h + 24) != kMagicPe32) return NotCandidate{};
  PeHeaders headers;
  headers.image_base = *read_u32_le(bytes, h + 52);
  headers.size_of_headers = *read_u32_le(bytes, h + 84);
  // Dll::parse takes size_of_headers as the lowest place a section may start, so it has to cover
  // the section table.
  if (headers.size_of_headers < table_end) return NotCandidate{};
  headers.sections.reserve(count);
  for (std::uint64_t at = table; at < table_end; at += kSectionHeaderBytes) {
    SectionHeader section;
    std::memcpy(section.name.data(), bytes.data() + at, section.name.size());
    section.virtual_size = *read_u32_le(bytes, at + 8);
    section.virtual_address = *read_u32_le(bytes, at + 12);
    section.raw_size = *read_u32_le(bytes, at + 16);
    section.raw_offset = *read_u32_le(bytes, at + 20);
    headers.sections.push_back(section);
  }
  return headers;
}

// Looks only for the presence of the section. Its size, its uniqueness and the hook and host
// conditions are left to read, which needs the whole file.
HeaderVerdict patch_header(std::span<const std::uint8_t> bytes) {
  HeaderProbe probe = pe_headers(bytes);
  if (auto* need = std::get_if<NeedBytes>(&probe)) return *need;
  if (std::holds_alternative<NotCandidate>(probe)) return Reject{};
  const auto& sections = std::get<PeHeaders>(probe).sections;
  const bool has_patch =
      std::any_of(sections.begin(), sections.end(), [](const SectionHeader& s) { return s.named(".patch"); });
  if (has_patch) return Accept{};
  return Reject{};
}

// Expects the whole file, so headers that still need bytes count as a failure here. Sections must
// be in ascending order without overlap, both in memory and in the file, and the lookups below
// depend on that. The sections view data, which must outlive the result.
std::optional<Dll> Dll::parse(std::span<const std::uint8_t> data) {
  HeaderProbe probe = pe_headers(data);
  auto* headers = std::get_if<PeHeaders>(&probe);
  if (headers == nullptr || data.size() < headers->size_of_headers) return std::nullopt;
  Dll dll;
  dll.image_base_ = headers->image_base;
  dll.data_length_ = data.size();
  std::uint64_t virtual_end = headers->size_of_headers;
  std::uint64_t raw_end = headers->size_of_headers;
  for (const SectionHeader& header : headers->sections) {
    // Summed in 64 bits, since offset plus size can pass 2^32 and would otherwise wrap to a small
    // value that fits the file.
    const std::uint64_t raw_stop = std::uint64_t{header.raw_offset} + header.raw_size;
    if (header.virtual_address < virtual_end) return std::nullopt;
    // A section without file bytes is exempt from the file checks and leaves raw_end alone,
    // because its raw offset refers to nothing.
    if (header.raw_size != 0 && header.raw_offset < raw_end) return std::nullopt;
    if (std::uint64_t{header.virtual_address} + header.virtual_size > kAddressSpace) return std::nullopt;
    if (header.raw_size != 0 && raw_stop > data.size()) return std::nullopt;
    virtual_end = std::uint64_t{header.virtual_address} + header.virtual_size;
    if (header.raw_size != 0) raw_end = raw_stop;
    Section section;
    section.name = header.name;
    // Bytes past the virtual size are file padding, and bytes past the raw size are not in the
    // file. A virtual size of 0x1234 with a raw size of 0x1400 leaves 0x1234 usable bytes.
    section.usable_size = std::min(header.virtual_size, header.raw_size);
    section.virtual_size = header.virtual_size;
    section.virtual_address = header.virtual_address;
    section.raw_offset = header.raw_offset;
    section.raw_size = header.raw_size;
    if (header.raw_size != 0) section.bytes = data.subspan(header.raw_offset, header.raw_size);
    dll.sections_.push_back(section);
  }
  return dll;
}

// The result views the file bytes and excludes the terminator. A string with no zero within 256
// bytes, or none before the usable part ends, gives nothing.
std::optional<std::string_view> Dll::c_string(std::uint32_t address) const {
  if (address < image_base_) return std::nullopt;
  const std::uint32_t relative = address - image_base_;
  const Section* holder = nullptr;
  for (const Section& section : sections_) {
    // Sections ascend by address, so the last one that starts at or below the address is the only
    // one that can hold it. The offset test below rejects an address in the gap after it.
    if (section.virtual_address <= relative) holder = &section;
  }
  if (holder == nullptr) return std::nullopt;
  const std::uint64_t offset = relative - holder->virtual_address;
  if (offset >= holder->usable_size) return std::nullopt;
  const std::span<const std::uint8_t> rest = holder->usable().subspan(static_cast<std::size_t>(offset));
  const std::span<const std::uint8_t> window = rest.first(std::min(rest.size(), kMaxStringScan));
  const auto zero = std::find(window.begin(), window.end(), std::uint8_t{0});
  if (zero == window.end()) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(window.data()),
                          static_cast<std::size_t>(zero - window.begin()));
}

// The four bytes at address_offset must lie within the 16-byte record, because the read is
// dereferenced unchecked. Oversized input gives false, and a record whose address leads to no
// string is passed over.
bool Dll::declares(std::span<const std::uint8_t> records, std::string_view name, std::size_t address_offset) const {
  if (records.size() > kMaxRecordSection) return false;
  // Rounds down to whole records by clearing the low four bits: 40 bytes become 32 and the last 8
  // are ignored. This works because the record size is a power of two.
  const std::size_t whole = records.size() & ~(kRecordBytes - 1);
  for (std::size_t at = 0; at < whole; at += kRecordBytes) {
    const std::optional<std::string_view> text = c_string(*read_u32_le(records, at + address_offset));
    if (text && text->size() == name.size() && util::ascii::equals_ignore_case(*text, name)) return true;
  }
  return false;
}

std::uint64_t Dll::file_position(std::uint32_t address) const {
  for (const Section& section : sections_) {
    // An address below the section wraps to a large number, so one comparison tests both bounds:
    // 0x1FF0 against a section at 0x2000 gives 0xFFFFFFF0. The limit is the raw size, so padding
    // that c_string refuses still has a position.
    const std::uint32_t difference = address - image_base_ - section.virtual_address;  // modulo 2^32
    if (difference < section.raw_size) return std::uint64_t{section.raw_offset} + difference;
  }
  return 0;
}

// An empty result means the library does not apply or is malformed, while an empty map means it
// applies but patches no known name. A malformed record discards the names already gathered.
// hook_lists is called only when the library has no ".syhks00" section.
std::optional<NameMap> read(std::span<const std::uint8_t> bytes, const HookListTest& hook_lists,
                            std::string_view host) {
  const std::optional<Dll> dll = Dll::parse(bytes);
  if (!dll) return std::nullopt;

  const Section* patch = nullptr;
  if (count_named(*dll, ".patch", &patch) != 1) return std::nullopt;
  // The two sizes are equal only when the file holds the full virtual size, so the walk never
  // meets a part that would exist only after loading.
  if (patch->usable_size != patch->virtual_size || patch->usable_size > kMaxPatchSection) return std::nullopt;

  const Section* hooks = nullptr;
  const std::size_t hook_sections = count_named(*dll, ".syhks00", &hooks);
  if (hook_sections > 1) return std::nullopt;
  if (hook_sections == 1) {
    if (hooks->usable_size > kMaxRecordSection || hooks->usable_size < kRecordBytes) return std::nullopt;
    const std::span<const std::uint8_t> records = hooks->usable();
    bool named_hook = false;
    for (std::size_t at = 0; at + kRecordBytes <= records.size() && !named_hook; at += kRecordBytes) {
      const std::uint32_t name_address = *read_u32_le(records, at + 8);
      // One record is enough: its name address must be nonzero, and its file position must leave
      // room for a full 256-byte scan before the end of the data.
      named_hook = name_address != 0 && dll->file_position(name_address) + kMaxStringScan <= dll->data_length();
    }
    if (!named_hook) return std::nullopt;
  } else if (!hook_lists || !hook_lists()) {
    return std::nullopt;
  }

  const Section* hosts = nullptr;
  const std::size_t host_sections = count_named(*dll, ".syexe00", &hosts);
  if (host_sections > 1) return std::nullopt;
  // A library with this section names the hosts it is for. The host's extension must be "exe", and
  // the stem before it must be declared, so "game.exe" is looked up as "game". Without the section
  // any host is accepted.
  if (host_sections == 1) {
    const std::size_t dot = host.rfind('.');
    if (dot == std::string_view::npos || !util::ascii::equals_ignore_case(host.substr(dot + 1), "exe")) {
      return std::nullopt;
    }
    if (!dll->declares(hosts->usable(), host.substr(0, dot))) return std::nullopt;
  }

  NameMap names;
  const std::span<const std::uint8_t> records = patch->usable();
  std::size_t at = 0;
  // Each record is a 32-bit address, a 32-bit length and that many bytes, packed without padding.
  // The walk ends at the exact end of the section or at a zero address; a record cut short makes
  // the whole library unusable.
  for (std::size_t count = 0;; ++count) {
    if (at == records.size()) break;
    const std::optional<std::uint32_t> address = read_u32_le(records, at);
    if (!address) return std::nullopt;
    if (*address == 0) break;
    // Tested after the terminator, so exactly 65536 records followed by an end are still accepted.
    if (count == kMaxPatchRecords) return std::nullopt;
    const std::optional<std::uint32_t> length = read_u32_le(records, at + 4);
    if (!length) return std::nullopt;
    const std::uint64_t start = *address;
    const std::uint64_t end = start + *length;
    // Both header reads succeeded, so at + 8 is within the records and the subtraction cannot
    // wrap.
    if (end > kAddressSpace || records.size() - (at + 8) < *length) return std::nullopt;
    const std::span<const std::uint8_t> data = records.subspan(at + 8, *length);
    at += 8 + std::size_t{*length};
    // An empty patch changes nothing, so it must not mark a slot, though it still counts towards
    // the limit.
    if (*length == 0) continue;
    for (auto row = kRetailNames.rbegin(); row != kRetailNames.rend(); ++row) {
      if (row->address >= end) continue;
      // Earlier rows end at lower addresses still, so none of them can overlap this patch.
      if (row->storage_end() <= start) break;
      std::optional<std::string> name;
      // A patch that only partly overlaps the storage leaves the name empty, and merging that
      // makes the slot absent. For instance, 12 bytes at 0x826250 cross into "ARTMD.INI" at
      // 0x826254, so Art becomes absent.
      if (start >= row->address && end <= row->storage_end()) {
        // Each record is applied to the retail text alone, not to the outcome of earlier records.
        // Two records that each change part of one string therefore usually give different names
        // and end as a conflict.
        name = replacement(row->slot, row->text, start - row->address, data);
      }
      merge_name(names, row->slot, name);
    }
  }
  return names;
}

// Rebuilds the string as it would stand after the patch, then has resource_name check and reduce
// it. Three shapes are accepted: a patch with its own terminator, one that ends exactly where the
// retail text ends, and one that changes only part of the stem.
std::optional<std::string> replacement(ResourceSlot slot, std::string_view retail, std::uint64_t offset,
                                       std::span<const std::uint8_t> patch) {
  const std::uint64_t length = retail.size();
  if (offset > length) return std::nullopt;
  const std::uint64_t patch_end = offset + patch.size();  // offset is small, so no overflow
  std::uint64_t new_length = length;
  const auto zero = std::find(patch.begin(), patch.end(), std::uint8_t{0});
  if (zero != patch.end()) {
    // The first zero ends the new string, and the rest may only be zero fill. "MYRULE.INI" with a
    // zero, at offset 0 of "RULESMD.INI", gives a length of 10.
    if (!std::all_of(zero, patch.end(), [](std::uint8_t b) { return b == 0; })) return std::nullopt;
    new_length = offset + static_cast<std::uint64_t>(zero - patch.begin());
  } else if (patch_end != length) {
    const std::size_t dot = retail.rfind('.');
    if (dot == std::string_view::npos || patch_end > dot) return std::nullopt;
    const std::string_view overwritten = retail.substr(static_cast<std::size_t>(offset), patch.size());
    const std::string_view written(reinterpret_cast<const char*>(patch.data()), patch.size());
    if (!util::archive_names::plain_stem(overwritten) || !util::archive_names::plain_stem(written)) {
      return std::nullopt;
    }
  }
  // Must come before the copies, which rely on it to stay inside the buffer. The longest retail
  // texts have 20 bytes and 24 bytes of storage, so they just fit.
  if (length > kMaxNameBytes || patch_end > kMaxNameBytes || new_length > kMaxNameBytes) return std::nullopt;
  std::array<char, kMaxNameBytes> buffer{};
  std::memcpy(buffer.data(), retail.data(), retail.size());
  std::memcpy(buffer.data() + offset, patch.data(), patch.size());
  const std::string_view result(buffer.data(), static_cast<std::size_t>(new_length));
  if (!util::utf8::is_valid(result)) return std::nullopt;
  std::optional<std::string> name = resource_name(slot, retail, result);
  if (name) *name = util::ascii::lowercase(*name);
  return name;
}

// Reduces a full file name to what the slot stores: a prefix, a suffix or the whole name. The
// extension must match the retail one, ignoring case. Letter case is kept here, so callers that
// store the result lower it themselves.
std::optional<std::string> resource_name(ResourceSlot slot, std::string_view retail, std::string_view candidate) {
  if (!is_ascii(candidate)) return std::nullopt;
  const std::size_t candidate_dot = candidate.rfind('.');
  const std::size_t retail_dot = retail.rfind('.');
  if (candidate_dot == std::string_view::npos || retail_dot == std::string_view::npos) return std::nullopt;
  if (!util::ascii::equals_ignore_case(extension_of(candidate), extension_of(retail))) return std::nullopt;
  std::string_view stem = candidate.substr(0, candidate_dot);
  const std::string_view retail_stem = retail.substr(0, retail_dot);

  switch (slot.kind) {
    case Kind::ExpansionPrefix:
    case Kind::MapPrefix:
    case Kind::MoviePrefix: {
      // The number format must survive the patch. Its four characters are then cut off, so
      // "EXPANDMD%02d" gives "EXPANDMD".
      if (!stem.ends_with("%02d")) return std::nullopt;
      const std::string_view prefix = stem.substr(0, stem.size() - 4);
      if (!util::archive_names::plain_stem(prefix)) return std::nullopt;
      return std::string(prefix);
    }
    case Kind::MultiplayerMix:
    case Kind::ThemeMix:
      if (!util::archive_names::plain_stem(stem) || util::archive_names::reserved_device(stem)) return std::nullopt;
      return std::string(candidate);
    case Kind::CdMapWildcard:
    case Kind::CdMovie: {
      // Where the retail text has the directory, the candidate must keep it, in any case. It is
      // removed so that both spellings of a disc name reduce to the same family.
      if (retail_stem.size() >= 9 && retail.starts_with("MIXFILES\\")) {
        const std::size_t slash = stem.find('\\');
        if (slash == std::string_view::npos || !util::ascii::equals_ignore_case(stem.substr(0, slash), "MIXFILES")) {
          return std::nullopt;
        }
        stem.remove_prefix(slash + 1);
      }
      // The retail stem picks the ending and the candidate must have the same one: "MOVMD01" and
      // "MOVMD*" both give "MOVMD", but a "01" name changed to end in "02" is refused.
      for (std::string_view ending : {"*", "01", "03"}) {
        if (!retail_stem.ends_with(ending)) continue;
        if (!stem.ends_with(ending)) return std::nullopt;
        const std::string_view family = stem.substr(0, stem.size() - ending.size());
        if (!util::archive_names::plain_stem(family)) return std::nullopt;
        return std::string(family);
      }
      return std::nullopt;
    }
    case Kind::TheaterSuffix:
      // The size test is needed because alphanumeric accepts empty text. "%sMD" gives "MD".
      if (!stem.starts_with("%s") || stem.size() < 3 || !alphanumeric(stem.substr(2))) return std::nullopt;
      return std::string(stem.substr(2));
    default: {
      const std::string_view suffix = slot.kind == Kind::MapCatalog ? ".pkt" : ".ini";
      if (!util::ini_roots::validate_basename("patch", candidate, suffix)) return std::nullopt;
      // Tests the part before the first dot, not the last, with trailing space removed, so "con
      // .x.ini" is tested as "con".
      if (util::archive_names::reserved_device(
              util::ascii::trim_end_if(candidate.substr(0, candidate.find('.')), util::ascii::is_space))) {
        return std::nullopt;
      }
      // Bytes from 0x80 up were refused at the start, so the comparison does not depend on whether
      // char is signed.
      if (!std::all_of(candidate.begin(), candidate.end(), [](char c) { return c >= 32 && c != 127; })) {
        return std::nullopt;
      }
      return std::string(candidate);
    }
  }
}

// Absence is final: after "a.ini" and "b.ini" conflict, a further "a.ini" does not bring the name
// back.
void merge_name(NameMap& names, ResourceSlot slot, const std::optional<std::string>& name) {
  auto [found, inserted] = names.try_emplace(slot, name);
  if (inserted) return;
  if (found->second && name && *found->second == *name) return;
  found->second.reset();
}

// In wildcard mode the disc names decide the prefixes, and the findings for the plain prefix slots
// are discarded. In other modes the disc slots are simply dropped. On failure the map is left
// partly folded.
util::Result<void> finish_names(NameMap& names, const asset_manager::MediaArchiveMode& media) {
  if (media.is_wildcard()) {
    names.erase(slot(Kind::MapPrefix));
    if (auto wildcard = names.find(slot(Kind::CdMapWildcard)); wildcard != names.end()) {
      // Moved out before the erase destroys the entry. An absent name moves along too, so a
      // conflict carries over to MapPrefix.
      std::optional<std::string> name = std::move(wildcard->second);
      names.erase(wildcard);
      names.emplace(slot(Kind::MapPrefix), std::move(name));
    }
    // Cleared before the merging below, or an old prefix would count as one more vote on the
    // family.
    names.erase(slot(Kind::MoviePrefix));
    const bool any_movie =
        std::any_of(names.begin(), names.end(), [](const auto& entry) { return entry.first.kind == Kind::CdMovie; });
    if (any_movie) {
      for (const RetailName& row : kRetailNames) {
        if (row.slot.kind != Kind::CdMovie) continue;
        if (auto found = names.find(row.slot); found != names.end()) {
          const std::optional<std::string> name = std::move(found->second);
          names.erase(found);
          merge_name(names, slot(Kind::MoviePrefix), name);
        } else {
          // An unpatched literal still votes with its stock name. If one literal is patched to
          // "mymov" while the others still give "movmd", the merge conflicts and the function
          // fails.
          std::optional<std::string> stock = resource_name(row.slot, row.text, row.text);
          if (stock) *stock = util::ascii::lowercase(*stock);
          merge_name(names, slot(Kind::MoviePrefix), stock);
        }
      }
      if (!names.at(slot(Kind::MoviePrefix))) {
        return util::fail(
            "The mod's CD movie filenames do not form one archive family. Set [Archives] MoviePrefix in mod.ini to "
            "the family to mount.");
      }
    }
  }
  std::erase_if(names, [](const auto& entry) {
    const auto& [key, name] = entry;
    if (key.kind == Kind::CdMapWildcard || key.kind == Kind::CdMovie) return true;
    // Absent names stay in the map, so an incomplete or conflicting finding is not mistaken for an
    // untouched slot.
    return name && is_stock(key, *name);
  });
  return {};
}

}  // namespace assets::resource_filename_patch
