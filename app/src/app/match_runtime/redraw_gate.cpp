/*
 * Paces drawing from one shared record: record_presented stores the still frame, present time and
 * limits of a drawn pass and derives the next deadline. hold_requested_draw drops a platform
 * request that comes before that deadline and remembers it, next_pass tells whether the loop
 * returns by itself, probe_wake_with_service tells when, and probe_verdict chooses between drawing
 * and skipping. Before the first record there is no deadline, so nothing waits. The audit keeps
 * the last pixels beside this state without influencing the decisions.
 */
#include "app/match_runtime/redraw_gate.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "util/log.h"
#include "util/panic.h"

namespace app::match_runtime::redraw_gate {
namespace {

constexpr std::string_view kTarget = "tilmark::app::match_runtime::redraw_gate";

template <class T>
std::string opt(const std::optional<T>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}
std::string opt_pair(const std::optional<std::pair<std::int32_t, std::int32_t>>& value) {
  return value ? fmt::format("Some(({}, {}))", value->first, value->second) : std::string("None");
}
std::string opt_tooltip(const std::optional<Tooltip>& t) {
  return t ? fmt::format("Some(Tooltip {{ identity: {}, x: {}, y: {} }})", t->identity, t->x, t->y)
           : std::string("None");
}

// Visitor with one overload per alternative of StillFrame; std::visit stops compiling if a new
// alternative gets none here. Doubled braces in the format strings print as single ones.
struct DebugForm {
  std::string operator()(const ShellStill& s) const {
    return fmt::format(
        "Shell {{ page: {}, list: ({}, {}), rows_revision: ({}, {}), caret: {}, tooltip: {}, panel_due: {}, fonts: {} "
        "}}",
        s.page, s.list.first, s.list.second, s.rows_revision.first, s.rows_revision.second, s.caret,
        opt_tooltip(s.tooltip), s.panel_due, s.fonts);
  }
  std::string operator()(const MenuStill& s) const {
    return fmt::format(
        "Menu {{ menu: {}, revision: {}, shake_px: {}, tooltip: {}, caret: {}, panel_due: {}, fonts: {} }}", s.menu,
        opt(s.revision), opt_pair(s.shake_px), opt_tooltip(s.tooltip), s.caret, s.panel_due, s.fonts);
  }
  std::string operator()(const BattlefieldStill& s) const {
    return fmt::format(
        "Battlefield {{ revision: {}, composite: {}, camera: ({}, {}, {}), shake_px: {}, tooltip: {}, sidebar_view: "
        "{}, messages: {}, detail_fps: {}, talk_bubble: {}, atlas_growths: {}, modules: {}, panel_due: {}, fonts: {} "
        "}}",
        opt(s.revision), s.composite, s.camera.x, s.camera.y, s.camera.zoom, opt_pair(s.shake_px),
        opt_tooltip(s.tooltip), s.sidebar_view, s.messages, opt(s.detail_fps), s.talk_bubble, s.atlas_growths,
        opt(s.modules), s.panel_due, s.fonts);
  }
};

}  // namespace

std::string debug_form(const std::optional<StillFrame>& still) {
  if (!still) return "None";
  return "Some(" + std::visit(DebugForm{}, *still) + ")";
}

RedrawGate RedrawGate::from_environment() {
  const char* value = std::getenv(kAuditVariable);
  return with_audit(value != nullptr && std::strcmp(value, "1") == 0);
}

RedrawGate RedrawGate::with_audit(bool audit) {
  RedrawGate gate;
  if (audit) gate.audit_.emplace();
  return gate;
}

bool RedrawGate::hold_expired(Instant now) const {
  return !deadline_ || !limits_.hold || now >= presented_at_ + *limits_.hold;
}

bool RedrawGate::hold_requested_draw(Instant now) {
  if (suspended_) return false;
  if (holding_ && hold_expired(now)) return false;
  const bool held = deadline_pending(now);
  // The mark lasts until record_presented clears it. Meanwhile probe_verdict cannot answer
  // SkipSame, so the dropped request still leads to a draw once the deadline has passed.
  if (held) request_held_ = true;
  return held;
}

bool RedrawGate::next_pass(Instant now) const {
  if (suspended_) return false;
  if (holding_ && hold_expired(now)) return false;
  return deadline_pending(now) || (still_ && !request_held_);
}

Instant RedrawGate::probe_wake_with_service(Instant now, std::optional<Instant> service_due, Duration probe_interval) {
  // The stored wake is renewed only after it has passed, so frequent calls do not push it away.
  // With a 10 ms interval, a call at 100 stores 110 and a call at 104 still gives 110; a service
  // due at 107 moves the stored wake to 107.
  if (!probe_wake_ || *probe_wake_ <= now) probe_wake_ = now + probe_interval;
  if (service_due && *service_due > now && *service_due < *probe_wake_) probe_wake_ = *service_due;
  Instant result = *probe_wake_;
  if (!deadline_) return result;
  // The deadline shortens this answer but not the stored wake, and one already passed is ignored,
  // since it would give a wake in the past.
  if (*deadline_ > now && *deadline_ < result) result = *deadline_;
  if (holding_ && limits_.hold) {
    const Instant hold_end = presented_at_ + *limits_.hold;
    if (hold_end > now && hold_end < result) result = hold_end;
  }
  return result;
}

Verdict RedrawGate::probe_verdict(const std::optional<StillFrame>& still, Instant now, bool motion_due) const {
  if (suspended_) return Verdict::Draw;
  if (holding_ && hold_expired(now)) return Verdict::Draw;
  // Stills of different variant alternatives compare unequal, so moving from a menu to the
  // battlefield counts as a change even if the shared fields match.
  if (!request_held_ && still && still_ && *still == *still_) {
    if (!motion_due) return holding_ ? Verdict::SkipHolding : Verdict::SkipSame;
    return deadline_pending(now) ? Verdict::SkipEarly : Verdict::DrawMotion;
  }
  return deadline_pending(now) ? Verdict::SkipEarly : Verdict::Draw;
}

void RedrawGate::record_presented(std::optional<StillFrame> still, Instant presented_at, DrawLimits limits) {
  suspended_ = false;
  holding_ = false;
  request_held_ = false;
  still_ = std::move(still);
  Instant next = presented_at + limits.interval;
  // Must run before limits_ and deadline_ are overwritten below, as it compares with the previous
  // present. With a 16 ms interval and an old deadline of 100, a present at 103 gives 116, which
  // keeps the rhythm; a present at 130 clamps 116 up to 138, and one at 90 clamps it down to 106.
  if (deadline_ && limits_.interval == limits.interval && limits.interval != Duration::zero()) {
    // Keep the phase of the previous deadlines while it stays within half an
    // interval and a whole one after this present.
    const Instant low = presented_at + limits.interval / 2;
    const Instant high = presented_at + limits.interval;
    // A negative interval would put low above high, for which std::clamp is undefined.
    util::check_invariant(low <= high, "assertion failed: min <= max");
    next = std::clamp(*deadline_ + limits.interval, low, high);
  }
  presented_at_ = presented_at;
  limits_ = limits;
  deadline_ = next;
}

void RedrawGate::audit_presented(std::vector<std::uint32_t> pixels, bool audited) {
  if (!audit_) return;
  if (audited) {
    ++audit_->audited;
    if (pixels != audit_->pixels) {
      ++audit_->differed;
      // Buffers of different size count as differing, but only their common length is compared
      // pixel by pixel, so the warning can report 0 changed pixels after a resize.
      const std::size_t common = std::min(pixels.size(), audit_->pixels.size());
      std::size_t changed = 0;
      for (std::size_t i = 0; i < common; ++i) changed += pixels[i] != audit_->pixels[i] ? 1 : 0;
      util::log::warn(kTarget, "redraw gate audit: a skipped pass drew {} changed pixels over {}", changed,
                      debug_form(still_));
    }
    // Logs at 1, 2, 4, 8 and so on, and at multiples of 4096, which keeps a long audit from
    // flooding the log.
    if (std::has_single_bit(audit_->audited) || audit_->audited % 4096 == 0) {
      util::log::info(kTarget, "redraw gate audit: {} skipped passes drawn, {} differed", audit_->audited,
                      audit_->differed);
    }
  }
  // Passes that were not audited store their pixels too, as the baseline for the next audited one.
  audit_->pixels = std::move(pixels);
}

}  // namespace app::match_runtime::redraw_gate
