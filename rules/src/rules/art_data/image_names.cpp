/*
 * Builds the file names to try for an image, best candidate first. Names are upper-cased, then
 * their second character may be swapped for a theater letter or "G", and the results are joined
 * with ".SHP" or the theater's extension. Objects, building bodies and effects each have their own
 * order of candidates, built from the same letter helpers and mostly kept free of duplicates by
 * one push helper. Nothing here checks whether a file exists, so the order of the pushes is the
 * whole result.
 */
#include "rules/art_data/image_names.h"

#include <algorithm>
#include <array>

#include "i18n/text.h"
#include "rules/art_data.h"
#include "util/ascii.h"
#include "util/native_string.h"
#include "util/utf8.h"

namespace rules::art_data {

namespace {

using object_image::ImageTheater;

// The byte range of the second character, or none for a shorter name.
std::optional<std::pair<std::size_t, std::size_t>> second_character(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // Offsets and lengths are in bytes, so a first or second character of several bytes is stepped
  // over whole and never split.
  const std::size_t first = util::utf8::decode_at(name, 0).length;
  if (first >= name.size()) return std::nullopt;
  return std::pair{first, util::utf8::decode_at(name, first).length};
}

// A name of fewer than two characters comes back unchanged. Otherwise the letter replaces the
// whole second character: "GAPOWR" with 'U' gives "GUPOWR".
std::string replace_second(std::string_view name, char letter) {
  const auto second = second_character(name);
  if (!second) return std::string(name);
  std::string out(name.substr(0, second->first));
  out.push_back(letter);
  out.append(name.substr(second->first + second->second));
  return out;
}

std::string with_suffix(std::string_view name, std::string_view suffix) {
  std::string out(name);
  out.append(suffix);
  return out;
}

}  // namespace

std::string upper_name(std::string_view name) {
  // Text that is not valid UTF-8 takes the ASCII path too, because the Unicode conversion needs
  // decodable input.
  if (util::native_string::is_ascii(name) || !util::utf8::is_valid(name)) return util::ascii::uppercase(name);
  return i18n::to_unicode_upper(name);
}

std::optional<char> theater_letter(ImageTheater theater) {
  constexpr std::array<char, 6> kLetters = {'T', 'A', 'U', 'D', 'N', 'L'};
  // Values count from 1, so 1 gives 'T' and 6 gives 'L'. 0 must be caught before the subtraction,
  // which would otherwise index far outside the array.
  if (theater.value == 0 || theater.value > kLetters.size()) return std::nullopt;
  return kLetters[theater.value - 1];
}

std::string apply_theater_letter(std::string_view name, ImageTheater theater) {
  const auto letter = theater_letter(theater);
  if (!letter) return std::string(name);
  return replace_second(name, *letter);
}

std::string apply_generic_letter(std::string_view name) { return replace_second(name, 'G'); }

std::pair<std::string, std::string> theater_shp_names(std::string_view name, ImageTheater theater) {
  // The test is case-sensitive, so callers upper-case first. It also accepts "YA" and "YT", which
  // has_hardcoded_new_theater_prefix does not. The generic name is built even when the test fails:
  // "MTNK" gives "MTNK" and "MGNK".
  const bool lettered = name.size() >= 2 && std::string_view("CGNY").find(name[0]) != std::string_view::npos &&
                        (name[1] == 'A' || name[1] == 'T');
  return {lettered ? apply_theater_letter(name, theater) : std::string(name), apply_generic_letter(name)};
}

bool has_hardcoded_new_theater_prefix(std::string_view name) {
  constexpr std::array<std::string_view, 6> kPrefixes = {"GA", "GT", "NA", "NT", "CA", "CT"};
  return name.size() >= 2 && std::ranges::find(kPrefixes, name.substr(0, 2)) != kPrefixes.end();
}

void push_candidate(std::vector<std::string>& list, std::string text) {
  // A repeated name keeps its earlier, higher-priority place.
  if (std::ranges::find(list, text) == list.end()) list.push_back(std::move(text));
}

void push_shp_pair(std::vector<std::string>& list, std::string_view name, std::string_view theater_extension) {
  push_candidate(list, with_suffix(name, ".SHP"));
  push_candidate(list, with_suffix(name, "." + util::ascii::uppercase(theater_extension)));
}

std::vector<std::string> object_shp_candidates(const ArtRegistry* registry, std::string_view image,
                                               std::string_view theater_extension, ImageTheater theater) {
  const std::string name = upper_name(image);
  bool letter_rule = has_hardcoded_new_theater_prefix(name);
  // Without a registry only the hardcoded prefixes can turn the letter rule on.
  if (!letter_rule && registry != nullptr) {
    const ArtEntry* entry = registry->get(name);
    letter_rule = entry != nullptr && entry->new_theater;
  }
  std::vector<std::string> list;
  if (letter_rule) {
    // For "GAPOWR", theater 3 and extension "urb" the list is GUPOWR.SHP, GUPOWR.URB, GGPOWR.SHP,
    // GGPOWR.URB, GAPOWR.SHP, GAPOWR.URB. For an unknown theater the themed name equals the plain
    // one, so the plain pair comes first and the final push adds nothing.
    const std::string themed = apply_theater_letter(name, theater);
    push_shp_pair(list, themed, theater_extension);
    const std::string generic = apply_generic_letter(name);
    if (generic != themed && generic != name) push_shp_pair(list, generic, theater_extension);
  }
  push_shp_pair(list, name, theater_extension);
  return list;
}

std::pair<std::string, std::string> building_shp_names(std::string_view name, ImageTheater theater) {
  // Only ASCII letters are raised here, unlike the object and effect paths, which use upper_name.
  auto [themed, generic] = theater_shp_names(util::ascii::uppercase(name), theater);
  return {themed + ".SHP", generic + ".SHP"};
}

std::vector<std::string> building_body_shp_candidates(const ArtRegistry* registry, std::string_view type_name,
                                                      std::string_view image, std::string_view theater_extension,
                                                      ImageTheater theater) {
  if (registry != nullptr) {
    const ArtEntry* entry = registry->get(type_name);
    // The `theater` flag is looked up under the type name, while object_shp_candidates looks up
    // `new_theater` under the image name. Without the flag the extension is not used, and the list
    // holds one or two ".SHP" names.
    if (entry != nullptr && entry->theater) return object_shp_candidates(registry, image, theater_extension, theater);
  }
  auto [themed, generic] = building_shp_names(image, theater);
  std::vector<std::string> list{std::move(themed)};
  push_candidate(list, std::move(generic));
  return list;
}

std::vector<std::string> effect_shp_candidates(bool skip_loads, const ArtRegistry* registry, std::string_view anim_name,
                                               std::string_view image, std::string_view theater_extension,
                                               ImageTheater theater) {
  std::vector<std::string> list;
  if (registry != nullptr && !skip_loads) {
    // Recorded loads settle the matter: their names are returned in load order, repeats included,
    // and no fallback is added even if they yield none.
    if (const auto* loads = registry->anim_image_loads_of(anim_name)) {
      for (const object_image::ObjectImageLoad& load : *loads) {
        for (std::string& name : load.shp_names(theater_extension, theater)) list.push_back(std::move(name));
      }
      return list;
    }
    const AnimTypeRuntimeConfig* config = registry->anim_runtime_config(anim_name);
    // An animation known not to be read from art gets an empty list, not guessed names.
    if (config != nullptr && !config->read_from_art) return list;
  }
  const std::string anim = upper_name(anim_name);
  const std::string name = upper_name(image);
  const std::string extension = "." + util::ascii::uppercase(theater_extension);
  const std::pair<bool, bool>* flags = nullptr;
  if (registry != nullptr) {
    // Flags are found by the upper-cased animation name, whereas the file names below come from
    // the image name.
    const auto it = registry->theater_flags.find(anim);
    if (it != registry->theater_flags.end()) flags = &it->second;
  }
  // The first flag puts the theater extension ahead of ".SHP" and rules out letter replacement,
  // whatever the second flag says.
  if (flags != nullptr && flags->first) {
    push_candidate(list, name + extension);
    push_candidate(list, name + ".SHP");
    return list;
  }
  const auto [themed, generic] = theater_shp_names(name, theater);
  const bool lettered = flags != nullptr && flags->second;
  // For image "GAEXPL", theater 3 and extension "urb", the second flag gives GUEXPL.SHP,
  // GGEXPL.SHP, GUEXPL.URB, GAEXPL.SHP, GAEXPL.URB. Without it the list is GAEXPL.SHP, GGEXPL.SHP,
  // GAEXPL.URB, since the second push of the plain name is dropped.
  const std::string& first = lettered ? themed : name;
  push_candidate(list, first + ".SHP");
  push_candidate(list, generic + ".SHP");
  if (lettered) push_candidate(list, themed + extension);
  push_candidate(list, name + ".SHP");
  push_candidate(list, name + extension);
  return list;
}

std::pair<std::string, std::string> voxel_asset_names(std::string_view name) {
  const std::string upper = upper_name(name);
  return {upper + ".VXL", upper + ".HVA"};
}

// Both bounds are exclusive and both must hold: 61 by 51 is large, 60 by 51 is not.
bool smudge_frame_is_large(std::int32_t width, std::int32_t height) { return width > 60 && height > 50; }

}  // namespace rules::art_data
