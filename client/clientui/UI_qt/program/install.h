#pragma once
// The program's composition: one function per subsystem puts that
// subsystem's real services into the seams earlier subsystems call through.
// main() calls them in the order of the subsystems; each file here is the
// only place its subsystem meets the ones below it.

#include <memory>

class KeyBindingsService;

namespace program {

// Subsystem 14: the real event bridge, the tree's queued types and the
// channel tree the foundation's helpers and widgets ask.
void installBridge();
void installTree();
// Subsystems 15 and 16: the server view in the server tabs, the per-server
// windows, the main window's status bar and visibility for the rich-text
// views.
void installServerTabs();
// Subsystem 17: bookmarks, connect dialog, address lookup;
// shutDownBookmarks ends the lookups still under way.
void installBookmarks();
void shutDownBookmarks();
// Subsystem 18: chat tabs and offline-message windows.
void installChat();
// Subsystem 19: global hotkeys. The service attaches to each new window.
std::shared_ptr<KeyBindingsService> installHotkeys();
// Subsystem 21: the stored profiles behind the window's and the tabs'
// seams, the options window's Playback and Capture pages, the profile
// list's create-profile dialog.
void installSoundSetup();
// Subsystem 20: the options window behind the main window's seam, the
// message dialog's Setup button, the window's live flags the server tabs
// read, and the clean-up at quit.
void installOptions();
// Subsystem 22: the channel dialog and the administration windows behind
// the server view's seam.
void installAdmin();
// Subsystem 23: the real permission manager of every server tab, the
// groups the tree and the info frame show, the advanced-permissions switch.
void installPermissions();
// Subsystem 24: the basic template page of the permissions window's group
// tabs.
void installPermissionTemplates();
// Subsystem 25: the channel file browsers behind the server view's seam and
// the file-link readers of the chat, the rich-text views and the link edit.
void installFiles();
// Subsystem 26, transfers: batches, their manager and the File Transfers
// window behind the file browser's, the server view's and the main
// window's transfer seams. Before the icon cache, which adds to them.
void installFileTransfers();
// Subsystem 26: the server icon cache behind the server view's transfer
// seam (on top of the transfers), the tree's and the info frame's icons,
// the image fetcher behind the main window's hoster graphic.
void installRemoteIcons();
// Subsystem 27: the whisper lists behind the server view's and the main
// window's seams (start, stop, reply, restart after a reconnect, the
// server's whisper target errors).
void installWhisper();
// Subsystem 28: the notifications service (sound packs, speech) behind the
// server view's and the main window's seams.
void installAudio();
// Subsystem 29: the identity store behind the window's, the connect
// dialog's and the server tabs' seams, the identities window, the security
// level and phonetic nickname dialogs.
void installIdentities();
// Subsystem 30: the updater, the style sheet inspector and the Help and
// Tools menu windows (about box, change log, news pages, server list).
void installToolWindows();

// Every function above, in the order of the subsystems, as main() runs them;
// returns the hotkey service the main window is attached to.
std::shared_ptr<KeyBindingsService> installAll();

}  // namespace program
