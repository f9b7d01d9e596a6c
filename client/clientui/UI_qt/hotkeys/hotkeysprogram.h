#pragma once
// The program's hotkey services beyond the hotkey thread: the plug-in
// host's recording requests and bound-keys lookups, and the foundation's
// old-hotkeys check. Called once from main before the window is built.

namespace hotkeysprogram {

void install();
// A plug-in's recording was stored in the default hotkey profile: the tabs
// and an open Hotkeys page take it up (what install() hands the recorder).
void reloadAfterPluginRecording();

}  // namespace hotkeysprogram
