// The chat tab widget: its settings record and bounds, the tab registry,
// set-aside tabs of connections not shown, the routing of printed lines,
// flags to colour and icon, the tab menu, closing with its notice to the
// partner; private partners leaving, rejoining and out of view, the typing
// icon, the typing notice's throttle and the unsent input of each tab.

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextBlock>
#include <QTest>

#include "../admin/endingline.h"
#include "bridge/ecbdata.h"
#include "chatlimits.h"
#include "chatwidgetfixture.h"
#include "foundation/textformat.h"
#include "foundation/settings/settingsdatabase.h"

using namespace chattest;

// The contact list does not exist in this program: its items stay opaque.
Q_DECLARE_OPAQUE_POINTER(FriendFoeListItem*)

namespace {
// Two partner identifiers that differ as a whole, so a tab found for one cannot be the tab of the
// other. The tests also build near misses from kUid, cutting it to "partner" or adding an "x", to
// show that a lookup compares the entire string.
const QString kUid = QStringLiteral("partnerUID=");
const QString kOtherUid = QStringLiteral("otherUID=");

// The contact list's signals as it will send them: its property enum
// reaches the widget's int slot like the channel tree's.
class FakeContactList : public QObject {
    Q_OBJECT
public:
    // The order counts: the contact tests pass the numbers 0, 1 and 2 and cast them back to this
    // enum. It is unscoped, so it converts to int by itself, which the connection to the widget's
    // int slot relies on.
    enum Property { Status, NickShowType, Automute };
    // What a contact list does with the widget the host hands it.
    void watch(ChatTabWidget* w) {
        // The slot onFriendFoeChanged has three overloads, taking an item, a property with an
        // item, or an item with a list of identities. Each connection names its overload with
        // qOverload, as a bare member pointer would be ambiguous.
        connect(this, &FakeContactList::friendFoeAdded, w, qOverload<FriendFoeListItem*>(&ChatTabWidget::onFriendFoeChanged));
        connect(this, &FakeContactList::friendFoeRemoved, w, qOverload<FriendFoeListItem*>(&ChatTabWidget::onFriendFoeChanged));
        connect(this, &FakeContactList::friendFoeNickNameChanged, w,
                qOverload<FriendFoeListItem*>(&ChatTabWidget::onFriendFoeChanged));
        connect(this, &FakeContactList::friendFoePropertyChanged, w,
                qOverload<int, FriendFoeListItem*>(&ChatTabWidget::onFriendFoeChanged));
        connect(this, &FakeContactList::idsAdded, w,
                qOverload<FriendFoeListItem*, const QStringList&>(&ChatTabWidget::onFriendFoeChanged));
    }
signals:
    void friendFoeAdded(FriendFoeListItem* item);
    void friendFoeRemoved(FriendFoeListItem* item);
    void friendFoeNickNameChanged(FriendFoeListItem* item);
    void friendFoePropertyChanged(FakeContactList::Property prop, FriendFoeListItem* item);
    void idsAdded(FriendFoeListItem* item, const QStringList& ids);
};

// Opaque contact handles: the widget only hands them to its host.
FriendFoeListItem* contactHandle(int n) {
    // Four bytes give four distinct addresses, so n must stay between 0 and 3. The pointers serve
    // as keys for the host's contact table; reading through one would touch a plain char, not a
    // contact.
    static char storage[4];
    return reinterpret_cast<FriendFoeListItem*>(&storage[n]);
}

// Folds the enabled state into the text, so one list comparison covers wording, order and state of
// a menu. A disabled "Close Private Tabs" comes out as "Close Private Tabs (off)".
QStringList actionTexts(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return out;
}
}  // namespace

class TestChatTabWidget : public QObject {
    Q_OBJECT

    Environment env;

private slots:
    // Runs once before all tests, so the installed environment is shared by them; what they leave
    // in it is cleared in init().
    void initTestCase() { env.install(); }
    // QtTest calls this before each test function and again before each data row. Without it a log
    // line or contact left by one row could satisfy or spoil the checks of the next.
    void init() {
        env.logs.clear();
        env.contacts->status.clear();
        env.contacts->names.clear();
    }

    // ---- settings
    void settingsBounds_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("few lines") << "MaxLines" << "5" << 10;
        QTest::newRow("many lines") << "MaxLines" << "5000" << 1000;
        QTest::newRow("lines kept") << "MaxLines" << "321" << 321;
        QTest::newRow("no number") << "MaxLines" << "lots" << 500;
        QTest::newRow("client reload") << "ReloadClientChatsLines" << "2000" << 1000;
        QTest::newRow("channel reload") << "ReloadChannelChatsLines" << "1001" << 1000;
        QTest::newRow("reload zero") << "ReloadChannelChatsLines" << "0" << 0;
    }
    void settingsBounds() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, expected);
        SettingsDatabase* db = SettingsDatabase::instance();
        // The value is stored as a string, also where it stands for a number, so load() has to do
        // the conversion and can meet "lots".
        db->setValue(QStringLiteral("Chat"), key, stored);
        ChatSettings s;
        s.load(db);
        // Picks the field that belongs to the row's key. The last branch takes whatever key is
        // left, so a row with a new key needs a branch of its own or it would be compared with the
        // channel reload count.
        const quint32 value = key == QLatin1String("MaxLines")                   ? s.m_maxLines
                              : key == QLatin1String("ReloadClientChatsLines") ? s.m_reloadClientChatsLines
                                                                                 : s.m_reloadChannelChatsLines;
        QCOMPARE(int(value), expected);
        // The settings database is one shared instance: the stored key has to go, or the next row
        // and the defaults test would load it.
        db->remove(QStringLiteral("Chat"), key);
    }
    void settingsDefaultsAndFont() {
        SettingsDatabase* db = SettingsDatabase::instance();
        // A string that cannot be read as a font must leave the default QFont, not a half-parsed
        // one.
        db->setValue(QStringLiteral("Chat"), QStringLiteral("Font"), QStringLiteral("not,a,font,at,all,x,y"));
        db->setValue(QStringLiteral("Chat"), QStringLiteral("LogClientChats"), true);
        ChatSettings s;
        s.load(db);
        QCOMPARE(s.m_font, QFont());
        QVERIFY(s.m_logClientChats);
        // None of these four keys was stored by this test, so the values are the defaults: logging
        // of channel and server chats and the reload of channel chats are on, the reload of client
        // chats is off.
        QVERIFY(s.m_logChannelChats && s.m_logServerChats && s.m_reloadChannelChats && !s.m_reloadClientChats);
        QFont chosen(QStringLiteral("Sans"), 17);
        db->setValue(QStringLiteral("Chat"), QStringLiteral("Font"), chosen.toString());
        // Loads into the same record a second time: the stored font has to replace the default
        // that the unreadable string left behind.
        s.load(db);
        QCOMPARE(s.m_font.pointSize(), 17);
        db->remove(QStringLiteral("Chat"), QString());
    }

    // ---- registry
    void privateLookupByIdentifier() {
        WidgetUnderTest t;
        ChatTab* five = t.privateTab(5, kUid);
        QVERIFY(five);
        // The same person under another client id is the same tab.
        QCOMPARE(t.privateTab(9, kUid), nullptr);
        // Client ids change when a partner reconnects, the identifier stays. That is why 5 and 9
        // lead to the same tab here, while an empty identifier or another connection finds
        // nothing.
        QCOMPARE(t.widget->getPrivateTab(1, 5, kUid), five);
        QCOMPARE(t.widget->getPrivateTab(1, 9, kUid), five);
        QCOMPARE(t.widget->getPrivateTab(1, 5, QString()), nullptr);
        QCOMPARE(t.widget->getPrivateTab(2, 5, kUid), nullptr);
        // An identifier that merely begins with another is someone else.
        QCOMPARE(t.widget->getPrivateTab(1, 5, QStringLiteral("partner")), nullptr);
        // Client id 9 now belongs to a second tab whose identifier only starts with kUid. Looking
        // up id 9 with kUid must still give the first tab, which shows that the identifier
        // decides.
        ChatTab* longer = t.privateTab(9, kUid + QStringLiteral("x"));
        QVERIFY(longer && longer != five);
        QCOMPARE(t.widget->getPrivateTab(1, 9, kUid), five);
        QCOMPARE(t.widget->getPrivateTabsByUid(1, kUid), (QList<ChatTab*>{five}));
        // A private specifier without identifier is found by client id.
        QCOMPARE(t.widget->getTab(spec(1, TextMessageTarget_CLIENT, 9)), longer);
        QVERIFY(t.widget->hasTab(spec(1, TextMessageTarget_CLIENT, 5, kUid)));
        // The exact counterpart to getPrivateTab: the identifier is known and client 9 has a tab,
        // but no tab has this pair, so the answer is no.
        QVERIFY(!t.widget->hasTab(spec(1, TextMessageTarget_CLIENT, 9, kUid)));
        // A tab key is the identifier, a comma and the target id. "uid=,42" splits into "uid=" and
        // 42; in ",x" the identifier is empty and the part behind the comma is no number, which
        // gives 0.
        QCOMPARE(ChatTabWidget::splitTabKey(QStringLiteral("uid=,42")), (QPair<QString, qint64>{"uid=", 42}));
        QCOMPARE(ChatTabWidget::splitTabKey(QStringLiteral(",x")), (QPair<QString, qint64>{"", 0}));
    }
    // Asks for connections and modes that have no tabs. The getters must answer with null or an
    // empty list, and the later error from removeServerTabs(4) also shows that the lookups for
    // connection 4 left no entry behind.
    void lookupWithoutEntryCreatesNothing() {
        WidgetUnderTest t;
        QCOMPARE(t.widget->getTab(spec(4, TextMessageTarget_SERVER)), nullptr);
        QCOMPARE(t.widget->getServerTab(4), nullptr);
        QVERIFY(t.widget->getTabsOfMode(4, TextMessageTarget_CLIENT).isEmpty());
        QVERIFY(t.widget->getTabsOfMode(1, 7).isEmpty());
        // removeServerTabs for a connection without entry: reported, not fatal.
        t.widget->removeServerTabs(4);
        QVERIFY(env.logged(QStringLiteral("i != m_AllTabList.end()"), LogLevel_ERROR));
    }
    // A bad mode in addNewTab is a CRITICAL line that ends the process: every
    // caller passes one of the three modes, and a server's mode is checked in
    // printMessage before any tab is made.
    void emptyName() {
        WidgetUnderTest t;
        QCOMPARE(t.widget->addNewTab(QString(), spec(1, TextMessageTarget_SERVER), nullptr, false), nullptr);
        QVERIFY(env.logged(QStringLiteral("Prevented to set an empty chattab name in addNewTab"), LogLevel_INFO));
        QCOMPARE(t.widget->count(), 0);
    }
    // The widget's failed checks name it by its own path.
    void assertionsNameTheWidget() {
        WidgetUnderTest t;
        // Cleared again after the widget is built, so that the line found below comes from
        // removeServerTabs and not from the construction.
        env.logs.clear();
        t.widget->removeServerTabs(4);
        bool found = false;
        for (const LogLine& l : env.logs)
            found = found || uilog::isAssertionLineOf(l.text, QStringLiteral("i != m_AllTabList.end()"),
                                                      QStringLiteral("client/clientui/UI_qt/chattabwidget"));
        QVERIFY(found);
    }

    // ---- set-aside tabs
    void tabOfOtherConnectionIsSetAside() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        t.widget->setCurrentIndex(t.widget->indexOf(server));
        t.server(2);
        // This one line both creates the private tab for connection 2 and writes into it while
        // connection 1 is on screen.
        t.print(spec(2, TextMessageTarget_CLIENT, 5, kUid), QStringLiteral("hello there"));
        ChatTab* aside = t.widget->getPrivateTab(2, 5, kUid);
        QVERIFY(aside);
        QCOMPARE(t.widget->indexOf(aside), -1);
        // Only the server tab of connection 1 is a page; neither the second server tab nor the new
        // private tab may show up in the count.
        QCOMPARE(t.widget->count(), 1);
        QCOMPARE(t.widget->currentWidget(), server);
        // The unread flag has to be set while the tab is hidden, so that it can be seen once the
        // connection is shown.
        QVERIFY(aside->flags() & ChatTab::ChatTabFlag_Unread);
        QVERIFY(aside->toPlainText().contains(QStringLiteral("hello there")));
        // Operations on index -1 do nothing.
        t.widget->updateTabFlags(aside);
        // Starting the typing icon for a tab without a page must not start the timer either, since
        // there is no icon to animate.
        t.widget->setComposing(aside);
        QVERIFY(!t.widget->isComposingTimerActive());
        // Shown again: the private tab gets its icon and close button.
        t.widget->setCurrentServer(2);
        const int at = t.widget->indexOf(aside);
        QVERIFY(at >= 0);
        // The close button belongs to the page, not to the ChatTab, so it has to be made when the
        // tab is put back among the pages.
        QVERIFY(t.widget->tabBar()->tabButton(at, QTabBar::RightSide));
        QCOMPARE(t.widget->indexOf(server), -1);
    }
    // A connection has one channel tab, which follows the user from channel to channel. The line
    // about the current channel is written when that tab is shown and its channel changes, and not
    // for a tab that is set aside.
    void channelLineOnlyWhenShown() {
        WidgetUnderTest t;
        ChatTab* shown = t.channel(1, 3);
        QCOMPARE(shown->toPlainText().count(QStringLiteral("You are now talking in channel")), 1);
        ChatTab* aside = t.channel(2, 8);
        QVERIFY(!aside->toPlainText().contains(QStringLiteral("You are now talking in channel")));
        // The same channel and name again: untouched.
        QCOMPARE(t.channel(1, 3), nullptr);
        QCOMPARE(shown->toPlainText().count(QStringLiteral("You are now talking in channel")), 1);
        // Another channel: re-keyed, one more line, no second tab.
        QCOMPARE(t.channel(1, 4), nullptr);
        QCOMPARE(t.widget->getChannelTab(1), shown);
        // The tab object is the same, but its specifier and its registry key both moved from
        // channel 3 to channel 4. If only one of them changed, a later lookup by specifier would
        // miss the tab.
        QCOMPARE(shown->getSpecifier().targetID, uint64(4));
        QVERIFY(t.widget->hasTab(spec(1, TextMessageTarget_CHANNEL, 4)));
        QVERIFY(!t.widget->hasTab(spec(1, TextMessageTarget_CHANNEL, 3)));
        QCOMPARE(shown->toPlainText().count(QStringLiteral("You are now talking in channel")), 2);
    }

    // ---- routing
    void routing_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<quint64>("target");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<quint64>("viewConnection");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("landsIn");  // mode of the tab, 0: nowhere
        QTest::newRow("server") << 3 << quint64(0) << QString() << quint64(1) << "to server" << 3;
        QTest::newRow("channel") << 2 << quint64(3) << QString() << quint64(1) << "to channel" << 2;
        QTest::newRow("private new tab") << 1 << quint64(5) << kUid << quint64(1) << "to private" << 1;
        QTest::newRow("empty text") << 3 << quint64(0) << QString() << quint64(1) << "" << 0;
        // The view belongs to connection 2 while the specifier names connection 1. Such a line is
        // dropped, although a fitting server tab exists.
        QTest::newRow("other view") << 3 << quint64(0) << QString() << quint64(2) << "wrong view" << 0;
    }
    void routing() {
        QFETCH(int, mode);
        QFETCH(quint64, target);
        QFETCH(QString, uid);
        QFETCH(quint64, viewConnection);
        QFETCH(QString, text);
        QFETCH(int, landsIn);
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* channel = t.channel();
        // The server tab is made current so that the check at the end can tell whether a new
        // private tab took over the view.
        t.widget->setCurrentIndex(t.widget->indexOf(server));
        const int pages = t.widget->count();
        const ChatTabSpecifier s = spec(1, mode, target, uid);
        t.widget->printMessageFor(viewConnection, nullptr, QStringLiteral("Partner"), text, s,
                                  TextMessageType_Message, QString(), QStringLiteral("Partner"));
        // Null in each row except the private one, since the fixture opens only the server and
        // channel tabs and a private tab can come only from the printed line.
        ChatTab* priv = t.widget->getPrivateTab(1, 5, kUid);
        const QList<ChatTab*> tabs{server, channel, priv};
        for (ChatTab* tab : tabs) {
            if (!tab) continue;
            const bool expected = landsIn == tab->getSpecifier().mode;
            // QString::contains is true for an empty search text, so without the isEmpty test the
            // "empty text" row would count as found in each tab.
            QCOMPARE(tab->toPlainText().contains(text) && !text.isEmpty(), expected);
        }
        QCOMPARE(priv != nullptr, landsIn == 1);
        // A new tab never becomes current through a message.
        QCOMPARE(t.widget->currentWidget(), server);
        // In the private row exactly one page is added; in the others, the dropped lines included,
        // the count stays the same.
        QCOMPARE(t.widget->count(), pages + (landsIn == 1 ? 1 : 0));
    }
    // Every caller passes one of the three modes; another one finds no tab,
    // and making one for it is refused by the CRITICAL line that ends the
    // broken program.
    void lineOfAnotherModeEndsTheProgram_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode none") << 4;
        QTest::newRow("mode zero") << 0;
    }
    void lineOfAnotherModeEndsTheProgram() {
        QFETCH(int, mode);
        WidgetUnderTest t;
        const ChatTabSpecifier s = spec(1, mode, 0, QString());
        // The call is expected not to come back, so it goes through runEndingCall, which records
        // the lines written, whether the call returned, and how the process ended. Calling it
        // directly would end the test program itself.
        const EndingLine ended = runEndingCall([&] {
            t.widget->printMessageFor(1, nullptr, QStringLiteral("Partner"), QStringLiteral("nowhere"), s,
                                      TextMessageType_Message, QString(), QStringLiteral("Partner"));
        });
        // Compares the entire output, not a part of it: this must be the one line written, and it
        // has to end with the refused mode, for example "4" for the first row.
        QCOMPARE(ended.lines, QByteArray("0|ChatTabWidget|Invalid text message type when adding new tab: ") +
                                  QByteArray::number(mode) + '\n');
        // Three separate facts: the call did not return, the process ended by exiting, and its
        // exit code tells the caller of a failure.
        QVERIFY(!ended.returned);
        QVERIFY(ended.exited);
        QVERIFY(ended.exitCode != 0);
    }
    // A private tab without partner identifier has an empty name, as a
    // channel specifier has: a channel line without channel tab still
    // opens the channel tab and leaves that private tab alone.
    void channelLineNeverTakesAnUnnamedPrivateTab() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* unnamed = t.privateTab(7, QString());
        QVERIFY(unnamed);
        t.widget->setCurrentIndex(t.widget->indexOf(server));
        // Starts from a cleared flag, so an unread mark at the end could only come from the
        // channel line.
        unnamed->clearUnreadFlag();
        t.print(spec(1, TextMessageTarget_CHANNEL, 3), QStringLiteral("to the channel"));
        // No channel tab was opened beforehand; the printed line has to create it.
        ChatTab* channel = t.widget->getChannelTab(1);
        QVERIFY(channel);
        QVERIFY(channel != unnamed);
        QVERIFY(channel->toPlainText().contains(QStringLiteral("to the channel")));
        QVERIFY(!unnamed->toPlainText().contains(QStringLiteral("to the channel")));
        QVERIFY(!(unnamed->flags() & ChatTab::ChatTabFlag_Unread));
    }
    // Two partners without identifier are told apart by client id: the
    // second one's line opens a tab of its own instead of landing in (and
    // taking over) the first one's, and each later line finds its own tab.
    void unnamedPartnersKeepTheirOwnTabs() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* seven = t.privateTab(7, QString());
        QVERIFY(seven);
        t.widget->setCurrentIndex(t.widget->indexOf(server));
        const int pages = t.widget->count();
        t.print(spec(1, TextMessageTarget_CLIENT, 8), QStringLiteral("from eight"), QStringLiteral("Eight"));
        QVERIFY(!seven->toPlainText().contains(QStringLiteral("from eight")));
        // The line from client 8 must not re-key this tab. Re-keying is what happens when a known
        // identifier returns under a new id, and an empty identifier must not count as known.
        QCOMPARE(seven->getSpecifier().targetID, uint64(7));
        ChatTab* eight = t.widget->getTab(spec(1, TextMessageTarget_CLIENT, 8));
        QVERIFY(eight);
        QVERIFY(eight != seven);
        QVERIFY(eight->toPlainText().contains(QStringLiteral("from eight")));
        t.print(spec(1, TextMessageTarget_CLIENT, 7), QStringLiteral("from seven"), QStringLiteral("Seven"));
        t.print(spec(1, TextMessageTarget_CLIENT, 8), QStringLiteral("eight again"), QStringLiteral("Eight"));
        QVERIFY(seven->toPlainText().contains(QStringLiteral("from seven")));
        QVERIFY(!seven->toPlainText().contains(QStringLiteral("eight again")));
        QVERIFY(eight->toPlainText().contains(QStringLiteral("eight again")));
        QCOMPARE(t.widget->getTabsOfMode(1, TextMessageTarget_CLIENT).size(), 2);
        // One page more than before: client 8 got its tab with the first line, and the second line
        // reused it.
        QCOMPARE(t.widget->count(), pages + 1);
    }
    // A server line does not open its own tab, unlike a private or channel line. The text is kept
    // in a warning instead, so it is not lost without trace.
    void serverLineBeforeServerTab() {
        WidgetUnderTest t;
        // Target 6 breaks the rule that server specifiers have target 0. The check reports it and
        // the call goes on, which is why the warning about the missing tab follows.
        t.print(spec(1, TextMessageTarget_SERVER, 6), QStringLiteral("early"));
        QVERIFY(env.logged(QStringLiteral("targetID == 0"), LogLevel_ERROR));
        QVERIFY(env.logged(QStringLiteral("printMessage() called to log a server message even though no server "
                                          "tab yet. Message was: early"),
                           LogLevel_WARNING));
        QCOMPARE(t.widget->count(), 0);
    }
    // The unread flag depends on which page is current when the line arrives, and making the page
    // current clears it.
    void unreadWhenNotCurrent() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* channel = t.channel();
        t.widget->setCurrentIndex(t.widget->indexOf(server));
        t.print(spec(1, TextMessageTarget_SERVER), QStringLiteral("seen"));
        QVERIFY(!(server->flags() & ChatTab::ChatTabFlag_Unread));
        t.print(spec(1, TextMessageTarget_CHANNEL, 3), QStringLiteral("unseen"));
        QVERIFY(channel->flags() & ChatTab::ChatTabFlag_Unread);
        t.widget->setCurrentIndex(t.widget->indexOf(channel));
        QVERIFY(!(channel->flags() & ChatTab::ChatTabFlag_Unread));
    }

    // ---- look
    void flagsToLook_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("icon");
        const QColor blue(QStringLiteral("#0075C4"));
        QTest::newRow("private plain") << 1 << 0 << QColor(Qt::black) << "16x16_player_chat.png";
        QTest::newRow("private unread") << 1 << 4 << blue << "16x16_new_chat.png";
        QTest::newRow("private inactive") << 1 << 2 << QColor(Qt::lightGray) << "16x16_player_chat.png";
        QTest::newRow("private both") << 1 << 6 << blue << "16x16_new_chat.png";
        QTest::newRow("channel plain") << 2 << 0 << QColor(Qt::black) << "16x16_channel_chat.png";
        QTest::newRow("channel unread") << 2 << 4 << blue << "16x16_new_chat.png";
        QTest::newRow("channel inactive") << 2 << 2 << QColor(Qt::lightGray) << "16x16_channel_chat.png";
        // No icon name means that the icon must stay as it was: a server tab changes its colour
        // with the flags but not its icon.
        QTest::newRow("server unread") << 3 << 4 << blue << "";
    }
    void flagsToLook() {
        QFETCH(int, mode);
        QFETCH(int, flags);
        QFETCH(QColor, colour);
        QFETCH(QString, icon);
        WidgetUnderTest t;
        ChatTab* tab = mode == 1 ? t.privateTab(5, kUid) : mode == 2 ? t.channel() : t.server();
        const int index = t.widget->indexOf(tab);
        // The cache key identifies the icon's contents, so an equal key after the change shows
        // that the server tab's icon was not replaced.
        const qint64 before = t.widget->tabIcon(index).cacheKey();
        // Sets the flags on the tab itself, not through the widget. The look must follow from that
        // alone, so the widget has to react to the tab's change.
        tab->setFlags(quint32(flags));
        QCOMPARE(t.widget->tabBar()->tabTextColor(index), colour);
        if (icon.isEmpty())
            QCOMPARE(t.widget->tabIcon(index).cacheKey(), before);
        else
            QVERIFY(sameIcon(t.widget->tabIcon(index), icon));
    }

    // ---- menu
    void contextMenu_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("privateTabs");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("only private") << 1 << 1 << QStringList{"Clear", "Close", "Close Private Tabs but this (off)"};
        QTest::newRow("two private") << 1 << 2 << QStringList{"Clear", "Close", "Close Private Tabs but this"};
        QTest::newRow("channel alone") << 2 << 0 << QStringList{"Clear", "Close Private Tabs (off)"};
        QTest::newRow("channel with one") << 2 << 1 << QStringList{"Clear", "Close Private Tabs"};
        QTest::newRow("server with two") << 3 << 2 << QStringList{"Clear", "Close Private Tabs"};
    }
    void contextMenu() {
        QFETCH(int, mode);
        QFETCH(int, privateTabs);
        QFETCH(QStringList, entries);
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* channel = t.channel();
        ChatTab* first = nullptr;
        for (int i = 0; i < privateTabs; ++i) {
            // Gives each tab its own client id and identifier, 5 with "uid0=" and 6 with "uid1=".
            // With a shared identifier the second call would find the first tab instead of making
            // another.
            ChatTab* p = t.privateTab(anyID(5 + i), QStringLiteral("uid%1=").arg(i));
            if (!first) first = p;
        }
        ChatTab* target = mode == 1 ? first : mode == 2 ? channel : server;
        QMenu menu;
        QVERIFY(t.widget->fillContextMenu(t.widget->indexOf(target), &menu));
        QCOMPARE(actionTexts(menu), entries);
        QMenu none;
        // A click beside the tabs gives index -1. The function answers false and leaves the menu
        // empty, so the caller knows that there is nothing to show.
        QVERIFY(!t.widget->fillContextMenu(-1, &none));
        QVERIFY(none.actions().isEmpty());
    }
    void closeAllButThis() {
        WidgetUnderTest t;
        t.server();
        ChatTab* keep = t.privateTab(5, kUid);
        t.privateTab(6, kOtherUid);
        t.privateTab(8, QStringLiteral("third="));
        QMenu menu;
        t.widget->fillContextMenu(t.widget->indexOf(keep), &menu);
        // Entry 2 is "Close Private Tabs but this", after "Clear" and "Close". The positions are
        // those fixed by the contextMenu rows, so a new entry in front would shift them here as
        // well.
        menu.actions().at(2)->trigger();
        QCOMPARE(t.widget->getTabsOfMode(1, TextMessageTarget_CLIENT).size(), 1);
        QCOMPARE(t.widget->getPrivateTab(1, 5, kUid), keep);
        // Closing in bulk owes each partner the same notice as closing one tab, here for clients 6
        // and 8.
        QCOMPARE(t.host.closed.size(), 2);
    }
    void clearFromMenu() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        t.print(spec(1, TextMessageTarget_SERVER), QStringLiteral("old text"));
        QMenu menu;
        t.widget->fillContextMenu(t.widget->indexOf(server), &menu);
        menu.actions().at(0)->trigger();
        QVERIFY(!server->toPlainText().contains(QStringLiteral("old text")));
    }

    // The menu's entries act on the tab it was opened on, also when a tab
    // before it closed while the menu was open (its index moved).
    void menuActsOnItsTabAfterAnotherCloses_data() {
        // The column is the position of the entry in the menu of a private tab: 0 clears, 1
        // closes.
        QTest::addColumn<int>("entry");
        QTest::newRow("Clear") << 0;
        QTest::newRow("Close") << 1;
    }
    void menuActsOnItsTabAfterAnotherCloses() {
        QFETCH(int, entry);
        WidgetUnderTest t;
        t.server();
        ChatTab* gone = t.privateTab(5, kUid);
        // Guarded pointers, because triggering an entry may delete a tab; a QPointer becomes null
        // then, where a raw pointer would dangle.
        QPointer<ChatTab> target = t.privateTab(6, kOtherUid);
        QPointer<ChatTab> after = t.privateTab(8, QStringLiteral("third="));
        t.print(spec(1, TextMessageTarget_CLIENT, 6, kOtherUid), QStringLiteral("kept text"));
        t.print(spec(1, TextMessageTarget_CLIENT, 8, QStringLiteral("third=")), QStringLiteral("other text"));
        QMenu menu;
        QVERIFY(t.widget->fillContextMenu(t.widget->indexOf(target), &menu));
        // Removing a page in front shifts the later ones down by one. An entry that had kept the
        // index from when the menu was filled would now reach the neighbour, so the entries must
        // hold on to the tab itself.
        t.widget->closeTab(t.widget->indexOf(gone));
        menu.actions().at(entry)->trigger();
        // The neighbour must still exist, keep its text and remain a page; these are what an entry
        // using the old index would damage.
        QVERIFY(after);
        QVERIFY(after->toPlainText().contains(QStringLiteral("other text")));
        QVERIFY(t.widget->indexOf(after) >= 0);
        if (entry == 0) {
            QVERIFY(target);
            QVERIFY(!target->toPlainText().contains(QStringLiteral("kept text")));
        } else {
            // Closing may delete the tab at once or only take it out of the pages, and either is
            // accepted here.
            QVERIFY(target.isNull() || t.widget->indexOf(target) < 0);
        }
    }

    // ---- closing
    void closePrivateTellsPartner_data() {
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<bool>("view");
        QTest::addColumn<uint>("result");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("errorLogged");
        QTest::newRow("active") << false << true << 0u << true << false;
        QTest::newRow("not connected") << false << true << 0x702u << true << false;
        QTest::newRow("refused") << false << true << 0x200u << true << true;
        QTest::newRow("no view") << false << false << 0u << true << false;
        QTest::newRow("inactive") << true << true << 0u << false << false;
    }
    void closePrivateTellsPartner() {
        QFETCH(bool, inactive);
        QFETCH(bool, view);
        QFETCH(uint, result);
        QFETCH(bool, sent);
        QFETCH(bool, errorLogged);
        WidgetUnderTest t;
        t.host.view = view;
        t.host.closedResult = result;
        t.server();
        ChatTab* tab = t.privateTab(5, kUid);
        // The typing icon runs while the tab closes, so the test also shows that closing ends the
        // timer together with its last entry.
        t.widget->setComposing(tab);
        // Set after setComposing, so an inactive tab with a running typing icon is covered too.
        if (inactive) tab->setInactiveFlag();
        QPointer<ChatTab> watch(tab);
        t.widget->closeTab(t.widget->indexOf(tab));
        // The tab is deleted within closeTab. Pointers to it, such as tab itself, must not be used
        // from here on.
        QVERIFY(!watch);
        QVERIFY(!t.widget->hasTab(spec(1, TextMessageTarget_CLIENT, 5, kUid)));
        QVERIFY(!t.widget->isComposingTimerActive());
        QCOMPARE(t.host.closed.size(), sent ? 1 : 0);
        if (sent) {
            // Read from the copied specifier after the tab was deleted.
            QCOMPARE(t.host.closed.first().uniqueID, kUid);
            QCOMPARE(t.host.closed.first().clientID, anyID(5));
            // The return code ties a later error answer to a view. With no view there is nobody to
            // receive the answer, so the code stays empty.
            QCOMPARE(t.host.closed.first().returnCode.isEmpty(), !view);
        }
        QCOMPARE(env.logged(QStringLiteral("Error sending client chat closed"), LogLevel_ERROR), errorLogged);
    }
    // Closing a server tab is a request, not an action: closeTab emits the connection id and
    // leaves the tab registered. The tab goes when removeServerTabs is called for that connection.
    void closeServerTabAsksForView() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        QSignalSpy spy(t.widget.get(), &ChatTabWidget::closeServerView);
        t.widget->closeTab(t.widget->indexOf(server));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toULongLong(), 1ull);
        QCOMPARE(t.widget->getServerTab(1), server);
        t.widget->removeServerTabs(1);
        QCOMPARE(t.widget->getServerTab(1), nullptr);
    }
    void middleButtonClosesOnlyPrivate() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* channel = t.channel();
        ChatTab* priv = t.privateTab(5, kUid);
        // The page count alone would miss a middle click on the server tab that asks for the whole
        // view to close, so the signal is watched too.
        QSignalSpy spy(t.widget.get(), &ChatTabWidget::closeServerView);
        t.widget->onMiddleMousePressed(t.widget->indexOf(server));
        t.widget->onMiddleMousePressed(t.widget->indexOf(channel));
        QCOMPARE(spy.size(), 0);
        QCOMPARE(t.widget->count(), 3);
        QPointer<ChatTab> watch(priv);
        t.widget->onMiddleMousePressed(t.widget->indexOf(priv));
        QVERIFY(!watch);
        QCOMPARE(t.widget->count(), 2);
    }
    void closeButtonOfPrivateTab() {
        WidgetUnderTest t;
        ChatTab* priv = t.privateTab(5, kUid);
        auto* button = t.widget->tabBar()->tabButton(t.widget->indexOf(priv), QTabBar::RightSide);
        QVERIFY(button);
        QCOMPARE(button->objectName(), QStringLiteral("ChatTabCloseButton"));
        QPointer<ChatTab> watch(priv);
        // Calls the slot by its name through the meta-object system, just as a click would reach
        // it. The name is a string here, so renaming the slot shows up at run time and not when
        // building.
        QMetaObject::invokeMethod(button, "onCloseRequestedTab");
        QVERIFY(!watch);
    }
    // The handler answers through the message in ECBData, which refers to the caller's string.
    // Error 0x200 empties it, since a partner who is gone is an expected outcome when a chat
    // closes; 0x20C is left as it was.
    void notifyAnswerInvalidClient() {
        ChatTabWidget widget;
        QString message = QStringLiteral("invalid clientID");
        const QString code;
        widget.onChatNotifyError(ECBData{message, 0x200, nullptr, code});
        QVERIFY(message.isEmpty());
        message = QStringLiteral("flood");
        widget.onChatNotifyError(ECBData{message, 0x20C, nullptr, code});
        QCOMPARE(message, QStringLiteral("flood"));
    }
    // True marks the tabs of the connection inactive, false clears the mark again for the server
    // and channel tabs. Private tabs stay inactive, as the connection being back says nothing
    // about the partner.
    void connectionState() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* channel = t.channel();
        ChatTab* priv = t.privateTab(5, kUid);
        t.widget->setConnectionState(1, true);
        for (ChatTab* tab : {server, channel, priv}) QVERIFY(tab->flags() & ChatTab::ChatTabFlag_Inactive);
        t.widget->setConnectionState(1, false);
        QVERIFY(!(server->flags() & ChatTab::ChatTabFlag_Inactive));
        QVERIFY(!(channel->flags() & ChatTab::ChatTabFlag_Inactive));
        // The partner must come back first.
        QVERIFY(priv->flags() & ChatTab::ChatTabFlag_Inactive);
    }

    // ---- partners
    void partnerDisconnect_data() {
        QTest::addColumn<int>("otherId");
        QTest::addColumn<QString>("otherUid");
        QTest::addColumn<bool>("rebound");
        QTest::newRow("second connection of the partner") << 12 << kUid << true;
        QTest::newRow("nobody else") << 0 << QString() << false;
        QTest::newRow("another person") << 12 << kOtherUid << false;
        QTest::newRow("own client") << 7 << kUid << false;
    }
    void partnerDisconnect() {
        QFETCH(int, otherId);
        QFETCH(QString, otherUid);
        QFETCH(bool, rebound);
        WidgetUnderTest t;
        t.server();
        ChatTab* tab = t.privateTab(5, kUid);
        // The leaving client is still in the host's list when the call comes. The search for a
        // second connection has to skip id 5, or the tab would be bound to the client that just
        // left.
        t.host.clients = {{5, QStringLiteral("Partner"), kUid}};
        // An otherId of 0 means that no second client is added.
        if (otherId) t.host.clients.append({anyID(otherId), QStringLiteral("Again"), otherUid});
        // Client id 0 names nobody; a call with it must leave the tab alone, so that the next call
        // finds it as it was.
        t.widget->onClientDisconnected(1, 0);
        t.widget->onClientDisconnected(1, 5);
        QCOMPARE(tab->toPlainText().contains(QStringLiteral("rejoined chat.")), rebound);
        QCOMPARE(tab->toPlainText().contains(QStringLiteral("Your chat partner has disconnected.")), !rebound);
        QCOMPARE(bool(tab->flags() & ChatTab::ChatTabFlag_Inactive), !rebound);
        // In the rebound row the target changes from 5 to 12; otherwise it stays at 5, so the
        // partner can still be recognised later. The lookup below checks that the registry key
        // follows the specifier.
        QCOMPARE(tab->getSpecifier().targetID, uint64(rebound ? otherId : 5));
        QCOMPARE(t.widget->getTab(spec(1, TextMessageTarget_CLIENT, rebound ? otherId : 5, kUid)), tab);
    }
    // The other way back into a chat: no second connection existed at the time of leaving, and the
    // partner shows up through a message under a new client id. The identifier leads to the old
    // tab, which is re-keyed, renamed and made active before the line is printed.
    void partnerWritesAfterReconnect() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* tab = t.privateTab(5, kUid);
        t.widget->setCurrentIndex(t.widget->indexOf(server));
        t.widget->onClientDisconnected(1, 5);
        // The notice of the disconnect may have marked the tab unread. It is cleared so that the
        // flag checked at the end must come from the partner's line.
        tab->clearUnreadFlag();
        t.print(spec(1, TextMessageTarget_CLIENT, 21, kUid), QStringLiteral("I am back"), QStringLiteral("Newnick"));
        QCOMPARE(t.widget->getTabsOfMode(1, TextMessageTarget_CLIENT).size(), 1);
        QCOMPARE(t.widget->getTab(spec(1, TextMessageTarget_CLIENT, 21, kUid)), tab);
        // The old key has to go with the move, or client id 5 would still lead to this tab when
        // somebody else receives that id.
        QVERIFY(!t.widget->hasTab(spec(1, TextMessageTarget_CLIENT, 5, kUid)));
        QVERIFY(tab->toPlainText().contains(QStringLiteral("rejoined chat.")));
        QVERIFY(tab->toPlainText().contains(QStringLiteral("Newnick")));
        QVERIFY(tab->toPlainText().contains(QStringLiteral("I am back")));
        QVERIFY(!(tab->flags() & ChatTab::ChatTabFlag_Inactive));
        QVERIFY(tab->flags() & ChatTab::ChatTabFlag_Unread);
        QCOMPARE(t.widget->tabText(t.widget->indexOf(tab)), QStringLiteral("Newnick"));
    }
    // Leaving and coming back into view act on an exact match of connection, client id and
    // identifier, and return whether a tab was found. Client 6 with kUid and connection 2 with the
    // right partner both miss and return false.
    void leftAndReenteredView() {
        WidgetUnderTest t;
        ChatTab* tab = t.privateTab(5, kUid);
        QVERIFY(t.widget->chatPartnerLeftView(spec(1, TextMessageTarget_CLIENT, 5, kUid)));
        QVERIFY(tab->toPlainText().contains(QStringLiteral("Chat partner disconnected out of view.")));
        QVERIFY(tab->flags() & ChatTab::ChatTabFlag_Inactive);
        QVERIFY(t.widget->chatPartnerReenteredView(spec(1, TextMessageTarget_CLIENT, 5, kUid)));
        QVERIFY(!(tab->flags() & ChatTab::ChatTabFlag_Inactive));
        QVERIFY(!t.widget->chatPartnerLeftView(spec(1, TextMessageTarget_CLIENT, 6, kUid)));
        QVERIFY(!t.widget->chatPartnerReenteredView(spec(2, TextMessageTarget_CLIENT, 5, kUid)));
    }
    // Client ids are given out again after a client leaves. When an id turns up with a new
    // identifier, tabs that hold the same id under other identifiers belong to partners who are
    // gone, so they become inactive.
    void clientIdReuse() {
        WidgetUnderTest t;
        ChatTab* first = t.privateTab(5, QStringLiteral("a="));
        ChatTab* second = t.privateTab(5, QStringLiteral("b="));
        ChatTab* mine = t.privateTab(5, kUid);
        // Without an identifier there is nothing to compare with, so no tab may be touched.
        t.widget->checkClientIdReuse(1, 5, QString());
        QVERIFY(!(first->flags() & ChatTab::ChatTabFlag_Inactive));
        t.widget->checkClientIdReuse(1, 5, kUid);
        // One tab per call: the first active one of another identifier.
        QVERIFY(first->flags() & ChatTab::ChatTabFlag_Inactive);
        QVERIFY(!(second->flags() & ChatTab::ChatTabFlag_Inactive));
        QVERIFY(!(mine->flags() & ChatTab::ChatTabFlag_Inactive));
        // The first tab is inactive by now and is passed over, so the second call reaches the next
        // one. The tab with the matching identifier is spared both times.
        t.widget->checkClientIdReuse(1, 5, kUid);
        QVERIFY(second->flags() & ChatTab::ChatTabFlag_Inactive);
        QVERIFY(!(mine->flags() & ChatTab::ChatTabFlag_Inactive));
    }

    // ---- typing
    void typingIconTicks_data() {
        QTest::addColumn<bool>("unread");
        QTest::addColumn<QString>("after");
        QTest::newRow("read") << false << "16x16_player_chat.png";
        QTest::newRow("unread") << true << "16x16_new_chat.png";
    }
    void typingIconTicks() {
        QFETCH(bool, unread);
        QFETCH(QString, after);
        WidgetUnderTest t;
        ChatTab* tab = t.privateTab(5, kUid);
        if (unread) tab->setUnreadFlag();
        t.widget->setComposing(tab);
        const int index = t.widget->indexOf(tab);
        QVERIFY(t.widget->isComposingTimerActive());
        // The ticks are called directly, without waiting for the timer. The typing icon lasts
        // through four ticks; the fifth removes it and stops the timer, as no other tab is typing.
        for (int tick = 0; tick < 4; ++tick) {
            t.widget->composingTick();
            QVERIFY(sameIcon(t.widget->tabIcon(index), QStringLiteral("16x16_edit.png")));
        }
        t.widget->composingTick();
        QVERIFY(sameIcon(t.widget->tabIcon(index), after));
        QVERIFY(!t.widget->isComposingTimerActive());
    }
    // A line from the partner means that the typing is over, so printing it removes the icon at
    // once instead of waiting for the remaining ticks.
    void messageEndsTypingIcon() {
        WidgetUnderTest t;
        ChatTab* tab = t.privateTab(5, kUid);
        t.widget->setComposing(tab);
        t.print(spec(1, TextMessageTarget_CLIENT, 5, kUid), QStringLiteral("done typing"));
        QVERIFY(!t.widget->hasComposingIcon(tab));
        QVERIFY(!t.widget->isComposingTimerActive());
        QVERIFY(!sameIcon(t.widget->tabIcon(t.widget->indexOf(tab)), QStringLiteral("16x16_edit.png")));
    }
    void typingIconFollowsItsTab() {
        // A closed tab's entry leaves with it: the page now at its index
        // keeps its own icon.
        WidgetUnderTest t;
        ChatTab* first = t.privateTab(5, kUid);
        ChatTab* second = t.privateTab(6, kOtherUid);
        t.widget->setComposing(second);
        // Two entries are active when the first tab closes, so the timer has to go on for the one
        // that is left.
        t.widget->setComposing(first);
        t.widget->closeTab(t.widget->indexOf(first));
        QVERIFY(t.widget->hasComposingIcon(second));
        QVERIFY(t.widget->isComposingTimerActive());
        for (int tick = 0; tick < 5; ++tick) t.widget->composingTick();
        QVERIFY(!t.widget->isComposingTimerActive());
        QVERIFY(sameIcon(t.widget->tabIcon(t.widget->indexOf(second)), QStringLiteral("16x16_player_chat.png")));
        // No tick may find an entry whose stored index disagrees with the tab's page; such a
        // mismatch would be logged with this condition.
        QVERIFY(!env.logged(QStringLiteral("indexOf(chatTab) == it.key()"), LogLevel_ERROR));
    }

    // One row sends, and each of the others changes a single condition that holds the notice back:
    // the kind of tab, an inactive partner, the input showing its help text, another current
    // server, or no view.
    void typingNotice_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<quint64>("current");
        QTest::addColumn<bool>("view");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        QTest::newRow("private") << 1 << false << quint64(1) << true << "hel" << true;
        QTest::newRow("channel") << 2 << false << quint64(1) << true << "hel" << false;
        QTest::newRow("inactive partner") << 1 << true << quint64(1) << true << "hel" << false;
        QTest::newRow("help text") << 1 << false << quint64(1) << true << "Type here" << false;
        // This help text is recognised besides the one the host supplies, which is "Type here" in
        // this test. Both have to be kept from the partner, as they are not typed by the user.
        QTest::newRow("fixed help text") << 1 << false << quint64(1) << true << "Enter Chat Message..." << false;
        QTest::newRow("other server current") << 1 << false << quint64(2) << true << "hel" << false;
        QTest::newRow("no view") << 1 << false << quint64(1) << false << "hel" << false;
    }
    void typingNotice() {
        QFETCH(int, mode);
        QFETCH(bool, inactive);
        QFETCH(quint64, current);
        QFETCH(bool, view);
        QFETCH(QString, text);
        QFETCH(bool, sent);
        WidgetUnderTest t;
        t.host.helpText = QStringLiteral("Type here");
        t.host.current = current;
        t.host.view = view;
        ChatTab* tab = mode == 1 ? t.privateTab(5, kUid) : t.channel();
        if (inactive) tab->setInactiveFlag();
        // onInputTextChanged works on the current tab, so the tab must be current before the text
        // arrives.
        t.widget->setCurrentIndex(t.widget->indexOf(tab));
        t.widget->onInputTextChanged(text);
        QCOMPARE(t.host.composing.size(), sent ? 1 : 0);
        if (sent) QCOMPARE(t.host.composing.first().clientID, anyID(5));
        // The unsent input is kept whatever was sent.
        QCOMPARE(tab->getInputText(), text);
        QCOMPARE(t.widget->currentInputText(), text);
    }
    // After a notice was accepted, the next one needs two things: 3000 ms have passed and the text
    // differs from the last one. The host's clock is moved by hand, so the limits are hit exactly.
    void typingThrottle() {
        WidgetUnderTest t;
        ChatTab* tab = t.privateTab(5, kUid);
        t.widget->setCurrentIndex(t.widget->indexOf(tab));
        t.widget->onInputTextChanged(QStringLiteral("h"));
        QCOMPARE(t.host.composing.size(), 1);
        // One millisecond short of the interval: the change is kept as input but sends nothing.
        t.host.clock += 2999;
        t.widget->onInputTextChanged(QStringLiteral("he"));
        QCOMPARE(t.host.composing.size(), 1);
        t.host.clock += 1;
        // The interval is now complete at 3000 ms, but the text equals the last one, so this call
        // still sends nothing. The next line changes the text at the same time and does send.
        t.widget->onInputTextChanged(QStringLiteral("he"));  // unchanged text
        QCOMPARE(t.host.composing.size(), 1);
        t.widget->onInputTextChanged(QStringLiteral("hel"));
        QCOMPARE(t.host.composing.size(), 2);
        // A refused notice records no time: the next change tries again.
        t.host.composingResult = 0x400;
        // Far enough past the last accepted notice that the throttle cannot be what stops the next
        // call.
        t.host.clock += 5000;
        t.widget->onInputTextChanged(QStringLiteral("hell"));
        // The result is logged in decimal: 0x400 appears as 1024.
        QVERIFY(env.logged(QStringLiteral("Error sending composing notify: 1024"), LogLevel_ERROR));
        t.host.composingResult = 0;
        t.widget->onInputTextChanged(QStringLiteral("hello"));
        // The clock did not move between the last two calls. The host counts attempts, so the four
        // are two accepted notices, the refused one and the retry that followed it.
        QCOMPARE(t.host.composing.size(), 4);
    }
    // The time of the last notice belongs to the tab and not to its index. If it were kept by
    // index, the second tab would inherit the first one's time and stay silent, since the clock
    // does not move here.
    void throttleKeyedByTab() {
        // A tab closed right after its notice: the tab now at that index
        // notifies its own partner at once.
        WidgetUnderTest t;
        ChatTab* first = t.privateTab(5, kUid);
        ChatTab* second = t.privateTab(6, kOtherUid);
        t.widget->setCurrentIndex(t.widget->indexOf(first));
        t.widget->onInputTextChanged(QStringLiteral("to first"));
        t.widget->closeTab(t.widget->indexOf(first));
        t.widget->setCurrentIndex(t.widget->indexOf(second));
        t.widget->onInputTextChanged(QStringLiteral("to second"));
        QCOMPARE(t.host.composing.size(), 2);
        QCOMPARE(t.host.composing.last().clientID, anyID(6));
    }
    void throttleIgnoresTimeOfDay() {
        // The clock only goes forward: a notice "before midnight" does not
        // hold the next one back for a day.
        WidgetUnderTest t;
        ChatTab* tab = t.privateTab(5, kUid);
        t.widget->setCurrentIndex(t.widget->indexOf(tab));
        // One second before a full day in milliseconds. Adding 3000 gives 86402000, past the day's
        // end, and the difference must still be 3000; a time of day that starts again at zero
        // would make it negative.
        t.host.clock = 86400000 - 1000;
        t.widget->onInputTextChanged(QStringLiteral("late"));
        t.host.clock += 3000;
        t.widget->onInputTextChanged(QStringLiteral("later"));
        QCOMPARE(t.host.composing.size(), 2);
    }
    // Text and cursor position are kept in each tab, so switching pages restores what was being
    // typed there. A tab without input must give an empty text and not the one from the page
    // before.
    void unsentInputPerTab() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* priv = t.privateTab(5, kUid);
        t.widget->setCurrentIndex(t.widget->indexOf(server));
        t.widget->onInputTextChanged(QStringLiteral("for the server"));
        t.widget->onInputCursorPosChanged(4);
        t.widget->setCurrentIndex(t.widget->indexOf(priv));
        QCOMPARE(t.widget->currentInputText(), QString());
        t.widget->onInputTextChanged(QStringLiteral("for the partner"));
        t.widget->setCurrentIndex(t.widget->indexOf(server));
        QCOMPARE(t.widget->currentInputText(), QStringLiteral("for the server"));
        QCOMPARE(server->inputCursorPos(), 4);
        QCOMPARE(priv->getInputText(), QStringLiteral("for the partner"));
        // With no tabs there is no current one; the getters have to answer with empty values
        // instead of reaching for a page.
        ChatTabWidget empty;
        QCOMPARE(empty.currentInputText(), QString());
        QCOMPARE(empty.currentTabSpecifier(), ChatTabSpecifier{});
    }

    // ---- contacts
    // One contact holding kUid (and an empty identity, which only a channel
    // or server tab's name could match); the other private tab, the
    // channel and the server tab carry marks that must stay.
    void contactRenamesItsPrivateTabs_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("property");
        QTest::addColumn<int>("showType");
        QTest::addColumn<QString>("customName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("added, custom name and nickname") << "added" << -1 << 0 << "Ali" << "[Ali] Nick5";
        QTest::newRow("added, only the custom name") << "added" << -1 << 1 << "Ali" << "Ali";
        QTest::newRow("added, only the nickname") << "added" << -1 << 2 << "Ali" << "Nick5";
        // Qt reads a single ampersand in a tab's text as the mark of a shortcut key, so it must be
        // doubled to be seen: "A&B" is stored as "A&&B".
        QTest::newRow("added, ampersand shown as typed") << "added" << -1 << 0 << "A&B" << "[A&&B] Nick5";
        QTest::newRow("removed: the nickname again") << "removed" << -1 << -1 << "" << "Nick5";
        QTest::newRow("renamed") << "renamed" << -1 << 1 << "Alice" << "Alice";
        QTest::newRow("status changed") << "property" << 0 << 1 << "Ali" << "Ali";
        QTest::newRow("display mode changed") << "property" << 1 << 0 << "Ali" << "[Ali] Nick5";
        // Automute does not affect names, so the tab keeps "stale", which shows that the text was
        // not even written again.
        QTest::newRow("automute changed: ignored") << "property" << 2 << 1 << "Ali" << "stale";
        QTest::newRow("identities added") << "ids" << -1 << 1 << "Ali" << "Ali";
    }
    void contactRenamesItsPrivateTabs() {
        QFETCH(QString, signal);
        QFETCH(int, property);
        QFETCH(int, showType);
        QFETCH(QString, customName);
        QFETCH(QString, expected);
        WidgetUnderTest t;
        FakeContactList list;
        // A widget must register itself with its host when it is created; that is how a contact
        // list gets to know it and can connect its signals.
        QCOMPARE(t.host.watching, (QList<ChatTabWidget*>{t.widget.get()}));
        list.watch(t.widget.get());
        QList<ChatTab*> marked{t.server(), t.channel(), t.privateTab(6, kOtherUid)};
        ChatTab* partner = t.privateTab(5, kUid);
        // The fixture names a private tab after its client id, so 5 gives "Nick5". This is the
        // nickname that the expected names are built from.
        QCOMPARE(t.widget->tabText(t.widget->indexOf(partner)), QStringLiteral("Nick5"));
        // Puts a text on the tabs that no naming code would produce. If an update rewrites one of
        // them, even with its correct name, the mark is gone and the last loop fails.
        for (ChatTab* tab : marked) t.widget->setTabText(t.widget->indexOf(tab), QStringLiteral("mark"));
        t.widget->setTabText(t.widget->indexOf(partner), QStringLiteral("stale"));

        FriendFoeListItem* contact = contactHandle(0);
        // The tab's identifier is neither first nor alone, so the widget has to go through the
        // whole list. The empty entry must not match the tabs that have no identifier.
        t.host.contactTable[contact].uniqueIDs = {QStringLiteral("aliasUID="), kUid, QString()};
        if (showType >= 0) {
            env.contacts->status[kUid] = 0;
            env.contacts->names[kUid] = {showType, customName};
        }
        if (signal == QLatin1String("added")) emit list.friendFoeAdded(contact);
        if (signal == QLatin1String("removed")) emit list.friendFoeRemoved(contact);
        if (signal == QLatin1String("renamed")) emit list.friendFoeNickNameChanged(contact);
        if (signal == QLatin1String("property"))
            emit list.friendFoePropertyChanged(static_cast<FakeContactList::Property>(property), contact);
        // The signal lists only the alias, which no tab has. The partner's tab is still renamed,
        // because the identities come from the contact and not from the signal.
        if (signal == QLatin1String("ids")) emit list.idsAdded(contact, {QStringLiteral("aliasUID=")});

        QCOMPARE(t.widget->tabText(t.widget->indexOf(partner)), expected);
        for (ChatTab* tab : marked) QCOMPARE(t.widget->tabText(t.widget->indexOf(tab)), QStringLiteral("mark"));
    }
    // The list that comes with the call is no more than a hint that something changed; the host's
    // list for the contact decides. Both directions are checked: an identity only in the call does
    // nothing, one only in the contact renames the tab.
    void contactIdsAddedReadsTheWholeList() {
        WidgetUnderTest t;
        ChatTab* partner = t.privateTab(5, kUid);
        env.contacts->status[kUid] = 0;
        env.contacts->names[kUid] = {1, QStringLiteral("Ali")};
        // The added list names the tab's identity, the contact's list does not.
        FriendFoeListItem* contact = contactHandle(1);
        t.host.contactTable[contact].uniqueIDs = {kOtherUid};
        t.widget->onFriendFoeChanged(contact, QStringList{kUid});
        QCOMPARE(t.widget->tabText(t.widget->indexOf(partner)), QStringLiteral("Nick5"));
        t.host.contactTable[contact].uniqueIDs = {kOtherUid, kUid};
        t.widget->onFriendFoeChanged(contact, QStringList{kOtherUid});
        QCOMPARE(t.widget->tabText(t.widget->indexOf(partner)), QStringLiteral("Ali"));
    }
    void contactOfTabSetAside() {
        WidgetUnderTest t;
        t.server();
        // The third argument puts the tab on connection 2 while connection 1 is shown, so it has
        // no page whose text could be set.
        ChatTab* away = t.privateTab(5, kUid, 2);
        QCOMPARE(t.widget->indexOf(away), -1);
        FriendFoeListItem* contact = contactHandle(2);
        t.host.contactTable[contact].uniqueIDs = {kUid};
        env.contacts->status[kUid] = 0;
        env.contacts->names[kUid] = {0, QStringLiteral("Ali")};
        // The update meets a tab with index -1. It must neither fail nor bring the tab in as a
        // page, hence the unchanged count of 1.
        t.widget->onFriendFoeChanged(contact);
        QCOMPARE(t.widget->count(), 1);
        // Put back with the contact's name.
        t.widget->setCurrentServer(2);
        QCOMPARE(t.widget->tabText(t.widget->indexOf(away)), QStringLiteral("[Ali] Nick5"));
    }
    void rejoinNamesTheContact() {
        WidgetUnderTest t;
        ChatTab* tab = t.privateTab(5, kUid);
        // Fills the host's contact entry directly, with the identifier and the custom name "Ali".
        // The notice then shows both names, so the user recognises the contact behind the new
        // nickname.
        t.host.contactTable[contactHandle(3)] = {{kUid}, 0, QStringLiteral("Ali"), 0};
        t.widget->onClientDisconnected(1, 5);
        t.print(spec(1, TextMessageTarget_CLIENT, 21, kUid), QStringLiteral("back"), QStringLiteral("Newnick"));
        QVERIFY2(tab->toPlainText().contains(QStringLiteral("\"Ali aka Newnick\" rejoined chat.")), qPrintable(tab->toPlainText()));
    }
    void contactSlotsWithoutContactList() {
        // The stand-in host: no contact has identities, nothing changes.
        ChatTabWidget widget;
        // The connection has to be shown before the tab is added, or the tab would be set aside
        // and have no text to compare.
        widget.setCurrentServer(1);
        ChatTab* partner = widget.addNewTab(QStringLiteral("Nick5"), spec(1, TextMessageTarget_CLIENT, 5, kUid),
                                            nullptr, false);
        // The contact data would give the tab the name "Ali" if an update got that far. The text
        // stays "stale" because the default host reports no identities for a contact.
        env.contacts->status[kUid] = 0;
        env.contacts->names[kUid] = {1, QStringLiteral("Ali")};
        widget.setTabText(widget.indexOf(partner), QStringLiteral("stale"));
        widget.onFriendFoeChanged(contactHandle(0));
        widget.onFriendFoeChanged(ChatWidgetHost::ContactProperty_Status, contactHandle(0));
        // A null contact is passed along with a list that does name the tab. Neither that list nor
        // the null pointer may lead to a change.
        widget.onFriendFoeChanged(nullptr, QStringList{kUid});
        widget.onFriendFoeChanged(nullptr);
        QCOMPARE(widget.tabText(widget.indexOf(partner)), QStringLiteral("stale"));
        // The default host on its own: a name comes back as it was given, and a contact has no
        // identities.
        ChatWidgetHost absent;
        QCOMPARE(absent.displayName(kUid, QStringLiteral("Nick")), QStringLiteral("Nick"));
        QVERIFY(absent.contactUniqueIDs(contactHandle(0)).isEmpty());
    }

    // ---- search
    void searchWrapsAndVisitsTabs() {
        WidgetUnderTest t;
        ChatTab* server = t.server();
        ChatTab* channel = t.channel();
        t.print(spec(1, TextMessageTarget_SERVER), QStringLiteral("needle one"));
        t.print(spec(1, TextMessageTarget_CHANNEL, 3), QStringLiteral("haystack"));
        t.widget->setCurrentIndex(t.widget->indexOf(channel));
        bool found = false;
        // Both options are off, so the search ends with the current channel tab, which holds only
        // "haystack".
        t.widget->findText(QStringLiteral("needle"), {}, false, false, found);
        QVERIFY(!found);
        // The search moves on to the server tab and makes it current, so the user sees the page
        // with the match.
        t.widget->findText(QStringLiteral("needle"), {}, false, true, found);
        QVERIFY(found);
        QCOMPARE(t.widget->currentWidget(), server);
        // Past the only match the same tab starts again from the top.
        found = false;
        // The cursor stands behind the match from the last search. Finding it again needs the
        // restart from the top, and the selected text shows that the match itself is marked once
        // more.
        t.widget->findText(QStringLiteral("needle"), {}, true, false, found);
        QVERIFY(found);
        QCOMPARE(server->textCursor().selectedText(), QStringLiteral("needle"));
    }
    // ---- printed lines as drawn: links and the length cut
    // One line printed into connection 1's server tab as a view prints it.
    static QTextBlock printedLine(chattest::WidgetUnderTest& w, const QString& message, int kind) {
        ChatTab* tab = w.server();
        w.widget->printMessageFor(1, nullptr, QStringLiteral("Partner"), message, spec(1, TextMessageTarget_SERVER),
                                  kind, QString(), QStringLiteral("Partner"));
        // The last block is the line just printed. It belongs to the tab's document, so the
        // fixture must outlive the returned block; that is why it comes in by reference and is
        // held by the caller.
        return tab->document()->lastBlock();
    }
    // Each row gives a message, the exact target the drawn link must have and a text it must show.
    // The rows cover links made by the client's own helpers and links typed by users with quotes
    // in them.
    void linksOfPrintedLinesKeepTheirTargets_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("shown");
        QTest::newRow("channel link of a switch line")
            << int(TextMessageType_ClientSwitched)
            << QStringLiteral("*** You are now talking in channel: %1")
                   .arg(channelLinkBBCode(5, QStringLiteral("Lobby"), true, false))
            << "channelid://5" << "Lobby";
        QTest::newRow("client link of a join line")
            << int(TextMessageType_ClientConnected)
            << QStringLiteral("%1 connected").arg(clientLinkBBCode(9, QStringLiteral("Nick"), QStringLiteral("uid9=")))
            << "client://9/uid9=~Nick" << "Nick";
        QTest::newRow("offline notice") << int(TextMessageType_Connected)
                                        << QStringLiteral("You have %1").arg(offlineMessagesLink(1, 2)) << "offline://1"
                                        << "unread offline message";
        // The quote must be escaped on its way into the href. The target then runs to the closing
        // bracket, with onclick as plain characters inside it; unescaped, the quote would end the
        // attribute and start another.
        QTest::newRow("quote in a link value") << int(TextMessageType_Message)
                                               << "[URL=http://h/a\" onclick=\"x]t[/URL]"
                                               << "http://h/a\" onclick=\"x" << "t";
        QTest::newRow("quote in a link target") << int(TextMessageType_Message) << "[URL]http://h/\"x[/URL]"
                                                << "http://h/\"x" << "http://h/\"x";
        // ":/" is an emoticon code: never drawn inside a link's text.
        QTest::newRow("web link text keeps its ':/'") << int(TextMessageType_Message)
                                                       << "[URL]http://example.com/a[/URL]"
                                                       << "http://example.com/a" << "http://example.com/a";
    }
    void linksOfPrintedLinesKeepTheirTargets() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, href);
        QFETCH(QString, shown);
        chattest::WidgetUnderTest w;
        QStringList hrefs;
        QString anchorText;
        const QTextBlock line = printedLine(w, message, kind);
        // A block is stored as fragments of equal format, so one link may be spread over several
        // of them and its text has to be collected piece by piece.
        for (auto it = line.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isAnchor()) continue;
            // Neighbouring fragments with the same target are counted as one link, so the
            // comparison below can ask for exactly one target.
            if (hrefs.isEmpty() || hrefs.last() != f.charFormat().anchorHref()) hrefs << f.charFormat().anchorHref();
            anchorText += f.text();
        }
        QCOMPARE(hrefs, QStringList{href});
        QVERIFY2(anchorText.contains(shown), qPrintable(anchorText));
        // A document holds an image as this placeholder character, so finding it in the link's
        // text would mean that an emoticon was drawn there.
        QVERIFY(!anchorText.contains(QChar::ObjectReplacementCharacter));
    }
    void emoticonsOnlyOutsideLinkText() {
        chattest::WidgetUnderTest w;
        QStringList images;
        QString linkTexts;
        // Three places could match an emoticon code: ":/" within the first address, ":/" between
        // the links and ":)" in the second link's text. Only the middle one may become an image.
        const QTextBlock line = printedLine(
            w, QStringLiteral("[URL]http://example.com/a[/URL] :/ [URL=http://h]see :)[/URL]"), TextMessageType_Message);
        for (auto it = line.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The image name is a path, so it is cut to the file name, which stays the same
            // wherever the icons are stored.
            if (f.isImageFormat()) images << QFileInfo(f.toImageFormat().name()).fileName();
            if (f.isAnchor()) linkTexts += it.fragment().text();
        }
        // The time and sender markers aside, the one emoticon between the links.
        QVERIFY2(images.count(QStringLiteral("confused.png")) == 1, qPrintable(images.join(u',')));
        QVERIFY(!images.contains(QStringLiteral("smile.png")));
        // The texts of both links, joined without a gap. The address keeps its ":/" and the second
        // text its ":)" as typed characters.
        QCOMPARE(linkTexts, QStringLiteral("http://example.com/asee :)"));
    }
    void longLineCutNeverSplitsMarkup_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The rows are built from the limit itself, so they stay on its edge when the constant
        // changes.
        const int k = chatlimits::kMaxRenderedMessageChars;
        const auto a = [](int n) { return QString(n, QLatin1Char('a')); };
        // The cut after k characters would fall behind "&am". An entity that is cut open has to be
        // dropped whole, so only the k - 3 letters are left.
        QTest::newRow("inside an entity") << a(k - 3) + "&amp;&amp;" << a(k - 3);
        QTest::newRow("right after '&'") << a(k - 1) + "&lt;" << a(k - 1);
        // The five characters of "&amp;" end exactly at k, so the entity is kept and drawn as "&",
        // while the x behind it is lost.
        QTest::newRow("entity just whole") << a(k - 5) + "&amp;x" << a(k - 5) + "&";
        // Two characters remain for "<b", an unfinished tag that must go. In the next row three
        // remain, the tag fits and is applied, but the x behind it is beyond the limit, so again
        // just the letters show.
        QTest::newRow("inside a tag") << a(k - 2) + "<b>x</b>" << a(k - 2);
        QTest::newRow("tag just whole") << a(k - 3) + "<b>x</b>" << a(k - 3);
        // A plain '&' long before the cut is text, not an entity begun.
        QTest::newRow("ampersand far back") << a(k - 50) + "& " + a(100) << a(k - 50) + "& " + a(48);
    }
    void longLineCutNeverSplitsMarkup() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        chattest::WidgetUnderTest w;
        // The marker, "<hh:mm:ss> " (no sender link given), then the text.
        const QString line = printedLine(w, message, TextMessageType_Message).text();
        // The first "> " in the line ends the time marker; the two characters are skipped, so the
        // body starts with the message.
        QString body = line.mid(line.indexOf(QStringLiteral("> ")) + 2);
        // Direction marks around the text are no part of it.
        body.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
        // The sizes are compared first, as a difference in length tells more than two very long
        // strings. The message of the next check is cut to the last 20 characters for the same
        // reason, since the cut is at the end.
        QCOMPARE(body.size(), shown.size());
        QVERIFY2(body == shown, qPrintable(body.right(20)));
    }
};

// The classes with Q_OBJECT are defined in this source file, so the generated moc code has to be
// included after them; without it their meta-object code would be missing when linking.
QTEST_MAIN(TestChatTabWidget)
#include "tst_chattabwidget.moc"
