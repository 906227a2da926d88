#include "i18n/languages.h"

#include "util/panic.h"

namespace i18n {

std::vector<std::shared_ptr<const Language>> languages(const std::optional<std::filesystem::path>&) {
  util::invariant_failed("i18n::languages is not built yet");
}

}  // namespace i18n
