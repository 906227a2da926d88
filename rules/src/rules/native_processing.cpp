/*
 * Runs a stack of rules INI layers through one pass processor, in stack order, and turns its end
 * state into processed rules with a content hash. process_internal drives the run: it prepares the
 * registry, applies the layers, lets an extension hook contribute an INI before and after a map
 * layer, and can hand out a rule set once a map layer is in. finish_rules is the shared last step,
 * used on copies for those mid-run views and on the processor itself at the end. Hashes of
 * contributed INIs are gathered along the way and enter the hashes taken later.
 */
#include "rules/native_processing.h"

#include <cstring>

#include "rules/helios_switch.h"
#include "rules/native_processing/pass_families.h"
#include "rules/npatch_side_features.h"
#include "rules/npatch_switch.h"
#include "rules/onyx_switch.h"
#include "rules/zavido_crawling_flh.h"
#include "rules/zavido_switch.h"
#include "util/panic.h"
#include "util/state_hasher.h"

namespace rules::native_processing {

namespace {
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
}  // namespace

// The Onyx state is read once, here, and finish_rules later uses the stored value.
RulesLayerStack::RulesLayerStack(ini_parser::IniFile root) : ships_onyx(onyx_switch::onyx_way()) {
  layers_.push_back(RulesLayer{std::move(root), RulesLayerKind::Root});
}

std::uint64_t RulesLayerStack::content_hash_for_layers(std::span<const RulesLayer> layers, std::size_t count) {
  if (count > layers.size()) util::invariant_failed("a layer hash covers no more layers than the stack holds");
  util::state_hasher::StateHasher hasher;
  hasher.write(as_bytes(kLayerStackTag));
  // The 255 byte separates the tag from the numbers after it.
  hasher.write_u8(255);
  hasher.write_u64(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The kind is hashed with the content, so the same INI counts differently as a root and as a
    // map layer.
    hasher.write_i64(static_cast<std::int64_t>(layers[i].kind));
    hasher.write_u64(layers[i].ini.content_hash());
  }
  return hasher.finish();
}

std::uint64_t RulesLayerStack::content_hash_with_ext(std::size_t count,
                                                     std::span<const std::uint64_t> ext_rule_hashes) const {
  const std::uint64_t base = content_hash_for_layers(layers_, count);
  // With no contributed INI the plain layer hash is returned, so a hook that adds nothing leaves
  // the hash as it is without a hook.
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

// Takes the processor by value: a caller that passes a copy can look at the state so far and go on
// with its own processor.
ProcessedRulesLayers RulesLayerStack::finish_rules(pass_processor::RulesPassProcessor processor,
                                                   const ini_parser::IniFile& art, std::uint64_t content_hash) const {
  // This reads more keys, so it has to come before the inputs below are made from the recorded
  // reads.
  processor.key_reads.absorb(
      onyx_switch::record([&] { zavido_crawling_flh::read_infantry(processor.registry.families, art); }));
  ProcessedRulesLayers layers;
  const onyx_switch::KeyReads& reads = processor.key_reads;
  layers.onyx_inputs = onyx_switch::OnyxInputs::from_passes(reads, ships_onyx, onyx_off);
  layers.zavido_inputs = zavido_switch::ZavidoInputs::from_passes(reads, zavido_setting);
  layers.npatch_inputs = npatch_switch::NPatchInputs{reads.npatch_only(), npatch_setting};
  layers.helios_inputs = helios_switch::HeliosInputs::from_passes(reads, helios_setting);
  // finish consumes the processor, and `reads` refers into it, so the inputs are built above this
  // line.
  auto [ini, trace] = std::move(processor).finish();
  // Needs the finished INI and the trace, so it stands between finish and the moves below.
  npatch_switch::NPatchInputs::record_superweapon_actions(layers.npatch_inputs.keys, ini,
                                                          trace.registry_state.reads_onyx_way);
  layers.ini_ = std::move(ini);
  layers.content_hash = content_hash;
  layers.native_type_construction_trace = std::move(trace);
  return layers;
}

namespace {
// The pointers refer to the layers' own INIs and are valid only as long as those layers stay in
// place.
std::vector<const ini_parser::IniFile*> layer_inis(std::span<const RulesLayer> layers) {
  std::vector<const ini_parser::IniFile*> inis;
  inis.reserve(layers.size());
  for (const RulesLayer& layer : layers) inis.push_back(&layer.ini);
  return inis;
}
}  // namespace

// A setting of On or Off decides alone. Otherwise the layers are searched from the last to the
// first for a Helios value in General, so a map's "no" wins over the root's "yes". A layer whose
// value is missing or unreadable passes the question on to the layer before it, and with no answer
// at all the swap is on.
bool RulesLayerStack::helios_art_image_swap() const {
  using util::extension_setting::ExtensionSetting;
  if (helios_setting == ExtensionSetting::On) return true;
  if (helios_setting == ExtensionSetting::Off) return false;
  for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
    const std::optional<std::size_t> position = layer->ini.section_position("General");
    if (!position) continue;
    if (const std::optional<bool> value = layer->ini.section_at(*position).read_bool_value("Helios")) return *value;
  }
  return true;
}

bool RulesLayerStack::npatch_fixes() const {
  return npatch_switch::NPatchInputs::fixes_from_layers(npatch_setting, layer_inis(layers_));
}

bool RulesLayerStack::npatch_side_extensions() const {
  return npatch_side_features::NpatchSideFeatures::applies(npatch_setting, layer_inis(layers_));
}

// Shows the hook the rules as they stand and applies the INI it may answer with as a further pass
// on the real processor. Returns an error if building the rule set, the hook or the pass fails,
// and nothing on success or when there is nothing to do.
std::optional<RulesError> RulesLayerStack::run_ext_rules(pass_processor::RulesPassProcessor& processor,
                                                         ExtRulesHook* hook, ExtRulesPhase phase,
                                                         const ini_parser::IniFile& art,
                                                         const sound_ini::EvaRegistry& eva,
                                                         const sound_ini::SoundRegistry& sounds,
                                                         std::vector<std::uint64_t>& ext_rule_hashes) const {
  if (hook == nullptr || !hook->runs_at(phase)) return std::nullopt;
  std::optional<ini_parser::IniFile> contributed;
  {
    // The hook's view is never hashed: its copy is finished with hash 0.
    const ProcessedRulesLayers copy = finish_rules(processor, art, 0);
    auto rules = rule_set_builder ? rule_set_builder(copy) : ruleset::RuleSet::from_processed_rules(copy);
    if (!rules) return std::move(rules.error());
    auto answer = hook->on_rules(phase, copy.ini(), *rules);
    if (!answer) return std::move(answer.error());
    // Moved out of the block so that the copied layers and the rule set are released before the
    // pass runs.
    contributed = std::move(*answer);
  }
  if (!contributed) return std::nullopt;
  // Counted before the pass runs, so an INI whose pass fails still is.
  ext_rule_hashes.push_back(contributed->content_hash());
  if (auto applied = processor.apply_pass(*contributed, art, eva, false, sounds); !applied) {
    return std::move(applied.error());
  }
  return std::nullopt;
}

std::expected<ProcessedRun, NativeRulesProcessingFailure> RulesLayerStack::process_internal(
    const ini_parser::IniFile& art, NativeRulesRegistryState registry, LayerRegistryMode mode,
    object_image::ImageTheater theater, const sound_ini::EvaRegistry& eva, const MapRulesCallback* on_map_rules,
    const sound_ini::SoundRegistry& sounds, ExtRulesHook* ext_hook) const {
  std::optional<std::size_t> pending_color_add;
  if (mode != LayerRegistryMode::Keep) {
    registry = std::move(registry).destructive_reset();
    if (layers_.empty()) util::invariant_failed("a layer stack holds its root layer");
    // Position 0 is the root layer, whose ColorAdd section is applied later by refill_color_add.
    if (mode == LayerRegistryMode::Reset) pending_color_add = 0;
  }
  // Made while the registry is still here to be asked, before the next statement moves it away,
  // and kept in scope until the run returns.
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(registry.reads_onyx_way));
  auto processor =
      pass_processor::RulesPassProcessor::with_registry_and_image_swap(std::move(registry), helios_art_image_swap());
  processor.npatch_fixes = npatch_fixes();
  processor.registry.npatch_side_extensions = npatch_side_extensions();
  processor.image_theater = mode == LayerRegistryMode::Keep ? object_image::ImageTheater{} : theater;
  std::vector<std::uint64_t> ext_rule_hashes;
  bool map_callback_ran = false;
  // A missing callback and an empty one both become null, so the loop has one case to test.
  const MapRulesCallback* callback = on_map_rules != nullptr && *on_map_rules ? on_map_rules : nullptr;
  // Finishing the processor gets the trace out for the error but uses the processor up, so callers
  // return at once.
  auto fail = [&](RulesError error) {
    auto [ini, trace] = std::move(processor).finish();
    return std::unexpected(NativeRulesProcessingFailure(std::move(error), std::move(trace)));
  };
  auto run_hook = [&](ExtRulesPhase phase) -> std::expected<void, RulesError> {
    if (auto error = run_ext_rules(processor, ext_hook, phase, art, eva, sounds, ext_rule_hashes)) {
      return std::unexpected(std::move(*error));
    }
    return {};
  };
  // Applies the root's ColorAdd at most once per run. For root, language rules and map it runs
  // after the language pass and before the map's hook, so the language pass works without the
  // root's entries.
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
    // Drops what the root pass left in the table. In Reset mode refill_color_add puts the root's
    // entries back later; in a mode that is neither Keep nor Reset they stay out.
    if (i == 0 && mode != LayerRegistryMode::Keep) processor.registry.rules_color_add = color_add::ColorAddTable{};
    if (map && callback != nullptr) {
      if (!rule_set_builder) util::invariant_failed("a run that hands out a rule set is given a rule set builder");
      // Finishing a copy leaves the real processor free for the remaining layers. The hash covers
      // the layers up to this one, so a map at position 2 counts 3, plus the INIs contributed so
      // far, including those from this map's own hooks.
      pass_processor::RulesPassProcessor copy = processor;
      ProcessedRulesLayers copied = finish_rules(std::move(copy), art, content_hash_with_ext(i + 1, ext_rule_hashes));
      auto rules = rule_set_builder(copied);
      if (!rules) {
        // The trace comes from the copied layers, since the copy of the processor has been used up
        // by now.
        auto [error_ini, trace] = std::move(copied).into_ini_and_native_type_construction_trace();
        return std::unexpected(NativeRulesProcessingFailure(std::move(rules.error()), std::move(trace)));
      }
      (*callback)(std::move(*rules));
      // Cleared so that a second map layer does not call it again.
      callback = nullptr;
      map_callback_ran = true;
    }
  }
  // Covers a stack with no layer after the root other than language rules, where the loop did not
  // refill.
  refill_color_add();
  // Done after the last pass, when the layers and contributed INIs are in, and skipped in Keep
  // mode, where the processor was given a default theater.
  if (mode != LayerRegistryMode::Keep) {
    pass_families::init_overlay_theater(processor);
    pass_families::init_anim_theater(processor);
  }
  const std::uint64_t hash = content_hash_with_ext(layers_.size(), ext_rule_hashes);
  return ProcessedRun{finish_rules(std::move(processor), art, hash), map_callback_ran};
}

// A run without a hook or a map callback, so the flag for the callback is dropped. A failure still
// carries the trace of the types built up to that point.
std::expected<ProcessedRulesLayers, NativeRulesProcessingFailure> process_with_fixed_art_and_registry_state_recovering(
    const RulesLayerStack& stack, const ini_parser::IniFile& art, NativeRulesRegistryState registry,
    LayerRegistryMode mode, object_image::ImageTheater theater, const sound_ini::EvaRegistry& eva,
    const sound_ini::SoundRegistry& sounds) {
  auto run = stack.process_internal(art, std::move(registry), mode, theater, eva, nullptr, sounds, nullptr);
  if (!run) return std::unexpected(std::move(run.error()));
  return std::move(run->layers);
}

}  // namespace rules::native_processing
