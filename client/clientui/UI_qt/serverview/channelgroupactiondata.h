#pragma once
// The data of a channel-group entry in a client's context menu: the group
// to set and the channel to set it in (0: the channel the client is in).
// Registered as a meta type under its own name, so a QVariant of another
// type is told apart.

#include <QMetaType>

#include <vmxclient/vmxclient_types.h>

struct ChannelGroupActionData {
    uint64 channelGroupID = 0;
    uint64 channelID = 0;
};
Q_DECLARE_METATYPE(ChannelGroupActionData)
