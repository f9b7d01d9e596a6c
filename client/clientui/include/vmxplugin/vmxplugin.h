/*
 * Declares the functions through which the client and a plug-in meet, as plain C symbols numbered
 * 0 to 114. The extern "C" block keeps the names unmangled for C++ plug-ins, so a function can be
 * found by its written name. Structs and enums are spelled with their tags and empty parameter
 * lists with void, which lets the header compile as C too. A C symbol carries no parameter types,
 * so changing a signature here goes unnoticed at link time and a plug-in built with the other
 * signature would misread its arguments. Declaring an optional export costs nothing: without a
 * definition or a call no symbol is needed.
 */
#ifndef VMXPLUGIN_H
#define VMXPLUGIN_H
/* What a plug-in exports. A plug-in is a shared object in the client's
 * "plugins" folder; it defines the required exports (setFunctionPointers,
 * name, version, apiVersion, author, description, init, shutdown) and any of
 * the others. Event exports receive the arguments of the library event of
 * the same name; onTextMessageEvent and onClientPokeEvent also learn whether
 * the sender is ignored, and return non-zero when they handled the message.
 * Everything is called on the client's UI thread except the voice-data,
 * 3D roll-off and sound-device hooks, the logging event and the transfer
 * status event. Positions in the comments are the host's export table. */

#include "vmxplugin_definitions.h"
#include "vmxplugin_functions.h"

#if defined(__GNUC__)
/* Default visibility keeps a function in the shared object's dynamic symbol table even when the
   plug-in is built with -fvisibility=hidden; without it such a build would hide the exports from a
   lookup by name. Other compilers get an empty macro, so there the export has to be arranged by
   the build. A definition that matches its declaration here takes over both the visibility and the
   C linkage. In C++, a definition outside extern "C" whose parameters differ becomes a separate
   overload with a mangled name, and a lookup by the plain name does not find it. */
#define VMXPLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define VMXPLUGIN_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*   0 */ VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable funcs);
/*   1 */ VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointersExtra(PluginCreatePrivateChannelFunction requestCreatePrivateChannel);
/*   2 */ VMXPLUGIN_EXPORT const char* vmxplugin_name(void);
/*   3 */ VMXPLUGIN_EXPORT const char* vmxplugin_version(void);
/*   4 */ VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void);
/*   5 */ VMXPLUGIN_EXPORT const char* vmxplugin_author(void);
/*   6 */ VMXPLUGIN_EXPORT const char* vmxplugin_description(void);
/*   7 */ VMXPLUGIN_EXPORT int vmxplugin_init(void);
/*   8 */ VMXPLUGIN_EXPORT void vmxplugin_shutdown(void);
/*   9 */ VMXPLUGIN_EXPORT void vmxplugin_registerPluginID(const char* id);
/*  10 */ VMXPLUGIN_EXPORT void vmxplugin_configure(void* handle, void* qParentWidget);
/*  11 */ VMXPLUGIN_EXPORT int vmxplugin_offersConfigure(void);
/*  12 */ VMXPLUGIN_EXPORT void vmxplugin_currentServerConnectionChanged(uint64 serverConnectionHandlerID);
/*  13 */ VMXPLUGIN_EXPORT const char* vmxplugin_commandKeyword(void);
/*  14 */ VMXPLUGIN_EXPORT int vmxplugin_processCommand(uint64 serverConnectionHandlerID, const char* command);
/*  15 */ VMXPLUGIN_EXPORT const char* vmxplugin_infoTitle(void);
/*  16 */ VMXPLUGIN_EXPORT void vmxplugin_infoData(uint64 serverConnectionHandlerID, uint64 id, enum PluginItemType type, char** data);
/*  17 */ VMXPLUGIN_EXPORT void vmxplugin_freeMemory(void* data);
/*  18 */ VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void);
/*  19 */ VMXPLUGIN_EXPORT void vmxplugin_initMenus(struct PluginMenuItem*** menuItems, char** menuIcon);
/*  20 */ VMXPLUGIN_EXPORT void vmxplugin_initHotkeys(struct PluginHotkey*** hotkeys);
/*  21 */ VMXPLUGIN_EXPORT void vmxplugin_onConnectStatusChangeEvent(uint64 serverConnectionHandlerID, int newStatus, unsigned int errorNumber);
/*  22 */ VMXPLUGIN_EXPORT void vmxplugin_onNewChannelEvent(uint64 serverConnectionHandlerID, uint64 channelID, uint64 channelParentID);
/*  23 */ VMXPLUGIN_EXPORT void vmxplugin_onNewChannelCreatedEvent(uint64 serverConnectionHandlerID, uint64 channelID, uint64 channelParentID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
/*  24 */ VMXPLUGIN_EXPORT void vmxplugin_onDelChannelEvent(uint64 serverConnectionHandlerID, uint64 channelID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
/*  25 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelMoveEvent(uint64 serverConnectionHandlerID, uint64 channelID, uint64 newChannelParentID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
/*  26 */ VMXPLUGIN_EXPORT void vmxplugin_onUpdateChannelEvent(uint64 serverConnectionHandlerID, uint64 channelID);
/*  27 */ VMXPLUGIN_EXPORT void vmxplugin_onUpdateChannelEditedEvent(uint64 serverConnectionHandlerID, uint64 channelID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
/*  28 */ VMXPLUGIN_EXPORT void vmxplugin_onUpdateClientEvent(uint64 serverConnectionHandlerID, anyID clientID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
/*  29 */ VMXPLUGIN_EXPORT void vmxplugin_onClientMoveEvent(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, const char* moveMessage);
/*  30 */ VMXPLUGIN_EXPORT void vmxplugin_onClientMoveSubscriptionEvent(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility);
/*  31 */ VMXPLUGIN_EXPORT void vmxplugin_onClientMoveTimeoutEvent(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, const char* timeoutMessage);
/*  32 */ VMXPLUGIN_EXPORT void vmxplugin_onClientMoveMovedEvent(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID moverID, const char* moverName, const char* moverUniqueIdentifier, const char* moveMessage);
/*  33 */ VMXPLUGIN_EXPORT void vmxplugin_onClientKickFromChannelEvent(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier, const char* kickMessage);
/*  34 */ VMXPLUGIN_EXPORT void vmxplugin_onClientKickFromServerEvent(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier, const char* kickMessage);
/*  35 */ VMXPLUGIN_EXPORT void vmxplugin_onClientIDsEvent(uint64 serverConnectionHandlerID, const char* uniqueClientIdentifier, anyID clientID, const char* clientName);
/*  36 */ VMXPLUGIN_EXPORT void vmxplugin_onClientIDsFinishedEvent(uint64 serverConnectionHandlerID);
/*  37 */ VMXPLUGIN_EXPORT void vmxplugin_onServerEditedEvent(uint64 serverConnectionHandlerID, anyID editerID, const char* editerName, const char* editerUniqueIdentifier);
/*  38 */ VMXPLUGIN_EXPORT void vmxplugin_onServerUpdatedEvent(uint64 serverConnectionHandlerID);
/*  39 */ VMXPLUGIN_EXPORT int vmxplugin_onServerErrorEvent(uint64 serverConnectionHandlerID, const char* errorMessage, unsigned int error, const char* returnCode, const char* extraMessage);
/*  40 */ VMXPLUGIN_EXPORT void vmxplugin_onServerStopEvent(uint64 serverConnectionHandlerID, const char* shutdownMessage);
/*  41 */ VMXPLUGIN_EXPORT int vmxplugin_onTextMessageEvent(uint64 serverConnectionHandlerID, anyID targetMode, anyID toID, anyID fromID, const char* fromName, const char* fromUniqueIdentifier, const char* message, int ffIgnored);
/*  42 */ VMXPLUGIN_EXPORT void vmxplugin_onTalkStatusChangeEvent(uint64 serverConnectionHandlerID, int status, int isReceivedWhisper, anyID clientID);
/*  43 */ VMXPLUGIN_EXPORT void vmxplugin_onConnectionInfoEvent(uint64 serverConnectionHandlerID, anyID clientID);
/*  44 */ VMXPLUGIN_EXPORT void vmxplugin_onServerConnectionInfoEvent(uint64 serverConnectionHandlerID);
/*  45 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelSubscribeEvent(uint64 serverConnectionHandlerID, uint64 channelID);
/*  46 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelSubscribeFinishedEvent(uint64 serverConnectionHandlerID);
/*  47 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelUnsubscribeEvent(uint64 serverConnectionHandlerID, uint64 channelID);
/*  48 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelUnsubscribeFinishedEvent(uint64 serverConnectionHandlerID);
/*  49 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelDescriptionUpdateEvent(uint64 serverConnectionHandlerID, uint64 channelID);
/*  50 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelPasswordChangedEvent(uint64 serverConnectionHandlerID, uint64 channelID);
/*  51 */ VMXPLUGIN_EXPORT void vmxplugin_onPlaybackShutdownCompleteEvent(uint64 serverConnectionHandlerID);
/*  52 */ VMXPLUGIN_EXPORT void vmxplugin_onSoundDeviceListChangedEvent(const char* modeID, int playOrCap);
/*  53 */ VMXPLUGIN_EXPORT void vmxplugin_onEditPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples, int sampleCount, int channels);
/*  54 */ VMXPLUGIN_EXPORT void vmxplugin_onEditPostProcessVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples, int sampleCount, int channels, const unsigned int* channelSpeakerArray, unsigned int* channelFillMask);
/*  55 */ VMXPLUGIN_EXPORT void vmxplugin_onEditMixedPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount, int channels, const unsigned int* channelSpeakerArray, unsigned int* channelFillMask);
/*  56 */ VMXPLUGIN_EXPORT void vmxplugin_onEditCapturedVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount, int channels, int* edited);
/*  57 */ VMXPLUGIN_EXPORT void vmxplugin_onCustom3dRolloffCalculationClientEvent(uint64 serverConnectionHandlerID, anyID clientID, float distance, float* volume);
/*  58 */ VMXPLUGIN_EXPORT void vmxplugin_onCustom3dRolloffCalculationWaveEvent(uint64 serverConnectionHandlerID, uint64 waveHandle, float distance, float* volume);
/*  59 */ VMXPLUGIN_EXPORT void vmxplugin_onUserLoggingMessageEvent(const char* logMessage, int logLevel, const char* logChannel, uint64 logID, const char* logTime, const char* completeLogString);
/*  60 */ VMXPLUGIN_EXPORT void vmxplugin_onClientBanFromServerEvent(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier, uint64 time, const char* kickMessage);
/*  61 */ VMXPLUGIN_EXPORT int vmxplugin_onClientPokeEvent(uint64 serverConnectionHandlerID, anyID fromClientID, const char* pokerName, const char* pokerUniqueIdentity, const char* message, int ffIgnored);
/*  62 */ VMXPLUGIN_EXPORT void vmxplugin_onClientSelfVariableUpdateEvent(uint64 serverConnectionHandlerID, int flag, const char* oldValue, const char* newValue);
/*  63 */ VMXPLUGIN_EXPORT void vmxplugin_onFileListEvent(uint64 serverConnectionHandlerID, uint64 channelID, const char* path, const char* name, uint64 size, uint64 datetime, int type, uint64 incompletesize, const char* returnCode);
/*  64 */ VMXPLUGIN_EXPORT void vmxplugin_onFileListFinishedEvent(uint64 serverConnectionHandlerID, uint64 channelID, const char* path);
/*  65 */ VMXPLUGIN_EXPORT void vmxplugin_onFileInfoEvent(uint64 serverConnectionHandlerID, uint64 channelID, const char* name, uint64 size, uint64 datetime);
/*  66 */ VMXPLUGIN_EXPORT void vmxplugin_onServerGroupListEvent(uint64 serverConnectionHandlerID, uint64 serverGroupID, const char* name, int type, int iconID, int saveDB, int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower);
/*  67 */ VMXPLUGIN_EXPORT void vmxplugin_onServerGroupListFinishedEvent(uint64 serverConnectionHandlerID);
/*  68 */ VMXPLUGIN_EXPORT void vmxplugin_onServerGroupByClientIDEvent(uint64 serverConnectionHandlerID, const char* name, uint64 serverGroupList, uint64 clientDatabaseID);
/*  69 */ VMXPLUGIN_EXPORT void vmxplugin_onServerGroupPermListEvent(uint64 serverConnectionHandlerID, uint64 serverGroupID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
/*  70 */ VMXPLUGIN_EXPORT void vmxplugin_onServerGroupPermListFinishedEvent(uint64 serverConnectionHandlerID, uint64 serverGroupID);
/*  71 */ VMXPLUGIN_EXPORT void vmxplugin_onServerGroupClientListEvent(uint64 serverConnectionHandlerID, uint64 serverGroupID, uint64 clientDatabaseID, const char* clientNameIdentifier, const char* clientUniqueID);
/*  72 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelGroupListEvent(uint64 serverConnectionHandlerID, uint64 channelGroupID, const char* name, int type, int iconID, int saveDB, int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower);
/*  73 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelGroupListFinishedEvent(uint64 serverConnectionHandlerID);
/*  74 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelGroupPermListEvent(uint64 serverConnectionHandlerID, uint64 channelGroupID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
/*  75 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelGroupPermListFinishedEvent(uint64 serverConnectionHandlerID, uint64 channelGroupID);
/*  76 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelPermListEvent(uint64 serverConnectionHandlerID, uint64 channelID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
/*  77 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelPermListFinishedEvent(uint64 serverConnectionHandlerID, uint64 channelID);
/*  78 */ VMXPLUGIN_EXPORT void vmxplugin_onClientPermListEvent(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
/*  79 */ VMXPLUGIN_EXPORT void vmxplugin_onClientPermListFinishedEvent(uint64 serverConnectionHandlerID, uint64 clientDatabaseID);
/*  80 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelClientPermListEvent(uint64 serverConnectionHandlerID, uint64 channelID, uint64 clientDatabaseID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
/*  81 */ VMXPLUGIN_EXPORT void vmxplugin_onChannelClientPermListFinishedEvent(uint64 serverConnectionHandlerID, uint64 channelID, uint64 clientDatabaseID);
/*  82 */ VMXPLUGIN_EXPORT void vmxplugin_onClientChannelGroupChangedEvent(uint64 serverConnectionHandlerID, uint64 channelGroupID, uint64 channelID, anyID clientID, anyID invokerClientID, const char* invokerName, const char* invokerUniqueIdentity);
/*  83 */ VMXPLUGIN_EXPORT void vmxplugin_onServerPermissionErrorEvent(uint64 serverConnectionHandlerID, const char* errorMessage, unsigned int error, const char* returnCode, unsigned int failedPermissionID);
/*  84 */ VMXPLUGIN_EXPORT void vmxplugin_onPermissionListGroupEndIDEvent(uint64 serverConnectionHandlerID, unsigned int groupEndID);
/*  85 */ VMXPLUGIN_EXPORT void vmxplugin_onPermissionListEvent(uint64 serverConnectionHandlerID, unsigned int permissionID, const char* permissionName, const char* permissionDescription);
/*  86 */ VMXPLUGIN_EXPORT void vmxplugin_onPermissionListFinishedEvent(uint64 serverConnectionHandlerID);
/*  87 */ VMXPLUGIN_EXPORT void vmxplugin_onPermissionOverviewEvent(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, uint64 channelID, int overviewType, uint64 overviewID1, uint64 overviewID2, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
/*  88 */ VMXPLUGIN_EXPORT void vmxplugin_onPermissionOverviewFinishedEvent(uint64 serverConnectionHandlerID);
/*  89 */ VMXPLUGIN_EXPORT void vmxplugin_onServerGroupClientAddedEvent(uint64 serverConnectionHandlerID, anyID clientID, const char* clientName, const char* clientUniqueIdentity, uint64 serverGroupID, anyID invokerClientID, const char* invokerName, const char* invokerUniqueIdentity);
/*  90 */ VMXPLUGIN_EXPORT void vmxplugin_onServerGroupClientDeletedEvent(uint64 serverConnectionHandlerID, anyID clientID, const char* clientName, const char* clientUniqueIdentity, uint64 serverGroupID, anyID invokerClientID, const char* invokerName, const char* invokerUniqueIdentity);
/*  91 */ VMXPLUGIN_EXPORT void vmxplugin_onClientNeededPermissionsEvent(uint64 serverConnectionHandlerID, unsigned int permissionID, int permissionValue);
/*  92 */ VMXPLUGIN_EXPORT void vmxplugin_onClientNeededPermissionsFinishedEvent(uint64 serverConnectionHandlerID);
/*  93 */ VMXPLUGIN_EXPORT void vmxplugin_onFileTransferStatusEvent(anyID transferID, unsigned int status, const char* statusMessage, uint64 remotefileSize, uint64 serverConnectionHandlerID);
/*  94 */ VMXPLUGIN_EXPORT void vmxplugin_onClientChatClosedEvent(uint64 serverConnectionHandlerID, anyID clientID, const char* clientUniqueIdentity);
/*  95 */ VMXPLUGIN_EXPORT void vmxplugin_onClientChatComposingEvent(uint64 serverConnectionHandlerID, anyID clientID, const char* clientUniqueIdentity);
/*  96 */ VMXPLUGIN_EXPORT void vmxplugin_onServerLogEvent(uint64 serverConnectionHandlerID, const char* logMsg);
/*  97 */ VMXPLUGIN_EXPORT void vmxplugin_onServerLogFinishedEvent(uint64 serverConnectionHandlerID, uint64 lastPos, uint64 fileSize);
/*  98 */ VMXPLUGIN_EXPORT void vmxplugin_onMessageListEvent(uint64 serverConnectionHandlerID, uint64 messageID, const char* fromClientUniqueIdentity, const char* subject, uint64 timestamp, int flagRead);
/*  99 */ VMXPLUGIN_EXPORT void vmxplugin_onMessageGetEvent(uint64 serverConnectionHandlerID, uint64 messageID, const char* fromClientUniqueIdentity, const char* subject, const char* message, uint64 timestamp);
/* 100 */ VMXPLUGIN_EXPORT void vmxplugin_onClientDBIDfromUIDEvent(uint64 serverConnectionHandlerID, const char* uniqueClientIdentifier, uint64 clientDatabaseID);
/* 101 */ VMXPLUGIN_EXPORT void vmxplugin_onClientNamefromUIDEvent(uint64 serverConnectionHandlerID, const char* uniqueClientIdentifier, uint64 clientDatabaseID, const char* clientNickName);
/* 102 */ VMXPLUGIN_EXPORT void vmxplugin_onClientNamefromDBIDEvent(uint64 serverConnectionHandlerID, const char* uniqueClientIdentifier, uint64 clientDatabaseID, const char* clientNickName);
/* 103 */ VMXPLUGIN_EXPORT void vmxplugin_onComplainListEvent(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID, const char* targetClientNickName, uint64 fromClientDatabaseID, const char* fromClientNickName, const char* complainReason, uint64 timestamp);
/* 104 */ VMXPLUGIN_EXPORT void vmxplugin_onBanListEvent(uint64 serverConnectionHandlerID, uint64 banid, const char* ip, const char* name, const char* uid, uint64 creationTime, uint64 durationTime, const char* invokerName, uint64 invokercldbid, const char* invokeruid, const char* reason, int numberOfEnforcements, const char* lastNickName);
/* 105 */ VMXPLUGIN_EXPORT void vmxplugin_onClientServerQueryLoginPasswordEvent(uint64 serverConnectionHandlerID, const char* loginPassword);
/* 106 */ VMXPLUGIN_EXPORT void vmxplugin_onPluginCommandEvent(uint64 serverConnectionHandlerID, const char* pluginName, const char* pluginCommand);
/* 107 */ VMXPLUGIN_EXPORT void vmxplugin_onIncomingClientQueryEvent(uint64 serverConnectionHandlerID, const char* commandText);
/* 108 */ VMXPLUGIN_EXPORT void vmxplugin_onServerTemporaryPasswordListEvent(uint64 serverConnectionHandlerID, const char* clientNickname, const char* uniqueClientIdentifier, const char* description, const char* password, uint64 timestampStart, uint64 timestampEnd, uint64 targetChannelID, const char* targetChannelPW);
/* 109 */ VMXPLUGIN_EXPORT void vmxplugin_onPrivateChannelCreatedEvent(uint64 serverConnectionHandlerID, uint64 channelID, const char* tempPassword, anyID invokerClientID, const char* invokerName, const char* invokerUniqueIdentity);
/* 110 */ VMXPLUGIN_EXPORT void vmxplugin_onClientPrioritySpeakerChangedEvent(uint64 serverConnectionHandlerID, anyID clientID, uint64 channelID, int isPrioritySpeaker);
/* 111 */ VMXPLUGIN_EXPORT void vmxplugin_onAvatarUpdated(uint64 serverConnectionHandlerID, anyID clientID, const char* avatarPath);
/* 112 */ VMXPLUGIN_EXPORT void vmxplugin_onMenuItemEvent(uint64 serverConnectionHandlerID, enum PluginMenuType type, int menuItemID, uint64 selectedItemID);
/* 113 */ VMXPLUGIN_EXPORT void vmxplugin_onHotkeyEvent(const char* keyword);
/* 114 */ VMXPLUGIN_EXPORT void vmxplugin_onHotkeyRecordedEvent(const char* keyword, const char* key);

#ifdef __cplusplus
}
#endif

#endif /* VMXPLUGIN_H */
