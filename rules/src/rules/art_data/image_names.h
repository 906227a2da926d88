#pragma once

// The file names under which an image is looked for: the theater letter
// rules and the ordered candidate lists of objects, buildings, animations and
// voxels. Callers take the first candidate the asset store holds.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/object_image.h"

namespace rules::art_data {

struct ArtRegistry;

// Full Unicode upper-casing (ASCII letters only for pure ASCII text; bytes
// that are not UTF-8 keep their value).
std::string upper_name(std::string_view name);

// T, A, U, D, N or L; none for the unknown theater.
std::optional<char> theater_letter(object_image::ImageTheater theater);
// The name with its second character replaced by the theater's letter.
std::string apply_theater_letter(std::string_view name, object_image::ImageTheater theater);
// The name with its second character replaced by "G".
std::string apply_generic_letter(std::string_view name);
// (theater name, generic name).
std::pair<std::string, std::string> theater_shp_names(std::string_view name, object_image::ImageTheater theater);
// GA, GT, NA, NT, CA or CT (exact case).
bool has_hardcoded_new_theater_prefix(std::string_view name);

void push_candidate(std::vector<std::string>& list, std::string text);
// "{name}.SHP", then "{name}.{EXT}".
void push_shp_pair(std::vector<std::string>& list, std::string_view name, std::string_view theater_extension);

std::vector<std::string> object_shp_candidates(const ArtRegistry* registry, std::string_view image,
                                               std::string_view theater_extension, object_image::ImageTheater theater);
std::pair<std::string, std::string> building_shp_names(std::string_view name, object_image::ImageTheater theater);
std::vector<std::string> building_body_shp_candidates(const ArtRegistry* registry, std::string_view type_name,
                                                      std::string_view image, std::string_view theater_extension,
                                                      object_image::ImageTheater theater);
std::vector<std::string> effect_shp_candidates(bool skip_loads, const ArtRegistry* registry, std::string_view anim_name,
                                               std::string_view image, std::string_view theater_extension,
                                               object_image::ImageTheater theater);
// ("{NAME}.VXL", "{NAME}.HVA").
std::pair<std::string, std::string> voxel_asset_names(std::string_view name);
// Wider than 60 and taller than 50.
bool smudge_frame_is_large(std::int32_t width, std::int32_t height);

}  // namespace rules::art_data
