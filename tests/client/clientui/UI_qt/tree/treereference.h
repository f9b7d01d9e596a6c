/*
 * Keeps a second, plain record of channels and clients, which a test changes alongside the model.
 * expected() works out the rows of one channel from that record, and compareTrees() walks the
 * model and reports the first place where the two disagree.
 */
#pragma once
// The channel tree as the ordering rules say it must be, kept without the
// model's code, and a comparison of a model against it.

#include <QList>
#include <QPair>
#include <QString>

#include <algorithm>
#include <map>

#include "treeitem.h"
#include "treemodel.h"

namespace treetest {

struct RefClient {
    uint64 channel;
    int talkPower;
    bool talker;
    QString name;
};

// The tree as the rules say it must be, kept without the model's code.
struct Reference {
    std::map<uint64, uint64> channelParent;           // id -> parent (0 = server)
    std::map<uint64, QList<uint64>> channelChildren;  // parent -> channels in order
    std::map<anyID, RefClient> clients;
    bool clientsAfter = false;

    // Higher talk power comes first, then talkers, then the name without regard to case. Names
    // that differ only in case fall back to the exact comparison, so "Anna" precedes "anna".
    // Clients alike in all of this have no defined order, as std::sort is not stable.
    static bool before(const RefClient& a, const RefClient& b) {
        if (a.talkPower != b.talkPower) return a.talkPower > b.talkPower;
        if (a.talker != b.talker) return a.talker;
        const int c = QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive);
        if (c != 0) return c < 0;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    }
    // The order is the id of the sibling above: with [5, 7] and order 5 the channel lands between
    // them. Order 0 or an unknown sibling puts it in front. An old entry is not taken out, so the
    // id must not be listed already.
    void placeChannel(uint64 id, uint64 parent, uint64 order) {
        channelParent[id] = parent;
        QList<uint64>& list = channelChildren[parent];
        const qsizetype at = list.indexOf(order);
        list.insert(order != 0 && at >= 0 ? at + 1 : 0, id);
    }
    void removeChannelTree(uint64 id) {
        // Iterates over a copy, because each recursive call removes its channel from this very
        // list.
        for (uint64 c : QList<uint64>(channelChildren[id])) removeChannelTree(c);
        channelChildren.erase(id);
        for (auto it = clients.begin(); it != clients.end();)
            it = it->second.channel == id ? clients.erase(it) : std::next(it);
        // Needs the parent entry, which is therefore erased last.
        channelChildren[channelParent[id]].removeAll(id);
        channelParent.erase(id);
    }
    // Children of a channel as (type, id), in the order the rules demand.
    QList<QPair<int, uint64>> expected(uint64 channel) const {
        QList<std::pair<anyID, RefClient>> cl;
        for (const auto& [id, c] : clients)
            if (c.channel == channel) cl.append({id, c});
        std::sort(cl.begin(), cl.end(), [](const auto& a, const auto& b) { return before(a.second, b.second); });
        QList<QPair<int, uint64>> clientRows, channelRows;
        for (const auto& c : cl) clientRows.append({Client, c.first});
        auto it = channelChildren.find(channel);
        if (it != channelChildren.end())
            for (uint64 id : it->second) channelRows.append({Channel, id});
        return clientsAfter ? channelRows + clientRows : clientRows + channelRows;
    }
};

// Returns an empty string when the trees match.
inline QString compareTrees(const TreeModel& model, const Reference& ref) {
    QList<uint64> channels{0};
    for (const auto& [id, parent] : ref.channelParent) channels.append(id);
    // The walk below visits only ids known to the reference, so surplus items in the model's index
    // have to show up in these counts.
    if (model.getChannelCount() != static_cast<int>(ref.channelParent.size())) return QStringLiteral("channel count");
    if (model.getClientIDs().size() != static_cast<qsizetype>(ref.clients.size())) return QStringLiteral("client count");
    for (uint64 id : channels) {
        TreeItem* item = model.getChannelItem(id);
        if (!item) return QStringLiteral("channel %1 missing").arg(id);
        QList<QPair<int, uint64>> actual;
        for (TreeItem* c : item->children()) {
            actual.append({c->getType(), c->getID()});
            if (c->getParent() != item) return QStringLiteral("parent pointer below %1").arg(id);
            // Looking the child up by its id must lead to the same object, not merely to an equal
            // one.
            TreeItem* indexed = c->getType() == Channel ? model.getChannelItem(c->getID())
                                                         : model.getClientItem(static_cast<anyID>(c->getID()));
            if (indexed != c) return QStringLiteral("index of %1").arg(c->getID());
        }
        if (actual != ref.expected(id)) return QStringLiteral("children of channel %1").arg(id);
        if (model.rowCount(model.indexOf(item)) != actual.size()) return QStringLiteral("row count of %1").arg(id);
    }
    return {};
}

}  // namespace treetest
