// The small settings texts: the log filter, the launch ticket and lobby
// address, and the Onyx and extension switches. The first byte picks the
// reader; no input may crash, and a switch read back from its own INI value
// gives itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "util/ascii.h"
#include "util/extension_setting.h"
#include "util/launch_ticket.h"
#include "util/logging.h"
#include "util/onyx_launch.h"

namespace {

class Section final : public util::onyx_launch::LaunchSettingsSection {
 public:
  explicit Section(std::string_view value) : value_(value) {}
  bool is_present(std::string_view key) const override { return key == "Onyx"; }
  std::string read_string(std::string_view, std::string_view, std::size_t buffer_size) const override {
    return std::string(value_.substr(0, buffer_size > 0 ? buffer_size - 1 : 0));
  }

 private:
  std::string_view value_;
};

template <class Setting, class Parse, class FromIni, class IniValue>
void check_switch(std::string_view text, Parse parse, FromIni from_ini, IniValue ini_value) {
  const std::optional<Setting> parsed = parse(text);
  const Setting setting = from_ini(text);
  if (parsed && *parsed != setting) std::abort();
  if (from_ini(ini_value(setting)) != setting || parse(ini_value(setting)) != setting) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {
      const auto filter = util::logging::Filter::parse(text);
      (void)filter.max_level();
      (void)filter.level_for(text.substr(0, text.size() / 2));
      (void)filter.level_for("tilmark_core::sim");
      (void)util::logging::canonical_target(text);
      break;
    }
    case 1: {
      // The ticket, then a NUL and the lobby address when there is one.
      const std::size_t nul = text.find('\0');
      const std::optional<std::string_view> lobby =
          nul == std::string_view::npos ? std::nullopt : std::optional(text.substr(nul + 1));
      const auto state = util::launch_ticket::classify(text.substr(0, nul), lobby);
      if (const auto* ready = std::get_if<util::launch_ticket::Ready>(&state)) {
        if (ready->ticket.ticket.size() != util::launch_ticket::kTicketLength) std::abort();
        const std::string& address = ready->ticket.lobby;
        if (!util::ascii::starts_with_ignore_case(address, "https://") || address.size() <= 8 || address.ends_with('/'))
          std::abort();
      }
      break;
    }
    case 2: {
      namespace ol = util::onyx_launch;
      check_switch<ol::OnyxSetting>(text, ol::parse, ol::from_ini_text, ol::ini_value);
      (void)ol::launch_file_setting(Section(text));
      break;
    }
    default: {
      namespace es = util::extension_setting;
      check_switch<es::ExtensionSetting>(text, es::parse, es::from_ini_text, es::ini_value);
      break;
    }
  }
  return 0;
}
