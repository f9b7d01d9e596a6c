// The context actions and menus of a real view logged in to the loopback
// server: the enabled state for needed permissions the server sends, the
// menus the builders fill for each kind of item, the menus run at the
// cursor (closed by the view's signal, context item none afterwards), and
// the windows the context slots open, with their arguments.

#include <QAction>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "actionsfixture.h"
#include "channelgroupactiondata.h"
#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

using namespace actionstest;
using liveview::kChild;
using liveview::kDefault;
using liveview::kFriend;
using liveview::kOther;
using liveview::kParent;
using liveview::kStranger;

namespace {

// None of these three exists when the view logs in. joinExtras() brings them in, so a row that
// selects "query" or "neighbour" needs that call first, or select() fails on it.
constexpr anyID kQuery = 11;
constexpr anyID kNeighbour = 12;  // a client in the own (default) channel
constexpr anyID kTalker = 13;     // a second one there

// Looks through the direct entries only and returns the first submenu whose title matches exactly.
// It returns null when there is none, so callers check the result before reading its entries.
QMenu* subMenu(const QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() != nullptr && a->menu()->title() == title) return a->menu();
    return nullptr;
}

// A needed-permission notification for these names and values.
std::string neededPermissions(const QHash<QString, int>& values)
{
    // One part per permission, joined with '|' into a single command: two permissions become
    // "permid=A permvalue=1|permid=B permvalue=1". A QHash has no fixed iteration order, so
    // nothing may depend on the order of the parts.
    QStringList parts;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts << QStringLiteral("permid=%1 permvalue=%2").arg(permissionId(it.key())).arg(it.value());
    // An empty set still needs one entry to form a command. It names a permission with the value
    // 0, which grants nothing, so a row without permissions really tests "nothing allowed" and
    // still gets its notification.
    if (parts.isEmpty()) parts << QStringLiteral("permid=%1 permvalue=0").arg(permissionId("b_icon_manage"));
    return "notifyclientneededpermissions " + parts.join(QLatin1Char('|')).toStdString();
}


}  // namespace

// Each test builds its own server, view and recording windows, through start() or by hand, and
// cleanup() drops them, so no state but the icon folder passes from one test to the next. Changes
// made on the server reach the view asynchronously. After each scripted change a test therefore
// waits until the client side shows the new value before it looks at actions or menus.
class TestServerViewActionsLive : public QObject {
    Q_OBJECT

private:
    // Null outside a running test. view(), model() and everything built on them dereference it, so
    // they may be used only after it has been created.
    std::unique_ptr<liveview::LiveView> m_live;
    std::unique_ptr<Windows> m_windows;
    // Holds the icon pack for the whole run. As a member it keeps the folder on disk until the
    // test object goes, whereas a local in initTestCase() would delete it before the first test.
    QTemporaryDir m_icons;

    ServerView* view() const { return m_live->view; }
    TreeModel* model() const { return view()->treeModel(); }

    // The usual setup, in a fixed order: windows installed, groups and channel settings filled in,
    // then the login. It returns false when the login fails, so callers wrap it in QVERIFY. Tests
    // that need other server settings before the login build the fixture themselves, as
    // requestTalkPowerRule() does.
    bool start()
    {
        m_live = std::make_unique<liveview::LiveView>();
        m_windows = std::make_unique<Windows>();
        m_windows->install(*m_live);
        // The last two numbers of a group are the power needed to add a member and the power
        // needed to remove one: Mod needs 30 to add, Admin 60 to remove. menuContent() measures
        // its powers of 50 and 40 against these and expects this list order in the menu.
        m_windows->permissions->servers = {SvGroup{2, 1, 0, "Guest", true, 0, 0}, SvGroup{6, 1, 0, "Admin", true, 0, 60}, SvGroup{7, 1, 0, "Mod", true, 30, 0}};
        m_windows->permissions->defaultServer = 2;
        m_windows->permissions->channels = {SvGroup{5, 1, 0, "Channel Admin", true, 10, 100}, SvGroup{8, 1, 0, "Guest", true, 0, 0}};
        m_windows->permissions->defaultChannel = 8;
        // Set before the login, so that the view learns the need with the channel. It is what
        // makes the stranger's menu offer "Grant Talk Power" while the friend's does not.
        m_live->config.channels[3].neededTalkPower = 5;  // "Other", where the stranger sits
        if (!m_live->connect()) return false;
        // The tests that run menus take click positions from the tree's item rectangles and
        // viewport height, so the view needs a real size and must be shown.
        view()->resize(800, 600);
        view()->show();
        return true;
    }

    // Replaces the whole set of needed permissions rather than adding to it, and returns once the
    // table manager has taken in the notification. It returns false if the command can't be sent
    // or nothing arrives within 20 seconds.
    bool sendPermissions(const QHash<QString, int>& values)
    {
        TableManager* manager = m_windows->permissions->manager;
        // Without this, a permission granted by an earlier row would still count in the next one,
        // because a notification names only the permissions of its own row.
        manager->values.clear();
        // Must be reset before the command goes out. A flag left true by the previous call would
        // end the wait below at once, and the test would read the old permissions.
        manager->received = false;
        if (!m_live->server->sendCommand(neededPermissions(values))) return false;
        return QTest::qWaitFor([manager] { return manager->received; }, 20000);
    }

    // Maps the words used in the test tables to tree items. The server is the channel item with id
    // 0. An unknown word gives null, which select() turns into a failure, so a typing error in a
    // table can't pass unnoticed.
    TreeItem* itemOf(const QString& kind) const
    {
        if (kind == "server") return model()->getChannelItem(0);
        if (kind == "ownChannel") return model()->getChannelItem(kDefault);
        if (kind == "parent") return model()->getChannelItem(kParent);
        if (kind == "child") return model()->getChannelItem(kChild);
        if (kind == "other") return model()->getChannelItem(kOther);
        if (kind == "own") return model()->getClientItem(view()->getClientID());
        if (kind == "friend") return model()->getClientItem(kFriend);
        if (kind == "stranger") return model()->getClientItem(kStranger);
        if (kind == "query") return model()->getClientItem(kQuery);
        if (kind == "neighbour") return model()->getClientItem(kNeighbour);
        return nullptr;
    }

    // Makes the item the tree's current one ("none": no current item).
    bool select(const QString& kind)
    {
        // A context item left over from an earlier step is dropped first, so that the tree's
        // current item alone decides what the actions and menu builders work on.
        view()->setContextItem(nullptr);
        if (kind == "none") {
            // An invalid index is Qt's way to clear the current item. Merely clearing the
            // selection could leave a current index behind.
            view()->treeView()->setCurrentIndex(QModelIndex());
            return true;
        }
        TreeItem* item = itemOf(kind);
        if (item == nullptr) return false;
        view()->treeView()->setCurrentIndex(model()->indexOf(item));
        return true;
    }

    // Adds a server-query client to "Other" and two ordinary clients to the own channel. Call it
    // once per view: the first step is a toggle, and a second call would flip it back.
    bool joinExtras()
    {
        view()->toggleShowServerQueryClients();
        // client_type 1 marks this one as a server-query client, the kind the toggle above is
        // about. The toggle comes first so that the view already shows such clients when the join
        // arrives.
        if (!m_live->server->scriptJoin({kQuery, kOther, "Query"},
                                        {{"client_type", "1"}, {"client_needed_serverquery_view_power", "0"}}))
            return false;
        if (!m_live->server->scriptJoin({kNeighbour, kDefault, "Neighbour"})) return false;
        if (!m_live->server->scriptJoin({kTalker, kDefault, "Talker"})) return false;
        // The joins arrive as notifications, so the items appear some time after the commands were
        // sent. All three must be there, since later steps select them or change their variables.
        return QTest::qWaitFor(
            [this] {
                return model()->getClientItem(kQuery) && model()->getClientItem(kNeighbour) &&
                       model()->getClientItem(kTalker);
            },
            20000);
    }

    // The text has to match with its mnemonic, such as "&Poke Client". The table test checks the
    // result for null, so a renamed action is reported by its text.
    QAction* action(const QString& text) const { return actionByText(view(), text); }

    // Reads the next menu that opens, then closes it by the view's signal.
    void watchMenu(QTimer& poll, QStringList& seen)
    {
        // A running menu blocks its caller in an event loop of its own, but timers still fire
        // there. Polling is therefore how the test gets to act while the menu is open. Both
        // arguments are captured by reference and must outlive the timer's last tick.
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [this, &poll, &seen] {
            QMenu* menu = view()->openContextMenu();
            // The menu may already be known to the view but not yet on screen. Such a tick does
            // nothing and the next one, 20 ms later, tries again.
            if (menu == nullptr || !menu->isVisible()) return;
            // Stopped before the menu is closed, so one call reads exactly one menu and a later
            // menu can't overwrite the recorded entries.
            poll.stop();
            seen = menuTexts(menu);
            emit view()->closeContextMenu();
        });
        poll.start();
    }

    // Runs a menu that blocks and returns what it showed.
    QStringList runMenu(const std::function<void()>& open)
    {
        // Stays empty when no menu opens, which is how a test proves that a click is ignored. The
        // timer is local, so one that never saw a menu ends with this call and can't close the
        // menu of the next.
        QStringList seen;
        QTimer poll;
        watchMenu(poll, seen);
        // Returns only after the menu has closed, which happens through the timer's closing
        // signal. By then the entries have been recorded.
        open();
        return seen;
    }

private slots:
    void initTestCase()
    {
        liveview::Process::get();
        // An icon pack of two told-apart icons for the contacts rule.
        QVERIFY(m_icons.isValid());
        // The layout the icon manager reads: gfx, then the pack's name, then the file. The pack
        // name set below has to match this folder.
        QVERIFY(QDir().mkpath(m_icons.filePath("gfx/default")));
        for (const auto& [file, colour] : {std::pair{"16x16_remove_friend.png", Qt::green},
                                           std::pair{"16x16_remove_foe.png", Qt::red}}) {
            // One solid colour per file, so the two icons differ in every pixel and a comparison
            // of rendered images can tell them apart.
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(colour);
            QVERIFY(image.save(m_icons.filePath(QStringLiteral("gfx/default/") + file)));
        }
        IconManager::setProgramFolderForTesting(m_icons.path());
        IconManager::setIconPack(QStringLiteral("default"));
    }

    void cleanup()
    {
        // The view goes before the windows that were installed into it, so it never outlives them.
        // Qt Test runs cleanup() after a failed test too, so the next one still starts afresh.
        m_live.reset();
        m_windows.reset();
    }

    // Needed permissions from the server x selected item -> enabled actions.
    void enabledState()
    {
        QVERIFY(start());
        QVERIFY(joinExtras());
        // The two lists of a row need not cover every action. An action in neither list is simply
        // not checked for that row.
        struct Row {
            const char* name;
            QHash<QString, int> perms;
            const char* selection;
            QStringList enabled;
            QStringList disabled;
        };
        // Creating a channel takes two rights, one for a kind of channel and one for a codec. The
        // rows check the pair, and then each half alone, which must leave "&Create Channel"
        // disabled.
        const QHash<QString, int> create{{"b_channel_create_temporary", 1},
                                         {"b_channel_create_modify_with_codec_opusvoice", 1}};
        QHash<QString, int> createAll = create;
        createAll.insert("b_channel_create_permanent", 1);
        createAll.insert("b_channel_create_child", 1);
        // Several rows come in pairs around one rule. A limit of -1 means unlimited and enables
        // the action, while 0 disables it, for avatar size and ban time alike. The right to delete
        // temporary channels does nothing for the permanent "parent", and a right over the own
        // client does nothing for the friend.
        const QList<Row> rows = {
            {"nothing, own client", {}, "own",
             {"&Change Nickname", "&Open Text Chat", "&Poke Client", "Edit in Contacts", "Add as Friend", "Add as Blocked",
              "&Kick Client from Server", "Edit Virtual Server", "Delete Avatar", "Cancel Talk Power Request",
              "&Priority Speaker", "Mute Client", "Expand All", "&Server Connection Info", "&Client Connection Info"},
             {"&Create Channel", "Create &Spacer", "View Icons", "Set Avatar", "Grant Talk Power",
              "Grant Next Requested Talk Power", "&Channel Commander", "&Change Description", "Permissions Overview",
              "&Ban Client", "Remove from Contacts", "&Switch to Channel", "Request Talk Power", "Server Groups Dialog",
              "Add Temporary Password", "Delete Users Avatar", "Client Permissions"}},
            {"a kind and a codec may create", create, "server", {"&Create Channel"},
             {"Create &Spacer", "C&reate Sub-Channel", "&Open Text Chat", "&Edit Channel"}},
            {"a codec alone may not", {{"b_channel_create_modify_with_codec_opusvoice", 1}}, "server", {},
             {"&Create Channel", "Create &Spacer"}},
            {"a kind alone may not", {{"b_channel_create_permanent", 1}}, "server", {},
             {"&Create Channel", "Create &Spacer"}},
            {"spacer and sub-channel on another channel", createAll, "parent",
             {"&Create Channel", "Create &Spacer", "C&reate Sub-Channel", "&Switch to Channel", "&Edit Channel",
              "Open File Browser", "S&ubscribe to Channel", "Expand Subchannels"},
             {"Setup 3D Sound", "&Open Text Chat", "&Delete Channel", "Channel Permissions", "&Poke Client"}},
            {"3D sound on the own channel only", {}, "ownChannel", {"Setup 3D Sound", "&Switch to Channel"}, {}},
            {"permanent channel deletion", {{"b_channel_delete_permanent", 1}}, "parent", {"&Delete Channel"}, {}},
            {"temporary right on a permanent channel", {{"b_channel_delete_temporary", 1}}, "parent", {},
             {"&Delete Channel"}},
            {"channel permissions", {{"b_virtualserver_channel_permission_list", 1}}, "child", {"Channel Permissions"}, {}},
            {"talker", {{"b_client_set_flag_talker", 1}}, "friend",
             {"Grant Talk Power", "Revoke Talk Power", "Grant Next Requested Talk Power",
              "Revoke All and Grant Next Requested Talk Power"},
             {}},
            {"talker on a channel", {{"b_client_set_flag_talker", 1}}, "parent",
             {"Grant Next Requested Talk Power"}, {"Grant Talk Power"}},
            {"avatar without limit", {{"i_client_max_avatar_filesize", -1}}, "own", {"Set Avatar"}, {}},
            {"avatar of size 0", {{"i_client_max_avatar_filesize", 0}}, "own", {}, {"Set Avatar"}},
            {"own description", {{"b_client_modify_own_description", 1}}, "own", {"&Change Description"}, {}},
            {"own description right on another", {{"b_client_modify_own_description", 1}}, "friend", {},
             {"&Change Description"}},
            {"description of others", {{"b_client_modify_description", 1}}, "friend", {"&Change Description"}, {}},
            {"ban without limit", {{"i_client_ban_max_bantime", -1}}, "friend", {"&Ban Client"}, {}},
            {"ban time 0", {{"i_client_ban_max_bantime", 0}}, "friend", {}, {"&Ban Client"}},
            {"server-query client", {{"b_client_modify_description", 1}, {"b_client_set_flag_talker", 1}}, "query",
             {"&Open Text Chat"},
             {"&Poke Client", "&Kick Client from Server", "Mute Client", "&Client Connection Info", "Add as Friend",
              "Grant Talk Power", "&Change Description", "Make a Complaint", "Change &Volume", "Edit in Contacts"}},
            {"own overview right on another", {{"b_client_permissionoverview_own", 1}}, "friend", {},
             {"Permissions Overview"}},
            {"own overview", {{"b_client_permissionoverview_own", 1}}, "own", {"Permissions Overview"}, {}},
            {"group and permission windows",
             {{"i_group_member_add_power", 5}, {"b_virtualserver_client_permission_list", 1},
              {"b_virtualserver_channelclient_permission_list", 1}, {"b_virtualserver_channelgroup_client_list", 1},
              {"b_client_avatar_delete_other", 1}, {"b_client_use_channel_commander", 1}},
             "stranger",
             {"Server Groups Dialog", "Client Permissions", "Channel Client Permissions", "Channel Groups of Client",
              "Delete Users Avatar", "&Channel Commander"},
             {}},
            {"temporary passwords and icons",
             {{"b_virtualserver_modify_temporary_passwords_own", 1}, {"b_icon_manage", 1}}, "none",
             {"Add Temporary Password", "Temporary Passwords", "View Icons", "Edit Virtual Server"},
             {"&Open Text Chat", "&Switch to Channel", "Add as Friend", "Remove from Contacts"}},
        };
        // Wrong states are collected instead of ending the test at the first, so one run shows
        // every mismatch in the table. A missing action or a failed setup step does end it at
        // once, since the rows after it would mean little.
        QStringList failures;
        for (const Row& row : rows) {
            QVERIFY2(sendPermissions(row.perms), row.name);
            QVERIFY2(select(QString::fromLatin1(row.selection)), row.name);
            // Called after both the permissions and the selection are in place, so the check
            // doesn't depend on whether or when the view refreshes its actions by itself.
            view()->updateContextActions();
            for (const QString& text : row.enabled) {
                QAction* a = action(text);
                QVERIFY2(a != nullptr, qPrintable(text));
                if (!a->isEnabled()) failures << QStringLiteral("%1: %2 disabled").arg(row.name, text);
            }
            for (const QString& text : row.disabled) {
                QAction* a = action(text);
                QVERIFY2(a != nullptr, qPrintable(text));
                if (a->isEnabled()) failures << QStringLiteral("%1: %2 enabled").arg(row.name, text);
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // "Request Talk Power": connected, the permission on servers from build
    // 1331196697 on, talk power below the own channel's need, not a talker.
    void requestTalkPowerRule_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<int>("neededTalkPower");
        QTest::addColumn<bool>("permission");
        QTest::addColumn<bool>("talker");
        QTest::addColumn<bool>("enabled");
        // The first two rows sit on either side of the limit: build 1331196696 enables the action
        // without the permission, and 1331196697, one higher, does not. The third adds the
        // permission on the newer build.
        QTest::newRow("old server, no permission") << "1331196696" << 5 << false << false << true;
        QTest::newRow("new server, no permission") << "1331196697" << 5 << false << false << false;
        QTest::newRow("new server, permission") << "1331196697" << 5 << true << false << true;
        // With a need of 0 the own talk power is not below it, so there is nothing to request and
        // the permission makes no difference. The next row has a need of 5 but fails on the talker
        // flag.
        QTest::newRow("talk power enough") << "1331196696" << 0 << true << false << false;
        QTest::newRow("already a talker") << "1331196696" << 5 << true << true << false;
    }

    void requestTalkPowerRule()
    {
        QFETCH(QString, build);
        QFETCH(int, neededTalkPower);
        QFETCH(bool, permission);
        QFETCH(bool, talker);
        QFETCH(bool, enabled);
        // Built by hand instead of by start(), because the server's version and the channel's need
        // have to be set before the login and differ from row to row.
        m_live = std::make_unique<liveview::LiveView>();
        m_windows = std::make_unique<Windows>();
        m_windows->install(*m_live);
        // The build number reaches the view only as part of this version text, so its form matters
        // as much as the number.
        m_live->config.serverVersion = "3.0.0 [Build: " + build.toStdString() + "]";
        m_live->config.channels[0].neededTalkPower = neededTalkPower;
        QVERIFY(m_live->connect());
        QHash<QString, int> perms;
        if (permission) perms.insert(QStringLiteral("b_client_request_talker"), 1);
        QVERIFY(sendPermissions(perms));
        if (talker) {
            QVERIFY(m_live->server->scriptUpdateClient(view()->getClientID(), {{"client_is_talker", "1"}}));
            // The action reads the client's stored variable. Without the wait, the update below
            // could still see the old value 0 and leave the action enabled.
            QVERIFY(QTest::qWaitFor(
                [this] { return getClientVariableAsInt(m_live->handler(), view()->getClientID(), client_is_talker) == 1; },
                20000));
        }
        view()->updateContextActions();
        QCOMPARE(action("Request Talk Power")->isEnabled(), enabled);
        // The disconnected view never offers it.
        view()->onDisconnectRequest(false);
        // Disconnecting is only requested above. The status has to arrive before the actions are
        // updated, or they would still be judged as connected.
        QVERIFY(QTest::qWaitFor([this] { return view()->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
        view()->updateContextActions();
        QVERIFY(!action("Request Talk Power")->isEnabled());
    }

    // The contact list decides the three contact actions.
    void contactsRule()
    {
        QVERIFY(start());
        // The contact list is keyed by identity, not by client id, so the test needs the friend's
        // identity to enter it. An empty one would make the entries below meaningless.
        const QString uid = m_live->clientUid(kFriend);
        QVERIFY(!uid.isEmpty());
        QVERIFY(select("friend"));
        view()->updateContextActions();
        QVERIFY(action("Add as Friend")->isEnabled());
        QVERIFY(!action("Remove from Contacts")->isEnabled());
        // QIcon has no comparison operator, so both icons are rendered at 16 pixels and their
        // images compared.
        auto looksLike = [](const QIcon& icon, const char* file) {
            return icon.pixmap(16).toImage() == IconManager::getIcon(QString::fromLatin1(file)).pixmap(16).toImage();
        };
        // The two icons must differ for the checks below to mean anything.
        QVERIFY(!looksLike(IconManager::getIcon("16x16_remove_friend.png"), "16x16_remove_foe.png"));
        QVERIFY(looksLike(action("Remove from Contacts")->icon(), "16x16_remove_friend.png"));
        // The value 1 stands for a blocked contact and 0 for a friend. Inserting the same key
        // again further down replaces the value, so the identity is never in the list twice.
        m_windows->contacts->contacts.insert(uid, 1);
        view()->updateContextActions();
        QVERIFY(!action("Add as Friend")->isEnabled());
        QVERIFY(!action("Add as Blocked")->isEnabled());
        QVERIFY(action("Remove from Contacts")->isEnabled());
        QVERIFY(looksLike(action("Remove from Contacts")->icon(), "16x16_remove_foe.png"));
        m_windows->contacts->contacts.insert(uid, 0);
        view()->updateContextActions();
        QVERIFY(looksLike(action("Remove from Contacts")->icon(), "16x16_remove_friend.png"));
        // Nothing selected: all three off, the friend icon back.
        m_windows->contacts->contacts.insert(uid, 1);
        // Brings the foe icon back before the selection is cleared. Otherwise the friend icon from
        // the step above would still be showing, and the last check would pass even if clearing
        // the selection changed nothing.
        view()->updateContextActions();
        QVERIFY(select("none"));
        view()->updateContextActions();
        QVERIFY(!action("Remove from Contacts")->isEnabled());
        QVERIFY(!action("Add as Friend")->isEnabled());
        QVERIFY(looksLike(action("Remove from Contacts")->icon(), "16x16_remove_friend.png"));
    }

    // The builders' content for each kind of item, read without running the menu.
    void menuContent()
    {
        QVERIFY(start());
        QVERIFY(joinExtras());
        // Chosen to fall between the needs of the test groups: 50 is enough to add to Mod, which
        // needs 30, while 40 is not enough to remove from Admin, which needs 60.
        QVERIFY(sendPermissions({{"i_group_member_add_power", 50}, {"i_group_member_remove_power", 40}}));
        // Makes the friend a member of Admin (6) and Guest (2), with channel group 8. The ticks
        // checked at the end of this test follow from these ids.
        QVERIFY(m_live->server->scriptUpdateClient(kFriend, {{"client_servergroups", "6,2"}, {"client_channel_group_id", "8"}}));
        QVERIFY(QTest::qWaitFor(
            [this] { return getClientVariableAsQString(m_live->handler(), kFriend, client_servergroups) == "6,2"; },
            20000));

        // The flag picks which of the two builders is run. In the entries "-" is a separator and a
        // leading ">" marks a submenu, whose own content is checked separately below.
        struct Row {
            const char* name;
            const char* selection;
            bool client;
            QStringList entries;
        };
        // Two separators in a row are expected where a group of entries between them is empty,
        // because the list holds the menu's actions, not what is drawn. The neighbour shares the
        // own channel, which is also the default one, so neither the kick from the channel nor the
        // move to the own channel is offered.
        const QList<Row> rows = {
            {"own client", "own", true,
             {"&Change Nickname", "Request Talk Power", "Set Avatar", "&Change Description", "&Priority Speaker",
              "&Channel Commander", "-", ">Set Server Group", ">Set Channel Group", ">Permissions", "-", "-",
              "&Client Connection Info"}},
            {"other client in another channel", "friend", true,
             {"&Open Text Chat", "&Poke Client", "Make a Complaint", "Change &Volume", "&Change Description",
              "&Priority Speaker", "-", "Add as Friend", "Add as Blocked", "-", "-", ">Set Server Group",
              ">Set Channel Group", ">Permissions", "-", "&Kick Client from Channel", "&Kick Client from Server",
              "&Ban Client", "Mute Client", "-", "&Client Connection Info", "&Move Client to own Channel"}},
            {"talk power below the channel's", "stranger", true,
             {"&Open Text Chat", "&Poke Client", "Make a Complaint", "Change &Volume", "&Change Description",
              "&Priority Speaker", "Grant Talk Power", "-", "Add as Friend", "Add as Blocked", "-", "-",
              ">Set Server Group", ">Set Channel Group", ">Permissions", "-", "&Kick Client from Channel",
              "&Kick Client from Server", "&Ban Client", "Mute Client", "-", "&Client Connection Info",
              "&Move Client to own Channel"}},
            {"client in the default channel", "neighbour", true,
             {"&Open Text Chat", "&Poke Client", "Make a Complaint", "Change &Volume", "&Change Description",
              "&Priority Speaker", "-", "Add as Friend", "Add as Blocked", "-", "-", ">Set Server Group",
              ">Set Channel Group", ">Permissions", "-", "&Kick Client from Server", "&Ban Client", "Mute Client", "-",
              "&Client Connection Info"}},
            {"server-query client", "query", true,
             {"&Open Text Chat", "-", ">Set Server Group", ">Set Channel Group", ">Permissions", "-",
              "&Kick Client from Channel", "&Ban Client"}},
            {"own channel", "ownChannel", false,
             {"Open File Browser", "-", "Setup 3D Sound", "-", "&Edit Channel", "&Delete Channel", "-",
              "C&reate Sub-Channel", "&Create Channel", "-"}},
            {"other channel with sub-channels", "parent", false,
             {"&Switch to Channel", "Open File Browser", "-", "U&nsubscribe from Channel",
              "U&nsubscribe from Channel Family", "-", "&Edit Channel", "&Delete Channel", "-", "Expand Subchannels",
              "Collapse Subchannels", "-", "C&reate Sub-Channel", "&Create Channel", "-"}},
            {"other channel without sub-channels", "other", false,
             {"&Switch to Channel", "Open File Browser", "-", "U&nsubscribe from Channel", "-", "&Edit Channel",
              "&Delete Channel", "-", "C&reate Sub-Channel", "&Create Channel", "-"}},
        };
        for (const Row& row : rows) {
            QVERIFY2(select(QString::fromLatin1(row.selection)), row.name);
            // A new menu for each row, since the builders add to the menu they are given. It is
            // never run, so nothing blocks here.
            QMenu menu;
            if (row.client)
                view()->buildClientContextMenu(&menu);
            else
                view()->buildChannelContextMenu(&menu);
            // Compares the full list in order. An entry added to or moved in a builder therefore
            // needs a change in each row that shows it.
            QCOMPARE(menuTexts(&menu), row.entries);
        }

        // The friend's groups: ticks from its lists, the default groups
        // never toggled, powers against the groups' needs.
        QVERIFY(select("friend"));
        QMenu menu;
        view()->buildClientContextMenu(&menu);
        QMenu* servers = subMenu(&menu, "Set Server Group");
        QVERIFY(servers != nullptr);
        QCOMPARE(menuTexts(servers), (QStringList{"Server Groups Dialog", "-", "Guest [perm]", "Admin [perm]", "Mod [perm]"}));
        // Positions count the separator too: 0 is the dialog entry, 1 the separator, 2 Guest, 3
        // Admin and 4 Mod.
        const QList<QAction*> s = servers->actions();
        QVERIFY(!s.at(0)->isCheckable());
        QVERIFY(s.at(2)->isChecked() && !s.at(2)->isEnabled());    // default group, member
        QVERIFY(s.at(3)->isChecked() && !s.at(3)->isEnabled());    // member, remove power 40 < 60
        QVERIFY(!s.at(4)->isChecked() && s.at(4)->isEnabled());    // add power 50 >= 30
        QMenu* channels = subMenu(&menu, "Set Channel Group");
        QVERIFY(channels != nullptr);
        QCOMPARE(menuTexts(channels), (QStringList{"Channel Admin [perm]", "Guest [perm]"}));
        const QList<QAction*> c = channels->actions();
        // Channel Admin is not the friend's channel group, so it has no tick, and its need of 10
        // lies below the add power of 50.
        QVERIFY(!c.at(0)->isChecked() && c.at(0)->isEnabled());
        // Ticked because the friend's channel group id is 8, the id of this group, which is also
        // the default channel group.
        QVERIFY(c.at(1)->isChecked() && c.at(1)->font().italic() && !c.at(1)->font().bold());
        QCOMPARE(menuTexts(subMenu(&menu, "Permissions")),
                 (QStringList{"Permissions Overview", "Channel Groups of Client"}));
        // The flag takes effect when a menu is built, so a second menu is needed. It adds the
        // client and channel client permission entries between the two that were there before.
        m_windows->permissions->advanced = true;
        QMenu advanced;
        view()->buildClientContextMenu(&advanced);
        QCOMPARE(menuTexts(subMenu(&advanced, "Permissions")),
                 (QStringList{"Permissions Overview", "Client Permissions", "Channel Client Permissions",
                              "Channel Groups of Client"}));
    }

    // Talk requests in the own channel add the grant-next entries. A
    // request is 64 bits wide: one of 2^32 counts like any.
    void ownChannelTalkRequests_data()
    {
        QTest::addColumn<quint64>("request");
        // The second row is the one that catches a value cut to 32 bits: the low half of
        // 4294967296 is all zeros, so it would look like no request at all.
        QTest::newRow("1") << quint64(1);
        QTest::newRow("2^32") << quint64(4294967296);
    }
    void ownChannelTalkRequests()
    {
        QFETCH(quint64, request);
        QVERIFY(start());
        QVERIFY(joinExtras());
        QVERIFY(m_live->server->scriptUpdateClient(kNeighbour, {{"client_talk_request", std::to_string(request)}}));
        // Reads the variable back at full width. Comparing with the exact number also proves that
        // the value came through the client library uncut before the menu is judged.
        QVERIFY(QTest::qWaitFor(
            [&] { return getClientVariableAsUInt64(m_live->handler(), kNeighbour, client_talk_request) == request; },
            20000));
        QVERIFY(select("ownChannel"));
        QMenu requests;
        view()->buildChannelContextMenu(&requests);
        QStringList texts = menuTexts(&requests);
        // Looks only at the end of the menu, as the part before it is covered by menuContent().
        // The separator is included, so the entry has to stand in a group of its own.
        QCOMPARE(texts.mid(texts.size() - 2), (QStringList{"-", "Grant Next Requested Talk Power"}));

        // A different client from the one asking. One talker in the channel is enough to add the
        // entry that revokes and grants in one step.
        QVERIFY(m_live->server->scriptUpdateClient(kTalker, {{"client_is_talker", "1"}}));
        QVERIFY(QTest::qWaitFor(
            [this] { return getClientVariableAsInt(m_live->handler(), kTalker, client_is_talker) == 1; }, 20000));
        // The first menu is not changed by the new talker, so the channel's menu is built again.
        QMenu both;
        view()->buildChannelContextMenu(&both);
        texts = menuTexts(&both);
        QCOMPARE(texts.mid(texts.size() - 3),
                 (QStringList{"-", "Grant Next Requested Talk Power", "Revoke All and Grant Next Requested Talk Power"}));
    }

    // Menus run at the cursor: no menu on an item that is not current; the
    // server and empty-area menus; chat links to clients in and out of view.
    void runMenus()
    {
        QVERIFY(start());
        TreeView* tree = view()->treeView();
        const QModelIndex friendIndex = model()->indexOf(itemOf("friend"));
        const QPoint friendPos = tree->visualRect(friendIndex).center();
        // The click position belongs to the friend while the server is current. This mismatch is
        // the case under test, and no menu may open for it.
        QVERIFY(select("server"));
        QStringList seen = runMenu([&] { view()->onTreeContextMenuRequest(friendPos); });
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(',')));

        const QPoint serverPos = tree->visualRect(model()->indexOf(itemOf("server"))).center();
        seen = runMenu([&] { view()->onTreeContextMenuRequest(serverPos); });
        QCOMPARE(seen.value(0), QStringLiteral("&Create Channel"));
        // last() needs a list that isn't empty. The comparison above already fails on an empty
        // one, so the two checks must keep this order.
        QCOMPARE(seen.last(), QStringLiteral("&Server Connection Info"));
        QVERIFY(view()->contextItem() == nullptr);

        // Three pixels above the lower edge of the viewport. The check below makes sure no item
        // lies there, since a longer tree would turn this into a click on an item.
        const QPoint below(5, tree->viewport()->height() - 3);
        QVERIFY(!tree->indexAt(below).isValid());
        seen = runMenu([&] { view()->onTreeContextMenuRequest(below); });
        QCOMPARE(seen, (QStringList{"&Create Channel", "-", "Expand All", "Collapse All"}));

        // The same position as in the first step, but now its item is the current one, so the menu
        // opens.
        QVERIFY(select("friend"));
        seen = runMenu([&] { view()->onTreeContextMenuRequest(friendPos); });
        QCOMPARE(seen.value(0), QStringLiteral("&Open Text Chat"));
        QVERIFY(view()->contextItem() == nullptr);

        // A chat link to the friend, who is in another channel: join, move
        // once, then find.
        const QString uid = m_live->clientUid(kFriend);
        seen = runMenu([&] { view()->onTextBrowserContextMenuRequest(kFriend, view(), true, "Friend", uid); });
        // Takes just the last four entries, which are what a chat link adds to the friend's menu.
        QCOMPARE(seen.mid(seen.size() - 4),
                 (QStringList{"-", "&Join Channel of Client", "&Move Client to own Channel",
                              "&Find Client in Channel Tree"}));
        // The ordinary client menu offers this entry as well, so a chat link could easily show it
        // twice.
        QCOMPARE(seen.count("&Move Client to own Channel"), 1);

        // A link to someone offline: a temporary item with id 0.
        seen = runMenu([&] { view()->showChatContextMenu(0, view(), true, "Gone", "goneUid="); });
        // With client id 0 nothing that needs a connected client is offered. What remains works
        // from the name and identity in the link alone.
        QCOMPARE(seen, (QStringList{"Send Offline Message", "-", "Add as Friend", "Add as Blocked", "-", "-",
                                    "&Ban Client", "Delete Users Avatar"}));
        QVERIFY(view()->contextItem() == nullptr);

        // Channel and server links.
        seen = runMenu([&] { view()->onTextBrowserContextMenuRequest(kOther, view(), false); });
        // The flag false means that the id is a channel's. Id 0 then stands for the server, just
        // as it does in itemOf().
        QCOMPARE(seen.value(0), QStringLiteral("&Switch to Channel"));
        seen = runMenu([&] { view()->onTextBrowserContextMenuRequest(0, view(), false); });
        QCOMPARE(seen.value(0), QStringLiteral("&Create Channel"));
    }

    // A chat link whose client id no longer belongs to that identity: the
    // view asks the server for the identity's ids and opens the menu on the
    // answer; with none online, for the name as linked (client id 0).
    void chatLinkLookup()
    {
        QVERIFY(start());
        QStringList seen;
        // runMenu() doesn't fit here, because the request returns before any menu exists. The
        // timer has to keep running through the waits below, and it is declared after the list it
        // fills, so it is destroyed first.
        QTimer poll;
        watchMenu(poll, seen);
        view()->onTextBrowserContextMenuRequest(999, view(), true, QStringLiteral("Left"), QStringLiteral("leftUid="));
        // No menu until the server answers.
        QVERIFY(seen.isEmpty());
        const auto lookup = m_live->waitCommand("clientgetids");
        QVERIFY(lookup.has_value());
        // A missing parameter becomes an empty text and fails the comparison, instead of reading
        // an empty optional.
        QCOMPARE(QString::fromStdString(lookup->get("cluid").value_or("")), QStringLiteral("leftUid="));
        QVERIFY(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 20000));
        QCOMPARE(seen, (QStringList{"Send Offline Message", "-", "Add as Friend", "Add as Blocked", "-", "-",
                                    "&Ban Client", "Delete Users Avatar"}));
        QVERIFY(view()->contextItem() == nullptr);
    }

    // A menu open on a client the server removes: closed, the item never
    // touched again (ASan would see it).
    void menuOfRemovedClient()
    {
        QVERIFY(start());
        QVERIFY(select("stranger"));
        const QPoint pos = view()->treeView()->visualRect(model()->indexOf(itemOf("stranger"))).center();
        // The timer keeps ticking while the menu is open, so this makes sure the client is removed
        // only once. It also shows afterwards that the menu had really been on screen.
        bool removed = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QMenu* menu = view()->openContextMenu();
            if (menu == nullptr || !menu->isVisible() || removed) return;
            removed = true;
            m_live->server->scriptLeave(kStranger, 8, "bye");
        });
        poll.start();
        QTimer guard;  // closes the menu should the removal not
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [this] { emit view()->closeContextMenu(); });
        guard.start(30000);
        // Blocks until the menu is closed. Nothing in this test closes it except the removal, or
        // the guard after 30 seconds.
        view()->onTreeContextMenuRequest(pos);
        QVERIFY(removed);
        // A single-shot timer is inactive once it has fired. Still being active proves that the
        // removal closed the menu and not the guard.
        QVERIFY(guard.isActive());
        QVERIFY(model()->getClientItem(kStranger) == nullptr);
        QVERIFY(view()->contextItem() == nullptr);
    }

    // Each context slot opens its window through the interface, with its arguments.
    void windowCalls()
    {
        QVERIFY(start());
        // The value comes back in the expected "uploadAvatar" call below, which shows that the
        // size limit is passed on to the window.
        QVERIFY(sendPermissions({{"i_client_max_avatar_filesize", 4096}}));
        const QString friendUid = m_live->clientUid(kFriend);
        // While the database id is unknown the database windows do nothing.
        QVERIFY(select("friend"));
        for (const char* text : {"Client Permissions", "Channel Groups of Client"}) {
            // Starts at 1 so that the comparison with 0 proves the library wrote the value, rather
            // than finding a variable nobody touched.
            uint64 unknown = 1;
            vmxclient_getClientVariableAsUInt64(m_live->handler(), kFriend, client_database_id, &unknown);
            QCOMPARE(unknown, 0u);
            // Triggering a disabled QAction emits nothing. Without this line the empty log would
            // only show that the action was off, not that the slot held back.
            action(text)->setEnabled(true);
            action(text)->trigger();
            QVERIFY2(m_windows->log->isEmpty(), text);
        }
        QVERIFY(m_live->server->scriptUpdateClient(kFriend, {{"client_database_id", "77"}}));
        uint64 databaseID = 0;
        // Both the return code and the value are checked, since the variable can be read before
        // the update arrives and then still gives the old id.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return vmxclient_getClientVariableAsUInt64(m_live->handler(), kFriend, client_database_id,
                                                           &databaseID) == 0 &&
                       databaseID == 77;
            },
            20000));
        const QString dbid = QString::number(databaseID);
        struct Row {
            const char* selection;
            const char* action;
            QString call;
        };
        // The log holds one text per window call, with its arguments in order. Arguments that
        // don't apply appear as 0 or as nothing: the channel permissions of "parent" carry
        // database id 0 and an empty identity. An empty expected call means the log must stay
        // empty.
        const QList<Row> rows = {
            {"friend", "Server Groups Dialog", QStringLiteral("serverGroups(%1)").arg(kFriend)},
            {"friend", "Channel Groups of Client", QStringLiteral("channelGroupsOfClient(%1, %2)").arg(dbid, friendUid)},
            {"friend", "Client Permissions", QStringLiteral("permissions(1, %1, %2, 0)").arg(dbid, friendUid)},
            {"parent", "Channel Permissions", QStringLiteral("permissions(2, 0, , %1)").arg(kParent)},
            {"friend", "Add as Friend", QStringLiteral("addContact(Friend, %1, 0)").arg(friendUid)},
            {"friend", "Add as Blocked", QStringLiteral("addContact(Friend, %1, 1)").arg(friendUid)},
            {"friend", "Remove from Contacts", QStringLiteral("removeContact(%1)").arg(friendUid)},
            {"friend", "Edit in Contacts", QStringLiteral("contactManager(%1)").arg(friendUid)},
            {"friend", "Change &Volume", QStringLiteral("volume(%1)").arg(kFriend)},
            {"friend", "&Client Connection Info", QStringLiteral("clientInfo(%1, Friend)").arg(kFriend)},
            {"friend", "Delete Users Avatar", QStringLiteral("haltAvatar(%1)").arg(kFriend)},
            {"own", "Set Avatar", QStringLiteral("uploadAvatar(%1, 4096, known)").arg(view()->getClientID())},
            {"none", "Edit Virtual Server", QStringLiteral("virtualServerEdit()")},
            {"none", "View Icons", QStringLiteral("iconViewer(view)")},
            {"none", "&Server Connection Info", QStringLiteral("serverInfo()")},
            {"none", "Add Temporary Password", QStringLiteral("tempPasswordAdd(view)")},
            // A slot given the wrong kind of item does nothing.
            {"parent", "Server Groups Dialog", QString()},
            {"friend", "Channel Permissions", QString()},
        };
        for (const Row& row : rows) {
            m_windows->log->clear();
            QVERIFY(select(QString::fromLatin1(row.selection)));
            QAction* a = action(QString::fromLatin1(row.action));
            QVERIFY2(a != nullptr, row.action);
            // The slot runs whatever the enabled state says.
            a->setEnabled(true);
            a->trigger();
            // The whole log is compared, so a slot that opens its window twice, or opens another
            // one as well, fails too.
            const QStringList expected = row.call.isEmpty() ? QStringList() : QStringList{row.call};
            QVERIFY2(*m_windows->log == expected,
                     qPrintable(QStringLiteral("%1 on %2: %3").arg(row.action, row.selection, m_windows->log->join(';'))));
        }

        // The offline-message editor for an identity out of view.
        m_windows->log->clear();
        // This item belongs to the test and not to the model. The view gets only a plain pointer
        // to it, which is why the context item is set back to null before the test ends and the
        // item is deleted.
        std::unique_ptr<TreeItem> gone(TreeItem::createDetached(0, Client, "Gone", "goneUid="));
        view()->setContextItem(gone.get());
        view()->onContextSendOfflineMessage();
        // With no client id to go by, the avatar is deleted by identity. For the friend in the
        // table above, the same kind of request goes by client id.
        view()->onDeleteAvatarOther();
        view()->setContextItem(nullptr);
        QCOMPARE(*m_windows->log, (QStringList{"offlineCompose(Gone, goneUid=)", "haltAvatarByUid(goneUid=)"}));
    }

    // The 3D editor: the path of the channel, its clients, raised the
    // second time whatever is selected; forgotten once it closes.
    void sound3D()
    {
        QVERIFY(start());
        QVERIFY(select("ownChannel"));
        action("Setup 3D Sound")->setEnabled(true);
        action("Setup 3D Sound")->trigger();
        const anyID own = view()->getClientID();
        // joinExtras() is not called here, so the own client is the only one in the default
        // channel and exactly one client line is expected between the channel and the update.
        QCOMPARE(*m_windows->log,
                 (QStringList{"3d.open(Default Channel)", QStringLiteral("3d.channel(%1)").arg(kDefault),
                              QStringLiteral("3d.client(0, 0, %1, own, , )").arg(own), "3d.update()"}));
        QVERIFY(m_windows->sound->editor != nullptr);
        m_windows->log->clear();
        QVERIFY(select("child"));
        // Called directly with another channel selected. An empty log shows that the open editor
        // was kept and not opened again or filled with the new channel.
        view()->onSetup3DSound();
        QVERIFY(m_windows->log->isEmpty());
        // Takes ownership of the first editor, so it lives through the signal below and is deleted
        // at the end of the test.
        std::unique_ptr<RecordingSound3D> first(m_windows->sound->editor.data());
        // Only the signal is sent and the widget still exists, so the view has to forget the
        // editor because of the signal and not because the object died.
        emit first->widgetClose();
        QVERIFY(view()->sound3DWidget() == nullptr);
        view()->onSetup3DSound();
        // A nested channel is given by its path, with the parent's name first. This also shows
        // that the new editor belongs to the channel selected now, not to the one from the first
        // time.
        QCOMPARE(m_windows->log->value(0), QStringLiteral("3d.open(Parent/Child)"));
        // The recorder now points to the second editor, a separate object from the one held above,
        // so each is deleted once.
        delete m_windows->sound->editor;
    }

    void expansion()
    {
        QVERIFY(start());
        TreeView* tree = view()->treeView();
        // Plain indexes hold only as long as the model doesn't change. Expanding and collapsing
        // touch the view alone, so these two can be reused throughout the test.
        const QModelIndex server = model()->indexOf(itemOf("server"));
        const QModelIndex parent = model()->indexOf(itemOf("parent"));
        view()->onCollapseAll();
        // Collapsing everything leaves the server's own node open, so the top-level channels stay
        // visible.
        QVERIFY(tree->isExpanded(server));
        QVERIFY(!tree->isExpanded(parent));
        QVERIFY(select("parent"));
        view()->onExpandSubchannels();
        QVERIFY(tree->isExpanded(parent));
        view()->onCollapseSubchannels();
        QVERIFY(!tree->isExpanded(parent));
        view()->onExpandAll();
        QVERIFY(tree->isExpanded(parent));
        // Moves the current item to the friend and then clears it, so the final check can pass
        // only if the scroll slot itself made the stranger current.
        QVERIFY(select("friend"));
        QVERIFY(select("none"));
        view()->setContextItem(itemOf("stranger"));
        view()->onScrollToThisClient();
        view()->setContextItem(nullptr);
        QCOMPARE(tree->currentIndex(), model()->indexOf(itemOf("stranger")));
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The class has Q_OBJECT
// inside a .cpp file, so its generated .moc has to be included after the class definition.
QTEST_MAIN(TestServerViewActionsLive)
#include "tst_serverview_actionslive.moc"
