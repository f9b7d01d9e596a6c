// The plug-in host with real plug-in files: file names, load outcomes,
// order and results of the walks, keywords, return codes, menus, hotkeys,
// the host functions' argument rules and the function table.

#include <QProcess>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cstddef>
#include <functional>
#include <thread>

#include "pluginsupport.h"
#include "pluginsupport_functiontable.h"
#include "pluginsupport_hostfunctions.h"
#include "pluginsupporttesting.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clientencryption.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"

using pstest::journalOf;

namespace {

// One expected entry of the function table. The offset comes from the struct's declaration and the
// target from the function's address, so a member that moved and a member filled with the wrong
// function are both noticed. The member name serves as the failure message.
struct SlotRow {
    int slot;
    const char* member;
    size_t offset;
    const void* target;
};

// Slot order of the function table, member by member.
const SlotRow kSlots[] = {
    {0, "getClientLibVersion", offsetof(PluginFunctionTable, getClientLibVersion), reinterpret_cast<const void*>(&vmxclient_getClientLibVersion)},
    {1, "getClientLibVersionNumber", offsetof(PluginFunctionTable, getClientLibVersionNumber), reinterpret_cast<const void*>(&vmxclient_getClientLibVersionNumber)},
    {2, "spawnNewServerConnectionHandler", offsetof(PluginFunctionTable, spawnNewServerConnectionHandler), reinterpret_cast<const void*>(&vmxclient_spawnNewServerConnectionHandler)},
    {3, "destroyServerConnectionHandler", offsetof(PluginFunctionTable, destroyServerConnectionHandler), reinterpret_cast<const void*>(&vmxclient_destroyServerConnectionHandler)},
    {4, "getErrorMessage", offsetof(PluginFunctionTable, getErrorMessage), reinterpret_cast<const void*>(&vmxclient_getErrorMessage)},
    {5, "freeMemory", offsetof(PluginFunctionTable, freeMemory), reinterpret_cast<const void*>(&vmxclient_freeMemory)},
    {6, "logMessage", offsetof(PluginFunctionTable, logMessage), reinterpret_cast<const void*>(&vmxclient_logMessage)},
    {7, "getPlaybackDeviceList", offsetof(PluginFunctionTable, getPlaybackDeviceList), reinterpret_cast<const void*>(&vmxclient_getPlaybackDeviceList)},
    {8, "getPlaybackModeList", offsetof(PluginFunctionTable, getPlaybackModeList), reinterpret_cast<const void*>(&vmxclient_getPlaybackModeList)},
    {9, "getCaptureDeviceList", offsetof(PluginFunctionTable, getCaptureDeviceList), reinterpret_cast<const void*>(&vmxclient_getCaptureDeviceList)},
    {10, "getCaptureModeList", offsetof(PluginFunctionTable, getCaptureModeList), reinterpret_cast<const void*>(&vmxclient_getCaptureModeList)},
    {11, "getDefaultPlaybackDevice", offsetof(PluginFunctionTable, getDefaultPlaybackDevice), reinterpret_cast<const void*>(&vmxclient_getDefaultPlaybackDevice)},
    {12, "getDefaultPlayBackMode", offsetof(PluginFunctionTable, getDefaultPlayBackMode), reinterpret_cast<const void*>(&vmxclient_getDefaultPlayBackMode)},
    {13, "getDefaultCaptureDevice", offsetof(PluginFunctionTable, getDefaultCaptureDevice), reinterpret_cast<const void*>(&vmxclient_getDefaultCaptureDevice)},
    {14, "getDefaultCaptureMode", offsetof(PluginFunctionTable, getDefaultCaptureMode), reinterpret_cast<const void*>(&vmxclient_getDefaultCaptureMode)},
    {15, "openPlaybackDevice", offsetof(PluginFunctionTable, openPlaybackDevice), reinterpret_cast<const void*>(&vmxclient_openPlaybackDevice)},
    {16, "openCaptureDevice", offsetof(PluginFunctionTable, openCaptureDevice), reinterpret_cast<const void*>(&vmxclient_openCaptureDevice)},
    {17, "getCurrentPlaybackDeviceName", offsetof(PluginFunctionTable, getCurrentPlaybackDeviceName), reinterpret_cast<const void*>(&vmxclient_getCurrentPlaybackDeviceName)},
    {18, "getCurrentPlayBackMode", offsetof(PluginFunctionTable, getCurrentPlayBackMode), reinterpret_cast<const void*>(&vmxclient_getCurrentPlayBackMode)},
    {19, "getCurrentCaptureDeviceName", offsetof(PluginFunctionTable, getCurrentCaptureDeviceName), reinterpret_cast<const void*>(&vmxclient_getCurrentCaptureDeviceName)},
    {20, "getCurrentCaptureMode", offsetof(PluginFunctionTable, getCurrentCaptureMode), reinterpret_cast<const void*>(&vmxclient_getCurrentCaptureMode)},
    {21, "initiateGracefulPlaybackShutdown", offsetof(PluginFunctionTable, initiateGracefulPlaybackShutdown), reinterpret_cast<const void*>(&vmxclient_initiateGracefulPlaybackShutdown)},
    {22, "closePlaybackDevice", offsetof(PluginFunctionTable, closePlaybackDevice), reinterpret_cast<const void*>(&vmxclient_closePlaybackDevice)},
    {23, "closeCaptureDevice", offsetof(PluginFunctionTable, closeCaptureDevice), reinterpret_cast<const void*>(&vmxclient_closeCaptureDevice)},
    {24, "activateCaptureDevice", offsetof(PluginFunctionTable, activateCaptureDevice), reinterpret_cast<const void*>(&vmxclient_activateCaptureDevice)},
    {25, "playWaveFileHandle", offsetof(PluginFunctionTable, playWaveFileHandle), reinterpret_cast<const void*>(&vmxclient_playWaveFileHandle)},
    {26, "pauseWaveFileHandle", offsetof(PluginFunctionTable, pauseWaveFileHandle), reinterpret_cast<const void*>(&vmxclient_pauseWaveFileHandle)},
    {27, "closeWaveFileHandle", offsetof(PluginFunctionTable, closeWaveFileHandle), reinterpret_cast<const void*>(&vmxclient_closeWaveFileHandle)},
    {28, "playWaveFile", offsetof(PluginFunctionTable, playWaveFile), reinterpret_cast<const void*>(&vmxclient_playWaveFile)},
    {29, "registerCustomDevice", offsetof(PluginFunctionTable, registerCustomDevice), reinterpret_cast<const void*>(&vmxclient_registerCustomDevice)},
    {30, "unregisterCustomDevice", offsetof(PluginFunctionTable, unregisterCustomDevice), reinterpret_cast<const void*>(&vmxclient_unregisterCustomDevice)},
    {31, "processCustomCaptureData", offsetof(PluginFunctionTable, processCustomCaptureData), reinterpret_cast<const void*>(&vmxclient_processCustomCaptureData)},
    {32, "acquireCustomPlaybackData", offsetof(PluginFunctionTable, acquireCustomPlaybackData), reinterpret_cast<const void*>(&vmxclient_acquireCustomPlaybackData)},
    {33, "getPreProcessorInfoValueFloat", offsetof(PluginFunctionTable, getPreProcessorInfoValueFloat), reinterpret_cast<const void*>(&vmxclient_getPreProcessorInfoValueFloat)},
    {34, "getPreProcessorConfigValue", offsetof(PluginFunctionTable, getPreProcessorConfigValue), reinterpret_cast<const void*>(&vmxclient_getPreProcessorConfigValue)},
    {35, "setPreProcessorConfigValue", offsetof(PluginFunctionTable, setPreProcessorConfigValue), reinterpret_cast<const void*>(&vmxclient_setPreProcessorConfigValue)},
    {36, "getEncodeConfigValue", offsetof(PluginFunctionTable, getEncodeConfigValue), reinterpret_cast<const void*>(&vmxclient_getEncodeConfigValue)},
    {37, "getPlaybackConfigValueAsFloat", offsetof(PluginFunctionTable, getPlaybackConfigValueAsFloat), reinterpret_cast<const void*>(&vmxclient_getPlaybackConfigValueAsFloat)},
    {38, "setPlaybackConfigValue", offsetof(PluginFunctionTable, setPlaybackConfigValue), reinterpret_cast<const void*>(&vmxclient_setPlaybackConfigValue)},
    {39, "setClientVolumeModifier", offsetof(PluginFunctionTable, setClientVolumeModifier), reinterpret_cast<const void*>(&pluginhost::setClientVolumeModifier)},
    {40, "startVoiceRecording", offsetof(PluginFunctionTable, startVoiceRecording), reinterpret_cast<const void*>(&vmxclient_startVoiceRecording)},
    {41, "stopVoiceRecording", offsetof(PluginFunctionTable, stopVoiceRecording), reinterpret_cast<const void*>(&vmxclient_stopVoiceRecording)},
    {42, "set3DListenerAttributes", offsetof(PluginFunctionTable, set3DListenerAttributes), reinterpret_cast<const void*>(&vmxclient_set3DListenerAttributes)},
    {43, "set3DWaveAttributes", offsetof(PluginFunctionTable, set3DWaveAttributes), reinterpret_cast<const void*>(&vmxclient_set3DWaveAttributes)},
    {44, "set3DSettings", offsetof(PluginFunctionTable, set3DSettings), reinterpret_cast<const void*>(&vmxclient_set3DSettings)},
    {45, "set3DClientAttributes", offsetof(PluginFunctionTable, set3DClientAttributes), reinterpret_cast<const void*>(&vmxclient_set3DClientAttributes)},
    {46, "startConnection", offsetof(PluginFunctionTable, startConnection), reinterpret_cast<const void*>(&vmxclient_startConnectionPlugin)},
    {47, "stopConnection", offsetof(PluginFunctionTable, stopConnection), reinterpret_cast<const void*>(&vmxclient_stopConnection)},
    {48, "requestClientMove", offsetof(PluginFunctionTable, requestClientMove), reinterpret_cast<const void*>(&vmxclient_requestClientMove)},
    {49, "requestClientVariables", offsetof(PluginFunctionTable, requestClientVariables), reinterpret_cast<const void*>(&vmxclient_requestClientVariables)},
    {50, "requestClientKickFromChannel", offsetof(PluginFunctionTable, requestClientKickFromChannel), reinterpret_cast<const void*>(&vmxclient_requestClientKickFromChannel)},
    {51, "requestClientKickFromServer", offsetof(PluginFunctionTable, requestClientKickFromServer), reinterpret_cast<const void*>(&vmxclient_requestClientKickFromServer)},
    {52, "requestChannelDelete", offsetof(PluginFunctionTable, requestChannelDelete), reinterpret_cast<const void*>(&vmxclient_requestChannelDelete)},
    {53, "requestChannelMove", offsetof(PluginFunctionTable, requestChannelMove), reinterpret_cast<const void*>(&vmxclient_requestChannelMove)},
    {54, "requestSendPrivateTextMsg", offsetof(PluginFunctionTable, requestSendPrivateTextMsg), reinterpret_cast<const void*>(&vmxclient_requestSendPrivateTextMsg)},
    {55, "requestSendChannelTextMsg", offsetof(PluginFunctionTable, requestSendChannelTextMsg), reinterpret_cast<const void*>(&vmxclient_requestSendChannelTextMsg)},
    {56, "requestSendServerTextMsg", offsetof(PluginFunctionTable, requestSendServerTextMsg), reinterpret_cast<const void*>(&vmxclient_requestSendServerTextMsg)},
    {57, "requestConnectionInfo", offsetof(PluginFunctionTable, requestConnectionInfo), reinterpret_cast<const void*>(&vmxclient_requestConnectionInfo)},
    {58, "requestClientSetWhisperList", offsetof(PluginFunctionTable, requestClientSetWhisperList), reinterpret_cast<const void*>(&vmxclient_requestClientSetWhisperList)},
    {59, "requestChannelSubscribe", offsetof(PluginFunctionTable, requestChannelSubscribe), reinterpret_cast<const void*>(&pluginhost::requestChannelSubscribe)},
    {60, "requestChannelSubscribeAll", offsetof(PluginFunctionTable, requestChannelSubscribeAll), reinterpret_cast<const void*>(&pluginhost::requestChannelSubscribeAll)},
    {61, "requestChannelUnsubscribe", offsetof(PluginFunctionTable, requestChannelUnsubscribe), reinterpret_cast<const void*>(&pluginhost::requestChannelUnsubscribe)},
    {62, "requestChannelUnsubscribeAll", offsetof(PluginFunctionTable, requestChannelUnsubscribeAll), reinterpret_cast<const void*>(&pluginhost::requestChannelUnsubscribeAll)},
    {63, "requestChannelDescription", offsetof(PluginFunctionTable, requestChannelDescription), reinterpret_cast<const void*>(&vmxclient_requestChannelDescription)},
    {64, "requestMuteClients", offsetof(PluginFunctionTable, requestMuteClients), reinterpret_cast<const void*>(&pluginhost::requestMuteClients)},
    {65, "requestUnmuteClients", offsetof(PluginFunctionTable, requestUnmuteClients), reinterpret_cast<const void*>(&pluginhost::requestUnmuteClients)},
    {66, "requestClientPoke", offsetof(PluginFunctionTable, requestClientPoke), reinterpret_cast<const void*>(&vmxclient_requestClientPoke)},
    {67, "requestClientIDs", offsetof(PluginFunctionTable, requestClientIDs), reinterpret_cast<const void*>(&vmxclient_requestClientIDs)},
    {68, "clientChatClosed", offsetof(PluginFunctionTable, clientChatClosed), reinterpret_cast<const void*>(&vmxclient_clientChatClosed)},
    {69, "clientChatComposing", offsetof(PluginFunctionTable, clientChatComposing), reinterpret_cast<const void*>(&vmxclient_clientChatComposing)},
    {70, "requestServerTemporaryPasswordAdd", offsetof(PluginFunctionTable, requestServerTemporaryPasswordAdd), reinterpret_cast<const void*>(&vmxclient_requestServerTemporaryPasswordAdd)},
    {71, "requestServerTemporaryPasswordDel", offsetof(PluginFunctionTable, requestServerTemporaryPasswordDel), reinterpret_cast<const void*>(&vmxclient_requestServerTemporaryPasswordDel)},
    {72, "requestServerTemporaryPasswordList", offsetof(PluginFunctionTable, requestServerTemporaryPasswordList), reinterpret_cast<const void*>(&vmxclient_requestServerTemporaryPasswordList)},
    {73, "getClientID", offsetof(PluginFunctionTable, getClientID), reinterpret_cast<const void*>(&vmxclient_getClientID)},
    {74, "getClientSelfVariableAsInt", offsetof(PluginFunctionTable, getClientSelfVariableAsInt), reinterpret_cast<const void*>(&vmxclient_getClientSelfVariableAsInt)},
    {75, "getClientSelfVariableAsString", offsetof(PluginFunctionTable, getClientSelfVariableAsString), reinterpret_cast<const void*>(&vmxclient_getClientSelfVariableAsString)},
    {76, "setClientSelfVariableAsInt", offsetof(PluginFunctionTable, setClientSelfVariableAsInt), reinterpret_cast<const void*>(&vmxclient_setClientSelfVariableAsInt)},
    {77, "setClientSelfVariableAsString", offsetof(PluginFunctionTable, setClientSelfVariableAsString), reinterpret_cast<const void*>(&vmxclient_setClientSelfVariableAsString)},
    {78, "flushClientSelfUpdates", offsetof(PluginFunctionTable, flushClientSelfUpdates), reinterpret_cast<const void*>(&vmxclient_flushClientSelfUpdates)},
    {79, "getClientVariableAsInt", offsetof(PluginFunctionTable, getClientVariableAsInt), reinterpret_cast<const void*>(&vmxclient_getClientVariableAsInt)},
    {80, "getClientVariableAsUInt64", offsetof(PluginFunctionTable, getClientVariableAsUInt64), reinterpret_cast<const void*>(&vmxclient_getClientVariableAsUInt64)},
    {81, "getClientVariableAsString", offsetof(PluginFunctionTable, getClientVariableAsString), reinterpret_cast<const void*>(&vmxclient_getClientVariableAsString)},
    {82, "getClientList", offsetof(PluginFunctionTable, getClientList), reinterpret_cast<const void*>(&vmxclient_getClientList)},
    {83, "getChannelOfClient", offsetof(PluginFunctionTable, getChannelOfClient), reinterpret_cast<const void*>(&vmxclient_getChannelOfClient)},
    {84, "getChannelVariableAsInt", offsetof(PluginFunctionTable, getChannelVariableAsInt), reinterpret_cast<const void*>(&vmxclient_getChannelVariableAsInt)},
    {85, "getChannelVariableAsUInt64", offsetof(PluginFunctionTable, getChannelVariableAsUInt64), reinterpret_cast<const void*>(&vmxclient_getChannelVariableAsUInt64)},
    {86, "getChannelVariableAsString", offsetof(PluginFunctionTable, getChannelVariableAsString), reinterpret_cast<const void*>(&vmxclient_getChannelVariableAsString)},
    {87, "getChannelIDFromChannelNames", offsetof(PluginFunctionTable, getChannelIDFromChannelNames), reinterpret_cast<const void*>(&vmxclient_getChannelIDFromChannelNames)},
    {88, "setChannelVariableAsInt", offsetof(PluginFunctionTable, setChannelVariableAsInt), reinterpret_cast<const void*>(&vmxclient_setChannelVariableAsInt)},
    {89, "setChannelVariableAsUInt64", offsetof(PluginFunctionTable, setChannelVariableAsUInt64), reinterpret_cast<const void*>(&vmxclient_setChannelVariableAsUInt64)},
    {90, "setChannelVariableAsString", offsetof(PluginFunctionTable, setChannelVariableAsString), reinterpret_cast<const void*>(&vmxclient_setChannelVariableAsString)},
    {91, "flushChannelUpdates", offsetof(PluginFunctionTable, flushChannelUpdates), reinterpret_cast<const void*>(&vmxclient_flushChannelUpdates)},
    {92, "flushChannelCreation", offsetof(PluginFunctionTable, flushChannelCreation), reinterpret_cast<const void*>(&vmxclient_flushChannelCreation)},
    {93, "getChannelList", offsetof(PluginFunctionTable, getChannelList), reinterpret_cast<const void*>(&vmxclient_getChannelList)},
    {94, "getChannelClientList", offsetof(PluginFunctionTable, getChannelClientList), reinterpret_cast<const void*>(&vmxclient_getChannelClientList)},
    {95, "getParentChannelOfChannel", offsetof(PluginFunctionTable, getParentChannelOfChannel), reinterpret_cast<const void*>(&vmxclient_getParentChannelOfChannel)},
    {96, "getServerConnectionHandlerList", offsetof(PluginFunctionTable, getServerConnectionHandlerList), reinterpret_cast<const void*>(&vmxclient_getServerConnectionHandlerList)},
    {97, "getServerVariableAsInt", offsetof(PluginFunctionTable, getServerVariableAsInt), reinterpret_cast<const void*>(&vmxclient_getServerVariableAsInt)},
    {98, "getServerVariableAsUInt64", offsetof(PluginFunctionTable, getServerVariableAsUInt64), reinterpret_cast<const void*>(&vmxclient_getServerVariableAsUInt64)},
    {99, "getServerVariableAsString", offsetof(PluginFunctionTable, getServerVariableAsString), reinterpret_cast<const void*>(&vmxclient_getServerVariableAsString)},
    {100, "requestServerVariables", offsetof(PluginFunctionTable, requestServerVariables), reinterpret_cast<const void*>(&vmxclient_requestServerVariables)},
    {101, "getConnectionStatus", offsetof(PluginFunctionTable, getConnectionStatus), reinterpret_cast<const void*>(&vmxclient_getConnectionStatus)},
    {102, "getConnectionVariableAsUInt64", offsetof(PluginFunctionTable, getConnectionVariableAsUInt64), reinterpret_cast<const void*>(&vmxclient_getConnectionVariableAsUInt64)},
    {103, "getConnectionVariableAsDouble", offsetof(PluginFunctionTable, getConnectionVariableAsDouble), reinterpret_cast<const void*>(&vmxclient_getConnectionVariableAsDouble)},
    {104, "getConnectionVariableAsString", offsetof(PluginFunctionTable, getConnectionVariableAsString), reinterpret_cast<const void*>(&vmxclient_getConnectionVariableAsString)},
    {105, "cleanUpConnectionInfo", offsetof(PluginFunctionTable, cleanUpConnectionInfo), reinterpret_cast<const void*>(&vmxclient_cleanUpConnectionInfo)},
    {106, "requestClientDBIDfromUID", offsetof(PluginFunctionTable, requestClientDBIDfromUID), reinterpret_cast<const void*>(&vmxclient_requestClientDBIDfromUID)},
    {107, "requestClientNamefromUID", offsetof(PluginFunctionTable, requestClientNamefromUID), reinterpret_cast<const void*>(&vmxclient_requestClientNamefromUID)},
    {108, "requestClientNamefromDBID", offsetof(PluginFunctionTable, requestClientNamefromDBID), reinterpret_cast<const void*>(&vmxclient_requestClientNamefromDBID)},
    {109, "requestClientEditDescription", offsetof(PluginFunctionTable, requestClientEditDescription), reinterpret_cast<const void*>(&vmxclient_requestClientEditDescription)},
    {110, "requestClientSetIsTalker", offsetof(PluginFunctionTable, requestClientSetIsTalker), reinterpret_cast<const void*>(&vmxclient_requestClientSetIsTalker)},
    {111, "requestIsTalker", offsetof(PluginFunctionTable, requestIsTalker), reinterpret_cast<const void*>(&vmxclient_requestIsTalker)},
    {112, "requestSendRawCommand", offsetof(PluginFunctionTable, requestSendRawCommand), reinterpret_cast<const void*>(&vmxclient_requestSendRawCommand)},
    {113, "getTransferFileName", offsetof(PluginFunctionTable, getTransferFileName), reinterpret_cast<const void*>(&vmxclient_getTransferFileName)},
    {114, "getTransferFilePath", offsetof(PluginFunctionTable, getTransferFilePath), reinterpret_cast<const void*>(&vmxclient_getTransferFilePath)},
    {115, "getTransferFileSize", offsetof(PluginFunctionTable, getTransferFileSize), reinterpret_cast<const void*>(&vmxclient_getTransferFileSize)},
    {116, "getTransferFileSizeDone", offsetof(PluginFunctionTable, getTransferFileSizeDone), reinterpret_cast<const void*>(&vmxclient_getTransferFileSizeDone)},
    {117, "isTransferSender", offsetof(PluginFunctionTable, isTransferSender), reinterpret_cast<const void*>(&vmxclient_isTransferSender)},
    {118, "getServerTransferID", offsetof(PluginFunctionTable, getServerTransferID), reinterpret_cast<const void*>(&vmxclient_getServerTransferID)},
    {119, "getCurrentTransferSpeed", offsetof(PluginFunctionTable, getCurrentTransferSpeed), reinterpret_cast<const void*>(&vmxclient_getCurrentTransferSpeed)},
    {120, "getAverageTransferSpeed", offsetof(PluginFunctionTable, getAverageTransferSpeed), reinterpret_cast<const void*>(&vmxclient_getAverageTransferSpeed)},
    {121, "getTransferRunTime", offsetof(PluginFunctionTable, getTransferRunTime), reinterpret_cast<const void*>(&vmxclient_getTransferRunTime)},
    {122, "sendFile", offsetof(PluginFunctionTable, sendFile), reinterpret_cast<const void*>(&vmxclient_sendFile)},
    {123, "requestFile", offsetof(PluginFunctionTable, requestFile), reinterpret_cast<const void*>(&vmxclient_requestFile)},
    {124, "haltTransfer", offsetof(PluginFunctionTable, haltTransfer), reinterpret_cast<const void*>(&vmxclient_haltTransfer)},
    {125, "requestFileList", offsetof(PluginFunctionTable, requestFileList), reinterpret_cast<const void*>(&vmxclient_requestFileList)},
    {126, "requestFileInfo", offsetof(PluginFunctionTable, requestFileInfo), reinterpret_cast<const void*>(&vmxclient_requestFileInfo)},
    {127, "requestDeleteFile", offsetof(PluginFunctionTable, requestDeleteFile), reinterpret_cast<const void*>(&vmxclient_requestDeleteFile)},
    {128, "requestCreateDirectory", offsetof(PluginFunctionTable, requestCreateDirectory), reinterpret_cast<const void*>(&vmxclient_requestCreateDirectory)},
    {129, "requestRenameFile", offsetof(PluginFunctionTable, requestRenameFile), reinterpret_cast<const void*>(&vmxclient_requestRenameFile)},
    {130, "requestMessageAdd", offsetof(PluginFunctionTable, requestMessageAdd), reinterpret_cast<const void*>(&vmxclient_requestMessageAdd)},
    {131, "requestMessageDel", offsetof(PluginFunctionTable, requestMessageDel), reinterpret_cast<const void*>(&vmxclient_requestMessageDel)},
    {132, "requestMessageGet", offsetof(PluginFunctionTable, requestMessageGet), reinterpret_cast<const void*>(&vmxclient_requestMessageGet)},
    {133, "requestMessageList", offsetof(PluginFunctionTable, requestMessageList), reinterpret_cast<const void*>(&vmxclient_requestMessageList)},
    {134, "requestMessageUpdateFlag", offsetof(PluginFunctionTable, requestMessageUpdateFlag), reinterpret_cast<const void*>(&vmxclient_requestMessageUpdateFlag)},
    {135, "verifyServerPassword", offsetof(PluginFunctionTable, verifyServerPassword), reinterpret_cast<const void*>(&vmxclient_verifyServerPassword)},
    {136, "verifyChannelPassword", offsetof(PluginFunctionTable, verifyChannelPassword), reinterpret_cast<const void*>(&vmxclient_verifyChannelPassword)},
    {137, "banClient", offsetof(PluginFunctionTable, banClient), reinterpret_cast<const void*>(&vmxclient_banClient)},
    {138, "banAdd", offsetof(PluginFunctionTable, banAdd), reinterpret_cast<const void*>(&vmxclient_banAdd)},
    {139, "banClientDBID", offsetof(PluginFunctionTable, banClientDBID), reinterpret_cast<const void*>(&vmxclient_banClientDBID)},
    {140, "banDel", offsetof(PluginFunctionTable, banDel), reinterpret_cast<const void*>(&vmxclient_banDel)},
    {141, "banDelAll", offsetof(PluginFunctionTable, banDelAll), reinterpret_cast<const void*>(&vmxclient_banDelAll)},
    {142, "requestBanList", offsetof(PluginFunctionTable, requestBanList), reinterpret_cast<const void*>(&vmxclient_requestBanList)},
    {143, "requestComplainAdd", offsetof(PluginFunctionTable, requestComplainAdd), reinterpret_cast<const void*>(&vmxclient_requestComplainAdd)},
    {144, "requestComplainDel", offsetof(PluginFunctionTable, requestComplainDel), reinterpret_cast<const void*>(&vmxclient_requestComplainDel)},
    {145, "requestComplainDelAll", offsetof(PluginFunctionTable, requestComplainDelAll), reinterpret_cast<const void*>(&vmxclient_requestComplainDelAll)},
    {146, "requestComplainList", offsetof(PluginFunctionTable, requestComplainList), reinterpret_cast<const void*>(&vmxclient_requestComplainList)},
    {147, "requestServerGroupList", offsetof(PluginFunctionTable, requestServerGroupList), reinterpret_cast<const void*>(&vmxclient_requestServerGroupList)},
    {148, "requestServerGroupAdd", offsetof(PluginFunctionTable, requestServerGroupAdd), reinterpret_cast<const void*>(&vmxclient_requestServerGroupAdd)},
    {149, "requestServerGroupDel", offsetof(PluginFunctionTable, requestServerGroupDel), reinterpret_cast<const void*>(&vmxclient_requestServerGroupDel)},
    {150, "requestServerGroupAddClient", offsetof(PluginFunctionTable, requestServerGroupAddClient), reinterpret_cast<const void*>(&vmxclient_requestServerGroupAddClient)},
    {151, "requestServerGroupDelClient", offsetof(PluginFunctionTable, requestServerGroupDelClient), reinterpret_cast<const void*>(&vmxclient_requestServerGroupDelClient)},
    {152, "requestServerGroupsByClientID", offsetof(PluginFunctionTable, requestServerGroupsByClientID), reinterpret_cast<const void*>(&vmxclient_requestServerGroupsByClientID)},
    {153, "requestServerGroupAddPerm", offsetof(PluginFunctionTable, requestServerGroupAddPerm), reinterpret_cast<const void*>(&vmxclient_requestServerGroupAddPerm)},
    {154, "requestServerGroupDelPerm", offsetof(PluginFunctionTable, requestServerGroupDelPerm), reinterpret_cast<const void*>(&vmxclient_requestServerGroupDelPerm)},
    {155, "requestServerGroupPermList", offsetof(PluginFunctionTable, requestServerGroupPermList), reinterpret_cast<const void*>(&vmxclient_requestServerGroupPermList)},
    {156, "requestServerGroupClientList", offsetof(PluginFunctionTable, requestServerGroupClientList), reinterpret_cast<const void*>(&vmxclient_requestServerGroupClientList)},
    {157, "requestChannelGroupList", offsetof(PluginFunctionTable, requestChannelGroupList), reinterpret_cast<const void*>(&vmxclient_requestChannelGroupList)},
    {158, "requestChannelGroupAdd", offsetof(PluginFunctionTable, requestChannelGroupAdd), reinterpret_cast<const void*>(&vmxclient_requestChannelGroupAdd)},
    {159, "requestChannelGroupDel", offsetof(PluginFunctionTable, requestChannelGroupDel), reinterpret_cast<const void*>(&vmxclient_requestChannelGroupDel)},
    {160, "requestChannelGroupAddPerm", offsetof(PluginFunctionTable, requestChannelGroupAddPerm), reinterpret_cast<const void*>(&vmxclient_requestChannelGroupAddPerm)},
    {161, "requestChannelGroupDelPerm", offsetof(PluginFunctionTable, requestChannelGroupDelPerm), reinterpret_cast<const void*>(&vmxclient_requestChannelGroupDelPerm)},
    {162, "requestChannelGroupPermList", offsetof(PluginFunctionTable, requestChannelGroupPermList), reinterpret_cast<const void*>(&vmxclient_requestChannelGroupPermList)},
    {163, "requestSetClientChannelGroup", offsetof(PluginFunctionTable, requestSetClientChannelGroup), reinterpret_cast<const void*>(&vmxclient_requestSetClientChannelGroup)},
    {164, "requestChannelAddPerm", offsetof(PluginFunctionTable, requestChannelAddPerm), reinterpret_cast<const void*>(&vmxclient_requestChannelAddPerm)},
    {165, "requestChannelDelPerm", offsetof(PluginFunctionTable, requestChannelDelPerm), reinterpret_cast<const void*>(&vmxclient_requestChannelDelPerm)},
    {166, "requestChannelPermList", offsetof(PluginFunctionTable, requestChannelPermList), reinterpret_cast<const void*>(&vmxclient_requestChannelPermList)},
    {167, "requestClientAddPerm", offsetof(PluginFunctionTable, requestClientAddPerm), reinterpret_cast<const void*>(&vmxclient_requestClientAddPerm)},
    {168, "requestClientDelPerm", offsetof(PluginFunctionTable, requestClientDelPerm), reinterpret_cast<const void*>(&vmxclient_requestClientDelPerm)},
    {169, "requestClientPermList", offsetof(PluginFunctionTable, requestClientPermList), reinterpret_cast<const void*>(&vmxclient_requestClientPermList)},
    {170, "requestChannelClientAddPerm", offsetof(PluginFunctionTable, requestChannelClientAddPerm), reinterpret_cast<const void*>(&vmxclient_requestChannelClientAddPerm)},
    {171, "requestChannelClientDelPerm", offsetof(PluginFunctionTable, requestChannelClientDelPerm), reinterpret_cast<const void*>(&vmxclient_requestChannelClientDelPerm)},
    {172, "requestChannelClientPermList", offsetof(PluginFunctionTable, requestChannelClientPermList), reinterpret_cast<const void*>(&vmxclient_requestChannelClientPermList)},
    {173, "privilegeKeyUse", offsetof(PluginFunctionTable, privilegeKeyUse), reinterpret_cast<const void*>(&vmxclient_privilegeKeyUse)},
    {174, "requestPermissionList", offsetof(PluginFunctionTable, requestPermissionList), reinterpret_cast<const void*>(&vmxclient_requestPermissionList)},
    {175, "requestPermissionOverview", offsetof(PluginFunctionTable, requestPermissionOverview), reinterpret_cast<const void*>(&vmxclient_requestPermissionOverview)},
    {176, "getClientVariableIDByName", offsetof(PluginFunctionTable, getClientVariableIDByName), reinterpret_cast<const void*>(&vmxclient_getClientVariableIDByName)},
    {177, "getChannelVariableIDByName", offsetof(PluginFunctionTable, getChannelVariableIDByName), reinterpret_cast<const void*>(&vmxclient_getChannelVariableIDByName)},
    {178, "getServerVariableIDByName", offsetof(PluginFunctionTable, getServerVariableIDByName), reinterpret_cast<const void*>(&vmxclient_getServerVariableIDByName)},
    {179, "getAppPath", offsetof(PluginFunctionTable, getAppPath), reinterpret_cast<const void*>(&pluginhost::getAppPath)},
    {180, "getResourcesPath", offsetof(PluginFunctionTable, getResourcesPath), reinterpret_cast<const void*>(&pluginhost::getResourcesPath)},
    {181, "getConfigPath", offsetof(PluginFunctionTable, getConfigPath), reinterpret_cast<const void*>(&pluginhost::getConfigPath)},
    {182, "getPluginPath", offsetof(PluginFunctionTable, getPluginPath), reinterpret_cast<const void*>(&pluginhost::getPluginPath)},
    {183, "getCurrentServerConnectionHandlerID", offsetof(PluginFunctionTable, getCurrentServerConnectionHandlerID), reinterpret_cast<const void*>(&pluginhost::getCurrentServerConnectionHandlerID)},
    {184, "printConsoleMessage", offsetof(PluginFunctionTable, printConsoleMessage), reinterpret_cast<const void*>(&pluginhost::printConsoleMessage)},
    {185, "printConsoleMessageToCurrentTab", offsetof(PluginFunctionTable, printConsoleMessageToCurrentTab), reinterpret_cast<const void*>(&pluginhost::printConsoleMessageToCurrentTab)},
    {186, "urlsToBB", offsetof(PluginFunctionTable, urlsToBB), reinterpret_cast<const void*>(&pluginhost::urlsToBB)},
    {187, "sendPluginCommand", offsetof(PluginFunctionTable, sendPluginCommand), reinterpret_cast<const void*>(&pluginhost::sendPluginCommand)},
    {188, "getDirectories", offsetof(PluginFunctionTable, getDirectories), reinterpret_cast<const void*>(&pluginhost::getDirectories)},
    {189, "getServerConnectInfo", offsetof(PluginFunctionTable, getServerConnectInfo), reinterpret_cast<const void*>(&pluginhost::getServerConnectInfo)},
    {190, "getChannelConnectInfo", offsetof(PluginFunctionTable, getChannelConnectInfo), reinterpret_cast<const void*>(&pluginhost::getChannelConnectInfo)},
    {191, "createReturnCode", offsetof(PluginFunctionTable, createReturnCode), reinterpret_cast<const void*>(&pluginhost::createReturnCode)},
    {192, "requestInfoUpdate", offsetof(PluginFunctionTable, requestInfoUpdate), reinterpret_cast<const void*>(&pluginhost::requestInfoUpdate)},
    {193, "getServerVersion", offsetof(PluginFunctionTable, getServerVersion), reinterpret_cast<const void*>(&pluginhost::getServerVersion)},
    {194, "isReceivingWhisper", offsetof(PluginFunctionTable, isReceivingWhisper), reinterpret_cast<const void*>(&pluginhost::isReceivingWhisper)},
    {195, "isOnWhisperList", offsetof(PluginFunctionTable, isOnWhisperList), reinterpret_cast<const void*>(&pluginhost::isOnWhisperList)},
    {196, "getAvatar", offsetof(PluginFunctionTable, getAvatar), reinterpret_cast<const void*>(&pluginhost::getAvatar)},
    {197, "setPluginMenuEnabled", offsetof(PluginFunctionTable, setPluginMenuEnabled), reinterpret_cast<const void*>(&pluginhost::setPluginMenuEnabled)},
    {198, "showHotkeySetup", offsetof(PluginFunctionTable, showHotkeySetup), reinterpret_cast<const void*>(&pluginhost::showHotkeySetup)},
    {199, "requestHotkeyInputDialog", offsetof(PluginFunctionTable, requestHotkeyInputDialog), reinterpret_cast<const void*>(&pluginhost::requestHotkeyInputDialog)},
    {200, "getHotkeyFromKeyword", offsetof(PluginFunctionTable, getHotkeyFromKeyword), reinterpret_cast<const void*>(&pluginhost::getHotkeyFromKeyword)},
    {201, "getClientDisplayName", offsetof(PluginFunctionTable, getClientDisplayName), reinterpret_cast<const void*>(&pluginhost::getClientDisplayName)},
    {202, "getBookmarkList", offsetof(PluginFunctionTable, getBookmarkList), reinterpret_cast<const void*>(&pluginhost::getBookmarkList)},
    {203, "getProfileList", offsetof(PluginFunctionTable, getProfileList), reinterpret_cast<const void*>(&pluginhost::getProfileList)},
    {204, "pluginConnect", offsetof(PluginFunctionTable, pluginConnect), reinterpret_cast<const void*>(&pluginhost::pluginConnect)},
    {205, "pluginConnectToBookmark", offsetof(PluginFunctionTable, pluginConnectToBookmark), reinterpret_cast<const void*>(&pluginhost::pluginConnectToBookmark)},
    {206, "pluginAddBookmark", offsetof(PluginFunctionTable, pluginAddBookmark), reinterpret_cast<const void*>(&pluginhost::pluginAddBookmark)},
    {207, "getPermissionIDByName", offsetof(PluginFunctionTable, getPermissionIDByName), reinterpret_cast<const void*>(&pluginhost::getPermissionIDByName)},
    {208, "getClientNeededPermission", offsetof(PluginFunctionTable, getClientNeededPermission), reinterpret_cast<const void*>(&pluginhost::getClientNeededPermission)},
};

// The test plug-ins' shutdown runs this, as a plug-in would end its own
// threads there.
std::function<void(const QString& tag)> s_atShutdown;

// Searches the current host's records and returns null when there is no host or the plug-in was
// not listed. The record belongs to the host, so it has to be looked up again after every
// loadCase.
PluginInfo* byName(const QString& name) {
    if (g_pluginSupport == nullptr) return nullptr;
    for (PluginInfo* plugin : g_pluginSupport->plugins()) {
        if (plugin->m_name == name) return plugin;
    }
    return nullptr;
}

// The test plug-ins are named "Test plugin " followed by their tag, so byTag("a") finds "Test
// plugin a".
PluginInfo* byTag(const char* tag) { return byName(QStringLiteral("Test plugin ") + QLatin1String(tag)); }

QString bufferText(const char* buffer) { return QString::fromUtf8(buffer); }

// Runs openssl with `input` on its standard input; its standard output.
QByteArray openssl(const QStringList& arguments, const QByteArray& input, bool* ok) {
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    process.write(input);
    // Commands such as dgst read until the end of their input. Without closing the channel the
    // process would keep waiting and the helper would run into its 60 second limit.
    process.closeWriteChannel();
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // The output is returned even after a failure, so callers have to look at ok before using it.
    return process.readAllStandardOutput();
}

}  // namespace

// Exported with C linkage so that a plug-in library can call it by name. Outside the one test that
// sets a hook, the function object is empty and the call does nothing.
extern "C" __attribute__((visibility("default"))) void vmxtest_shutdown(const char* tag) {
    if (s_atShutdown) s_atShutdown(QString::fromUtf8(tag));
}

// Tests that need plug-ins call loadCase, which starts a new host on the folder of one case, and
// cleanup unloads again after every test. The journal therefore belongs to the current case, while
// m_services lives for the whole run, so tests that count its records clear them first or look
// only at the last one.
class PluginSupportTest : public QObject {
    Q_OBJECT

private:
    // One configuration folder for the whole run. It is a member, so it still exists when
    // cleanupTestCase closes the settings database.
    QTemporaryDir m_config;
    // The host keeps only a pointer to this object, which is withdrawn in cleanupTestCase before
    // the object goes away.
    pstest::RecordingUiServices m_services;

    void loadCase(const QString& caseName, const QList<QPair<QString, bool>>& choices) {
        // The old host goes first. Its plug-ins write their shutdown lines now, and those are
        // wiped by clearJournal below instead of being mixed into the new case.
        PluginSupport::unloadAllPlugins();
        pstest::useProgramFolder(caseName, m_config.path());
        // Folder and choices must be in place before loading, because the load decides from them
        // which files are found and which plug-ins are activated.
        pstest::setPluginChoices(choices);
        pstest::clearJournal();
        PluginSupport::loadAllPlugins();
        QVERIFY(g_pluginSupport != nullptr);
        // The menu registry is filled by this step, so tests can read it straight after loading.
        g_pluginSupport->rebuildPluginMenus();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // Any case folder would do here; what counts is that the configuration folder is set
        // before something opens the settings.
        pstest::useProgramFolder(QStringLiteral("names"), m_config.path());
        setPluginUiServices(&m_services);
    }

    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // no plug-in stays loaded into the next.
    void cleanup() { PluginSupport::unloadAllPlugins(); }

    void cleanupTestCase() {
        // The pointer is withdrawn first, then the database is closed while its temporary folder
        // still exists.
        setPluginUiServices(nullptr);
        SettingsDatabase::destroy();
    }

    // ---- file names

    void pluginIDFromFileName_data() {
        // The rows are names only. Both functions under test work on the text, so none of these
        // files has to exist.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("skipped");
        // Three parts go: the "lib" in front, the ending from the dot, and the platform suffix
        // "_linux_amd64".
        QTest::newRow("lib prefix and linux suffix") << "libfoo_linux_amd64.so" << "foo" << false;
        QTest::newRow("x64 suffix") << "foo_x64.so" << "foo" << false;
        QTest::newRow("plain") << "foo.so" << "foo" << false;
        QTest::newRow("win64 dll name") << "libfoo_win64.so" << "foo" << false;
        // The name is cut at the first dot, not the last, so "foo.plugin.so" gives "foo" and not
        // "foo.plugin".
        QTest::newRow("everything from the first dot goes") << "foo.plugin.so" << "foo" << false;
        // The longer suffix must be tried first. If "_x86" were taken off before "_linux_x86", the
        // ID would come out as "foo_linux".
        QTest::newRow("linux_x86 before x86") << "foo_linux_x86.so" << "foo" << true;
        // Two separate rules show here: the ending "32" marks a file as a build for the other
        // width, but without the underscore it is no suffix, so it stays in the ID.
        QTest::newRow("32 without underscore") << "foo32.so" << "foo32" << true;
        QTest::newRow("win32") << "foo_win32.so" << "foo" << true;
        QTest::newRow("x86 glued on") << "foox86.so" << "foox86" << true;
        // The upper-case ending neither marks the file nor is removed from the ID, so this name
        // passes as an ordinary plug-in.
        QTest::newRow("case-sensitive ending") << "Foo_WIN32.so" << "Foo_WIN32" << false;
        QTest::newRow("lib is case-sensitive") << "LIBfoo.so" << "LIBfoo" << false;
        // Only the last suffix is removed. "_amd64" goes, and the "_x64" that then ends the name
        // stays.
        QTest::newRow("at most one suffix") << "foo_x64_amd64.so" << "foo_x64" << false;
        // The folder contains a dot as well. It has to be dropped before the name is cut at the
        // first dot, or the cut would fall inside "v.x".
        QTest::newRow("folder ignored") << "/opt/v.x/plugins/libbar_mac.so" << "bar" << false;
    }
    void pluginIDFromFileName() {
        QFETCH(QString, file);
        QFETCH(QString, id);
        QFETCH(bool, skipped);
        QCOMPARE(PluginSupport::pluginIDFromFileName(file), id);
        QCOMPARE(PluginSupport::isOtherWidthBuild(file), skipped);
    }

    // A line ending in ":loaded" is taken as the sign that a library was opened. Exactly four tags
    // are expected, so opening a file that should be skipped would show up as an extra name, even
    // if the host did not list it.
    void scanNeverOpensASkippedFile() {
        loadCase(QStringLiteral("names"), {});
        QStringList loaded;
        for (const QString& line : pstest::journal()) {
            // Takes the part before the first colon, so "foo:loaded" yields the tag "foo".
            if (line.endsWith(QLatin1String(":loaded"))) loaded.append(line.section(QLatin1Char(':'), 0, 0));
        }
        // Sorted, because this comparison is about which files were opened. The order of loading
        // is checked on the IDs below.
        loaded.sort();
        QCOMPARE(loaded, QStringList({"Foo_WIN32", "foo", "foo_x64", "libfoo_linux_amd64"}));
        QStringList ids;
        // Three different files lead to the same ID "foo", and all three stay in the list: an ID
        // that occurs twice does not keep a plug-in from being loaded.
        for (PluginInfo* plugin : g_pluginSupport->plugins()) ids.append(plugin->pluginID());
        // Sorted by file name: "Foo_WIN32.so" < "foo.so" < "foo_x64.so" < "libfoo...".
        QCOMPARE(ids, QStringList({"Foo_WIN32", "foo", "foo", "foo"}));
        // No choices were stored for this case, so these plug-ins are active without the user
        // having picked them.
        for (PluginInfo* plugin : g_pluginSupport->plugins()) QVERIFY(plugin->m_activated);
    }

    // Uses a host object of its own instead of loadCase. A folder that does not exist makes the
    // scan return false, but it leaves no entry among the load errors.
    void missingFolderLoadsNothing() {
        PluginSupport host;
        QVERIFY(!host.scanPluginsFolder(m_config.path() + QStringLiteral("/no-such-folder")));
        QVERIFY(host.plugins().isEmpty());
        QVERIFY(host.loadErrors().isEmpty());
    }

    // ---- load outcomes

    void loadOutcomes_data() {
        // "listed" says whether a record stays in plugins(). A file that is not listed must have
        // an entry in loadErrors() instead, and the error and version columns then describe that
        // entry.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("activated");
        QTest::addColumn<int>("apiVersion");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("initRan");
        QTest::addColumn<bool>("initErrorHandled");
        // Both texts are compared literally with the stored error, so a change of wording in the
        // host has to be made here too.
        const QString missingText = QStringLiteral(
            "Required plugin function name(), version(), apiVersion(), author() or description() not found.");
        const QString apiText = QStringLiteral("Api version is not compatible");
        // Version 0 is expected with this error: a file that lacks a required function is refused
        // without a version being noted.
        QTest::newRow("no description") << "nodesc.so" << "nodesc" << false << false << 0 << missingText << false << false;
        // 18 and 20 lie on either side of the accepted 19. Together the two rows show that the
        // version has to match exactly and that a newer one is refused as well.
        QTest::newRow("api 18") << "api18.so" << "api18" << false << false << 18 << apiText << false << false;
        QTest::newRow("api 20") << "api20.so" << "api20" << false << false << 20 << apiText << false << false;
        // Both -2 and 1 from init leave the plug-in inactive. Only -2 also sets
        // m_initErrorHandled, which is the difference between this row and the next.
        QTest::newRow("init -2") << "initm2.so" << "initm2" << true << false << 19 << QString() << true << true;
        QTest::newRow("init 1") << "init1.so" << "init1" << true << false << 19 << QString() << true << false;
        // A stored "false" keeps the plug-in listed, with its name and version readable, but init
        // does not run.
        QTest::newRow("Plugins=false") << "info.so" << "info" << true << false << 19 << QString() << false << false;
        // With no stored choice the plug-in's own wish decides. This row and the next differ in
        // nothing else.
        QTest::newRow("new without autoload") << "new.so" << "new" << true << false << 19 << QString() << false << false;
        QTest::newRow("new with autoload") << "auto.so" << "auto" << true << true << 19 << QString() << true << false;
    }
    void loadOutcomes() {
        QFETCH(QString, file);
        QFETCH(QString, tag);
        QFETCH(bool, listed);
        QFETCH(bool, activated);
        QFETCH(int, apiVersion);
        QFETCH(QString, error);
        QFETCH(bool, initRan);
        QFETCH(bool, initErrorHandled);
        // Each row loads the whole folder with the same choices and then looks at one file. "new"
        // and "auto" are left out on purpose, so that they count as plug-ins seen for the first
        // time.
        loadCase(QStringLiteral("outcomes"), {{"nodesc", true}, {"api18", true}, {"api20", true}, {"initm2", true},
                                              {"init1", true}, {"info", false}, {"vocamesh_control_plugin", true}});
        PluginInfo* plugin = byTag(tag.toLatin1().constData());
        // Compared as booleans, so this also fails when a plug-in that should be refused is listed
        // after all. Below, the pointer is used only when it is known to be set.
        QCOMPARE(plugin != nullptr, listed);
        if (listed) {
            QCOMPARE(plugin->m_activated, activated);
            // A record becomes invalid only when init ran and failed. So "init1" expects false,
            // while "info", whose init did not run, and "auto", whose init succeeded, expect true.
            QCOMPARE(plugin->m_valid, activated || !initRan);
            // The library of an inactive plug-in is closed again, yet its name, version and author
            // were copied into the record and can still be compared below.
            QCOMPARE(plugin->isLoaded(), activated);
            QCOMPARE(plugin->m_apiVersion, apiVersion);
            QCOMPARE(plugin->m_initErrorHandled, initErrorHandled);
            QCOMPARE(plugin->m_version, QStringLiteral("1.0"));
            QCOMPARE(plugin->m_author, QStringLiteral("Tests"));
            QVERIFY(!g_pluginSupport->loadErrors().contains(file));
        } else {
            // Load errors are keyed by the plain file name, such as "api18.so", and not by the
            // plug-in's ID or path.
            QVERIFY(g_pluginSupport->loadErrors().contains(file));
            QCOMPARE(g_pluginSupport->loadErrors().value(file).errorMessage, error);
            QCOMPARE(g_pluginSupport->loadErrors().value(file).apiVersion, apiVersion);
        }
        const QStringList calls = journalOf(tag);
        QCOMPARE(calls.contains(QStringLiteral("init")), initRan);
        // The function table is handed over exactly when init runs. A plug-in that is only listed
        // does not receive it.
        QCOMPARE(calls.contains(QStringLiteral("setFunctionPointers")), initRan);
        if (!activated) {
            // A plug-in that is not activated gets no events.
            g_pluginSupport->textMessageEvent(1, 1, 0, 2, "n", "uid", "hello", false);
            // The lines are joined so that one search covers them all; no line may contain a text
            // event.
            QVERIFY(!journalOf(tag).join('\n').contains(QLatin1String("text:")));
        }
        // Whatever loaded was freed again unless it is activated.
        if (listed && !activated) QVERIFY(!plugin->isLoaded());
    }

    // The load errors are shown in the plug-in dialog; a translation of that
    // dialog must reach them too.
    void loadErrorsAreTranslatedWithThePluginDialog() {
        // Translates one text in one context. For all others it returns a null string, which makes
        // Qt go on to the next translator or the source text.
        class DialogTranslator : public QTranslator {
        public:
            QString translate(const char* context, const char* sourceText, const char* = nullptr,
                              int = -1) const override {
                if (qstrcmp(context, "PluginDialog") == 0 && qstrcmp(sourceText, "Api version is not compatible") == 0)
                    return QStringLiteral("Schnittstelle passt nicht");
                return QString();
            }
            // A translator that has loaded no file reports itself as empty, and installTranslator
            // returns false for an empty one. Without this override the check below would fail.
            bool isEmpty() const override { return false; }
        } translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // The message is translated when the load fails and is stored in that form, so the
        // translator must be installed before loading. It is removed before the comparison, which
        // therefore sees the stored text.
        loadCase(QStringLiteral("outcomes"), {{"api18", true}});
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(g_pluginSupport->loadErrors().value(QStringLiteral("api18.so")).errorMessage,
                 QStringLiteral("Schnittstelle passt nicht"));
    }

    // Calls load with Activate on a record that is already active. The call must fail and explain
    // itself through its two outputs, without the dialog or the scan being involved.
    void secondActivationIsRefused() {
        loadCase(QStringLiteral("outcomes"), {});
        PluginInfo* plugin = byTag("auto");
        QVERIFY(plugin != nullptr && plugin->m_activated);
        bool error = false;
        QString message;
        // The flag starts as false and the message empty, so what is compared afterwards was
        // written by this call.
        QVERIFY(!plugin->load(plugin->m_filePath, Activate, &error, &message));
        QVERIFY(error);
        QCOMPARE(message, QStringLiteral("Plugin already initialized"));
    }

    void activatingAnActivatedRecordLogsTheHostsCheck() {
        loadCase(QStringLiteral("outcomes"), {});
        PluginInfo* plugin = byTag("auto");
        QVERIFY(plugin != nullptr && plugin->m_activated);
        QStringList lines;
        // The observer holds a reference to the local list, so it must not stay installed beyond
        // this function.
        uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines.append(text); });
        const bool activated = plugin->activate();
        // Withdrawn before the first check: a failing QVERIFY returns at once and would leave the
        // observer pointing to a list that is gone.
        uilog::setObserverForTesting({});
        QVERIFY(!activated);
        // The line is compared in full, including the closing "; ". The second argument prints all
        // captured lines when it is missing.
        QVERIFY2(lines.contains(QStringLiteral("Assertion \"!m_activated\" failed at client/clientui/pluginsupport:1278; ")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // A signature file that does not match must not stop the plug-in from being activated. It only
    // goes without the extra function and the priority speaker event.
    void controlPluginWithBadSignatureGetsNoExtraFunction() {
        QFile signature(pstest::caseFolder("outcomes") + QStringLiteral("plugins/vocamesh_control_plugin.dat"));
        QVERIFY(signature.open(QIODevice::WriteOnly));
        signature.write("not a signature of this file");
        signature.close();
        loadCase(QStringLiteral("outcomes"), {{"vocamesh_control_plugin", true}});
        // The file lies in the case folder that other tests load too. It is removed right after
        // loading and before any check can end the function.
        signature.remove();
        PluginInfo* plugin = byName(QStringLiteral("Vocamesh 3 control plugin"));
        QVERIFY(plugin != nullptr);
        QVERIFY(plugin->m_activated);
        QCOMPARE(plugin->pluginID(), QStringLiteral("vocamesh_control_plugin"));
        QVERIFY(!journalOf("control").contains(QStringLiteral("extra")));
        // The missing export is looked up in the host's record, while the journal above shows the
        // plug-in's side: one says the event will not be sent, the other that the extra table was
        // not handed over.
        QVERIFY(!plugin->hasExport(PluginExport_onClientPrioritySpeakerChangedEvent));
        QVERIFY(!plugin->hasExport(PluginExport_setFunctionPointersExtra));
    }

    // Creates a key pair, signs the library with it and places the signature next to it. The host
    // checks with the matching public key, so the whole path from file to extra function runs
    // without the built-in key.
    void controlPluginWithItsSignatureBesideItGetsTheExtraFunction() {
        // A signing key of the test's own in place of the built-in one.
        QTemporaryDir keys;
        const QString privateKey = keys.filePath(QStringLiteral("key.pem"));
        bool ok = false;
        openssl({"genrsa", "-out", privateKey, "1024"}, {}, &ok);
        QVERIFY2(ok, "openssl genrsa failed");
        // Writes the public half as a bare RSA key in binary DER form, the form handed to
        // setVerificationKeyForTesting below.
        const QByteArray publicKey = openssl({"rsa", "-in", privateKey, "-RSAPublicKey_out", "-outform", "DER"}, {}, &ok);
        QVERIFY(ok);
        const QString library = pstest::caseFolder("outcomes") + QStringLiteral("plugins/vocamesh_control_plugin.so");
        QFile file(library);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw digest has 20 bytes. pkeyutl signs the input it is given as a finished digest,
        // so the hashing has to be a step of its own.
        const QByteArray digest = openssl({"dgst", "-sha1", "-binary"}, file.readAll(), &ok);
        QVERIFY(ok);
        // PSS padding with an 8 byte salt over a SHA-1 digest. These options must agree with what
        // the host expects, or a correct key would still lead to a refused signature.
        const QByteArray signature = openssl({"pkeyutl", "-sign", "-inkey", privateKey, "-pkeyopt",
                                              "rsa_padding_mode:pss", "-pkeyopt", "rsa_pss_saltlen:8", "-pkeyopt",
                                              "digest:sha1"},
                                             digest, &ok);
        QVERIFY(ok);
        // Beside the plug-in, while the working directory is elsewhere.
        QVERIFY(QDir::currentPath() + '/' != pstest::caseFolder("outcomes"));
        // The signature has the library's name with the ending .dat and lies in the same folder,
        // which is where the host must find it.
        QFile signatureFile(pstest::caseFolder("outcomes") + QStringLiteral("plugins/vocamesh_control_plugin.dat"));
        QVERIFY(signatureFile.open(QIODevice::WriteOnly));
        signatureFile.write(signature);
        signatureFile.close();
        // The key has to be set before loading, since the signature is checked then. It is cleared
        // again straight after, so that later tests do not run with it.
        ClientEncryption::setVerificationKeyForTesting(publicKey);
        loadCase(QStringLiteral("outcomes"), {{"vocamesh_control_plugin", true}});
        ClientEncryption::setVerificationKeyForTesting({});
        signatureFile.remove();
        PluginInfo* plugin = byName(QStringLiteral("Vocamesh 3 control plugin"));
        QVERIFY(plugin != nullptr && plugin->m_activated);
        QVERIFY(journalOf("control").contains(QStringLiteral("extra")));
        // The counterpart of the test above: with an accepted signature the record does have the
        // export, so the event below is forwarded.
        QVERIFY(plugin->hasExport(PluginExport_onClientPrioritySpeakerChangedEvent));
        // The event carries the channel that holds the client.
        g_pluginSupport->forward<PluginExport_onClientPrioritySpeakerChangedEvent>(uint64{3}, anyID{7}, uint64{12}, 1);
        // The journal shows the arguments in their order: connection 3, client 7, channel 12 and
        // the flag 1.
        QVERIFY2(journalOf("control").contains(QStringLiteral("priority:3:7:12:1")),
                 qPrintable(journalOf("control").join(u'|')));
    }

    // The plug-in's init asks for the plug-in path and fails if the buffer stays empty. Being
    // activated thus also proves that the table was filled in before init ran.
    void pluginWrittenInCLoads() {
        loadCase(QStringLiteral("c"), {});
        PluginInfo* plugin = byName(QStringLiteral("C plugin"));
        QVERIFY(plugin != nullptr);
        QVERIFY(plugin->m_activated);
        // The ID comes from the file name and the keyword from the plug-in's own function, so the
        // two need not be alike.
        QCOMPARE(plugin->pluginID(), QStringLiteral("cplugin"));
        QCOMPARE(g_pluginSupport->keywords().value("c"), plugin);
    }

    // Follows one plug-in through switching off and on again. The record is the same object
    // throughout, while the library is closed and opened and the registered ID is replaced.
    void deactivationFreesAndReactivationGivesANewRegisteredID() {
        loadCase(QStringLiteral("pair"), {});
        PluginInfo* a = byTag("a");
        QVERIFY(a != nullptr && a->m_activated);
        const QString first = a->m_registeredID;
        QCOMPARE(first.size(), 38);
        // Compares the host's record with what the library itself was told, so a host that changed
        // the ID without passing it on would be caught.
        QCOMPARE(pstest::registeredIDAsToldTo(a), first);
        a->deactivate();
        QVERIFY(!a->m_activated);
        // Still valid although it is not loaded: valid means it may be activated again, which the
        // call to activate below relies on.
        QVERIFY(a->m_valid);
        QVERIFY(!a->isLoaded());
        QVERIFY(journalOf("a").contains(QStringLiteral("shutdown")));
        // Only the last notice is compared, because m_services keeps the notices of earlier tests
        // as well.
        QCOMPARE(m_services.activationNotices.last(), qMakePair(a->m_name, false));
        QVERIFY(a->activate());
        QVERIFY(a->m_activated);
        // The new ID is what makes return codes from the earlier activation recognisable as
        // outdated.
        QVERIFY(a->m_registeredID != first);
        // The library was opened anew, so this asks the new instance and must find the new ID
        // there.
        QCOMPARE(pstest::registeredIDAsToldTo(a), a->m_registeredID);
        QCOMPARE(m_services.activationNotices.last(), qMakePair(a->m_name, true));
    }

    // ---- walks

    void eventsReachPluginsInLoadOrderAndAnyHandles() {
        // The case holds two plug-ins, a and b, which are loaded in this order. Plug-in b reports
        // messages as handled and a does not.
        loadCase(QStringLiteral("pair"), {});
        QVERIFY(g_pluginSupport->textMessageEvent(1, 3, 0, 2, "Bob", "uid=", "hi", true));
        QStringList texts;
        for (const QString& line : pstest::journal()) {
            // Keeps the tags, unlike journalOf, because the order between the two plug-ins is what
            // counts here.
            if (line.contains(QLatin1String(":text:"))) texts.append(line);
        }
        QCOMPARE(texts, QStringList({"a:text:hi:1", "b:text:hi:1"}));
        // Without b (the one that handles) the message is not handled.
        byTag("b")->deactivate();
        // Plug-in a still gets the message, but its answer alone is "not handled", so the result
        // turns to false.
        QVERIFY(!g_pluginSupport->textMessageEvent(1, 3, 0, 2, "Bob", "uid=", "hi", false));
    }

    // A return code contains the registered ID of the plug-in that asked for it. An answer to it
    // goes to that plug-in alone, and once the ID has been replaced, to nobody: it must not fall
    // back to being sent to everyone.
    void returnCodeOfAnEarlierActivationReachesNobody() {
        loadCase(QStringLiteral("pair"), {});
        PluginInfo* a = byTag("a");
        const PluginFunctionTable* table = pstest::tableOf(a);
        QVERIFY(table != nullptr);
        // Large enough for the code: "PR:", the ID of 38 characters and a colon take 42, which
        // leaves 21 digits for the number and one byte for the end.
        char code[64];
        // The function is called through the plug-in's own table, the way the plug-in would do it.
        table->createReturnCode(a->m_registeredID.toUtf8().constData(), code, sizeof code);
        const QString oldCode = QString::fromUtf8(code);
        QVERIFY(oldCode.startsWith(QStringLiteral("PR:") + a->m_registeredID + QLatin1Char(':')));
        // Its own code reaches it alone and counts as handled.
        pstest::clearJournal();
        QVERIFY(g_pluginSupport->serverErrorEvent(1, "refused", 0x200, oldCode, QString(), false));
        // The journal writes the error number in decimal, so 0x200 appears as 512.
        QCOMPARE(journalOf("a"), QStringList({QStringLiteral("error:512:") + oldCode}));
        QVERIFY(journalOf("b").isEmpty());

        // Switching off and on gives the plug-in a new registered ID, so the code kept from before
        // now names an ID that no plug-in has.
        a->deactivate();
        QVERIFY(a->activate());
        pstest::clearJournal();
        QVERIFY(!g_pluginSupport->serverErrorEvent(1, "refused", 0x200, oldCode, QString(), false));
        QVERIFY(pstest::journal().filter(QStringLiteral(":error:")).isEmpty());
        // Other errors reach everyone unless a request consumed them.
        QVERIFY(!g_pluginSupport->serverErrorEvent(1, "x", 1, "own", QString(), false));
        // Two lines, one each from a and b: a code that does not have the form of a plug-in's code
        // is no address, so the error goes to both. Neither handles it, hence the false above.
        QCOMPARE(pstest::journal().filter(QStringLiteral(":error:")).size(), 2);
        pstest::clearJournal();
        // The last argument says that a request of the client itself has taken the error. The
        // plug-ins then hear nothing of it.
        g_pluginSupport->serverErrorEvent(1, "x", 1, "own", QString(), true);
        QVERIFY(pstest::journal().filter(QStringLiteral(":error:")).isEmpty());
    }

    // Commands are addressed by the ID from the file name, here "a", and not by the registered ID.
    // One without an active receiver is dropped without an error.
    void pluginCommandForAnUnknownOrDeactivatedIDIsDropped() {
        loadCase(QStringLiteral("pair"), {});
        g_pluginSupport->pluginCommandEvent(1, "a", "hello");
        g_pluginSupport->pluginCommandEvent(1, "nobody", "lost");
        // One line proves two things: the command for "a" arrived with its name and text, and the
        // one for "nobody" was not passed to a instead.
        QCOMPARE(journalOf("a").filter("plugincmd"), QStringList({"plugincmd:a:hello"}));
        byTag("a")->deactivate();
        // Cleared after the plug-in was switched off, so the earlier command cannot be mistaken
        // for the second one.
        pstest::clearJournal();
        g_pluginSupport->pluginCommandEvent(1, "a", "again");
        QVERIFY(pstest::journal().filter("plugincmd").isEmpty());
    }

    void infoRowsOfThePlugins() {
        loadCase(QStringLiteral("pair"), {});
        // Loading already frees menu and hotkey memory. Clearing here makes the count below cover
        // the single call to infoRows.
        pstest::clearJournal();
        const QString rows = g_pluginSupport->infoRows(1, PLUGIN_CLIENT, 7);
        // Title and data are both BBCode.
        QCOMPARE(rows, QStringLiteral("<tr><td><b><b>A</b>:</b></td><td><b>item</b> 7/2</td></tr>"));
        // The text of the row was allocated by the plug-in and has to go back to its own
        // freeMemory, once for one row.
        QCOMPARE(journalOf("a").count("freeMemory"), 1);
        // A plug-in without a line for the item adds no row.
        QVERIFY(g_pluginSupport->infoRows(1, PLUGIN_SERVER, 0).isEmpty());
        // The loaded plug-ins go first, then a host without any is asked. It must return an empty
        // text and no bare table markup.
        PluginSupport::unloadAllPlugins();
        PluginSupport empty;
        QVERIFY(empty.infoRows(1, PLUGIN_CLIENT, 7).isEmpty());
    }

    // ---- keywords, return codes, menus, hotkeys

    void processCommand_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("arguments");
        // A keyword without anything behind it does not count as a command, so the plug-in is not
        // called at all.
        QTest::newRow("keyword alone") << "/kw" << false << QString();
        // Blanks around the arguments are removed by the host, so "  arg  " arrives as "arg". The
        // next row shows that blanks between words stay.
        QTest::newRow("arguments trimmed") << "/kw  arg  " << true << "arg";
        QTest::newRow("several words") << "/kw a b" << true << "a b";
        QTest::newRow("unknown keyword") << "/other x" << false << QString();
        // Nothing is folded to lower case: "KW" is a different keyword from "kw" and belongs to no
        // plug-in.
        QTest::newRow("keyword is case-sensitive") << "/KW x" << false << QString();
    }
    void processCommand() {
        QFETCH(QString, line);
        QFETCH(bool, handled);
        QFETCH(QString, arguments);
        loadCase(QStringLiteral("pair"), {});
        QCOMPARE(g_pluginSupport->processCommand(1, line), handled);
        const QStringList calls = journalOf("a").filter("processCommand");
        if (handled) {
            // The brackets in the journal make leftover blanks visible: "[arg ]" would differ from
            // the expected "[arg]".
            QCOMPARE(calls, QStringList({QStringLiteral("processCommand:[") + arguments + "]"}));
        } else {
            QVERIFY(calls.isEmpty());
        }
        // Plug-in b asks for the same keyword, so this checks that the command was not delivered
        // twice.
        QVERIFY(journalOf("b").filter("processCommand").isEmpty());
    }

    // Both plug-ins claim "kw", and a gets it because it was loaded first. Switching b off must
    // not remove an entry that belongs to a.
    void duplicateKeywordStaysWithTheFirst() {
        loadCase(QStringLiteral("pair"), {});
        QCOMPARE(g_pluginSupport->keywords().value("kw"), byTag("a"));
        byTag("b")->deactivate();
        QCOMPARE(g_pluginSupport->keywords().value("kw"), byTag("a"));
        byTag("a")->deactivate();
        // The entry goes with its owner. At this point b is inactive too, so there is nobody left
        // to take the keyword over.
        QVERIFY(!g_pluginSupport->keywords().contains("kw"));
        QVERIFY(!g_pluginSupport->processCommand(1, "/kw x"));
    }

    void returnCodesCountAcrossPlugins() {
        loadCase(QStringLiteral("pair"), {});
        // The counter belongs to the host and goes on over tests, so it is reset to make the
        // numbers predictable.
        pluginhost::resetReturnCodeCounterForTesting();
        const PluginFunctionTable* ta = pstest::tableOf(byTag("a"));
        const PluginFunctionTable* tb = pstest::tableOf(byTag("b"));
        char code[80];
        QStringList endings;
        ta->createReturnCode(byTag("a")->m_registeredID.toUtf8().constData(), code, sizeof code);
        // Takes everything from the third part on: "PR:{...}:1" gives "1". This works because the
        // registered ID contains no colon.
        endings.append(bufferText(code).section(':', 2));
        tb->createReturnCode(byTag("b")->m_registeredID.toUtf8().constData(), code, sizeof code);
        endings.append(bufferText(code).section(':', 2));
        ta->createReturnCode(byTag("a")->m_registeredID.toUtf8().constData(), code, sizeof code);
        endings.append(bufferText(code).section(':', 2));
        // One sequence for both plug-ins. With a counter per plug-in the endings would be 1, 1, 2.
        QCOMPARE(endings, QStringList({"1", "2", "3"}));
    }

    void menusKeepThePluginsOrder() {
        loadCase(QStringLiteral("pair"), {});
        PluginInfo* a = byTag("a");
        // The registry uses the registered ID as its key, which changes with each activation, so
        // an entry cannot be mistaken for one of an earlier activation.
        QVERIFY(g_pluginSupport->menuRegistry().contains(a->m_registeredID));
        const PluginMenuSet set = g_pluginSupport->menuRegistry().value(a->m_registeredID);
        // Icon names are relative to a folder named after the plug-in's ID inside the plugins
        // folder: "one.png" of a becomes "plugins/a/one.png".
        const QString icons = pstest::caseFolder("pair") + QStringLiteral("plugins/a/");
        QCOMPARE(set.icon, icons + "menu.png");
        QCOMPARE(set.menus.value(PLUGIN_MENU_TYPE_GLOBAL).size(), 2);
        QCOMPARE(set.menus.value(PLUGIN_MENU_TYPE_CLIENT).size(), 1);
        // A menu type without items has no entry, so a reader should ask with contains or value
        // and not expect an empty list.
        QVERIFY(!set.menus.contains(PLUGIN_MENU_TYPE_CHANNEL));
        const PluginMenuEntry* first = set.menus.value(PLUGIN_MENU_TYPE_GLOBAL).at(0);
        // The plug-in delivers UTF-8; the two bytes must come out as the single letter é.
        QCOMPARE(first->text, QString::fromUtf8("First \xc3\xa9"));
        QCOMPARE(first->icon, icons + "one.png");
        // The entry carries all that is needed to send a click back: the item's ID, its menu type
        // and the registered ID of the plug-in.
        QCOMPARE(first->data.value("id").toInt(), 1);
        QCOMPARE(first->data.value("type").toInt(), 0);
        QCOMPARE(first->data.value("pluginID").toString(), a->m_registeredID);
        QCOMPARE(set.menus.value(PLUGIN_MENU_TYPE_GLOBAL).at(1)->text, QStringLiteral("Second"));
        // An item without an icon must keep an empty name. Putting the folder in front regardless
        // would give a path to no picture.
        QVERIFY(set.menus.value(PLUGIN_MENU_TYPE_CLIENT).at(0)->icon.isEmpty());
        // Items, icon name and array all went back to the plug-in (3 + 1 + 1).
        QCOMPARE(journalOf("a").filter("freeMemory").size() >= 5, true);
        // A state set for an undeclared item is kept and harmless.
        pstest::tableOf(a)->setPluginMenuEnabled(a->m_registeredID.toUtf8().constData(), 99, 0);
        // The state set for item 99 can be read back although no such item exists, while item 1,
        // whose state was not set, counts as enabled.
        QVERIFY(!a->isMenuItemEnabled(99));
        QVERIFY(a->isMenuItemEnabled(1));
        a->deactivate();
        // Empty as a whole, so b has not put an entry into the registry either.
        QVERIFY(g_pluginSupport->menuRegistry().isEmpty());
    }

    void hotkeysAreReadAndTheRecordsFreed() {
        loadCase(QStringLiteral("pair"), {});
        PluginInfo* a = byTag("a");
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // in one piece, the 1 would become part of the escape.
        QCOMPARE(a->m_hotkeys.value("key1"), QString::fromUtf8("Hotkey \xc3\xbc" "1"));
        QCOMPARE(a->m_hotkeys.value("key2"), QString::fromUtf8("Hotkey \xc3\xbc" "2"));
        // Both records and the array went back to the plug-in, as did the
        // three menu items, the menu icon name and the item array.
        QCOMPARE(journalOf("a").count("freeMemory"), 3 + 5);
        // The event names the plug-in by its ID and the hotkey by its keyword; the readable text
        // is not used for delivery.
        g_pluginSupport->hotkeyEvent("a", "key2");
        QVERIFY(journalOf("a").contains("hotkey:key2"));
        a->deactivate();
        // The texts stay for the hotkey setup.
        QCOMPARE(a->m_hotkeys.size(), 2);
    }

    // ---- host functions

    // A text cut to the plug-in's buffer never ends inside a character:
    // cut there, the plug-in got invalid UTF-8 (a lead byte without the
    // bytes it announces), which a strict decoder refuses as a whole.
    void textResultIntoABuffer_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected");
        // Nine bytes and the closing zero fill ten exactly. In the next row the same text meets a
        // size of nine, so one character has to go.
        QTest::newRow("9 bytes into 10") << QByteArray("123456789") << 10 << QByteArray("123456789");
        QTest::newRow("9 bytes into 9") << QByteArray("123456789") << 9 << QByteArray("12345678");
        // Eight bytes are free, and the eighth would be the first half of é. The text therefore
        // ends after the seven digits.
        QTest::newRow("cut before a 2-byte character") << QByteArray("1234567\xc3\xa9") << 9 << QByteArray("1234567");
        // The é takes bytes seven and eight and just fits; only the x behind it is lost. This
        // guards against cutting off more than necessary.
        QTest::newRow("whole 2-byte character fits") << QByteArray("123456\xc3\xa9x") << 9 << QByteArray("123456\xc3\xa9");
        // Three bytes are free, and the third would be the first of the euro sign's three, so the
        // cut goes back to "ab".
        QTest::newRow("inside a 3-byte character") << QByteArray("ab\xe2\x82\xac") << 4 << QByteArray("ab");
        QTest::newRow("inside a 4-byte character")
            << QByteArray("ab\xf0\x9f\x98\x80" "c") << 6 << QByteArray("ab");
        // A size of one has room for the closing zero and nothing else.
        QTest::newRow("size 1 gives an empty text") << QByteArray("abc") << 1 << QByteArray();
    }
    void textResultIntoABuffer() {
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        // Four extra bytes follow the announced size. The fill character in them shows whether
        // something was written past the end.
        QByteArray buffer(size + 4, '#');
        pluginhost::copyTextResult(text, buffer.data(), size_t(size));
        QCOMPARE(QByteArray(buffer.constData()), expected);
        QCOMPARE(buffer.at(size), '#');  // nothing written past the buffer
        // A stateless decoder treats an unfinished character at the end as an error; one with
        // state would hold the bytes back and wait for more.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = strict.decode(QByteArray(buffer.constData()));
        QVERIFY2(!strict.hasError(), buffer.constData());
        QCOMPARE(decoded.toUtf8(), expected);
    }

    void pathsThroughTheTable() {
        loadCase(QStringLiteral("pair"), {});
        const PluginFunctionTable* table = pstest::tableOf(byTag("a"));
        char path[512];
        table->getPluginPath(path, sizeof path);
        // The path ends in a slash, so a plug-in can append a file name directly.
        QCOMPARE(bufferText(path), pstest::caseFolder("pair") + "plugins/");
        table->getConfigPath(path, sizeof path);
        QCOMPARE(bufferText(path), m_config.path() + '/');
        // getDirectories reads its own result's folder (the plug-ins folder)
        // and lists its sub-folders only.
        QDir(m_config.path()).mkpath(QString::fromUtf8("d\xc3\xa9j\xc3\xa0/sub one"));
        // The folder name has letters outside ASCII, so the path must be taken as UTF-8 to find
        // the folder at all.
        const QByteArray folder = (m_config.path() + QString::fromUtf8("/d\xc3\xa9j\xc3\xa0")).toUtf8();
        table->getDirectories(folder.constData(), path, sizeof path);
        // Only the name of the sub-folder is returned, not its path, and the blank in it is kept.
        QCOMPARE(bufferText(path), QStringLiteral("sub one"));
        table->urlsToBB("see www.example.com", path, sizeof path);
        // Checks only that a link tag was put in, not the complete result.
        QVERIFY(bufferText(path).contains("[URL"));
    }

    void pluginConnect_data() {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("nickname");
        QTest::addColumn<unsigned int>("result");
        QTest::addColumn<int>("port");
        // 99999 does not fit the range up to 65535 and must be refused; taken over into 16 bits it
        // would turn into another port.
        QTest::newRow("port too large") << QByteArray("h:99999") << QByteArray("n") << 0x602u << 0;
        // With more than one colon the host and the port cannot be told apart, so the address is
        // refused instead of guessed at.
        QTest::newRow("two colons") << QByteArray("h::1") << QByteArray("n") << 0x602u << 0;
        QTest::newRow("ends in a colon") << QByteArray("h:") << QByteArray("n") << 0x602u << 0;
        // Common number conversions accept "+5" as 5, so the digits have to be checked separately.
        QTest::newRow("port with a sign") << QByteArray("h:+5") << QByteArray("n") << 0x602u << 0;
        QTest::newRow("empty nickname") << QByteArray("h") << QByteArray("") << 0x602u << 0;
        QTest::newRow("empty address") << QByteArray("") << QByteArray("n") << 0x602u << 0;
        // An address without a port gets 9987.
        QTest::newRow("default port") << QByteArray("h") << QByteArray("n") << 0u << 9987;
        // The highest port is still allowed, which together with the first row marks the limit
        // from both sides.
        QTest::newRow("given port") << QByteArray("h:65535") << QByteArray("n") << 0u << 65535;
    }
    void pluginConnect() {
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, nickname);
        QFETCH(unsigned int, result);
        QFETCH(int, port);
        m_services.connects.clear();
        uint64 handler = 0;
        // Called directly on the test's own thread, so the recording is complete when the function
        // returns. Among the profile arguments are both empty texts and null pointers, since both
        // have to lead to the defaults.
        QCOMPARE(pluginhost::pluginConnect(PLUGIN_CONNECT_TAB_NEW, "Label", address.constData(), "pw",
                                           nickname.constData(), "Lobby", "cpw", "", nullptr, "Mine", "", nullptr,
                                           "token", "fon", &handler),
                 result);
        // An address or nickname that is refused must not reach the interface at all, not even
        // partly.
        if (result != 0) {
            QVERIFY(m_services.connects.isEmpty());
            return;
        }
        QCOMPARE(m_services.connects.size(), 1);
        const ConnectInfo info = m_services.connects.first();
        QCOMPARE(info.address, QStringLiteral("h"));
        QCOMPARE(int(info.port), port);
        QCOMPARE(info.label, QStringLiteral("Label"));
        QCOMPARE(info.nickname, QString::fromUtf8(nickname));
        QCOMPARE(info.defaultChannel, QStringLiteral("Lobby"));
        // The two arguments left open come back as the defaults of kind 0 and kind 1, while the
        // hotkey profile "Mine", which was given, is kept.
        QCOMPARE(info.captureProfile, QStringLiteral("Profile 0"));
        QCOMPARE(info.playbackProfile, QStringLiteral("Profile 1"));
        QCOMPARE(info.hotkeyProfile, QStringLiteral("Mine"));
        // The default is known by its display name "Female"; the connection must carry the folder
        // that belongs to it.
        QCOMPARE(info.soundPack, QStringLiteral("default_female"));
        QCOMPARE(info.identity, QStringLiteral("Default"));
        QCOMPARE(info.privilegeKey, QStringLiteral("token"));
        QCOMPARE(info.phoneticNickname, QStringLiteral("fon"));
        // The connection was not started from a bookmark, so it must not refer to one.
        QVERIFY(info.bookmarkUuid.isNull());
        QCOMPARE(handler, uint64(42));
    }

    // The calling thread blocks until the UI thread has carried out the request. Here the test's
    // thread is the UI thread, so it has to keep its event loop running in the meantime.
    void pluginConnectFromAnotherThreadRunsOnTheUiThread() {
        m_services.connects.clear();
        m_services.connectThreads.clear();
        // 0xFFFF stands for "no answer yet". It is none of the results expected here, so the wait
        // below can tell the two apart.
        std::atomic<unsigned int> answer{0xFFFF};
        std::thread caller([&answer] {
            uint64 handler = 0;
            answer = pluginhost::pluginConnect(PLUGIN_CONNECT_TAB_CURRENT, nullptr, "h:1", nullptr, "n", nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               &handler);
        });
        // This macro processes events while it waits. Joining first would block both threads,
        // since the caller waits for an event that this thread has to process.
        QTRY_VERIFY_WITH_TIMEOUT(answer.load() != 0xFFFF, 30000);
        caller.join();
        QCOMPARE(answer.load(), 0u);
        // Exactly one call was recorded, and it ran on the test's thread, not on the one that
        // asked.
        QCOMPARE(m_services.connectThreads, QList<QThread*>({QThread::currentThread()}));
        QCOMPARE(m_services.connectTabs.last(), PLUGIN_CONNECT_TAB_CURRENT);
    }

    // The defaults of a connection or bookmark come from the settings, whose
    // database belongs to the UI thread: a plug-in calling from its own thread
    // must not have them read there.
    void connectDefaultsFromAnotherThreadAreReadOnTheUiThread() {
        // The recordings of earlier tests are cleared, the thread list above all, because every
        // entry in it is compared below.
        m_services.connects.clear();
        m_services.addedBookmarks.clear();
        m_services.addBookmarkThreads.clear();
        m_services.defaultReadThreads.clear();
        std::atomic<unsigned int> connectAnswer{0xFFFF};
        std::atomic<unsigned int> bookmarkAnswer{0xFFFF};
        std::thread caller([&connectAnswer, &bookmarkAnswer] {
            uint64 handler = 0;
            // The profile, identity and sound pack arguments are null, so each of them makes the
            // host look up a default.
            connectAnswer = pluginhost::pluginConnect(PLUGIN_CONNECT_TAB_NEW, nullptr, "h:1", nullptr, "n", nullptr,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, &handler);
            bookmarkAnswer = pluginhost::pluginAddBookmark(nullptr, "label", "h:2", nullptr, "n", nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                           nullptr);
        });
        // Both answers are awaited in one loop that processes events, since the second request is
        // made only after the first has been answered.
        QTRY_VERIFY_WITH_TIMEOUT(connectAnswer.load() != 0xFFFF && bookmarkAnswer.load() != 0xFFFF, 30000);
        caller.join();
        QCOMPARE(connectAnswer.load(), 0u);
        QCOMPARE(bookmarkAnswer.load(), 0u);
        // Waited for separately, so the test does not depend on the bookmark having been added by
        // the time the function answered.
        QTRY_COMPARE_WITH_TIMEOUT(m_services.addedBookmarks.size(), 1, 30000);
        QVERIFY(m_services.addBookmarkThreads == QList<QThread*>({QThread::currentThread()}));
        // Without this check the loop below would also pass if no default had been read at all.
        QVERIFY(!m_services.defaultReadThreads.isEmpty());
        // Compared as pointers only: the caller's thread object is gone by now.
        for (QThread* thread : m_services.defaultReadThreads) QVERIFY(thread == QThread::currentThread());
        QCOMPARE(m_services.connects.last().captureProfile, QStringLiteral("Profile 0"));
        QCOMPARE(m_services.connects.last().soundPack, QStringLiteral("default_female"));
        QCOMPARE(m_services.addedBookmarks.last().identity, QStringLiteral("Default"));
        // The port comes from the address "h:2", which also shows that the bookmark was not mixed
        // up with the connection to port 1.
        QCOMPARE(m_services.addedBookmarks.last().port, quint16(2));
    }

    // While a thread is inside a shared walk, it must not wait for the UI thread: that thread may
    // itself be waiting for the walk to end. The functions therefore refuse at once with 0x704.
    void handOverFunctionsInsideALockedWalkAnswerAtOnce() {
        m_services.connects.clear();
        std::atomic<unsigned int> connect{0xFFFF};
        std::atomic<unsigned int> bookmarks{0xFFFF};
        std::atomic<unsigned int> toBookmark{0xFFFF};
        std::thread audio([&] {
            // Lives until the end of the thread's function, so all three calls below are made from
            // inside the walk.
            PluginSharedWalk walk;
            uint64 handler = 0;
            connect = pluginhost::pluginConnect(PLUGIN_CONNECT_TAB_NEW, nullptr, "h", nullptr, "n", nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &handler);
            PluginBookmarkList* list = reinterpret_cast<PluginBookmarkList*>(0x1);
            bookmarks = pluginhost::getBookmarkList(&list);
            toBookmark = pluginhost::pluginConnectToBookmark(
                PLUGIN_CONNECT_TAB_NEW, "{12345678-1234-1234-1234-123456789abc}", &handler);
        });
        // The UI thread does not run its event loop here: a waiting call
        // would never return.
        audio.join();
        QCOMPARE(connect.load(), 0x704u);
        QCOMPARE(bookmarks.load(), 0x704u);
        QCOMPARE(toBookmark.load(), 0x704u);
        // A refused request must not be kept for later either; nothing may have reached the
        // interface.
        QVERIFY(m_services.connects.isEmpty());
    }

    void threadWaitingForTheUiThreadEndsInItsPluginsShutdown() {
        // A plug-in whose thread asks to connect while the plug-in is being
        // switched off, and whose shutdown waits for that thread.
        loadCase(QStringLiteral("pair"), {});
        PluginInfo* a = byTag("a");
        QVERIFY(a != nullptr && a->m_activated);
        // A copy of the whole table, not a pointer. The original lies in the library's memory,
        // which is gone after deactivation, while the functions it points to belong to the host.
        const PluginFunctionTable table = *pstest::tableOf(a);
        m_services.connects.clear();
        std::atomic<unsigned int> answer{0xFFFF};
        // The thread takes its own copy of the table and a reference to the answer, and the answer
        // stays in scope until the thread has been joined.
        std::thread worker([&answer, table] {
            uint64 handler = 0;
            answer = table.pluginConnect(PLUGIN_CONNECT_TAB_NEW, nullptr, "h:1", nullptr, "n", nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &handler);
        });
        // Runs inside the plug-in's shutdown, on the thread that called deactivate. Joining there
        // means that the UI thread waits for the worker while the worker waits for the UI thread,
        // unless the host releases the worker first.
        s_atShutdown = [&worker](const QString& tag) {
            if (tag == QLatin1String("a") && worker.joinable()) worker.join();
        };
        a->deactivate();
        // The hook refers to the local thread object, so it is removed before later plug-ins shut
        // down and before that object goes away.
        s_atShutdown = nullptr;
        // Shows that the join really took place in the shutdown. If the hook had not run, the
        // thread would still be joinable.
        QVERIFY(!worker.joinable());
        // The request could not be run: it is dropped, now and later.
        QCOMPARE(answer.load(), 1u);
        // Gives a request that might still be queued the chance to run; the empty list afterwards
        // shows that none was left.
        QCoreApplication::processEvents();
        QVERIFY(m_services.connects.isEmpty());

        // Without a shutdown running the same request waits and is run.
        std::thread caller([&answer, table] {
            uint64 handler = 0;
            answer = table.pluginConnect(PLUGIN_CONNECT_TAB_NEW, nullptr, "h:1", nullptr, "n", nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &handler);
        });
        // The answer still holds 1 from the first part, so waiting for 0 cannot end early. The
        // plug-in is inactive, but its copied table still leads to the host's functions.
        QTRY_VERIFY_WITH_TIMEOUT(answer.load() == 0u, 30000);
        caller.join();
        QCOMPARE(m_services.connects.size(), 1);
    }

    // No UUID and a text that is none are both refused with 0x602 before a tab is asked for, and
    // neither call needs the UI thread to wait.
    void connectToBookmarkNeedsAValidUuid() {
        uint64 handler = 0;
        QCOMPARE(pluginhost::pluginConnectToBookmark(PLUGIN_CONNECT_TAB_NEW, nullptr, &handler), 0x602u);
        QCOMPARE(pluginhost::pluginConnectToBookmark(PLUGIN_CONNECT_TAB_NEW, "not-a-uuid", &handler), 0x602u);
    }

    void withoutMainWindow() {
        // The tests share one registration, so the results are first collected in variables and
        // the services are put back before anything is compared. A failing check in between would
        // end the function and leave the following tests without them.
        setPluginUiServices(nullptr);
        uint64 handler = 0;
        // Starts as a pointer that is not null, so the check for null further down proves that the
        // function cleared it even though it failed.
        PluginBookmarkList* list = reinterpret_cast<PluginBookmarkList*>(0x1);
        const unsigned int bookmarks = pluginhost::getBookmarkList(&list);
        const unsigned int connect = pluginhost::pluginConnect(PLUGIN_CONNECT_TAB_NEW, nullptr, "h", nullptr, "n",
                                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                               nullptr, nullptr, nullptr, &handler);
        char buffer[16];
        unsigned short port = 0;
        // With no interface there is no tab either, so the answer is the general error 1 and not
        // the 0x704 of the functions that need the interface itself.
        const unsigned int info = pluginhost::getServerConnectInfo(1, buffer, &port, nullptr, sizeof buffer);
        const uint64 current = pluginhost::getCurrentServerConnectionHandlerID();
        setPluginUiServices(&m_services);
        QCOMPARE(bookmarks, 0x704u);
        QVERIFY(list == nullptr);
        QCOMPARE(connect, 0x704u);
        QCOMPARE(info, 1u);
        // 0 means that there is no current connection.
        QCOMPARE(current, uint64(0));
    }

    // Checks the failing calls first. Even then the outputs have to be set, to -1 and null, so
    // that a plug-in that ignores the result does not use leftovers.
    void profileList() {
        int index = 7;
        char** names = nullptr;
        QCOMPARE(pluginhost::getProfileList(PluginGuiProfile(5), &index, &names), 0x602u);
        QCOMPARE(index, -1);
        QVERIFY(names == nullptr);
        // The list is the purpose of the call, so a null pointer for it is refused although the
        // kind is valid.
        QCOMPARE(pluginhost::getProfileList(PLUGIN_GUI_IDENTITY, &index, nullptr), 0x602u);
        QCOMPARE(pluginhost::getProfileList(PLUGIN_GUI_IDENTITY, &index, &names), 0u);
        QVERIFY(names != nullptr);
        QStringList got;
        // The array has no length; a null pointer marks its end.
        for (char** n = names; *n != nullptr; ++n) {
            got.append(QString::fromUtf8(*n));
            // Each name is freed after it has been copied. The array itself follows after the
            // loop, because the loop still reads from it.
            vmxclient_freeMemory(*n);
        }
        vmxclient_freeMemory(names);
        QCOMPARE(got, m_services.identities);
        QCOMPARE(index, 2);  // the last entry equal to the default name
    }

    // Goes through the functions that ask a server tab, step by step on one tab. The steps depend
    // on each other: paths, status and protection changed here apply to the calls that follow.
    void serverTabRequests() {
        // The ID lists end with a zero, so this one is empty. It counts as success, but no request
        // may be sent to the tab.
        const anyID onlyZero[] = {0};
        QCOMPARE(pluginhost::requestMuteClients(1, onlyZero, nullptr), 0u);
        QCOMPARE(m_services.tab.muteRequests, 0);
        QCOMPARE(pluginhost::requestMuteClients(1, nullptr, nullptr), 1u);
        const anyID two[] = {3, 4, 0};
        QCOMPARE(pluginhost::requestMuteClients(1, two, nullptr), 0u);
        // The closing zero is not passed on as an ID.
        QCOMPARE(m_services.tab.mutedClients, QList<anyID>({3, 4}));
        QCOMPARE(pluginhost::requestMuteClients(2, two, nullptr), 1u);  // no such tab
        // The tab still exists but is not connected. That has an error of its own, different from
        // the 1 for a tab that does not exist.
        m_services.tab.status = 0;
        QCOMPARE(pluginhost::requestMuteClients(1, two, nullptr), 0x702u);
        // Set back, because the calls below and later tests use the same tab object.
        m_services.tab.status = 4;

        char host[8];
        char password[8];
        unsigned short port = 0;
        QCOMPARE(pluginhost::getServerConnectInfo(1, nullptr, &port, password, sizeof host), 1u);
        QCOMPARE(pluginhost::getServerConnectInfo(1, host, &port, password, sizeof host), 0u);
        // Of "voice.example" seven characters remain, and the eighth byte is the closing zero. The
        // call still counts as a success.
        QCOMPARE(QByteArray(host), QByteArray("voice.e"));
        QCOMPARE(int(port), 9987);
        QCOMPARE(QByteArray(password), QByteArray("secret"));

        char path[32];
        // Channel 0 is refused as an argument, while channel 9 is merely unknown so far and gives
        // 0x300. It becomes known when its path is inserted below.
        QCOMPARE(pluginhost::getChannelConnectInfo(1, 0, path, nullptr, sizeof path), 1u);
        QCOMPARE(pluginhost::getChannelConnectInfo(1, 9, path, nullptr, sizeof path), 0x300u);
        m_services.tab.paths.insert(9, QStringLiteral("Top/a\\/b"));
        // Old content in the buffer shows that a channel without a password leads to an empty text
        // and not to an untouched buffer.
        std::strcpy(password, "old");
        QCOMPARE(pluginhost::getChannelConnectInfo(1, 9, path, password, sizeof path), 0u);
        // The slash inside the channel's name keeps its backslash, so it can still be told from
        // the slash that separates two channels.
        QCOMPARE(QByteArray(path), QByteArray("Top/a\\/b"));
        QCOMPARE(QByteArray(password), QByteArray());
        // The remembered password comes only for a protected channel.
        ChannelPasswordCache::forServer(1)->setPassword(9, QStringLiteral("chan pw"));
        QCOMPARE(pluginhost::getChannelConnectInfo(1, 9, path, password, sizeof path), 0u);
        QCOMPARE(QByteArray(password), QByteArray());
        // The only change from the call before is that the channel now counts as protected, so the
        // password that now appears is due to that alone.
        m_services.tab.protectedChannels.append(9);
        QCOMPARE(pluginhost::getChannelConnectInfo(1, 9, path, password, sizeof path), 0u);
        QCOMPARE(QByteArray(password), QByteArray("chan pw"));
        // The cache is kept per server outside this object, so it is removed before another test
        // uses server 1.
        ChannelPasswordCache::destroyForServer(1);

        int flag = -1;
        // A missing output is checked before the client is looked up: client 5 exists, and the
        // answer is still 1.
        QCOMPARE(pluginhost::isReceivingWhisper(1, 5, nullptr), 1u);
        QCOMPARE(pluginhost::isReceivingWhisper(1, 6, &flag), 0x200u);
        QCOMPARE(pluginhost::isReceivingWhisper(1, 5, &flag), 0u);
        QCOMPARE(flag, 1);
        // The same variable still holds 1, so the 0 below must have been written by this call.
        QCOMPARE(pluginhost::isOnWhisperList(1, 5, &flag), 0u);
        QCOMPARE(flag, 0);
        char name[16];
        QCOMPARE(pluginhost::getClientDisplayName(1, 6, name, sizeof name), 0x200u);
        QCOMPARE(pluginhost::getClientDisplayName(1, 5, name, sizeof name), 0u);
        QCOMPARE(QByteArray(name), QByteArray("Five"));
        // The tab has no avatar for anyone, and that has an error number of its own.
        QCOMPARE(pluginhost::getAvatar(1, 5, name, sizeof name), 0x707u);
        unsigned int permission = 0;
        // Two different failures: without an output the call itself is wrong and gives 0x602,
        // whereas an unknown name gives 1.
        QCOMPARE(pluginhost::getPermissionIDByName(1, "i_x", nullptr), 0x602u);
        QCOMPARE(pluginhost::getPermissionIDByName(1, "i_x", &permission), 1u);
        // The type is checked by its value: 3 is no kind of item and is refused, although the tab
        // would accept any request.
        QCOMPARE(pluginhost::requestInfoUpdate(1, PluginItemType(3), 1), 1u);
        QCOMPARE(pluginhost::requestInfoUpdate(1, PLUGIN_CLIENT, 1), 0u);
    }

    void volumeModifierIsLimited_data() {
        // The rows lie above, below and inside the range from -50 to 20, so both limits and the
        // unchanged case are covered.
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("limited");
        QTest::newRow("above") << 35.0f << 20.0f;
        QTest::newRow("below") << -80.0f << -50.0f;
        QTest::newRow("inside") << -3.5f << -3.5f;
    }
    void volumeModifierIsLimited() {
        QFETCH(float, value);
        QFETCH(float, limited);
        // Compares with the limited value directly, so no connection or client is needed.
        QCOMPARE(pluginhost::limitedVolumeModifier(value), limited);
    }

    // ---- the table

    void tableHas209SlotsInTheirPlaces() {
        // Plug-ins are compiled against this layout and reach the functions by position. The size
        // rules out an added or missing member, as well as padding between them, already when the
        // test is built.
        static_assert(sizeof(PluginFunctionTable) == 209 * sizeof(void*), "209 pointers, nothing else");
        QCOMPARE(int(sizeof kSlots / sizeof kSlots[0]), 209);
        const PluginFunctionTable table = buildPluginFunctionTable();
        // The struct holds nothing but pointers of equal size, so it can be read as an array and
        // each slot be reached by its number.
        const auto* entries = reinterpret_cast<const void* const*>(&table);
        for (const SlotRow& row : kSlots) {
            // With 8 byte pointers slot 39 has to lie at byte 312. A member moved in the header is
            // found here, even if the right function is assigned to it.
            QVERIFY2(row.offset == size_t(row.slot) * sizeof(void*), row.member);
            QVERIFY2(entries[row.slot] != nullptr, row.member);
            // Most slots lead straight to the client library; the host puts its own functions into
            // slots 39, 59 to 62, 64, 65 and 179 to 208. Slot 46 is special in that member and
            // function have different names.
            QVERIFY2(entries[row.slot] == row.target, row.member);
        }
    }

    // The table of b is fetched once and used after a was switched off and on, so a reload of one
    // plug-in must not touch what another one holds.
    void pluginsKeepTheirTableAcrossOthersReactivation() {
        loadCase(QStringLiteral("pair"), {});
        const PluginFunctionTable* tb = pstest::tableOf(byTag("b"));
        byTag("a")->deactivate();
        QVERIFY(byTag("a")->activate());
        char* version = nullptr;
        // The function allocates the text, so it is given back through freeMemory of the same
        // table and not with free or delete.
        QCOMPARE(tb->getClientLibVersion(&version), 0u);
        QVERIFY(version != nullptr);
        tb->freeMemory(version);
        // The double's current tab has ID 1, which shows that the host's own functions in the
        // table still work, not only those of the client library.
        QCOMPARE(tb->getCurrentServerConnectionHandlerID(), uint64(1));
    }
};

// Creates an application object without a graphical interface. Its event loop is all these tests
// need, and the thread that runs it counts as the UI thread.
QTEST_GUILESS_MAIN(PluginSupportTest)
#include "test_pluginsupport.moc"
