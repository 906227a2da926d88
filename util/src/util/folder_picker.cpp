/*
 * Forwards picker and cancel requests to hooks held in one process-wide write-once cell; until
 * install has filled it, requests give false.
 */
#include "util/folder_picker.h"

#include "util/hook_cell.h"

namespace util::folder_picker {
namespace {

hook_cell::HookCell<Hooks>& cell() {
  static hook_cell::HookCell<Hooks> hooks;
  return hooks;
}

}  // namespace

std::string_view name(Pick pick) { return pick == Pick::Folder ? "Folder" : "Zip"; }

bool install(Hooks hooks) { return cell().fill(hooks); }

bool request(Pick pick) {
  const Hooks* hooks = cell().get();
  if (hooks == nullptr) return false;
  bool (*function)() = pick == Pick::Folder ? hooks->pick_folder : hooks->pick_zip;
  // A null hook counts as a missing picker: the answer is false and nothing is called.
  return function != nullptr && function();
}

bool cancel_import() {
  const Hooks* hooks = cell().get();
  return hooks != nullptr && hooks->cancel_import != nullptr && hooks->cancel_import();
}

}  // namespace util::folder_picker
