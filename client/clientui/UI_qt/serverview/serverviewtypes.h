#pragma once
// Small types the server view shares with its seams and the chat.

#include <QList>
#include <QString>

#include <vmxclient/vmxclient_types.h>

using ChannelsList = QList<uint64>;
using ClientsList = QList<anyID>;

// A chat tab's address: connection, kind (1 private, 2 channel, 3 server,
// 4 none), the partner, channel or 0, and the partner's unique identifier.
struct ChatTabSpecifier {
    uint64 scHandlerID = 0;
    int mode = 4;
    uint64 targetID = 0;
    QString name;
    QString uniqueID;
    bool operator==(const ChatTabSpecifier& o) const = default;
};

// The kind of a chat line; its style class is "TextMessage_" + the name.
enum TextMessageType {
    TextMessageType_Normal = 0,
    TextMessageType_Connected = 1,
    TextMessageType_HostMessage = 2,
    TextMessageType_Welcome = 3,
    TextMessageType_Disconnected = 4,
    TextMessageType_ChannelCreated = 5,
    TextMessageType_ChannelDeleted = 6,
    TextMessageType_ChannelMoved = 7,
    TextMessageType_ChannelEdited = 8,
    TextMessageType_ClientConnected = 9,
    TextMessageType_ClientDisconnected = 10,
    TextMessageType_ClientJoined = 11,
    TextMessageType_ClientSwitched = 12,
    TextMessageType_ClientLeft = 13,
    TextMessageType_ClientDropped = 14,
    TextMessageType_ClientKicked = 15,
    TextMessageType_ClientBanned = 16,
    TextMessageType_Message = 17,
    TextMessageType_ServerError = 18,
    TextMessageType_ServerEdited = 19,
    TextMessageType_Poke = 20,
    TextMessageType_GroupAssigned = 21,
    TextMessageType_GroupRevoked = 22,
    TextMessageType_TalkPowerRequested = 23,
    TextMessageType_TalkPowerAssigned = 24,
    TextMessageType_TalkPowerRevoked = 25,
};

