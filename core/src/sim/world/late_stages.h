#pragma once

// The late stages of a logic frame: the late region's house pass, the late
// queue with the multiplayer checksum, the network command tail and the
// commit. One object serves as the world's late-stage host; the work of
// the subsystems it calls stays behind their roles, and an absent role does
// no work.

#include <cstdint>
#include <optional>
#include <span>

#include "sim/world/frame_checksum.h"
#include "sim/world/frame_hosts.h"

namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
class RevealIdle;
}

namespace sim::world::late_stages {

using frame_completion::EncodedCommand;
using frame_completion::FrameCompletion;
using frame_completion::FrameStop;
using frame_completion::HouseOutcomeCursor;
using frame_completion::NetworkQueueContext;
using frame_error::FrameAdvanceError;
using frame_hosts::CommandAdmission;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

struct LateStageRoles {
  frame_hosts::HousePassHost* houses = nullptr;
  frame_hosts::CommandScheduleHost* commands = nullptr;
  frame_hosts::ComputerPlayerHost* players = nullptr;
  // Absent: the checksum covers a world without objects, houses, triggers
  // or modules.
  const frame_checksum::ChecksumWorld* checksum_world = nullptr;
  // The idle entry of an object a finished removal lets out; absent, it
  // keeps its missions.
  lifecycle::RevealIdle* idle = nullptr;
};

class LateStages final : public frame_hosts::LateStageHost {
 public:
  explicit LateStages(LateStageRoles roles) : roles_(roles) {}

  StepResult<FrameStop> run_late_region(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
  StepResult<FrameStop> resume_late_region(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                           const HouseOutcomeCursor& cursor) override;
  StepResult<FrameStop> run_late_queue(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
  StepResult<FrameStop> resume_network_tail(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                            const NetworkQueueContext& context) override;
  StepResult<FrameStop> run_commit(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
  StepResult<FrameStop> finish_pending_deletes(Simulation& world, FrameInputs& inputs,
                                               FrameCompletion& completion) override;

  // The tail after the late queue; the record is the frame's checksum when
  // one was recorded.
  StepResult<FrameStop> run_network_command_tail(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                                 std::optional<NetworkQueueContext> record);

 private:
  StepResult<FrameStop> walk_houses(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                    HouseOutcomeCursor cursor, bool resumed);
  StepResult<bool> orders_for_later_frames(Simulation& world, FrameInputs& inputs);
  void publish_planning_records(Simulation& world);

  LateStageRoles roles_;
};

// The admission block of a do-list: a native record counts towards the total
// when the bit of its kind in kAdmittedNativeKinds is set (kinds 48 and up
// never are); any other entry counts towards the total and, with a house,
// towards that house's counter.
inline constexpr std::uint64_t kAdmittedNativeKinds = 0xBFB7F7FFFFFD;
CommandAdmission compute_command_admission(std::span<const frame_hosts::QueuedCommandFacts> entries);
// The admission block as the world stores it: 129 little-endian u64.
void store_command_admission(Simulation& world, const CommandAdmission& admission);

// The frame a publication is scheduled for: the first multiple of the send
// rate (5 without network timing; a rate of 0 counts as 1) above the binary
// frame, saturating at the largest u32.
std::uint32_t publication_frame(std::uint32_t binary_frame, std::optional<std::uint32_t> send_rate);

// binary frame + max(think frames, 1), saturating at the largest u32.
std::uint32_t next_think_frame(std::uint32_t binary_frame, std::int32_t think_frames);

}  // namespace sim::world::late_stages
