/*
 * Recording doubles log their calls into one shared string list, so a test sees the order of calls
 * across dialogs, sound, chat, tabs and contacts. A test creates a Windows, fills its permission
 * tables and calls install, which puts the doubles into the current seams. When makeManager runs,
 * those tables are copied into a TableManager, which from then on also takes values from the
 * connection's queued signals. The text helpers at the top turn menus and actions into something a
 * test can compare.
 */
#pragma once
// Doubles for the context-action tests: a permission editor that learns the
// own needed permissions from the connection's real events (ids named by a
// table) and lists groups from fields, and windows of later parts of the
// program that record each call with its arguments into one log.

#include <QAction>
#include <QHash>
#include <QMap>
#include <QMenu>
#include <QStringList>

#include <memory>

#include "evtconverter.h"
#include "jumppad.h"
#include "liveviewfixture.h"
#include "seams/serverviewseams.h"
#include "seams/svsound3dwidget.h"

namespace actionstest {

// A menu as text: separators "-", sub-menus ">" and their title.
inline QStringList menuTexts(const QMenu* menu)
{
    // The menu must not be null. An entry "Copy", a separator and a sub-menu "Groups" give "Copy",
    // "-", ">Groups"; the sub-menu's own entries are not listed.
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu() != nullptr)
            out << QStringLiteral(">") + a->menu()->title();
        else
            out << a->text();
    }
    return out;
}

// The view's context action of that text, the two members included.
inline QAction* actionByText(const ServerView* view, const QString& text)
{
    // The match is exact and uses the text the action has at this moment. If two actions share a
    // text, the lowest index wins, and the two separate members come last. No match gives null, so
    // check before triggering.
    for (int i = 0; i < ServerView::kContextActionCount; ++i)
        if (view->contextAction(i)->text() == text) return view->contextAction(i);
    if (view->serverGroupsDialogAction()->text() == text) return view->serverGroupsDialogAction();
    if (view->createSpacerAction()->text() == text) return view->createSpacerAction();
    return nullptr;
}

// Permission ids the loopback script sends, with their names.
inline const QMap<unsigned int, QString>& permissionNames()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QMap<unsigned int, QString> names = [] {
        const char* const list[] = {
            "b_channel_create_temporary", "b_channel_create_semi_permanent", "b_channel_create_permanent",
            "b_channel_create_modify_with_codec_opusvoice", "b_channel_create_child",
            "b_virtualserver_modify_temporary_passwords", "b_virtualserver_modify_temporary_passwords_own",
            "b_icon_manage", "b_virtualserver_channel_permission_list", "b_channel_delete_permanent",
            "b_channel_delete_semi_permanent", "b_channel_delete_temporary", "b_client_set_flag_talker",
            "i_client_max_avatar_filesize", "b_client_avatar_delete_other", "b_client_modify_description",
            "b_client_modify_own_description", "b_client_use_channel_commander", "i_group_member_add_power",
            "i_group_member_remove_power", "b_client_permissionoverview_view", "b_client_permissionoverview_own",
            "b_virtualserver_client_permission_list", "b_virtualserver_channelclient_permission_list",
            "b_virtualserver_channelgroup_client_list", "i_client_ban_max_bantime", "b_client_request_talker"};
        QMap<unsigned int, QString> m;
        // Ids follow list order: the first name gets 0x100, "b_channel_create_child" as the fifth
        // gets 0x104, the last of the 27 gets 0x11A. Inserting a name in the middle shifts the ids
        // after it, so look them up with permissionId instead of writing numbers.
        unsigned int id = 0x100;
        for (const char* n : list) m.insert(id++, QString::fromLatin1(n));
        return m;
    }();
    return names;
}

// Reverse lookup by value. An unlisted name gives 0, which cannot clash with a real entry because
// the ids start at 0x100.
inline unsigned int permissionId(const QString& name) { return permissionNames().key(name, 0); }

class TableManager : public SvPermissionsManager {
public:
    TableManager(uint64 h, QObject* parent) : SvPermissionsManager(parent)
    {
        // Without a pad for this connection nothing is connected: values keeps what was put in by
        // hand and received stays false.
        if (JumpPad* pad = EvtConverter::getJumpPad(h)) {
            // Queued delivery means the values arrive only when the event loop of this object's
            // thread runs, so a test has to spin it. With this object as context, the connections
            // end when it is destroyed. An id missing from the table is stored under an empty
            // name.
            connect(pad, &JumpPad::onClientNeededPermissions, this,
                    [this](uint id, int value) { values.insert(permissionNames().value(id), value); },
                    Qt::QueuedConnection);
            connect(pad, &JumpPad::onClientNeededPermissionsFinished, this,
                    [this] {
                        // Set before the signal goes out, so a directly connected slot that asks
                        // hasNeededPermissions already gets true.
                        received = true;
                        emit permissionsReceived();
                    },
                    Qt::QueuedConnection);
        }
    }
    int getNeededPermission(const QString& name, bool* known = nullptr) const override
    {
        // Separates a permission stored as 0 from one that was never stored, since both return 0.
        if (known != nullptr) *known = values.contains(name);
        return values.value(name, 0);
    }
    // Turns true only with the finished event or by setting the field; filling values alone leaves
    // it false.
    bool hasNeededPermissions() const override { return received; }
    QList<SvGroup> getServerGroups() const override { return servers; }
    QList<SvGroup> getChannelGroups() const override { return channels; }
    bool findServerGroup(uint64 id, SvGroup* out) const override { return find(servers, id, out); }
    bool findChannelGroup(uint64 id, SvGroup* out) const override { return find(channels, id, out); }
    uint64 defaultServerGroup() const override { return defaultServer; }
    uint64 defaultChannelGroup() const override { return defaultChannel; }

    // Keyed by permission name. Writing here directly emits no signal.
    QHash<QString, int> values;
    bool received = false;
    QList<SvGroup> servers;
    QList<SvGroup> channels;
    uint64 defaultServer = 0;
    uint64 defaultChannel = 0;

private:
    // Linear search in which the first group with the id wins. On a miss the output is left
    // untouched, so callers must look at the result; on a hit the pointer must be valid.
    static bool find(const QList<SvGroup>& list, uint64 id, SvGroup* out)
    {
        for (const SvGroup& g : list)
            if (g.id == id) {
                *out = g;
                return true;
            }
        return false;
    }
};

// One log of every window call, "name(arg, arg)".
using CallLog = std::shared_ptr<QStringList>;

// Joins without escaping: "7" and "abc" become "7, abc", and a comma inside a nickname looks like
// another argument.
inline QString args(std::initializer_list<QString> list) { return QStringList(list).join(QStringLiteral(", ")); }
// Takes an unsigned value, so -1 would print as 18446744073709551615. Arguments that may be
// negative go through QString::number instead.
inline QString num(quint64 v) { return QString::number(v); }

class TablePermissions : public SvPermissions {
public:
    explicit TablePermissions(CallLog log) : m_log(std::move(log)) {}
    SvPermissionsManager* makeManager(uint64 h, QObject* parent) override
    {
        // The parent owns the manager, so this raw pointer is valid only while the parent lives. A
        // second call overwrites it with the newer manager.
        manager = new TableManager(h, parent);
        // These are copies: changes to the tables after this point do not reach the manager and
        // must be made on it directly.
        manager->servers = servers;
        manager->channels = channels;
        manager->defaultServer = defaultServer;
        manager->defaultChannel = defaultChannel;
        // Preset values are starting values; a later needed-permission event for the same name
        // replaces them.
        manager->values = preset;
        return manager;
    }
    bool advancedPermissions() const override { return advanced; }
    void showPermissionsWidget(uint64, int page, uint64 dbid, const QString& uid, uint64 channelID) override
    {
        // The connection id is left out of the entry. Page 2, database id 7, uid "abc" and channel
        // 5 give "permissions(2, 7, abc, 5)". Joining first and filling a single placeholder keeps
        // a "%1" inside a uid from being replaced.
        m_log->append(QStringLiteral("permissions(%1)").arg(args({num(page), num(dbid), uid, num(channelID)})));
    }
    TableManager* manager = nullptr;
    bool advanced = false;
    QHash<QString, int> preset;
    QList<SvGroup> servers;
    QList<SvGroup> channels;
    uint64 defaultServer = 0;
    uint64 defaultChannel = 0;

private:
    CallLog m_log;
};

class RecordingAdmin : public SvAdminDialogs {
public:
    explicit RecordingAdmin(CallLog log) : m_log(std::move(log)) {}
    void showServerGroupsDialog(QWidget*, uint64, anyID clientID) override
    {
        m_log->append(QStringLiteral("serverGroups(%1)").arg(clientID));
    }
    void showChannelGroupsOfClient(uint64, uint64 dbid, const QString& uid) override
    {
        m_log->append(QStringLiteral("channelGroupsOfClient(%1)").arg(args({num(dbid), uid})));
    }
    void showTempPasswordAdd(QWidget* view, QWidget*) override
    {
        // Only whether a view was passed is logged, because a pointer value would differ between
        // runs.
        m_log->append(QStringLiteral("tempPasswordAdd(%1)").arg(view != nullptr ? "view" : "null"));
    }
    void showTempPasswords(QWidget*) override { m_log->append(QStringLiteral("tempPasswords()")); }

private:
    CallLog m_log;
};

class RecordingToolWindows : public SvToolWindows {
public:
    explicit RecordingToolWindows(CallLog log) : m_log(std::move(log)) {}
    void uploadAvatar(uint64, anyID own, int maxSize, bool known) override
    {
        // The size is printed signed: client 3 with -1 and an unknown limit gives "uploadAvatar(3,
        // -1, unknown)".
        m_log->append(QStringLiteral("uploadAvatar(%1)").arg(args({num(own), QString::number(maxSize), known ? "known" : "unknown"})));
    }
    void haltAvatarTransfer(uint64, anyID clientID) override
    {
        m_log->append(QStringLiteral("haltAvatar(%1)").arg(clientID));
    }
    void haltAvatarTransferByUid(uint64, const QString& uid) override
    {
        m_log->append(QStringLiteral("haltAvatarByUid(%1)").arg(uid));
    }

private:
    CallLog m_log;
};

// A 3D sound editor that records what the view tells it.
class RecordingSound3D : public SvSound3DWidget {
public:
    explicit RecordingSound3D(CallLog log) : m_log(std::move(log)) {}
    void setChannelID(uint64 id) override { m_log->append(QStringLiteral("3d.channel(%1)").arg(id)); }
    void addClient(int x, int y, anyID clientID, bool own, const QString& name, const QString& uid) override
    {
        // Position 10, 20 for client 5 gives "3d.client(10, 20, 5, other, Bob, uid)" when it is
        // not the own client.
        m_log->append(QStringLiteral("3d.client(%1)")
                          .arg(args({QString::number(x), QString::number(y), num(clientID), own ? "own" : "other",
                                     name, uid})));
    }

private:
    CallLog m_log;
};

class RecordingSound : public RecordingNotifications {
public:
    explicit RecordingSound(CallLog log) : m_log(std::move(log)) {}
    SvSound3DWidget* makeSound3DWidget(uint64, const QString& path) override
    {
        m_log->append(QStringLiteral("3d.open(%1)").arg(path));
        // The editor gets the same log, so its channel and client entries follow the "3d.open"
        // line. It is created without a parent, and nothing here deletes it.
        editor = new RecordingSound3D(m_log);
        // Lets the widget go through a normal show without a window appearing on the screen.
        editor->setAttribute(Qt::WA_DontShowOnScreen);
        return editor;
    }
    void updateCurrentServer3D() override { m_log->append(QStringLiteral("3d.update()")); }
    void showUserVolumeWidget(uint64, anyID clientID) override
    {
        m_log->append(QStringLiteral("volume(%1)").arg(clientID));
    }
    // Tracks the latest editor only and becomes null once that widget is destroyed.
    QPointer<RecordingSound3D> editor;

private:
    CallLog m_log;
};

class RecordingFileTransfer : public SvFileTransfer {
public:
    explicit RecordingFileTransfer(CallLog log) : m_log(std::move(log)) {}
    void showIconViewer(QWidget* view, QWidget*) override
    {
        m_log->append(QStringLiteral("iconViewer(%1)").arg(view != nullptr ? "view" : "null"));
    }

private:
    CallLog m_log;
};

class RecordingChat : public SvChat {
public:
    explicit RecordingChat(CallLog log) : m_log(std::move(log)) {}
    void openOfflineCompose(uint64, const QString& nickname, const QString& uid) override
    {
        m_log->append(QStringLiteral("offlineCompose(%1)").arg(args({nickname, uid})));
    }

private:
    CallLog m_log;
};

class RecordingServerTabs : public SvServerTabs {
public:
    explicit RecordingServerTabs(CallLog log) : m_log(std::move(log)) {}
    void showClientConnectionInfo(QWidget*, anyID clientID, const QString& nickname) override
    {
        m_log->append(QStringLiteral("clientInfo(%1)").arg(args({num(clientID), nickname})));
    }
    // The connection id is dropped, so the log cannot tell which server was asked for.
    void showServerConnectionInfo(uint64) override { m_log->append(QStringLiteral("serverInfo()")); }
    void showVirtualServerEditDialog(QWidget*) override { m_log->append(QStringLiteral("virtualServerEdit()")); }

private:
    CallLog m_log;
};

// Contacts from a table (0 friend, 1 blocked) on top of the fixture's one identity.
class TableContacts : public liveview::FixedIdentity {
public:
    TableContacts(QString identity, CallLog log) : FixedIdentity(std::move(identity)), m_log(std::move(log)) {}
    bool hasContact(const QString& uid) const override { return contacts.contains(uid); }
    // A uid outside the table reports 2, distinct from both table states; hasContact tells whether
    // an entry exists.
    int contactStatus(const QString& uid) const override { return contacts.value(uid, 2); }
    // Adding and removing only log. The table stays as it was, so hasContact answers the same
    // afterwards.
    void addContact(const QString& nickname, const QString& uid, int status) override
    {
        m_log->append(QStringLiteral("addContact(%1)").arg(args({nickname, uid, QString::number(status)})));
    }
    void removeContact(const QString& uid) override { m_log->append(QStringLiteral("removeContact(%1)").arg(uid)); }
    QHash<QString, int> contacts;

private:
    CallLog m_log;
};

class RecordingMainWindow : public liveview::StoredMode {
public:
    explicit RecordingMainWindow(CallLog log) : m_log(std::move(log)) {}
    void openContactManager(const QString& uid) override
    {
        m_log->append(QStringLiteral("contactManager(%1)").arg(uid));
    }

private:
    CallLog m_log;
};

// Every double installed on a fresh set of seams.
struct Windows {
    // Must stay the first member: members are initialised in declaration order, and the
    // initialisers below copy this pointer.
    CallLog log = std::make_shared<QStringList>();
    std::shared_ptr<TablePermissions> permissions = std::make_shared<TablePermissions>(log);
    std::shared_ptr<RecordingAdmin> admin = std::make_shared<RecordingAdmin>(log);
    std::shared_ptr<RecordingToolWindows> tools = std::make_shared<RecordingToolWindows>(log);
    std::shared_ptr<RecordingSound> sound = std::make_shared<RecordingSound>(log);
    std::shared_ptr<RecordingFileTransfer> files = std::make_shared<RecordingFileTransfer>(log);
    std::shared_ptr<RecordingChat> chat = std::make_shared<RecordingChat>(log);
    std::shared_ptr<RecordingServerTabs> tabs = std::make_shared<RecordingServerTabs>(log);
    // Null until install, because the identity it needs is read there. Fill its table after
    // install; a second install creates a new, empty one.
    std::shared_ptr<TableContacts> contacts;
    std::shared_ptr<RecordingMainWindow> mainWindow = std::make_shared<RecordingMainWindow>(log);

    // After the fixture set its own doubles.
    void install(liveview::LiveView& live)
    {
        contacts = std::make_shared<TableContacts>(liveview::Process::get().identity, log);
        ServerViewSeams& s = ServerViewSeams::current();
        s.permissions = permissions;
        s.adminDialogs = admin;
        s.toolWindows = tools;
        s.notifications = sound;
        // The fixture's own pointer is switched as well, so code reading live.seams and code
        // reading the current seams reach the same double. The chat pointer is handled the same
        // way.
        live.seams.notifications = sound;
        s.fileTransfer = files;
        s.chat = chat;
        live.seams.chat = chat;
        s.serverTabs = tabs;
        s.identities = contacts;
        s.mainWindow = mainWindow;
    }
};

}  // namespace actionstest
