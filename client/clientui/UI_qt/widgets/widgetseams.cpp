#include "widgets/widgetseams.h"

namespace {
// These objects answer with the interface defaults, so the kit can run before any real service is
// installed.
const ShellSeam g_shellStandIn;
const ChatTabSeam g_chatStandIn;
const HotkeySeam g_hotkeyStandIn;
const VolumeWindowSeam g_volumeStandIn;

// The pointers do not own their targets. An installed object has to outlive its use here, or be
// replaced by installing null before it is destroyed.
const ShellSeam* g_shell = &g_shellStandIn;
const ChatTabSeam* g_chat = &g_chatStandIn;
const HotkeySeam* g_hotkeys = &g_hotkeyStandIn;
const VolumeWindowSeam* g_volume = &g_volumeStandIn;
}  // namespace

namespace widgetseams {
// The reference names the service installed at the time of the call; one that is kept does not
// follow a later setShell().
const ShellSeam& shell() { return *g_shell; }
void setShell(const ShellSeam* seam) { g_shell = seam ? seam : &g_shellStandIn; }
const ChatTabSeam& chatTabs() { return *g_chat; }
void setChatTabs(const ChatTabSeam* seam) { g_chat = seam ? seam : &g_chatStandIn; }
const HotkeySeam& hotkeys() { return *g_hotkeys; }
void setHotkeys(const HotkeySeam* seam) { g_hotkeys = seam ? seam : &g_hotkeyStandIn; }
const VolumeWindowSeam& volumeWindows() { return *g_volume; }
void setVolumeWindows(const VolumeWindowSeam* seam) { g_volume = seam ? seam : &g_volumeStandIn; }
}  // namespace widgetseams
