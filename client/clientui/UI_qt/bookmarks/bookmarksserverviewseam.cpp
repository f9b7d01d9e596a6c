/*
 * Passes what a server connection learns on to the shared Bookmarks service, which is fetched
 * through instance() on each call, so the class keeps no state of its own. Arguments are not
 * checked here: a null uuid or an empty text reaches the service as it came. Most methods hand
 * their arguments on as they are; the others choose between two service calls or convert the uuid
 * to the form the service takes.
 */
#include "bookmarksserverviewseam.h"

#include "bookmarks.h"

void BookmarksServerViewSeam::setServerUID(uint64 scHandlerID, const QString& serverUID, const QUuid& bookmark) {
    Bookmarks::instance()->setServerUID(scHandlerID, serverUID, bookmark);
}

void BookmarksServerViewSeam::removeToken(const QString& bookmarkID) { Bookmarks::instance()->removeToken(bookmarkID); }

void BookmarksServerViewSeam::addConnectedTime(const QUuid& bookmark, qint64 seconds) {
    Bookmarks::instance()->addConnectedTime(bookmark, seconds);
}

void BookmarksServerViewSeam::updateServerIcon(const QUuid& bookmark, const QString& iconPath) {
    Bookmarks::instance()->updateServerIcon(bookmark, iconPath);
}

void BookmarksServerViewSeam::setNickname(const QString& bookmarkID, const QString& nickname) {
    Bookmarks::instance()->setNickname(bookmarkID, nickname);
}

void BookmarksServerViewSeam::setPhoneticsNickname(const QString& bookmarkID, const QString& nickname) {
    Bookmarks::instance()->setPhoneticsNickname(bookmarkID, nickname);
}

void BookmarksServerViewSeam::renameProfile(const QString& kind, const QString& oldName, const QString& newName) {
    Bookmarks::instance()->renameProfile(kind, oldName, newName);
}

// Both service calls take the same arguments in the same order, so the compiler won't notice if
// the branches are swapped.
void BookmarksServerViewSeam::updateDefaultChannel(const QString& serverUID, const QString& path, uint64 channelID,
                                                   bool matchById) {
    // By id: a renamed or moved channel gives its bookmarks the new path.
    // By path: a bookmark naming the joined channel learns its id.
    if (matchById)
        Bookmarks::instance()->updateDefaultChannelPath(serverUID, path, channelID);
    else
        Bookmarks::instance()->updateDefaultChannelId(serverUID, path, channelID);
}

// Only bookmarkUuid is set in the request; its other fields keep their ConnectInfo defaults.
void BookmarksServerViewSeam::onConnectionEstablished(uint64 scHandlerID, const QUuid& bookmark) {
    ConnectInfo request;
    request.bookmarkUuid = bookmark;
    Bookmarks::instance()->onConnectionEstablished(scHandlerID, request);
}

QString BookmarksServerViewSeam::bookmarkServerUID(const QUuid& bookmark) const {
    return Bookmarks::instance()->getServerUID(bookmark.toString());
}
