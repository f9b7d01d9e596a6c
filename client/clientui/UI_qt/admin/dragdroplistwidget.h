#pragma once
// The two list views of the permission editor that clients are dragged
// into and out of. PermClientsDragDropListView lists the members of the
// group a tab shows; PermGroupsListView lists the groups and takes client
// drops onto one regular group. Neither sends anything: their owners act
// on the signals.

#include <QListView>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>

#include <vmxclient/vmxclient_types.h>

class QMenu;
class QMimeData;
class QSortFilterProxyModel;
class QStandardItem;

// Writes the dragged members as client drag records ("vmx/clientUIDList").
class PermClientsDragDropListModel : public QStandardItemModel {
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
};

class PermClientsDragDropListView : public QListView {
    Q_OBJECT
public:
    // Roles the view reads; owners also keep the database id (Qt::UserRole).
    static constexpr int DatabaseIDRole = Qt::UserRole;
    static constexpr int UniqueIDRole = Qt::UserRole + 1;

    explicit PermClientsDragDropListView(QWidget* parent = nullptr);
    ~PermClientsDragDropListView() override;

    // Owners fill and clear the source model directly and may set the
    // proxy's filter text.
    PermClientsDragDropListModel* sourceModel() const { return m_model; }
    QSortFilterProxyModel* proxyModel() const { return m_proxyModel; }
    QMenu* contextMenu() const { return m_contextMenu; }

    // Rich text drawn while the list shows no rows.
    void setInfoText(const QString& text);
    QString infoText() const { return m_infoText; }
    // Whether any row, hidden by the filter or not, holds the identifier.
    bool containsUniqueID(const QString& uid) const;
    void selectItem(QStandardItem* item);
    // Also removes an item the current filter hides: a removed member that
    // stays listed until the filter changes would look as if it were kept.
    void removeItem(QStandardItem* item);
    // Drops from `uids` every identifier some row already holds.
    void removeExistingUniqueIDs(QStringList& uids) const;
    // The identifiers a drop of this data would add; empty: refused.
    QStringList uniqueIDsFromDrop(const QMimeData* data) const;

signals:
    void addDroppedClients(const QStringList& uids);
    void requestAddClient();
    void requestDeleteClient();

public slots:
    void onContextMenuRequested(const QPoint& pos);
    void onCopyUniqueID();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString m_infoText;
    PermClientsDragDropListModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxyModel = nullptr;
    QMenu* m_contextMenu = nullptr;
    QAction* m_addAction = nullptr;
    QAction* m_removeAction = nullptr;
    QAction* m_separator = nullptr;
    QAction* m_copyAction = nullptr;
};

class PermGroupsListView : public QListView {
    Q_OBJECT
public:
    // Roles of a group item the view reads (the owner's model).
    static constexpr int GroupIDRole = Qt::UserRole;
    static constexpr int GroupTypeRole = Qt::UserRole + 2;
    static constexpr int DefaultGroupRole = Qt::UserRole + 8;

    explicit PermGroupsListView(QWidget* parent = nullptr);

    // The member list of the current group; not owned (a widget of the
    // same tab). Null: drops on the current group keep every identifier.
    void setClientsListView(PermClientsDragDropListView* view) { m_clientsListView = view; }
    PermClientsDragDropListView* clientsListView() const { return m_clientsListView; }

    // The group under `pos` and the identifiers a drop there would add;
    // false when no group takes the drop.
    bool acceptsDrop(const QMimeData* data, const QPoint& pos, QModelIndex* target, QStringList* uids) const;

signals:
    void addDroppedClients(uint64 groupID, const QStringList& uids);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PermClientsDragDropListView* m_clientsListView = nullptr;
};
