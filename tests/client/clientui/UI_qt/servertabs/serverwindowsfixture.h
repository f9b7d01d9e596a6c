#pragma once
// The per-server windows against a real view, the real library and the
// loopback server: the fixture's view is connected, the windows' seam sits
// in front of the stand-in, and a permissions double answers from a table.

#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <set>

#include "liveviewfixture.h"
#include "seams/svpermissions.h"
#include "serverwindowsseam.h"

namespace serverwindows {

// What the permissions double knows; shared with every manager it makes.
struct PermissionTable {
    QHash<QString, int> values;
    QList<SvGroup> serverGroups;
    QList<SvGroup> channelGroups;
    bool known = true;
};

class TableManager : public SvPermissionsManager {
public:
    TableManager(std::shared_ptr<PermissionTable> table, QObject* parent)
        : SvPermissionsManager(parent), m_table(std::move(table)) {}
    int getNeededPermission(const QString& name, bool* known) const override {
        const bool has = m_table->known && m_table->values.contains(name);
        if (known != nullptr) *known = has;
        return has ? m_table->values.value(name) : 0;
    }
    bool hasNeededPermissions() const override { return m_table->known; }
    QList<SvGroup> getServerGroups() const override { return m_table->serverGroups; }
    QList<SvGroup> getChannelGroups() const override { return m_table->channelGroups; }

private:
    std::shared_ptr<PermissionTable> m_table;
};

class TablePermissions : public SvPermissions {
public:
    std::shared_ptr<PermissionTable> table = std::make_shared<PermissionTable>();
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new TableManager(table, parent); }
};

class Fixture : public liveview::LiveView {
public:
    std::shared_ptr<TablePermissions> permissions = std::make_shared<TablePermissions>();
    // A second client on the same server, for another client's window.
    ServerView* other = nullptr;

    Fixture() {
        ServerViewSeams& s = ServerViewSeams::current();
        s.permissions = permissions;
        ServerView** own = &view;
        ServerView** second = &other;
        s.serverTabs = std::make_shared<servertabs::ServerWindowsSeam>(s.serverTabs, [own, second](uint64 id) {
            if (*own && (*own)->getServerConnectionHandlerID() == id) return *own;
            if (*second && (*second)->getServerConnectionHandlerID() == id) return *second;
            return static_cast<ServerView*>(nullptr);
        });
    }
    ~Fixture() {
        if (other) {
            other->onDisconnectRequest(false);
            (void)QTest::qWaitFor([this] { return other->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
            delete other;
        }
    }

    SvServerTabs& windows() { return *ServerViewSeams::current().serverTabs; }

    // Connects the second client; true once the first view sees it.
    bool connectOther() {
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = server->port();
        info.nickname = QStringLiteral("Other Tester");
        other = new ServerView(nullptr, nullptr, info);
        if (!QTest::qWaitFor([this] { return other->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000))
            return false;
        return QTest::qWaitFor([this] { return view->hasClient(otherId()); }, 20000);
    }
    anyID otherId() const { return other ? other->getClientID() : 0; }

    // Waits until a command of that name arrives after `before` of them.
    bool waitCommandCount(const std::string& name, int count) const {
        return QTest::qWaitFor([&] { return commands(name).size() >= count; }, 20000);
    }
    // A request the server records after everything sent before it, so a
    // test can tell that something was not sent.
    bool sentinel() {
        const int before = commands("clientgetvariables").size();
        if (vmxclient_requestClientVariables(handler(), ownId(), "sentinel") != 0) {
            // One request per client and second: wait for the next second.
            QTest::qWait(1100);
            if (vmxclient_requestClientVariables(handler(), ownId(), "sentinel") != 0) return false;
        }
        return waitCommandCount("clientgetvariables", before + 1);
    }
};

inline QString textOf(QWidget* window, const QString& name) {
    QLabel* label = window->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

}  // namespace serverwindows
