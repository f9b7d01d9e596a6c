#pragma once
// The program as main() composes it, for tests that need two people on one
// server: the install functions put the real services into the seams, the
// application object builds the real main window, the identity store holds
// the identities the tabs log in with, and each tab connects through the
// real library to one loopback server started here. Nothing of a server
// view, the tabs, the rights or the dialogs is a double; tests replace only
// what would open a modal box (the prompt seams), what belongs to a
// subsystem not installed here (the sound packs' notification settings) or
// reads files of another subsystem (the icon browser).

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vmxclient/vmxclient.h>

#include "chat/chattab.h"
#include "chat/chattabwidget.h"
#include "chat/chatwindowadapter.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/settings/settingsdatabase.h"
#include "identities/identitymanager.h"
#include "identitytestsupport.h"
#include "../admin/channelrightsnames.h"
#include "loopbackserver.h"
#include "program/install.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"

namespace mainwindowsession {

constexpr int kWaitMs = 60000;

// The rights the channel dialog and the server check, by name; the server
// numbers them in this order.
inline const std::vector<std::string>& permissionCatalogue() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list = channelrights::names();
        list.push_back("i_client_talk_power");
        return list;
    }();
    return names;
}

// Every right of the catalogue granted (the forced password aside, whose
// notice is a question of its own); the two numeric limits generous.
inline std::vector<std::pair<std::string, int>> allRights() {
    std::vector<std::pair<std::string, int>> rights;
    for (const std::string& name : permissionCatalogue())
        if (name.rfind("b_", 0) == 0 && name != "b_channel_create_modify_with_force_password")
            rights.emplace_back(name, 1);
    rights.emplace_back("i_channel_create_modify_with_codec_maxquality", 10);
    rights.emplace_back("i_channel_create_modify_temp_delete_delay", 100000);
    return rights;
}

// The same table with some rights set to other values (0: taken away).
inline std::vector<std::pair<std::string, int>> rightsWith(
    const std::vector<std::pair<std::string, int>>& changes) {
    std::vector<std::pair<std::string, int>> rights = allRights();
    for (const auto& [name, value] : changes) {
        bool found = false;
        for (auto& r : rights)
            if (r.first == name) {
                r.second = value;
                found = true;
            }
        if (!found) rights.emplace_back(name, value);
    }
    return rights;
}

// The rights to chat in the channel and on the server, for sessions that
// send text: a right the server leaves out of the own permissions it tells
// refuses the message.
inline void grantChat(vmx::loopback::ServerConfig& config) {
    for (const char* name : {"b_client_channel_textmessage_send", "b_client_server_textmessage_send"}) {
        config.permissionNames.push_back(name);
        config.neededPermissions.emplace_back(name, 1);
    }
}

// Identities are made and read as in the identities tests.
using identitytest::newIdentity;
using identitytest::uidOf;

// The tabs' questions and notices, kept instead of shown: a modal box
// would stop the test where a user would answer it. Questions are
// cancelled; the keys tell which came.
class RecordingPrompts : public SvPrompts {
public:
    SvPromptAnswer ask(QWidget*, const SvPromptRequest& request) override {
        keys << request.key;
        return {};
    }
    void show(QWidget*, const SvPromptRequest& request) override { keys << request.key; }
    void showQuestion(QWidget*, const SvPromptRequest& request, std::function<void(int)> answered) override {
        keys << request.key;
        if (answered) answered(-1);
    }
    QStringList keys;
};

// The notification settings of the sound packs (another subsystem, not
// installed here): every notification's text goes to the server tab, and
// the notifications played are kept per connection.
class TextNotifications : public SvNotifications {
public:
    bool playNotification(uint64 scHandlerID, const QString& soundPack, int notificationID, uint64, const QString&,
                          anyID, const QString&, int, bool) override {
        played.append({scHandlerID, notificationID});
        packs.append(soundPack);
        return true;
    }
    int getTextLocation(const QString& soundPack, int) const override {
        askedPacks.append(soundPack);
        return ServerTab;
    }
    bool playedOn(uint64 scHandlerID, int notificationID) const {
        return played.contains(std::make_pair(scHandlerID, notificationID));
    }
    QList<std::pair<uint64, int>> played;
    // The sound pack each play named, in the order of `played`.
    QStringList packs;
    mutable QStringList askedPacks;
};

class Session {
public:
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
    std::shared_ptr<TextNotifications> notifications = std::make_shared<TextNotifications>();
    QTemporaryDir config;
    std::unique_ptr<vmx::loopback::LoopbackServer> server;
    QPointer<MainWindow> window;

    // Before the application builds anything: the configuration folder,
    // the secrets file in it, the install functions in main()'s order
    // (without the sound setup, the options, the hotkeys, files, whisper
    // and the tool windows, which no test here reaches).
    bool install() {
        if (!config.isValid()) return false;
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
        PasswordConfigFile::setFilePathForTesting(config.filePath(QStringLiteral("secrets.conf")));
        if (SettingsDatabase::instance() == nullptr) return false;
        qRegisterMetaType<uint64>("uint64");
        qRegisterMetaType<anyID>("anyID");
        program::installServerTabs();
        program::installBridge();
        program::installTree();
        program::installChat();
        program::installBookmarks();
        program::installAdmin();
        program::installPermissions();
        program::installIdentities();
        MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
        ServerViewSeams::current().prompts = prompts;
        ServerViewSeams::current().notifications = notifications;
        return true;
    }

    // The real main window, shown.
    bool makeWindow() {
        VMXApplication* app = VMXApplication::instance();
        if (app == nullptr) return false;
        app->setSingleInstanceEnabled(false);
        app->setMainWindowFactory([](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
        app->init({QStringLiteral("vmxclient")});
        window = app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
        if (window == nullptr) return false;
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    // The server every tab connects to: a small tree, the catalogue above
    // and all its rights for everyone until a test changes a session's.
    vmx::loopback::ServerConfig serverConfig() const {
        vmx::loopback::ServerConfig c;
        c.puzzleLevel = 20;
        c.runTimeMs = 900000;
        c.permissionNames = permissionCatalogue();
        c.neededPermissions = allRights();
        c.channelDefaults = true;
        vmx::loopback::ChannelSpec lobby{1, 0, "Lobby"};
        lobby.isDefault = true;
        vmx::loopback::ChannelSpec parent{2, 0, "Parent"};
        parent.order = 1;
        vmx::loopback::ChannelSpec other{3, 0, "Other"};
        other.order = 2;
        c.channels = {lobby, parent, other};
        return c;
    }
    void startServer(const vmx::loopback::ServerConfig& c) {
        server = std::make_unique<vmx::loopback::LoopbackServer>(c);
        server->start();
    }

    servertabs::ServerViewManager* tabs() const {
        return window ? qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager()) : nullptr;
    }

    // A new tab logged in as `nickname` with the stored identity `identity`;
    // null unless it is established and sees its own client.
    ServerView* connectTab(const QString& identity, const QString& nickname, const QString& phonetic = QString()) {
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = server->port();
        info.nickname = nickname;
        info.identity = identity;
        info.phoneticNickname = phonetic;
        tabs()->addServerView(info);
        QPointer<ServerView> view = tabs()->getCurrentServerView();
        if (!view) return nullptr;
        if (!QTest::qWaitFor([&] { return view && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; },
                             kWaitMs))
            return nullptr;
        if (!QTest::qWaitFor(
                [&] { return view && view->treeModel()->getClientItem(view->getClientID()) != nullptr; }, kWaitMs))
            return nullptr;
        return view;
    }

    // The server's session of a tab (sessions count from 0 in login order).
    // The newest one with the tab's client id: a client id is given again
    // after its session ended, so an older session may carry it too.
    std::optional<size_t> sessionOf(ServerView* view) const {
        for (size_t s = server->sessionCount(); s-- > 0;)
            if (server->clientId(s) == view->getClientID()) return s;
        return std::nullopt;
    }

    // Commands of one name one session sent so far.
    std::vector<vmx::loopback::ServerCommand> commands(size_t session, const std::string& name) const {
        std::vector<vmx::loopback::ServerCommand> out;
        for (const auto& c : server->commands(session))
            if (c.name == name) out.push_back(c);
        return out;
    }

    // The plain text of a tab's server and channel chat tabs (notices go to
    // either, as the notification settings say).
    QString serverTabText(ServerView* view) const { return chatTabsOf(view, false); }
    // The same tabs as HTML (links keep their addresses there).
    QString serverTabHtml(ServerView* view) const { return chatTabsOf(view, true); }

    QString chatTabsOf(ServerView* view, bool html) const {
        auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
        if (chat == nullptr) return {};
        QString out;
        for (ChatTab* tab : {chat->widget()->getServerTab(view->getServerConnectionHandlerID()),
                             chat->widget()->getChannelTab(view->getServerConnectionHandlerID())})
            if (tab != nullptr) out += (html ? tab->toHtml() : tab->toPlainText()) + QLatin1Char('\n');
        return out;
    }

    // Disconnects every tab and quits the window the user's way.
    void quit() {
        if (!window) return;
        if (servertabs::ServerViewManager* t = tabs())
            for (ServerViewBase* base : t->serverViews())
                if (auto* view = qobject_cast<ServerView*>(base)) view->onDisconnectRequest(false);
        (void)QTest::qWaitFor(
            [&] {
                for (ServerViewBase* base : tabs()->serverViews())
                    if (base->getConnectStatus() != ServerViewBase::Disconnected) return false;
                return true;
            },
            30000);
        window->quit();
        (void)QTest::qWaitFor([&] { return window.isNull() || window->hasClosed(); }, 30000);
        delete window.data();
        if (server) server->stop();
    }
};

// Writes the identities (name, identity, nickname) as the store's whole
// contents, the first the default; after the window brought the library up.
// An identity the library could not make fails the test at its login.
inline void storeIdentities(const QList<std::pair<QString, QString>>& namesAndNicknames, QStringList* identities) {
    QList<IdentityManager::Record> entries;
    for (const auto& [name, nickname] : namesAndNicknames) {
        const QString identity = newIdentity();
        QVERIFY(!identity.isEmpty());
        identities->append(identity);
        entries.append({name, identity, nickname, QString()});
    }
    QString def = namesAndNicknames.isEmpty() ? QString() : namesAndNicknames.first().first;
    IdentityManager::writeStore(entries, &def);
}

}  // namespace mainwindowsession
