#pragma once

// The match interface's role at a frame: the tactical radar's availability,
// local planning mode, the sidebar's production requests and the flying
// bounty texts. Until the match interface lands, the open answer shows
// nothing and planning is never on.

#include <cstdint>
#include <optional>

#include "sim/command/command.h"

namespace app::roles::match_interface {

// Contract: called on the main thread only.
class MatchInterface {
 public:
  virtual ~MatchInterface() = default;
  virtual void set_tactical_radar(bool available) = 0;
  virtual bool planning_active() const = 0;
  // Leaves planning mode; the commit command it yields, if any.
  virtual std::optional<sim::command::CommandEnvelope> leave_planning() = 0;
  virtual void clear_production_request(std::uint32_t strip) = 0;
  virtual void admit_bounty(std::int32_t amount) = 0;
};

class OpenMatchInterface final : public MatchInterface {
 public:
  void set_tactical_radar(bool) override {}
  bool planning_active() const override { return false; }
  std::optional<sim::command::CommandEnvelope> leave_planning() override { return std::nullopt; }
  void clear_production_request(std::uint32_t) override {}
  void admit_bounty(std::int32_t) override {}
};

}  // namespace app::roles::match_interface
