#pragma once
// A node of a generic editable tree. The item owns its children; a concrete
// tree supplies its columns, data, editing and how to create a child.

#include <QList>
#include <QVariant>
#include <Qt>

class AbstractTreeItem {
public:
    explicit AbstractTreeItem(AbstractTreeItem* parent = nullptr);
    virtual ~AbstractTreeItem();

    // A new item of the concrete kind whose parent is the given item.
    virtual AbstractTreeItem* createChild(AbstractTreeItem* parent) = 0;
    virtual int columnCount() const = 0;
    // Asked for the display and edit roles.
    virtual QVariant data(int column, int role) const = 0;
    // Asked for the decoration role.
    virtual QVariant decoration(int column, int role) const = 0;
    // True when the value was taken.
    virtual bool setData(int column, const QVariant& value) = 0;
    virtual Qt::ItemFlags flags(int column) const;
    virtual void insertColumn(int position);
    virtual void removeColumn(int position);

    AbstractTreeItem* child(int row) const;
    int childCount() const;
    // Position in the parent's list; 0 without parent, -1 if not listed.
    int childNumber() const;
    AbstractTreeItem* parentItem() const;

    // Each new child goes in at position, so later ones stand in front.
    // False (nothing changed) for a position outside 0..childCount.
    bool insertChildren(int position, int count, int columns);
    // False (nothing changed) when the range is not inside the children.
    bool removeChildren(int position, int count);
    bool insertColumns(int position, int columns);
    bool removeColumns(int position, int columns);

    // Whether insertChildren / removeChildren with these arguments changes
    // the tree (the model announces only such changes).
    bool canInsertChildren(int position, int count) const;
    bool canRemoveChildren(int position, int count) const;

private:
    AbstractTreeItem(const AbstractTreeItem&) = delete;
    AbstractTreeItem& operator=(const AbstractTreeItem&) = delete;

    QList<AbstractTreeItem*> m_children;
    AbstractTreeItem* m_parent;
};
