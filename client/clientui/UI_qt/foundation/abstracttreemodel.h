#pragma once
// A generic editable tree model: rows are AbstractTreeItem objects under an
// invisible root, with one horizontal header text per column. The model does
// the index arithmetic and the change notifications; data, editing and flags
// go to the items.

#include <QAbstractItemModel>
#include <QStringList>

class AbstractTreeItem;

class AbstractTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Takes ownership of rootItem and spareItem.
    AbstractTreeModel(const QStringList& headers, AbstractTreeItem* rootItem, bool columnsEditable,
                      AbstractTreeItem* spareItem, QObject* parent = nullptr);
    ~AbstractTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The item of an index; the root item for an invalid index.
    AbstractTreeItem* getItem(const QModelIndex& index) const;
    AbstractTreeItem* rootItem() const { return m_rootItem; }

private:
    QStringList m_headers;
    AbstractTreeItem* m_rootItem;
    bool m_columnsEditable;
    AbstractTreeItem* m_spareItem;
};
