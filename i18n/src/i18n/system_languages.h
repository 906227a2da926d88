#pragma once

// The operating system's preferred languages, most preferred first, as
// locale names such as en-US or de_DE.UTF-8 (possibly none).

#include <string>
#include <vector>

namespace i18n {

// On Apple systems CFLocaleCopyPreferredLanguages answers; on Linux the
// stand-in reads the environment as gettext does: the colon-separated
// LANGUAGE list (only when the locale is not C), then the locale itself, the
// first of LC_ALL, LC_MESSAGES and LANG that is set. Empty entries and the C
// and POSIX locales name no language.
std::vector<std::string> preferred_system_languages();

}  // namespace i18n
