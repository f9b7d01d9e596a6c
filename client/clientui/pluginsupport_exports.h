/*
 * Expands one macro list into three things that must agree: an enumerator, a function pointer type
 * and, in the source file, a symbol name for each export. A position is therefore the shared key:
 * the enumerator picks the type at compile time and the symbol text at run time. Host code passes
 * the enumerator as a template argument, as in exportAt<PluginExport_onHotkeyRecordedEvent>(),
 * after asking isCallable whether the plug-in can take the call.
 */
#pragma once
// The exports the host looks up in a plug-in, by their fixed position in
// PluginInfo's export table. Callers name an export by its position and get
// a pointer of the export's own type, so a call with wrong arguments does
// not compile.

#include <vmxplugin/vmxplugin.h>

// Entries must stay in ascending order without gaps. The enum and the types use the written
// number, but the symbol table ignores it and fills its slots in list order. With two lines
// swapped everything would still compile, yet pluginExportSymbol would return a name that belongs
// to another position's type. Each name also has to match a vmxplugin_ function declared in
// vmxplugin.h, since the type is taken from that declaration.
#define VMX_PLUGIN_EXPORT_LIST(X) \
    X(0, setFunctionPointers) \
    X(1, setFunctionPointersExtra) \
    X(2, name) \
    X(3, version) \
    X(4, apiVersion) \
    X(5, author) \
    X(6, description) \
    X(7, init) \
    X(8, shutdown) \
    X(9, registerPluginID) \
    X(10, configure) \
    X(11, offersConfigure) \
    X(12, currentServerConnectionChanged) \
    X(13, commandKeyword) \
    X(14, processCommand) \
    X(15, infoTitle) \
    X(16, infoData) \
    X(17, freeMemory) \
    X(18, requestAutoload) \
    X(19, initMenus) \
    X(20, initHotkeys) \
    X(21, onConnectStatusChangeEvent) \
    X(22, onNewChannelEvent) \
    X(23, onNewChannelCreatedEvent) \
    X(24, onDelChannelEvent) \
    X(25, onChannelMoveEvent) \
    X(26, onUpdateChannelEvent) \
    X(27, onUpdateChannelEditedEvent) \
    X(28, onUpdateClientEvent) \
    X(29, onClientMoveEvent) \
    X(30, onClientMoveSubscriptionEvent) \
    X(31, onClientMoveTimeoutEvent) \
    X(32, onClientMoveMovedEvent) \
    X(33, onClientKickFromChannelEvent) \
    X(34, onClientKickFromServerEvent) \
    X(35, onClientIDsEvent) \
    X(36, onClientIDsFinishedEvent) \
    X(37, onServerEditedEvent) \
    X(38, onServerUpdatedEvent) \
    X(39, onServerErrorEvent) \
    X(40, onServerStopEvent) \
    X(41, onTextMessageEvent) \
    X(42, onTalkStatusChangeEvent) \
    X(43, onConnectionInfoEvent) \
    X(44, onServerConnectionInfoEvent) \
    X(45, onChannelSubscribeEvent) \
    X(46, onChannelSubscribeFinishedEvent) \
    X(47, onChannelUnsubscribeEvent) \
    X(48, onChannelUnsubscribeFinishedEvent) \
    X(49, onChannelDescriptionUpdateEvent) \
    X(50, onChannelPasswordChangedEvent) \
    X(51, onPlaybackShutdownCompleteEvent) \
    X(52, onSoundDeviceListChangedEvent) \
    X(53, onEditPlaybackVoiceDataEvent) \
    X(54, onEditPostProcessVoiceDataEvent) \
    X(55, onEditMixedPlaybackVoiceDataEvent) \
    X(56, onEditCapturedVoiceDataEvent) \
    X(57, onCustom3dRolloffCalculationClientEvent) \
    X(58, onCustom3dRolloffCalculationWaveEvent) \
    X(59, onUserLoggingMessageEvent) \
    X(60, onClientBanFromServerEvent) \
    X(61, onClientPokeEvent) \
    X(62, onClientSelfVariableUpdateEvent) \
    X(63, onFileListEvent) \
    X(64, onFileListFinishedEvent) \
    X(65, onFileInfoEvent) \
    X(66, onServerGroupListEvent) \
    X(67, onServerGroupListFinishedEvent) \
    X(68, onServerGroupByClientIDEvent) \
    X(69, onServerGroupPermListEvent) \
    X(70, onServerGroupPermListFinishedEvent) \
    X(71, onServerGroupClientListEvent) \
    X(72, onChannelGroupListEvent) \
    X(73, onChannelGroupListFinishedEvent) \
    X(74, onChannelGroupPermListEvent) \
    X(75, onChannelGroupPermListFinishedEvent) \
    X(76, onChannelPermListEvent) \
    X(77, onChannelPermListFinishedEvent) \
    X(78, onClientPermListEvent) \
    X(79, onClientPermListFinishedEvent) \
    X(80, onChannelClientPermListEvent) \
    X(81, onChannelClientPermListFinishedEvent) \
    X(82, onClientChannelGroupChangedEvent) \
    X(83, onServerPermissionErrorEvent) \
    X(84, onPermissionListGroupEndIDEvent) \
    X(85, onPermissionListEvent) \
    X(86, onPermissionListFinishedEvent) \
    X(87, onPermissionOverviewEvent) \
    X(88, onPermissionOverviewFinishedEvent) \
    X(89, onServerGroupClientAddedEvent) \
    X(90, onServerGroupClientDeletedEvent) \
    X(91, onClientNeededPermissionsEvent) \
    X(92, onClientNeededPermissionsFinishedEvent) \
    X(93, onFileTransferStatusEvent) \
    X(94, onClientChatClosedEvent) \
    X(95, onClientChatComposingEvent) \
    X(96, onServerLogEvent) \
    X(97, onServerLogFinishedEvent) \
    X(98, onMessageListEvent) \
    X(99, onMessageGetEvent) \
    X(100, onClientDBIDfromUIDEvent) \
    X(101, onClientNamefromUIDEvent) \
    X(102, onClientNamefromDBIDEvent) \
    X(103, onComplainListEvent) \
    X(104, onBanListEvent) \
    X(105, onClientServerQueryLoginPasswordEvent) \
    X(106, onPluginCommandEvent) \
    X(107, onIncomingClientQueryEvent) \
    X(108, onServerTemporaryPasswordListEvent) \
    X(109, onPrivateChannelCreatedEvent) \
    X(110, onClientPrioritySpeakerChangedEvent) \
    X(111, onAvatarUpdated) \
    X(112, onMenuItemEvent) \
    X(113, onHotkeyEvent) \
    X(114, onHotkeyRecordedEvent)

// PluginExportCount is written by hand and has to be the last position plus one, here 114 + 1. It
// sizes the symbol table: a new entry at 115 without raising the count gives too many initializers
// and does not compile, while a count set too high leaves null names at the end.
enum PluginExport : int {
#define VMX_PLUGIN_EXPORT_ENUM(pos, name) PluginExport_##name = pos,
    VMX_PLUGIN_EXPORT_LIST(VMX_PLUGIN_EXPORT_ENUM)
#undef VMX_PLUGIN_EXPORT_ENUM
    PluginExportCount = 115
};

// Declared without a body, so a position that has no entry in the list fails to compile instead of
// getting some default type.
template <int Position>
struct PluginExportType;

// X(7, init) becomes PluginExportType<7>, whose type is that of &vmxplugin_init. The operand of
// decltype is not evaluated, so only the declaration is needed and the host does not have to link
// against such a function.
#define VMX_PLUGIN_EXPORT_TYPE(pos, name) \
    template <>                           \
    struct PluginExportType<pos> {        \
        using type = decltype(&vmxplugin_##name); \
    };
// A position used twice in the list stops here as a redefinition; the enum alone would accept two
// names with the same value.
VMX_PLUGIN_EXPORT_LIST(VMX_PLUGIN_EXPORT_TYPE)
#undef VMX_PLUGIN_EXPORT_TYPE

// The symbol name of the export at a position ("vmxplugin_" and its name).
const char* pluginExportSymbol(int position);
