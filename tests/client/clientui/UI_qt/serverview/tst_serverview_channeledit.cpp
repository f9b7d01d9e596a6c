// Channels made, edited, moved and deleted from a real server view logged in
// to the loopback server through the real library: what the channel dialog
// hands back must reach the server as the expected channelcreate and
// channeledit fields, permissions follow the creation, and a delete asks
// the question the channel calls for and sends the expected force. The
// channel dialog and the file peek are recording doubles; every question is
// answered from a table.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QtTest>

#include <functional>
#include <set>

#include "ecbdata.h"
#include "foundation/channelpasswordcache.h"
#include "liveviewfixture.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

using namespace liveview;
using vmx::loopback::LiveModel;
using vmx::loopback::ServerCommand;

namespace {

// Upper limit for waits on the server or the event loop. A wait ends as soon as its condition
// holds, so the large value costs time only in a failing run.
constexpr int kWaitMs = 20000;
// The server's delete delay for temporary channels in the fixture.
constexpr int kServerDeleteDelay = 60;

// Everything the channel dialog's signal carries.
struct DialogFields {
    // For a create this is the parent, with 0 meaning top level: emitting kOther must reach the
    // server as cpid=kOther. For an edit it is the edited channel itself and goes out as cid.
    uint64 channelID = 0;
    QString name, topic, description;
    // While this stays false the password field is left out of the command, even for a channel
    // that has a password. The one exception the tests expect is an edit that makes the channel
    // the default one, which sends an empty password.
    bool passwordChanged = false;
    QString password;
    bool permanent = false, semiPermanent = false, isDefault = false;
    // Id of the channel to sort below; 0 puts the channel first.
    uint64 order = 0;
    // A create leaves channel_order out while this is true, and the semi-permanent row clears it
    // to get its order sent. The "order" edit keeps it true and still expects channel_order, so
    // there the changed order alone decides.
    bool orderByServer = true;
    // A create with exactly these two values is expected to send neither codec field, while 2 and
    // 7 send both. The dialog itself opens a new channel with quality 6, so these are not its
    // initial values.
    int codec = 4, codecQuality = 5;
    bool maxClientsUnlimited = true;
    int maxClients = 0;
    // The two flags work together. Inherited with unlimited off sends inherited=1 and unlimited=0
    // but no number; both off sends unlimited=0 and maxFamilyClients, and leaves the inherited
    // flag out.
    bool maxFamilyInherited = true, maxFamilyUnlimited = true;
    int maxFamilyClients = 0;
    int neededTalkPower = 0;
    QString phoneticName;
    // Keyed by permission name. The view has to turn each name into an id through the permissions
    // manager before it can send the value.
    QHash<QString, int> permissions;
    bool unencrypted = false;
    // Equal to the default that init() gives the server, which is why a plain temporary channel
    // must not send channel_delete_delay. A differing value such as 120 is sent.
    int deleteDelay = kServerDeleteDelay;

    // What an edit dialog opened with, unchanged.
    static DialogFields from(const SvChannelDialogValues& v)
    {
        // Order, encryption, delete delay and permissions are not taken from the opening values
        // and keep this struct's defaults. A test that needs an edit without any difference has to
        // fill in order and encryption itself, as unchangedEditStillAppliesPermissions() does. The
        // password counts as unchanged.
        DialogFields f;
        f.channelID = v.channelID;
        f.name = v.name;
        f.topic = v.topic;
        f.description = v.description;
        f.permanent = v.permanent;
        f.semiPermanent = v.semiPermanent;
        f.isDefault = v.isDefault;
        f.codec = v.codec;
        f.codecQuality = v.codecQuality;
        f.maxClientsUnlimited = v.maxClientsUnlimited;
        f.maxClients = v.maxClients;
        f.maxFamilyInherited = v.maxFamilyClientsInherited;
        f.maxFamilyUnlimited = v.maxFamilyClientsUnlimited;
        f.maxFamilyClients = v.maxFamilyClients;
        f.neededTalkPower = v.neededTalkPower;
        f.phoneticName = v.phoneticName;
        return f;
    }
    void emitFrom(SvChannelDialog* dialog) const
    {
        // Emitting the dialog's signal from outside takes the place of a user confirming it. The
        // arguments are matched by position and many neighbours are both bool or both int, so a
        // swapped pair would still compile and only show up as wrong fields at the server.
        emit dialog->createOrEditChannelDataEntered(channelID, name, topic, description, passwordChanged, password,
                                                    permanent, semiPermanent, isDefault, order, orderByServer, codec,
                                                    codecQuality, maxClientsUnlimited, maxClients, maxFamilyInherited,
                                                    maxFamilyUnlimited, maxFamilyClients, neededTalkPower,
                                                    phoneticName, permissions, unencrypted, deleteDelay);
    }
};

// The 19 initial values in the dialog constructor's order, as one list.
QVariantList valueList(const SvChannelDialogValues& v)
{
    // The lists are compared by position, so this order has to match the rows of
    // newChannelDialog_data(). The id is wrapped as qulonglong on both sides to give the variants
    // the same type. The tree item is not part of the list; newChannelDialog() compares it
    // separately.
    return {QVariant::fromValue<qulonglong>(v.channelID), v.editMode, v.name, v.topic, v.description, v.permanent,
            v.semiPermanent, v.isDefault, v.passwordSet, v.codec, v.codecQuality, v.maxClientsUnlimited,
            v.maxClients, v.maxFamilyClientsInherited, v.maxFamilyClientsUnlimited, v.maxFamilyClients,
            v.neededTalkPower, v.phoneticName};
}

// Questions answered from the table; `before` runs first, so a test can let
// the server change the tree while a question is open.
class HookedPrompts : public PromptTable {
public:
    // May stay empty. Once set it runs for every further question of the test, until init() makes
    // a new object for the next one.
    std::function<void(const SvPromptRequest&)> before;
    SvPromptAnswer ask(QWidget* parent, const SvPromptRequest& request) override
    {
        // The hook may run the event loop. The caller in the view is then still waiting inside
        // ask(), which is how a channel can vanish between the question and its answer.
        if (before) before(request);
        return PromptTable::ask(parent, request);
    }
};

// A permission editor that knows a few permission ids by name.
class NamedPermissionsManager : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // Returns false for an unknown name and leaves *id alone, so the caller decides what is sent
    // then. permissionsFollowTheCreation() expects an id of 0 in that case.
    bool permissionIDByName(const QString& name, unsigned int* id) const override
    {
        // These ids have to agree with the ones the permission tests expect: a join power of 50
        // must arrive as the pair 0x1001, 50.
        static const QHash<QString, unsigned int> known{{QStringLiteral("i_channel_needed_join_power"), 0x1001},
                                                        {QStringLiteral("i_channel_needed_modify_power"), 0x1002}};
        auto it = known.constFind(name);
        if (it == known.constEnd()) return false;
        *id = *it;
        return true;
    }
};
class NamedPermissions : public SvPermissions {
public:
    // The server connection's id is ignored, so any connection gets a manager that knows the same
    // names. The parent is handed on to the new manager.
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new NamedPermissionsManager(parent); }
};

// "key=value" of every parameter of the command's first record.
QStringList paramsOf(const ServerCommand& c)
{
    // A parameter without a value comes out as "key=", just like one with an empty value, so an
    // expected "channel_password=" matches both forms.
    QStringList out;
    // The command must have at least one record. Further records are ignored here;
    // permissionPairs() is the helper that reads them all.
    for (const auto& p : c.records.front())
        out.append(QString::fromStdString(p.key) + QLatin1Char('=') + QString::fromStdString(p.value.value_or("")));
    return out;
}

// Collects one (permission id, value) pair per record. A set is used because the permissions start
// out in a QHash, whose order is not fixed, so the records may arrive in any order. Identical
// pairs would collapse into one.
std::set<std::pair<unsigned, int>> permissionPairs(const ServerCommand& c)
{
    std::set<std::pair<unsigned, int>> out;
    // A record without permid or permvalue counts as 0. An unknown permission sent as id 0 and a
    // record lacking the id therefore look the same in the result.
    for (size_t r = 0; r < c.records.size(); ++r)
        out.insert({static_cast<unsigned>(std::stoul(c.get("permid", r).value_or("0"))),
                    std::stoi(c.get("permvalue", r).value_or("0"))});
    return out;
}

// Passwords are compared in the form they have in a command, not as typed: for "pw1" the expected
// parameter is "channel_password=" followed by what passwordWire() makes of it.
QString wire(const char* plain) { return QString::fromStdString(LiveModel::passwordWire(plain)); }

// The kind of channel a deletion row aims at. deletion() turns it into a real id: a freshly made
// channel, kParent once the friend has left it, kOther, or kDefault.
enum class Target { Empty, WithSubChannel, WithClient, Default };

}  // namespace

// The declarations let these types be used as test data columns with addColumn and QFETCH. The
// macro has to stand outside any namespace, so it comes after the anonymous one is closed.
Q_DECLARE_METATYPE(DialogFields)
Q_DECLARE_METATYPE(Target)

class ChannelEditTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveView> m_live;
    // The doubles are shared with ServerViewSeams. The test keeps its own pointers to set answers
    // beforehand and to read the recordings afterwards.
    std::shared_ptr<HookedPrompts> m_prompts;
    std::shared_ptr<RecordingChannelDialogs> m_dialogs;
    std::shared_ptr<RecordingFilePeeks> m_peeks;
    // Watches the tree model during the whole test, so a badly announced insert, move or removal
    // fails whichever test caused it.
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Usable only between init() and cleanup(), as it reads through m_live.
    ServerView* view() const { return m_live->view; }
    TreeModel* model() const { return m_live->view->treeModel(); }
    // Tells whether the view's tree shows the channel. The server may already have created or
    // deleted it while the tree still lags behind.
    bool hasChannel(uint64 id) const { return model()->getChannelItem(id) != nullptr; }

    // The newest channel on the server and in the tree, after a create.
    uint64 waitNewChannel(const QString& name)
    {
        // Stays 0 when the wait runs out, which callers check for. The result of qWaitFor is
        // dropped because the id says the same.
        uint64 found = 0;
        (void)QTest::qWaitFor(
            [&] {
                // A channel counts only once it is both in the server's list and in the tree,
                // since callers go on to use its tree item. The loop does not stop at a match, so
                // of several channels with the same name the last one listed wins.
                for (const ChannelSpec& c : m_live->server->channels())
                    if (QString::fromStdString(c.name) == name && hasChannel(c.cid)) found = c.cid;
                return found != 0;
            },
            kWaitMs);
        return found;
    }
    // A channel made by the server itself, seen by the view.
    uint64 serverCreates(const std::string& params, const QString& name)
    {
        // The parameters are written in command syntax and must contain the same channel name as
        // the second argument. With differing names the wait would run out and 0 would come back,
        // as it does when the server rejects the command.
        if (!m_live->server->scriptAs(0, "channelcreate " + params)) return 0;
        return waitNewChannel(name);
    }
    // Everything the view sent so far has reached the server: a request
    // without effect goes last and is waited for.
    void drain()
    {
        // Counts the earlier requests first, so that the wait is for the new one and not satisfied
        // by an old one. Tests call this before checking that something was not sent, as an absent
        // command cannot be waited for. A failed check in here leaves only this helper; the
        // calling test runs on but is marked as failed.
        const int before = m_live->commands("servergrouplist").size();
        QCOMPARE(vmxclient_requestServerGroupList(m_live->handler(), nullptr), 0u);
        QVERIFY(m_live->waitCommand("servergrouplist", before + 1).has_value());
    }
    void select(uint64 channelID)
    {
        // The sub-channel request takes its parent from the current item, so this has to come
        // before it. The channel must already be in the tree.
        view()->treeView()->setCurrentIndex(model()->indexOf(model()->getChannelItem(channelID)));
    }
    // The edit dialog of a channel whose description is known.
    SvChannelDialog* openEditDialog(uint64 channelID)
    {
        TreeItem* item = model()->getChannelItem(channelID);
        if (item == nullptr) return nullptr;
        // State 0 makes the view open the dialog at once. With state 2 it asks the server for the
        // description first, which editWaitsForTheDescription() covers.
        item->setDescriptionState(0);
        const int before = m_dialogs->opened.size();
        view()->onEditChannelRequest(item);
        // Exactly one new dialog must have been recorded. If the channel's dialog was already
        // open, the request only raises it, the count stays the same and the caller gets a null
        // pointer.
        if (m_dialogs->opened.size() != before + 1) return nullptr;
        return m_dialogs->opened.last().dialog;
    }

private slots:
    // Runs before every test function and every data row, so each starts with its own server, an
    // untouched tree and empty recordings. Configuration and doubles are in place before
    // connect(); the model tester comes after it because it needs the connected view's model.
    void init()
    {
        m_live = std::make_unique<LiveView>();
        m_prompts = std::make_shared<HookedPrompts>();
        m_dialogs = std::make_shared<RecordingChannelDialogs>();
        m_peeks = std::make_shared<RecordingFilePeeks>();
        // This is a reference to the seams currently in force, so the assignments below take
        // effect for the view without being handed over.
        ServerViewSeams& s = ServerViewSeams::current();
        s.prompts = m_prompts;
        s.adminDialogs = m_dialogs;
        s.fileBrowser = m_peeks;
        s.permissions = std::make_shared<NamedPermissions>();
        // "Other" needs a password to join.
        m_live->config.channels[3].password = "secret";
        // Has to match the default of DialogFields::deleteDelay. If the two differed, a plain
        // create would carry a delete delay and the first row of channelCreate() would fail.
        m_live->config.extraServerProperties.push_back(
            {"virtualserver_default_temp_channel_delete_delay", std::to_string(kServerDeleteDelay)});
        QVERIFY(m_live->connect());
        m_tester = std::make_unique<QAbstractItemModelTester>(model(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // The tester refers to the model and goes first. The dialogs are closed next, while the
        // view they were opened for still exists, and only then is the connection with its view
        // torn down.
        m_tester.reset();
        m_dialogs->closeAll();
        m_live.reset();
        m_prompts.reset();
    }

    // ---- the channel dialog's initial values

    void newChannelDialog_data()
    {
        // A selected id of 0 leaves the selection alone, "dialogs" is the number expected to be
        // open at the end, and an empty value list skips the comparison of initial values.
        QTest::addColumn<QString>("request");
        QTest::addColumn<uint64>("selected");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QVariantList>("values");
        // channel id, edit mode, name, topic, description, permanent,
        // semi-permanent, default, password set, codec, quality, unlimited,
        // max, family inherited, family unlimited, family max, talk power,
        // phonetic name
        const QVariant none = QVariant::fromValue<qulonglong>(0);
        QTest::newRow("channel") << "channel" << uint64(0) << 1
                                 << QVariantList{none, false, "", "", "", false, false, false, false, 4, 6, true, 0,
                                                 true, false, 0, 0, ""};
        // In a dialog for a new channel the id is that of the parent, here kParent, while edit
        // mode stays false.
        QTest::newRow("sub-channel") << "sub" << kParent << 1
                                     << QVariantList{QVariant::fromValue<qulonglong>(kParent), false, "", "", "",
                                                     false, false, false, false, 4, 6, true, 0, true, false, 0, 0, ""};
        // A spacer starts as a permanent channel with a client limit of 0 instead of unlimited, a
        // ready-made name, and a phonetic name of its own.
        QTest::newRow("spacer") << "spacer" << uint64(0) << 1
                                << QVariantList{none, false, "[spacer0]", "", "", true, false, false, false, 0, 0,
                                                false, 0, false, false, 0, 0, "spacer"};
        // The second request finds the dialog of the first still open, so the count must stay at
        // 1. The values are not compared again.
        QTest::newRow("sub-channel twice raises the open one") << "sub twice" << kChild << 1 << QVariantList{};
        // Without a selected channel there is no parent to create below, so no dialog may open.
        QTest::newRow("sub-channel on nothing") << "sub" << uint64(0) << 0 << QVariantList{};
    }
    void newChannelDialog()
    {
        QFETCH(QString, request);
        QFETCH(uint64, selected);
        QFETCH(int, dialogs);
        QFETCH(QVariantList, values);
        if (selected != 0) select(selected);
        if (request == "channel") view()->onCreateChannelRequest();
        if (request == "spacer") view()->onCreateSpacer();
        // The prefix also matches "sub twice", which therefore sends its first request here and
        // its second on the next line.
        if (request.startsWith("sub")) view()->onCreateSubChannelRequest();
        if (request == "sub twice") view()->onCreateSubChannelRequest();
        QCOMPARE(m_dialogs->opened.size(), dialogs);
        // Nothing was opened, so there is no first entry to look at.
        if (dialogs == 0) return;
        const RecordingChannelDialogs::Opened& o = m_dialogs->opened.first();
        QCOMPARE(o.scHandlerID, m_live->handler());
        QVERIFY(o.dialog->isVisible());
        // The dialog's item is the parent of the new channel: the selected channel, or the
        // server's own item for a top-level one.
        if (selected != 0)
            QCOMPARE(o.values.item, model()->getChannelItem(selected));
        else
            QCOMPARE(o.values.item, view()->getServerItem());
        if (!values.isEmpty()) QCOMPARE(valueList(o.values), values);
    }

    void subChannelOnClientDoesNothing()
    {
        // The current item is a client here. A client cannot be a parent, and the view must not
        // fall back to the channel around it.
        view()->treeView()->setCurrentIndex(model()->indexOf(model()->getClientItem(kFriend)));
        view()->onCreateSubChannelRequest();
        QCOMPARE(m_dialogs->opened.size(), 0);
    }

    // ---- create

    void channelCreate_data()
    {
        // "expected" holds complete key=value parameters that must be present, "absent" holds bare
        // keys that must not occur with any value. Parameters named in neither list are not
        // checked.
        QTest::addColumn<DialogFields>("fields");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // Only the name differs from the defaults, so nearly everything must be left to the
        // server. The encryption flag is the exception and goes out even as 0.
        DialogFields plain;
        plain.name = "Plain";
        QTest::newRow("temporary with the defaults")
            << plain << QStringList{"channel_name=Plain", "channel_codec_is_unencrypted=0"}
            << QStringList{"channel_codec",         "channel_codec_quality",        "channel_delete_delay",
                           "channel_order",         "channel_maxclients",           "channel_flag_permanent",
                           "channel_password",      "channel_topic",                "channel_needed_talk_power",
                           "channel_name_phonetic", "channel_flag_maxclients_unlimited", "channel_maxfamilyclients"};

        // Being the default channel overrides the other choices. Although semi-permanent and
        // limits of 5 and 9 are set, the channel must be sent as permanent, without semi-permanent
        // and without any limit.
        DialogFields def;
        def.name = "Home";
        def.isDefault = true;
        def.semiPermanent = true;
        def.maxClientsUnlimited = false;
        def.maxClients = 5;
        def.maxFamilyInherited = false;
        def.maxFamilyUnlimited = false;
        def.maxFamilyClients = 9;
        QTest::newRow("default channel rule")
            << def << QStringList{"channel_name=Home", "channel_flag_default=1", "channel_flag_permanent=1"}
            << QStringList{"channel_flag_semi_permanent", "channel_maxclients", "channel_flag_maxclients_unlimited",
                           "channel_flag_maxfamilyclients_unlimited", "channel_maxfamilyclients",
                           "channel_delete_delay"};

        // Sets the texts, codec, limits, talk power, encryption and delete delay to values other
        // than the defaults, so that each must show up in the command. The channel stays
        // temporary, otherwise the delay of 120 would be dropped.
        DialogFields limits;
        limits.name = "Limits";
        limits.topic = "a topic";
        limits.description = "some [b]text[/b]";
        limits.codec = 2;
        limits.codecQuality = 7;
        limits.maxClientsUnlimited = false;
        limits.maxClients = 10;
        limits.maxFamilyInherited = false;
        limits.maxFamilyUnlimited = false;
        limits.maxFamilyClients = 20;
        limits.neededTalkPower = 15;
        limits.phoneticName = "lim";
        limits.unencrypted = true;
        limits.deleteDelay = 120;
        QTest::newRow("codec, limits and texts")
            << limits
            << QStringList{"channel_name=Limits", "channel_topic=a topic", "channel_description=some [b]text[/b]",
                           "channel_codec=2", "channel_codec_quality=7", "channel_flag_maxclients_unlimited=0",
                           "channel_maxclients=10", "channel_flag_maxfamilyclients_unlimited=0",
                           "channel_maxfamilyclients=20", "channel_needed_talk_power=15", "channel_name_phonetic=lim",
                           "channel_codec_is_unencrypted=1", "channel_delete_delay=120"}
            << QStringList{"channel_flag_maxfamilyclients_inherited"};

        // A delete delay applies to temporary channels, so the 300 given here must not be sent for
        // a semi-permanent one. With the family limit inherited but not unlimited, both flags go
        // out and the number does not.
        DialogFields semi;
        semi.name = "Ordered";
        semi.semiPermanent = true;
        semi.order = kOther;
        semi.orderByServer = false;
        semi.deleteDelay = 300;
        semi.maxFamilyUnlimited = false;
        QTest::newRow("semi-permanent below another")
            << semi
            << QStringList{"channel_flag_semi_permanent=1", QStringLiteral("channel_order=%1").arg(kOther),
                           "channel_flag_maxfamilyclients_inherited=1", "channel_flag_maxfamilyclients_unlimited=0"}
            << QStringList{"channel_delete_delay", "channel_maxfamilyclients", "channel_flag_permanent"};

        // The id is the parent to create below and must come back as cpid. The password has to
        // reach both the server and, after the creation, the local password store.
        DialogFields sub;
        sub.channelID = kOther;
        sub.name = "Below Other";
        sub.passwordChanged = true;
        sub.password = "pw1";
        QTest::newRow("sub-channel with a password")
            << sub << QStringList{QStringLiteral("cpid=%1").arg(kOther), "channel_password=" + wire("pw1")}
            << QStringList{};
    }
    void channelCreate()
    {
        QFETCH(DialogFields, fields);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        if (fields.channelID != 0) select(fields.channelID);
        if (fields.channelID != 0)
            view()->onCreateSubChannelRequest();
        else
            view()->onCreateChannelRequest();
        QCOMPARE(m_dialogs->opened.size(), 1);
        // The command is sent in response to this signal; the dialog double itself sends nothing.
        fields.emitFrom(m_dialogs->opened.first().dialog);
        const auto create = m_live->waitCommand("channelcreate");
        QVERIFY(create.has_value());
        const QStringList params = paramsOf(*create);
        for (const QString& e : expected) QVERIFY2(params.contains(e), qPrintable(e + " in " + params.join(' ')));
        for (const QString& a : absent) {
            // The '=' keeps the match to whole keys: an absent "channel_codec" must not trip over
            // "channel_codec_quality=7".
            for (const QString& p : params)
                QVERIFY2(!p.startsWith(a + '='), qPrintable(p));
        }
        // The new id is not known when the command goes out. It is needed below to look up the
        // password, which can be stored only after the server has announced the channel.
        const uint64 id = waitNewChannel(fields.name);
        QVERIFY(id != 0);
        // The typed password follows the new channel into the password store.
        if (fields.passwordChanged)
            QTRY_COMPARE_WITH_TIMEOUT(ChannelPasswordCache::forServer(m_live->handler())->password(id), fields.password,
                                      kWaitMs);
        // Gives a wrongly sent permission command the chance to arrive before the count is taken.
        // No row here sets permissions, so there must be none.
        drain();
        QCOMPARE(m_live->commands("channeladdperm").size(), 0);
    }

    void permissionsFollowTheCreation()
    {
        view()->onCreateChannelRequest();
        DialogFields f;
        f.name = "Guarded";
        // One name the manager knows and one it does not. Both must be sent, the unknown one must
        // not be dropped silently.
        f.permissions = {{"i_channel_needed_join_power", 50}, {"b_no_such_permission", 7}};
        f.emitFrom(m_dialogs->opened.first().dialog);
        const uint64 id = waitNewChannel("Guarded");
        QVERIFY(id != 0);
        const auto add = m_live->waitCommand("channeladdperm");
        QVERIFY(add.has_value());
        QCOMPARE(add->get("cid"), std::optional<std::string>(std::to_string(id)));
        // An unknown name goes out as id 0.
        QCOMPARE(permissionPairs(*add), (std::set<std::pair<unsigned, int>>{{0x1001, 50}, {0, 7}}));
        // Sent after the server announced the channel, and only once.
        const std::vector<ServerCommand> all = m_live->server->commands(0);
        // Finds both commands in the server's log to compare their order. Permissions need the id
        // of the new channel, so they cannot be sent along with the creation.
        int createAt = -1, addAt = -1;
        for (int i = 0; i < int(all.size()); ++i) {
            if (all[i].name == "channelcreate") createAt = i;
            if (all[i].name == "channeladdperm") addAt = i;
        }
        QVERIFY(createAt >= 0 && addAt > createAt);
        // A second creation without permissions shows that the first set was used up. If it were
        // still pending, it would be sent for this channel too and the count would be 2.
        view()->onCreateChannelRequest();
        DialogFields g;
        g.name = "Unguarded";
        g.emitFrom(m_dialogs->opened.last().dialog);
        QVERIFY(waitNewChannel("Unguarded") != 0);
        drain();
        QCOMPARE(m_live->commands("channeladdperm").size(), 1);
    }

    // A create the server refuses leaves its password and permissions
    // behind; neither reaches someone else's channel nor the next own one.
    void refusedCreateLeavesNothingBehind()
    {
        // Affects just the next channelcreate; the later ones in this test succeed.
        m_live->server->failNext("channelcreate", 0x0301, "channel name is already in use");
        view()->onCreateChannelRequest();
        DialogFields f;
        f.name = "Refused";
        f.passwordChanged = true;
        f.password = "pw2";
        f.permissions = {{"i_channel_needed_join_power", 1}};
        f.emitFrom(m_dialogs->opened.first().dialog);
        QVERIFY(m_live->waitCommand("channelcreate").has_value());
        drain();
        // This channel was not created by the view. A view that gave its pending password and
        // permissions to whichever channel appears next would apply them here.
        const uint64 theirs = serverCreates("channel_name=Theirs channel_flag_permanent=1", "Theirs");
        QVERIFY(theirs != 0);
        // The next creation of its own sets neither password nor permissions, so anything found on
        // it would be left over from the refused one.
        view()->onCreateChannelRequest();
        DialogFields g;
        g.name = "Second";
        g.emitFrom(m_dialogs->opened.last().dialog);
        const uint64 second = waitNewChannel("Second");
        QVERIFY(second != 0);
        drain();
        QCOMPARE(m_live->commands("channeladdperm").size(), 0);
        QVERIFY(!ChannelPasswordCache::forServer(m_live->handler())->contains(theirs));
        QVERIFY(!ChannelPasswordCache::forServer(m_live->handler())->contains(second));
    }

    // ---- edit

    void editDialogValues()
    {
        // The expected values are those of the fixture's channel, except for the password, which
        // init() adds.
        SvChannelDialog* dialog = openEditDialog(kOther);
        QVERIFY(dialog != nullptr);
        // Refers to an entry in the list of opened dialogs. Opening another dialog appends to that
        // list and may move its entries, so every use of v comes before the next openEditDialog().
        const SvChannelDialogValues& v = m_dialogs->opened.first().values;
        QCOMPARE(v.channelID, kOther);
        QVERIFY(v.editMode);
        QCOMPARE(v.name, QStringLiteral("Other"));
        QCOMPARE(v.item, model()->getChannelItem(kOther));
        QCOMPARE(v.codec, 4);
        QCOMPARE(v.codecQuality, 6);
        QVERIFY(v.permanent);
        QVERIFY(!v.isDefault);
        QVERIFY(v.passwordSet);
        // A different channel gets a dialog of its own, even though the one for kOther is still
        // open.
        QVERIFY(openEditDialog(kDefault) != nullptr);
        QVERIFY(!m_dialogs->opened.last().values.passwordSet);
        QVERIFY(m_dialogs->opened.last().values.isDefault);
        // A second edit raises the open dialog.
        view()->onEditChannelRequest(model()->getChannelItem(kOther));
        // Called directly and not through openEditDialog(), which would report a null pointer when
        // no new dialog appears.
        QCOMPARE(m_dialogs->opened.size(), 2);
    }

    void editWaitsForTheDescription()
    {
        TreeItem* item = model()->getChannelItem(kOther);
        // Marks the description as not yet known. The edit must then request it and hold the
        // dialog back, since the dialog is opened with the description as one of its values.
        item->setDescriptionState(2);
        view()->onEditChannelRequest(item);
        QVERIFY(m_live->waitCommand("channelgetdescription").has_value());
        QCOMPARE(m_dialogs->opened.size(), 0);
    }

    void channelEdit_data()
    {
        // "change" names the branch in channelEdit() that alters the opening values, so a new row
        // needs a branch there as well.
        QTest::addColumn<uint64>("channel");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // kOther has a password, but the user did not touch it, so the edit must not mention it.
        QTest::newRow("rename and limit") << kOther << "limit"
                                          << QStringList{"channel_name=Renamed", "channel_flag_maxclients_unlimited=0",
                                                         "channel_maxclients=7"}
                                          << QStringList{"channel_password"};
        QTest::newRow("new password") << kOther << "password"
                                      << QStringList{"channel_password=" + wire("pw3")} << QStringList{};
        // kOther starts with a password. Making it the default channel must clear it with an empty
        // value, although the dialog did not report a password change.
        QTest::newRow("a default channel loses its password")
            << kOther << "default"
            << QStringList{"channel_flag_default=1", "channel_password=", "channel_topic=welcome"} << QStringList{};
        QTest::newRow("family limit of its own")
            << kOther << "family"
            << QStringList{"channel_flag_maxfamilyclients_unlimited=0", "channel_maxfamilyclients=12"}
            << QStringList{};
        // The sibling's id is known only once the test has created it, so the row holds a
        // placeholder that channelEdit() replaces.
        QTest::newRow("order below another")
            << kChild << "order" << QStringList{"channel_order=%sibling"} << QStringList{};
    }
    void channelEdit()
    {
        QFETCH(uint64, channel);
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        uint64 sibling = 0;
        if (change == "order") {
            // The child sits alone below its parent; a sibling after it to
            // sort the child below.
            sibling = serverCreates(QStringLiteral("channel_name=Sibling cpid=%1 channel_flag_permanent=1 channel_order=%2")
                                        .arg(kParent)
                                        .arg(kChild)
                                        .toStdString(),
                                    "Sibling");
            QVERIFY(sibling != 0);
            // With a sibling of id 12, for example, "channel_order=%sibling" becomes
            // "channel_order=12".
            expected.replaceInStrings("%sibling", QString::number(sibling));
        }
        SvChannelDialog* dialog = openEditDialog(channel);
        QVERIFY(dialog != nullptr);
        // Starting from what the dialog was opened with keeps the difference small: the branches
        // below change just the fields their row is about.
        DialogFields f = DialogFields::from(m_dialogs->opened.first().values);
        if (change == "limit") {
            f.name = "Renamed";
            f.maxClientsUnlimited = false;
            f.maxClients = 7;
        } else if (change == "password") {
            f.passwordChanged = true;
            f.password = "pw3";
        } else if (change == "default") {
            // The dialog leaves the password alone.
            f.isDefault = true;
            f.topic = "welcome";
        } else if (change == "family") {
            f.maxFamilyInherited = false;
            f.maxFamilyUnlimited = false;
            f.maxFamilyClients = 12;
        } else if (change == "order") {
            // orderByServer keeps its default of true here; an edit is expected to send the new
            // order all the same.
            f.order = sibling;
        }
        f.emitFrom(dialog);
        const auto edit = m_live->waitCommand("channeledit");
        QVERIFY(edit.has_value());
        QCOMPARE(edit->get("cid"), std::optional<std::string>(std::to_string(channel)));
        const QStringList params = paramsOf(*edit);
        for (const QString& e : expected) QVERIFY2(params.contains(e), qPrintable(e + " in " + params.join(' ')));
        for (const QString& a : absent)
            for (const QString& p : params) QVERIFY2(!p.startsWith(a + '='), qPrintable(p));
    }

    void unchangedEditStillAppliesPermissions_data()
    {
        // The error the server gives to the permission command, with 0 for success. Both outcomes
        // must be passed on to the dialog.
        QTest::addColumn<uint>("error");
        QTest::newRow("applied") << 0u;
        QTest::newRow("refused") << 0x0A02u;
    }
    void unchangedEditStillAppliesPermissions()
    {
        QFETCH(uint, error);
        if (error != 0) m_live->server->failNext("channeladdperm", error, "invalid permission ID");
        SvChannelDialog* dialog = openEditDialog(kOther);
        QVERIFY(dialog != nullptr);
        DialogFields f = DialogFields::from(m_dialogs->opened.first().values);
        // The two values the dialog is not opened with, as the channel has them.
        int unencrypted = 0;
        // The real encryption flag and order are read from the library and put back into the
        // signal. Left at their defaults they could differ from the channel and count as a change,
        // which would send the channeledit this test rules out.
        QCOMPARE(vmxclient_getChannelVariableAsInt(m_live->handler(), kOther, channel_codec_is_unencrypted, &unencrypted),
                 0u);
        QCOMPARE(vmxclient_getChannelVariableAsUInt64(m_live->handler(), kOther, channel_order, &f.order), 0u);
        f.unencrypted = unencrypted != 0;
        f.permissions = {{"i_channel_needed_modify_power", 75}};
        f.emitFrom(dialog);
        const auto add = m_live->waitCommand("channeladdperm");
        QVERIFY(add.has_value());
        QCOMPARE(permissionPairs(*add), (std::set<std::pair<unsigned, int>>{{0x1002, 75}}));
        // The open dialog hears how it ended, success included.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->applied.size(), 1, kWaitMs);
        // The result must go to the dialog that asked for the change, with the server's error
        // unaltered.
        QCOMPARE(m_dialogs->applied.first().dialog, static_cast<QWidget*>(dialog));
        QCOMPARE(m_dialogs->applied.first().error, error);
        // Without any changed channel field there is nothing to edit, and the permissions must not
        // depend on an edit being sent.
        QCOMPARE(m_live->commands("channeledit").size(), 0);
    }

    void temporaryQuestion_data()
    {
        // The button is an index: 0 for yes, 1 for no, and -1 for closing the question without a
        // choice, which must count as no.
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("serverDeletesMeanwhile");
        QTest::addColumn<bool>("sent");
        QTest::newRow("yes") << 0 << false << true;
        QTest::newRow("no") << 1 << false << false;
        QTest::newRow("closed") << -1 << false << false;
        QTest::newRow("yes after the channel is gone") << 0 << true << false;
    }
    void temporaryQuestion()
    {
        QFETCH(int, button);
        QFETCH(bool, serverDeletesMeanwhile);
        QFETCH(bool, sent);
        SvChannelDialog* dialog = openEditDialog(kChild);
        QVERIFY(dialog != nullptr);
        DialogFields f = DialogFields::from(m_dialogs->opened.first().values);
        // An empty permanent channel made temporary with a delete delay of 0 would vanish at once,
        // so the view has to ask before sending the edit.
        f.permanent = false;
        f.deleteDelay = 0;
        // Has to be set before the signal is emitted, as the question is asked and answered while
        // the signal is being handled.
        m_prompts->answer("channelToTemporary", button);
        if (serverDeletesMeanwhile) {
            // Runs while the question is open. It has the server delete the channel and waits
            // until the tree has lost it, so the yes that follows refers to an item that no longer
            // exists.
            m_prompts->before = [this](const SvPromptRequest&) {
                m_live->server->scriptAs(0, QStringLiteral("channeldelete cid=%1 force=1").arg(kChild).toStdString());
                QVERIFY(QTest::qWaitFor([this] { return !hasChannel(kChild); }, kWaitMs));
            };
        }
        f.emitFrom(dialog);
        // No wait is needed: the question has already been answered when emitFrom() returns.
        QCOMPARE(m_prompts->askedKeys(), QStringList{"channelToTemporary"});
        const SvPromptRequest asked = m_prompts->asked().first().request;
        QCOMPARE(asked.title, QStringLiteral("Question"));
        QCOMPARE(asked.text, QStringLiteral("There are no clients in this channel.\nChanging it to temporary will "
                                            "delete it.\nDo you want to change the channel to temporary?"));
        // In three of the four rows nothing may be sent, which can be checked only after later
        // traffic has reached the server.
        drain();
        QCOMPARE(m_live->commands("channeledit").size(), sent ? 1 : 0);
        if (sent) QCOMPARE(m_live->commands("channeledit").first().get("channel_flag_permanent"),
                           std::optional<std::string>("0"));
    }

    void occupiedChannelBecomesTemporaryWithoutQuestion()
    {
        // kOther has a client in it, so turning it temporary does not delete it on the spot and no
        // question is due. The edit must carry the new delay of 30 as well.
        SvChannelDialog* dialog = openEditDialog(kOther);
        QVERIFY(dialog != nullptr);
        DialogFields f = DialogFields::from(m_dialogs->opened.first().values);
        f.permanent = false;
        f.deleteDelay = 30;
        f.emitFrom(dialog);
        const auto edit = m_live->waitCommand("channeledit");
        QVERIFY(edit.has_value());
        QCOMPARE(edit->get("channel_flag_permanent"), std::optional<std::string>("0"));
        QCOMPARE(edit->get("channel_delete_delay"), std::optional<std::string>("30"));
        QVERIFY(m_prompts->asked().isEmpty());
    }

    // ---- move and order

    void moveAndOrder()
    {
        // The arguments are the channel, its new parent and the channel to sort below. Parent 0
        // stands for the top level, so the child leaves kParent and lands after kOther.
        view()->onMoveChannelRequest(kChild, 0, kOther);
        const auto move = m_live->waitCommand("channelmove");
        QVERIFY(move.has_value());
        QCOMPARE(move->get("cid"), std::optional<std::string>(std::to_string(kChild)));
        QCOMPARE(move->get("cpid"), std::optional<std::string>("0"));
        QCOMPARE(move->get("order"), std::optional<std::string>(std::to_string(kOther)));
        // The tree changes once the server has confirmed the move, so the new parent has to be
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(model()->getChannelItem(kChild)->getParent(), view()->getServerItem(), kWaitMs);

        // Changing just the order goes out as a channeledit and not as a channelmove. Order 0
        // means below no other channel, so kOther must end up in row 0.
        view()->onSetChannelOrder(kOther, 0);
        const auto order = m_live->waitCommand("channeledit");
        QVERIFY(order.has_value());
        QCOMPARE(order->get("cid"), std::optional<std::string>(std::to_string(kOther)));
        QCOMPARE(order->get("channel_order"), std::optional<std::string>("0"));
        QTRY_COMPARE_WITH_TIMEOUT(model()->getChannelItem(kOther)->row(), 0, kWaitMs);
    }

    // ---- delete

    void deletion_data()
    {
        // "files" is what the file peek reports, with -1 for a refused listing; "answer" is the
        // button, with -1 for a closed question. An empty "question" means that no confirmation
        // may appear.
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("force");  // -1: nothing sent
        const QString plain = "Do you really want to delete this channel?";
        const QString clients =
            "There are clients inside this channel.<br>Really delete this channel and kick all clients out of it?";
        const QString subs = "This channel has subchannels.<br>Really delete this channel including all subchannels?";
        const QString hasFiles = "<strong>Note: This channel contains files.</strong><br><br>";
        const QString mayHave = "<strong>Note: This channel could contain files.</strong><br><br>";
        QTest::newRow("empty") << Target::Empty << false << 0 << 0 << plain << 0;
        // When the listing is refused the view cannot know whether there are files, so the note
        // says "could contain" and the deletion remains possible.
        QTest::newRow("empty, listing refused") << Target::Empty << false << -1 << 0 << mayHave + plain << 0;
        QTest::newRow("empty, answered no") << Target::Empty << false << 0 << 1 << plain << -1;
        QTest::newRow("empty, closed") << Target::Empty << false << 2 << -1 << hasFiles + plain << -1;
        // Both warnings are joined, the files first. After a yes the deletion must be forced, as
        // there are still clients inside.
        QTest::newRow("files and clients") << Target::WithClient << false << 3 << 0 << hasFiles + clients << 1;
        // Yes would be refused as not empty and asked again (see below).
        QTest::newRow("sub-channel, answered no") << Target::WithSubChannel << false << 0 << 1 << subs << -1;
        // Shift skips the question and the file peek, but not the look at the channel's content:
        // force is 1 with clients inside and 0 for an empty channel.
        QTest::newRow("shift, clients") << Target::WithClient << true << 0 << 0 << QString() << 1;
        QTest::newRow("shift, empty") << Target::Empty << true << 0 << 0 << QString() << 0;
        // The default channel gets a notice instead of a question and nothing is sent, with shift
        // or without.
        QTest::newRow("default") << Target::Default << false << 0 << 0 << QString() << -1;
        QTest::newRow("default, shift") << Target::Default << true << 0 << 0 << QString() << -1;
    }
    void deletion()
    {
        QFETCH(Target, target);
        QFETCH(bool, shift);
        QFETCH(int, files);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(int, force);
        uint64 channel = kDefault;
        // The channels whose files have to be looked up. Deleting a channel takes its sub-channels
        // along, so for kParent the child is in the list too.
        QList<uint64> peeked;
        if (target == Target::Empty) {
            channel = serverCreates("channel_name=Empty channel_flag_permanent=1", "Empty");
            peeked = {channel};
        } else if (target == Target::WithSubChannel) {
            channel = kParent;
            // The friend leaves, so only the child channel remains inside.
            QVERIFY(m_live->server->scriptAs(kFriend, QStringLiteral("clientmove clid=%1 cid=%2")
                                                          .arg(kFriend)
                                                          .arg(kDefault)
                                                          .toStdString()));
            // The view picks its question by what the tree shows, so it is not enough that the
            // server has moved the friend.
            QVERIFY(QTest::qWaitFor([this] { return !model()->getChannelItem(kParent)->containsClients(); }, kWaitMs));
            peeked = {kParent, kChild};
        } else if (target == Target::WithClient) {
            channel = kOther;
            peeked = {kOther};
        }
        QVERIFY(channel != 0);
        m_peeks->answer = files;
        // Both possible questions get an answer in every row; askedKeys() tells afterwards which
        // of them really came up.
        m_prompts->answer("confirmDeleteChannel", answer);
        m_prompts->answer("deleteDefaultChannel", 0);
        view()->onDeleteChannelRequest(model()->getChannelItem(channel), shift);
        // The question follows the file peek and need not be there when the request returns. Rows
        // without a question skip this wait and rely on the drain alone.
        if (!question.isEmpty()) QVERIFY(QTest::qWaitFor([this] { return !m_prompts->asked().isEmpty(); }, kWaitMs));
        drain();
        if (target == Target::Default) {
            QCOMPARE(m_prompts->askedKeys(), QStringList{"deleteDefaultChannel"});
            QCOMPARE(m_prompts->asked().first().request.text, QStringLiteral("The default channel cannot be deleted."));
            QCOMPARE(m_prompts->asked().first().request.kind, SvPromptRequest::Information);
            QCOMPARE(m_prompts->asked().first().request.modality, Qt::WindowModal);
        } else if (question.isEmpty()) {
            // With shift neither a question nor a file listing may have been started, since the
            // listing only serves the wording of the question.
            QVERIFY(m_prompts->asked().isEmpty());
            QVERIFY(m_peeks->started.isEmpty());
        } else {
            QCOMPARE(m_prompts->askedKeys(), QStringList{"confirmDeleteChannel"});
            const SvPromptRequest asked = m_prompts->asked().first().request;
            QCOMPARE(asked.text, question);
            QCOMPARE(asked.title, QStringLiteral("Confirmation"));
            QCOMPARE(asked.kind, SvPromptRequest::Question);
            // One peek has to cover all affected channels, looking at the root folder of each.
            QCOMPARE(m_peeks->started.size(), 1);
            QCOMPARE(m_peeks->started.first().channelIDs, peeked);
            QCOMPARE(m_peeks->started.first().path, QStringLiteral("/"));
        }
        const QList<ServerCommand> deletes = m_live->commands("channeldelete");
        // A negative force means nothing was sent, so there is no command to inspect further.
        if (force < 0) {
            QCOMPARE(deletes.size(), 0);
            return;
        }
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().get("cid"), std::optional<std::string>(std::to_string(channel)));
        // A force of 0 may be left out.
        QCOMPARE(deletes.first().get("force").value_or("0"), std::to_string(force));
    }

    // A channel with a sub-channel is refused when not forced; the view asks
    // again, now about clients, and deletes with force.
    void notEmptyIsAskedAgainForced()
    {
        // With the friend still inside, the first question would already be about clients and the
        // first deletion would be forced. The refusal this test is about would then not happen.
        QVERIFY(m_live->server->scriptAs(
            kFriend, QStringLiteral("clientmove clid=%1 cid=%2").arg(kFriend).arg(kDefault).toStdString()));
        QVERIFY(QTest::qWaitFor([this] { return !model()->getChannelItem(kParent)->containsClients(); }, kWaitMs));
        m_peeks->answer = 0;
        m_prompts->answer("confirmDeleteChannel", 0);
        // Taken before the deletion, so that the comparison at the end shows whether the refusal
        // added an error line to the server tab.
        const int serverErrors = m_live->linesOf(TextMessageTarget_SERVER, 0, TextMessageType_ServerError).size();
        view()->onDeleteChannelRequest(model()->getChannelItem(kParent));
        // The channel disappears only through the second, forced deletion, so this wait covers the
        // refusal, the second question and its answer.
        QVERIFY(QTest::qWaitFor([this] { return !hasChannel(kParent); }, kWaitMs));
        QVERIFY(!hasChannel(kChild));
        const QList<ServerCommand> deletes = m_live->commands("channeldelete");
        // The first attempt goes out unforced and is refused because of the sub-channel. The
        // second is forced, which also removes kChild.
        QCOMPARE(deletes.size(), 2);
        QCOMPARE(deletes.at(0).get("force").value_or("0"), std::string("0"));
        QCOMPARE(deletes.at(1).get("force"), std::optional<std::string>("1"));
        QCOMPARE(m_prompts->asked().size(), 2);
        QVERIFY(m_prompts->asked().at(0).request.text.startsWith("This channel has subchannels."));
        QVERIFY(m_prompts->asked().at(1).request.text.startsWith("There are clients inside this channel."));
        // The retry goes through the whole request again, including the file peek, and does not
        // reuse the first result.
        QCOMPARE(m_peeks->started.size(), 2);
        // The refusal itself is not reported.
        QCOMPARE(m_live->linesOf(TextMessageTarget_SERVER, 0, TextMessageType_ServerError).size(), serverErrors);
        // The id kept for the retry must be cleared, otherwise it would still point to a deleted
        // channel.
        QCOMPARE(view()->delayedDeleteChannelID(), uint64(0));
    }

    void otherRefusalIsNotRetried()
    {
        const uint64 channel = serverCreates("channel_name=Kept channel_flag_permanent=1", "Kept");
        // Any error other than "not empty" must end the attempt. Shift is used below so that no
        // question gets in the way.
        m_live->server->failNext("channeldelete", 0x0A08, "insufficient client permissions", {}, 0x00A5);
        view()->onDeleteChannelRequest(model()->getChannelItem(channel), true);
        QVERIFY(m_live->waitCommand("channeldelete").has_value());
        drain();
        // A retry is started later from the event loop, so its absence cannot be seen at once. The
        // fixed pause gives a wrong one time to show up.
        QTest::qWait(300);
        QCOMPARE(view()->delayedDeleteChannelID(), uint64(0));
        QVERIFY(m_prompts->asked().isEmpty());
        QCOMPARE(m_live->commands("channeldelete").size(), 1);
        QVERIFY(hasChannel(channel));
    }

    void retryForAChannelGoneMeanwhile()
    {
        // The answer works on this string itself: the view empties it to say that the refusal
        // needs no report. The string therefore has to outlive the answer object.
        QString message = QStringLiteral("channel not empty");
        const QString code = QStringLiteral("1:x");
        const ECBData answer{message, ERROR_channel_not_empty, nullptr, code};
        // Hands the refusal straight to the view, without a server round trip, for an id that has
        // no channel in the tree.
        view()->onDeleteChannelAnswer(answer, 4242);
        QVERIFY(message.isEmpty());
        // The id is remembered at once, but the retry runs later from the event loop. It then
        // finds no such channel, clears the id and must neither peek nor ask.
        QCOMPARE(view()->delayedDeleteChannelID(), uint64(4242));
        QTRY_COMPARE_WITH_TIMEOUT(view()->delayedDeleteChannelID(), uint64(0), kWaitMs);
        QVERIFY(m_peeks->started.isEmpty());
        QVERIFY(m_prompts->asked().isEmpty());
    }

    void secondDeleteWhilePeekRuns()
    {
        const uint64 channel = serverCreates("channel_name=Busy channel_flag_permanent=1", "Busy");
        // Keeps the peek unanswered until finish() is called, so the test can act while it is
        // running.
        m_peeks->answer = RecordingFilePeeks::kHold;
        view()->onDeleteChannelRequest(model()->getChannelItem(channel));
        QVERIFY(view()->isFilePeekRunning());
        // A second request during a running peek must be dropped; otherwise the user would be
        // asked twice about the same channel.
        view()->onDeleteChannelRequest(model()->getChannelItem(channel));
        QCOMPARE(m_peeks->started.size(), 1);
        // Shift+Delete does not wait for the peek.
        view()->onDeleteChannelRequest(model()->getChannelItem(kOther), true);
        const auto forced = m_live->waitCommand("channeldelete");
        QVERIFY(forced.has_value());
        QCOMPARE(forced->get("cid"), std::optional<std::string>(std::to_string(kOther)));
        QCOMPARE(forced->get("force"), std::optional<std::string>("1"));
        // Set before finish(), because the question is asked and answered within that call, as the
        // check right after it shows.
        m_prompts->answer("confirmDeleteChannel", 1);
        QCOMPARE(m_peeks->held.size(), 1);
        m_peeks->held.first()->finish(0);
        QCOMPARE(m_prompts->askedKeys(), QStringList{"confirmDeleteChannel"});
        QVERIFY(!view()->isFilePeekRunning());
        drain();
        // The one deletion is the forced one of kOther. The no given for the busy channel must not
        // have sent another.
        QCOMPARE(m_live->commands("channeldelete").size(), 1);
    }

    // The server deletes the channel while its question is open: the answer
    // acts on the id only, and the refusal is reported like any other.
    void channelGoneWhileQuestionOpen()
    {
        const uint64 channel = serverCreates("channel_name=Doomed channel_flag_permanent=1", "Doomed");
        m_peeks->answer = 0;
        m_prompts->answer("confirmDeleteChannel", 0);
        // The channel is captured by value, and the wait makes sure the tree item is gone before
        // the yes is returned. Code that still used the item after the question would act on a
        // removed one.
        m_prompts->before = [this, channel](const SvPromptRequest&) {
            m_live->server->scriptAs(0, QStringLiteral("channeldelete cid=%1 force=1").arg(channel).toStdString());
            QVERIFY(QTest::qWaitFor([this, channel] { return !hasChannel(channel); }, kWaitMs));
        };
        view()->onDeleteChannelRequest(model()->getChannelItem(channel));
        // The yes is still sent, with the id remembered from before the question. The server, not
        // the view, decides that the channel no longer exists.
        const auto sent = m_live->waitCommand("channeldelete");
        QVERIFY(sent.has_value());
        QCOMPARE(sent->get("cid"), std::optional<std::string>(std::to_string(channel)));
        drain();
        // The refusal is for an unknown channel and not for one that is not empty, so no retry may
        // be pending.
        QCOMPARE(view()->delayedDeleteChannelID(), uint64(0));
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc output
// is included below because the class is declared in this source file and not in a header.
QTEST_MAIN(ChannelEditTest)
#include "tst_serverview_channeledit.moc"
