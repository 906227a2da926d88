/*
 * Builds a ProjectileType from a rules section and an optional art section. Drawing settings pass
 * through two mutable records, the art state and the image state, which one shared reader updates
 * in place; most keys default to the value already held, so a later pass keeps what it does not
 * name. The one-shot path reads the flight keys, prepares an image state, takes the starting art
 * state, runs the reader and copies both records into the type. The pass path runs the same reader
 * with the processor's theater, the whole art file and trailers resolved to animation types.
 */
#include "rules/projectile_type.h"

#include <algorithm>
#include <functional>

#include "rules/native_processing/pass_processor.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::projectile_type {

namespace {

using object_image::ObjectImageState;

constexpr std::size_t kImageBuffer = 25;  // names of at most 24 characters
constexpr std::size_t kTrailerBuffer = 128;

// Going through the unsigned type keeps the value modulo 256 instead of clamping it: 300 becomes
// 44 and -1 becomes 255.
std::uint8_t low_byte(std::int32_t value) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value)); }

// Empty text does not count as "none": the reader takes it as no answer and keeps the current
// trailer.
bool names_no_trailer(std::string_view text) {
  return util::ascii::equals_ignore_case(text, "none") || util::ascii::equals_ignore_case(text, "<none>");
}

// What a named trailer becomes: a name, or none when it cannot be had.
using TrailerOf = std::function<std::optional<std::string>(std::string_view)>;

// Steps 2 to 8 of the art reading, shared by both readers.
void read_fields(ProjectileArtState& state, ObjectImageState& image, std::uint8_t load_kind,
                 const ini_parser::IniSection& rules, const ini_parser::IniSection* art,
                 std::span<const std::string_view> color_schemes, object_image::ImageTheater theater,
                 const ini_parser::IniFile* art_ini, const TrailerOf& trailer_of) {
  if (art != nullptr) {
    state.use_line_trail = art->read_bool("UseLineTrail", state.use_line_trail);
    // The current colour is the default for the key, so an art section without LineTrailColor
    // leaves it as it was.
    const ini_value::Rgb color{state.line_trail_color[0], state.line_trail_color[1], state.line_trail_color[2]};
    const ini_value::Rgb read = art->read_color_rgb("LineTrailColor", color);
    state.line_trail_color = {read.red, read.green, read.blue};
    state.line_trail_color_decrement = art->read_int("LineTrailColorDecrement", state.line_trail_color_decrement);
  }
  state.color_scheme = rules.read_color_scheme("Color", state.color_scheme, color_schemes);
  state.degenerates = rules.read_bool("Degenerates", state.degenerates);
  state.airburst = rules.read_bool("Airburst", state.airburst);
  // The default is empty, not the name held so far, so a rules section without Image clears a name
  // set by an earlier step. The empty name then also skips the trailer group below.
  image.image = rules.read_string("Image", "", kImageBuffer);
  image.image_swap.reset();
  state.inviso = rules.read_bool("Inviso", state.inviso);
  if (art != nullptr) {
    // Trailer, SpawnDelay, Rotates and Flat count only when the rules section itself names an
    // image; the Anim keys after this block need just an art section.
    if (!image.image.empty()) {
      const std::string trailer = art->read_string("Trailer", "", kTrailerBuffer);
      if (names_no_trailer(trailer)) {
        state.trailer.reset();
      } else if (!trailer.empty()) {
        // A trailer_of that returns nothing clears the trailer too, so a name that cannot be
        // resolved does not leave the previous one in place.
        state.trailer = trailer_of(trailer);
      }
      state.spawn_delay = art->read_int("SpawnDelay", state.spawn_delay);
      // The key has the opposite sense of the field, so both the default and the result are
      // negated. With inverse_rotates true the default is false, and a missing key gives true
      // back; Rotates=yes stores false.
      state.inverse_rotates = !art->read_bool("Rotates", !state.inverse_rotates);
      state.flat = art->read_bool("Flat", state.flat);
    }
    // The retail record keeps one byte of each.
    state.anim_low = low_byte(art->read_int("AnimLow", state.anim_low));
    state.anim_high = low_byte(art->read_int("AnimHigh", state.anim_high));
    state.anim_rate = low_byte(art->read_int("AnimRate", state.anim_rate));
    state.anim_palette = art->read_bool("AnimPalette", state.anim_palette);
  }
  // Inviso has to be read before this point, since an invisible projectile skips the shape load.
  if (!state.inviso) ObjectImageState::load_unowned_shp(image, load_kind, theater, art_ini);
  // Set for invisible projectiles as well. When the image is not a voxel, a name recorded earlier
  // stays, so readers must check the voxel flag too.
  if (image.voxel) image.voxel_load = image.effective_image();
}

}  // namespace

// A default-constructed state has zeros here instead, so begin from this one before reading. Its
// values match the initializers of ProjectileType, which makes a projectile without any art keys
// end up with the same drawing defaults.
ProjectileArtState ProjectileArtState::starting() {
  ProjectileArtState state;
  state.inverse_rotates = true;
  state.spawn_delay = 3;
  state.line_trail_color = {128, 128, 128};
  state.line_trail_color_decrement = 16;
  return state;
}

void ProjectileArtState::read_bullet_fields(ProjectileArtState& state, ObjectImageState& image, std::uint8_t load_kind,
                                            const ini_parser::IniSection& rules, const ini_parser::IniSection* art,
                                            std::span<const std::string_view> color_schemes) {
  // No theater and no art file are given, and the trailer is only shortened, not looked up, so any
  // name other than "none" is kept as text.
  read_fields(state, image, load_kind, rules, art, color_schemes, object_image::ImageTheater{}, nullptr,
              [](std::string_view name) { return std::optional<std::string>(name.substr(0, kImageBuffer - 1)); });
}

void ProjectileArtState::read_pass(ProjectileArtState& state, ObjectImageState& image, std::uint8_t load_kind,
                                   const ini_parser::IniSection& rules, const ini_parser::IniFile& art,
                                   std::span<const std::string_view> color_schemes,
                                   native_processing::pass_processor::RulesPassProcessor& processor) {
  using native_processing::processed_type::RulesTypeFamily;
  // Must run before read_fields, because it finds the art section the reader needs; that may be
  // null. It uses the plain load kind, while the caller's load_kind governs the shape load inside
  // read_fields.
  const ini_parser::IniSection* art_section =
      ObjectImageState::read_ini(image, rules, art, ObjectImageState::kPlainObjectLoad, processor.image_theater);
  read_fields(state, image, load_kind, rules, art_section, color_schemes, processor.image_theater, &art,
              [&processor](std::string_view name) -> std::optional<std::string> {
                // This can add an animation type to the processor, so reading a trailer may change
                // more than this projectile. The trailer stored is the processor's key for that
                // type.
                const auto index = processor.find_or_construct_within_bound(RulesTypeFamily::Animation, name);
                if (!index) return std::nullopt;
                return processor.resolved_type_key(RulesTypeFamily::Animation, *index);
              });
}

void ProjectileArtState::apply_to(const ProjectileArtState& state, const ObjectImageState& image,
                                  ProjectileType& type) {
  // An empty name becomes nullopt, so code using the type tests for a missing image in one way.
  type.image = image.image.empty() ? std::nullopt : std::optional<std::string>(image.image);
  type.shp_loads = image.shp_loads;
  type.voxel_load = image.voxel_load;
  type.color_scheme_index = state.color_scheme;
  type.degenerates = state.degenerates;
  type.airburst = state.airburst;
  type.inviso = state.inviso;
  type.voxel = image.voxel;
  type.theater = image.theater;
  type.new_theater = image.new_theater;
  type.inverse_rotates = state.inverse_rotates;
  type.flat = state.flat;
  type.anim_palette = state.anim_palette;
  // Widened from a byte, so the three Anim values in the type lie between 0 and 255.
  type.anim_low = state.anim_low;
  type.anim_high = state.anim_high;
  type.anim_rate = state.anim_rate;
  type.spawn_delay = state.spawn_delay;
  type.trailer = state.trailer;
  type.use_line_trail = state.use_line_trail;
  type.line_trail_color = state.line_trail_color;
  type.line_trail_color_decrement = state.line_trail_color_decrement;
}

ProjectileType ProjectileType::from_ini_section(std::string_view name, const ini_parser::IniSection& rules,
                                                const ini_parser::IniSection* art) {
  ProjectileType p;
  p.name = std::string(name);
  p.alpha_image = rules.read_string("AlphaImage", "", kImageBuffer);
  // Both helpers pass the field as its own default, which leaves the member initializers in the
  // header as the single place where these defaults are set.
  const auto flag = [&](std::string_view key, bool& field) { field = rules.read_bool(key, field); };
  const auto integer = [&](std::string_view key, std::int32_t& field) { field = rules.read_int(key, field); };
  flag("AA", p.aa);
  flag("AG", p.ag);
  onyx_switch::zavido_read([&] { flag("AAOnly", p.aa_only); });
  flag("AV", p.av);
  flag("Arcing", p.arcing);
  integer("ROT", p.rot);
  flag("Inaccurate", p.inaccurate);
  flag("Airburst", p.airburst);
  flag("Floater", p.floater);
  flag("SubjectToCliffs", p.subject_to_cliffs);
  flag("SubjectToElevation", p.subject_to_elevation);
  flag("SubjectToWalls", p.subject_to_walls);
  flag("VeryHigh", p.very_high);
  flag("Shadow", p.shadow);
  flag("Dropping", p.dropping);
  flag("Level", p.level);
  flag("Proximity", p.proximity);
  flag("Ranged", p.ranged);
  flag("FlakScatter", p.flak_scatter);
  flag("Bouncy", p.bouncy);
  flag("FirersPalette", p.firers_palette);
  flag("Scalable", p.scalable);
  flag("Vertical", p.vertical);
  // Only the upper end is bounded: 1000 becomes 256, while a negative count passes through.
  // ShrapnelCount is held at both ends, so -300 becomes -256.
  p.cluster = std::min(rules.read_int("Cluster", p.cluster), 256);
  p.shrapnel_count = std::clamp(rules.read_int("ShrapnelCount", p.shrapnel_count), -256, 256);
  integer("DetonationAltitude", p.detonation_altitude);
  integer("Acceleration", p.acceleration);
  integer("CourseLockDuration", p.course_lock_duration);
  integer("Arm", p.arm);
  p.elasticity = rules.read_double_bits("Elasticity", p.elasticity);
  if (onyx_switch::onyx_way()) p.onyx_ext = onyx_bullet_type::BulletTypeExtRules::from_section(rules);

  ObjectImageState image;
  // The section's own name stands in for a missing Image at this stage. read_bullet_fields later
  // reads the key again with an empty default.
  image.image = rules.read_string("Image", name, kImageBuffer);
  image.alternate_arctic_art = rules.read_bool("AlternateArcticArt", image.alternate_arctic_art);
  if (art != nullptr) {
    image.theater = art->read_bool("Theater", image.theater);
    image.new_theater = art->read_bool("NewTheater", image.new_theater);
    image.voxel = art->read_bool("Voxel", image.voxel);
  }
  // Runs while the fallback name is still in place and before Inviso is read into the art state,
  // so moving it after read_bullet_fields would change the name it loads by.
  if (!image.voxel) {
    ObjectImageState::load_unowned_shp(image, ObjectImageState::kPlainObjectLoad, object_image::ImageTheater{},
                                       nullptr);
  }
  ProjectileArtState state = ProjectileArtState::starting();
  ProjectileArtState::read_bullet_fields(state, image, ObjectImageState::kPlainObjectLoad, rules, art, {});
  ProjectileArtState::apply_to(state, image, p);
  return p;
}

const ProjectileType& ProjectileType::fallback() {
  static const ProjectileType kFallback = [] {
    // The name in the text and the two in the next line must agree; otherwise the empty section
    // would be used and the projectile would not be invisible. Hitting ground targets comes from
    // the default of ag.
    const auto ini = ini_parser::IniFile::load_plain("[MissingBulletType]\nInviso=yes\n");
    return from_ini_section("MissingBulletType", ini.section_or_empty("MissingBulletType"), nullptr);
  }();
  return kFallback;
}

// The view points into this object's string, so it must not outlive the projectile or a change of
// voxel_load.
std::optional<std::string_view> ProjectileType::voxel_image_load() const {
  if (!voxel || !voxel_load) return std::nullopt;
  return *voxel_load;
}

}  // namespace rules::projectile_type
