/*
 * Expands a caller's macro once per connection event, so that one list of rows can produce several
 * kinds of code. JumpPad passes two macros through it: one turns each name and its parameter list
 * into a signal declaration, the other pastes the work word onto a macro name to choose the
 * emitter. Only TEXTS yields a generated member there; a QUERIED row needs its emit member
 * declared by hand in JumpPad, and a VALUES row gets none. The parameter list stays in parentheses
 * so that its commas don't split it into further macro arguments, and it is pasted unchanged after
 * the signal's name.
 */
#pragma once
// The one table of the connection events a JumpPad carries. Each row:
//   ROW(index, Name, table, slot, work, (signal parameters))
// index  the signal's place among JumpPad's signals (and in its meta data);
// Name   the signal is on<Name>, the library's table field on<Name>Event,
//        the converting member (for TEXTS and QUERIED rows) emit<Name>;
// table  Event, Extra or Private: the library callback table of the event;
// slot   the field's position in that table;
// work   VALUES: the callback's values go out unchanged;
//        TEXTS: the same arguments, each text decoded from UTF-8;
//        QUERIED: the library is asked for what the event does not carry.
// JumpPad's signals, its emit members, the callback tables and the checks of
// their positions are all expanded from these rows, so they cannot drift
// apart. Rows stay in index order.

#define VMX_JUMPPAD_SIGNALS(ROW) \
    ROW(0, ConnectStatusChange, Event, 0, VALUES, (int newStatus, uint errorNumber)) \
    ROW(1, ServerProtocolVersion, Event, 1, VALUES, (int protocolVersion)) \
    ROW(2, NewChannel, Event, 2, QUERIED, (uint64 channelID, uint64 channelParentID, QString channelName)) \
    ROW(3, NewChannelCreated, Event, 3, QUERIED, (uint64 channelID, uint64 channelParentID, anyID invokerID, QString invokerName, QString invokerUniqueIdentifier, QString channelName)) \
    ROW(4, DelChannel, Event, 4, TEXTS, (uint64 channelID, anyID invokerID, QString invokerName, QString invokerUniqueIdentifier)) \
    ROW(5, ChannelMove, Event, 5, TEXTS, (uint64 channelID, uint64 newChannelParentID, anyID invokerID, QString invokerName, QString invokerUniqueIdentifier)) \
    ROW(6, UpdateChannel, Event, 6, QUERIED, (uint64 channelID, QString channelName)) \
    ROW(7, UpdateChannelEdited, Event, 7, QUERIED, (uint64 channelID, anyID invokerID, QString invokerName, QString invokerUniqueIdentifier, QString channelName)) \
    ROW(8, UpdateClient, Event, 8, TEXTS, (anyID clientID, anyID invokerID, QString invokerName, QString invokerUniqueIdentifier)) \
    ROW(9, ClientMove, Event, 9, QUERIED, (anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, QString moveMessage, QString clientName, int clientType, QString uniqueClientID, int talkPower)) \
    ROW(10, ClientMoveSubscription, Event, 10, QUERIED, (anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, QString clientName, int clientType, QString uniqueClientID, int talkPower)) \
    ROW(11, ClientMoveTimeout, Event, 11, QUERIED, (anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, QString timeoutMessage, QString clientName, int clientType, QString uniqueClientID, int talkPower)) \
    ROW(12, ClientMoveMoved, Event, 12, QUERIED, (anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID moverID, QString moverName, QString moverUniqueIdentifier, QString moveMessage, QString clientName, int clientType, QString uniqueClientID, int talkPower)) \
    ROW(13, ClientKickFromChannel, Event, 13, QUERIED, (anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, QString kickerName, QString kickerUniqueIdentifier, QString kickMessage, QString clientName, int clientType, QString uniqueClientID, int talkPower)) \
    ROW(14, ClientKickFromServer, Event, 14, QUERIED, (anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, QString kickerName, QString kickerUniqueIdentifier, QString kickMessage, QString clientName, int clientType, QString uniqueClientID, int talkPower)) \
    ROW(15, ClientIDs, Event, 15, TEXTS, (QString uniqueClientIdentifier, anyID clientID, QString clientName)) \
    ROW(16, ClientIDsFinished, Event, 16, VALUES, ()) \
    ROW(17, ServerEdited, Event, 17, TEXTS, (anyID editerID, QString editerName, QString editerUniqueIdentifier)) \
    ROW(18, ServerUpdated, Event, 18, VALUES, ()) \
    ROW(19, ServerError, Event, 19, TEXTS, (QString errorMessage, uint error, QString returnCode, QString extraMessage)) \
    ROW(20, ServerStop, Event, 20, TEXTS, (QString shutdownMessage)) \
    ROW(21, TextMessage, Event, 21, TEXTS, (anyID targetMode, anyID toID, anyID fromID, QString fromName, QString fromUniqueIdentifier, QString message)) \
    ROW(22, TalkStatusChange, Event, 22, VALUES, (int status, int isReceivedWhisper, anyID clientID)) \
    ROW(23, IgnoredWhisper, Event, 23, VALUES, (anyID clientID)) \
    ROW(24, ConnectionInfo, Event, 24, VALUES, (anyID clientID)) \
    ROW(25, ServerConnectionInfo, Event, 25, VALUES, ()) \
    ROW(26, ChannelSubscribe, Event, 26, VALUES, (uint64 channelID)) \
    ROW(27, ChannelSubscribeFinished, Event, 27, VALUES, ()) \
    ROW(28, ChannelUnsubscribe, Event, 28, VALUES, (uint64 channelID)) \
    ROW(29, ChannelUnsubscribeFinished, Event, 29, VALUES, ()) \
    ROW(30, ChannelDescriptionUpdate, Event, 30, VALUES, (uint64 channelID)) \
    ROW(31, ChannelPasswordChanged, Event, 31, VALUES, (uint64 channelID)) \
    ROW(32, PlaybackShutdownComplete, Event, 32, VALUES, ()) \
    ROW(33, ClientBanFromServer, Extra, 0, QUERIED, (anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, QString kickerName, QString kickerUniqueIdentifier, uint64 time, QString kickMessage, QString clientName, int clientType, QString uniqueClientID, int talkPower)) \
    ROW(34, ClientPoke, Extra, 1, TEXTS, (anyID fromClientID, QString pokerName, QString pokerUniqueIdentity, QString message)) \
    ROW(35, ClientSelfVariableUpdate, Extra, 2, TEXTS, (int flag, QString oldValue, QString newValue)) \
    ROW(36, FileList, Extra, 3, TEXTS, (uint64 channelID, QString path, QString name, uint64 size, uint64 datetime, int type, uint64 incompletesize, QString returnCode)) \
    ROW(37, FileListFinished, Extra, 4, TEXTS, (uint64 channelID, QString path)) \
    ROW(38, FileInfo, Extra, 5, TEXTS, (uint64 channelID, QString name, uint64 size, uint64 datetime)) \
    ROW(39, ServerGroupList, Extra, 6, TEXTS, (uint64 serverGroupID, QString name, int type, int iconID, int saveDB, int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower)) \
    ROW(40, ServerGroupListFinished, Extra, 7, VALUES, ()) \
    ROW(41, ServerGroupByClientID, Extra, 8, TEXTS, (QString name, uint64 serverGroupID, uint64 clientDatabaseID)) \
    ROW(42, ServerGroupPermList, Extra, 9, VALUES, (uint64 serverGroupID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip)) \
    ROW(43, ServerGroupPermListFinished, Extra, 10, VALUES, (uint64 serverGroupID)) \
    ROW(44, ServerGroupClientList, Extra, 11, TEXTS, (uint64 serverGroupID, uint64 clientDatabaseID, QString clientNickName, QString clientUniqueID)) \
    ROW(45, ChannelGroupList, Extra, 12, TEXTS, (uint64 channelGroupID, QString name, int type, int iconID, int saveDB, int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower)) \
    ROW(46, ChannelGroupListFinished, Extra, 13, VALUES, ()) \
    ROW(47, ChannelGroupClientList, Extra, 14, VALUES, (uint64 channelID, uint64 clientDatabaseID, uint64 channelGroupID)) \
    ROW(48, ChannelGroupClientListFinished, Extra, 15, VALUES, ()) \
    ROW(49, ChannelGroupPermList, Extra, 16, VALUES, (uint64 channelGroupID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip)) \
    ROW(50, ChannelGroupPermListFinished, Extra, 17, VALUES, (uint64 channelGroupID)) \
    ROW(51, ChannelPermList, Extra, 18, VALUES, (uint64 channelID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip)) \
    ROW(52, ChannelPermListFinished, Extra, 19, VALUES, (uint64 channelID)) \
    ROW(53, ClientPermList, Extra, 20, VALUES, (uint64 clientDatabaseID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip)) \
    ROW(54, ClientPermListFinished, Extra, 21, VALUES, (uint64 clientDatabaseID)) \
    ROW(55, ChannelClientPermList, Extra, 22, VALUES, (uint64 channelID, uint64 clientDatabaseID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip)) \
    ROW(56, ChannelClientPermListFinished, Extra, 23, VALUES, (uint64 channelID, uint64 clientDatabaseID)) \
    ROW(57, ClientChannelGroupChanged, Extra, 24, QUERIED, (uint64 channelGroupID, uint64 channelID, anyID clientID, QString clientName, QString uniqueClientIdentifier, anyID invokerClientID, QString invokerName, QString invokerUniqueIdentity)) \
    ROW(58, ServerPermissionError, Extra, 25, TEXTS, (QString errorMessage, uint error, QString returnCode, uint failedPermissionID)) \
    ROW(59, PermissionListGroupEndID, Extra, 26, VALUES, (uint groupEndID)) \
    ROW(60, PermissionList, Extra, 27, TEXTS, (uint permissionID, QString permissionName, QString permissionDescription)) \
    ROW(61, PermissionListFinished, Extra, 28, VALUES, ()) \
    ROW(62, PermissionOverview, Extra, 29, TEXTS, (uint64 clientDatabaseID, uint64 channelID, int overviewType, uint64 overviewID1, uint64 overviewID2, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip, QString returnCode)) \
    ROW(63, PermissionOverviewFinished, Extra, 30, VALUES, ()) \
    ROW(64, ServerGroupClientAdded, Extra, 31, TEXTS, (anyID clientID, QString clientName, QString clientUniqueIdentity, uint64 serverGroupID, anyID invokerClientID, QString invokerName, QString invokerUniqueIdentity)) \
    ROW(65, ServerGroupClientDeleted, Extra, 32, TEXTS, (anyID clientID, QString clientName, QString clientUniqueIdentity, uint64 serverGroupID, anyID invokerClientID, QString invokerName, QString invokerUniqueIdentity)) \
    ROW(66, ClientNeededPermissions, Extra, 33, VALUES, (uint permissionID, int permissionValue)) \
    ROW(67, ClientNeededPermissionsFinished, Extra, 34, VALUES, ()) \
    ROW(68, ClientChatClosed, Extra, 36, TEXTS, (anyID clientID, QString clientUniqueIdentity)) \
    ROW(69, ClientChatComposing, Extra, 37, TEXTS, (anyID clientID, QString clientUniqueIdentity)) \
    ROW(70, ServerLog, Extra, 38, TEXTS, (QString logMsg)) \
    ROW(71, ServerLogFinished, Extra, 39, VALUES, (uint64 lastPos, uint64 fileSize)) \
    ROW(72, MessageList, Extra, 40, TEXTS, (uint64 messageID, QString fromClientUniqueIdentity, QString subject, uint64 timestamp, int flagRead)) \
    ROW(73, MessageGet, Extra, 41, TEXTS, (uint64 messageID, QString fromClientUniqueIdentity, QString subject, QString message, uint64 timestamp)) \
    ROW(74, ClientDBIDfromUID, Extra, 42, TEXTS, (QString uniqueClientIdentifier, uint64 clientDatabaseID)) \
    ROW(75, ClientNamefromUID, Extra, 43, TEXTS, (QString uniqueClientIdentifier, uint64 clientDatabaseID, QString clientNickName)) \
    ROW(76, ClientNamefromDBID, Extra, 44, TEXTS, (QString uniqueClientIdentifier, uint64 clientDatabaseID, QString clientNickName)) \
    ROW(77, ClientUIDfromClientID, Extra, 45, TEXTS, (anyID clientID, QString uniqueClientIdentifier, QString clientNickName)) \
    ROW(78, ComplainList, Extra, 46, TEXTS, (uint64 targetClientDatabaseID, QString targetClientNickName, uint64 fromClientDatabaseID, QString fromClientNickName, QString complainReason, uint64 timestamp)) \
    ROW(79, BanList, Extra, 47, TEXTS, (uint64 banid, QString ip, QString name, QString uid, uint64 creationTime, uint64 durationTime, QString invokerName, uint64 invokercldbid, QString invokeruid, QString reason, int numberOfEnforcements, QString lastNickName)) \
    ROW(80, ClientServerQueryLoginPassword, Extra, 48, TEXTS, (QString loginPassword)) \
    ROW(81, PluginCommand, Extra, 49, TEXTS, (QString pluginName, QString pluginCommand)) \
    ROW(82, PrivilegeKeyAdd, Extra, 50, TEXTS, (QString privilegeKey)) \
    ROW(83, PrivilegeKeyList, Extra, 51, TEXTS, (QString privilegeKey, int privilegeKeyType, uint64 privilegeKeyID, uint64 privilegeKeyID2, uint64 privilegeKeyCreated, QString privilegeKeyDescription)) \
    ROW(84, PrivilegeKeyListFinished, Extra, 52, VALUES, ()) \
    ROW(85, ClientDatabaseList, Extra, 53, TEXTS, (uint64 clientDatabaseID, QString clientUniqueID, QString clientNickName, uint64 clientCreated, uint64 clientLastConnected, uint64 clientTotalConnections, QString clientDescription, QString clientLastIP)) \
    ROW(86, ClientDatabaseListFinished, Extra, 54, VALUES, ()) \
    ROW(87, ClientFindDB, Extra, 55, TEXTS, (uint64 clientDatabaseID, QString clientUniqueID, QString clientNickName, uint64 clientLastConnected, uint64 clientTotalConnections, QString clientLastIP)) \
    ROW(88, ClientFindDBFinished, Extra, 56, VALUES, ()) \
    ROW(89, IncomingClientQuery, Extra, 57, TEXTS, (QString commandText)) \
    ROW(90, ClientDebugPacket, Extra, 58, TEXTS, (int isSending, QString commandText)) \
    ROW(91, ServerTemporaryPasswordList, Extra, 59, TEXTS, (QString clientNickname, QString uniqueClientIdentifier, QString description, QString password, uint64 timestampStart, uint64 timestampEnd, uint64 targetChannelID, QString targetChannelPW)) \
    ROW(92, PrivateChannelCreated, Private, 0, TEXTS, (uint64 channelID, QString tempPassword, anyID invokerClientID, QString invokerName, QString invokerUniqueIdentity))

// A literal that does not follow the table by itself: it must stay one above the last index, here
// 92 + 1 = 93, made up of 33 Event rows, 59 Extra rows and 1 Private row. A row appended at the
// end also needs a continuation backslash on the row before it, or the macro ends early. The slot
// can't be derived from the index by one fixed offset: Event rows have both equal, Extra rows 33
// to 67 use index minus 33, and from row 68 on it is index minus 32, because no row takes Extra
// slot 35 (row 67 has slot 34, row 68 has slot 36).
#define VMX_JUMPPAD_SIGNAL_COUNT 93
