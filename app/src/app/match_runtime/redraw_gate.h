#pragma once

// Whether a drawing pass may be skipped, and when the next one is due. Every
// presented pass records a still frame (a compact description of what can
// change the picture, or nothing while something moves) and its draw limits
// (the pacing interval and the longest hold of a still picture); a later
// pass whose still frame equals the recorded one is skipped, and a pass
// before the pacing deadline waits. With TILMARK_REDRAW_GATE_AUDIT=1 the
// passes the gate would skip are drawn and their pixels compared.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace app::match_runtime::redraw_gate {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::nanoseconds;

struct Tooltip {
  std::uint64_t identity = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Tooltip&, const Tooltip&) = default;
};

struct ShellStill {
  std::uint8_t page = 0;
  std::pair<std::uint32_t, std::uint32_t> list{};
  std::pair<std::int32_t, std::uint64_t> rows_revision{};
  bool caret = false;
  std::optional<Tooltip> tooltip;
  bool panel_due = false;
  std::uint64_t fonts = 0;
  friend bool operator==(const ShellStill&, const ShellStill&) = default;
};

struct MenuStill {
  std::uint8_t menu = 0;
  std::optional<std::uint64_t> revision;
  std::optional<std::pair<std::int32_t, std::int32_t>> shake_px;
  std::optional<Tooltip> tooltip;
  bool caret = false;
  bool panel_due = false;
  std::uint64_t fonts = 0;
  friend bool operator==(const MenuStill&, const MenuStill&) = default;
};

struct Camera {
  std::int32_t x = 0;
  std::int32_t y = 0;
  float zoom = 1.0f;
  friend bool operator==(const Camera&, const Camera&) = default;
};

struct BattlefieldStill {
  std::optional<std::uint64_t> revision;
  std::uint64_t composite = 0;
  Camera camera;
  std::optional<std::pair<std::int32_t, std::int32_t>> shake_px;
  std::optional<Tooltip> tooltip;
  std::uint64_t sidebar_view = 0;
  std::uint64_t messages = 0;
  std::optional<std::uint32_t> detail_fps;
  bool talk_bubble = false;
  std::uint64_t atlas_growths = 0;
  std::optional<std::uint64_t> modules;
  bool panel_due = false;
  std::uint64_t fonts = 0;
  friend bool operator==(const BattlefieldStill&, const BattlefieldStill&) = default;
};

using StillFrame = std::variant<ShellStill, MenuStill, BattlefieldStill>;

// "Some(Battlefield { revision: Some(3), .. })", or "None".
std::string debug_form(const std::optional<StillFrame>& still);

struct DrawLimits {
  // Empty: no limit.
  std::optional<Duration> hold;
  Duration interval{};
  friend bool operator==(const DrawLimits&, const DrawLimits&) = default;
};

enum class Verdict : std::uint8_t { Draw = 0, DrawMotion = 1, SkipSame = 2, SkipHolding = 3, SkipEarly = 4 };

inline constexpr const char* kAuditVariable = "TILMARK_REDRAW_GATE_AUDIT";

class RedrawGate {
 public:
  // The audit is on only for the value "1".
  static RedrawGate from_environment();
  static RedrawGate with_audit(bool audit);

  // True: the platform's redraw request waits (it is dropped).
  bool hold_requested_draw(Instant now);
  // True: the loop runs the next pass itself at the probe wake.
  bool next_pass(Instant now) const;
  Instant probe_wake_with_service(Instant now, std::optional<Instant> service_due, Duration probe_interval);
  Verdict probe_verdict(const std::optional<StillFrame>& still, Instant now, bool motion_due) const;
  void record_presented(std::optional<StillFrame> still, Instant presented_at, DrawLimits limits);
  void audit_presented(std::vector<std::uint32_t> pixels, bool audited);

  bool audit_on() const { return audit_.has_value(); }
  std::uint64_t audited() const { return audit_ ? audit_->audited : 0; }
  std::uint64_t differed() const { return audit_ ? audit_->differed : 0; }
  const std::optional<Instant>& deadline() const { return deadline_; }
  bool request_held() const { return request_held_; }

 private:
  struct Audit {
    std::vector<std::uint32_t> pixels;
    std::uint64_t audited = 0;
    std::uint64_t differed = 0;
  };
  bool hold_expired(Instant now) const;
  bool deadline_pending(Instant now) const { return deadline_ && now < *deadline_; }

  std::optional<StillFrame> still_;
  std::optional<Audit> audit_;
  std::optional<Instant> probe_wake_;
  Instant presented_at_{};
  DrawLimits limits_;
  std::optional<Instant> deadline_;
  bool suspended_ = false;
  bool holding_ = false;
  bool request_held_ = false;
};

}  // namespace app::match_runtime::redraw_gate
