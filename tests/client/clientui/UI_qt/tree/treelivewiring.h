/*
 * Feeds a TreeModel in two ways: wire() turns the signals of a JumpPad into model calls, and
 * refill() rebuilds the whole tree from the library's channel and client lists. Both end in the
 * same private helpers, so a tree grown by events and a refilled one are built by the same code.
 * An event supplies ids, names and talk power, while the password flag, the channel order and the
 * talker flag are asked from the library when the handler runs. The values read back are therefore
 * those of that later moment, not of the moment the event was sent.
 */
#pragma once
// What the server view does with the channel tree for each library event,
// reduced to the model calls: the tests and benches that feed a model live
// from the loopback server through the bridge wire it this way.

#include <QObject>

#include <functional>
#include <map>
#include <QString>

#include "evtconverter.h"
#include "treeitem.h"
#include "treemodel.h"

namespace treetest {

// Takes over a string the library allocated: the text is copied first and then freed, so the
// caller must not touch the pointer again. Null gives an empty string, so a caller can start its
// pointer at nullptr and pass it on whatever the getter did.
inline QString libString(char* text)
{
    const QString s = QString::fromUtf8(text ? text : "");
    if (text) vmxclient_freeMemory(text);
    return s;
}

// What the server view does with the tree for each event, reduced to the
// model calls.
class TreeWiring : public QObject {
public:
    // The model is borrowed and never deleted here, so it has to stay alive for as long as queued
    // events can still arrive.
    TreeWiring(uint64 handler, TreeModel* model) : m_handler(handler), m_model(model) {}

    // No lambda checks which connection an event belongs to, so the pad must serve the same
    // handler as this object. Calling this twice for one pad would run each handler twice per
    // event.
    void wire(JumpPad* pad)
    {
        // Queued handlers run from the event loop of this object's thread, so the tree changes
        // only once that loop turns. A test has to process events before it looks at the model.
        const auto q = Qt::QueuedConnection;
        connect(pad, &JumpPad::onNewChannel, this,
                [this](uint64 id, uint64 parent, const QString& name) { newChannel(id, parent, name); }, q);
        connect(pad, &JumpPad::onNewChannelCreated, this,
                [this](uint64 id, uint64 parent, anyID, const QString&, const QString&, const QString& name) {
                    newChannel(id, parent, name);
                },
                q);
        connect(pad, &JumpPad::onDelChannel, this,
                [this](uint64 id, anyID, const QString&, const QString&) {
                    m_model->removeClientsOfChannel(id);
                    m_model->delChannel(id);
                },
                q);
        connect(pad, &JumpPad::onChannelMove, this,
                [this](uint64 id, uint64 parent, anyID, const QString&, const QString&) {
                    // Only the new parent is passed on; the place among the new siblings is left
                    // to moveTreeItem().
                    m_model->moveTreeItem(id, parent, Channel);
                },
                q);
        connect(pad, &JumpPad::onUpdateChannelEdited, this,
                [this](uint64 id, anyID, const QString&, const QString&, const QString& name) { channelEdited(id, name); },
                q);
        connect(pad, &JumpPad::onChannelSubscribe, this, [this](uint64 id) { m_model->refreshChannelByID(id); }, q);
        // The library has dropped the channel's clients without a leave.
        connect(pad, &JumpPad::onChannelUnsubscribe, this,
                [this](uint64 id) {
                    m_model->removeClientsOfChannel(id);
                    m_model->refreshChannelByID(id);
                },
                q);
        connect(pad, &JumpPad::onChannelPasswordChanged, this, [this](uint64 id) { readPassword(id); }, q);
        connect(pad, &JumpPad::onUpdateClient, this,
                [this](anyID id, anyID, const QString&, const QString&) { updateClient(id); }, q);
        // The six client signals from here on differ in who acted and why, which the lambdas drop.
        // clientMove() decides by the visibility value alone, so even a kick from the server
        // removes the row only through that value.
        connect(pad, &JumpPad::onClientMove, this,
                [this](anyID c, uint64 from, uint64 to, int vis, const QString&, const QString& name, int type,
                       const QString& uid, int tp) { clientMove(c, from, to, vis, name, type, uid, tp); },
                q);
        connect(pad, &JumpPad::onClientMoveSubscription, this,
                [this](anyID c, uint64 from, uint64 to, int vis, const QString& name, int type, const QString& uid,
                       int tp) { clientMove(c, from, to, vis, name, type, uid, tp); },
                q);
        connect(pad, &JumpPad::onClientMoveTimeout, this,
                [this](anyID c, uint64 from, uint64 to, int vis, const QString&, const QString& name, int type,
                       const QString& uid, int tp) { clientMove(c, from, to, vis, name, type, uid, tp); },
                q);
        connect(pad, &JumpPad::onClientMoveMoved, this,
                [this](anyID c, uint64 from, uint64 to, int vis, anyID, const QString&, const QString&,
                       const QString&, const QString& name, int type, const QString& uid, int tp) {
                    clientMove(c, from, to, vis, name, type, uid, tp);
                },
                q);
        connect(pad, &JumpPad::onClientKickFromChannel, this,
                [this](anyID c, uint64 from, uint64 to, int vis, anyID, const QString&, const QString&,
                       const QString&, const QString& name, int type, const QString& uid, int tp) {
                    clientMove(c, from, to, vis, name, type, uid, tp);
                },
                q);
        connect(pad, &JumpPad::onClientKickFromServer, this,
                [this](anyID c, uint64 from, uint64 to, int vis, anyID, const QString&, const QString&,
                       const QString&, const QString& name, int type, const QString& uid, int tp) {
                    clientMove(c, from, to, vis, name, type, uid, tp);
                },
                q);
    }

    // Builds the model anew from the library's lists, as after a clear.
    void refill()
    {
        m_model->clear(true);
        m_model->addServer(QStringLiteral("Loopback Server"));
        uint64* channels = nullptr;
        // On failure the model keeps the server row with nothing below it.
        if (vmxclient_getChannelList(m_handler, &channels) != 0) return;
        // A channel's order is the id of the sibling above it, 0 for the first, so each inner map
        // is a linked list. Siblings 5 (order 0), 7 (order 5) and 6 (order 7) are stored as 0->5,
        // 5->7, 7->6 and walked as 5, 7, 6. The order has to be unique below one parent, since a
        // second entry would replace the first.
        std::map<uint64, std::map<uint64, uint64>> byOrder;  // parent -> (order -> channel)
        for (uint64* c = channels; *c != 0; ++c) {
            uint64 parent = 0, order = 0;
            vmxclient_getParentChannelOfChannel(m_handler, *c, &parent);
            vmxclient_getChannelVariableAsUInt64(m_handler, *c, channel_order, &order);
            byOrder[parent][order] = *c;
        }
        vmxclient_freeMemory(channels);
        // Parents first, each sibling after the one it follows.
        std::function<void(uint64)> addBelow = [&](uint64 parent) {
            // For a channel without children this creates an empty map and the loop ends at once.
            // The reference survives the recursion although deeper calls add entries to byOrder,
            // because inserting into a std::map does not move its elements.
            std::map<uint64, uint64>& orders = byOrder[parent];
            for (uint64 previous = 0; orders.count(previous);) {
                const uint64 id = orders[previous];
                // Each link is used once, so the walk ends even if the orders form a loop.
                orders.erase(previous);
                char* name = nullptr;
                vmxclient_getChannelVariableAsString(m_handler, id, channel_name, &name);
                newChannel(id, parent, libString(name));
                addBelow(id);
                previous = id;
            }
        };
        addBelow(0);
        // Clients come after all channels, because clientMove() adds each one below a channel that
        // must already have its row.
        anyID* clients = nullptr;
        if (vmxclient_getClientList(m_handler, &clients) != 0) return;
        for (anyID* c = clients; *c != 0; ++c) {
            uint64 channel = 0;
            int type = 0, talkPower = 0;
            char* name = nullptr;
            char* uid = nullptr;
            vmxclient_getChannelOfClient(m_handler, *c, &channel);
            vmxclient_getClientVariableAsInt(m_handler, *c, client_type, &type);
            vmxclient_getClientVariableAsInt(m_handler, *c, client_talk_power, &talkPower);
            vmxclient_getClientVariableAsString(m_handler, *c, client_nickname, &name);
            vmxclient_getClientVariableAsString(m_handler, *c, client_unique_identifier, &uid);
            // Visibility 0 takes the path of a client coming into view; the old channel is not
            // used there, so 0 will do.
            clientMove(*c, 0, channel, 0, libString(name), type, libString(uid), talkPower);
        }
        vmxclient_freeMemory(clients);
    }

private:
    void newChannel(uint64 id, uint64 parent, const QString& name)
    {
        m_model->addItem(parent, new TreeItem(id, Channel, name, QString(), false));
        // Has to follow addItem(), because the item is looked up in the model by its id.
        readPassword(id);
    }
    void readPassword(uint64 id)
    {
        TreeItem* item = m_model->getChannelItem(id);
        int password = 0;
        // An event for a channel the model does not hold is ignored, and a failed query leaves the
        // old flag as it was.
        if (!item || vmxclient_getChannelVariableAsInt(m_handler, id, channel_flag_password, &password) != 0) return;
        item->setPassword(password != 0);
        m_model->refreshChannelByID(id);
    }
    void channelEdited(uint64 id, const QString& name)
    {
        TreeItem* item = m_model->getChannelItem(id);
        if (!item) return;
        // Set before readPassword(), whose refresh then covers the new name as well.
        item->setName(name);
        readPassword(id);
        uint64 order = 0;
        if (vmxclient_getChannelVariableAsUInt64(m_handler, id, channel_order, &order) != 0) return;
        // Re-sorted unless the row already matches the order.
        bool resort = false;
        // Order 0 asks for the first row. Otherwise the row must be one below the named sibling:
        // with order 7 and channel 7 in row 2, row 3 stays and any other row is re-sorted. If that
        // sibling is not in the model, nothing moves.
        if (order == 0) {
            resort = item->row() >= 1;
        } else if (TreeItem* above = m_model->getChannelItem(order)) {
            resort = item->row() != above->row() + 1;
        }
        if (resort) m_model->resortChannel(item, item->getParent());
    }
    void clientMove(anyID c, uint64, uint64 to, int visibility, const QString& name, int type, const QString& uid,
                    int talkPower)
    {
        // 0 means the client is in view after the event, 1 that it was and stays in view, and any
        // other value that it is gone from view.
        if (visibility == 0) {
            int talker = 0;
            if (vmxclient_getClientVariableAsInt(m_handler, c, client_is_talker, &talker) != 0) talker = 0;
            // The client can be in the model already, for example when refill() ran while its
            // event was still queued. It is then updated in place, not added a second time.
            TreeItem* item = m_model->getClientItem(c);
            const bool created = item == nullptr;
            if (created) item = new TreeItem(c, Client, name, uid, type == 1);
            // Both values count for the sort order, so they are set before addItem() places a new
            // item.
            item->setTalkPower(talkPower);
            item->setTalker(talker != 0);
            if (created) m_model->addItem(to, item);
            updateClient(c);
        } else if (visibility == 1) {
            m_model->moveTreeItem(c, to, Client);
        } else {
            m_model->removeClient(c);
        }
    }
    void updateClient(anyID c)
    {
        TreeItem* item = m_model->getClientItem(c);
        if (!item) return;
        char* nick = nullptr;
        int talkPower = 0, talker = 0;
        const bool ok = vmxclient_getClientVariableAsString(m_handler, c, client_nickname, &nick) == 0;
        // Converted before the result is checked, so that the buffer is freed on the failure path
        // too.
        const QString name = libString(nick);
        if (!ok) return;
        vmxclient_getClientVariableAsInt(m_handler, c, client_talk_power, &talkPower);
        vmxclient_getClientVariableAsInt(m_handler, c, client_is_talker, &talker);
        // The comparisons must come before the setters, which overwrite the old values. A talk
        // power going from 10 to 50 leads to a re-sort, while an update that changes none of the
        // three only refreshes the row. Filling in a name that was empty does not count as a
        // rename.
        const bool renamed = !item->getName().isEmpty() && item->getName() != name;
        const bool talkPowerChanged = item->getTalkPower() != talkPower;
        const bool talkerChanged = item->isTalker() != (talker != 0);
        item->setName(name);
        item->setTalkPower(talkPower);
        item->setTalker(talker != 0);
        m_model->refreshClient(item);
        if (renamed || talkPowerChanged || talkerChanged) m_model->resortItem(item, item->getParent());
    }

    uint64 m_handler;
    TreeModel* m_model;
};

}  // namespace treetest
