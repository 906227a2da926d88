#pragma once

// The campaign menus of an outside match client: the chapter buttons of its
// theme's "CampaignStory.ini", or "INI/Battle.ini" with numbered extra
// menus, each menu's [Battles] rows made into campaign records. At most 32
// chapter buttons, 32 numbered menus and 4096 rows in all.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/client_install.h"
#include "assets/client_install/client_ini.h"
#include "util/error.h"

namespace assets::client_install::campaigns {

inline constexpr std::size_t kMaxChapters = 32;
inline constexpr std::size_t kMaxNumberedMenus = 32;
inline constexpr std::size_t kMaxRows = 4096;

// Lower-case group id to its title.
using GroupTitles = std::map<std::string, std::string, std::less<>>;

class CampaignReader {
 public:
  explicit CampaignReader(std::filesystem::path root) : root_(std::move(root)) {}

  // Reads one menu file (relative to the root) and appends its missions;
  // true when the file exists, also when it then proves unreadable.
  util::Result<bool> append(std::string_view file, std::string_view chapter, const GroupTitles* groups);

  std::vector<ClientCampaign>& campaigns() { return campaigns_; }

 private:
  std::vector<ClientCampaign> campaigns_;
  std::filesystem::path root_;
  std::size_t rows_ = 0;
};

// The catalog, or nothing when the client has none.
util::Result<std::optional<std::vector<ClientCampaign>>> read(const std::filesystem::path& root,
                                                              const client_ini::ClientIni& definitions,
                                                              const std::optional<std::string>& theme);

}  // namespace assets::client_install::campaigns
