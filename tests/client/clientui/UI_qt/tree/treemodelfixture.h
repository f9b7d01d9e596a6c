/*
 * Installs fake library and contacts objects behind the treeseams hooks, then builds a model on a
 * fake view and lets a tester watch it. The helpers enter each channel or client in the fake
 * library before the model gets the item, so both sides agree whenever the model asks.
 */
#pragma once
// A model over the fake library with QAbstractItemModelTester attached for
// its whole life, and helpers that add channels and clients the way the
// server view does.

#include <QAbstractItemModelTester>

#include <memory>

#include "treemodel.h"
#include "treetestsupport.h"

namespace treetest {

// The treeseams hooks are not tied to an instance, so only one fixture should be alive at a time.
struct ModelFixture {
    FakeLibrary lib;
    FakeServerView view;
    FakeContacts contacts;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit ModelFixture(bool withServer = true) {
        // The hooks and the view are set up before the model is constructed, so it can rely on
        // them from the start.
        treeseams::setLibrary(&lib);
        treeseams::setContacts(&contacts);
        view.m_scHandlerID = 1;
        view.m_clientID = lib.ownId;
        lib.setString(KServer, 0, virtualserver_unique_identifier, contacts.serverUid);
        model = std::make_unique<TreeModel>(&view);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (withServer) model->addServer(QStringLiteral("Server"));
    }
    ~ModelFixture() {
        // Teardown runs backwards: the tester goes before the model it watches, and the model
        // before the hooks it may call.
        tester.reset();
        model.reset();
        treeseams::setLibrary(nullptr);
        treeseams::setContacts(nullptr);
    }

    TreeItem* channel(uint64 id, uint64 parent, const QString& name, uint64 order = 0, bool permanent = false) {
        lib.channels.insert(id);
        lib.setInt(KChannel, id, channel_order, static_cast<qint64>(order));
        auto* item = new TreeItem(id, Channel, name, QString(), false);
        item->setPermanent(permanent);
        model->addItem(parent, item);
        return model->getChannelItem(id);
    }
    TreeItem* client(anyID id, uint64 channelId, const QString& name, int talkPower = 0, bool talker = false,
                     const QString& uid = QString()) {
        lib.clients.insert(id);
        lib.setInt(KClient, id, client_input_hardware, 1);
        lib.setInt(KClient, id, client_output_hardware, 1);
        // Without a uid, client 7 gets "uid7", which keeps the uids distinct.
        auto* item = new TreeItem(id, Client, name, uid.isEmpty() ? QStringLiteral("uid%1").arg(id) : uid, false);
        item->setTalkPower(talkPower);
        item->setTalker(talker);
        model->addItem(channelId, item);
        return model->getClientItem(id);
    }
    QStringList childNames(uint64 channelId) const {
        QStringList names;
        // An unknown channel gives an empty list, just like one without children.
        if (TreeItem* c = model->getChannelItem(channelId))
            for (TreeItem* child : c->children()) names << child->getName();
        return names;
    }
};

}  // namespace treetest
