#pragma once
// The host's own functions of the plug-in function table: they act on the
// interface (folders, chat output, server tabs, bookmarks, profiles,
// connecting, commands, return codes, menus and hotkeys). Meant for the UI
// thread; getBookmarkList, pluginConnect and pluginConnectToBookmark also
// work from other threads (they wait for the UI thread) and
// pluginAddBookmark always queues.

#include <vmxplugin/vmxplugin_functions.h>

#include <QByteArray>

namespace pluginhost {

// Held by the UI thread while it runs a plug-in's vmxplugin_shutdown. A
// plug-in that ends its own threads there waits for them; one of them may be
// waiting for the UI thread in getBookmarkList, pluginConnect or
// pluginConnectToBookmark. Such calls give up (their invocation fails, the
// request is dropped) instead of waiting for good.
class UiThreadInShutdown {
public:
    UiThreadInShutdown();
    ~UiThreadInShutdown();
    UiThreadInShutdown(const UiThreadInShutdown&) = delete;
    UiThreadInShutdown& operator=(const UiThreadInShutdown&) = delete;
};

unsigned int setClientVolumeModifier(uint64 serverConnectionHandlerID, anyID clientID, float value);
unsigned int requestChannelSubscribe(uint64 serverConnectionHandlerID, const uint64* channelIDArray, const char* returnCode);
unsigned int requestChannelSubscribeAll(uint64 serverConnectionHandlerID, const char* returnCode);
unsigned int requestChannelUnsubscribe(uint64 serverConnectionHandlerID, const uint64* channelIDArray, const char* returnCode);
unsigned int requestChannelUnsubscribeAll(uint64 serverConnectionHandlerID, const char* returnCode);
unsigned int requestMuteClients(uint64 serverConnectionHandlerID, const anyID* clientIDArray, const char* returnCode);
unsigned int requestUnmuteClients(uint64 serverConnectionHandlerID, const anyID* clientIDArray, const char* returnCode);
void getAppPath(char* path, size_t maxLen);
void getResourcesPath(char* path, size_t maxLen);
void getConfigPath(char* path, size_t maxLen);
void getPluginPath(char* path, size_t maxLen);
uint64 getCurrentServerConnectionHandlerID(void);
void printConsoleMessage(uint64 serverConnectionHandlerID, const char* message, enum PluginMessageTarget messageTarget);
void printConsoleMessageToCurrentTab(const char* message);
void urlsToBB(const char* text, char* result, size_t maxLen);
void sendPluginCommand(uint64 serverConnectionHandlerID, const char* pluginID, const char* command, int targetMode, const anyID* targetIDs, const char* returnCode);
void getDirectories(const char* path, char* result, size_t maxLen);
unsigned int getServerConnectInfo(uint64 scHandlerID, char* host, unsigned short* port, char* password, size_t maxLen);
unsigned int getChannelConnectInfo(uint64 scHandlerID, uint64 channelID, char* path, char* password, size_t maxLen);
void createReturnCode(const char* pluginID, char* returnCode, size_t maxLen);
unsigned int requestInfoUpdate(uint64 scHandlerID, enum PluginItemType itemType, uint64 itemID);
uint64 getServerVersion(uint64 scHandlerID);
unsigned int isReceivingWhisper(uint64 scHandlerID, anyID clientID, int* isWhispering);
unsigned int isOnWhisperList(uint64 scHandlerID, anyID clientID, int* isOnWhisperList);
unsigned int getAvatar(uint64 scHandlerID, anyID clientID, char* result, size_t maxLen);
void setPluginMenuEnabled(const char* pluginID, int menuID, int enabled);
void showHotkeySetup(void);
void requestHotkeyInputDialog(const char* pluginID, const char* keyword, void* qParentWindow);
unsigned int getHotkeyFromKeyword(const char* pluginID, const char** keywords, char** hotkeys, size_t arrayLen, size_t hotkeyBufSize);
unsigned int getClientDisplayName(uint64 scHandlerID, anyID clientID, char* result, size_t maxLen);
unsigned int getBookmarkList(struct PluginBookmarkList** list);
unsigned int getProfileList(enum PluginGuiProfile profile, int* defaultProfileIdx, char*** result);
unsigned int pluginConnect(enum PluginConnectTab connectTab, const char* serverLabel, const char* serverAddress, const char* serverPassword, const char* nickname, const char* channel, const char* channelPassword, const char* captureProfile, const char* playbackProfile, const char* hotkeyProfile, const char* soundProfile, const char* userIdentity, const char* oneTimeKey, const char* phoneticName, uint64* scHandlerID);
unsigned int pluginConnectToBookmark(enum PluginConnectTab connectTab, const char* bookmarkuuid, uint64* scHandlerID);
unsigned int pluginAddBookmark(const char* parentFolderUuid, const char* serverLabel, const char* serverAddress, const char* serverPassword, const char* nickname, const char* channel, const char* channelPassword, const char* captureProfile, const char* playbackProfile, const char* hotkeyProfile, const char* soundProfile, const char* userIdentity, const char* oneTimeKey, const char* phoneticName);
unsigned int getPermissionIDByName(uint64 serverConnectionHandlerID, const char* permissionName, unsigned int* result);
unsigned int getClientNeededPermission(uint64 serverConnectionHandlerID, const char* permissionName, int* result);

// Copies a text result into a caller's buffer: at most size - 1 bytes and a
// terminating zero, never a partial UTF-8 character; nothing for a null
// buffer or a size of 0.
void copyTextResult(const QByteArray& utf8, char* buffer, size_t size);

// The local volume change a plug-in may set: limited to -50..20 dB.
float limitedVolumeModifier(float value);

// The return-code counter, for tests that need a known start.
void resetReturnCodeCounterForTesting();

}  // namespace pluginhost
