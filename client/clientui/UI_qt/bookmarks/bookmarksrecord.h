#pragma once
// One stored bookmark as the Bookmarks service holds it in memory. Folders
// have no record: they exist only as stored rows and as submenus.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

struct Bookmark {
    QUuid uuid;
    QString name;
    QString address;
    quint16 port = 0;
    QString nick;
    QString phoneticsNickname;
    QString identity;
    QString serverPassword;
    QString defaultChannel;
    QString defaultChannelPassword;
    quint64 channelId = 0;
    QString captureProfile;
    QString playbackProfile;
    QString hotkeyProfile;
    bool autoconnect = false;
    QString serverUid;
    QString token;
    QString serverIconPath;
    QString soundPack;
    bool showServerQueryClients = false;
    quint32 count = 0;
    QDateTime last;
    quint64 total = 0;
    // The stored "Port" named a number above 65535: the bookmark does not
    // connect until it is corrected (`port` is then 0).
    bool invalidPort = false;
    // The stored number itself, kept so that saving does not turn it into
    // some other port and the manager can show it.
    quint64 invalidPortValue = 0;
};

Q_DECLARE_METATYPE(Bookmark*)
