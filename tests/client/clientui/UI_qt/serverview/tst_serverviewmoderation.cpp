// Kick, poke, ban, complaint, talk power, priority speaker, group membership
// and permission views of a server view, end to end: a real view and the
// real library logged in to the loopback server. Each request's questions
// are answered from a table; what the server receives is read from its
// command record, and refusals are injected by the server.

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QtTest>

#include <functional>

#include "channelgroupactiondata.h"
#include "errorcallbacklist.h"
#include "liveviewfixture.h"
#include "pendinglistreturncodes.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "foundation/settings/settingsdatabase.h"

using namespace liveview;
using vmx::loopback::ServerCommand;

namespace {
// These numbers reappear as text: connect() scripts "17", "19" and "23" on the server, and the
// request table expects them in cldbid and tcldbid. Change both places together, or connect()
// waits for ids that never arrive and returns false.
constexpr uint64 kFriendDbid = 17, kStrangerDbid = 19, kOwnDbid = 23;
// GroupsManager knows these two server groups and no others. The request table spells them as sgid
// "6" and "8".
constexpr uint64 kAdminGroup = 6, kGuestGroup = 8;
// The default group is what a client falls back to when its channel group is unticked: leaving
// group 5 sends cgid 9, while unticking 9 itself sends nothing.
constexpr uint64 kOperatorChannelGroup = 5, kDefaultChannelGroup = 9;
// The request table expects this value in decimal: 0x91 is 9 * 16 + 1 = 145, the permid of both
// priority speaker rows.
constexpr unsigned int kPrioritySpeakerPermission = 0x91;
// Key under which the view's customizable actions hold the priority speaker entry;
// prioritySpeaker() looks it up.
constexpr int kPrioritySpeakerKey = 0x0307003E;
// The two versions differ by one build number, so they sit directly on either side of the switch
// in how a client is banned. With build ...820 the view sends banclient with clid, with ...821 it
// sends the uid instead.
const char* const kOldServer = "3.0.0 [Build: 1323420820]";
const char* const kNewServer = "3.0.0 [Build: 1323420821]";

// The permission editor's manager with two server groups (one whose name
// is markup) and a default channel group.
class GroupsManager : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // The view asks for the permission by name and sends the number it gets back, which is how 145
    // ends up in the permid field. For another name the result is false and *id stays untouched.
    bool permissionIDByName(const QString& name, unsigned int* id) const override {
        if (name != QLatin1String("b_client_is_priority_speaker")) return false;
        *id = kPrioritySpeakerPermission;
        return true;
    }
    // An unknown id returns false and leaves *out as it was. leaveServerGroupQuestion() uses that
    // with group 77 to see the view's replacement name "unknown".
    bool findServerGroup(uint64 id, SvGroup* out) const override {
        if (id == kAdminGroup) out->name = QStringLiteral("A&B <i>Admins</i>");
        else if (id == kGuestGroup) out->name = QStringLiteral("Gäste & <Co>");
        else return false;
        out->id = id;
        return true;
    }
    uint64 defaultChannelGroup() const override { return kDefaultChannelGroup; }
};

// Records every window asked for; the overview window is a real object the
// test can watch being deleted.
class RecordingPermissions : public SvPermissions {
public:
    // One call of permissionOverviewDialog(), with the client the view picked for the listing's
    // database id.
    struct Overview {
        uint64 databaseID;
        anyID clientID;
        uint64 channelID;
    };
    // One call of showPermissionsWidget(), with its arguments as they came apart from the
    // parameter names.
    struct Page {
        uint64 scHandlerID;
        int page;
        uint64 databaseID;
        QString uid;
        uint64 channelID;
    };
    QList<Overview> overviews;
    // The permission stays in the number form it arrives in, so 0x91 with value 75 for type 0 and
    // id 1 is stored as {0, 1, 0x91, 75}.
    QList<QList<int>> entries;  // type, id1, permission, value
    QList<Page> pages;
    // A guarded pointer: it turns null by itself when the view deletes the window, and that is
    // what permissionOverviewWindow() waits for after the disconnect.
    QPointer<QObject> window;

    // Frees a window that the view has not deleted. If the view did delete it, the guarded pointer
    // is null here and the delete does nothing, so the window is not freed twice.
    ~RecordingPermissions() override { delete window.data(); }
    // The manager is a child of the object passed in and is deleted with it, so nothing here keeps
    // a pointer to it.
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new GroupsManager(parent); }
    // Each call makes a new window and makes it the current one. Entries for a window from an
    // earlier call are then dropped by addPermissionOverviewEntry(), so a test that opens two
    // would see just the second one's entries.
    QObject* permissionOverviewDialog(QWidget*, uint64 databaseID, anyID clientID, uint64 channelID) override {
        overviews.append({databaseID, clientID, channelID});
        window = new QObject;
        return window;
    }
    void addPermissionOverviewEntry(QObject* w, int type, uint64 id1, uint64, unsigned int permission, int value, int,
                                    int) override {
        // An entry for another window is left out silently, so a test comparing the whole list
        // also notices when the view hands entries to the wrong window.
        if (w == window) entries.append({type, int(id1), int(permission), value});
    }
    void showPermissionsWidget(uint64 h, int page, uint64 databaseID, const QString& uid, uint64 channelID) override {
        pages.append({h, page, databaseID, uid, channelID});
    }
};
}  // namespace

// A ban dialog as the view sees it: its signals, emitted by the test.
class FakeBanDialog : public QObject {
    Q_OBJECT
signals:
    // The view receives the dialog as a plain QObject and cannot know this class, so it has to
    // find the signal by name and parameter types. Keep both as they are, or the link to the view
    // is lost.
    void banClient(anyID clientID, const QString& nickname, const QString& uniqueID, uint64 seconds,
                   const QString& reason);
    // Emitted for a ban rule, which has no client id. The test passes 0 for the first argument and
    // empty ip and name, so the identity alone says who is meant.
    void banAdded(uint64 unused, const QString& ip, const QString& name, const QString& uniqueID, uint64 seconds,
                  const QString& reason);
};

namespace {
// Stands in for the ban windows: nothing is shown, the arguments are noted, and the test later
// emits the dialog's signal as if the user had confirmed it.
class RecordingBanDialogs : public SvAdminDialogs {
public:
    // A call for a rule has no client, so its clientID stays 0 and its nickname empty;
    // banDialogs() therefore compares the nickname for "client" calls only.
    struct Call {
        QString kind;  // "client" or "rule"
        anyID clientID = 0;
        QString nickname;
        QString uid;
        // The last argument of the call, not the first widget argument. It is the view itself when
        // the ban was asked for an identity out of view, and null in the other cases tested.
        QWidget* parent = nullptr;
    };
    QList<Call> calls;
    QPointer<FakeBanDialog> last;
    // Owns the dialogs until this object goes. The pointers returned to the view and kept in last
    // are borrowed from here.
    std::vector<std::unique_ptr<FakeBanDialog>> made;

    QObject* showBanClientDialog(QWidget*, anyID clientID, const QString& nickname, const QString& uid,
                                 QWidget* parent) override {
        calls.append({QStringLiteral("client"), clientID, nickname, uid, parent});
        // The new dialog is stored before its address is taken, so the returned pointer stays
        // valid after this statement. Growth of the vector moves the owning pointers, not the
        // dialogs themselves.
        return last = made.emplace_back(std::make_unique<FakeBanDialog>()).get();
    }
    QObject* showBanAddDialog(uint64, const QString& uid, QWidget* parent) override {
        calls.append({QStringLiteral("rule"), 0, QString(), uid, parent});
        return last = made.emplace_back(std::make_unique<FakeBanDialog>()).get();
    }
};

// The prompt table, with a hook that runs while a question is open.
class HookedPrompts : public PromptTable {
public:
    // Left empty it does nothing. A test sets it to change the server's state during a question
    // and must set it back to nullptr before asking anything that should run undisturbed.
    std::function<void()> whileOpen;
    SvPromptAnswer ask(QWidget* parent, const SvPromptRequest& request) override {
        // The hook runs before the answer is looked up, so the view gets its answer only after the
        // hook's events have been handled. That is the same order as a user who confirms a dialog
        // after the client has already left.
        if (whileOpen) whileOpen();
        return PromptTable::ask(parent, request);
    }
};

// A contact list that takes every automatic mute change.
class ContactIdentities : public FixedIdentity {
public:
    using FixedIdentity::FixedIdentity;
    // One text per change, such as "Friend <uid> on", in the order they were made.
    QStringList changes;
    // Returning true tells the view that the contact list took the change.
    // localMuteThroughContacts() checks that no clientmute goes to the server in that case.
    bool setAutomute(const QString& nickname, const QString& uid, bool on) override {
        changes.append(QStringLiteral("%1 %2 %3").arg(nickname, uid, on ? "on" : "off"));
        return true;
    }
};

// One prepared reply. In the tables, button 0 accepts, 1 is the No of a question and -1 cancels;
// the text is given even for a cancelled question to show that it is then ignored.
struct Answer {
    const char* key;
    int button;
    const char* text;
};
using Fields = QList<QPair<const char*, QString>>;

// One server view with its doubles, logged in as a client with database id
// 23 whose friend (7) and stranger (9) carry database ids too.
struct Moderation {
    // Declared first, so it is built before the doubles below and destroyed after them.
    LiveView live;
    std::shared_ptr<HookedPrompts> prompts = std::make_shared<HookedPrompts>();
    std::shared_ptr<RecordingPermissions> permissions = std::make_shared<RecordingPermissions>();
    std::shared_ptr<RecordingBanDialogs> dialogs = std::make_shared<RecordingBanDialogs>();
    // How many marker requests flush() has sent. It stays right as long as nothing else in a test
    // asks for the ban list.
    int sentinels = 0;

    // The doubles and the version are put in place here, before connect() logs in. A test that
    // wants further changes, such as more clients or another contact list, makes them between
    // construction and connect().
    explicit Moderation(const char* serverVersion = kNewServer) {
        ServerViewSeams& s = ServerViewSeams::current();
        s.prompts = prompts;
        s.permissions = permissions;
        s.adminDialogs = dialogs;
        live.config.serverVersion = serverVersion;
    }
    // Must be called, and its result checked, before a test acts on the view. It gives false when
    // the login, one of the scripted updates or the final wait fails.
    bool connect() {
        if (!live.connect()) return false;
        // Event lines print where the sound pack's text locations say.
        live.view->setSoundPackName(QStringLiteral("default"));
        auto& srv = *live.server;
        if (!srv.scriptUpdateClient(kFriend, {{"client_database_id", "17"}})) return false;
        if (!srv.scriptUpdateClient(kStranger, {{"client_database_id", "19"}})) return false;
        if (!srv.scriptUpdateClient(live.ownId(), {{"client_database_id", "23"}})) return false;
        // The updates reach the view's library some time after the server has sent them. Without
        // this wait a group or complaint request could be made while the library still has no
        // database id for the client.
        return QTest::qWaitFor([this] { return databaseID(kFriend) == kFriendDbid && databaseID(kStranger) == kStrangerDbid
                                               && databaseID(live.ownId()) == kOwnDbid; }, 20000);
    }
    // A failed lookup counts as 0. None of the expected ids is 0, so the wait in connect() simply
    // tries again until the library knows the client.
    uint64 databaseID(anyID id) const {
        uint64 v = 0;
        return vmxclient_getClientVariableAsUInt64(live.handler(), id, client_database_id, &v) == 0 ? v : 0;
    }
    ServerView* view() const { return live.view; }
    TreeModel* model() const { return live.view->treeModel(); }
    // Slots called without a client, such as onRequestComplain(), work on the tree's current item,
    // so this has to come first. Select again after a client has left and come back, since its old
    // item is gone.
    void select(anyID id) const { live.view->treeView()->setCurrentIndex(model()->indexOf(model()->getClientItem(id))); }
    // Everything the view sent before this call has reached the server
    // once the marker request has.
    bool flush() {
        // The ban list is used as marker because no tested action asks for it and it changes
        // nothing. Commands arrive in the order sent, so once the marker is recorded, a missing
        // command was truly not sent.
        vmxclient_requestBanList(live.handler(), nullptr);
        // Waits for the marker's own number: the second flush needs the second banlist. Waiting
        // for just one would let every later flush return at once on the first marker.
        return live.waitCommand("banlist", ++sentinels).has_value();
    }
    int count(const std::string& name) const { return live.commands(name).size(); }
    QStringList serverLines(int kind = -1) const { return texts(live.linesOf(TextMessageTarget_SERVER, 0, kind)); }
    static QStringList texts(const QList<SvChat::Line>& lines) {
        QStringList out;
        for (const SvChat::Line& l : lines) out.append(l.text);
        return out;
    }
    // The action is a child of the view and is deleted with it. Qt flips a checkable action before
    // it reports the click, so checked is the state after the click: true asks to add the group,
    // false to remove it.
    QAction* checkable(uint64 data, bool checked) {
        auto* action = new QAction(live.view);
        action->setCheckable(true);
        action->setData(QVariant::fromValue(data));
        action->setChecked(checked);
        return action;
    }
    // The context menu's "&Priority Speaker" entry as the user's click left it.
    QAction* prioritySpeaker(bool checked) const {
        // Gives null when the view has no such entry, and then no tick is set; a caller that reads
        // the tick has to check for that.
        QAction* action = live.view->getCustomizableActions().value(kPrioritySpeakerKey, nullptr);
        if (action != nullptr) action->setChecked(checked);
        return action;
    }
    // Channel 0 means the channel the client is in: for the friend the request then carries cid 2.
    // Any other number is used as given, so kChild gives cid 3 although the stranger sits in
    // channel 4.
    QAction* channelGroupAction(uint64 group, uint64 channel, bool checked) {
        auto* action = new QAction(live.view);
        action->setCheckable(true);
        action->setData(QVariant::fromValue(ChannelGroupActionData{group, channel}));
        action->setChecked(checked);
        return action;
    }
};

// A Qt Test table of one column, the index of each named row.
template <typename Rows>
void addRows(const Rows& rows) {
    // The column holds just the index, so the rows with their functions stay in the static table
    // and need no registration as a meta type. The test function must look the index up in the
    // same table.
    QTest::addColumn<int>("row");
    for (int i = 0; i < rows.size(); ++i) QTest::newRow(rows.at(i).name) << i;
}

QString fieldsOf(const ServerCommand& c, const Fields& wanted) {
    QStringList out;
    for (const auto& f : wanted) out.append(QStringLiteral("%1=%2").arg(f.first, QString::fromStdString(c.get(f.first).value_or("<none>"))));
    return out.join(' ');
}
// Has to build its text exactly as fieldsOf() does, with the same order and separators, because
// the two are compared as strings.
QString expected(const Fields& wanted) {
    QStringList out;
    for (const auto& f : wanted) out.append(QStringLiteral("%1=%2").arg(f.first, f.second));
    return out.join(' ');
}

// ---- the request table

struct RequestRow {
    // One request: what the user does, how the questions are answered, and the single command that
    // must come out of it.
    const char* name;
    // Runs after connect(), so it may select items and script the server. It returns nothing; a
    // step that fails inside shows up as a missing command or question.
    std::function<void(Moderation&)> act;
    QList<Answer> answers;
    const char* command;  // nullptr: nothing may be sent
    Fields fields;
    // Compared as a whole, so an extra question fails the row just as a missing one does. An empty
    // list means that nothing may be asked.
    QStringList asked;    // question keys, in order
    const char* version = kNewServer;
};

// The table is built once, on first use, and stays until the program ends. requests_data() and
// requests() thus see the same order, and references to its rows remain valid.
const QList<RequestRow>& requestRows() {
    static const QList<RequestRow> rows = {
        {"kick from channel, reason trimmed", [](Moderation& m) { m.select(kFriend); m.view()->onKickClientFromChannelRequest(); },
         {{"kickFromChannelReason", 0, "  go away  "}}, "clientkick",
         {{"reasonid", "4"}, {"clid", "7"}, {"reasonmsg", "go away"}}, {"kickFromChannelReason"}},
        {"kick from channel without reason", [](Moderation& m) { m.view()->onKickClientFromChannelRequest(m.model()->getClientItem(kStranger), true); },
         {}, "clientkick", {{"reasonid", "4"}, {"clid", "9"}, {"reasonmsg", ""}}, {}},
        {"kick from channel cancelled", [](Moderation& m) { m.select(kFriend); m.view()->onKickClientFromChannelRequest(); },
         {{"kickFromChannelReason", -1, "x"}}, nullptr, {}, {"kickFromChannelReason"}},
        {"kick from channel on a channel", [](Moderation& m) { m.view()->treeView()->setCurrentIndex(m.model()->indexOf(m.model()->getChannelItem(kParent))); m.view()->onKickClientFromChannelRequest(); },
         {}, nullptr, {}, {}},
        {"kick from server", [](Moderation& m) { m.view()->onKickClientFromServerRequest(m.model()->getClientItem(kFriend)); },
         {{"kickFromServerReason", 0, "bye"}}, "clientkick", {{"reasonid", "5"}, {"clid", "7"}, {"reasonmsg", "bye"}}, {"kickFromServerReason"}},
        {"kick from server by id without reason", [](Moderation& m) { m.view()->kickFromServer(kStranger, true); },
         {}, "clientkick", {{"reasonid", "5"}, {"clid", "9"}, {"reasonmsg", ""}}, {}},
        {"poke", [](Moderation& m) { m.view()->onClientPokeRequest(kStranger); },
         {{"pokeReason", 0, "look here"}}, "clientpoke", {{"clid", "9"}, {"msg", "look here"}}, {"pokeReason"}},
        {"poke with empty reason", [](Moderation& m) { m.select(kFriend); m.view()->onClientPokeRequest(); },
         {{"pokeReason", 0, ""}}, "clientpoke", {{"clid", "7"}, {"msg", ""}}, {"pokeReason"}},
        {"poke cancelled", [](Moderation& m) { m.view()->onClientPokeRequest(kStranger); },
         {{"pokeReason", -1, ""}}, nullptr, {}, {"pokeReason"}},
        {"complaint on one line", [](Moderation& m) { m.select(kFriend); m.view()->onRequestComplain(); },
         {{"complaintReason", 0, "spams\nthe channel\n\tall day"}}, "complainadd",
         {{"tcldbid", "17"}, {"message", "spamsthe channel\tall day"}}, {"complaintReason"}},
        {"complaint of only line feeds", [](Moderation& m) { m.view()->sendComplaint(kFriend); },
         {{"complaintReason", 0, "\n\n"}}, nullptr, {}, {"complaintReason"}},
        {"complaint cancelled", [](Moderation& m) { m.view()->sendComplaint(kStranger); },
         {{"complaintReason", -1, "why"}}, nullptr, {}, {"complaintReason"}},
        {"grant talk power", [](Moderation& m) { m.view()->onGrantTalkPower(kFriend); },
         {}, "clientedit", {{"clid", "7"}, {"client_is_talker", "1"}}, {}},
        {"revoke talk power", [](Moderation& m) { m.select(kStranger); m.view()->onRevokeTalkPower(0); },
         {}, "clientedit", {{"clid", "9"}, {"client_is_talker", "0"}}, {}},
        {"talk request without reason", [](Moderation& m) {
             // A talk request is sent only while the own client lacks talk power, as the row "talk
             // request with enough talk power" shows. Raising the need of channel 1 to 50 creates
             // that state. The wait's result is dropped because a timeout shows up as the missing
             // clientupdate.
             m.live.server->scriptAs(kFriend, "channeledit cid=1 channel_needed_talk_power=50");
             (void)QTest::qWaitFor([&] { return m.view()->isTalkPowerTooLow(); }, 20000);
             // Called directly with true, the slot asks for no reason and sends an empty one; the
             // next row goes through the menu entry, which does ask.
             m.view()->onRequestClientTalkPower(true); },
         {}, "clientupdate", {{"client_talk_request", "1"}, {"client_talk_request_msg", ""}}, {}},
        {"talk request with reason", [](Moderation& m) {
             m.live.server->scriptAs(kFriend, "channeledit cid=1 channel_needed_talk_power=50");
             (void)QTest::qWaitFor([&] { return m.view()->isTalkPowerTooLow(); }, 20000);
             // The menu's "Request Talk Power" entry, as the user clicks it.
             QAction* request = m.view()->getCustomizableActions().value(0x3070039, nullptr);
             // Leaving here sends nothing and asks nothing, so the row then fails on the list of
             // asked questions.
             if (request == nullptr) return;
             // trigger() does nothing on a disabled action, so the entry is enabled here whatever
             // state the menu was last given.
             request->setEnabled(true);
             request->trigger(); },
         {{"talkPowerReason", 0, "let me speak"}}, "clientupdate", {{"client_talk_request", "1"}, {"client_talk_request_msg", "let me speak"}}, {"talkPowerReason"}},
        {"talk request withdrawn", [](Moderation& m) {
             m.live.server->scriptAs(kFriend, "channeledit cid=1 channel_needed_talk_power=50");
             // The server marks the own client as already asking. The wait needs both this mark
             // and the lack of talk power, since withdrawing is tested on a request that really
             // stands.
             m.live.server->scriptUpdateClient(m.live.ownId(), {{"client_talk_request", "1"}});
             (void)QTest::qWaitFor([&] { return m.view()->isTalkPowerTooLow() && m.model()->getClientItem(m.live.ownId())->isTalkRequest(); }, 20000);
             m.view()->onRequestClientTalkPower(false); },
         {}, "clientupdate", {{"client_talk_request", "0"}, {"client_talk_request_msg", ""}}, {}},
        {"talk request while one is pending", [](Moderation& m) {
             m.live.server->scriptAs(kFriend, "channeledit cid=1 channel_needed_talk_power=50");
             m.live.server->scriptUpdateClient(m.live.ownId(), {{"client_talk_request", "1"}});
             (void)QTest::qWaitFor([&] { return m.view()->isTalkPowerTooLow() && m.model()->getClientItem(m.live.ownId())->isTalkRequest(); }, 20000);
             // The same state as in the row before, but asking again: a pending request must not
             // be sent a second time.
             m.view()->onRequestClientTalkPower(true); },
         {}, nullptr, {}, {}},
        {"talk request with enough talk power", [](Moderation& m) { m.view()->onRequestClientTalkPower(true); },
         {}, nullptr, {}, {}},
        {"channel commander", [](Moderation& m) { m.view()->onChannelCommander(true); },
         {}, "clientupdate", {{"client_is_channel_commander", "1"}}, {}},
        {"local mute without contact list", [](Moderation& m) { m.select(kFriend); m.view()->onMuteClient(); },
         {}, "clientmute", {{"clid", "7"}}, {}},
        {"own client never muted", [](Moderation& m) { m.select(m.live.ownId()); m.view()->onMuteClient(); },
         {}, nullptr, {}, {}},
        {"description without markup", [](Moderation& m) { m.select(kFriend); m.view()->onClientDescriptionRequest(); },
         {{"clientDescription", 0, "[b]Boss[/b] of it"}}, "clientedit", {{"clid", "7"}, {"client_description", "Boss of it"}}, {"clientDescription"}},
        {"priority speaker on", [](Moderation& m) { m.select(kFriend); m.view()->onSetPrioritySpeakerRequest(true); },
         {}, "channelclientaddperm", {{"cid", "2"}, {"cldbid", "17"}, {"permid", "145"}, {"permvalue", "1"}}, {}},
        {"priority speaker off", [](Moderation& m) { m.select(kStranger); m.view()->onSetPrioritySpeakerRequest(false); },
         {}, "channelclientdelperm", {{"cid", "4"}, {"cldbid", "19"}, {"permid", "145"}}, {}},
        {"server group added", [](Moderation& m) { m.select(kFriend); m.view()->onClientSetServerGroup(m.checkable(kAdminGroup, true)); },
         {}, "servergroupaddclient", {{"sgid", "6"}, {"cldbid", "17"}}, {}},
        {"server group of another client removed without question", [](Moderation& m) { m.select(kFriend); m.view()->onClientSetServerGroup(m.checkable(kAdminGroup, false)); },
         {}, "servergroupdelclient", {{"sgid", "6"}, {"cldbid", "17"}}, {}},
        {"own server group left after yes", [](Moderation& m) { m.select(m.live.ownId()); m.view()->onClientSetServerGroup(m.checkable(kGuestGroup, false)); },
         {{"LeaveServerGroup", 0, ""}}, "servergroupdelclient", {{"sgid", "8"}, {"cldbid", "23"}}, {"LeaveServerGroup"}},
        {"own server group kept after no", [](Moderation& m) { m.select(m.live.ownId()); m.view()->onClientSetServerGroup(m.checkable(kGuestGroup, false)); },
         {{"LeaveServerGroup", 1, ""}}, nullptr, {}, {"LeaveServerGroup"}},
        {"server group data not a number", [](Moderation& m) { m.select(kFriend); QAction* a = m.checkable(0, true); a->setData(QStringLiteral("x")); m.view()->onClientSetServerGroup(a); },
         {}, nullptr, {}, {}},
        {"channel group set in the client's channel", [](Moderation& m) { m.select(kFriend); m.view()->onClientSetChannelGroup(m.channelGroupAction(kOperatorChannelGroup, 0, true)); },
         {}, "setclientchannelgroup", {{"cgid", "5"}, {"cid", "2"}, {"cldbid", "17"}}, {}},
        {"channel group left falls back to the default", [](Moderation& m) { m.select(kStranger); m.view()->onClientSetChannelGroup(m.channelGroupAction(kOperatorChannelGroup, kChild, false)); },
         {}, "setclientchannelgroup", {{"cgid", "9"}, {"cid", "3"}, {"cldbid", "19"}}, {}},
        {"default channel group cannot be left", [](Moderation& m) { m.select(kStranger); m.view()->onClientSetChannelGroup(m.channelGroupAction(kDefaultChannelGroup, 0, false)); },
         {}, nullptr, {}, {}},
        {"channel group data of another type", [](Moderation& m) { m.select(kStranger); m.view()->onClientSetChannelGroup(m.checkable(5, true)); },
         {}, nullptr, {}, {}},
        {"permission overview", [](Moderation& m) { m.select(kStranger); m.view()->onPermissionOverviewRequest(); },
         {}, "permoverview", {{"cldbid", "19"}, {"cid", "4"}}, {}},
        {"ban on a new server by identity", [](Moderation& m) { m.view()->onBanClient(kFriend, "Friend", m.live.clientUid(kFriend), 600, "rude"); },
         {}, "banclient", {{"uid", "$uid7"}, {"time", "600"}, {"banreason", "rude"}, {"clid", "<none>"}}, {}},
        {"ban on an old server by client id", [](Moderation& m) { m.view()->onBanClient(kFriend, "Friend", m.live.clientUid(kFriend), 60, "rude"); },
         {}, "banclient", {{"clid", "7"}, {"time", "60"}, {"uid", "<none>"}}, {}, kOldServer},
        {"ban on an old server of a client out of view", [](Moderation& m) { m.view()->onBanClient(77, "Gone", "gone/uid=", 60, "left"); },
         {}, "banadd", {{"ip", ""}, {"name", ""}, {"uid", "gone/uid="}, {"time", "60"}, {"banreason", "left"}}, {}, kOldServer},
    };
    return rows;
}
}  // namespace

// Qt Test finds the private slots through the meta-object. A slot named like a test with _data
// added fills that test's table and is not run as a test itself.
class TestServerViewModeration : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void requests_data();
    void requests();
    void reasonDialogs();
    void leaveServerGroupQuestion();
    void leaveServerGroupRemembered();
    void leaveServerGroupTurnedOffByNo();
    void refusals_data();
    void refusals();
    void pokeConfirmation();
    void banDialogs_data();
    void banDialogs();
    void grantNextTalkPower();
    void grantNextTalkPowerWideRequests_data();
    void grantNextTalkPowerWideRequests();
    void permissionOverviewWindow();
    void twoTabsAwaitingTheSameCode();
    void channelClientPermissions();
    void localAnswers();
    void localMuteThroughContacts();
    void clientRemovedWhileQuestionOpen_data();
    void clientRemovedWhileQuestionOpen();
    void idTakenOverWhileQuestionOpen_data();
    void idTakenOverWhileQuestionOpen();
    void serverGroupsDialogEntryIsNoGroup();

private:
    // The directory holds the settings database and is deleted with this object, so it has to be a
    // member rather than a local of initTestCase().
    QTemporaryDir m_config;
};

void TestServerViewModeration::initTestCase() {
    // Remembered answers go to a settings database of this run.
    QVERIFY(m_config.isValid());
    // Set before the database and the shared process state are first used below, so that both find
    // the temporary directory in the environment.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    Process::get();
    // A failure here skips all tests, which is clearer than each of them failing at its login.
    QVERIFY(!Process::get().ownUid.isEmpty());
}

// A question turned off lives in the process's settings: each test starts
// with it on again.
void TestServerViewModeration::cleanup() {
    // Qt Test calls this after every test and every table row, also after a failed one. Without it
    // the two tests that tick the box would leave the question off, and later rows expecting
    // "LeaveServerGroup" would fail.
    if (SettingsDatabase* db = SettingsDatabase::instance())
        db->setValue(QStringLiteral("Ask"), QStringLiteral("LeaveServerGroup"), true);
}

void TestServerViewModeration::requests_data() { addRows(requestRows()); }

// Loads the answers, connects, notes how many commands are already on record, acts, and flushes
// before judging. The questions are compared first, then either one new command with the wanted
// fields or no new command at all.
void TestServerViewModeration::requests() {
    QFETCH(int, row);
    const RequestRow& r = requestRows().at(row);
    Moderation m(r.version);
    for (const Answer& a : r.answers) m.prompts->answer(a.key, a.button, QString::fromUtf8(a.text));
    QVERIFY(m.connect());
    // A row without a command uses "clientkick" merely to have a valid name; its result is not
    // looked at, as that branch returns earlier.
    const QList<ServerCommand> before = m.live.commands(r.command ? r.command : "clientkick");
    // The commands that a row without a command must leave alone. A new kind of request belongs in
    // this list too, or a row could send it unnoticed.
    const std::vector<std::string> watched = {"clientkick", "clientpoke", "complainadd", "servergroupaddclient",
                                              "servergroupdelclient", "setclientchannelgroup", "banclient", "banadd",
                                              "clientedit", "clientupdate", "clientmute", "channelclientaddperm",
                                              "channelclientdelperm", "permoverview"};
    // Taken after connect(), so commands recorded during login and setup are not blamed on the
    // row. The entries match watched by position.
    QList<int> counts;
    for (const std::string& name : watched) counts.append(m.count(name));
    // Read before acting: a ban the server carries out takes the client away.
    Fields wanted = r.fields;
    // The friend's identity is known only at run time, so the table writes $uid7 and the real
    // value is put in here.
    for (auto& f : wanted)
        if (f.second == QLatin1String("$uid7")) f.second = m.live.clientUid(kFriend);
    r.act(m);
    QVERIFY(m.flush());
    QCOMPARE(m.prompts->askedKeys(), r.asked);
    QVERIFY(m.prompts->unexpected().isEmpty());
    if (r.command == nullptr) {
        // Checks every watched command, not just the likely one, so a cancelled kick that turned
        // into a poke would fail too, with the command's name in the message.
        for (size_t i = 0; i < watched.size(); ++i) QVERIFY2(m.count(watched[i]) == counts.at(int(i)), watched[i].c_str());
        return;
    }
    const QList<ServerCommand> sent = m.live.commands(r.command);
    // Exactly one more than before: a request sent twice fails as well as one not sent.
    QCOMPARE(sent.size(), before.size() + 1);
    // For the first row the answer "  go away  " has to come out as "reasonid=4 clid=7
    // reasonmsg=go away", so the trimming is checked here by plain text comparison.
    QCOMPARE(fieldsOf(sent.last(), wanted), expected(wanted));
}

// The reason questions as the user sees them.
void TestServerViewModeration::reasonDialogs() {
    // No answers are prepared, because only the requests for them matter here: the prompt table
    // keeps each one, and they are compared with the list below in the order of the four calls.
    Moderation m;
    QVERIFY(m.connect());
    m.select(kFriend);
    m.view()->onKickClientFromChannelRequest();
    m.view()->onKickClientFromServerRequest();
    m.view()->onClientPokeRequest();
    m.view()->onRequestComplain();
    struct Dialog {
        QString key, title, label, icon;
        int maxLength;
        bool allowEmpty;
    };
    // The complaint is the odd one: it is the only one that may not be empty, and it has the
    // longest limit, 200. A kick stops at 80 characters and a poke at 100.
    const QList<Dialog> want = {
        {"kickFromChannelReason", "Kick from Channel", "Kick Message:", "16x16_kick_from_channel.png", 80, true},
        {"kickFromServerReason", "Kick from Server", "Kick Message:", "16x16_kick_from_server.png", 80, true},
        {"pokeReason", "Poke", "Poke Reason:", "16x16_poke.png", 100, true},
        {"complaintReason", "Complaint", "Enter the reason for your complaint", "16x16_send_complain.png", 200, false},
    };
    const QList<PromptTable::Asked> asked = m.prompts->asked();
    // Comes before the loop because asked.at(i) needs an entry for every i below want.size().
    QCOMPARE(asked.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        const SvPromptRequest& q = asked.at(i).request;
        QCOMPARE(q.key, want.at(i).key);
        QCOMPARE(q.kind, SvPromptRequest::TextInput);
        QCOMPARE(q.title, want.at(i).title);
        QCOMPARE(q.text, want.at(i).label);
        QCOMPARE(q.icon, want.at(i).icon);
        QCOMPARE(q.maxLength, want.at(i).maxLength);
        QCOMPARE(q.allowEmpty, want.at(i).allowEmpty);
        QVERIFY(q.initialText.isEmpty());
    }
}

// Leaving an own server group names the group as text.
void TestServerViewModeration::leaveServerGroupQuestion() {
    Moderation m;
    QVERIFY(m.connect());
    m.prompts->answer("LeaveServerGroup", 1);
    m.select(m.live.ownId());
    m.view()->onClientSetServerGroup(m.checkable(kGuestGroup, false));
    // GroupsManager does not know group 77, so this second question shows what the view says when
    // a name cannot be found.
    m.view()->onClientSetServerGroup(m.checkable(77, false));
    QCOMPARE(m.prompts->asked().size(), 2);
    const SvPromptRequest q = m.prompts->asked().first().request;
    QCOMPARE(q.kind, SvPromptRequest::Question);
    QCOMPARE(q.title, QStringLiteral("Leaving a group"));
    // The question is rich text, so the name "Gäste & <Co>" must appear as "Gäste &amp;
    // &lt;Co&gt;". Unescaped, <Co> would be taken for a tag and vanish from the sentence.
    QCOMPARE(q.text, QStringLiteral("<p>You are about to leave servergroup <strong>\"Gäste &amp; &lt;Co&gt;\"</strong>.</p>"
                                    "<p>You might not be able to rejoin this group on your own!</p>"
                                    "<p>Do you really want to proceed?</p>"));
    QVERIFY(m.prompts->asked().at(1).request.text.contains(QStringLiteral("<strong>\"unknown\"</strong>")));
    QVERIFY(m.flush());
    QCOMPARE(m.count("servergroupdelclient"), 0);
}

// Once the user chose not to be asked again, the own group is left at once.
void TestServerViewModeration::leaveServerGroupRemembered() {
    Moderation m;
    QVERIFY(m.connect());
    // Button 0 is yes, and the last argument ticks the box that turns the question off.
    m.prompts->answer("LeaveServerGroup", 0, QString(), true);
    m.select(m.live.ownId());
    m.view()->onClientSetServerGroup(m.checkable(kGuestGroup, false));
    m.view()->onClientSetServerGroup(m.checkable(kAdminGroup, false));
    QVERIFY(m.flush());
    // One key for two removals: the second one, of the admin group, was made without asking.
    QCOMPARE(m.prompts->askedKeys(), QStringList{QStringLiteral("LeaveServerGroup")});
    QVERIFY(m.prompts->asked().first().request.offerDoNotShowAgain);
    const QList<ServerCommand> sent = m.live.commands("servergroupdelclient");
    QCOMPARE(sent.size(), 2);
    // The second command must name group 6, which shows that the unasked removal is the one for
    // the admin group and not the first one repeated.
    QCOMPARE(QString::fromStdString(sent.at(1).get("sgid").value_or("")), QStringLiteral("6"));
}

// "Do not show again" turns the question off whatever was answered: a No
// with the box ticked keeps the group this time, and from then on the own
// group is left without asking (the answer itself is not replayed).
void TestServerViewModeration::leaveServerGroupTurnedOffByNo() {
    Moderation m;
    QVERIFY(m.connect());
    // Button 1 is No, with the box ticked at the same time.
    m.prompts->answer("LeaveServerGroup", 1, QString(), true);
    m.select(m.live.ownId());
    m.view()->onClientSetServerGroup(m.checkable(kGuestGroup, false));
    QVERIFY(m.flush());
    QCOMPARE(m.count("servergroupdelclient"), 0);
    // The setting is read back as the text "false". It says whether to ask, not what was answered.
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Ask"), QStringLiteral("LeaveServerGroup")).toString(),
             QStringLiteral("false"));
    m.view()->onClientSetServerGroup(m.checkable(kAdminGroup, false));
    QVERIFY(m.flush());
    QCOMPARE(m.prompts->askedKeys(), QStringList{QStringLiteral("LeaveServerGroup")});
    // The answer No kept the first group, and the second one went without a question, so one
    // removal is on record in all. If the No were replayed, the count would stay 0.
    QCOMPARE(m.count("servergroupdelclient"), 1);
}

// ---- refusals injected by the server

namespace {
// One request and the server's reply to it, with the traces the reply must leave: the tick of an
// action, a line in the server tab, and the server's own message.
struct RefusalRow {
    const char* name;
    const char* command;
    unsigned int error;           // 0: answered ok
    // Makes the request and returns the action that was clicked. The action already has the state
    // after the click, so a refusal has to turn it back.
    std::function<QAction*(Moderation&)> act;  // the action whose tick is judged, or null
    // 1 means ticked and 0 unticked once the reply is handled. A refused add starts ticked and
    // ends at 0; a refused removal starts unticked and ends at 1.
    int checkedAfter;             // -1: no action to judge
    const char* line;             // a line of the server tab, or nullptr
    int lineKind;
    // Compared both ways: a view that prints its own line for an error, as for the second
    // complaint, must not print the server's message too.
    bool generalReport;           // the server's message printed as well
};

const QList<RefusalRow>& refusalRows() {
    static const QList<RefusalRow> rows = {
        {"group add refused: tick taken back", "servergroupaddclient", 0x0a08,
         [](Moderation& m) { m.select(kFriend); QAction* a = m.checkable(kAdminGroup, true); m.view()->onClientSetServerGroup(a); return a; },
         0, nullptr, 0, true},
        {"group add accepted: tick kept", "servergroupaddclient", 0,
         [](Moderation& m) { m.select(kFriend); QAction* a = m.checkable(kAdminGroup, true); m.view()->onClientSetServerGroup(a); return a; },
         1, nullptr, 0, false},
        {"group removal refused: tick back", "servergroupdelclient", 0x0a08,
         [](Moderation& m) { m.select(kFriend); QAction* a = m.checkable(kAdminGroup, false); m.view()->onClientSetServerGroup(a); return a; },
         1, nullptr, 0, true},
        {"complaint accepted", "complainadd", 0,
         [](Moderation& m) { m.prompts->answer("complaintReason", 0, "spam"); m.view()->sendComplaint(kFriend); return nullptr; },
         -1, "Complaint sent.", TextMessageType_ServerEdited, false},
        {"second complaint: own line, no report", "complainadd", 0x0502,
         [](Moderation& m) { m.prompts->answer("complaintReason", 0, "spam"); m.view()->sendComplaint(kFriend); return nullptr; },
         -1, "Cannot add multiple complaints about the same client.", TextMessageType_ServerError, false},
        {"complaint refused otherwise: report only", "complainadd", 0x0a08,
         [](Moderation& m) { m.prompts->answer("complaintReason", 0, "spam"); m.view()->sendComplaint(kFriend); return nullptr; },
         -1, nullptr, 0, true},
        {"priority speaker removal of a group grant", "channelclientdelperm", 0x0a02,
         [](Moderation& m) { m.select(kFriend); QAction* a = m.prioritySpeaker(false); m.view()->onSetPrioritySpeakerRequest(false); return a; },
         1, "Failed to remove priority speaker. Probably it was not set as channel client permission. Check other permissions types manually in the permissions window.",
         TextMessageType_ServerError, false},
        {"priority speaker grant refused: report", "channelclientaddperm", 0x0a08,
         [](Moderation& m) { m.select(kFriend); QAction* a = m.prioritySpeaker(true); m.view()->onSetPrioritySpeakerRequest(true); return a; },
         0, nullptr, 0, true},
        // The server then reports the client as priority speaker, as it
        // does after the grant; the client page's refresh reads that mark.
        {"priority speaker granted: tick kept", "channelclientaddperm", 0,
         [](Moderation& m) {
             m.select(kFriend);
             QAction* a = m.prioritySpeaker(true);
             m.view()->onSetPrioritySpeakerRequest(true);
             // Sent after the grant has been requested, so the mark cannot be what made the view
             // send it.
             m.live.server->scriptUpdateClient(kFriend, {{"client_is_priority_speaker", "1"}});
             return a;
         },
         1, nullptr, 0, false},
        {"ban accepted", "banclient", 0,
         [](Moderation& m) { m.view()->onBanClient(kFriend, "<b>Friend</b>", m.live.clientUid(kFriend), 60, "x"); return nullptr; },
         -1, "Client banned: &lt;b&gt;Friend&lt;/b&gt;", TextMessageType_ServerEdited, false},
        {"ban of a client that left: no report", "banclient", 0x0200,
         [](Moderation& m) { m.view()->onBanClient(kFriend, "Friend", m.live.clientUid(kFriend), 60, "x"); return nullptr; },
         -1, nullptr, 0, false},
    };
    return rows;
}
}  // namespace

void TestServerViewModeration::refusals_data() { addRows(refusalRows()); }

// Arms the refusal, makes the request, waits for the reply to be handled and then compares tick,
// line and report with the row.
void TestServerViewModeration::refusals() {
    QFETCH(int, row);
    const RefusalRow& r = refusalRows().at(row);
    Moderation m;
    QVERIFY(m.connect());
    // The row number makes the text unique, so finding it in the chat proves that this refusal was
    // printed.
    const QString message = QStringLiteral("refused-%1").arg(row);
    // Has to be set before the request is made, as it applies to the next command of that name.
    // Rows with error 0 leave the server to accept it.
    if (r.error != 0) m.live.server->failNext(r.command, r.error, message.toStdString());
    // A guarded pointer, so an action deleted by the view while it handles the reply is noticed
    // below instead of being read after its end.
    QPointer<QAction> action = r.act(m);
    QVERIFY(m.live.waitCommand(r.command).has_value());
    // The answer comes after the command; the marker's answer after both.
    QVERIFY(m.flush());
    // flush() shows only that the server has received everything. The pause lets the view handle
    // the replies, and it matters for rows where nothing may happen, since there is no event to
    // wait for.
    QTest::qWait(200);
    if (r.checkedAfter >= 0) {
        QVERIFY(!action.isNull());
        QCOMPARE(action->isChecked(), r.checkedAfter == 1);
    }
    const QStringList lines = m.serverLines();
    if (r.line != nullptr) {
        QVERIFY(QTest::qWaitFor([&] { return m.serverLines(r.lineKind).contains(QString::fromUtf8(r.line)); }, 10000));
        // The line must appear once; contains() alone would accept a reply that was handled twice.
        QCOMPARE(m.serverLines(r.lineKind).count(QString::fromUtf8(r.line)), 1);
    }
    bool reported = false;
    for (const QString& l : m.serverLines())
        if (l.contains(message)) reported = true;
    QCOMPARE(reported, r.generalReport);
}

// A delivered poke is confirmed in the chat with its escaped text and
// sound; a refused one is not.
void TestServerViewModeration::pokeConfirmation() {
    Moderation m;
    QVERIFY(m.connect());
    m.view()->setSoundPackName(QStringLiteral("default"));
    m.prompts->answer("pokeReason", 0, "<b>come</b>");
    m.view()->onClientPokeRequest(kFriend);
    // Reads the chat anew on each call, so the same function serves for waiting and for the later
    // check that nothing was added.
    const auto pokes = [&m] { return m.serverLines(TextMessageType_Normal).filter(QStringLiteral("You poked")); };
    QVERIFY(QTest::qWaitFor([&] { return pokes().size() == 1; }, 10000));
    const QString line = pokes().first();
    QVERIFY2(line.startsWith(QStringLiteral("You poked ")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("&lt;b&gt;come&lt;/b&gt;")), qPrintable(line));
    QVERIFY(!line.contains(QStringLiteral("<b>come")));
    // The sound is counted, not just looked for, so the check after the refused poke can tell that
    // it was not played again.
    QCOMPARE(m.live.seams.notifications->playedIds(m.live.handler()).count(0xA007), 1);

    m.live.server->failNext("clientpoke", 0x0200, "gone");
    m.view()->onClientPokeRequest(kStranger);
    // The first clientpoke is already on record from the friend's poke, so this waits for the
    // second.
    QVERIFY(m.live.waitCommand("clientpoke", 2).has_value());
    QVERIFY(m.flush());
    QTest::qWait(200);
    // Still the one confirmation from before: the refused poke added no line, and the next check
    // says the same of the sound.
    QCOMPARE(pokes().size(), 1);
    QCOMPARE(m.live.seams.notifications->playedIds(m.live.handler()).count(0xA007), 1);
}

// ---- ban dialogs: which one opens, with what, and where its signal goes

void TestServerViewModeration::banDialogs_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("how");  // 0 selected client, 1 identity out of view, 2 answer 0x200
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("clientID");
    QTest::addColumn<bool>("viewParent");
    QTest::addColumn<QString>("command");
    // With a client in view, both server versions open the same dialog. They differ later, when
    // the dialog's answer is sent by uid or by clid.
    QTest::newRow("selected client, new server") << kNewServer << 0 << "client" << int(kFriend) << false << "banclient";
    QTest::newRow("selected client, old server") << kOldServer << 0 << "client" << int(kFriend) << false << "banclient";
    QTest::newRow("out of view, new server") << kNewServer << 1 << "client" << 0 << true << "banclient";
    // An old server bans by client id, and there is none for an identity out of view, so the view
    // opens the rule dialog and sends banadd.
    QTest::newRow("out of view, old server: ban rule") << kOldServer << 1 << "rule" << 0 << true << "banadd";
    // The first ban is refused because the client has left. The view then opens a dialog by
    // itself, with client id 0, and the ban goes out by identity.
    QTest::newRow("client left before the ban") << kNewServer << 2 << "client" << 0 << false << "banclient";
}

// Opens a dialog in one of three ways, checks what the view passed to it, then emits the dialog's
// signal and checks the command that follows.
void TestServerViewModeration::banDialogs() {
    QFETCH(QString, version);
    QFETCH(int, how);
    QFETCH(QString, dialog);
    QFETCH(int, clientID);
    QFETCH(bool, viewParent);
    QFETCH(QString, command);
    // Kept in a variable because constData() points into it, and the pointer is used in the next
    // statement.
    const QByteArray v = version.toUtf8();
    Moderation m(v.constData());
    QVERIFY(m.connect());
    const QString uid = how == 1 ? QStringLiteral("away/uid=") : m.live.clientUid(kFriend);
    const QString name = how == 1 ? QStringLiteral("Away") : QStringLiteral("Friend");
    if (how == 0) {
        m.select(kFriend);
        m.view()->onClientBanRequest();
    } else if (how == 1) {
        m.view()->onClientBanRequest(0, name, uid);
    } else {
        m.live.server->failNext("banclient", 0x0200, "invalid clientID");
        m.view()->onBanClient(kFriend, name, uid, 60, "x");
        // This dialog opens only when the refusal has come back, so the test has to wait; in the
        // other two ways it is there as soon as the slot returns.
        QVERIFY(QTest::qWaitFor([&] { return !m.dialogs->calls.isEmpty(); }, 10000));
    }
    QCOMPARE(m.dialogs->calls.size(), 1);
    const RecordingBanDialogs::Call call = m.dialogs->calls.first();
    QCOMPARE(call.kind, dialog);
    QCOMPARE(int(call.clientID), clientID);
    QCOMPARE(call.uid, uid);
    if (dialog == QLatin1String("client")) QCOMPARE(call.nickname, name);
    QCOMPARE(call.parent, viewParent ? static_cast<QWidget*>(m.view()) : nullptr);

    // The dialog's answer reaches the view's ban request.
    const int before = m.count(command.toStdString());
    QVERIFY(!m.dialogs->last.isNull());
    if (dialog == QLatin1String("client"))
        emit m.dialogs->last->banClient(anyID(clientID), name, uid, 3600, QStringLiteral("spam"));
    else
        emit m.dialogs->last->banAdded(0, QString(), QString(), uid, 3600, QStringLiteral("spam"));
    QVERIFY(m.flush());
    QCOMPARE(m.count(command.toStdString()), before + 1);
    const ServerCommand sent = m.live.commands(command.toStdString()).last();
    QCOMPARE(QString::fromStdString(sent.get("time").value_or("")), QStringLiteral("3600"));
    QCOMPARE(QString::fromStdString(sent.get("banreason").value_or("")), QStringLiteral("spam"));
    // The client id is used in one case alone, banclient on the old server. The old server's
    // banadd and every ban on the new server carry the uid.
    const bool byId = version == QLatin1String(kOldServer) && command == QLatin1String("banclient");
    QCOMPARE(QString::fromStdString(sent.get(byId ? "clid" : "uid").value_or("")),
             byId ? QStringLiteral("7") : uid);
}

// The next requester is the lowest non-zero request value of the own
// channel, the later client of equal values; revoking all first takes the
// talker flag of every talker there.
void TestServerViewModeration::grantNextTalkPower() {
    Moderation m;
    // Added before connect(), so the four are part of the server the view logs in to. They share
    // the own client's channel, where the next requester is looked for.
    m.live.config.otherClients.push_back({30, kDefault, "Early"});
    m.live.config.otherClients.push_back({31, kDefault, "Late"});
    m.live.config.otherClients.push_back({32, kDefault, "Talker"});
    m.live.config.otherClients.push_back({33, kDefault, "Quiet"});
    QVERIFY(m.connect());
    QCOMPARE(m.view()->getCurrentChannelID(), kDefault);
    auto& srv = *m.live.server;
    // Clients 30 and 31 both ask with value 4, so the tie has to go to 31, the later one.
    QVERIFY(srv.scriptUpdateClient(30, {{"client_talk_request", "4"}}));
    QVERIFY(srv.scriptUpdateClient(31, {{"client_talk_request", "4"}}));
    QVERIFY(srv.scriptUpdateClient(32, {{"client_is_talker", "1"}}));
    // The friend's value 1 is the lowest of all, so it would win if the search did not stop at the
    // own channel.
    QVERIFY(srv.scriptUpdateClient(kFriend, {{"client_talk_request", "1"}}));  // another channel
    // Waits for the effects of two of the updates, since the search works on what the view's tree
    // knows at the time of the call.
    QVERIFY(QTest::qWaitFor([&] { return m.model()->getClientItem(31)->isTalkRequest() && m.model()->getClientItem(32)->isTalker(); }, 10000));

    m.view()->onGrantNextTalkPower();
    QVERIFY(m.flush());
    QList<ServerCommand> edits = m.live.commands("clientedit");
    QCOMPARE(edits.size(), 1);
    // fieldsOf() uses just the names, so the values are left empty here.
    QCOMPARE(fieldsOf(edits.last(), {{"clid", ""}, {"client_is_talker", ""}}), QStringLiteral("clid=31 client_is_talker=1"));

    m.view()->revokeAllAndGrantNextTalkPower();
    QVERIFY(m.flush());
    edits = m.live.commands("clientedit");
    QStringList sent;
    // Starts at 1 because entry 0 is the grant already checked above.
    for (int i = 1; i < edits.size(); ++i) sent.append(fieldsOf(edits.at(i), {{"clid", ""}, {"client_is_talker", ""}}));
    // Every revocation goes out before the one grant.
    QVERIFY(sent.size() >= 2);
    QVERIFY2(sent.last().endsWith(QStringLiteral("client_is_talker=1")), qPrintable(sent.join('|')));
    QCOMPARE(sent.count(QStringLiteral("clid=32 client_is_talker=0")), 1);
    for (int i = 0; i + 1 < sent.size(); ++i) QVERIFY2(sent.at(i).endsWith(QStringLiteral("=0")), qPrintable(sent.join('|')));
    // Client 33 never had the flag, so it needs no revocation, and the friend in another channel
    // must be left alone.
    QVERIFY(!sent.contains(QStringLiteral("clid=33 client_is_talker=0")));
    QVERIFY(!sent.contains(QStringLiteral("clid=7 client_is_talker=0")));
}

// A request value is 64 bits wide: values from 2^31 on still sort after
// smaller ones, and one of 2^32 is a request (its row shows it) like any.
void TestServerViewModeration::grantNextTalkPowerWideRequests_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("granted");
    // 2147483648 is 2^31. Squeezed into a signed 32-bit number it would become negative and sort
    // before 2147483647, and client 31 would be granted instead of 30.
    QTest::newRow("either side of 2^31") << "2147483647" << "2147483648" << "clid=30 client_is_talker=1";
    // 4294967296 is 2^32, whose low 32 bits are all 0. Cut to 32 bits it would look like no
    // request, while 4294967297 would become 1, so 31 would win by mistake.
    QTest::newRow("2^32 before 2^32 + 1") << "4294967296" << "4294967297" << "clid=30 client_is_talker=1";
}

void TestServerViewModeration::grantNextTalkPowerWideRequests() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, granted);
    Moderation m;
    m.live.config.otherClients.push_back({30, kDefault, "Early"});
    m.live.config.otherClients.push_back({31, kDefault, "Late"});
    QVERIFY(m.connect());
    auto& srv = *m.live.server;
    QVERIFY(srv.scriptUpdateClient(30, {{"client_talk_request", first.toStdString()}}));
    QVERIFY(srv.scriptUpdateClient(31, {{"client_talk_request", second.toStdString()}}));
    QVERIFY(QTest::qWaitFor([&] { return m.model()->getClientItem(31)->isTalkRequest(); }, 10000));
    // Needs no wait of its own: the update for 30 was sent before the one for 31, which has
    // arrived. For 2^32 this also checks that the wide value counts as a request at all.
    QVERIFY(m.model()->getClientItem(30)->isTalkRequest());
    m.view()->onGrantNextTalkPower();
    QVERIFY(m.flush());
    const QList<ServerCommand> edits = m.live.commands("clientedit");
    QCOMPARE(edits.size(), 1);
    QCOMPARE(fieldsOf(edits.last(), {{"clid", ""}, {"client_is_talker", ""}}), granted);
}

// Every tab numbers its return codes itself: two tabs can await the same
// code at once. The first tab's answer ending must not make the second
// tab's entries look like a plug-in's.
void TestServerViewModeration::twoTabsAwaitingTheSameCode() {
    // The first tab is connected before the second is built, because each constructor puts its own
    // doubles into the current seams.
    Moderation a;
    QVERIFY(a.connect());
    Moderation b;
    QVERIFY(b.connect());
    // The next code of both tabs made the same.
    ErrorCallbackList* listA = a.view()->errorCallbackList();
    ErrorCallbackList* listB = b.view()->errorCallbackList();
    const auto number = [](const QString& code) {
        // Reads the part after the colon as a base 36 number, so that two codes can be compared by
        // size. Without a colon the whole text is read.
        return code.mid(code.indexOf(QLatin1Char(':')) + 1).toULongLong(nullptr, 36);
    };
    // Whichever tab is behind draws codes until both stand at the same number, so at most one of
    // the two loops does any work. The next request of each tab then gets the same code, which is
    // checked below.
    quint64 na = number(listA->nextReturnCode()), nb = number(listB->nextReturnCode());
    while (na < nb) na = number(listA->nextReturnCode());
    while (nb < na) nb = number(listB->nextReturnCode());
    for (Moderation* m : {&a, &b}) {
        // With the answers held back both listings stay open, which is the overlap this test is
        // about.
        m->live.server->setAutoAnswer(false);
        m->select(kStranger);
        m->view()->onPermissionOverviewRequest();
    }
    const auto requestA = a.live.waitCommand("permoverview");
    const auto requestB = b.live.waitCommand("permoverview");
    QVERIFY(requestA.has_value() && requestB.has_value());
    const QString code = QString::fromStdString(requestA->get("return_code").value_or(""));
    QVERIFY(!code.isEmpty());
    QCOMPARE(QString::fromStdString(requestB->get("return_code").value_or("")), code);
    // The first tab's listing ends: its connection's answer, as the bridge
    // hands it to the tab's callbacks. The second tab's listing goes on.
    QString message;
    QVERIFY(listA->handleServerError(code, message, 0, nullptr));
    // The code is still pending because the second tab waits for it too. If the first tab's end
    // removed it outright, the entry below would be refused.
    QVERIFY(PendingListReturnCodes::contains(code));
    // An entry of the second tab's listing: it must open that tab's window and be recorded there.
    b.view()->onPermissionOverview(kStrangerDbid, kOther, 0, 1, 0, 0x91, 75, 0, 0, code);
    QCOMPARE(b.permissions->overviews.size(), 1);
    QCOMPARE(b.permissions->entries, (QList<QList<int>>{{0, 1, 0x91, 75}}));
    // Its own end gives the code back.
    QVERIFY(b.live.server->sendCommand("error id=0 msg=ok return_code=" + code.toStdString()));
    QVERIFY(QTest::qWaitFor([&] { return !PendingListReturnCodes::contains(code); }, 10000));
    // Switched on again so that both servers answer normally while the two views are taken down.
    for (Moderation* m : {&a, &b}) m->live.server->setAutoAnswer(true);
}

// The overview window opens on the first entry of the view's own listing,
// for the client of that database id; other programs' entries and entries
// after the listing's end stay out.
void TestServerViewModeration::permissionOverviewWindow() {
    Moderation m;
    QVERIFY(m.connect());
    // Keeps the listing open, so the test decides which entries arrive and when the listing ends.
    m.live.server->setAutoAnswer(false);
    m.select(kStranger);
    m.view()->onPermissionOverviewRequest();
    const auto request = m.live.waitCommand("permoverview");
    QVERIFY(request.has_value());
    // The request also fetches the channel groups, and by now this has happened exactly once.
    QCOMPARE(m.count("channelgrouplist"), 1);
    const QString code = QString::fromStdString(request->get("return_code").value_or(""));
    QVERIFY(!code.isEmpty());
    // The code has to be pending from the moment the request is sent, since entries are accepted
    // by it.
    QVERIFY(PendingListReturnCodes::contains(code));

    m.view()->onPermissionOverview(kStrangerDbid, kOther, 0, 1, 0, 0x91, 75, 0, 0, code);
    m.view()->onPermissionOverview(kStrangerDbid, kOther, 1, 2, 0, 0x92, 10, 0, 0, code);
    // Same client and window, but a code this view never asked with, so the entry must not be
    // recorded.
    m.view()->onPermissionOverview(kStrangerDbid, kOther, 1, 3, 0, 0x93, 11, 0, 0, QStringLiteral("plugin-code"));
    QCOMPARE(m.permissions->overviews.size(), 1);
    QCOMPARE(m.permissions->overviews.first().databaseID, kStrangerDbid);
    QCOMPARE(m.permissions->overviews.first().clientID, kStranger);
    QCOMPARE(m.permissions->overviews.first().channelID, kOther);
    // Two of the three entries: both with the view's own code, in the order they came.
    QCOMPARE(m.permissions->entries, (QList<QList<int>>{{0, 1, 0x91, 75}, {1, 2, 0x92, 10}}));

    // The listing's answer ends the code's membership.
    QVERIFY(m.live.server->sendCommand("error id=0 msg=ok return_code=" + code.toStdString()));
    QVERIFY(QTest::qWaitFor([&] { return !PendingListReturnCodes::contains(code); }, 10000));
    m.view()->onPermissionOverviewFinished();
    // A late entry with the old code. The listing has ended, so it must not open a second window,
    // and the number of overviews stays 1.
    m.view()->onPermissionOverview(kStrangerDbid, kOther, 0, 1, 0, 0x91, 75, 0, 0, code);
    QCOMPARE(m.permissions->overviews.size(), 1);
    m.live.server->setAutoAnswer(true);

    // The window goes with the connection.
    QPointer<QObject> window = m.permissions->window;
    // Checked before disconnecting, as the wait below would pass at once if the window were
    // already gone.
    QVERIFY(!window.isNull());
    m.view()->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 20000));
}

void TestServerViewModeration::channelClientPermissions() {
    Moderation m;
    QVERIFY(m.connect());
    m.select(kFriend);
    m.view()->onChannelClientPermissions();
    QCOMPARE(m.permissions->pages.size(), 1);
    const RecordingPermissions::Page p = m.permissions->pages.first();
    QCOMPARE(p.scHandlerID, m.live.handler());
    // The page is a bare index into the permissions window, and the client and channel passed
    // along decide what it shows: the friend with database id 17 in its channel.
    QCOMPARE(p.page, 4);
    QCOMPARE(p.databaseID, kFriendDbid);
    QCOMPARE(p.uid, m.live.clientUid(kFriend));
    QCOMPARE(p.channelID, kParent);
    QCOMPARE(m.view()->getClientIDByDatabaseID(kStrangerDbid), kStranger);
    // A database id that no visible client has gives 0 rather than an error, and callers have to
    // treat 0 as "not in view".
    QCOMPARE(m.view()->getClientIDByDatabaseID(999), anyID(0));
}

// Answers of requests other windows make: the view's part of them.
void TestServerViewModeration::localAnswers() {
    Moderation m;
    QVERIFY(m.connect());
    // Counts the signal that makes the password list load again. It must come after a successful
    // answer and not after a failed one.
    QSignalSpy refresh(m.view(), &ServerView::refreshServerTempPasswordList);
    // Handed over inside the answer and changed by the view through it, so its content after each
    // call shows whether the view dealt with the error itself.
    QString message = QStringLiteral("server text");
    const QString code;
    m.view()->onTempPasswordAnswer(ECBData{message, 0x0a08, nullptr, code});
    QCOMPARE(refresh.size(), 0);
    m.view()->onTempPasswordAnswer(ECBData{message, 0, nullptr, code});
    QCOMPARE(refresh.size(), 1);

    // This error is not the view's business: the text stays and no box opens. The next one,
    // 0x0504, is handled, which empties the text and shows the view's own sentence.
    m.view()->onServerQueryLoginAnswer(ECBData{message, 0x0502, nullptr, code});
    QCOMPARE(message, QStringLiteral("server text"));
    QVERIFY(m.prompts->asked().isEmpty());
    m.view()->onServerQueryLoginAnswer(ECBData{message, 0x0504, nullptr, code});
    QVERIFY(message.isEmpty());
    QCOMPARE(m.prompts->asked().size(), 1);
    const PromptTable::Asked box = m.prompts->asked().first();
    // The box does not block, so the function handling the answer returns without waiting for the
    // user.
    QVERIFY(!box.blocking);
    QCOMPARE(box.request.kind, SvPromptRequest::Error);
    QCOMPARE(box.request.text, QStringLiteral("This ServerQuery login name is already used."));

    // A priority speaker click without a client takes the tick back.
    QAction* action = m.prioritySpeaker(true);
    QVERIFY(action != nullptr);
    // The current item is a channel, so there is no client to grant anything to.
    m.view()->treeView()->setCurrentIndex(m.model()->indexOf(m.model()->getChannelItem(kParent)));
    m.view()->onSetPrioritySpeakerRequest(true);
    QVERIFY(!action->isChecked());
    QVERIFY(m.flush());
    QCOMPARE(m.count("channelclientaddperm"), 0);
}

// With a contact list the mute is the contact's Automute flag, and the
// library is not asked.
void TestServerViewModeration::localMuteThroughContacts() {
    Moderation m;
    auto contacts = std::make_shared<ContactIdentities>(Process::get().identity);
    // Set after construction and before connect(), so the view starts with this contact list.
    ServerViewSeams::current().identities = contacts;
    QVERIFY(m.connect());
    m.select(kFriend);
    m.view()->onMuteClient();
    // The friend is not muted by the library, as the flag went to the contact list, so this call
    // must leave no second change behind.
    m.view()->onUnmuteClient();  // not muted: nothing to undo
    QVERIFY(m.flush());
    QCOMPARE(contacts->changes, QStringList{QStringLiteral("Friend %1 on").arg(m.live.clientUid(kFriend))});
    QCOMPARE(m.count("clientmute"), 0);
}

// The server removes the client while its question is open: the request
// goes out by id, the removed item is never touched (ASan watches).
void TestServerViewModeration::clientRemovedWhileQuestionOpen_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("command");
    QTest::newRow("kick from channel") << "kickFromChannelReason" << "clientkick";
    QTest::newRow("kick from server") << "kickFromServerReason" << "clientkick";
    QTest::newRow("poke") << "pokeReason" << "clientpoke";
    QTest::newRow("complaint") << "complaintReason" << "complainadd";
    QTest::newRow("description") << "clientDescription" << "clientedit";
}

void TestServerViewModeration::clientRemovedWhileQuestionOpen() {
    QFETCH(QString, key);
    QFETCH(QString, command);
    Moderation m;
    QVERIFY(m.connect());
    m.prompts->answer(key, 0, QStringLiteral("reason"));
    bool gone = false;
    // Runs inside the open question. The wait handles events until the client is out of the tree,
    // so the slot carries on with an item that no longer exists.
    m.prompts->whileOpen = [&] {
        m.live.server->scriptLeave(kFriend, 8, "leaving");
        gone = QTest::qWaitFor([&] { return m.model()->getClientItem(kFriend) == nullptr; }, 10000);
    };
    m.select(kFriend);
    if (key == QLatin1String("kickFromChannelReason")) m.view()->onKickClientFromChannelRequest();
    else if (key == QLatin1String("kickFromServerReason")) m.view()->onKickClientFromServerRequest();
    else if (key == QLatin1String("pokeReason")) m.view()->onClientPokeRequest();
    else if (key == QLatin1String("complaintReason")) m.view()->onRequestComplain();
    else m.view()->onClientDescriptionRequest();
    // Proves that the client really left during the question. Without it the test would also pass
    // if no question had been asked.
    QVERIFY(gone);
    QVERIFY(m.flush());
    // Only the library decides whether a request for the departed id goes
    // out; the view itself goes on working.
    QVERIFY(m.count(command.toStdString()) <= 1);
    m.select(kStranger);
    // The hook would otherwise run again in the next question and try to remove a client that has
    // already left.
    m.prompts->whileOpen = nullptr;
    m.prompts->answer(QStringLiteral("pokeReason"), 0, QStringLiteral("still here"));
    m.view()->onClientPokeRequest();
    QVERIFY(m.flush());
    // The last poke must go to the stranger, which shows that the view still selects, asks and
    // sends after the removal.
    QCOMPARE(QString::fromStdString(m.live.commands("clientpoke").last().get("clid").value_or("")), QStringLiteral("9"));
}

// The client leaves while the reason is asked and a newcomer gets its id:
// the answer must not kick or poke the newcomer.
void TestServerViewModeration::idTakenOverWhileQuestionOpen_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("command");
    QTest::newRow("kick from channel") << "kickFromChannelReason" << "clientkick";
    QTest::newRow("kick from server") << "kickFromServerReason" << "clientkick";
    QTest::newRow("poke") << "pokeReason" << "clientpoke";
}

void TestServerViewModeration::idTakenOverWhileQuestionOpen() {
    QFETCH(QString, key);
    QFETCH(QString, command);
    Moderation m;
    QVERIFY(m.connect());
    TreeItem* friendItem = m.model()->getClientItem(kFriend);
    QVERIFY(friendItem != nullptr && friendItem->getParent() != nullptr);
    // The channel's number is copied now, because the item it is read from is deleted when the
    // client leaves.
    const uint64 channel = friendItem->getParent()->getID();
    const int before = m.count(command.toStdString());
    m.prompts->answer(key, 0, QStringLiteral("reason"));
    bool takenOver = false;
    m.prompts->whileOpen = [&] {
        m.live.server->scriptLeave(kFriend, 8, "leaving");
        // Returning early leaves takenOver false, so the check after the question fails and the
        // hook does not join a second client with an id in use.
        if (!QTest::qWaitFor([&] { return m.model()->getClientItem(kFriend) == nullptr; }, 10000)) return;
        // The same client id in the same channel but another identity. The identity is all that
        // tells the newcomer from the friend.
        m.live.server->scriptJoin({kFriend, channel, "Newcomer"}, {{"client_unique_identifier", "newcomerUid="}});
        takenOver = QTest::qWaitFor(
            [&] {
                TreeItem* item = m.model()->getClientItem(kFriend);
                return item != nullptr && item->getUniqueIdentifier() == QLatin1String("newcomerUid=");
            },
            10000);
    };
    // Used twice, and it selects by id each time: first the friend, then the newcomer, whose tree
    // item is a different one.
    const auto ask = [&] {
        m.select(kFriend);
        if (key == QLatin1String("kickFromChannelReason")) m.view()->onKickClientFromChannelRequest();
        else if (key == QLatin1String("kickFromServerReason")) m.view()->onKickClientFromServerRequest();
        else m.view()->onClientPokeRequest();
    };
    ask();
    QVERIFY(takenOver);
    m.prompts->whileOpen = nullptr;
    QVERIFY(m.flush());
    // The user agreed to act on the friend, so the answer must send nothing once the id belongs to
    // someone else.
    QCOMPARE(m.count(command.toStdString()), before);
    // The newcomer itself is asked about as anyone else.
    m.prompts->answer(key, 0, QStringLiteral("reason"));
    ask();
    QVERIFY(m.flush());
    // Shows that the first answer was dropped because of the change of identity and not because
    // the id was blocked for good.
    QCOMPARE(m.count(command.toStdString()), before + 1);
}

// The slots are found through the meta-object at run time, so the test defined after this line is
// run like the others.
QTEST_MAIN(TestServerViewModeration)
// "Server Groups Dialog" sits in the "Set Server Group" menu, so picking it
// reaches the group slot too: it opens its window and is no group with bad
// data, so it changes nothing and logs no error. Entries whose data is not
// a number still log, which also shows that the log is written in order.
void TestServerViewModeration::serverGroupsDialogEntryIsNoGroup() {
    Moderation m;
    QVERIFY(m.connect());
    // Adds up the message over all log files below the log directory. A file that cannot be opened
    // counts as none.
    const auto logged = [] {
        int n = 0;
        QDirIterator it(Process::get().logs.path(), {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) n += int(file.readAll().count("Invalid action data for server group"));
        }
        return n;
    };
    // Other tests log the same message, for example the row "server group data not a number", so
    // only the growth from here on is compared.
    const int before = logged();
    const int adds = m.count("servergroupaddclient"), removals = m.count("servergroupdelclient");
    m.select(kFriend);
    QAction* bad = m.checkable(0, true);
    bad->setData(QStringLiteral("x"));
    m.view()->onClientSetServerGroup(bad);
    // Waits for the line instead of reading once, as it may reach the file later than the slot
    // returns.
    QTRY_COMPARE_WITH_TIMEOUT(logged(), before + 1, 10000);
    QAction* entry = m.view()->serverGroupsDialogAction();
    QVERIFY(entry != nullptr);
    m.view()->onClientSetServerGroup(entry);
    // A second bad action behind the dialog's entry. When its line is in the log, a line caused by
    // the entry would be there as well, so there is no need to wait for something that should not
    // come.
    m.view()->onClientSetServerGroup(bad);
    // Uses >= so that the wait also ends when there are too many lines; the exact comparison below
    // then fails with the number found. An error logged for the entry would give before + 3.
    QTRY_VERIFY_WITH_TIMEOUT(logged() >= before + 2, 10000);
    QCOMPARE(logged(), before + 2);
    QVERIFY(m.flush());
    QCOMPARE(m.count("servergroupaddclient"), adds);
    QCOMPARE(m.count("servergroupdelclient"), removals);
}

#include "tst_serverviewmoderation.moc"
