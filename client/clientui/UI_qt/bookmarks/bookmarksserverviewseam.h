#pragma once
// The server view's bookmark seam answered by the Bookmarks service: what a
// connection learns about its server (identifier, icon, default channel,
// statistics, used privilege key, nickname changes) is written into the
// stored bookmarks, and its names are looked up the program's way.

#include "serverview/seams/svbookmarks.h"

class BookmarksServerViewSeam : public SvBookmarks {
public:
    void setServerUID(uint64 scHandlerID, const QString& serverUID, const QUuid& bookmark) override;
    void removeToken(const QString& bookmarkID) override;
    void addConnectedTime(const QUuid& bookmark, qint64 seconds) override;
    void updateServerIcon(const QUuid& bookmark, const QString& iconPath) override;
    void setNickname(const QString& bookmarkID, const QString& nickname) override;
    void setPhoneticsNickname(const QString& bookmarkID, const QString& nickname) override;
    void renameProfile(const QString& kind, const QString& oldName, const QString& newName) override;
    void updateDefaultChannel(const QString& serverUID, const QString& path, uint64 channelID, bool matchById) override;
    void onConnectionEstablished(uint64 scHandlerID, const QUuid& bookmark) override;
    QString bookmarkServerUID(const QUuid& bookmark) const override;
    // The tab menu's "Add to Bookmarks": the main window adds the tab's
    // server through the manager (bookmarksserverviewseam_add.cpp).
    void addBookmark(QObject* view) override;
    // Names resolve through the program's VMDNS, SRV and DNS lookup
    // (bookmarksserverviewseam_lookup.cpp).
    void lookup(const QString& address, quint16 port, bool known, QObject* receiver, LookupDone done) override;
};
