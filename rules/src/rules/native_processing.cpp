#include "rules/native_processing.h"

#include <cstring>

#include "rules/native_processing/pass_families.h"
#include "rules/npatch_switch.h"
#include "rules/onyx_switch.h"
#include "util/panic.h"
#include "util/state_hasher.h"

namespace rules::native_processing {

namespace {
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
}  // namespace

RulesLayerStack::RulesLayerStack(ini_parser::IniFile root) : ships_onyx(onyx_switch::onyx_way()) {
  layers_.push_back(RulesLayer{std::move(root), RulesLayerKind::Root});
}

std::uint64_t RulesLayerStack::content_hash_for_layers(std::span<const RulesLayer> layers, std::size_t count) {
  if (count > layers.size()) util::invariant_failed("a layer hash covers no more layers than the stack holds");
  util::state_hasher::StateHasher hasher;
  hasher.write(as_bytes(kLayerStackTag));
  hasher.write_u8(255);
  hasher.write_u64(count);
  for (std::size_t i = 0; i < count; ++i) {
    hasher.write_i64(static_cast<std::int64_t>(layers[i].kind));
    hasher.write_u64(layers[i].ini.content_hash());
  }
  return hasher.finish();
}

std::uint64_t RulesLayerStack::content_hash_with_ext(std::size_t count,
                                                     std::span<const std::uint64_t> ext_rule_hashes) const {
  const std::uint64_t base = content_hash_for_layers(layers_, count);
  if (ext_rule_hashes.empty()) return base;
  util::state_hasher::StateHasher hasher;
  hasher.write(as_bytes(kExtRulesTag));
  hasher.write_u8(255);
  hasher.write_u64(base);
  hasher.write_u64(ext_rule_hashes.size());
  std::vector<std::uint8_t> raw(ext_rule_hashes.size() * 8);
  std::memcpy(raw.data(), ext_rule_hashes.data(), raw.size());
  hasher.write(raw);
  return hasher.finish();
}

ProcessedRulesLayers RulesLayerStack::finish_rules(pass_processor::RulesPassProcessor processor,
                                                   const ini_parser::IniFile&, std::uint64_t content_hash) const {
  if (processed_type::family_count(processor.registry.families, processed_type::RulesTypeFamily::Infantry) != 0) {
    util::invariant_failed("zavido_crawling_flh::read is not built yet");
  }
  ProcessedRulesLayers layers;
  const onyx_switch::KeyReads& reads = processor.key_reads;
  layers.onyx_inputs = onyx_switch::OnyxInputs::from_passes(reads, ships_onyx, onyx_off);
  const auto pairs = [](const onyx_switch::KeyPairs& keys) {
    return std::vector<std::pair<std::string, std::string>>(keys.begin(), keys.end());
  };
  layers.zavido_inputs.keys = pairs(reads.zavido_only());
  layers.zavido_inputs.setting = zavido_setting;
  layers.npatch_inputs.keys = pairs(reads.npatch_only());
  layers.npatch_inputs.setting = npatch_setting;
  layers.helios_inputs.keys = pairs(reads.helios_only());
  layers.helios_inputs.setting = helios_setting;
  auto [ini, trace] = std::move(processor).finish();
  if (ini.section_position("SuperWeaponTypes") && ini.section_or_empty("SuperWeaponTypes").has_entries()) {
    util::invariant_failed("NPatchInputs::record_superweapon_actions is not built yet");
  }
  layers.ini_ = std::move(ini);
  layers.content_hash = content_hash;
  layers.native_type_construction_trace = std::move(trace);
  return layers;
}

std::expected<ProcessedRun, NativeRulesProcessingFailure> RulesLayerStack::process_internal(
    const ini_parser::IniFile& art, NativeRulesRegistryState registry, LayerRegistryMode mode,
    object_image::ImageTheater theater, const sound_ini::EvaRegistry& eva, const MapRulesCallback* on_map_rules,
    const sound_ini::SoundRegistry& sounds, ExtRulesHook* ext_hook) const {
  std::optional<std::size_t> pending_color_add;
  if (mode != LayerRegistryMode::Keep) {
    registry = std::move(registry).destructive_reset();
    if (layers_.empty()) util::invariant_failed("a layer stack holds its root layer");
    if (mode == LayerRegistryMode::Reset) pending_color_add = 0;
  }
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(registry.reads_onyx_way));
  auto processor = pass_processor::RulesPassProcessor::with_registry_and_image_swap(std::move(registry), false);
  std::vector<const ini_parser::IniFile*> inis;
  for (const RulesLayer& layer : layers_) inis.push_back(&layer.ini);
  processor.npatch_fixes = npatch_switch::NPatchInputs::fixes_from_layers(npatch_setting, inis);
  processor.image_theater = mode == LayerRegistryMode::Keep ? object_image::ImageTheater{} : theater;
  std::vector<std::uint64_t> ext_rule_hashes;
  bool map_callback_ran = false;
  const MapRulesCallback* callback = on_map_rules != nullptr && *on_map_rules ? on_map_rules : nullptr;
  auto fail = [&](RulesError error) {
    auto [ini, trace] = std::move(processor).finish();
    return std::unexpected(NativeRulesProcessingFailure(std::move(error), std::move(trace)));
  };
  auto run_hook = [&](ExtRulesPhase phase) -> std::expected<void, RulesError> {
    if (ext_hook == nullptr || !ext_hook->runs_at(phase)) return {};
    util::invariant_failed("run_ext_rules is not built yet");
  };
  const auto refill_color_add = [&] {
    if (!pending_color_add) return;
    const ini_parser::IniFile& ini = layers_[*pending_color_add].ini;
    if (ini.section_position("ColorAdd")) processor.registry.rules_color_add.apply_pass(ini);
    pending_color_add.reset();
  };
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    const RulesLayer& layer = layers_[i];
    const bool map = layer.kind == RulesLayerKind::Map;
    if (!(i > 0 && layer.kind == RulesLayerKind::LangRule)) {
      if (i > 0) refill_color_add();
      if (map) {
        if (auto ran = run_hook(ExtRulesPhase::BeforeMap); !ran) return fail(std::move(ran.error()));
      }
    }
    if (auto applied = processor.apply_pass(layer.ini, art, eva, layer.kind == RulesLayerKind::Root, sounds);
        !applied) {
      return fail(std::move(applied.error()));
    }
    if (map) {
      if (auto ran = run_hook(ExtRulesPhase::AfterMap); !ran) return fail(std::move(ran.error()));
    }
    if (i == 0 && mode != LayerRegistryMode::Keep) processor.registry.rules_color_add = color_add::ColorAddTable{};
    if (map && callback != nullptr) {
      if (!rule_set_builder) util::invariant_failed("a run that hands out a rule set is given a rule set builder");
      pass_processor::RulesPassProcessor copy = processor;
      ProcessedRulesLayers copied = finish_rules(std::move(copy), art, content_hash_with_ext(i + 1, ext_rule_hashes));
      auto rules = rule_set_builder(copied);
      if (!rules) {
        auto [error_ini, trace] = std::move(copied).into_ini_and_native_type_construction_trace();
        return std::unexpected(NativeRulesProcessingFailure(std::move(rules.error()), std::move(trace)));
      }
      (*callback)(std::move(*rules));
      callback = nullptr;
      map_callback_ran = true;
    }
  }
  refill_color_add();
  if (mode != LayerRegistryMode::Keep) {
    pass_families::init_overlay_theater(processor);
    pass_families::init_anim_theater(processor);
  }
  const std::uint64_t hash = content_hash_with_ext(layers_.size(), ext_rule_hashes);
  return ProcessedRun{finish_rules(std::move(processor), art, hash), map_callback_ran};
}

std::expected<ProcessedRulesLayers, NativeRulesProcessingFailure> process_with_fixed_art_and_registry_state_recovering(
    const RulesLayerStack& stack, const ini_parser::IniFile& art, NativeRulesRegistryState registry,
    LayerRegistryMode mode, object_image::ImageTheater theater, const sound_ini::EvaRegistry& eva,
    const sound_ini::SoundRegistry& sounds) {
  auto run = stack.process_internal(art, std::move(registry), mode, theater, eva, nullptr, sounds, nullptr);
  if (!run) return std::unexpected(std::move(run.error()));
  return std::move(run->layers);
}

std::expected<NativeTypeConstructionTrace, RulesError> process_native_rules_cold_start(
    NativeRulesRegistryState, const ini_parser::IniFile&, const ini_parser::IniFile&, const ini_parser::IniFile*,
    const sound_ini::EvaRegistry&, const sound_ini::SoundRegistry&) {
  util::invariant_failed("process_native_rules_cold_start is not built yet");
}

std::expected<NativeTypeConstructionTrace, NativeRulesProcessingFailure> process_native_campaign_rules_prepass(
    NativeRulesRegistryState, const ini_parser::IniFile*, const ini_parser::IniFile&, const sound_ini::EvaRegistry&,
    const sound_ini::SoundRegistry&, bool, bool) {
  util::invariant_failed("process_native_campaign_rules_prepass is not built yet");
}

NativeTypeConstructionTrace process_native_noncampaign_rules_prepass(NativeRulesRegistryState,
                                                                     const ini_parser::IniFile&) {
  util::invariant_failed("process_native_noncampaign_rules_prepass is not built yet");
}

std::pair<std::int32_t, NativeTypeConstructionTrace> read_native_multiplayer_country(NativeRulesRegistryState,
                                                                                     const ini_parser::IniFile&,
                                                                                     const ini_parser::IniFile&,
                                                                                     std::int32_t) {
  util::invariant_failed("read_native_multiplayer_country is not built yet");
}

NativeTypeConstructionTrace refresh_native_multiplayer_country_bodies(NativeRulesRegistryState,
                                                                      const ini_parser::IniFile&) {
  util::invariant_failed("refresh_native_multiplayer_country_bodies is not built yet");
}

}  // namespace rules::native_processing
