#pragma once
// The data needed to connect to a server, passed between bookmarks, the
// connect dialog, links, plug-in requests and server tabs. Copies are
// independent; the passwords are held in plain text inside the record.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <vmxplugin/vmxplugin_definitions.h>

struct ConnectInfo {
    QString address;
    quint16 port = 0;
    quint16 requestedPort = 0;
    QString nickname;
    QString phoneticNickname;
    QString serverPassword;
    QString label;
    QString captureProfile;
    QString playbackProfile;
    QString hotkeyProfile;
    QString defaultChannel;
    QString defaultChannelPassword;
    QString resolvedAddress;
    QString identity;
    QString privilegeKey;
    QUuid bookmarkUuid;
    QDateTime connectedSince;
    QString soundPack;
    bool showServerQueryClients = false;
    quint64 defaultChannelId = 0;
};

Q_DECLARE_METATYPE(ConnectInfo)
Q_DECLARE_METATYPE(PluginConnectTab)
Q_DECLARE_METATYPE(PluginBookmarkList**)
