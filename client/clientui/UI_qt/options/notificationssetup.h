#pragma once
// The Notifications page: the sound pack, what plays while the own output
// is muted, and every notification event of the pack in a tree (sounds or
// not, its script, where its text is printed, important or not). Edits in
// the tree reach the notification service at once; apply makes them
// permanent, cancel reloads the pack. A play button tests the current row's
// script on a connection handler of the page's own that never connects.

#include <QHash>
#include <QPoint>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "notificationseventtree.h"
#include "ui_notificationssetup.h"
#include "widgets/abstractoptionspage.h"

class NotificationsSeam;
class QAction;
class QMenu;
class QStandardItem;
class QStandardItemModel;

class NotificationsSetup : public AbstractOptionsPage, public Ui::NotificationsSetup {
    Q_OBJECT

public:
    // A null service takes the process's installed one.
    explicit NotificationsSetup(QWidget* parent = nullptr, NotificationsSeam* service = nullptr);
    ~NotificationsSetup() override;

    // The add-ons web page with more sound packs.
    static const char* const kAddonsAddress;

    QStandardItemModel* model() const { return m_model; }
    const EventTree& eventTree() const { return m_eventTree; }
    uint64 testHandlerId() const { return m_testHandlerId; }
    // Scripts edited since the last apply or restore, per pack folder.
    const QHash<QString, QHash<int, QString>>& changedScripts() const { return m_changedScripts; }
    // The context menu as it opens over `pos` of the tree's viewport;
    // m_contextItem stays set until the caller is done with the menu.
    QMenu* buildContextMenu(const QPoint& pos);
    void clearContextItem() { m_contextItem = nullptr; }
    // The first cell of the row with that node id; null when none.
    QStandardItem* itemForId(quint32 id) const;

public slots:
    void apply() override;
    void restore() override;
    void onRejected();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onItemChanged(QStandardItem* item);
    void on_testPlayButton_clicked();
    void onSoundPackChanged(int index);
    void onSoundNotificationChanged(int index);
    void onResetScrollPos();
    void onContextMenu(const QPoint& pos);
    void onContextSelectGroup();
    void onContextDeselectGroup();
    void onContextSelectAll();
    void onContextDeselectAll();
    void onContextExpandGroup();
    void onContextCollapseGroup();
    void onContextSetSoundpackInAllBookmarks();
    void onContextToggleImportant();
    void onLinkActivated(const QString& link);

private:
    QStandardItem* firstCellOfRow(QStandardItem* item) const;
    void setChildrenChecked(QStandardItem* item, bool on);
    void setExpandedRecursive(QStandardItem* item, bool on);
    void setItemImportant(QStandardItem* item, bool on);
    void populateItems(QStandardItem* parent, quint32 key);
    void collectItems(QStandardItem* item, QList<QStandardItem*>& list) const;
    QList<QStandardItem*> allFirstCells() const;
    void reloadModel();
    void refreshTree();
    void buildEventTree();
    bool isPlayable(QStandardItem* first) const;
    QString currentPack() const;
    int storedNotifyWhichSounds() const;

    NotificationsSeam* m_service;
    bool m_updating = false;
    bool m_modified = false;
    int m_scrollPos = 0;
    QStandardItem* m_contextItem = nullptr;
    QStandardItemModel* m_model = nullptr;
    uint64 m_testHandlerId = 0;
    QByteArray m_testMode = "#";
    QString m_testDevice = QStringLiteral("#");
    EventTree m_eventTree;
    // Keyed by pack as well as event: a pack switch before apply must not
    // write one pack's edits into another pack's file.
    QHash<QString, QHash<int, QString>> m_changedScripts;
    QAction* m_selectGroup;
    QAction* m_deselectGroup;
    QAction* m_selectAll;
    QAction* m_deselectAll;
    QAction* m_expandGroup;
    QAction* m_collapseGroup;
    QAction* m_expandAll;
    QAction* m_collapseAll;
    QAction* m_toggleImportant;
};
