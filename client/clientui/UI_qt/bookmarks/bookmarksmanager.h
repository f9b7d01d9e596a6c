#pragma once
// The window in which the user edits the saved servers: a tree of bookmarks
// and folders and a form with the fields of the current bookmark. Edits
// change the window's item model only; Apply, OK, Save on closing and a
// confirmed offered bookmark store the whole tree at once.

#include <QDateTime>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>

#include "bookmarksrecord.h"
#include "bookmarksstorage.h"
#include "widgets/improvedwidget.h"

#include <vmxclient/vmxclient_types.h>

class BookmarksManagerProxyModel;
class BookmarksTreeView;
class QAction;
class QCloseEvent;
class QMessageBox;
class QStandardItem;
class QStandardItemModel;
struct PluginBookmarkList;

namespace Ui {
class BookmarksManager;
}

// Where an added bookmark comes from: only offered ones are asked about.
enum BookmarkSource { BookmarkSourceNone = 0, BookmarkSourceLink = 1, BookmarkSourcePlugin = 2 };

class BookmarksManager : public ImprovedWidget {
    Q_OBJECT

public:
    explicit BookmarksManager(QWidget* parent = nullptr);
    ~BookmarksManager() override;

    // True when the user chose "Bookmark and Connect".
    bool confirmAddBookmark(const QString& name, const QString& address, unsigned int port, const QString& nickname,
                            const QString& phoneticNickname, const QString& identity, const QString& serverPassword,
                            const QString& defaultChannel, const QString& defaultChannelPassword, quint64 channelId,
                            const QString& captureProfile, const QString& playbackProfile,
                            const QString& hotkeyProfile, bool appendAtEnd, bool showServerQueryClients,
                            const QString& serverUid, const QString& token, uint64 handlerId, BookmarkSource source,
                            const QUuid& uuid, const QUuid& folder = QUuid());
    void selectBookmark(const QString& uuidText);
    // The tree for a plug-in; the plug-in frees every part with free().
    PluginBookmarkList* getPluginBookmarkList(PluginBookmarkList** list);
    PluginBookmarkList* buildPluginBookmarkList(QStandardItem* parent) const;

    // Loading and storing (storing returns false, and keeps the tree
    // unsaved, when the store failed).
    void loadBookmarks();
    void readBookmarks();
    bool saveBookmarks();

    QStandardItem* findItemByUuid(const QString& uuidText, QStandardItem* parent) const;
    void findItemsByServerUID(const QString& serverUid, QStandardItem* parent, QList<QStandardItem*>& found) const;
    bool checkNicknames(QStandardItem* parent = nullptr);
    // Whether closing now would ask about unsaved changes.
    bool hasUnsavedChanges() const;

    // The record of a bookmark item, as stored and as connected.
    static Bookmark bookmarkFromItem(const QStandardItem* item);
    static QString addressWithPort(const QString& address, unsigned int port);
    // A port that no connection can use.
    static bool isInvalidPort(unsigned int port) { return port > 65535; }

    QStandardItemModel* model() const { return m_pModel; }
    BookmarksManagerProxyModel* proxyModel() const { return m_pProxyModel; }
    BookmarksTreeView* treeView() const;
    quint32 savedItemCount() const { return m_savedItemCount; }
    // The tree's context menu filled into `menu` for the row at `position`
    // (viewport coordinates); the caller shows or reads it.
    void buildTreeContextMenu(QMenu* menu, const QPoint& position);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onDoubleClicked(const QModelIndex& index);
    void onMiddleClicked(const QModelIndex& index);
    void onContextConnect();
    void onContextConnectNewTab();
    void onIdentityChanged(const QString& oldName, const QString& newName);
    void onIdentityDeleted(const QString& name);
    void on_labelEdit_textEdited(const QString& text);
    void on_addressEdit_textEdited(const QString& text);
    void on_nicknameEdit_textEdited(const QString& text);
    void on_nicknameEdit_editingFinished();
    void on_phoneticNicknameLineEdit_textEdited(const QString& text);
    void on_serverPasswordEdit_textEdited(const QString& text);
    void on_defaultChannelEdit_textEdited(const QString& text);
    void on_defaultChannelPasswordEdit_textEdited(const QString& text);
    void on_tokenLineEdit_textEdited(const QString& text);
    void on_autoconnectCheckBox_toggled(bool checked);
    void on_showServerQueryClientsCheckBox_toggled(bool checked);
    // Qt 6 combo boxes report the index only; the slots read the text.
    void on_identityComboBox_currentIndexChanged(int index);
    void on_captureComboBox_currentIndexChanged(int index);
    void on_playbackComboBox_currentIndexChanged(int index);
    void on_hotkeyComboBox_currentIndexChanged(int index);
    void on_soundPackComboBox_currentIndexChanged(int index);
    void on_newBookmarkButton_clicked();
    void on_newBookmarkFolderButton_clicked();
    void onDuplicateCurrentBookmark();
    void on_removeBookmarkButton_clicked();
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_applyButton_clicked();
    void onTreeContextMenu(const QPoint& position);
    void onStatisticsChanged(const QString& uuidText, quint32 count, const QDateTime& last, qulonglong total);
    void onServerIconChanged(const QString& serverUid, const QString& path);
    void onServerUIDChanged(const QSet<QString>& uuidTexts, const QString& serverUid);
    void onPhoneticsNicknameChanged(const QString& uuidText, const QString& phoneticsNickname);
    void onProfileRenamed(const QString& kind, const QString& oldName, const QString& newName);
    void onTokenRemoved(const QString& uuidText);
    void on_makeCurrentChannelDefaultToolButton_clicked();
    void onDefaultChannelPathDropped(const QString& path);
    void onLabelEditRenamed();
    void onNicknameChanged(const QString& uuidText, const QString& nickname);
    void onSortByName();

private:
    QStandardItem* currentItem() const;
    void setFormEnabled(bool bookmark, bool folder);
    void fillCombos();
    void insertItemRow(const QList<QStandardItem*>& row, bool asSibling);
    void makeCurrent(QStandardItem* item);
    void connectToItem(const QModelIndex& index, bool newTab);
    void markInvalidNickname(QStandardItem* item);
    void updateStatisticsToolTip(QStandardItem* item) const;
    void updateFont(QStandardItem* item) const;
    void showPortValidity(unsigned int port);
    void selectProfile(class QComboBox* combo, QStandardItem* item, int role, const QString& kind);

    QList<QStandardItem*> bookmarkRow(const Bookmark& bookmark) const;
    QList<QStandardItem*> folderRow(const QString& name) const;

    QList<BookmarksStorage::Node> writeItems(const QModelIndex& parent, QList<QStandardItem*>& order) const;
    void takeSnapshot(QStandardItem* item, QStandardItem* parent);
    void updateSnapshot(QStandardItem* item, int role, const QVariant& value);
    bool isItemUnchanged(const QStandardItem* item) const;
    quint32 countUnchangedItems(const QStandardItem* parent) const;
    void snapshotAll(QStandardItem* parent);
    int viewRow(const QStandardItem* item) const;

    void renameProfileInItems(QStandardItem* parent, int role, const QString& oldName, const QString& newName);
    void changeIdentityInItems(const QString& oldName, const QString& newName, const QString& nickname,
                               const QString& phoneticNickname, QStandardItem* parent);
    quint64 lookUpChannelId(const QString& path, const QString& serverUid, uint64 handlerId) const;

    std::unique_ptr<Ui::BookmarksManager> m_ui;
    QStandardItemModel* m_pModel = nullptr;
    BookmarksManagerProxyModel* m_pProxyModel = nullptr;
    QAction* m_pAddBookmarkAction = nullptr;
    QAction* m_pAddFolderAction = nullptr;
    QAction* m_pDuplicateAction = nullptr;
    QAction* m_pDeleteAction = nullptr;
    QAction* m_pConnectAction = nullptr;
    QAction* m_pConnectInNewTabAction = nullptr;
    QAction* m_pSortByNameAction = nullptr;
    quint32 m_savedItemCount = 0;
    bool m_closing = false;
    QPointer<QMessageBox> m_pPendingConfirmation;
};
