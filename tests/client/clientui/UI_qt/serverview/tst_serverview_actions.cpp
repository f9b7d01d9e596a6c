// The view's context actions without a server: the fixed set with its
// texts, tips, keys and checkables, the slots the actions reach, the
// disconnected enabled state, and the group sub-menus and the server and
// empty-area menus as the builders fill them.

#include <QAction>
#include <QMenu>
#include <QtTest>

#include "actionsfixture.h"
#include "channelgroupactiondata.h"
#include "serverview.h"
#include "treeitem.h"

using namespace actionstest;

// QTest keeps data columns as meta types, and serverGroupMenu_data() has a column of
// QList<SvGroup>. Declaring the element type is what lets the list be stored and fetched again.
// The macro has to stand at global scope and ahead of that first use.
Q_DECLARE_METATYPE(SvGroup)

namespace {


}  // namespace

// Every test function, and every data row of one, gets its own view: QTest runs init() before it
// and cleanup() after it. Tests may therefore enable actions or cut their connections without
// touching the next row. A test that needs other permissions or groups fills the doubles in
// m_windows first and then calls makeView() again, which throws away the view init() made.
class TestServerViewActions : public QObject {
    Q_OBJECT

private:
    // Made before init() writes to the current seams and released last, after the view and the
    // windows the seams were pointed at.
    std::unique_ptr<RecordingSeams> m_seams;
    // The doubles the view talks to. Tests write their input here (preset, servers, channels) and
    // read back from log which windows were asked for.
    std::unique_ptr<Windows> m_windows;
    // Owned by the fixture through plain delete, in makeView() and cleanup(). It is null whenever
    // no view exists, so deleting it is harmless at any time.
    ServerView* m_view = nullptr;

    // Replaces the view by one that starts with exactly these permissions: the preset is
    // overwritten, not merged, so a call without arguments clears what an earlier call granted.
    // Group lists set on the doubles are left as they are. Action pointers taken from the previous
    // view dangle after this call.
    void makeView(const QHash<QString, int>& permissions = {})
    {
        // The old view goes before the preset changes, so it never meets permissions meant for its
        // successor. On the first call of a test the pointer is null and nothing happens.
        delete m_view;
        m_windows->permissions->preset = permissions;
        // The default ConnectInfo names no server and no test here connects the view, so all of
        // them look at the disconnected state. The preset is already in place while the
        // constructor runs.
        m_view = new ServerView(nullptr, nullptr, ConnectInfo());
    }

private slots:
    // Runs once, ahead of the first init(), so the process-wide part is up before any view is
    // constructed.
    void initTestCase() { liveview::Process::get(); }

    // The order matters: the seams first, then the doubles, then the seams pointed at the doubles,
    // and the view last, since it may reach for any of them from its constructor on.
    void init()
    {
        m_seams = std::make_unique<RecordingSeams>();
        m_windows = std::make_unique<Windows>();
        // A reference, so that the assignments below change the current seams themselves; filling
        // a copy would leave the view without the doubles.
        ServerViewSeams& s = ServerViewSeams::current();
        s.permissions = m_windows->permissions;
        s.adminDialogs = m_windows->admin;
        s.toolWindows = m_windows->tools;
        s.fileTransfer = m_windows->files;
        s.serverTabs = m_windows->tabs;
        // A view without any permission. Tests with other needs build theirs on top of this
        // through the same function.
        makeView();
    }

    // QTest calls this after a failed row too. The teardown runs against the order of init(): the
    // view goes while the windows and seams it may still use exist.
    void cleanup()
    {
        delete m_view;
        // Needed because the next init() goes through makeView(), which deletes whatever this
        // pointer holds; a stale value would be deleted twice.
        m_view = nullptr;
        m_windows.reset();
        m_seams.reset();
    }

    // One row per action: the indexes 0 to 56 once each, plus the two actions with accessors of
    // their own, 59 rows in all. A key of 0 says that the action must not be offered for
    // customizing. Adding an action means a new row here and new totals in actionSetIsComplete().
    void actionSet_data()
    {
        QTest::addColumn<int>("index");  // -1 the server-groups member, -2 the spacer member
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("bold");
        QTest::newRow("1") << 0 << QStringLiteral("&Client Connection Info") << QStringLiteral("Retrieve client connection information") << 0x3070022 << false << false;
        QTest::newRow("2") << 1 << QStringLiteral("&Server Connection Info") << QStringLiteral("Retrieve server connection infomation") << 0x3080023 << false << false;
        QTest::newRow("3") << 2 << QStringLiteral("&Switch to Channel") << QStringLiteral("Switch into the selected channel") << 0 << false << true;
        QTest::newRow("4") << 3 << QStringLiteral("S&ubscribe to Channel") << QStringLiteral("Display the occupants of this channel") << 0x3060024 << false << false;
        QTest::newRow("5") << 4 << QStringLiteral("S&ubscribe to All Channels") << QStringLiteral("Display the occupants of all channels on this server") << 0x3060025 << false << false;
        QTest::newRow("6") << 5 << QStringLiteral("U&nsubscribe from Channel") << QStringLiteral("Discontinue displaying the occupants of this channel") << 0x3060026 << false << false;
        QTest::newRow("7") << 6 << QStringLiteral("U&nsubscribe from All Channels") << QStringLiteral("Discontinue displaying the occupants of all channels on this server") << 0x3060027 << false << false;
        QTest::newRow("8") << 7 << QStringLiteral("S&ubscribe to Channel Family") << QStringLiteral("Display the occupants of this channel and all subchannels") << 0x3060028 << false << false;
        QTest::newRow("9") << 8 << QStringLiteral("U&nsubscribe from Channel Family") << QStringLiteral("Discontinue displaying the occupants of this channel and all subchannels") << 0x3060029 << false << false;
        QTest::newRow("10") << 9 << QStringLiteral("&Create Channel") << QStringLiteral("Create a new channel") << 0x306002A << false << false;
        QTest::newRow("11") << 10 << QStringLiteral("C&reate Sub-Channel") << QStringLiteral("Create a new subchannel") << 0x306002B << false << false;
        QTest::newRow("12") << 11 << QStringLiteral("&Edit Channel") << QStringLiteral("Change the properties of this channel") << 0x3060021 << false << false;
        QTest::newRow("13") << 12 << QStringLiteral("&Delete Channel") << QStringLiteral("Delete the selected channel") << 0x306002C << false << false;
        QTest::newRow("14") << 13 << QStringLiteral("&Open Text Chat") << QStringLiteral("Open a new chat tab for this client") << 0 << false << true;
        QTest::newRow("15") << 14 << QStringLiteral("&Kick Client from Channel") << QStringLiteral("Kick the selected client from this channel") << 0x307002D << false << false;
        QTest::newRow("16") << 15 << QStringLiteral("&Kick Client from Server") << QStringLiteral("Kick the selected client from this server") << 0x307002E << false << false;
        QTest::newRow("17") << 16 << QStringLiteral("&Poke Client") << QStringLiteral("Get the attention of the selected client") << 0x307002F << false << false;
        QTest::newRow("18") << 17 << QStringLiteral("Expand All") << QStringLiteral("Expand all channels") << 0x3090030 << false << false;
        QTest::newRow("19") << 18 << QStringLiteral("Collapse All") << QStringLiteral("Collapse all channels") << 0x3090031 << false << false;
        QTest::newRow("20") << 19 << QStringLiteral("Expand Subchannels") << QStringLiteral("Expand all subchannels") << 0x3090033 << false << false;
        QTest::newRow("21") << 20 << QStringLiteral("Collapse Subchannels") << QStringLiteral("Collapse all subchannels") << 0x3090032 << false << false;
        QTest::newRow("22") << 21 << QStringLiteral("&Change Nickname") << QStringLiteral("Change your nickname on this server") << 0 << false << false;
        QTest::newRow("23") << 22 << QStringLiteral("&Join Channel of Client") << QStringLiteral("Join the channel of this client") << 0 << false << false;
        QTest::newRow("24") << 23 << QStringLiteral("&Move Client to own Channel") << QStringLiteral("Move this client to your own channel") << 0 << false << false;
        QTest::newRow("25") << 24 << QStringLiteral("&Find Client in Channel Tree") << QStringLiteral("Find and select this client in the channel tree") << 0 << false << false;
        QTest::newRow("26") << 25 << QStringLiteral("Open File Browser") << QStringLiteral("Open the File Browser for this channel to share files") << 0x3060034 << false << false;
        QTest::newRow("27") << 26 << QStringLiteral("Setup 3D Sound") << QStringLiteral("Configure 3D sound for this channel") << 0x3060035 << false << false;
        QTest::newRow("28") << 27 << QStringLiteral("Set Avatar") << QStringLiteral("Select and upload your avatar") << 0x307004F << false << false;
        QTest::newRow("29") << 28 << QStringLiteral("Delete Avatar") << QStringLiteral("Delete own avatar") << 0x3070050 << false << false;
        QTest::newRow("30") << 29 << QStringLiteral("Delete Users Avatar") << QStringLiteral("Delete users avatar") << 0x3070051 << false << false;
        QTest::newRow("31") << 30 << QStringLiteral("Mute Client") << QStringLiteral("Mute this client") << 0x3070036 << false << false;
        QTest::newRow("32") << 31 << QStringLiteral("Unmute Client") << QStringLiteral("Unmute this client") << 0x3070037 << false << false;
        QTest::newRow("33") << 32 << QStringLiteral("Permissions Overview") << QStringLiteral("Display permissions overview") << 0x3070038 << false << false;
        QTest::newRow("34") << 33 << QStringLiteral("Add as Friend") << QStringLiteral("Add this client to the Contact Manager as Friend") << 0x3070049 << false << false;
        QTest::newRow("35") << 34 << QStringLiteral("Add as Blocked") << QStringLiteral("Add this client to the Contact Manager as Blocked") << 0x307004A << false << false;
        QTest::newRow("36") << 35 << QStringLiteral("Remove from Contacts") << QStringLiteral("Remove this client from the Contacts List") << 0x307004B << false << false;
        QTest::newRow("37") << 36 << QStringLiteral("Edit in Contacts") << QStringLiteral("Open the Contact Manager and edit this client") << 0 << false << false;
        QTest::newRow("38") << 37 << QStringLiteral("Request Talk Power") << QStringLiteral("Request talk power") << 0x3070039 << false << false;
        QTest::newRow("39") << 38 << QStringLiteral("Cancel Talk Power Request") << QStringLiteral("Cancel talk power request") << 0x307003A << false << false;
        QTest::newRow("40") << 39 << QStringLiteral("Client Permissions") << QStringLiteral("Modify client permissions") << 0 << false << false;
        QTest::newRow("41") << 40 << QStringLiteral("Channel Permissions") << QStringLiteral("Modify channel permissions") << 0 << false << false;
        QTest::newRow("42") << 41 << QStringLiteral("Channel Client Permissions") << QStringLiteral("Modify channel client permissions") << 0 << false << false;
        QTest::newRow("43") << 42 << QStringLiteral("Make a Complaint") << QStringLiteral("Make a complaint about this client to the server admin") << 0x307003B << false << false;
        QTest::newRow("44") << 43 << QStringLiteral("&Ban Client") << QStringLiteral("Ban the selected client") << 0x307003C << false << false;
        QTest::newRow("45") << 44 << QStringLiteral("&Change Description") << QStringLiteral("Edit this clients description") << 0x307003D << false << false;
        QTest::newRow("46") << 45 << QStringLiteral("&Priority Speaker") << QStringLiteral("Assign or remove Priority Speaker permissions to this client in this channel") << 0x307003E << true << false;
        QTest::newRow("47") << 46 << QStringLiteral("Change &Volume") << QStringLiteral("Adjust voice volume of this client") << 0x307003F << false << false;
        QTest::newRow("48") << 47 << QStringLiteral("Edit Virtual Server") << QStringLiteral("Edit virtual server settings") << 0x3080040 << false << false;
        // Up to here the row name is the index plus one. From this row on that no longer holds:
        // row 49 checks index 55 and row 51 index 48. When a row fails, go by its index column and
        // not by its name.
        QTest::newRow("49") << 55 << QStringLiteral("Add Temporary Password") << QStringLiteral("Add temporary server password") << 0 << false << false;
        QTest::newRow("50") << 56 << QStringLiteral("Temporary Passwords") << QStringLiteral("Manage temporary server passwords") << 0 << false << false;
        QTest::newRow("51") << 48 << QStringLiteral("Grant Talk Power") << QStringLiteral("Grant talk power to this client") << 0x3070041 << false << false;
        QTest::newRow("52") << 50 << QStringLiteral("Revoke Talk Power") << QStringLiteral("Revoke talk power from this client") << 0x3070043 << false << false;
        QTest::newRow("53") << 49 << QStringLiteral("Grant Next Requested Talk Power") << QStringLiteral("Grant talk power to the next requesting client in your current channel") << 0x3060042 << false << false;
        QTest::newRow("54") << 51 << QStringLiteral("Revoke All and Grant Next Requested Talk Power") << QStringLiteral("Revokes talk power from everyone and grants it to the next requesting client in your current channel") << 0x3060053 << false << false;
        QTest::newRow("55") << 52 << QStringLiteral("View Icons") << QStringLiteral("View servergroup and channelgroup icons of this virtual server") << 0 << false << false;
        // A negative index is only a marker within this test; actionSet() turns it into a call of
        // the matching accessor.
        QTest::newRow("56") << -1 << QStringLiteral("Server Groups Dialog") << QStringLiteral("Handle servergroups for current client") << 0 << false << false;
        QTest::newRow("57") << 53 << QStringLiteral("Channel Groups of Client") << QStringLiteral("Display channel groups of specified client") << 0 << false << false;
        QTest::newRow("58") << 54 << QStringLiteral("&Channel Commander") << QStringLiteral("Assign or remove Channel Commander status to this client") << 0x307004D << true << false;
        QTest::newRow("59") << -2 << QStringLiteral("Create &Spacer") << QStringLiteral("Create a new spacer") << 0x3060045 << false << false;
    }

    void actionSet()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(int, key);
        QFETCH(bool, checkable);
        QFETCH(bool, bold);
        // The two markers are sorted out first, so contextAction() is never asked for a negative
        // index.
        QAction* action = index == -1   ? m_view->serverGroupsDialogAction()
                          : index == -2 ? m_view->createSpacerAction()
                                        : m_view->contextAction(index);
        // QVERIFY leaves the function when it fails, so the lines below do not dereference a null
        // action.
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->statusTip(), tip);
        QCOMPARE(action->isCheckable(), checkable);
        QCOMPARE(action->font().bold(), bold);
        // As a child of the view the action is deleted together with it, which is why makeView()
        // and cleanup() have no actions to clean up.
        QCOMPARE(action->parent(), m_view);
        const QHash<int, QAction*> keys = m_view->getCustomizableActions();
        // With key 0 the action has to be absent from the hash under any key. Otherwise the lookup
        // has to give this very action; a key that is not there yields a null pointer and fails
        // the comparison as well.
        if (key == 0)
            QVERIFY(!keys.values().contains(action));
        else
            QCOMPARE(keys.value(key), action);
    }

    // The counterpart to actionSet(), which sees only what its rows name. The totals here also
    // catch an action or key that was added without a row, and one action standing at two indexes.
    void actionSetIsComplete()
    {
        // A set, so that an action found twice counts once and the total falls short.
        QSet<QAction*> all;
        int checkable = 0;
        for (int i = 0; i < ServerView::kContextActionCount; ++i) {
            QVERIFY(m_view->contextAction(i) != nullptr);
            all.insert(m_view->contextAction(i));
        }
        all.insert(m_view->serverGroupsDialogAction());
        all.insert(m_view->createSpacerAction());
        // The 57 indexed actions and the two separate ones, all different objects.
        QCOMPARE(all.size(), 59);
        for (QAction* a : all) checkable += a->isCheckable() ? 1 : 0;
        QCOMPARE(checkable, 2);
        const QHash<int, QAction*> keys = m_view->getCustomizableActions();
        // The 59 rows of actionSet_data() less the 15 whose key is 0.
        QCOMPARE(keys.size(), 44);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            // The top byte is 3 and the third byte is 0 in every key. For 0x306002A the mask
            // leaves 0x03000000, and the shift in the next line takes out the second byte, 6, as
            // the group.
            QCOMPARE(it.key() & 0xFF00FF00, 0x03000000);
            const int group = (it.key() >> 16) & 0xFF;
            QVERIFY2(group >= 6 && group <= 9, qPrintable(QString::number(it.key(), 16)));
        }
    }

    // No action is left without its slot (a renamed slot would leave one
    // unconnected without a word).
    void everyActionReachesTheView()
    {
        QList<QAction*> all;
        for (int i = 0; i < ServerView::kContextActionCount; ++i) all << m_view->contextAction(i);
        all << m_view->serverGroupsDialogAction() << m_view->createSpacerAction();
        QStringList unconnected;
        // With a null method, disconnect() cuts whatever joins the signal to the view and returns
        // false if there was nothing to cut. The actions are dead afterwards, which is fine as the
        // view is dropped after this test. Which slot was connected is not seen here;
        // actionReachesItsWindow() covers that for some actions.
        for (QAction* a : all)
            if (!QObject::disconnect(a, &QAction::triggered, m_view, nullptr)) unconnected << a->text();
        QVERIFY2(unconnected.isEmpty(), qPrintable(unconnected.join(", ")));
    }

    // Each action reaches its own slot, which opens its window.
    void actionReachesItsWindow_data()
    {
        // The text finds the action, so it includes the shortcut marker; the call is the line the
        // doubles are expected to log.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("call");
        QTest::newRow("icons") << "View Icons" << "iconViewer(view)";
        QTest::newRow("server info") << "&Server Connection Info" << "serverInfo()";
        QTest::newRow("temp password") << "Add Temporary Password" << "tempPasswordAdd(view)";
        QTest::newRow("temp passwords") << "Temporary Passwords" << "tempPasswords()";
        QTest::newRow("avatar") << "Set Avatar" << "uploadAvatar(0, 0, unknown)";
    }

    void actionReachesItsWindow()
    {
        QFETCH(QString, text);
        QFETCH(QString, call);
        QAction* action = actionByText(m_view, text);
        QVERIFY(action != nullptr);
        // Offline every action is disabled; the slot is what is tested.
        action->setEnabled(true);
        // The slot runs before trigger() returns, so the log can be read right away without an
        // event loop.
        action->trigger();
        // The whole log is compared: a second window, or a call made while the view was
        // constructed, fails the row too.
        QCOMPARE(*m_windows->log, QStringList{call});
    }

    // Without a connection only the two grant-next actions may be enabled,
    // and they follow the talker permission alone.
    void disconnectedState_data()
    {
        QTest::addColumn<bool>("talker");
        QTest::newRow("talker") << true;
        QTest::newRow("no talker") << false;
    }

    // Every permission is granted except, in one row, the talker flag. What is still disabled is
    // then disabled for want of a connection and not of a right.
    void disconnectedState()
    {
        QFETCH(bool, talker);
        QHash<QString, int> all;
        for (const QString& name : permissionNames()) all.insert(name, 1);
        // Has to follow the loop: insert() replaces an existing value, so the other way round the
        // loop could set the flag back to 1.
        all.insert(QStringLiteral("b_client_set_flag_talker"), talker ? 1 : 0);
        makeView(all);
        m_view->updateContextActions();
        // The enabled rules leave the three chat-link shortcuts alone: the
        // menus show them only for clients of a connected view.
        const QStringList untouched{"&Join Channel of Client", "&Move Client to own Channel",
                                    "&Find Client in Channel Tree"};
        // The texts are collected rather than checked one by one, so a failure reports the list of
        // enabled actions and not just the first.
        QStringList enabled;
        for (int i = 0; i < ServerView::kContextActionCount; ++i)
            if (m_view->contextAction(i)->isEnabled() && !untouched.contains(m_view->contextAction(i)->text()))
                enabled << m_view->contextAction(i)->text();
        if (m_view->serverGroupsDialogAction()->isEnabled()) enabled << m_view->serverGroupsDialogAction()->text();
        if (m_view->createSpacerAction()->isEnabled()) enabled << m_view->createSpacerAction()->text();
        // Makes the comparison independent of the order in which the actions are visited; the
        // expected list is written in sorted order.
        enabled.sort();
        const QStringList expected = talker ? QStringList{QStringLiteral("Grant Next Requested Talk Power"),
                                                          QStringLiteral("Revoke All and Grant Next Requested Talk Power")}
                                            : QStringList{};
        QCOMPARE(enabled, expected);
    }

    void serverGroupMenu_data()
    {
        // The fields of a group as the rows use them: id, type, sort id, name, and whether it is
        // permanent, which shows as [perm] or [temp].
        QTest::addColumn<QList<SvGroup>>("groups");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QList<quint64>>("ids");
        // The sort keys are 5, 5, 3 and 20: Three has sort id 0 and takes its id 3. Four and Nine
        // tie at 5 and are ordered by id, which gives 3, 4, 9, 7.
        QTest::newRow("sort id, then group id; 0 sorts as the id")
            << QList<SvGroup>{SvGroup{9, 1, 5, "Nine", true}, SvGroup{4, 1, 5, "Four", true}, SvGroup{3, 1, 0, "Three", false},
                              SvGroup{7, 1, 20, "Seven", true}}
            << QStringList{"Three [temp]", "Four [perm]", "Nine [perm]", "Seven [perm]"} << QList<quint64>{3, 4, 9, 7};
        // The key is signed: a negative sort id comes first, and an id past
        // 31 bits counts by its low 32 bits.
        QTest::newRow("negative sort id first")
            << QList<SvGroup>{SvGroup{6, 1, 0, "Six", true}, SvGroup{8, 1, -5, "Minus", true},
                              SvGroup{0x80000001ull, 1, 0, "Wide", true}}
            << QStringList{"Wide [perm]", "Minus [perm]", "Six [perm]"} << QList<quint64>{0x80000001ull, 8, 6};
        // Only type 1 gets an entry; the groups of type 0 and 2 are left out although they are
        // permanent like the one that stays.
        QTest::newRow("only regular groups")
            << QList<SvGroup>{SvGroup{1, 0, 0, "Template", true}, SvGroup{2, 1, 0, "Normal", true}, SvGroup{3, 2, 0, "Query", true}}
            << QStringList{"Normal [perm]"} << QList<quint64>{2};
        // The server writes entities; a shortcut marker shows as written.
        QTest::newRow("escaped name with a shortcut marker")
            << QList<SvGroup>{SvGroup{5, 1, 0, "A&amp;B &lt;x&gt;", true}} << QStringList{"A&&B <x> [perm]"}
            << QList<quint64>{5};
    }

    void serverGroupMenu()
    {
        QFETCH(QList<SvGroup>, groups);
        QFETCH(QStringList, entries);
        QFETCH(QList<quint64>, ids);
        // Set before the view is built anew, so it holds whether the view reads the groups in its
        // constructor or when the menu is built. makeView() replaces the permission preset only.
        m_windows->permissions->servers = groups;
        makeView();
        // Owns the built menu and deletes it at the end of the test. The dialog action in that
        // menu survives, being a child of the view.
        QMenu parent;
        QMenu* menu = m_view->buildServerGroupMenu(&parent);
        QCOMPARE(menu->title(), QStringLiteral("Set Server Group"));
        QCOMPARE(menu->parent(), &parent);
        const QList<QAction*> actions = menu->actions();
        // Two more than the groups: the dialog action and a separator lead the menu. Checking the
        // size first also keeps the at() calls below within range.
        QCOMPARE(actions.size(), entries.size() + 2);
        QCOMPARE(actions.at(0), m_view->serverGroupsDialogAction());
        QVERIFY(actions.at(1)->isSeparator());
        // Position counts, not just presence. In the row with the negative sort id the keys are 6,
        // -5 and, for 0x80000001 read as a signed 32-bit number, -2147483647, so Wide comes before
        // Minus and Minus before Six.
        for (int i = 0; i < entries.size(); ++i) {
            QAction* entry = actions.at(i + 2);
            // This is the raw action text. The name "A&amp;B" is first unescaped to "A&B", then
            // its ampersand is doubled, because Qt would otherwise take it for a shortcut marker
            // and not draw it.
            QCOMPARE(entry->text(), entries.at(i));
            // The entry carries the full 64-bit id, even where sorting looks at the low 32 bits
            // only.
            QCOMPARE(entry->data().toULongLong(), ids.at(i));
            QVERIFY(entry->isCheckable());
            QVERIFY(!entry->isChecked());
        }
    }

    void channelGroupMenu()
    {
        // Sort ids 2 and 1 put Op&Admin ahead of Guest, against the order of the list, and the
        // group of type 0 must drop out.
        m_windows->permissions->channels = {SvGroup{8, 1, 2, "Guest", false}, SvGroup{6, 1, 1, "Op&amp;Admin", true},
                                            SvGroup{2, 0, 0, "Template", true}};
        makeView();
        // Both items have id 5 and differ in type, so the different results below come from the
        // type alone. They belong to no tree and are released here.
        std::unique_ptr<TreeItem> client(TreeItem::createDetached(5, Client, QStringLiteral("X"), QStringLiteral("uid")));
        std::unique_ptr<TreeItem> channel(TreeItem::createDetached(5, Channel, QStringLiteral("C"), QString()));
        QMenu parent;
        QVERIFY(m_view->buildChannelGroupMenu(channel.get(), &parent) == nullptr);
        // Without a connection the inherited channel cannot be read: no
        // inherited sub-menu.
        QMenu* menu = m_view->buildChannelGroupMenu(client.get(), &parent);
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->title(), QStringLiteral("Set Channel Group"));
        // The exact list also shows that nothing besides the two groups was added, such as an
        // inherited sub-menu.
        QCOMPARE(menuTexts(menu), (QStringList{"Op&&Admin [perm]", "Guest [temp]"}));
        // The first entry is Op&Admin, hence group 6. The channel stays 0, as a detached client in
        // an unconnected view has none to name.
        const auto data = menu->actions().at(0)->data().value<ChannelGroupActionData>();
        QCOMPARE(data.channelGroupID, 6u);
        QCOMPARE(data.channelID, 0u);
        // fromName() finds a type only if it is registered under exactly this name, so the check
        // fails if the registration is dropped or the type renamed.
        QCOMPARE(QMetaType::fromName("ChannelGroupActionData"), QMetaType::fromType<ChannelGroupActionData>());
    }

    void serverAndEmptyAreaMenus_data()
    {
        QTest::addColumn<bool>("mayCreate");
        QTest::newRow("may create") << true;
        QTest::newRow("may not create") << false;
    }

    void serverAndEmptyAreaMenus()
    {
        QFETCH(bool, mayCreate);
        QHash<QString, int> perms;
        if (mayCreate) {
            // Both rights are granted together; the other row leaves the hash empty.
            perms.insert(QStringLiteral("b_channel_create_temporary"), 1);
            perms.insert(QStringLiteral("b_channel_create_modify_with_codec_opusvoice"), 1);
        }
        makeView(perms);
        QMenu empty;
        m_view->buildEmptyAreaMenu(&empty);
        // menuTexts() gives a separator as "-", so the grouping of the entries is compared along
        // with their order.
        QCOMPARE(menuTexts(&empty), (QStringList{"&Create Channel", "-", "Expand All", "Collapse All"}));
        // Read before fillServerMenu() is called: the last check of this test expects creating to
        // be disabled offline even with the rights, whereas the empty-area menu goes by the
        // permissions alone.
        QCOMPARE(empty.actions().at(0)->isEnabled(), mayCreate);
        // The spacer action is not in this menu, yet its state has to match that of creating a
        // channel.
        QCOMPARE(m_view->createSpacerAction()->isEnabled(), mayCreate);

        QMenu server;
        m_view->fillServerMenu(&server);
        QCOMPARE(menuTexts(&server),
                 (QStringList{"&Create Channel", "Create &Spacer", "-", "Edit Virtual Server", "Add Temporary Password",
                              "Temporary Passwords", "View Icons", "-", "Expand All", "Collapse All", "-",
                              "&Server Connection Info"}));
        // The server menu follows the connection: nothing is enabled offline.
        QVERIFY(!server.actions().at(0)->isEnabled());
    }
};

// Supplies main() with the application object that actions and menus need. The moc file is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestServerViewActions)
#include "tst_serverview_actions.moc"
