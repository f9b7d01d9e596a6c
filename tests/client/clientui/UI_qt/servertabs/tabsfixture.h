#pragma once
// Real server tabs holding real server views that log in through the real
// library to loopback servers; the views' seams are recording doubles.

#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "liveviewfixture.h"
#include "servertabs/serverviewmanager.h"

namespace tabstest {

using liveview::LoopbackServer;
using liveview::ServerConfig;

// Records which connection's chat tabs are shown.
class RecordingChat : public SvChat {
public:
    QList<uint64> shownServers;
    QList<uint64> removedServers;
    // Runs before a removal is recorded, e.g. to look at the tabs then.
    std::function<void(uint64)> onRemove;
    void setCurrentServer(uint64 scHandlerID) override { shownServers.append(scHandlerID); }
    void removeServerTabs(uint64 scHandlerID) override {
        if (onRemove) onRemove(scHandlerID);
        removedServers.append(scHandlerID);
        SvChat::removeServerTabs(scHandlerID);
    }
};

// Every rebuild of the key bindings with the sets it was given.
class RecordingHotkeys : public SvHotkeys {
public:
    QList<QList<const SvHotkeySet*>> rebuilds;
    void setKeyBindings(const QList<const SvHotkeySet*>& sets) override { rebuilds.append(sets); }
};

class PackNotifications : public RecordingNotifications {
public:
    QStringList getSoundPacks() const override { return {QStringLiteral("speech"), QStringLiteral("beeps")}; }
    QString getSoundPackName(const QString& folder) const override { return QStringLiteral("Pack ") + folder; }
};

struct Fixture {
    RecordingSeams seams;
    std::shared_ptr<RecordingChat> chat = std::make_shared<RecordingChat>();
    std::shared_ptr<RecordingHotkeys> hotkeys = std::make_shared<RecordingHotkeys>();
    std::shared_ptr<PackNotifications> notifications = std::make_shared<PackNotifications>();
    std::shared_ptr<liveview::RecordingSoundSetup> sound = std::make_shared<liveview::RecordingSoundSetup>();
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::unique_ptr<servertabs::ServerViewManager> tabs;

    // Servers named as given; a name starting with "stall:" never answers
    // the handshake, so its tab stays connecting.
    explicit Fixture(const QStringList& names) {
        ServerViewSeams& s = ServerViewSeams::current();
        s.identities = std::make_shared<liveview::FixedIdentity>(liveview::Process::get().identity);
        s.chat = chat;
        s.hotkeys = hotkeys;
        s.notifications = notifications;
        s.soundSetup = sound;
        seams.lookup->resolves(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"));
        int n = 0;
        for (const QString& name : names) {
            ServerConfig config;
            config.puzzleLevel = 20;
            config.runTimeMs = 240000;
            // A tab that logs out and in again is a new visit.
            config.newSessionOnNewHandshake = true;
            QString shown = name;
            if (name.startsWith(QLatin1String("stall:"))) {
                config.ignoreClientStep = 0;
                shown = name.mid(6);
            }
            config.serverName = shown.toStdString();
            config.extraServerProperties = {
                {"virtualserver_unique_identifier", QStringLiteral("uid-%1").arg(++n).toStdString()}};
            auto server = std::make_unique<LoopbackServer>(config);
            server->start();
            servers.push_back(std::move(server));
        }
        tabs = std::make_unique<servertabs::ServerViewManager>(nullptr, nullptr);
        tabs->resize(800, 500);
    }

    ~Fixture() {
        if (tabs) {
            tabs->blockAutoReconnectForAll();
            tabs->disconnectAll(false);
            (void)QTest::qWaitFor([this] { return tabs->isAllDisconnected(); }, 20000);
            tabs->removeAllServerViews();
            tabs.reset();
        }
        for (auto& server : servers) server->stop();
    }

    ConnectInfo infoFor(int server) const {
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = servers.at(server)->port();
        info.nickname = QStringLiteral("Tab Tester");
        return info;
    }

    // A new tab for the server; for a stalled server it stops at connecting.
    ServerView* open(int server, bool waitEstablished = true) {
        tabs->addServerView(infoFor(server));
        ServerView* view = tabs->getCurrentServerView();
        if (view == nullptr) return nullptr;
        if (!waitEstablished) {
            if (!QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTING; }, 20000)) return nullptr;
            return view;
        }
        if (!waitEstablished_(view)) return nullptr;
        return view;
    }

    static bool waitEstablished_(ServerView* view) {
        if (!QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000))
            return false;
        QTest::qWait(200);
        return QTest::qWaitFor([view] { return view->subscribeOperation() == 0; }, 20000);
    }

    // Commands of one name the server got so far, over every visit.
    int count(int server, const std::string& name) const {
        int n = 0;
        const LoopbackServer& s = *servers.at(server);
        for (size_t session = 0; session < s.sessionCount(); ++session)
            for (const auto& c : s.commands(session))
                if (c.name == name) ++n;
        return n;
    }
    bool waitCommand(int server, const std::string& name, int n = 1) const {
        return QTest::qWaitFor([&] { return count(server, name) >= n; }, 20000);
    }
    std::optional<std::string> lastValue(int server, const std::string& name, const std::string& key) const {
        std::optional<std::string> out;
        const LoopbackServer& s = *servers.at(server);
        for (size_t session = 0; session < s.sessionCount(); ++session)
            for (const auto& c : s.commands(session))
                if (c.name == name && c.has(key)) out = c.get(key);
        return out;
    }

    int indexOf(ServerView* view) const { return tabs->indexOf(view); }
    QWidget* closeButton(int index) const { return tabs->tabBar()->tabButton(index, QTabBar::RightSide); }
};

}  // namespace tabstest
