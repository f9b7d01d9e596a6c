#pragma once
// The program's hotkey services beyond the hotkey thread: the plug-in
// host's recording requests and bound-keys lookups, and the foundation's
// old-hotkeys check. Called once from main before the window is built.

namespace hotkeysprogram {

void install();

}  // namespace hotkeysprogram
