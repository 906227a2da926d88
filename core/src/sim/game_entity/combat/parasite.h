#pragma once

// Parasite links of a foot object.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "sim/components/timer.h"

namespace sim::combat::parasite {

// A grappling parasite's hold on its victim: the held animation, the phase
// (0 to 4 and more), the step within the phase and the frame within the step.
struct GrappleState {
  std::optional<std::uint64_t> anim;
  std::int32_t phase = 0;
  std::int32_t stage = 0;
  std::int32_t delay = 0;
  bool invalidated = false;
  friend bool operator==(const GrappleState&, const GrappleState&) = default;

  static constexpr std::string_view kSavedName = "GrappleState";
  template <class V>
  void fields(V& v) {
    v.field("anim", anim);
    v.field("phase", phase);
    v.field("stage", stage);
    v.field("delay", delay);
    v.field("invalidated", invalidated);
  }
};

// A parasite's side of a hold: the victim it holds, the suppression that
// damage dealt to the victim by others starts, the damage delivery timer and
// the grapple.
struct ParasiteState {
  std::optional<std::uint64_t> victim;
  timer::CdTimer suppression;
  timer::CdTimer damage;
  GrappleState grapple;
  friend bool operator==(const ParasiteState&, const ParasiteState&) = default;

  static constexpr std::string_view kSavedName = "ParasiteState";
  template <class V>
  void fields(V& v) {
    v.field("victim", victim);
    v.field("suppression", suppression);
    v.field("damage", damage);
    v.field("grapple", grapple);
  }
};

// The parasite record of every object: `class_` is present on an object
// that can act as a parasite, `eater` names the parasite holding this object.
struct FootParasite {
  std::unique_ptr<ParasiteState> class_;
  std::optional<std::uint64_t> eater;
  std::uint32_t launch_lock = 0;
  timer::CdTimer paralysis;
  bool limbo_reselect = false;

  FootParasite() = default;
  FootParasite(const FootParasite& other)
      : class_(other.class_ ? std::make_unique<ParasiteState>(*other.class_) : nullptr),
        eater(other.eater),
        launch_lock(other.launch_lock),
        paralysis(other.paralysis),
        limbo_reselect(other.limbo_reselect) {}
  FootParasite& operator=(const FootParasite& other) {
    if (this != &other) *this = FootParasite(other);
    return *this;
  }
  FootParasite(FootParasite&&) noexcept = default;
  FootParasite& operator=(FootParasite&&) noexcept = default;
  friend bool operator==(const FootParasite& a, const FootParasite& b) {
    const bool same_class = (!a.class_ && !b.class_) || (a.class_ && b.class_ && *a.class_ == *b.class_);
    return same_class && a.eater == b.eater && a.launch_lock == b.launch_lock && a.paralysis == b.paralysis &&
           a.limbo_reselect == b.limbo_reselect;
  }

  static constexpr std::string_view kSavedName = "FootParasite";
  template <class V>
  void fields(V& v) {
    v.field("class_", class_);
    v.field("eater", eater);
    v.field("launch_lock", launch_lock);
    v.field("paralysis", paralysis);
    v.field("limbo_reselect", limbo_reselect);
  }
};

}  // namespace sim::combat::parasite
