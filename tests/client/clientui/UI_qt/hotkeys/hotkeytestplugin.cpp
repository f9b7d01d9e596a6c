// A plug-in with two hotkey keywords that writes every hotkey call it gets
// into a journal the test reads through `hotkeytest_journal`.
#include <cstdlib>
#include <cstring>
#include <string>

#include <vmxplugin/vmxplugin.h>

namespace {
// Holds one newline-ended line per call and keeps growing until hotkeytest_clearJournal empties
// it.
std::string g_journal;
}

extern "C" {

// The pointer leads into the journal's own buffer, so the next recorded call or clear can
// invalidate it; the caller has to copy the text at once.
VMXPLUGIN_EXPORT const char* hotkeytest_journal(void) { return g_journal.c_str(); }
VMXPLUGIN_EXPORT void hotkeytest_clearJournal(void) { g_journal.clear(); }

VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable) {}
VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return "Hotkey test"; }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return 19; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "tests"; }
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "hotkey keywords"; }
VMXPLUGIN_EXPORT int vmxplugin_init(void) { return 0; }
VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) {}
VMXPLUGIN_EXPORT void vmxplugin_registerPluginID(const char*) {}
VMXPLUGIN_EXPORT void vmxplugin_freeMemory(void* data) { std::free(data); }

// The list has three slots for two keywords: calloc leaves the third null, which marks the end.
// List and entries come from calloc to match the free in vmxplugin_freeMemory.
VMXPLUGIN_EXPORT void vmxplugin_initHotkeys(struct PluginHotkey*** hotkeys) {
    static const char* const words[][2] = {{"talk", "Talk loudly"}, {"k\xc3\xa4se", ""}};
    auto** list = static_cast<PluginHotkey**>(std::calloc(3, sizeof(PluginHotkey*)));
    for (int i = 0; i < 2; ++i) {
        list[i] = static_cast<PluginHotkey*>(std::calloc(1, sizeof(PluginHotkey)));
        // Copying one byte less than the buffer size leaves the last zero byte from calloc in
        // place, so a word that is too long is cut but still terminated.
        std::strncpy(list[i]->keyword, words[i][0], PLUGIN_HOTKEY_BUFSZ - 1);
        std::strncpy(list[i]->description, words[i][1], PLUGIN_HOTKEY_BUFSZ - 1);
    }
    *hotkeys = list;
}

VMXPLUGIN_EXPORT void vmxplugin_onHotkeyEvent(const char* keyword) {
    g_journal += std::string("event:") + keyword + "\n";
}

// Keyword "talk" with key "F1" becomes the line "recorded:talk=F1".
VMXPLUGIN_EXPORT void vmxplugin_onHotkeyRecordedEvent(const char* keyword, const char* key) {
    g_journal += std::string("recorded:") + keyword + "=" + key + "\n";
}
}
