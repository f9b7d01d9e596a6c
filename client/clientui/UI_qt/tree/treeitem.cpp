/*
 * Holds the links and the display state of one tree node. Parent and child links are set by
 * separate calls, so whoever inserts an item has to keep both sides in step. Deleting an item does
 * not delete its children; only removeChildren deletes the items it takes out.
 */
#include "treeitem.h"

#include <QRect>
#include <QStringList>

#include "foundation/uilog.h"
#include "treelog.h"

namespace {
constexpr char kSource[] = "client/clientui/UI_qt/treeitem";
}  // namespace

TreeItem::TreeItem(uint64 id, ItemType type, const QString& name, const QString& uniqueId, bool queryClient)
    : m_id(id), m_type(type), m_name(name), m_uniqueId(uniqueId), m_queryClient(queryClient) {}

TreeItem* TreeItem::createDetached(uint64 id, ItemType type, const QString& name, const QString& uniqueId) {
    auto* item = new TreeItem(id, type, name, uniqueId, false);
    item->m_inView = false;
    return item;
}

TreeItem* TreeItem::child(int row) const {
    if (row < 0 || row >= m_children.size()) return nullptr;
    return m_children.at(row);
}

// Searches the parent's list, so the cost grows with the siblings. Without a parent the result is
// 0; -1 means the parent does not list this item.
int TreeItem::row() const {
    if (!m_pParentItem) return 0;
    return static_cast<int>(m_pParentItem->m_children.indexOf(const_cast<TreeItem*>(this)));
}

// The model's hidden root gives -1, the server 0 and a top-level channel 1.
int TreeItem::level() const {
    int ancestors = 0;
    for (const TreeItem* p = m_pParentItem; p; p = p->m_pParentItem) ++ancestors;
    return ancestors - 1;
}

void TreeItem::appendChild(TreeItem* item, int row) {
    if (!item) {
        uilog::error(QStringLiteral("No item in appendChild"));
        return;
    }
    if (row >= 0 && row <= m_children.size()) {
        m_children.insert(row, item);
        return;
    }
    // A row outside 0 to the child count is logged, but the item still goes to the end so that it
    // is not lost.
    uilog::error(QStringLiteral("Invalid item/row in appendChild: row: %1, child size: %2").arg(row).arg(m_children.size()));
    m_children.append(item);
}

void TreeItem::removeChildren(int row, int count) {
    if (row < 0 || count < 0 || row + count > m_children.size()) {
        treelog::assertion(kSource, QStringLiteral("row + count <= getChildCount() && row >= 0 && count >= 0"));
        return;  // deleting outside the list would free unowned memory
    }
    // The list closes up after each removal, so the next item to delete is again at the same row.
    for (int i = 0; i < count; ++i) delete m_children.takeAt(row);
}

void TreeItem::detachFromParent() {
    if (!m_pParentItem) {
        treelog::assertion(kSource, QStringLiteral("m_pParentItem != 0"));
        return;
    }
    const int r = row();
    if (r >= 0) m_pParentItem->m_children.removeAt(r);
    m_pParentItem = nullptr;
}

int TreeItem::getClientCount() const {
    if (m_type != Channel) return 0;
    int n = 0;
    for (const TreeItem* c : m_children)
        if (c->m_type == Client) ++n;
    return n;
}

bool TreeItem::hasSubChannels() const {
    if (m_type != Channel) return false;
    for (const TreeItem* c : m_children)
        if (c->m_type == Channel) return true;
    return false;
}

bool TreeItem::hasClients() const { return getClientCount() > 0; }

// Searches sub-channels at every depth, while hasClients looks at direct children only.
bool TreeItem::containsClients() const {
    if (m_type != Channel) return false;
    for (const TreeItem* c : m_children) {
        if (c->m_type == Client) return true;
        if (c->m_type == Channel && c->containsClients()) return true;
    }
    return false;
}

QString TreeItem::getChannelTypeText() const {
    if (m_type != Channel) return {};
    QStringList words;
    if (m_permanent) words << tr("Permanent");
    if (m_semiPermanent) words << tr("Semi-Permanent");
    if (m_default) words << tr("Default");
    if (m_password) words << tr("Password");
    return words.join(QStringLiteral(", "));
}

// A null result has two meanings: isFirst is true when the id heads the list and false when it is
// not in it.
TreeItem* TreeItem::findItemAbove(const QList<TreeItem*>& list, uint64 id, bool* isFirst) {
    if (isFirst) *isFirst = false;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->getID() != id) continue;
        if (i == 0) {
            if (isFirst) *isFirst = true;
            return nullptr;
        }
        if (list.at(i - 1)->getID() != id) return list.at(i - 1);
    }
    return nullptr;
}

TreeIconPosition TreeItem::iconAt(const QPoint& point) {
    for (auto it = m_iconPositions.begin(); it != m_iconPositions.end(); ++it) {
        // The square covers 16 pixels from its corner: x 100 takes 100 to 115, and 116 misses.
        // Icons passed over on the way lose their hover mark.
        const QRect square(it->x, it->y, 16, 16);
        if (square.contains(point)) return *it;
        it->hover = 0;
    }
    return TreeIconPosition{IconNone, 0, 0, 0};
}
