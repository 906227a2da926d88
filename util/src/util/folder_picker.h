#pragma once

// The platform's file picker, as hooks the platform layer installs once at
// start-up. Without hooks every request gives false (no picker).

#include <string_view>

namespace util::folder_picker {

enum class Pick { Folder, Zip };

// "Folder" or "Zip".
std::string_view name(Pick pick);

struct Hooks {
  bool (*pick_folder)();    // true when a picker was shown
  bool (*pick_zip)();       // true when a picker was shown
  bool (*cancel_import)();  // true when something was cancelled
};

// True when this call installed the hooks; later calls change nothing.
bool install(Hooks hooks);

bool request(Pick pick);
bool cancel_import();

}  // namespace util::folder_picker
