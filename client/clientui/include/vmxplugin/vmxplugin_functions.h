#ifndef VMXPLUGIN_FUNCTIONS_H
#define VMXPLUGIN_FUNCTIONS_H
/* The table of 209 functions a plug-in receives through
 * vmxplugin_setFunctionPointers: its only way into the client. The order is
 * fixed for good; compiled plug-ins reach every function by its slot. The
 * library functions keep their arguments, results and memory rules; texts
 * and arrays they hand out are released with freeMemory (slot 5). */

#include <vmxclient/vmxclient.h>

#include "vmxplugin_definitions.h"

#ifdef __cplusplus
extern "C" {
#endif

struct PluginFunctionTable {
    /*   0 */ unsigned int (*getClientLibVersion)(char** result);
    /*   1 */ unsigned int (*getClientLibVersionNumber)(uint64* result);
    /*   2 */ unsigned int (*spawnNewServerConnectionHandler)(unsigned int port, uint64* result);
    /*   3 */ unsigned int (*destroyServerConnectionHandler)(uint64 serverConnectionHandlerID);
    /*   4 */ unsigned int (*getErrorMessage)(unsigned int errorCode, char** error);
    /*   5 */ unsigned int (*freeMemory)(void* pointer);
    /*   6 */ unsigned int (*logMessage)(const char* logMessage, unsigned int severity, const char* channel, uint64 logID);
    /*   7 */ unsigned int (*getPlaybackDeviceList)(const char* modeID, char**** result);
    /*   8 */ unsigned int (*getPlaybackModeList)(char*** result);
    /*   9 */ unsigned int (*getCaptureDeviceList)(const char* modeID, char**** result);
    /*  10 */ unsigned int (*getCaptureModeList)(char*** result);
    /*  11 */ unsigned int (*getDefaultPlaybackDevice)(const char* modeID, char*** result);
    /*  12 */ unsigned int (*getDefaultPlayBackMode)(char** result);
    /*  13 */ unsigned int (*getDefaultCaptureDevice)(const char* modeID, char*** result);
    /*  14 */ unsigned int (*getDefaultCaptureMode)(char** result);
    /*  15 */ unsigned int (*openPlaybackDevice)(uint64 serverConnectionHandlerID, const char* modeID, const char* playbackDevice);
    /*  16 */ unsigned int (*openCaptureDevice)(uint64 serverConnectionHandlerID, const char* modeID, const char* captureDevice);
    /*  17 */ unsigned int (*getCurrentPlaybackDeviceName)(uint64 serverConnectionHandlerID, char** result, int* isDefault);
    /*  18 */ unsigned int (*getCurrentPlayBackMode)(uint64 serverConnectionHandlerID, char** result);
    /*  19 */ unsigned int (*getCurrentCaptureDeviceName)(uint64 serverConnectionHandlerID, char** result, int* isDefault);
    /*  20 */ unsigned int (*getCurrentCaptureMode)(uint64 serverConnectionHandlerID, char** result);
    /*  21 */ unsigned int (*initiateGracefulPlaybackShutdown)(uint64 serverConnectionHandlerID);
    /*  22 */ unsigned int (*closePlaybackDevice)(uint64 serverConnectionHandlerID);
    /*  23 */ unsigned int (*closeCaptureDevice)(uint64 serverConnectionHandlerID);
    /*  24 */ unsigned int (*activateCaptureDevice)(uint64 serverConnectionHandlerID);
    /*  25 */ unsigned int (*playWaveFileHandle)(uint64 serverConnectionHandlerID, const char* path, int loop, uint64* waveHandle);
    /*  26 */ unsigned int (*pauseWaveFileHandle)(uint64 serverConnectionHandlerID, uint64 waveHandle, int pause);
    /*  27 */ unsigned int (*closeWaveFileHandle)(uint64 serverConnectionHandlerID, uint64 waveHandle);
    /*  28 */ unsigned int (*playWaveFile)(uint64 serverConnectionHandlerID, const char* path);
    /*  29 */ unsigned int (*registerCustomDevice)(const char* deviceID, const char* deviceDisplayName, int capFrequency, int capChannels, int playFrequency, int playChannels);
    /*  30 */ unsigned int (*unregisterCustomDevice)(const char* deviceID);
    /*  31 */ unsigned int (*processCustomCaptureData)(const char* deviceID, const short* buffer, int samples);
    /*  32 */ unsigned int (*acquireCustomPlaybackData)(const char* deviceID, short* buffer, int samples);
    /*  33 */ unsigned int (*getPreProcessorInfoValueFloat)(uint64 serverConnectionHandlerID, const char* ident, float* result);
    /*  34 */ unsigned int (*getPreProcessorConfigValue)(uint64 serverConnectionHandlerID, const char* ident, char** result);
    /*  35 */ unsigned int (*setPreProcessorConfigValue)(uint64 serverConnectionHandlerID, const char* ident, const char* value);
    /*  36 */ unsigned int (*getEncodeConfigValue)(uint64 serverConnectionHandlerID, const char* ident, char** result);
    /*  37 */ unsigned int (*getPlaybackConfigValueAsFloat)(uint64 serverConnectionHandlerID, const char* ident, float* result);
    /*  38 */ unsigned int (*setPlaybackConfigValue)(uint64 serverConnectionHandlerID, const char* ident, const char* value);
    /*  39 */ unsigned int (*setClientVolumeModifier)(uint64 serverConnectionHandlerID, anyID clientID, float value);
    /*  40 */ unsigned int (*startVoiceRecording)(uint64 serverConnectionHandlerID);
    /*  41 */ unsigned int (*stopVoiceRecording)(uint64 serverConnectionHandlerID);
    /*  42 */ unsigned int (*set3DListenerAttributes)(uint64 serverConnectionHandlerID, const VmxVector* position, const VmxVector* forward, const VmxVector* up);
    /*  43 */ unsigned int (*set3DWaveAttributes)(uint64 serverConnectionHandlerID, uint64 waveHandle, const VmxVector* position);
    /*  44 */ unsigned int (*set3DSettings)(uint64 serverConnectionHandlerID, float distanceFactor, float rolloffScale);
    /*  45 */ unsigned int (*set3DClientAttributes)(uint64 serverConnectionHandlerID, anyID clientID, const VmxVector* position);
    /*  46 */ unsigned int (*startConnection)(uint64 serverConnectionHandlerID, const char* identity, const char* ip, unsigned int port, const char* nickname, const char** defaultChannelArray, const char* defaultChannelPassword, const char* serverPassword);
    /*  47 */ unsigned int (*stopConnection)(uint64 serverConnectionHandlerID, const char* quitMessage);
    /*  48 */ unsigned int (*requestClientMove)(uint64 serverConnectionHandlerID, anyID clientID, uint64 newChannelID, const char* password, const char* returnCode);
    /*  49 */ unsigned int (*requestClientVariables)(uint64 serverConnectionHandlerID, anyID clientID, const char* returnCode);
    /*  50 */ unsigned int (*requestClientKickFromChannel)(uint64 serverConnectionHandlerID, anyID clientID, const char* kickReason, const char* returnCode);
    /*  51 */ unsigned int (*requestClientKickFromServer)(uint64 serverConnectionHandlerID, anyID clientID, const char* kickReason, const char* returnCode);
    /*  52 */ unsigned int (*requestChannelDelete)(uint64 serverConnectionHandlerID, uint64 channelID, int force, const char* returnCode);
    /*  53 */ unsigned int (*requestChannelMove)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 newChannelParentID, uint64 newChannelOrder, const char* returnCode);
    /*  54 */ unsigned int (*requestSendPrivateTextMsg)(uint64 serverConnectionHandlerID, const char* message, anyID targetClientID, const char* returnCode);
    /*  55 */ unsigned int (*requestSendChannelTextMsg)(uint64 serverConnectionHandlerID, const char* message, uint64 targetChannelID, const char* returnCode);
    /*  56 */ unsigned int (*requestSendServerTextMsg)(uint64 serverConnectionHandlerID, const char* message, const char* returnCode);
    /*  57 */ unsigned int (*requestConnectionInfo)(uint64 serverConnectionHandlerID, anyID clientID, const char* returnCode);
    /*  58 */ unsigned int (*requestClientSetWhisperList)(uint64 serverConnectionHandlerID, anyID clientID, const uint64* targetChannelIDArray, const anyID* targetClientIDArray, const char* returnCode);
    /*  59 */ unsigned int (*requestChannelSubscribe)(uint64 serverConnectionHandlerID, const uint64* channelIDArray, const char* returnCode);
    /*  60 */ unsigned int (*requestChannelSubscribeAll)(uint64 serverConnectionHandlerID, const char* returnCode);
    /*  61 */ unsigned int (*requestChannelUnsubscribe)(uint64 serverConnectionHandlerID, const uint64* channelIDArray, const char* returnCode);
    /*  62 */ unsigned int (*requestChannelUnsubscribeAll)(uint64 serverConnectionHandlerID, const char* returnCode);
    /*  63 */ unsigned int (*requestChannelDescription)(uint64 serverConnectionHandlerID, uint64 channelID, const char* returnCode);
    /*  64 */ unsigned int (*requestMuteClients)(uint64 serverConnectionHandlerID, const anyID* clientIDArray, const char* returnCode);
    /*  65 */ unsigned int (*requestUnmuteClients)(uint64 serverConnectionHandlerID, const anyID* clientIDArray, const char* returnCode);
    /*  66 */ unsigned int (*requestClientPoke)(uint64 serverConnectionHandlerID, anyID clientID, const char* message, const char* returnCode);
    /*  67 */ unsigned int (*requestClientIDs)(uint64 serverConnectionHandlerID, const char* clientUniqueIdentifier, const char* returnCode);
    /*  68 */ unsigned int (*clientChatClosed)(uint64 serverConnectionHandlerID, const char* clientUniqueIdentifier, anyID clientID, const char* returnCode);
    /*  69 */ unsigned int (*clientChatComposing)(uint64 serverConnectionHandlerID, anyID clientID, const char* returnCode);
    /*  70 */ unsigned int (*requestServerTemporaryPasswordAdd)(uint64 serverConnectionHandlerID, const char* password, const char* description, uint64 duration, uint64 targetChannelID, const char* targetChannelPW, const char* returnCode);
    /*  71 */ unsigned int (*requestServerTemporaryPasswordDel)(uint64 serverConnectionHandlerID, const char* password, const char* returnCode);
    /*  72 */ unsigned int (*requestServerTemporaryPasswordList)(uint64 serverConnectionHandlerID, const char* returnCode);
    /*  73 */ unsigned int (*getClientID)(uint64 serverConnectionHandlerID, anyID* result);
    /*  74 */ unsigned int (*getClientSelfVariableAsInt)(uint64 serverConnectionHandlerID, uint64 flag, int* result);
    /*  75 */ unsigned int (*getClientSelfVariableAsString)(uint64 serverConnectionHandlerID, uint64 flag, char** result);
    /*  76 */ unsigned int (*setClientSelfVariableAsInt)(uint64 serverConnectionHandlerID, uint64 flag, int value);
    /*  77 */ unsigned int (*setClientSelfVariableAsString)(uint64 serverConnectionHandlerID, uint64 flag, const char* value);
    /*  78 */ unsigned int (*flushClientSelfUpdates)(uint64 serverConnectionHandlerID, const char* returnCode);
    /*  79 */ unsigned int (*getClientVariableAsInt)(uint64 serverConnectionHandlerID, anyID clientID, uint64 flag, int* result);
    /*  80 */ unsigned int (*getClientVariableAsUInt64)(uint64 serverConnectionHandlerID, anyID clientID, uint64 flag, uint64* result);
    /*  81 */ unsigned int (*getClientVariableAsString)(uint64 serverConnectionHandlerID, anyID clientID, uint64 flag, char** result);
    /*  82 */ unsigned int (*getClientList)(uint64 serverConnectionHandlerID, anyID** result);
    /*  83 */ unsigned int (*getChannelOfClient)(uint64 serverConnectionHandlerID, anyID clientID, uint64* result);
    /*  84 */ unsigned int (*getChannelVariableAsInt)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 flag, int* result);
    /*  85 */ unsigned int (*getChannelVariableAsUInt64)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 flag, uint64* result);
    /*  86 */ unsigned int (*getChannelVariableAsString)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 flag, char** result);
    /*  87 */ unsigned int (*getChannelIDFromChannelNames)(uint64 serverConnectionHandlerID, char** channelNameArray, uint64* result);
    /*  88 */ unsigned int (*setChannelVariableAsInt)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 flag, int value);
    /*  89 */ unsigned int (*setChannelVariableAsUInt64)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 flag, uint64 value);
    /*  90 */ unsigned int (*setChannelVariableAsString)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 flag, const char* value);
    /*  91 */ unsigned int (*flushChannelUpdates)(uint64 serverConnectionHandlerID, uint64 channelID, const char* returnCode);
    /*  92 */ unsigned int (*flushChannelCreation)(uint64 serverConnectionHandlerID, uint64 channelParentID, const char* returnCode);
    /*  93 */ unsigned int (*getChannelList)(uint64 serverConnectionHandlerID, uint64** result);
    /*  94 */ unsigned int (*getChannelClientList)(uint64 serverConnectionHandlerID, uint64 channelID, anyID** result);
    /*  95 */ unsigned int (*getParentChannelOfChannel)(uint64 serverConnectionHandlerID, uint64 channelID, uint64* result);
    /*  96 */ unsigned int (*getServerConnectionHandlerList)(uint64** result);
    /*  97 */ unsigned int (*getServerVariableAsInt)(uint64 serverConnectionHandlerID, uint64 flag, int* result);
    /*  98 */ unsigned int (*getServerVariableAsUInt64)(uint64 serverConnectionHandlerID, uint64 flag, uint64* result);
    /*  99 */ unsigned int (*getServerVariableAsString)(uint64 serverConnectionHandlerID, uint64 flag, char** result);
    /* 100 */ unsigned int (*requestServerVariables)(uint64 serverConnectionHandlerID);
    /* 101 */ unsigned int (*getConnectionStatus)(uint64 serverConnectionHandlerID, int* result);
    /* 102 */ unsigned int (*getConnectionVariableAsUInt64)(uint64 serverConnectionHandlerID, anyID clientID, uint64 flag, uint64* result);
    /* 103 */ unsigned int (*getConnectionVariableAsDouble)(uint64 serverConnectionHandlerID, anyID clientID, uint64 flag, double* result);
    /* 104 */ unsigned int (*getConnectionVariableAsString)(uint64 serverConnectionHandlerID, anyID clientID, uint64 flag, char** result);
    /* 105 */ unsigned int (*cleanUpConnectionInfo)(uint64 serverConnectionHandlerID, anyID clientID);
    /* 106 */ unsigned int (*requestClientDBIDfromUID)(uint64 serverConnectionHandlerID, const char* clientUniqueIdentifier, const char* returnCode);
    /* 107 */ unsigned int (*requestClientNamefromUID)(uint64 serverConnectionHandlerID, const char* clientUniqueIdentifier, const char* returnCode);
    /* 108 */ unsigned int (*requestClientNamefromDBID)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, const char* returnCode);
    /* 109 */ unsigned int (*requestClientEditDescription)(uint64 serverConnectionHandlerID, anyID clientID, const char* clientDescription, const char* returnCode);
    /* 110 */ unsigned int (*requestClientSetIsTalker)(uint64 serverConnectionHandlerID, anyID clientID, int isTalker, const char* returnCode);
    /* 111 */ unsigned int (*requestIsTalker)(uint64 serverConnectionHandlerID, int isTalkerRequest, const char* isTalkerRequestMessage, const char* returnCode);
    /* 112 */ unsigned int (*requestSendRawCommand)(uint64 serverConnectionHandlerID, const char* command, const char* returnCode);
    /* 113 */ unsigned int (*getTransferFileName)(anyID transferID, char** result);
    /* 114 */ unsigned int (*getTransferFilePath)(anyID transferID, char** result);
    /* 115 */ unsigned int (*getTransferFileSize)(anyID transferID, uint64* result);
    /* 116 */ unsigned int (*getTransferFileSizeDone)(anyID transferID, uint64* result);
    /* 117 */ unsigned int (*isTransferSender)(anyID transferID, int* result);
    /* 118 */ unsigned int (*getServerTransferID)(anyID transferID, anyID* result);
    /* 119 */ unsigned int (*getCurrentTransferSpeed)(anyID transferID, float* result);
    /* 120 */ unsigned int (*getAverageTransferSpeed)(anyID transferID, float* result);
    /* 121 */ unsigned int (*getTransferRunTime)(anyID transferID, uint64* result);
    /* 122 */ unsigned int (*sendFile)(uint64 serverConnectionHandlerID, uint64 channelID, const char* channelPW, const char* file, int overwrite, int resume, const char* sourceDirectory, anyID* result, const char* returnCode);
    /* 123 */ unsigned int (*requestFile)(uint64 serverConnectionHandlerID, uint64 channelID, const char* channelPW, const char* file, int overwrite, int resume, const char* destinationDirectory, anyID* result, const char* returnCode);
    /* 124 */ unsigned int (*haltTransfer)(uint64 serverConnectionHandlerID, anyID transferID, int deleteUnfinishedFile, const char* returnCode);
    /* 125 */ unsigned int (*requestFileList)(uint64 serverConnectionHandlerID, uint64 channelID, const char* channelPW, const char* path, const char* returnCode);
    /* 126 */ unsigned int (*requestFileInfo)(uint64 serverConnectionHandlerID, uint64 channelID, const char* channelPW, const char* file, const char* returnCode);
    /* 127 */ unsigned int (*requestDeleteFile)(uint64 serverConnectionHandlerID, uint64 channelID, const char* channelPW, const char** file, const char* returnCode);
    /* 128 */ unsigned int (*requestCreateDirectory)(uint64 serverConnectionHandlerID, uint64 channelID, const char* channelPW, const char* directoryPath, const char* returnCode);
    /* 129 */ unsigned int (*requestRenameFile)(uint64 serverConnectionHandlerID, uint64 fromChannelID, const char* channelPW, uint64 toChannelID, const char* toChannelPW, const char* oldFile, const char* newFile, const char* returnCode);
    /* 130 */ unsigned int (*requestMessageAdd)(uint64 serverConnectionHandlerID, const char* toClientUID, const char* subject, const char* message, const char* returnCode);
    /* 131 */ unsigned int (*requestMessageDel)(uint64 serverConnectionHandlerID, uint64 messageID, const char* returnCode);
    /* 132 */ unsigned int (*requestMessageGet)(uint64 serverConnectionHandlerID, uint64 messageID, const char* returnCode);
    /* 133 */ unsigned int (*requestMessageList)(uint64 serverConnectionHandlerID, const char* returnCode);
    /* 134 */ unsigned int (*requestMessageUpdateFlag)(uint64 serverConnectionHandlerID, uint64 messageID, int flag, const char* returnCode);
    /* 135 */ unsigned int (*verifyServerPassword)(uint64 serverConnectionHandlerID, const char* serverPassword, const char* returnCode);
    /* 136 */ unsigned int (*verifyChannelPassword)(uint64 serverConnectionHandlerID, uint64 channelID, const char* channelPassword, const char* returnCode);
    /* 137 */ unsigned int (*banClient)(uint64 serverConnectionHandlerID, anyID clientID, uint64 timeInSeconds, const char* banReason, const char* returnCode);
    /* 138 */ unsigned int (*banAdd)(uint64 serverConnectionHandlerID, const char* ipRegExp, const char* nameRegexp, const char* uniqueIdentity, uint64 timeInSeconds, const char* banReason, const char* returnCode);
    /* 139 */ unsigned int (*banClientDBID)(uint64 serverConnectionHandlerID, uint64 clientDBID, uint64 timeInSeconds, const char* banReason, const char* returnCode);
    /* 140 */ unsigned int (*banDel)(uint64 serverConnectionHandlerID, uint64 banID, const char* returnCode);
    /* 141 */ unsigned int (*banDelAll)(uint64 serverConnectionHandlerID, const char* returnCode);
    /* 142 */ unsigned int (*requestBanList)(uint64 serverConnectionHandlerID, const char* returnCode);
    /* 143 */ unsigned int (*requestComplainAdd)(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID, const char* complainReason, const char* returnCode);
    /* 144 */ unsigned int (*requestComplainDel)(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID, uint64 fromClientDatabaseID, const char* returnCode);
    /* 145 */ unsigned int (*requestComplainDelAll)(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID, const char* returnCode);
    /* 146 */ unsigned int (*requestComplainList)(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID, const char* returnCode);
    /* 147 */ unsigned int (*requestServerGroupList)(uint64 serverConnectionHandlerID, const char* returnCode);
    /* 148 */ unsigned int (*requestServerGroupAdd)(uint64 serverConnectionHandlerID, const char* groupName, int groupType, const char* returnCode);
    /* 149 */ unsigned int (*requestServerGroupDel)(uint64 serverConnectionHandlerID, uint64 serverGroupID, int force, const char* returnCode);
    /* 150 */ unsigned int (*requestServerGroupAddClient)(uint64 serverConnectionHandlerID, uint64 serverGroupID, uint64 clientDatabaseID, const char* returnCode);
    /* 151 */ unsigned int (*requestServerGroupDelClient)(uint64 serverConnectionHandlerID, uint64 serverGroupID, uint64 clientDatabaseID, const char* returnCode);
    /* 152 */ unsigned int (*requestServerGroupsByClientID)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, const char* returnCode);
    /* 153 */ unsigned int (*requestServerGroupAddPerm)(uint64 serverConnectionHandlerID, uint64 serverGroupID, int continueonerror, const unsigned int* permissionIDArray, const int* permissionValueArray, const int* permissionNegatedArray, const int* permissionSkipArray, int arraySize, const char* returnCode);
    /* 154 */ unsigned int (*requestServerGroupDelPerm)(uint64 serverConnectionHandlerID, uint64 serverGroupID, int continueOnError, const unsigned int* permissionIDArray, int arraySize, const char* returnCode);
    /* 155 */ unsigned int (*requestServerGroupPermList)(uint64 serverConnectionHandlerID, uint64 serverGroupID, const char* returnCode);
    /* 156 */ unsigned int (*requestServerGroupClientList)(uint64 serverConnectionHandlerID, uint64 serverGroupID, int withNames, const char* returnCode);
    /* 157 */ unsigned int (*requestChannelGroupList)(uint64 serverConnectionHandlerID, const char* returnCode);
    /* 158 */ unsigned int (*requestChannelGroupAdd)(uint64 serverConnectionHandlerID, const char* groupName, int groupType, const char* returnCode);
    /* 159 */ unsigned int (*requestChannelGroupDel)(uint64 serverConnectionHandlerID, uint64 channelGroupID, int force, const char* returnCode);
    /* 160 */ unsigned int (*requestChannelGroupAddPerm)(uint64 serverConnectionHandlerID, uint64 channelGroupID, int continueonerror, const unsigned int* permissionIDArray, const int* permissionValueArray, int arraySize, const char* returnCode);
    /* 161 */ unsigned int (*requestChannelGroupDelPerm)(uint64 serverConnectionHandlerID, uint64 channelGroupID, int continueOnError, const unsigned int* permissionIDArray, int arraySize, const char* returnCode);
    /* 162 */ unsigned int (*requestChannelGroupPermList)(uint64 serverConnectionHandlerID, uint64 channelGroupID, const char* returnCode);
    /* 163 */ unsigned int (*requestSetClientChannelGroup)(uint64 serverConnectionHandlerID, const uint64* channelGroupIDArray, const uint64* channelIDArray, const uint64* clientDatabaseIDArray, int arraySize, const char* returnCode);
    /* 164 */ unsigned int (*requestChannelAddPerm)(uint64 serverConnectionHandlerID, uint64 channelID, const unsigned int* permissionIDArray, const int* permissionValueArray, int arraySize, const char* returnCode);
    /* 165 */ unsigned int (*requestChannelDelPerm)(uint64 serverConnectionHandlerID, uint64 channelID, const unsigned int* permissionIDArray, int arraySize, const char* returnCode);
    /* 166 */ unsigned int (*requestChannelPermList)(uint64 serverConnectionHandlerID, uint64 channelID, const char* returnCode);
    /* 167 */ unsigned int (*requestClientAddPerm)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, const unsigned int* permissionIDArray, const int* permissionValueArray, const int* permissionSkipArray, int arraySize, const char* returnCode);
    /* 168 */ unsigned int (*requestClientDelPerm)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, const unsigned int* permissionIDArray, int arraySize, const char* returnCode);
    /* 169 */ unsigned int (*requestClientPermList)(uint64 serverConnectionHandlerID, uint64 clientDatabaseID, const char* returnCode);
    /* 170 */ unsigned int (*requestChannelClientAddPerm)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 clientDatabaseID, const unsigned int* permissionIDArray, const int* permissionValueArray, int arraySize, const char* returnCode);
    /* 171 */ unsigned int (*requestChannelClientDelPerm)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 clientDatabaseID, const unsigned int* permissionIDArray, int arraySize, const char* returnCode);
    /* 172 */ unsigned int (*requestChannelClientPermList)(uint64 serverConnectionHandlerID, uint64 channelID, uint64 clientDatabaseID, const char* returnCode);
    /* 173 */ unsigned int (*privilegeKeyUse)(uint64 serverConnectionHandlerID, const char* tokenKey, const char* returnCode);
    /* 174 */ unsigned int (*requestPermissionList)(uint64 serverConnectionHandlerID, const char* returnCode);
    /* 175 */ unsigned int (*requestPermissionOverview)(uint64 serverConnectionHandlerID, uint64 clientDBID, uint64 channelID, const char* returnCode);
    /* 176 */ unsigned int (*getClientVariableIDByName)(const char* variableName, uint64* result);
    /* 177 */ unsigned int (*getChannelVariableIDByName)(const char* variableName, uint64* result);
    /* 178 */ unsigned int (*getServerVariableIDByName)(const char* variableName, uint64* result);
    /* 179 */ void (*getAppPath)(char* path, size_t maxLen);
    /* 180 */ void (*getResourcesPath)(char* path, size_t maxLen);
    /* 181 */ void (*getConfigPath)(char* path, size_t maxLen);
    /* 182 */ void (*getPluginPath)(char* path, size_t maxLen);
    /* 183 */ uint64 (*getCurrentServerConnectionHandlerID)(void);
    /* 184 */ void (*printConsoleMessage)(uint64 serverConnectionHandlerID, const char* message, enum PluginMessageTarget messageTarget);
    /* 185 */ void (*printConsoleMessageToCurrentTab)(const char* message);
    /* 186 */ void (*urlsToBB)(const char* text, char* result, size_t maxLen);
    /* 187 */ void (*sendPluginCommand)(uint64 serverConnectionHandlerID, const char* pluginID, const char* command, int targetMode, const anyID* targetIDs, const char* returnCode);
    /* 188 */ void (*getDirectories)(const char* path, char* result, size_t maxLen);
    /* 189 */ unsigned int (*getServerConnectInfo)(uint64 scHandlerID, char* host, unsigned short* port, char* password, size_t maxLen);
    /* 190 */ unsigned int (*getChannelConnectInfo)(uint64 scHandlerID, uint64 channelID, char* path, char* password, size_t maxLen);
    /* 191 */ void (*createReturnCode)(const char* pluginID, char* returnCode, size_t maxLen);
    /* 192 */ unsigned int (*requestInfoUpdate)(uint64 scHandlerID, enum PluginItemType itemType, uint64 itemID);
    /* 193 */ uint64 (*getServerVersion)(uint64 scHandlerID);
    /* 194 */ unsigned int (*isReceivingWhisper)(uint64 scHandlerID, anyID clientID, int* isWhispering);
    /* 195 */ unsigned int (*isOnWhisperList)(uint64 scHandlerID, anyID clientID, int* isOnWhisperList);
    /* 196 */ unsigned int (*getAvatar)(uint64 scHandlerID, anyID clientID, char* result, size_t maxLen);
    /* 197 */ void (*setPluginMenuEnabled)(const char* pluginID, int menuID, int enabled);
    /* 198 */ void (*showHotkeySetup)(void);
    /* 199 */ void (*requestHotkeyInputDialog)(const char* pluginID, const char* keyword, void* qParentWindow);
    /* 200 */ unsigned int (*getHotkeyFromKeyword)(const char* pluginID, const char** keywords, char** hotkeys, size_t arrayLen, size_t hotkeyBufSize);
    /* 201 */ unsigned int (*getClientDisplayName)(uint64 scHandlerID, anyID clientID, char* result, size_t maxLen);
    /* 202 */ unsigned int (*getBookmarkList)(struct PluginBookmarkList** list);
    /* 203 */ unsigned int (*getProfileList)(enum PluginGuiProfile profile, int* defaultProfileIdx, char*** result);
    /* 204 */ unsigned int (*pluginConnect)(enum PluginConnectTab connectTab, const char* serverLabel, const char* serverAddress, const char* serverPassword, const char* nickname, const char* channel, const char* channelPassword, const char* captureProfile, const char* playbackProfile, const char* hotkeyProfile, const char* soundProfile, const char* userIdentity, const char* oneTimeKey, const char* phoneticName, uint64* scHandlerID);
    /* 205 */ unsigned int (*pluginConnectToBookmark)(enum PluginConnectTab connectTab, const char* bookmarkuuid, uint64* scHandlerID);
    /* 206 */ unsigned int (*pluginAddBookmark)(const char* parentFolderUuid, const char* serverLabel, const char* serverAddress, const char* serverPassword, const char* nickname, const char* channel, const char* channelPassword, const char* captureProfile, const char* playbackProfile, const char* hotkeyProfile, const char* soundProfile, const char* userIdentity, const char* oneTimeKey, const char* phoneticName);
    /* 207 */ unsigned int (*getPermissionIDByName)(uint64 serverConnectionHandlerID, const char* permissionName, unsigned int* result);
    /* 208 */ unsigned int (*getClientNeededPermission)(uint64 serverConnectionHandlerID, const char* permissionName, int* result);
};

#define VMXPLUGIN_FUNCTION_COUNT 209

#ifdef __cplusplus
}
#endif

#endif /* VMXPLUGIN_FUNCTIONS_H */
