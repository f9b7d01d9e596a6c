#pragma once
// A node of the contacts window's tree: a contact row (type 1) or one of
// its last-seen rows (type 2); the root and fresh nodes are type 0.

#include "foundation/abstracttreeitem.h"

class FriendFoeListItem;
class FriendFoeListSeenItem;

class FriendFoeTreeItem : public AbstractTreeItem {
public:
    enum Type { Fresh = 0, ContactRow = 1, SeenRow = 2 };
    // The longest custom name a contact may have.
    static constexpr int kNameLength = 30;

    explicit FriendFoeTreeItem(AbstractTreeItem* parent = nullptr) : AbstractTreeItem(parent) {}

    void init(int type, FriendFoeListItem* contact, FriendFoeListSeenItem* seen) {
        m_type = type;
        m_contact = contact;
        m_seen = seen;
    }
    int type() const { return m_type; }
    FriendFoeListItem* contact() const { return m_contact; }
    FriendFoeListSeenItem* seenItem() const { return m_seen; }

    AbstractTreeItem* createChild(AbstractTreeItem* parent) override { return new FriendFoeTreeItem(parent); }
    int columnCount() const override { return 2; }
    QVariant data(int column, int role) const override;
    QVariant decoration(int, int) const override { return {}; }
    bool setData(int column, const QVariant& value) override;
    Qt::ItemFlags flags(int column) const override;

private:
    int m_type = Fresh;
    FriendFoeListItem* m_contact = nullptr;
    FriendFoeListSeenItem* m_seen = nullptr;
};
