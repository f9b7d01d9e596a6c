// A plug-in for the host's tests, built once per case with compile
// definitions. It writes every call it receives into the journal the test
// executable exports and keeps its copy of the function table, which the
// test reaches through vmxtest_table.

#include <vmxplugin/vmxplugin.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef TP_ID
#define TP_ID "plugin"
#endif
#ifndef TP_NAME
// Adjacent literals are joined by the compiler, so TP_ID must be defined as a quoted string: "e"
// gives "Test plugin e".
#define TP_NAME "Test plugin " TP_ID
#endif
#ifndef TP_API_VERSION
#define TP_API_VERSION 19
#endif
#ifndef TP_INIT_RESULT
// Returned by vmxplugin_init, which journals "init" whatever the value, so a refused start still
// leaves a trace.
#define TP_INIT_RESULT 0
#endif
#ifndef TP_TEXT_RESULT
#define TP_TEXT_RESULT 0
#endif
#ifndef TP_ERROR_RESULT
#define TP_ERROR_RESULT 1
#endif

namespace {

// Empty until vmxplugin_setFunctionPointers has run; the playback hook calls logMessage through
// it.
PluginFunctionTable g_table;
std::string g_registeredID;
// Atomic because init and shutdown write it while audio threads read it in the playback hook.
std::atomic<bool> g_shutDown{false};

// Looks the sink up by name among the process's global symbols, once, at the first line written.
// Plug-in "e" writing "init" hands over "e:init"; without an exported vmxtest_journal the line is
// dropped.
void journal(const std::string& line) {
    using Journal = void (*)(const char*);
    static Journal sink = reinterpret_cast<Journal>(dlsym(RTLD_DEFAULT, "vmxtest_journal"));
    const std::string text = std::string(TP_ID) + ":" + line;
    if (sink != nullptr) sink(text.c_str());
}

// Keeps a null pointer apart from an empty string in the journal, and keeps null out of
// std::string, which must not be built from it.
std::string text(const char* t) { return t != nullptr ? t : "(null)"; }

// Runs while the library is being loaded, ahead of any export. The globals above may not be
// constructed yet, so journal() must not come to depend on them.
__attribute__((constructor)) void announceLoad() { journal("loaded"); }

}  // namespace

extern "C" {

// ---- for the test

VMXPLUGIN_EXPORT const PluginFunctionTable* vmxtest_table(void) { return &g_table; }
VMXPLUGIN_EXPORT const char* vmxtest_registeredID(void) { return g_registeredID.c_str(); }

// ---- required exports

VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return TP_NAME; }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1.0"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return TP_API_VERSION; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "Tests"; }
#ifndef TP_NO_DESCRIPTION
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "Journals its calls"; }
#endif

VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable funcs) {
    g_table = funcs;
    journal("setFunctionPointers");
}

VMXPLUGIN_EXPORT int vmxplugin_init(void) {
    // Cleared on each start, because a plug-in can be deactivated and activated again while its
    // library stays loaded. Otherwise every later hook call would be journalled as one after
    // shutdown.
    g_shutDown = false;
    journal("init");
    return TP_INIT_RESULT;
}

VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) {
    // Set first, so a hook call that arrives while the rest of this function runs is already
    // reported.
    g_shutDown = true;
    journal("shutdown");
    // A test may act as the plug-in's own shutdown work (ending its threads).
    using Hook = void (*)(const char*);
    static Hook hook = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "vmxtest_shutdown"));
    if (hook != nullptr) hook(TP_ID);
}

// ---- optional exports

VMXPLUGIN_EXPORT void vmxplugin_registerPluginID(const char* id) {
    // Copies the ID, so the host's pointer is not needed after this call.
    g_registeredID = id;
    journal("registerPluginID:" + g_registeredID);
}

VMXPLUGIN_EXPORT void vmxplugin_freeMemory(void* data) {
    journal("freeMemory");
    // Matches the calloc and malloc with which this file allocates its menus, hotkeys and info
    // text; a switch to new there would need a change here too.
    std::free(data);
}

#ifdef TP_AUTOLOAD
VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void) { return TP_AUTOLOAD; }
#endif

#ifdef TP_CONFIGURE
// The offer is the definition's value; the configuration itself is the
// test's vmxtest_configure, which sees the thread, the handle and the parent
// and may hold the call.
VMXPLUGIN_EXPORT int vmxplugin_offersConfigure(void) { return TP_CONFIGURE; }
VMXPLUGIN_EXPORT void vmxplugin_configure(void* handle, void* qParentWidget) {
    // This line and "configured" bracket the hook, so a test that holds the call can tell one in
    // progress from one that has returned.
    journal("configure");
    using Hook = void (*)(const char*, void*, void*);
    static Hook hook = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "vmxtest_configure"));
    if (hook != nullptr) hook(TP_ID, handle, qParentWidget);
    journal("configured");
}
#endif

#ifdef TP_KEYWORD
VMXPLUGIN_EXPORT const char* vmxplugin_commandKeyword(void) { return TP_KEYWORD; }
VMXPLUGIN_EXPORT int vmxplugin_processCommand(uint64, const char* command) {
    // The brackets make an empty command or stray spaces visible: an empty one gives
    // "processCommand:[]".
    journal("processCommand:[" + text(command) + "]");
    return 0;
}
#endif

#ifdef TP_MENUS
namespace {
// Each item is its own zeroed allocation. snprintf cuts a label or icon name that is too long for
// its array and still terminates it.
PluginMenuItem* menuItem(int type, int id, const char* label, const char* icon) {
    auto* item = static_cast<PluginMenuItem*>(std::calloc(1, sizeof(PluginMenuItem)));
    item->type = type;
    item->id = id;
    std::snprintf(item->text, sizeof item->text, "%s", label);
    std::snprintf(item->icon, sizeof item->icon, "%s", icon);
    return item;
}
}  // namespace

VMXPLUGIN_EXPORT void vmxplugin_initMenus(struct PluginMenuItem*** menuItems, char** menuIcon) {
    // Four slots for three items: calloc leaves the last one null, which ends the list.
    auto** items = static_cast<PluginMenuItem**>(std::calloc(4, sizeof(PluginMenuItem*)));
    // The two escaped bytes are "é" in UTF-8, so a wrong decoding of the label would show.
    items[0] = menuItem(PLUGIN_MENU_TYPE_GLOBAL, 1, "First \xc3\xa9", "one.png");
    items[1] = menuItem(PLUGIN_MENU_TYPE_CLIENT, 7, "Client item", "");
    items[2] = menuItem(PLUGIN_MENU_TYPE_GLOBAL, 2, "Second", "two.png");
    *menuItems = items;
    *menuIcon = static_cast<char*>(std::malloc(16));
    std::snprintf(*menuIcon, 16, "%s", "menu.png");
}

VMXPLUGIN_EXPORT void vmxplugin_onMenuItemEvent(uint64 serverConnectionHandlerID, enum PluginMenuType type,
                                                int menuItemID, uint64 selectedItemID) {
    journal("menuItem:" + std::to_string(serverConnectionHandlerID) + ":" + std::to_string(int(type)) + ":" +
            std::to_string(menuItemID) + ":" + std::to_string(selectedItemID));
}
#endif

#ifdef TP_HOTKEYS
VMXPLUGIN_EXPORT void vmxplugin_initHotkeys(struct PluginHotkey*** hotkeys) {
    // Two hotkeys and a null slot to end the list.
    auto** list = static_cast<PluginHotkey**>(std::calloc(3, sizeof(PluginHotkey*)));
    for (int i = 0; i < 2; ++i) {
        list[i] = static_cast<PluginHotkey*>(std::calloc(1, sizeof(PluginHotkey)));
        std::snprintf(list[i]->keyword, sizeof list[i]->keyword, "key%d", i + 1);
        // The "%" also ends the hex escape; a digit written straight after \xbc would be read as
        // part of it. The first description becomes "Hotkey ü1".
        std::snprintf(list[i]->description, sizeof list[i]->description, "Hotkey \xc3\xbc%d", i + 1);
    }
    *hotkeys = list;
}
VMXPLUGIN_EXPORT void vmxplugin_onHotkeyEvent(const char* keyword) { journal("hotkey:" + text(keyword)); }
#endif

#ifdef TP_INFO_TITLE
VMXPLUGIN_EXPORT const char* vmxplugin_infoTitle(void) { return TP_INFO_TITLE; }
// Nothing to say about item 0; every other item gets one line.
VMXPLUGIN_EXPORT void vmxplugin_infoData(uint64, uint64 id, enum PluginItemType type, char** data) {
    // Leaves *data as it was, so the caller must have set it to null to recognise that there is no
    // text.
    if (id == 0) return;
    *data = static_cast<char*>(std::malloc(64));
    // At most 12 characters of markup, 20 digits, a slash and 11 characters for the type, so 64
    // bytes suffice. Item 7 of type 1 gives "[b]item[/b] 7/1".
    std::snprintf(*data, 64, "[b]item[/b] %llu/%d", static_cast<unsigned long long>(id), int(type));
}
#endif

VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointersExtra(PluginCreatePrivateChannelFunction) { journal("extra"); }

VMXPLUGIN_EXPORT void vmxplugin_onClientPrioritySpeakerChangedEvent(uint64 serverConnectionHandlerID, anyID clientID,
                                                                    uint64 channelID, int isPrioritySpeaker) {
    journal("priority:" + std::to_string(serverConnectionHandlerID) + ":" + std::to_string(clientID) + ":" +
            std::to_string(channelID) + ":" + std::to_string(isPrioritySpeaker));
}

// ---- events

VMXPLUGIN_EXPORT void vmxplugin_onConnectStatusChangeEvent(uint64, int newStatus, unsigned int) {
    journal("status:" + std::to_string(newStatus));
}

VMXPLUGIN_EXPORT int vmxplugin_onTextMessageEvent(uint64, anyID, anyID, anyID, const char*, const char*,
                                                  const char* message, int ffIgnored) {
    journal("text:" + text(message) + ":" + std::to_string(ffIgnored));
    return TP_TEXT_RESULT;
}

VMXPLUGIN_EXPORT int vmxplugin_onServerErrorEvent(uint64, const char*, unsigned int error, const char* returnCode,
                                                  const char*) {
    // Error 512 with code "abc" becomes "error:512:abc"; a null code becomes "error:512:(null)".
    journal("error:" + std::to_string(error) + ":" + text(returnCode));
    return TP_ERROR_RESULT;
}

VMXPLUGIN_EXPORT void vmxplugin_onPluginCommandEvent(uint64, const char* pluginName, const char* pluginCommand) {
    journal("plugincmd:" + text(pluginName) + ":" + text(pluginCommand));
}

// Runs on audio threads: never called once shutdown began.
VMXPLUGIN_EXPORT void vmxplugin_onEditPlaybackVoiceDataEvent(uint64, anyID, short* samples, int, int) {
    if (g_shutDown) journal("hook after shutdown");
    // Lets the caller count: a first sample that starts at 0 comes back as 1 if this plug-in was
    // reached and stays 0 if it was not.
    if (samples != nullptr) ++samples[0];
#ifdef TP_LOG_IN_HOOK
    // The second sample is the trigger, so the buffer must hold two samples even when the caller
    // announces one. The message comes back through vmxplugin_onUserLoggingMessageEvent, which
    // journals "logged".
    if (samples != nullptr && samples[1] != 0) g_table.logMessage("from the hook", 4, "Plugin", 0);
#endif
}

VMXPLUGIN_EXPORT void vmxplugin_onUserLoggingMessageEvent(const char* logMessage, int, const char*, uint64,
                                                          const char*, const char*) {
    // Reacts to the hook's own message alone; other log lines leave no entry.
    if (logMessage != nullptr && std::strcmp(logMessage, "from the hook") == 0) journal("logged");
}

#ifdef TP_AVATAR_EXPORT
// Avatars of the connection's clients: the cached file, "" for a broken
// one, "(null)" when it was removed.
VMXPLUGIN_EXPORT void vmxplugin_onAvatarUpdated(uint64 serverConnectionHandlerID, anyID clientID, const char* avatarPath) {
    journal("avatar:" + std::to_string(serverConnectionHandlerID) + " " + std::to_string(clientID) + " " +
            text(avatarPath));
}
#endif

}  // extern "C"
