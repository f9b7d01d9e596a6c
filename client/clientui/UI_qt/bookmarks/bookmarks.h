#pragma once
// The process-wide service behind the saved servers: it holds a record of
// every stored bookmark and the Bookmarks menu built from them, answers
// queries by uuid, address or server, turns a bookmark into a connection
// request (substituting identities and profiles that no longer exist), and
// rewrites single keys of stored rows as facts about servers are learned,
// announcing each change by a signal.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>

#include "bookmarksrecord.h"
#include "foundation/singleton.h"
#include "pluginsupport_connectinfo.h"

#include <vmxclient/vmxclient_types.h>

class BookmarksMenu;
class QAction;
class ServerViewBase;
struct PluginBookmarkList;

class Bookmarks : public QObject, public Singleton<Bookmarks> {
    Q_OBJECT
    friend class Singleton<Bookmarks>;

public:
    // Kinds of names that a request had to replace.
    enum UnresolvedKind { Identity = 0, CaptureProfile = 1, PlaybackProfile = 2, HotkeyProfile = 3 };
    using UnresolvedProperties = QMap<int, QPair<QString, QString>>;

    ~Bookmarks() override;

    BookmarksMenu* getMenu() const { return m_pMenu; }
    QAction* getManageBookmarksAction() const { return m_pManageBookmarksAction; }
    QAction* getAddToBookmarksAction() const { return m_pAddToBookmarksAction; }
    const QList<Bookmark*>& bookmarks() const { return m_bookmarks; }
    const QList<BookmarksMenu*>& folderMenus() const { return m_folderMenus; }

    // Reloads every record from storage and rebuilds the menu; makes the
    // default entry first when the table does not exist, unless
    // `withDefaultEntry` is false: the menu is then built without it and the
    // next full rebuild stores it.
    void buildMenu(bool withDefaultEntry = true);

    Bookmark* findBookmark(const QUuid& uuid) const;
    QString getServerUID(const QString& uuidText) const;
    QList<QPair<QString, QUuid>> getBookmarkList() const;
    QList<Bookmark*> getAutoconnectBookmarks() const;
    bool hasBookmark(const QString& name, const QString& address, quint16 port) const;
    bool completeFromBookmark(ConnectInfo& request, const QString& name) const;
    bool completeFromBookmarkByServerUID(ConnectInfo& request, const QString& serverUid) const;

    // 0, or 0x602 for a null or unknown uuid.
    unsigned int connectToBookmark(const QUuid& uuid, bool newTab, ServerViewBase* target);
    void connectBookmark(const Bookmark* bookmark, bool newTab, ServerViewBase* target);
    // Values are taken by copy: reporting unresolved names may rebuild the
    // menu, which deletes the record they came from.
    void connectWithValues(Bookmark values, bool newTab, ServerViewBase* target);
    void reportUnresolvedProperties(const UnresolvedProperties& properties, const QString& bookmarkName);
    // The notice's rich text; names are escaped.
    static QString unresolvedPropertiesText(const UnresolvedProperties& properties, const QString& bookmarkName);

    // Updates of stored bookmarks; each rewrites single keys of rows.
    void setServerUID(uint64 handlerId, const QString& serverUid, const QUuid& bookmarkUuid);
    void updateServerIcon(const QUuid& uuid, const QString& path);
    void setServerIcon(const Bookmark* bookmark);
    void updateDefaultChannelPath(const QString& serverUid, const QString& channelPath, quint64 channelId);
    void updateDefaultChannelId(const QString& serverUid, const QString& channelPath, quint64 channelId);
    void setSoundPackForAll(const QString& soundPack);
    void setPhoneticsNickname(const QString& uuidText, const QString& phoneticsNickname);
    void setNickname(const QString& uuidText, const QString& nickname);
    void removeToken(const QString& uuidText);
    void changeIdentity(const QString& oldName, const QString& newName);
    void deleteIdentity(const QString& name);
    void renameProfile(const QString& kind, const QString& oldName, const QString& newName);
    void onConnectionEstablished(uint64 handlerId, const ConnectInfo& request);
    void addConnectedTime(const QUuid& uuid, qint64 seconds);
    void saveStatistics(const Bookmark* bookmark);

    // The stored tree for a plug-in, in the plug-in interface's layout; the
    // plug-in frees every text, sub-list and the list with free().
    static PluginBookmarkList* buildPluginBookmarkList();
    // Whether a stored server icon path may be shown: a regular file inside
    // the cache folder.
    static bool isCachedIconFile(const QString& path);
    // Tests: the clock of the statistics.
    static void setClockForTesting(std::function<QDateTime()> clock);

signals:
    void bookmarksManagerRequest(const QString& uuidText);
    void bookmarksManagerRequest();
    void connectToBookmarkRequest(const ConnectInfo& request, bool newTab, ServerViewBase* target);
    void statisticsChanged(const QString& uuidText, quint32 count, const QDateTime& last, qulonglong total);
    void serverIconChanged(const QString& serverUid, const QString& path);
    void serverUIDChanged(const QSet<QString>& uuidTexts, const QString& serverUid);
    void profileRenamed(const QString& kind, const QString& oldName, const QString& newName);
    void phoneticsNicknameChanged(const QString& uuidText, const QString& phoneticsNickname);
    void tokenRemoved(const QString& uuidText);
    void identityChanged(const QString& oldName, const QString& newName);
    void identityDeleted(const QString& name);
    void nicknameChanged(const QString& uuidText, const QString& nickname);

public slots:
    void onBookmarkAction(QAction* action);
    void onBookmarkActionInNewTab(QAction* action);
    void onEditBookmarkAction(QAction* action);
    void onAddBookmark();

private:
    Bookmarks();

    Bookmark* findByText(const QString& uuidText) const;
    void createDefaultEntry();
    // Applies `change` to every row whose map passes `match`.
    void updateRows(const std::function<bool(const QHash<QString, QString>&)>& match,
                    const std::function<void(QHash<QString, QString>&)>& change);

    QList<Bookmark*> m_bookmarks;
    BookmarksMenu* m_pMenu = nullptr;
    QAction* m_pAddToBookmarksAction = nullptr;
    QAction* m_pManageBookmarksAction = nullptr;
    QList<BookmarksMenu*> m_folderMenus;
};
