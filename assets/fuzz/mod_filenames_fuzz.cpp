// Filename discovery over a mod folder unpacked from the input into a
// scratch folder: the first byte picks the hosted libraries and the media
// mode. The hook-list piece test and the bounded read see the first file's
// bytes too; a bounded read never returns more than its limit or its budget.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "assets/mod_filenames.h"
#include "test_support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace mf = assets::mod_filenames;
  namespace folder = test_support::fuzz_folder;
  using assets::client_install::resource_dlls::ResourceDlls;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const auto& root = folder::scratch();
  folder::write(root, rest);

  const auto files = folder::unpack(rest);
  if (!files.empty()) {
    static_cast<void>(mf::declares_hook(files.front().bytes));
    const std::filesystem::path first = folder::safe_path(files.front().name);
    if (!first.empty()) {
      const std::uint64_t limit = flags >> 4;
      const std::uint64_t start = (flags & 8) ? 64 : 8;
      mf::ReadBudget budget = start;
      const auto bytes = mf::read_bounded(root / first, limit, budget, nullptr);
      if (bytes && (bytes->size() > limit || bytes->size() > start || *budget != start - bytes->size())) std::abort();
    }
  }

  const ResourceDlls dlls = (flags & 3) == 0   ? ResourceDlls::none_hosted()
                            : (flags & 3) == 1 ? ResourceDlls::all_hosted()
                                               : ResourceDlls::listed({"a*.dll", "?b.DLL"});
  const auto media = (flags & 4) ? assets::asset_manager::MediaArchiveMode::cd_wildcard()
                                 : assets::asset_manager::MediaArchiveMode::numbered(0);
  assets::mod_definition::ResourceConfig config;
  auto applied = mf::apply(root, dlls, config, media);
  if (!applied) static_cast<void>(applied.error().message());
  return 0;
}
