/*
 * Builds a catalog of light images by name and answers frame lookups on them. Binding collects the
 * names, then takes one of two paths for each: a name whose art declares a picture is decoded and
 * turned into one grey frame, the others are read from an SHP file with one frame per facing. Both
 * paths end in the same AlphaImage, so the lookups need not know the source. Declared pictures are
 * also recorded with their outcome, and that record feeds the state hash.
 */
#include "rules/alpha_image_assets.h"

#include <bit>
#include <limits>
#include <set>

#include "assets/asset_manager/asset_store.h"
#include "assets/picture_measure.h"
#include "assets/shp_file.h"
#include "rules/art_data.h"
#include "rules/art_problems.h"
#include "rules/retail_sources/folder_files.h"
#include "rules/retail_sources/shipped_inis.h"
#include "rules/ruleset/lookup.h"
#include "util/log.h"

namespace rules::alpha_image_assets {

namespace {

constexpr std::string_view kTarget = "rules::alpha_image_assets";
constexpr std::string_view kPicturesTag = "alpha-image-pictures-v1";
constexpr std::uint32_t kFrameIndexModulus = 65536;
constexpr std::uint8_t kTransparentLevel = 127;

using assets::shp_file::ShpFile;
using Bytes = std::span<const std::uint8_t>;

// Values past 2147483647 are held at that limit, so a huge size cannot turn negative in the signed
// bounds.
std::int32_t limited(std::uint32_t value) {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
}

// The negation is done unsigned because the lowest 32-bit value has no positive signed
// counterpart; it gives 2147483648 here.
std::uint32_t magnitude(std::int32_t value) {
  return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

void write_bytes(util::state_hasher::StateHasher& hasher, std::string_view text) {
  hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The SHP path's image and, for a file the shipped archives would give
// otherwise, its game-folder file.
std::optional<AlphaImage> load_shp(const assets::asset_manager::AssetStore& store, retail_sources::FolderFiles& folder,
                                   const std::string& file, std::optional<std::string>& game_folder_source) {
  const auto load = store.load_file_from_mix(file);
  if (!load || !load->bytes) return std::nullopt;
  auto image = AlphaImage::from_shp(*load->bytes);
  if (!image) return std::nullopt;
  const std::string source = load->source ? *load->source : std::string();
  // A file from outside the shipped archives is noted when the retail copy is absent or does not
  // convert. If the retail copy converts, nothing is noted, even where the pixels differ.
  if (!retail_sources::shipped_source(source)) {
    const auto retail = folder.retail_copy(file);
    if (!retail || !AlphaImage::from_shp(*retail)) game_folder_source = retail_sources::game_folder_file(source);
  }
  return image;
}

}  // namespace

std::expected<AlphaFrame, assets::AssetError> AlphaFrame::read(std::span<const std::uint8_t> shp, std::size_t index) {
  const auto bounds = ShpFile::frame_bounds_from_bytes(shp, index);
  if (!bounds) return std::unexpected(bounds.error());
  const auto data = ShpFile::encoded_frame_data(shp, index);
  // Negative sides count as 0, and the product is taken in 64 bits so that large sides cannot wrap
  // to a small number and pass the length check below.
  const std::uint64_t n =
      std::uint64_t{magnitude(std::max(bounds->width, 0))} * std::uint64_t{magnitude(std::max(bounds->height, 0))};
  // Absent or short data is not an error: the frame is left empty with zero bounds. Only
  // unreadable bounds are passed on as an error.
  if (!data || n == 0 || n > data->size()) return AlphaFrame{};
  AlphaFrame frame;
  frame.pixels.assign(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(n));
  frame.bounds = {bounds->x, bounds->y, bounds->width, bounds->height};
  return frame;
}

std::optional<AlphaImage> AlphaImage::from_shp(std::span<const std::uint8_t> bytes) {
  const auto canvas = ShpFile::canvas_size_from_bytes(bytes);
  if (!canvas) return std::nullopt;
  const auto count = ShpFile::frame_count_from_bytes(bytes);
  if (!count) return std::nullopt;
  // The count is taken as signed 16-bit, so 32768 and above become negative and are treated like a
  // count of zero.
  const auto n = static_cast<std::int16_t>(*count);
  AlphaImage image;
  image.canvas = {static_cast<std::int16_t>(canvas->first), static_cast<std::int16_t>(canvas->second)};
  // Rounds the count down to a power of two: 32 frames give 5 bits and 32 frames read, while 20
  // give 4 bits and 16 frames read. A count of zero or less still tries frame 0.
  image.facing_bits = n <= 0 ? 0 : static_cast<std::uint32_t>(std::bit_width(static_cast<std::uint16_t>(n)) - 1);
  const std::size_t frames = std::size_t{1} << image.facing_bits;
  for (std::size_t i = 0; i < frames; ++i) {
    auto frame = AlphaFrame::read(bytes, i);
    // One unreadable frame rejects the whole image, so the frame list of a returned image is
    // complete for its facing bits.
    if (!frame) return std::nullopt;
    image.frames.push_back(std::move(*frame));
  }
  return image;
}

std::optional<AlphaImage> AlphaImage::from_picture(const assets::picture_frames::PictureFrames& picture,
                                                   std::optional<std::array<std::int32_t, 2>> declared_size) {
  std::uint32_t fw = picture.width;
  std::uint32_t fh = picture.height;
  if (declared_size) {
    fw = magnitude((*declared_size)[0]);
    fh = magnitude((*declared_size)[1]);
  }
  // The whole-number scale from frame to picture, taken from the width and then checked on both
  // sides. A 256x128 picture declared as 128x64 gives 2. A declared width of 0 divides by 1
  // instead, and the check then refuses any picture that has a width.
  const std::uint32_t k = picture.width / (fw <= 1 ? 1 : fw);
  if (k * fw != picture.width || k * fh != picture.height) return std::nullopt;
  const auto shrunk = assets::picture_measure::shrunk_region(picture, 0, k, fw, fh);
  if (!shrunk) return std::nullopt;
  const std::vector<std::uint8_t>& rgba = *shrunk;
  // The box starts inside out, so the first visible pixel sets all four edges. The right and lower
  // edges are exclusive.
  std::uint32_t x0 = fw;
  std::uint32_t y0 = fh;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  auto alpha = [&](std::uint32_t x, std::uint32_t y) { return rgba[(std::size_t{y} * fw + x) * 4 + 3]; };
  for (std::uint32_t y = 0; y < fh; ++y) {
    for (std::uint32_t x = 0; x < fw; ++x) {
      if (alpha(x, y) == 0) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x + 1);
      y1 = std::max(y1, y + 1);
    }
  }
  AlphaImage image;
  image.canvas = {limited(fw), limited(fh)};
  // Any visible pixel makes x1 at least 1, so 0 means the picture is fully transparent. It still
  // counts as loaded, with its canvas and one empty frame.
  if (x1 == 0) {
    image.frames.push_back(AlphaFrame{});
    return image;
  }
  AlphaFrame frame;
  frame.bounds = {limited(x0), limited(y0), limited(x1 - x0), limited(y1 - y0)};
  frame.pixels.reserve(std::size_t{x1 - x0} * (y1 - y0));
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      const std::uint8_t* pixel = &rgba[(std::size_t{y} * fw + x) * 4];
      // Transparent pixels inside the box take the fixed level, whatever colour they hold. For the
      // others the added 1 rounds the mean to the nearest level: 10, 10 and 12 sum to 32 and give
      // 11, not 10.
      frame.pixels.push_back(pixel[3] == 0 ? kTransparentLevel
                                           : static_cast<std::uint8_t>((pixel[0] + pixel[1] + pixel[2] + 1) / 3));
    }
  }
  image.frames.push_back(std::move(frame));
  return image;
}

std::size_t AlphaImage::facing_frame(std::uint16_t facing) const {
  if (facing_bits == 0) return 0;
  // Keeps the top bits of the facing. With 5 bits the shift is 11, so facing 16384 (a quarter
  // turn) selects frame 8. The result stays below 2^facing_bits.
  const std::uint32_t shift = facing_bits >= 16 ? 0 : 16 - facing_bits;
  return std::uint32_t{facing} >> shift;
}

Bounds AlphaImage::frame_bounds(std::size_t index) const {
  index %= kFrameIndexModulus;
  return index < frames.size() ? frames[index].bounds : Bounds{};
}

std::span<const std::uint8_t> AlphaImage::pixels(std::size_t index) const {
  index %= kFrameIndexModulus;
  if (index >= frames.size()) return {};
  // The span borrows from this image, so the caller must keep the image alive while using it.
  return frames[index].pixels;
}

AlphaImageCatalog AlphaImageCatalog::bind(const ruleset::AlphaImageNameSources& names, const art_data::ArtRegistry& art,
                                          const assets::asset_manager::AssetStore& store) {
  // The set drops repeated names and fixes the order, so files are loaded and problems logged in
  // the same order on each run.
  std::set<std::string> ordered;
  ruleset::visit_alpha_image_names(names, [&](std::string_view name) {
    if (!name.empty()) ordered.emplace(name);
  });
  AlphaImageCatalog catalog;
  retail_sources::FolderFiles folder(store);
  for (const std::string& name : ordered) {
    const std::string shp_name = name + ".SHP";
    const auto declared = art.declared_entry(name);
    // A name without a declared picture takes the SHP path and stays out of declared_pictures, so
    // it adds nothing to the hash.
    if (!declared || declared->second == nullptr || !declared->second->picture) {
      std::optional<std::string> source;
      if (auto image = load_shp(store, folder, shp_name, source)) {
        catalog.images.emplace(name, std::make_shared<const AlphaImage>(std::move(*image)));
      }
      if (source) catalog.game_folder_sources.insert_or_assign(name, std::move(*source));
      continue;
    }
    const std::string_view section = declared->first;
    const art_data::PictureDecl& picture = *declared->second->picture;
    const auto found = art.find_picture(section, picture.file, object_image::ImageTheater{},
                                        [&](std::string_view candidate) { return store.get_shared(candidate); });
    std::optional<AlphaImage> image;
    if (found) {
      if (const auto frames = assets::picture_frames::PictureFrames::decode(found->second.as_slice()))
        image = AlphaImage::from_picture(*frames, picture.size);
    }
    const bool loaded = image.has_value();
    retail_sources::NotedFiles noted;
    const std::array<std::string_view, 1> candidates = {shp_name};
    // Compares by outcome: whether this picture loaded against whether the retail SHP converts.
    // When no file was found, the declared file name stands in for the found one.
    folder.note_stand_in(found ? std::string_view(found->first) : std::string_view(picture.file), loaded, candidates,
                         noted, [](Bytes retail) { return AlphaImage::from_shp(retail).has_value(); });
    if (!noted.empty()) catalog.game_folder_sources.insert_or_assign(name, *noted.begin());
    if (!loaded) {
      util::log::warn(kTarget, "[{}] AlphaImage picture {} cannot be drawn", section, picture.file);
      art_problems::report(
          section, fmt::format("Picture={}", picture.file),
          "the picture is missing, unreadable or not a whole multiple of PictureSize=", "the AlphaImage is not loaded");
    }
    // Failures are recorded too, so the hash tells a declared picture that did not load from one
    // that was not declared.
    catalog.declared_pictures.insert_or_assign(name, loaded);
    if (image) catalog.images.emplace(name, std::make_shared<const AlphaImage>(std::move(*image)));
  }
  return catalog;
}

void AlphaImageCatalog::hash_declared_pictures(util::state_hasher::StateHasher& hasher) const {
  // Leaves the hasher untouched, so rule sets without declared pictures hash as if this step did
  // not exist.
  if (declared_pictures.empty()) return;
  hasher.write_u64(kPicturesTag.size());
  write_bytes(hasher, kPicturesTag);
  for (const auto& [name, loaded] : declared_pictures) {
    write_bytes(hasher, name);
    // Marks the end of the name, so it does not run into the flag. A loaded picture named A gives
    // the bytes 41 FF 01, then its canvas.
    hasher.write_u8(0xFF);
    hasher.write_u8(loaded ? 1 : 0);
    const auto it = images.find(name);
    if (it == images.end()) continue;
    hasher.write_u64(2);
    std::array<std::uint8_t, 8> canvas{};
    for (std::size_t side = 0; side < 2; ++side) {
      const auto value = static_cast<std::uint32_t>(it->second->canvas[side]);
      // Written low byte first by shifting, so the hash does not depend on the byte order of the
      // machine: a side of 60 gives 3C 00 00 00.
      for (std::size_t b = 0; b < 4; ++b) canvas[side * 4 + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    hasher.write(canvas);
  }
}

}  // namespace rules::alpha_image_assets
