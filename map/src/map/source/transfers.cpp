/*
 * Prepares maps, seeds and previews for sending to peers and takes in those received. On the
 * sending side a selected source becomes either a file to read later or a copy of its bytes, and
 * reading checks length and SHA-256 again just before upload. On the receiving side the announced
 * identity is checked first, then the content is decoded by kind, and only then is the cache entry
 * written and pinned. Loading from the cache repeats the identity check and the decoding on the
 * bytes found on disk. The lease from pinning travels inside the loose source record that is
 * returned.
 */
#include "map/source/transfers.h"

#include <algorithm>
#include <optional>

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_archive.h"
#include "assets/pcx_file.h"
#include "map/map_file.h"
#include "map/map_lookup.h"
#include "rules/ini_directives.h"
#include "util/ascii.h"
#include "util/sha256.h"
#include "util/transfer_digest.h"

namespace map::source::transfers {

namespace {

using rules::ini_parser::IniFile;

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Little-endian: the bytes 0x80 0x02 give 0x0280, which is 640. The caller makes sure that at +
  // 1 lies inside the span.
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

util::Result<preview::DecodedPreview> decode_preview(std::span<const std::uint8_t> bytes) {
  // The fixed offsets read below, up to byte 67, lie inside the header, so this must come first.
  if (bytes.size() < assets::pcx_file::kHeaderSize) return util::fail("preview header missing");
  const std::uint16_t xmin = u16_at(bytes, 4), ymin = u16_at(bytes, 6);
  const std::uint16_t xmax = u16_at(bytes, 8), ymax = u16_at(bytes, 10);
  // The bounds are inclusive, so 0 to 639 is 640 pixels. A difference of 0xFFFF would mean 65536,
  // one more than 16 bits hold, and is refused.
  if (xmax < xmin || ymax < ymin || xmax - xmin == 0xFFFF || ymax - ymin == 0xFFFF)
    return util::fail("invalid preview bounds");
  const std::uint64_t width = std::uint64_t{xmax} - xmin + 1;
  const std::uint64_t height = std::uint64_t{ymax} - ymin + 1;
  if (width > kPreviewMaxSide || height > kPreviewMaxSide)
    return std::unexpected(
        util::Error(preview::PreviewDecodeError(preview::PreviewDecodeError::PixelBufferTooLarge{})));
  const std::uint64_t bytes_per_line = u16_at(bytes, 66);
  const std::uint64_t planes = bytes[65];
  // Checked from the header alone, before the decoder runs, because a small file can declare a
  // huge picture. The 64-bit operands keep the products from wrapping.
  if (width * height > kPreviewMaxArea || bytes_per_line * planes * height > kPreviewMaxData)
    return util::fail("preview dimensions exceed limit");
  auto picture = assets::pcx_file::PcxFile::from_transfer_bytes(bytes);
  if (!picture) return std::unexpected(util::Error(picture.error()));
  return preview::DecodedPreview{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                 picture->to_rgba(std::nullopt)};
}

// A received map: strict container rules, includes resolved only inside its
// own archive, and the whole map parsed.
util::Result<IniFile> decode_map(std::span<const std::uint8_t> bytes) {
  auto ini = map_file::ini_from_transfer_bytes(bytes, true);
  if (!ini) return std::unexpected(map_error::to_error(ini.error()));
  if (rules::ini_directives::DirectiveOptions::production().expands_includes(*ini)) {
    std::optional<assets::mix_archive::MixArchive> pack;
    // Two leading zero bytes mark the data as an archive whose members may serve the includes.
    // Other data is plain text and passes a null archive, so its includes have no source.
    if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == 0) {
      auto archive = assets::mix_archive::MixArchive::from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      if (!archive) return std::unexpected(util::Error(archive.error()));
      pack = std::move(*archive);
    }
    auto expanded = map_file::expand_map_includes(std::move(*ini), pack ? &*pack : nullptr, "<received map>");
    if (!expanded) return std::unexpected(map_error::to_error(expanded.error()));
    ini = std::move(*expanded);
  }
  // Parsed only as a check and then dropped: the caller gets the INI, with includes already
  // expanded.
  auto map = map_file::MapFile::from_ini(*ini);
  if (!map) return std::unexpected(map_error::to_error(map.error()));
  return std::move(*ini);
}

util::Result<IniFile> decode_seed(std::span<const std::uint8_t> bytes, const SeedOptionsHost& seeds) {
  auto ini = map_file::ini_from_transfer_bytes(bytes, false);
  if (!ini) return std::unexpected(map_error::to_error(ini.error()));
  // Asked for explicitly because the options host starts from defaults, so an INI without the
  // section could otherwise pass for a seed.
  if (ini->section("RandomMap") == nullptr) return util::fail("random-map seed options missing");
  // Only success counts; the INI returned is the one received, not the normalised text.
  auto options = seeds.normalized_seed_text(*ini, false);
  if (!options) return std::unexpected(std::move(options.error()).context("random-map seed options"));
  return std::move(*ini);
}

LoadedMapSource loose_source(std::filesystem::path path, std::uint64_t length, std::string digest,
                             cache::CacheLease lease = {}) {
  return LoadedMapSource{LoadedMapSource::Loose{std::move(path), length, std::move(digest), std::move(lease)}};
}

}  // namespace

util::Result<std::vector<std::uint8_t>> TransferMapSource::read(std::string_view expected_sha256,
                                                                std::uint64_t expected_len) const {
  std::vector<std::uint8_t> bytes;
  if (const auto* file = std::get_if<File>(&value)) {
    // Bounded by the announced length as well as the transfer limit, so a file that has grown is
    // not read in full.
    const std::uint64_t limit = std::min(expected_len, cache::kTransferLimit);
    auto input = map_lookup::read_loose_map_input_bounded(file->path, true, static_cast<std::size_t>(limit));
    if (!input) return std::unexpected(std::move(input.error()));
    bytes = std::get<std::vector<std::uint8_t>>(std::move(input->payload));
  } else {
    bytes = std::get<Bytes>(value);
  }
  // Checked for both kinds of source, since a file can change on disk between selection and
  // upload. A mismatch fails rather than sending bytes that the receiver would refuse.
  if (bytes.size() > cache::kTransferLimit || bytes.size() != expected_len ||
      util::sha256::sha256_hex(bytes) != expected_sha256)
    return util::fail("map bytes changed before upload");
  return bytes;
}

util::Result<TransferMapSource> prepare_transfer_map_source(const LoadedMapSource& selected,
                                                            const assets::asset_manager::AssetStore& assets) {
  // The file is not read here; the copied lease goes along with the path until the upload.
  if (const auto* loose = std::get_if<LoadedMapSource::Loose>(&selected.value))
    return TransferMapSource{TransferMapSource::File{loose->path, loose->cache_lease}};
  if (const auto* mix = std::get_if<LoadedMapSource::Mix>(&selected.value)) {
    // Looked up by name again, so the archive may have gone or the name may now give other bytes;
    // the digest check in read catches the latter.
    const auto found = assets.resolve_ref(mix->logical_name);
    if (!found) return util::fail("selected map source disappeared");
    if (found->bytes.size() > cache::kTransferLimit) return util::fail("{}", map_lookup::kTooLarge);
    // Copied, so the upload does not depend on the asset store's buffer.
    return TransferMapSource{TransferMapSource::Bytes(found->bytes.begin(), found->bytes.end())};
  }
  if (const auto* bundled = std::get_if<LoadedMapSource::Bundled>(&selected.value)) {
    if (!util::ascii::equals_ignore_case(bundled->logical_name, map_lookup::kBuiltInMapName))
      return util::fail("selected bundled map is unavailable");
    const auto text = map_lookup::bundled_map_bytes(map_lookup::kBuiltInMapName);
    return TransferMapSource{TransferMapSource::Bytes(text->begin(), text->end())};
  }
  // Reached by generated and label-only sources, which hold no map bytes to send.
  return util::fail("selected map has no transferable file");
}

util::Result<TransferContent> decode_transfer(std::span<const std::uint8_t> bytes, TransferResource kind,
                                              const SeedOptionsHost& seeds) {
  switch (kind) {
    // Refused here, which also keeps room rules out of the cache, as both installing and loading
    // decode before they finish.
    case TransferResource::RoomRules:
      return util::fail("room rules are installed in memory");
    case TransferResource::Preview: {
      TILMARK_TRY(auto picture, decode_preview(bytes));
      return TransferContent(std::move(picture));
    }
    case TransferResource::Seed: {
      TILMARK_TRY(auto ini, decode_seed(bytes, seeds));
      return TransferContent(std::move(ini));
    }
    case TransferResource::Map:
      break;
  }
  TILMARK_TRY(auto ini, decode_map(bytes));
  return TransferContent(std::move(ini));
}

util::Result<LoadedMapSource> transfer_file_source(const std::filesystem::path& path, TransferResource kind,
                                                   const SeedOptionsHost& seeds) {
  // Each kind has its own size limit, applied while reading.
  auto input = map_lookup::read_loose_map_input_bounded(path, true, static_cast<std::size_t>(cache::limit(kind)));
  if (!input) return std::unexpected(std::move(input.error()));
  // The decoded content is dropped; a file that does not decode as this kind yields no source.
  TILMARK_TRY_VOID(decode_transfer(input->bytes(), kind, seeds));
  return std::move(input->source);
}

util::Result<LoadedTransferAsset> install_received_asset(const std::filesystem::path& folder,
                                                         std::span<const std::uint8_t> bytes,
                                                         std::string_view announced_sha256, std::uint64_t announced_len,
                                                         TransferResource kind, const SeedOptionsHost& seeds) {
  if (!util::transfer_digest::valid_source_sha256(announced_sha256)) return util::fail("invalid map source identity");
  // The cheap length tests come before hashing. Zero is refused, and the announced length must
  // equal the bytes in hand, so the record built below can use it as the payload length.
  if (announced_len == 0 || announced_len > cache::limit(kind) || announced_len != bytes.size())
    return util::fail("invalid received map length");
  if (util::sha256::sha256_hex(bytes) != announced_sha256) return util::fail("received map checksum differs");
  // Decoded before the cache is opened, so content with the right digest but an unusable form
  // leaves nothing on disk.
  TILMARK_TRY(auto content, decode_transfer(bytes, kind, seeds));

  TILMARK_TRY(const auto cache, cache::Cache::open(folder, true, cache::kCacheQuota, cache::kCacheMaxFiles));
  TILMARK_TRY(auto path, cache::entry_path(cache.folder(), announced_sha256, kind));
  auto existing = cache::read_bounded_entry(path, cache::limit(kind));
  // An entry that cannot be read, is absent or holds other bytes counts as different and is
  // published anew.
  const bool same = existing && *existing && std::ranges::equal(**existing, bytes);
  if (same) {
    // An identical entry is kept without rewriting, so no additional bytes are asked for.
    TILMARK_TRY_VOID(cache.make_room(path, 0));
  } else {
    TILMARK_TRY_VOID(cache.publish(path, bytes));
  }
  // Pinned while path is still intact, as the return statement moves it into the source record;
  // the lease then lives as long as a copy of that record holds it.
  TILMARK_TRY(auto lease, cache::Cache::pin(path));
  return LoadedTransferAsset{std::move(content), loose_source(std::move(path), announced_len,
                                                              std::string(announced_sha256), std::move(lease))};
}

util::Result<LoadedTransferAsset> load_received_asset(const std::filesystem::path& folder,
                                                      std::string_view announced_sha256, std::uint64_t announced_len,
                                                      TransferResource kind, const SeedOptionsHost& seeds) {
  // Checked before the cache is opened, because the digest goes into the entry's path.
  if (announced_len == 0 || !util::transfer_digest::valid_source_sha256(announced_sha256) ||
      announced_len > cache::limit(kind))
    return util::fail("invalid cached map identity");
  TILMARK_TRY(const auto cache, cache::Cache::open(folder, false, cache::kCacheQuota, cache::kCacheMaxFiles));
  TILMARK_TRY(auto path, cache::entry_path(cache.folder(), announced_sha256, kind));
  TILMARK_TRY(auto read, cache::read_bounded_entry(path, cache::limit(kind)));
  // A failed read has already returned above; this is the case of an entry that does not exist.
  if (!read) return util::fail("cannot open {}", path.string());
  if (read->size() > cache::limit(kind)) return util::fail("{}", map_lookup::kTooLarge);
  std::string digest = util::sha256::sha256_hex(*read);
  // The digest is computed from the bytes just read, since the file's name alone does not prove
  // its content.
  if (read->size() != announced_len || digest != announced_sha256) return util::fail("cached map identity differs");
  // Decoded again under the requested kind's rules, so a cached file meets the same conditions as
  // a newly received one.
  TILMARK_TRY(auto content, decode_transfer(*read, kind, seeds));
  TILMARK_TRY_VOID(cache.make_room(path, 0));
  TILMARK_TRY(auto lease, cache::Cache::pin(path));
  return LoadedTransferAsset{std::move(content),
                             loose_source(std::move(path), announced_len, std::move(digest), std::move(lease))};
}

}  // namespace map::source::transfers
