/*
 * Carries one pass's [AudioVisual] section into the processor's registry, which holds the values
 * between passes. Scalars are read first, with the stored value as the default, so a key left out
 * keeps what earlier passes gave; the light values are the exception and go through their own
 * conversion. The animation keys follow, each resolved through the processor, which can construct
 * a type, so their order is part of the result. What is resolved is then stored as a type
 * reference, stored only in the Onyx way, or dropped.
 */
#include "rules/native_processing/audio_visual_references.h"

#include <utility>

#include "util/native_x87.h"

namespace rules::native_processing::audio_visual_references {

using ini_parser::IniSection;
using pass_processor::RulesPassProcessor;
using pass_processor::TypeKey;
using processed_type::RulesTypeFamily;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;

namespace {

// A present animation key: none clears the drop pod's animation, a name sets it.
void store_drop_pod_animation(std::optional<std::string>& field, const TypeKey& animation) {
  // An absent key matches neither test, so the stored animation stands.
  if (animation.kind == TypeKey::Kind::Key) field = animation.key;
  if (animation.kind == TypeKey::Kind::None) field.reset();
}
void onyx_drop_pod_puff(RulesPassProcessor& processor, const TypeKey& puff) {
  store_drop_pod_animation(processor.registry.onyx_global_controls.drop_pod.locomotor.puff, puff);
}
void onyx_drop_pod_atmosphere_entry(RulesPassProcessor& processor, const TypeKey& entry) {
  store_drop_pod_animation(processor.registry.onyx_global_controls.drop_pod.locomotor.atmosphere_entry, entry);
}
// A present list replaces the forest fire animations.
void onyx_tree_fire(RulesPassProcessor& processor, std::vector<std::string> animations) {
  processor.registry.onyx_global_controls.forest_fire.tree_fire = std::move(animations);
}

ini_value::Rgb to_rgb(const std::array<std::uint8_t, 3>& color) { return {color[0], color[1], color[2]}; }
std::array<std::uint8_t, 3> from_rgb(const ini_value::Rgb& color) { return {color.red, color.green, color.blue}; }

}  // namespace

// A key of 0.25 gives 250. With the key missing, a stored 1500 becomes 1500 / 1000 = 1 and then
// 1000, and a stored -1500 becomes -1000, since the division truncates towards zero.
std::int32_t read_light_thousandths(const IniSection& section, std::string_view key, std::int32_t stored) {
  // The default is the truncated quotient, so a missing key loses the
  // stored value's fraction of a thousand.
  const std::int32_t whole = stored / 1000;
  // A 32-bit integer is exact as a double.
  const NativeF64Bits fallback = NativeF64Bits::from_bits(*X87Chop53::store_f64(X87Chop53::load_i32(whole)));
  const NativeF64Bits value = section.read_double_bits(key, fallback);
  const auto loaded = X87Chop53::load_f64(value.bits());
  // NaN and infinities convert to the integer indefinite, whose low word is 0.
  if (!loaded) return 0;
  // The product is chopped to 53 bits, not rounded, and then truncated. The double nearest 0.29
  // lies just below it, so its product stays under 290 and gives 289.
  return X87Chop53::ftol_i32_low_masked(X87Chop53::mul(*loaded, X87Chop53::load_i32(1000)));
}

void allocate_audio_visual_references(RulesPassProcessor& processor, const ini_parser::IniFile& pass,
                                      const sound_ini::SoundRegistry& sounds) {
  const IniSection* found = pass.section("AudioVisual");
  if (found == nullptr) return;
  const IniSection& av = *found;
  auto& r = processor.registry;
  r.rules_detail.min_frame_rate_normal = av.read_int("DetailMinFrameRateNormal", r.rules_detail.min_frame_rate_normal);
  r.rules_detail.min_frame_rate_movie = av.read_int("DetailMinFrameRateMovie", r.rules_detail.min_frame_rate_movie);
  r.rules_detail.buffer_zone_width = av.read_int("DetailBufferZoneWidth", r.rules_detail.buffer_zone_width);
  // Unlike its neighbours this takes the whole pass, yet it runs only when the pass has
  // [AudioVisual], because of the return above.
  r.rules_global_sounds.read_pass(pass, sounds);
  r.rules_shroud_grow = av.read_bool("ShroudGrow", r.rules_shroud_grow);
  r.rules_drop_zone_radius = av.read_range("DropZoneRadius", r.rules_drop_zone_radius);
  r.rules_gravity = av.read_int("Gravity", r.rules_gravity);
  r.rules_shroud_rate = av.read_double_bits("ShroudRate", r.rules_shroud_rate);
  r.rules_fog_rate = av.read_double_bits("FogRate", r.rules_fog_rate);
  r.rules_ambient_change_rate = av.read_double_bits("AmbientChangeRate", r.rules_ambient_change_rate);
  r.rules_ambient_change_step = av.read_double_bits("AmbientChangeStep", r.rules_ambient_change_step);
  constexpr std::array<std::string_view, 3> lights = {"ExtraUnitLight", "ExtraInfantryLight", "ExtraAircraftLight"};
  for (std::size_t i = 0; i < lights.size(); ++i) {
    // The position in the list of keys is the slot in the registry, so the two orders must stay
    // matched.
    r.rules_class_extra_lights[i] = read_light_thousandths(av, lights[i], r.rules_class_extra_lights[i]);
  }
  r.rules_line_trail_override =
      from_rgb(av.read_color_rgb("LineTrailColorOverride", to_rgb(r.rules_line_trail_override)));
  r.rules_chrono_beam_color = from_rgb(av.read_color_rgb("ChronoBeamColor", to_rgb(r.rules_chrono_beam_color)));
  auto& selectors = r.rules_color_add_selectors;
  selectors.laser_target_color = av.read_int("LaserTargetColor", selectors.laser_target_color);
  selectors.iron_curtain_color = av.read_int("IronCurtainColor", selectors.iron_curtain_color);
  selectors.berserk_color = av.read_int("BerserkColor", selectors.berserk_color);
  selectors.force_shield_color = av.read_int("ForceShieldColor", selectors.force_shield_color);

  // The switch governs only what is stored. The resolve calls below run either way, so the
  // animations are found or constructed in the same order with Onyx on or off.
  const bool onyx = onyx_switch::onyx_way();
  auto resolve = [&](std::string_view key) {
    return processor.resolve_scalar_from(av, key, RulesTypeFamily::Animation, 128);
  };
  // A name overwrites the pointer and none erases it; an absent key does neither, so an earlier
  // pass's pointer stays.
  auto store_pointer = [&](std::string_view key, const TypeKey& type) {
    auto& pointers = processor.registry.rules_type_references.pointers;
    if (type.kind == TypeKey::Kind::Key) pointers[std::string(key)] = type.key;
    if (type.kind == TypeKey::Kind::None) pointers.erase(std::string(key));
  };
  // Keys whose value is not kept still allocate their animation here.
  const TypeKey puff = resolve("DropPodPuff");
  if (onyx && puff.kind != TypeKey::Kind::Absent) onyx_drop_pod_puff(processor, puff);
  // The result is dropped, but without the call an animation first named here would be constructed
  // later or not at all, shifting those after it.
  resolve("VeinAttack");
  store_pointer("Dig", resolve("Dig"));
  const TypeKey entry = resolve("AtmosphereEntry");
  if (onyx && entry.kind != TypeKey::Kind::Absent) onyx_drop_pod_atmosphere_entry(processor, entry);
  auto tree_fire = processor.resolve_list_from(av, "TreeFire", RulesTypeFamily::Animation);
  if (onyx && tree_fire) onyx_tree_fire(processor, std::move(*tree_fire));
  // Stored whatever the Onyx switch says. A list replaces the earlier one whole, and no list
  // leaves it as it was.
  if (auto on_fire = processor.resolve_list_from(av, "OnFire", RulesTypeFamily::Animation)) {
    processor.registry.rules_type_references.lists["OnFire"] = std::move(*on_fire);
  }
  resolve("Smoke");
  resolve("SmallFire");
  resolve("LargeFire");
  store_pointer("WebbedInfantry", resolve("WebbedInfantry"));
}

}  // namespace rules::native_processing::audio_visual_references
