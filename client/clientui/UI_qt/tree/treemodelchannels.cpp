// Channel queries of the tree model: spacers, paths, subtrees,
// subscriptions of sub-channels and the client limits of channel families.

#include <QRegularExpression>

#include "treelog.h"
#include "treemodel.h"
#include "treeseams.h"

namespace {
// Escapes the slash inside a name so that it can't be taken for the separator between path levels:
// "A/B" below "Games" becomes "Games/A\/B". The replacement works on a local copy, and the item
// keeps its name.
QString escapedName(const TreeItem* item) {
    QString name = item->getName();
    name.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return name;
}
}  // namespace

bool TreeModel::checkSpacer(TreeItem* item) const {
    if (!item) return false;
    // A spacer must be a permanent channel directly below the server item. The parent is tested
    // for null before its type is read, and the root is ruled out separately in case it carries
    // the Server type too.
    if (item->getType() != Channel || !item->getParent() || item->getParent()->getType() != Server ||
        item->getParent() == m_pRootItem || !item->isPermanent()) {
        // Text and alignment keep their earlier values here, so they mean something only while the
        // spacer flag is set.
        item->setSpacer(false);
        return false;
    }
    // The match is case-sensitive and greedy: "[cspacer0]Lobby" captures "c" and "Lobby", while in
    // "[cspacer]a]b" the bracket part runs to the last "]" and leaves "b". Being static, the
    // pattern is built once.
    static const QRegularExpression pattern(QStringLiteral("^\\[(.*)spacer.*\\](.*)"));
    const QRegularExpressionMatch match = pattern.match(item->getName());
    if (!match.hasMatch()) {
        item->setSpacerText(QString());
        item->setSpacer(false);
        return false;
    }
    const QString first = match.captured(1);
    // Only the first character of the prefix counts. An empty or unknown prefix, as in "[spacer]"
    // or "[xspacer]", still makes a spacer, with alignment 0.
    int alignment = 0;
    if (first.startsWith(QLatin1Char('c'))) alignment = 1;
    else if (first.startsWith(QLatin1Char('r'))) alignment = 2;
    else if (first.startsWith(QLatin1Char('*'))) alignment = 3;
    item->setSpacerAlignment(alignment);
    item->setSpacerText(match.captured(2));
    item->setSpacer(true);
    return true;
}

QStringList TreeModel::getChannelPathList(TreeItem* item) const {
    QStringList path;
    // Climbs from the item towards the server and prepends each name, so the outermost channel
    // comes first. A null item or the server itself gives an empty list.
    for (TreeItem* i = item; i && i->getType() != Server && i != m_pRootItem; i = i->getParent())
        path.prepend(escapedName(i));
    return path;
}

QString TreeModel::getChannelPath(TreeItem* item) const {
    return item ? getChannelPathList(item).join(QLatin1Char('/')) : QString();
}

QString TreeModel::getChannelPath(uint64 channelId) const {
    TreeItem* item = channelId ? getChannelItem(channelId) : nullptr;
    return item ? getChannelPath(item) : QString();
}

QStringList TreeModel::collectChannelNames(TreeItem* start, const QString& prefix, bool skipSpacers) const {
    // Without a start item the walk begins at the server, the root's first child; if there is none
    // yet, the result is empty.
    if (!start) start = m_pRootItem->child(0);
    QStringList names;
    if (!start) return names;
    for (TreeItem* child : start->children()) {
        if (child->getType() == Client) continue;
        // Skipping happens before the recursion, so channels below a spacer are left out too. The
        // stored flag is read, which relies on checkSpacer having run for the child.
        if (skipSpacers && child->isSpacer()) continue;
        const QString path = (prefix.isEmpty() ? QString() : prefix + QLatin1Char('/')) + escapedName(child);
        names.append(path);
        if (child->getChildCount() > 0) names += collectChannelNames(child, path, skipSpacers);
    }
    return names;
}

// Adds to the list without clearing it, parents before their children. A channel passed as the
// start is included itself; a server item contributes just the channels below it.
void TreeModel::collectSubChannels(TreeItem* item, QList<uint64>& out) const {
    if (!item) return;
    if (item->getType() == Channel) out.append(item->getID());
    for (TreeItem* child : item->children())
        if (child->getType() == Channel) collectSubChannels(child, out);
}

bool TreeModel::checkAllSubchannelsSubscribed(TreeItem* item) const {
    if (!item) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("checkAllSubchannelsSubscribed: Failed to get channel item"));
        return false;
    }
    // The item's own subscription is not looked at, and an item without sub-channels gives true. A
    // failed query counts as not subscribed, and that false passes up through all levels.
    for (TreeItem* child : item->children()) {
        if (child->getType() != Channel) continue;
        int flag = 0;
        if (treeseams::library().channelInt(m_scHandlerID, child->getID(), channel_flag_are_subscribed, &flag) != 0) {
            treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Error querying channel variable in checking subchannel subscription"));
            return false;
        }
        if (!flag) return false;
        if (child->getChildCount() > 0 && !checkAllSubchannelsSubscribed(child)) return false;
    }
    return true;
}

bool TreeModel::checkPartiallySubchannelsSubscribed(TreeItem* item) const {
    if (!item) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("checkPartiallySubchannelsSubscribed: Failed to get channel item"));
        return false;
    }
    for (TreeItem* child : item->children()) {
        if (child->getType() != Channel) continue;
        int flag = 0;
        if (treeseams::library().channelInt(m_scHandlerID, child->getID(), channel_flag_are_subscribed, &flag) != 0) {
            treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Error querying channel variable in checking subchannel subscription"));
            return false;
        }
        // One subscribed descendant is enough, so the result is also true when all are subscribed;
        // telling "some" from "all" takes checkAllSubchannelsSubscribed as well. A query that
        // fails in a deeper level ends that branch, and the caller's loop goes on with the next
        // sibling.
        if (flag) return true;
        if (child->getChildCount() > 0 && checkPartiallySubchannelsSubscribed(child)) return true;
    }
    return false;
}

// Finds the channel whose family limit applies and returns that limit. If C and B inherit and A
// above them has a limit of 10, the result is 10 with A as family item. A result of 0 with a
// family item means unlimited or a stored limit of 0; with null it means a non-channel or a failed
// query.
int TreeModel::getInheritedChannelValue(TreeItem* item, TreeItem** familyItem) const {
    TreeItem* dummy = nullptr;
    if (!familyItem) familyItem = &dummy;
    *familyItem = nullptr;
    if (!item || item == m_pRootItem || item->getType() != Channel) return 0;
    const TreeLibrary& lib = treeseams::library();
    TreeItem* family = item;
    int inherited = 0;
    if (lib.channelInt(m_scHandlerID, family->getID(), channel_flag_maxfamilyclients_inherited, &inherited) != 0) return 0;
    while (inherited) {
        TreeItem* parent = family->getParent();
        // Only the root ends the climb here, so a top-level channel that inherits leads to a query
        // for the server item's id.
        if (!parent || parent == m_pRootItem) break;
        family = parent;
        if (lib.channelInt(m_scHandlerID, family->getID(), channel_flag_maxfamilyclients_inherited, &inherited) != 0)
            return 0;
    }
    int unlimited = 0;
    if (lib.channelInt(m_scHandlerID, family->getID(), channel_flag_maxfamilyclients_unlimited, &unlimited) != 0) return 0;
    if (unlimited) {
        *familyItem = family;
        return 0;
    }
    int limit = 0;
    if (lib.channelInt(m_scHandlerID, family->getID(), channel_maxfamilyclients, &limit) != 0) return 0;
    *familyItem = family;
    return limit;
}

int TreeModel::countFamilyClients(TreeItem* item) const {
    if (!item || item->getType() != Channel) return 0;
    int inherited = 0;
    // A channel with its own limit adds nothing and also cuts off everything below it. Calling
    // this on the head of a family, which does not inherit, therefore gives 0; start from its
    // children. With 3 clients here, 2 in an inheriting child and 5 in a non-inheriting one, the
    // sum is 5.
    if (treeseams::library().channelInt(m_scHandlerID, item->getID(), channel_flag_maxfamilyclients_inherited, &inherited) != 0 ||
        !inherited)
        return 0;
    int n = item->getClientCount();
    for (TreeItem* child : item->children())
        if (child->getType() == Channel) n += countFamilyClients(child);
    return n;
}

void TreeModel::refreshChannelTree(TreeItem* item, bool full) {
    if (!item || item->getType() != Channel) return;
    int inherited = 0;
    // Stops at the same border as countFamilyClients, so the mark reaches exactly the inheriting
    // channels connected to the start item.
    if (treeseams::library().channelInt(m_scHandlerID, item->getID(), channel_flag_maxfamilyclients_inherited, &inherited) != 0 ||
        !inherited)
        return;
    // The mark is set before the refresh, so the row is redrawn from the new value.
    item->setFull(full);
    refreshChannel(item);
    for (TreeItem* child : item->children())
        if (child->getType() == Channel) refreshChannelTree(child, full);
}
