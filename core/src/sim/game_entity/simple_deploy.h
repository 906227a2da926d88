#pragma once

// The simple deploy attachment: a deploy animation and a landing to deploy.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::game_entity::simple_deploy {

struct DeployAttachment {
  std::optional<std::uint64_t> deploy_anim;
  bool landing_for_deploy = false;

  friend bool operator==(const DeployAttachment&, const DeployAttachment&) = default;

  static constexpr std::string_view kSavedName = "DeployAttachment";
  template <class V>
  void fields(V& v) {
    v.field("deploy_anim", deploy_anim);
    v.field("landing_for_deploy", landing_for_deploy);
  }
};

}  // namespace sim::game_entity::simple_deploy
