/*
 * Scriptable fakes for the hosts and boundaries that the late stages call. Tests fill public
 * fields with the answers they want, and the methods that do work write short lines whose exact
 * wording the tests match, while most queries answer silently. The log pointer starts null and
 * must be set before a logging method runs. Some answers are used up when given, so a resumed
 * frame can see a different state from the one that stopped it.
 */
#pragma once

// Fake roles of the late stages. Every call appends a line to one shared
// log, so a test can read the order of the late stages' work.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "frame_test_support.h"
#include "sim/world/late_stages.h"
#include "sim/world/simulation.h"

namespace late_test {

using frame_test::Log;
using sim::world::Simulation;
using sim::world::frame_completion::EncodedCommand;
using sim::world::frame_completion::HouseOutcomeKind;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace fh = sim::world::frame_hosts;
namespace nc = sim::world::network_commands;

// Builds a command of a single byte, which serves as a label: tests tell commands apart by
// bytes[0].
inline EncodedCommand envelope(std::uint8_t byte) { return EncodedCommand{{byte}}; }

struct Commands : fh::CommandScheduleHost {
  Log* log = nullptr;
  std::vector<fh::QueuedCommandFacts> queued;
  std::optional<fh::CommandAdmission> carried;
  fh::DispatchResult result;
  std::vector<std::vector<std::uint8_t>> publications;
  std::optional<std::uint32_t> send_rate;
  bool ended = false;
  // Makes the next drain start a movie. It needs the movie pointer below to be set first.
  bool movie_on_drain = false;
  bool* movie = nullptr;
  // Holds the commands of the latest issue call only; each call replaces the list.
  std::vector<EncodedCommand> generated;

  // Logs how many local commands are waiting but leaves them in the world.
  void transfer_local_commands(Simulation& world, bool pending) override {
    log->push_back(fmt::format("transfer {} {}", world.local_commands.size(), pending));
  }
  std::vector<fh::QueuedCommandFacts> queued_command_facts(const Simulation&) const override { return queued; }
  std::optional<fh::CommandAdmission> carried_admission(const Simulation&) const override { return carried; }
  fh::DispatchResult dispatch_due_commands(Simulation&, FrameInputs&, std::uint8_t flavour) override {
    log->push_back(fmt::format("dispatch {}", flavour));
    return result;
  }
  // Hands the list over and leaves it empty, so a second call returns nothing until the test fills
  // it again.
  std::vector<std::vector<std::uint8_t>> take_pending_publications(Simulation&) override {
    return std::exchange(publications, {});
  }
  std::optional<std::uint32_t> frame_send_rate(const Simulation&) const override { return send_rate; }
  // Only the first byte of the record is logged, so the record must not be empty.
  void admit_queued_command(Simulation&, std::span<const std::uint8_t> record, std::uint32_t frame,
                            std::uint64_t execute_tick) override {
    log->push_back(fmt::format("admit {} at {} tick {}", record[0], frame, execute_tick));
  }
  void issue_generated_frame_commands(Simulation&, std::vector<EncodedCommand> commands) override {
    log->push_back(fmt::format("issue {}", commands.size()));
    generated = std::move(commands);
  }
  void prune_invalid_planning_nodes(Simulation&) override { log->push_back("prune"); }
  bool match_ended(const Simulation&) const override { return ended; }
  // Clears its own switch before raising the movie flag, so the first drain returns true and a
  // repeated one returns false instead of starting the movie again.
  StepResult<bool> drain_pending_deletes(Simulation&, FrameInputs&) override {
    log->push_back("drain");
    if (movie_on_drain) {
      movie_on_drain = false;
      *movie = true;
      return true;
    }
    return false;
  }
};

struct Players : fh::ComputerPlayerHost {
  Log* log = nullptr;
  bool modules = false;
  std::vector<std::size_t> thinking;
  std::map<std::size_t, fh::CommanderSchedule> schedules;
  // Returned by each think call, whichever house is thinking.
  std::int32_t think_frames = 30;
  // Collects the value passed to each think call, in call order, since the log line names only the
  // house.
  std::vector<std::uint32_t> drawn;

  bool has_extension_modules(const Simulation&) const override { return modules; }
  StepResult<bool> apply_due_module_orders(Simulation&, FrameInputs&, std::uint32_t frame, std::uint64_t) override {
    log->push_back(fmt::format("module orders {}", frame));
    return true;
  }
  std::vector<std::size_t> thinking_houses(const Simulation&) const override { return thinking; }
  StepResult<std::int32_t> think(Simulation&, FrameInputs&, std::size_t house, std::uint32_t value) override {
    log->push_back(fmt::format("think {}", house));
    drawn.push_back(value);
    return think_frames;
  }
  // A house without a stored schedule gets a default one. The lookup does not add an entry, so the
  // map holds just what the test or set_schedule put there.
  fh::CommanderSchedule schedule(const Simulation&, std::size_t house) const override {
    auto it = schedules.find(house);
    return it == schedules.end() ? fh::CommanderSchedule{} : it->second;
  }
  void set_schedule(Simulation&, std::size_t house, fh::CommanderSchedule s) override { schedules[house] = s; }
  // House 0 is the only one that builds a base, which gives tests both cases side by side.
  bool base_building(const Simulation&, std::size_t house) const override { return house == 0; }
  void forgive_failed_sites(Simulation&, std::size_t house) override {
    log->push_back(fmt::format("forgive {}", house));
  }
  StepResult<bool> finish_think(Simulation&, FrameInputs&, std::size_t house) override {
    log->push_back(fmt::format("finish think {}", house));
    return false;
  }
  void return_profiles(Simulation&) override { log->push_back("profiles back"); }
};

struct Network : sim::world::frame_effects::NetworkCommandBoundary {
  Log* log = nullptr;
  // Holds either a byte or an error, and is returned for every exchange until the test changes it.
  std::expected<std::uint8_t, nc::NetworkCommandError> answer = std::uint8_t{0};
  std::expected<std::uint8_t, nc::NetworkCommandError> exchange_commands(std::uint32_t frame,
                                                                         std::uint32_t checksum) override {
    log->push_back(fmt::format("exchange {} {:#x}", frame, checksum));
    return answer;
  }
  void record_frame_checksum(std::uint32_t frame, std::uint32_t checksum) override {
    log->push_back(fmt::format("record {} {:#x}", frame, checksum));
  }
  // Reports a match whatever it is given, and leaves no line in the log.
  std::expected<bool, nc::NetworkCommandError> compare_frame_info(std::span<const std::uint8_t>,
                                                                  std::uint32_t) override {
    return true;
  }
};

}  // namespace late_test

namespace late_test {

struct Houses : fh::HousePassHost {
  Log* log = nullptr;
  std::size_t count = 3;
  bool elimination = true;
  bool watcher = false;
  std::size_t local_house = 0;
  // Outcomes ready to be admitted, by house index; a house without an entry has none.
  std::map<std::size_t, HouseOutcomeKind> outcomes;
  std::map<std::size_t, EncodedCommand> defeats;

  std::size_t house_count(const Simulation&) const override { return count; }
  bool uses_elimination_results(const Simulation&) const override { return elimination; }
  StepResult<> upkeep_before_outcome(Simulation&, FrameInputs&, std::size_t h) override {
    log->push_back(fmt::format("before {}", h));
    return {};
  }
  std::optional<HouseOutcomeKind> ready_outcome(const Simulation&, std::size_t h) const override {
    auto it = outcomes.find(h);
    if (it == outcomes.end()) return std::nullopt;
    return it->second;
  }
  bool local_client_watches(const Simulation&) const override { return watcher; }
  bool is_local_player_house(const Simulation&, std::size_t h) const override { return h == local_house; }
  // Erases the entry so that ready_outcome finds nothing for this house afterwards; otherwise the
  // same outcome would be offered again on the next walk.
  StepResult<> admit_outcome(Simulation&, FrameInputs&, std::size_t h, HouseOutcomeKind kind) override {
    log->push_back(fmt::format("admit {} {}", h, kind == HouseOutcomeKind::Victory ? "victory" : "defeat"));
    outcomes.erase(h);
    return {};
  }
  StepResult<> upkeep_after_outcome(Simulation&, FrameInputs&, std::size_t h) override {
    log->push_back(fmt::format("after {}", h));
    return {};
  }
  // The line is logged whether or not a defeat is set. The entry is kept, so checking the same
  // house again gives the same command.
  StepResult<std::optional<EncodedCommand>> defeat_check(Simulation&, FrameInputs&, std::size_t h) override {
    log->push_back(fmt::format("defeat check {}", h));
    auto it = defeats.find(h);
    if (it == defeats.end()) return std::optional<EncodedCommand>{};
    return it->second;
  }
  StepResult<> raise_house_tags(Simulation&, FrameInputs&, std::size_t h) override {
    log->push_back(fmt::format("tags {}", h));
    return {};
  }
  // Logs nothing, so the tests cannot see when or whether strategy is updated.
  StepResult<> update_strategy(Simulation&, FrameInputs&, std::size_t) override { return {}; }
  void rescan_ore(Simulation&, std::size_t h) override { log->push_back(fmt::format("ore {}", h)); }
  // Gives each house its own byte, 0x10 for house 0 up to 0x12 for house 2, so the order of issued
  // commands shows which house made them. The byte would wrap round from house 240 on.
  StepResult<std::vector<EncodedCommand>> upkeep_late(Simulation&, FrameInputs&, std::size_t h) override {
    log->push_back(fmt::format("late {}", h));
    return std::vector<EncodedCommand>{envelope(static_cast<std::uint8_t>(0x10 + h))};
  }
};

struct OutcomeWait : sim::world::frame_effects::OutcomeWaitBoundary {
  Log* log = nullptr;
  std::vector<bool> answers;
  // Takes answers from the front, one per call, and ignores the outcome's kind. With {false, true}
  // the first call keeps waiting and the second completes; once the list is empty every call
  // completes, so an unscripted wait never stops a frame.
  bool wait_complete(HouseOutcomeKind) override {
    log->push_back("wait");
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

}  // namespace late_test
