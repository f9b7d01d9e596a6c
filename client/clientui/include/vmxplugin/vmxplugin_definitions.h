#ifndef VMXPLUGIN_DEFINITIONS_H
#define VMXPLUGIN_DEFINITIONS_H
/* Types a plug-in shares with the client: plain C, so plug-ins can be
 * written in C or C++. Texts crossing the interface are zero-terminated
 * UTF-8. */

#include <stddef.h>
#include <stdint.h>

#include <vmxclient/vmxclient_types.h>

/* vmxplugin_apiVersion must return this number. */
#define VMXPLUGIN_API_VERSION 19

#define PLUGIN_MENU_BUFSZ 128
#define PLUGIN_HOTKEY_BUFSZ 128

/* printConsoleMessage targets. */
enum PluginMessageTarget {
    PLUGIN_MESSAGE_TARGET_SERVER = 0,
    PLUGIN_MESSAGE_TARGET_CHANNEL = 1
};

/* What an info-frame page or an info update is about. */
enum PluginItemType {
    PLUGIN_SERVER = 0,
    PLUGIN_CHANNEL = 1,
    PLUGIN_CLIENT = 2
};

/* The menus a plug-in item can go to. */
enum PluginMenuType {
    PLUGIN_MENU_TYPE_GLOBAL = 0,
    PLUGIN_MENU_TYPE_CHANNEL = 1,
    PLUGIN_MENU_TYPE_CLIENT = 2
};

/* getProfileList kinds. */
enum PluginGuiProfile {
    PLUGIN_GUI_SOUND_CAPTURE = 0,
    PLUGIN_GUI_SOUND_PLAYBACK = 1,
    PLUGIN_GUI_HOTKEY = 2,
    PLUGIN_GUI_SOUNDPACK = 3,
    PLUGIN_GUI_IDENTITY = 4
};

/* Where pluginConnect and pluginConnectToBookmark open the connection. */
enum PluginConnectTab {
    PLUGIN_CONNECT_TAB_NEW = 0,
    PLUGIN_CONNECT_TAB_CURRENT = 1,
    PLUGIN_CONNECT_TAB_NEW_IF_CURRENT_CONNECTED = 2
};

/* One item of vmxplugin_initMenus; type is a PluginMenuType. */
struct PluginMenuItem {
    int32_t type;
    int32_t id;
    char text[PLUGIN_MENU_BUFSZ];
    char icon[PLUGIN_MENU_BUFSZ];
};

/* One hotkey of vmxplugin_initHotkeys. */
struct PluginHotkey {
    char keyword[PLUGIN_HOTKEY_BUFSZ];
    char description[PLUGIN_HOTKEY_BUFSZ];
};

struct PluginBookmarkList;

/* 24 bytes: a folder holds its own list, a bookmark its UUID text. */
struct PluginBookmarkItem {
    char* name;
    unsigned char isFolder;
    unsigned char reserved[7];
    union PluginBookmarkTarget {
        char* uuid;
        struct PluginBookmarkList* folder;
    } target;
};

/* itemcount items follow the header; every text, sub-list and the list
 * itself are released with freeMemory (slot 5). */
struct PluginBookmarkList {
    int32_t itemcount;
    int32_t reserved;
    struct PluginBookmarkItem items[1];
};

/* The one extra function the control plug-in receives. */
typedef unsigned int (*PluginCreatePrivateChannelFunction)(uint64 serverConnectionHandlerID, uint64 channelParentID,
                                                           const char* returnCode);

#endif /* VMXPLUGIN_DEFINITIONS_H */
