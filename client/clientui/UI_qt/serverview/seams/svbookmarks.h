#pragma once
// What the view uses of the bookmarks, the connect dialogs and the address
// lookup. Absent: no bookmarks to update. The lookup is real: host names
// resolve off the UI thread and the answer is queued back to the receiver.

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

#include <vmxclient/vmxclient_types.h>

class SvBookmarks {
public:
    virtual ~SvBookmarks() = default;
    virtual void setServerUID(uint64 /*scHandlerID*/, const QString& /*serverUID*/, const QUuid& /*bookmark*/) {}
    virtual void removeToken(const QString& /*bookmarkID*/) {}
    virtual void addConnectedTime(const QUuid& /*bookmark*/, qint64 /*seconds*/) {}
    virtual void updateServerIcon(const QUuid& /*bookmark*/, const QString& /*iconPath*/) {}
    virtual void setNickname(const QString& /*bookmarkID*/, const QString& /*nickname*/) {}
    virtual void setPhoneticsNickname(const QString& /*bookmarkID*/, const QString& /*nickname*/) {}
    // Bookmarks naming the profile of that kind ("Capture", "Playback",
    // "Hotkeys") by its old name name the new one.
    virtual void renameProfile(const QString& /*kind*/, const QString& /*oldName*/, const QString& /*newName*/) {}
    // The stored default channel of the bookmarks of a server: with
    // `matchById` those whose default channel id is `channelID` get the
    // path, otherwise those whose path is `path` get the id.
    virtual void updateDefaultChannel(const QString& /*serverUID*/, const QString& /*path*/, uint64 /*channelID*/,
                                      bool /*matchById*/) {}
    // The connection of a bookmark is established: its statistics count it.
    virtual void onConnectionEstablished(uint64 /*scHandlerID*/, const QUuid& /*bookmark*/) {}
    // The server unique identifier a bookmark remembers, empty when none.
    virtual QString bookmarkServerUID(const QUuid& /*bookmark*/) const { return {}; }
    // The add-bookmark window for the tab's connection (null: none).
    virtual void addBookmark(QObject* /*view*/) {}

    // The address lookup: `done` runs on the receiver's thread with
    // (address, port, queried address, known flag, status) where status is
    // 0 resolved, 1 the name service does not know the name (address is
    // then that service), 2 the name was not resolved. Nothing runs when
    // the receiver is gone first.
    using LookupDone = std::function<void(const QString&, int, const QString&, bool, uint)>;
    virtual void lookup(const QString& address, quint16 port, bool known, QObject* receiver, LookupDone done);
};
