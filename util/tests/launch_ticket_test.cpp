/*
 * Checks how a sign-in ticket and a lobby address are sorted into ready, malformed, no-lobby or
 * insecure, and how the pair moves from environment variables into a slot that can be taken once.
 * The table test hands both texts to classify directly. The death tests call take_from_env and
 * then take, each in a child that first installs a logger on standard error, so the parent can
 * match the complete output as well as the exit code.
 */
#include "util/launch_ticket.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "child_process.h"
#include "util/log.h"

namespace {

namespace lt = util::launch_ticket;

// Letters of both cases, digits, '-' and '_' occur here, so the ready cases also show that each of
// these kinds is accepted.
const std::string kTicket = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ-_01234";  // 43 characters

TEST(LaunchTicket, Classify) {
  // The malformed cases are built from this length: 42 and 44 characters fail for their size,
  // while 42 plus one bad character keeps 43 and fails for that character.
  ASSERT_EQ(kTicket.size(), 43u);
  struct Case {
    std::string ticket;
    std::optional<std::string> lobby;
    lt::TicketState state;
  };
  // A bad ticket is reported even without a lobby, so the ticket is judged first. Outer blanks and
  // trailing slashes are cut from the lobby, which turns "///" into no lobby.
  const std::vector<Case> cases = {
      {kTicket, "https://lobby.example/", lt::Ready{{kTicket, "https://lobby.example"}}},
      {kTicket, "  https://lobby.example/v1// ", lt::Ready{{kTicket, "https://lobby.example/v1"}}},
      {kTicket, "HTTPS://Lobby.example", lt::Ready{{kTicket, "HTTPS://Lobby.example"}}},
      {kTicket.substr(1), "https://lobby.example", lt::Malformed{}},
      {kTicket + "a", "https://lobby.example", lt::Malformed{}},
      {kTicket.substr(1) + "+", "https://lobby.example", lt::Malformed{}},
      {kTicket.substr(1) + "/", std::nullopt, lt::Malformed{}},
      {kTicket.substr(1) + "\xc3", std::nullopt, lt::Malformed{}},
      {kTicket, std::nullopt, lt::NoLobby{}},
      {kTicket, "", lt::NoLobby{}},
      {kTicket, "   ", lt::NoLobby{}},
      {kTicket, "///", lt::NoLobby{}},
      {kTicket, "http://lobby.example", lt::InsecureLobby{}},
      {kTicket, "lobby.example", lt::InsecureLobby{}},
      {kTicket, "https://", lt::InsecureLobby{}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lt::classify(c.ticket, c.lobby), c.state) << c.ticket << " " << c.lobby.value_or("-");
}

// The slot and the environment are process-wide, so each run is a child.
class TicketDeathTest : public testing::Test {
 protected:
  // In gtest's threadsafe style the child starts the test program afresh, so it inherits neither
  // slot nor logger from the parent.
  test_support::DeathTestStyle style_{"threadsafe"};
};

class StderrLogger final : public util::log::Logger {
 public:
  bool enabled(util::log::Level, std::string_view) const override { return true; }
  void log(const util::log::Record& r) override {
    std::fprintf(stderr, "[%.*s]\n", int(r.message.size()), r.message.data());
  }
  void flush() override {}
};

void install_logger() {
  (void)util::log::set_logger(std::make_unique<StderrLogger>());
  // Even trace messages pass, so an unexpected one would break the anchored patterns.
  util::log::set_max_level(util::log::LevelFilter::Trace);
}

TEST_F(TicketDeathTest, ReadyTicketIsTakenOnce) {
  EXPECT_EXIT(
      {
        install_logger();
        ::setenv(lt::kTicketVariable, kTicket.c_str(), 1);
        ::setenv(lt::kLobbyVariable, " https://lobby.example// ", 1);
        lt::take_from_env();
        CHILD_CHECK(std::getenv(lt::kTicketVariable) == nullptr);
        CHILD_CHECK(std::getenv(lt::kLobbyVariable) != nullptr);
        auto ticket = lt::take();
        CHILD_CHECK(ticket && ticket->ticket == kTicket && ticket->lobby == "https://lobby.example");
        CHILD_CHECK(!lt::take());
        lt::take_from_env();  // no ticket variable: the slot stays empty
        CHILD_CHECK(!lt::take());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

// The anchored pattern admits one line with no ticket text, so neither take call may warn again.
TEST_F(TicketDeathTest, MalformedTicketWarnsOnceWithoutItsValue) {
  EXPECT_EXIT(
      {
        install_logger();
        ::setenv(lt::kTicketVariable, "short-secret", 1);
        ::unsetenv(lt::kLobbyVariable);
        lt::take_from_env();
        CHILD_CHECK(std::getenv(lt::kTicketVariable) == nullptr);
        CHILD_CHECK(!lt::take());
        CHILD_CHECK(!lt::take());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^\\[The launcher's sign-in ticket is malformed; it is ignored\\]\n$");
}

// take_from_env removes the ticket variable, so each of the three rounds must set it again; the
// warnings must come in the order of the rounds.
TEST_F(TicketDeathTest, MissingAndInsecureLobbies) {
  EXPECT_EXIT(
      {
        install_logger();
        ::setenv(lt::kTicketVariable, kTicket.c_str(), 1);
        ::setenv(lt::kLobbyVariable, "/", 1);
        lt::take_from_env();
        CHILD_CHECK(!lt::take());
        ::setenv(lt::kTicketVariable, kTicket.c_str(), 1);
        ::setenv(lt::kLobbyVariable, "http://lobby.example", 1);
        lt::take_from_env();
        CHILD_CHECK(!lt::take());
        ::setenv(lt::kTicketVariable, kTicket.c_str(), 1);
        ::setenv(lt::kLobbyVariable, "https://lobby.example/\xff", 1);  // not valid Unicode: not set
        lt::take_from_env();
        CHILD_CHECK(!lt::take());
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^\\[The launcher's sign-in ticket names no lobby; it is ignored\\]\n"
      "\\[The launcher's sign-in ticket names a lobby that is not https; it is ignored\\]\n"
      "\\[The launcher's sign-in ticket names no lobby; it is ignored\\]\n$");
}

}  // namespace
