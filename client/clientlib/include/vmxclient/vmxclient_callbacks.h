#ifndef VMXCLIENT_CALLBACKS_H
#define VMXCLIENT_CALLBACKS_H
/* The callback tables through which the client library reports its events.
 * The caller fills them at initialisation; the library copies them. A null
 * entry means the event is not wanted. The slot order is fixed and part of
 * the library's interface: entries are only ever appended in reserved slots.
 * Texts are zero-terminated UTF-8, owned by the library and valid only
 * during the call. */

#include <stdint.h>

#include "vmxclient_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 45 entries. Slots 33 to 43 are raised by the sound, logging and datagram
 * layers, not by a server connection. */
typedef struct EventCallbackTable {
    /* 0 */ void (*onConnectStatusChangeEvent)(uint64 serverConnectionHandlerID, int newStatus, unsigned int errorNumber);
    /* 1 */ void (*onServerProtocolVersionEvent)(uint64 serverConnectionHandlerID, int protocolVersion);
    /* 2 */ void (*onNewChannelEvent)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 channelParentID);
    /* 3 */ void (*onNewChannelCreatedEvent)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 channelParentID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
    /* 4 */ void (*onDelChannelEvent)(uint64 serverConnectionHandlerID, uint64 channelID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
    /* 5 */ void (*onChannelMoveEvent)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 newChannelParentID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
    /* 6 */ void (*onUpdateChannelEvent)(uint64 serverConnectionHandlerID, uint64 channelID);
    /* 7 */ void (*onUpdateChannelEditedEvent)(uint64 serverConnectionHandlerID, uint64 channelID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
    /* 8 */ void (*onUpdateClientEvent)(uint64 serverConnectionHandlerID, anyID clientID, anyID invokerID, const char* invokerName, const char* invokerUniqueIdentifier);
    /* 9 */ void (*onClientMoveEvent)(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, const char* moveMessage);
    /* 10 */ void (*onClientMoveSubscriptionEvent)(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility);
    /* 11 */ void (*onClientMoveTimeoutEvent)(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, const char* timeoutMessage);
    /* 12 */ void (*onClientMoveMovedEvent)(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID moverID, const char* moverName, const char* moverUniqueIdentifier, const char* moveMessage);
    /* 13 */ void (*onClientKickFromChannelEvent)(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier, const char* kickMessage);
    /* 14 */ void (*onClientKickFromServerEvent)(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier, const char* kickMessage);
    /* 15 */ void (*onClientIDsEvent)(uint64 serverConnectionHandlerID, const char* uniqueClientIdentifier, anyID clientID, const char* clientName);
    /* 16 */ void (*onClientIDsFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 17 */ void (*onServerEditedEvent)(uint64 serverConnectionHandlerID, anyID editerID, const char* editerName, const char* editerUniqueIdentifier);
    /* 18 */ void (*onServerUpdatedEvent)(uint64 serverConnectionHandlerID);
    /* 19 */ void (*onServerErrorEvent)(uint64 serverConnectionHandlerID, const char* errorMessage, unsigned int error, const char* returnCode, const char* extraMessage);
    /* 20 */ void (*onServerStopEvent)(uint64 serverConnectionHandlerID, const char* shutdownMessage);
    /* 21 */ void (*onTextMessageEvent)(uint64 serverConnectionHandlerID, anyID targetMode, anyID toID, anyID fromID, const char* fromName, const char* fromUniqueIdentifier, const char* message);
    /* 22 */ void (*onTalkStatusChangeEvent)(uint64 serverConnectionHandlerID, int status, int isReceivedWhisper, anyID clientID);
    /* 23 */ void (*onIgnoredWhisperEvent)(uint64 serverConnectionHandlerID, anyID clientID);
    /* 24 */ void (*onConnectionInfoEvent)(uint64 serverConnectionHandlerID, anyID clientID);
    /* 25 */ void (*onServerConnectionInfoEvent)(uint64 serverConnectionHandlerID);
    /* 26 */ void (*onChannelSubscribeEvent)(uint64 serverConnectionHandlerID, uint64 channelID);
    /* 27 */ void (*onChannelSubscribeFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 28 */ void (*onChannelUnsubscribeEvent)(uint64 serverConnectionHandlerID, uint64 channelID);
    /* 29 */ void (*onChannelUnsubscribeFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 30 */ void (*onChannelDescriptionUpdateEvent)(uint64 serverConnectionHandlerID, uint64 channelID);
    /* 31 */ void (*onChannelPasswordChangedEvent)(uint64 serverConnectionHandlerID, uint64 channelID);
    /* 32 */ void (*onPlaybackShutdownCompleteEvent)(uint64 serverConnectionHandlerID);
    /* 33 */ void (*onSoundDeviceListChangedEvent)(const char* modeID, int playOrCap);
    /* 34 */ void (*onEditPlaybackVoiceDataEvent)(uint64 serverConnectionHandlerID, anyID clientID, short* samples, int sampleCount, int channels);
    /* 35 */ void (*onEditPostProcessVoiceDataEvent)(uint64 serverConnectionHandlerID, anyID clientID, short* samples, int sampleCount, int channels, const unsigned int* channelSpeakerArray, unsigned int* channelFillMask);
    /* 36 */ void (*onEditMixedPlaybackVoiceDataEvent)(uint64 serverConnectionHandlerID, short* samples, int sampleCount, int channels, const unsigned int* channelSpeakerArray, unsigned int* channelFillMask);
    /* 37 */ void (*onEditCapturedVoiceDataEvent)(uint64 serverConnectionHandlerID, short* samples, int sampleCount, int channels, int* edited);
    /* 38 */ void (*onCustom3dRolloffCalculationClientEvent)(uint64 serverConnectionHandlerID, anyID clientID, float distance, float* volume);
    /* 39 */ void (*onCustom3dRolloffCalculationWaveEvent)(uint64 serverConnectionHandlerID, uint64 waveHandle, float distance, float* volume);
    /* 40 */ void (*onUserLoggingMessageEvent)(const char* logMessage, int logLevel, const char* logChannel, uint64 logID, const char* logTime, const char* completeLogString);
    /* 41 */ void (*onOutgoingPacketTransform)(uint8_t** data, uint32_t* length);
    /* 42 */ void (*onIncomingPacketTransform)(uint8_t** data, uint32_t* length);
    /* 43 */ void (*reserved43)(void);
    /* 44 */ void (*onPasswordTransform)(uint64 serverConnectionHandlerID, const char* plaintext, char* encryptedText, int encryptedTextByteSize);
} EventCallbackTable;

/* 60 entries. */
typedef struct ExtraEventCallbackTable {
    /* 0 */ void (*onClientBanFromServerEvent)(uint64 serverConnectionHandlerID, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const char* kickerName, const char* kickerUniqueIdentifier, uint64 time, const char* kickMessage);
    /* 1 */ void (*onClientPokeEvent)(uint64 serverConnectionHandlerID, anyID fromClientID, const char* pokerName, const char* pokerUniqueIdentity, const char* message);
    /* 2 */ void (*onClientSelfVariableUpdateEvent)(uint64 serverConnectionHandlerID, int flag, const char* oldValue, const char* newValue);
    /* 3 */ void (*onFileListEvent)(uint64 serverConnectionHandlerID, uint64 channelID, const char* path, const char* name, uint64 size, uint64 datetime, int type, uint64 incompletesize, const char* returnCode);
    /* 4 */ void (*onFileListFinishedEvent)(uint64 serverConnectionHandlerID, uint64 channelID, const char* path);
    /* 5 */ void (*onFileInfoEvent)(uint64 serverConnectionHandlerID, uint64 channelID, const char* name, uint64 size, uint64 datetime);
    /* 6 */ void (*onServerGroupListEvent)(uint64 serverConnectionHandlerID, uint64 serverGroupID, const char* name, int type, int iconID, int saveDB, int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower);
    /* 7 */ void (*onServerGroupListFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 8 */ void (*onServerGroupByClientIDEvent)(uint64 serverConnectionHandlerID, const char* name, uint64 serverGroupList, uint64 clientDatabaseID);
    /* 9 */ void (*onServerGroupPermListEvent)(uint64 serverConnectionHandlerID, uint64 serverGroupID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    /* 10 */ void (*onServerGroupPermListFinishedEvent)(uint64 serverConnectionHandlerID, uint64 serverGroupID);
    /* 11 */ void (*onServerGroupClientListEvent)(uint64 serverConnectionHandlerID, uint64 serverGroupID, uint64 clientDatabaseID, const char* clientNameIdentifier, const char* clientUniqueID);
    /* 12 */ void (*onChannelGroupListEvent)(uint64 serverConnectionHandlerID, uint64 channelGroupID, const char* name, int type, int iconID, int saveDB, int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower);
    /* 13 */ void (*onChannelGroupListFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 14 */ void (*onChannelGroupClientListEvent)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 clientDatabaseID, uint64 channelGroupID);
    /* 15 */ void (*onChannelGroupClientListFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 16 */ void (*onChannelGroupPermListEvent)(uint64 serverConnectionHandlerID, uint64 channelGroupID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    /* 17 */ void (*onChannelGroupPermListFinishedEvent)(uint64 serverConnectionHandlerID, uint64 channelGroupID);
    /* 18 */ void (*onChannelPermListEvent)(uint64 serverConnectionHandlerID, uint64 channelID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    /* 19 */ void (*onChannelPermListFinishedEvent)(uint64 serverConnectionHandlerID, uint64 channelID);
    /* 20 */ void (*onClientPermListEvent)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    /* 21 */ void (*onClientPermListFinishedEvent)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID);
    /* 22 */ void (*onChannelClientPermListEvent)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 clientDatabaseID, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    /* 23 */ void (*onChannelClientPermListFinishedEvent)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 clientDatabaseID);
    /* 24 */ void (*onClientChannelGroupChangedEvent)(uint64 serverConnectionHandlerID, uint64 channelGroupID, uint64 channelID, anyID clientID, anyID invokerClientID, const char* invokerName, const char* invokerUniqueIdentity);
    /* 25 */ void (*onServerPermissionErrorEvent)(uint64 serverConnectionHandlerID, const char* errorMessage, unsigned int error, const char* returnCode, unsigned int failedPermissionID);
    /* 26 */ void (*onPermissionListGroupEndIDEvent)(uint64 serverConnectionHandlerID, unsigned int groupEndID);
    /* 27 */ void (*onPermissionListEvent)(uint64 serverConnectionHandlerID, unsigned int permissionID, const char* permissionName, const char* permissionDescription);
    /* 28 */ void (*onPermissionListFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 29 */ void (*onPermissionOverviewEvent)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, uint64 channelID, int overviewType, uint64 overviewID1, uint64 overviewID2, unsigned int permissionID, int permissionValue, int permissionNegated, int permissionSkip, const char* returnCode);
    /* 30 */ void (*onPermissionOverviewFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 31 */ void (*onServerGroupClientAddedEvent)(uint64 serverConnectionHandlerID, anyID clientID, const char* clientName, const char* clientUniqueIdentity, uint64 serverGroupID, anyID invokerClientID, const char* invokerName, const char* invokerUniqueIdentity);
    /* 32 */ void (*onServerGroupClientDeletedEvent)(uint64 serverConnectionHandlerID, anyID clientID, const char* clientName, const char* clientUniqueIdentity, uint64 serverGroupID, anyID invokerClientID, const char* invokerName, const char* invokerUniqueIdentity);
    /* 33 */ void (*onClientNeededPermissionsEvent)(uint64 serverConnectionHandlerID, unsigned int permissionID, int permissionValue);
    /* 34 */ void (*onClientNeededPermissionsFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 35 */ void (*onFileTransferStatusEvent)(anyID transferID, unsigned int status, const char* statusMessage, uint64 remotefileSize, uint64 serverConnectionHandlerID);
    /* 36 */ void (*onClientChatClosedEvent)(uint64 serverConnectionHandlerID, anyID clientID, const char* clientUniqueIdentity);
    /* 37 */ void (*onClientChatComposingEvent)(uint64 serverConnectionHandlerID, anyID clientID, const char* clientUniqueIdentity);
    /* 38 */ void (*onServerLogEvent)(uint64 serverConnectionHandlerID, const char* logMsg);
    /* 39 */ void (*onServerLogFinishedEvent)(uint64 serverConnectionHandlerID, uint64 lastPos, uint64 fileSize);
    /* 40 */ void (*onMessageListEvent)(uint64 serverConnectionHandlerID, uint64 messageID, const char* fromClientUniqueIdentity, const char* subject, uint64 timestamp, int flagRead);
    /* 41 */ void (*onMessageGetEvent)(uint64 serverConnectionHandlerID, uint64 messageID, const char* fromClientUniqueIdentity, const char* subject, const char* message, uint64 timestamp);
    /* 42 */ void (*onClientDBIDfromUIDEvent)(uint64 serverConnectionHandlerID, const char* uniqueClientIdentifier, uint64 clientDatabaseID);
    /* 43 */ void (*onClientNamefromUIDEvent)(uint64 serverConnectionHandlerID, const char* uniqueClientIdentifier, uint64 clientDatabaseID, const char* clientNickName);
    /* 44 */ void (*onClientNamefromDBIDEvent)(uint64 serverConnectionHandlerID, const char* uniqueClientIdentifier, uint64 clientDatabaseID, const char* clientNickName);
    /* 45 */ void (*onClientUIDfromClientIDEvent)(uint64 serverConnectionHandlerID, anyID clientID, const char* uniqueClientIdentifier, const char* clientNickName);
    /* 46 */ void (*onComplainListEvent)(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID, const char* targetClientNickName, uint64 fromClientDatabaseID, const char* fromClientNickName, const char* complainReason, uint64 timestamp);
    /* 47 */ void (*onBanListEvent)(uint64 serverConnectionHandlerID, uint64 banid, const char* ip, const char* name, const char* uid, uint64 creationTime, uint64 durationTime, const char* invokerName, uint64 invokercldbid, const char* invokeruid, const char* reason, int numberOfEnforcements, const char* lastNickName);
    /* 48 */ void (*onClientServerQueryLoginPasswordEvent)(uint64 serverConnectionHandlerID, const char* loginPassword);
    /* 49 */ void (*onPluginCommandEvent)(uint64 serverConnectionHandlerID, const char* pluginName, const char* pluginCommand);
    /* 50 */ void (*onPrivilegeKeyAddEvent)(uint64 serverConnectionHandlerID, const char* privilegeKey);
    /* 51 */ void (*onPrivilegeKeyListEvent)(uint64 serverConnectionHandlerID, const char* privilegeKey, int privilegeKeyType, uint64 privilegeKeyID, uint64 privilegeKeyID2, uint64 privilegeKeyCreated, const char* privilegeKeyDescription);
    /* 52 */ void (*onPrivilegeKeyListFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 53 */ void (*onClientDatabaseListEvent)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, const char* clientUniqueID, const char* clientNickName, uint64 clientCreated, uint64 clientLastConnected, uint64 clientTotalConnections, const char* clientDescription, const char* clientLastIP);
    /* 54 */ void (*onClientDatabaseListFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 55 */ void (*onClientFindDBEvent)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, const char* clientUniqueID, const char* clientNickName, uint64 clientLastConnected, uint64 clientTotalConnections, const char* clientLastIP);
    /* 56 */ void (*onClientFindDBFinishedEvent)(uint64 serverConnectionHandlerID);
    /* 57 */ void (*onIncomingClientQueryEvent)(uint64 serverConnectionHandlerID, const char* commandText);
    /* 58 */ void (*onClientDebugPacketEvent)(uint64 serverConnectionHandlerID, int isSending, const char* commandText);
    /* 59 */ void (*onServerTemporaryPasswordListEvent)(uint64 serverConnectionHandlerID, const char* clientNickname, const char* uniqueClientIdentifier, const char* description, const char* password, uint64 timestampStart, uint64 timestampEnd, uint64 targetChannelID, const char* targetChannelPW);
} ExtraEventCallbackTable;

/* 1 entry, registered after initialisation. */
typedef struct PrivateChannelCallbackTable {
    /* 0 */ void (*onPrivateChannelCreatedEvent)(uint64 serverConnectionHandlerID, uint64 channelID, const char* tempPassword, anyID invokerClientID, const char* invokerName, const char* invokerUniqueIdentity);
} PrivateChannelCallbackTable;

#ifdef __cplusplus
}
#endif

#endif /* VMXCLIENT_CALLBACKS_H */
