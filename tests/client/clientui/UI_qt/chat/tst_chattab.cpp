// The chat tab: how each line is rendered (classes, stamps, sender,
// BBCode, emoticons, white space, direction marks, quotation marks), the
// reader's position and the return to the end, the trimming of old lines,
// the input history, the tab text, and bad input of every kind.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sys/stat.h>
#include <unistd.h>

#include "chatlog.h"
#include "chattab.h"
#include "emoticon.h"
#include "chattabfixture.h"
#include "chattextpatterns.h"

using namespace chattest;

// Renders chat lines in a tab and checks most of them through the HTML log: render makes a tab,
// appends one message and returns the last line of that mode's file, so the finished markup is
// compared and not the look of the widget. The tests of scrolling, history, flags and menu work on
// the tab itself, some with a fake timer in place of the real one. Settings, clock, contacts and
// the static emoticon table are shared and init clears only the captured log, so tests that change
// the line limit, the clock or the table put them back. The declaration lets an emoticon table be
// a data column.
Q_DECLARE_METATYPE(chattextpatterns::EmoticonTable)

class TestChatTab : public QObject {
    Q_OBJECT

    Environment env;
    ChatSettings settings;

    // The fixed size matters to the scrolling tests: 40 or 50 lines do not fit into a height of
    // 200, so the scroll bar gets a range.
    std::unique_ptr<ChatTab> makeTab(int mode, uint64 target = 5, const QString& uid = QStringLiteral("partnerUID=")) {
        auto tab = std::make_unique<ChatTab>(specifier(mode, target, uid), &settings, nullptr);
        tab->resize(400, 200);
        return tab;
    }
    // The identifier must be the one the tab was made with. Both defaults are the same, so render
    // needs to pass the mode alone. A mode that is neither private nor channel gives the server's
    // file.
    QString htmlLog(int mode, const QString& uid = QStringLiteral("partnerUID=")) const {
        if (mode == TextMessageTarget_CLIENT)
            return env.chatsFolder() + QStringLiteral("/clients/") +
                   QString::fromLatin1(uid.toUtf8().toBase64()).replace(QLatin1Char('/'), QLatin1Char('_')) +
                   QStringLiteral(".html");
        return env.chatsFolder() + (mode == TextMessageTarget_CHANNEL ? QStringLiteral("/channel.html") : QStringLiteral("/server.html"));
    }
    // Renders one line in a logging tab and gives the line as rendered.
    QString render(const QString& message, int kind = TextMessageType_Message, const QString& sender = {},
                   int mode = TextMessageTarget_CHANNEL) {
        // The log is read while the tab still lives, so the line has to be written by the append
        // and not on closing. The tab ends with the call, which leaves the file to the next tab.
        // Files grow over the whole run, and the last line is the one just added.
        auto tab = makeTab(mode);
        tab->appendMessage(message, kind, sender, QStringLiteral("Name"));
        return lastLine(htmlLog(mode));
    }
    // The id and the identifier in the target are what the tab goes by for direction and contact;
    // the name after "~" is fixed here.
    static QString link(int id, const QString& uid) {
        return QStringLiteral("<a href=\"client://%1/%2~Nick\">Nick</a>").arg(id).arg(uid);
    }

private slots:
    void initTestCase() {
        env.install();
        // Private chats have to be logged too, as render finds its result in the log.
        settings.m_logClientChats = true;
        settings.m_reloadChannelChats = false;
    }
    void init() { env.logs.clear(); }

    void kindGivesItsClass_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cls");
        // The position in the list is the number of the kind, so a name put in between would shift
        // all that follow.
        const char* names[] = {"Normal", "Connected", "HostMessage", "Welcome", "Disconnected", "ChannelCreated",
                               "ChannelDeleted", "ChannelMoved", "ChannelEdited", "ClientConnected",
                               "ClientDisconnected", "ClientJoined", "ClientSwitched", "ClientLeft", "ClientDropped",
                               "ClientKicked", "ClientBanned", "Message", "ServerError", "ServerEdited", "Poke",
                               "GroupAssigned", "GroupRevoked", "TalkPowerRequested", "TalkPowerAssigned",
                               "TalkPowerRevoked"};
        for (int i = 0; i < 26; ++i) {
            // Kind 17 has "Info" as a second class because these rows have no sender. With a
            // sender it says Incoming or Outgoing instead, as messageClasses shows.
            const QString cls = QStringLiteral("TextMessage_") + QLatin1String(names[i]) +
                                (i == 17 ? QStringLiteral(" Info") : QString());
            QTest::addRow("%d", i) << i << cls;
        }
    }
    void kindGivesItsClass() {
        QFETCH(int, kind);
        QFETCH(QString, cls);
        const QString line = render(QStringLiteral("text"), kind);
        QVERIFY2(line.startsWith(QStringLiteral("<p class=\"%1\"><span class=\"Body\">").arg(cls)), qPrintable(line));
        QVERIFY(line.endsWith(QStringLiteral("</span></p>")));
        // Without a sender the marker is the info image, whatever the kind.
        QVERIFY(line.contains(QStringLiteral("16x16_message_info.png")));
    }

    // 26 is the first number after the last known kind. The text must not get lost: it is shown
    // without its paragraph, and a warning names the number.
    void unknownKindShownUnwrapped() {
        const QString line = render(QStringLiteral("odd"), 26);
        QVERIFY(!line.startsWith(QStringLiteral("<p")));
        QVERIFY(line.contains(QStringLiteral("odd")));
        QVERIFY(env.logged(QStringLiteral("unhandled TextMessageType 26"), LogLevel_WARNING));
    }

    // One message has to stay one line in the log, so the breaks in the text and in the sender's
    // link both have to go. Those in the text turn into break tags, so the two words do not run
    // together.
    void hostMessageLineBreaks() {
        const QString line = render(QStringLiteral("one\ntwo"), TextMessageType_HostMessage,
                                    QStringLiteral("<a href=\"x\">a\nb</a>"));
        QVERIFY(!line.contains(QLatin1Char('\n')));
        // Either spelling of the tag will do.
        QVERIFY(line.contains(QStringLiteral("one<br>two")) || line.contains(QStringLiteral("one<br />two")));
    }

    void messageClasses_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("senderId");
        QTest::addColumn<QString>("uid");
        // As the rows show, 0 is a friend, 1 is blocked and 2 is neutral.
        QTest::addColumn<int>("contact");  // -1 none
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("marker");
        // Id 7 is the user's own: the line is Outgoing and has no contact class. The other rows
        // use id 9 and are Incoming.
        QTest::newRow("own, channel") << 2 << 7 << "u1" << -1 << "TextMessage_Message Outgoing Public" << "outgoing";
        QTest::newRow("blocked, private") << 1 << 9 << "u2" << 1 << "TextMessage_Message Incoming Blocked Private"
                                          << "incoming";
        QTest::newRow("friend, server") << 3 << 9 << "u3" << 0 << "TextMessage_Message Incoming Friend Public"
                                        << "incoming";
        QTest::newRow("neutral, channel") << 2 << 9 << "u4" << 2 << "TextMessage_Message Incoming Neutral Public"
                                          << "incoming";
        // Without an identifier there is no contact to ask for, and the class for public or
        // private is left out as well.
        QTest::newRow("no identifier") << 2 << 9 << "" << -1 << "TextMessage_Message Incoming" << "incoming";
    }
    void messageClasses() {
        QFETCH(int, mode);
        QFETCH(int, senderId);
        QFETCH(QString, uid);
        QFETCH(int, contact);
        QFETCH(QString, cls);
        QFETCH(QString, marker);
        // The contacts outlast a row, so each one starts by clearing them.
        env.contacts->status.clear();
        if (contact >= 0) env.contacts->status.insert(uid, contact);
        const QString sender = uid.isEmpty() ? QStringLiteral("<a href=\"client://%1/~N\">N</a>").arg(senderId)
                                             : link(senderId, uid);
        const QString line = render(QStringLiteral("hi"), TextMessageType_Message, sender, mode);
        // The closing quotation mark is part of the comparison, so one class too many fails as
        // well as one too few.
        QVERIFY2(line.startsWith(QStringLiteral("<p class=\"%1\">").arg(cls)), qPrintable(line));
        QVERIFY(line.contains(QStringLiteral("16x16_message_%1.png").arg(marker)));
        // Marker, time, sender with colon, text: in this order.
        const qsizetype t = line.indexOf(QStringLiteral("<span class=\"TextMessage_Time\">&lt;12:34:56&gt;</span> "));
        // A missing stamp gives position -1, which is not greater than the image's, so this fails
        // for it too.
        QVERIFY(t > line.indexOf(QStringLiteral("<img")));
        QVERIFY(line.indexOf(sender + QLatin1Char(':')) > t);
        QVERIFY(line.indexOf(QStringLiteral("<span class=\"TextMessage_Text\">")) > line.indexOf(sender));
    }

    void stampFromTheClock() {
        // Hour, minute and second below ten, where they occur, need their leading zero: 5 minutes
        // and 9 seconds read 05:09.
        env.clock = QDateTime(QDate(2026, 5, 14), QTime(23, 5, 9));
        QVERIFY(render(QStringLiteral("x")).contains(QStringLiteral("&lt;23:05:09&gt;")));
        // init does not set the clock, and other tests expect this time.
        env.clock = QDateTime(QDate(2026, 5, 14), QTime(12, 34, 56));
    }

    void textRendering_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QString smile = QStringLiteral("emoticons/smile.png\" width=\"16\" height=\"16\">");
        QTest::newRow("bold") << "[b]strong[/b]" << QStringList{"<b>strong</b>"} << QStringList{"[b]"};
        QTest::newRow("emoticon") << "hi :)" << QStringList{"hi <img src=\"", smile} << QStringList{":)"};
        // The escaped ">" ends in a semicolon, and with the bracket after it this looks like the
        // wink ";)". An entity must not be cut open for an emoticon.
        QTest::newRow("wink not in an entity") << "a &gt;) b" << QStringList{"a &gt;) b"} << QStringList{"wink.png"};
        QTest::newRow("no emoticon in a link") << "[url=http://example.com/x]see :/[/url]"
                                               << QStringList{"<a href=\"http://example.com/x\">see :/</a>"}
                                               << QStringList{"http:<img", "confused.png"};
        // The first code keeps its characters, the second becomes an image, and the tags of the
        // section are gone from the line.
        QTest::newRow("no-parse section") << "[noparse]:)[/noparse] :)"
                                          << QStringList{":) <img", smile} << QStringList{"noparse", "NOPARSE"};
        // Two blanks become two fixed ones and a tab becomes four. A single blank stays a plain
        // one, as in the emoticon row.
        QTest::newRow("blanks and tab") << "a  b\tc" << QStringList{"a&nbsp;&nbsp;b&nbsp;&nbsp;&nbsp;&nbsp;c"}
                                        << QStringList{"\t"};
        // Put into the target as it is, the quotation mark would end the attribute and what
        // follows would count as a style of the link.
        QTest::newRow("quote in url target")
            << "[url=http://e.com/\" style=\"x]t[/url]" << QStringList{"t"} << QStringList{"\" style=\"x"};
        // A chat shows an image's target as text: no attribute to leave.
        QTest::newRow("quote in image") << "[img]http://e.com/a\" onerror=\"y[/img]" << QStringList{"/e.com/a\" onerror=\"y"}
                                        << QStringList{"<img src=\"http://e.com"};
        // U+202E turns the writing direction round for all that follows. The message gets the
        // closing U+202C at its end, so the rest of the line is not turned with it.
        QTest::newRow("override closed") << QString::fromUtf8("a\u202Eb") << QStringList{QString::fromUtf8("a\u202Eb\u202C")}
                                         << QStringList{};
        // An isolate has a closing mark of its own, U+2069; U+202C would not end it.
        QTest::newRow("isolate closed") << QString::fromUtf8("a\u2067b") << QStringList{QString::fromUtf8("a\u2067b\u2069")}
                                        << QStringList{};
        // The message closes its own override, so nothing is added. The expected text runs up to
        // the closing span tag to show that no mark follows the "c".
        QTest::newRow("closed override stays") << QString::fromUtf8("a\u202Eb\u202Cc")
                                               << QStringList{QString::fromUtf8("a\u202Eb\u202Cc</span>")}
                                               << QStringList{QString::fromUtf8("\u202C\u202C")};
    }
    void textRendering() {
        QFETCH(QString, message);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString line = render(message);
        for (const QString& p : present) QVERIFY2(line.contains(p), qPrintable(p + QStringLiteral(" in ") + line));
        for (const QString& a : absent) QVERIFY2(!line.contains(a), qPrintable(a + QStringLiteral(" in ") + line));
    }

    // Turning emoticons off does not turn the no-parse tags into text: they are removed all the
    // same, and ":) :)" is left.
    void emoticonsOffKeepText() {
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->setShowEmoticonsChecked(false);
        tab->appendMessage(QStringLiteral("[noparse]:)[/noparse] :)"), 17, {}, {});
        const QString line = lastLine(htmlLog(TextMessageTarget_CHANNEL));
        QVERIFY(line.contains(QStringLiteral(":) :)")));
        QVERIFY(!line.contains(QStringLiteral("smile.png")));
    }

    // The closing mark comes after the link and before the colon, so a name that turns the
    // direction round affects neither the colon nor the message.
    void senderOverrideClosed() {
        const QString sender = QString::fromUtf8("<a href=\"client://9/u~N\">\u202Eevil</a>");
        const QString line = render(QStringLiteral("text"), 17, sender);
        QVERIFY2(line.contains(QString::fromUtf8("\u202Eevil</a>\u202C:")), qPrintable(line));
    }

    // Blanks are made fixed in the visible name only. Within the tag they belong to the link's
    // target, which would no longer be the same.
    void senderLinkTagKeepsDoubleBlank() {
        const QString sender = QStringLiteral("<a href=\"client://9/u~a  b\">a  b</a>");
        const QString line = render(QStringLiteral("t"), 17, sender);
        QVERIFY(line.contains(QStringLiteral("href=\"client://9/u~a  b\"")));
        QVERIFY(line.contains(QStringLiteral(">a&nbsp;&nbsp;b</a>")));
    }

    // The switch acts when a line is rendered, so the image is missing from the log and not just
    // hidden in the view.
    void lineMarkersOff() {
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->setLineMarkersChecked(false);
        tab->appendMessage(QStringLiteral("m"), 17, link(9, QStringLiteral("u")), QStringLiteral("N"));
        QVERIFY(!lastLine(htmlLog(TextMessageTarget_CHANNEL)).contains(QStringLiteral("<img")));
    }

    // ---- position, trimming and the return timer

    void awayKeepsSelectionAndReturns() {
        settings.m_maxLines = 20;
        auto tab = makeTab(TextMessageTarget_SERVER);
        auto* timer = new FakeTimer;
        // The tab takes ownership of the fake timer. The plain pointer is kept for looking only
        // and is good as long as the tab lives.
        tab->setScrollTimerForTesting(std::unique_ptr<ChatTabTimer>(timer));
        tab->show();
        for (int i = 0; i < 30; ++i) tab->appendMessage(QStringLiteral("line %1").arg(i), 0, {}, {});
        // Thirty lines came in, and ten were cut at once since the view stands at its end. For the
        // same reason no timer runs.
        QCOMPARE(tab->document()->blockCount(), 20);
        QVERIFY(!timer->active);
        // The reader selects something: lines keep coming, nothing is cut
        // below the limit plus the margin, and the selection stays.
        QTextCursor c = tab->textCursor();
        c.setPosition(0);
        // Selects the first word of the oldest line, which is the one that trimming would remove
        // first.
        c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        tab->setTextCursor(c);
        const QString selected = tab->textCursor().selectedText();
        for (int i = 0; i < 40; ++i) tab->appendMessage(QStringLiteral("more %1").arg(i), 0, {}, {});
        QCOMPARE(tab->textCursor().selectedText(), selected);
        QVERIFY(tab->document()->blockCount() > 20);
        QVERIFY(timer->active);
        QCOMPARE(timer->interval, 120000);
        // Forty lines arrived but the timer was started once. If each line started it anew, a busy
        // chat would put off the return to the end for as long as it goes on.
        QCOMPARE(timer->starts, 1);
        // Fires the timeout by hand instead of waiting two minutes. It drops the selection, cuts
        // the lines that had been let through and goes to the end.
        tab->onScrollTimeout();
        QVERIFY(!tab->textCursor().hasSelection());
        QCOMPARE(tab->document()->blockCount(), 20);
        QCOMPARE(tab->verticalScrollBar()->value(), tab->verticalScrollBar()->maximum());
        QVERIFY(!timer->active);
        // At the end again: a new line stops a running timer.
        timer->start(120000);
        tab->appendMessage(QStringLiteral("end"), 0, {}, {});
        QVERIFY(!timer->active);
        // The limit is shared, and init does not set it back.
        settings.m_maxLines = 500;
    }

    void scrolledUpStartsTimer() {
        settings.m_maxLines = 50;
        auto tab = makeTab(TextMessageTarget_SERVER);
        auto* timer = new FakeTimer;
        tab->setScrollTimerForTesting(std::unique_ptr<ChatTabTimer>(timer));
        tab->show();
        for (int i = 0; i < 50; ++i) tab->appendMessage(QStringLiteral("line %1").arg(i), 0, {}, {});
        // Without a range the position 0 would be the end as well, and the reader would not count
        // as scrolled up.
        QVERIFY(tab->verticalScrollBar()->maximum() > 0);
        tab->verticalScrollBar()->setValue(0);
        tab->appendMessage(QStringLiteral("new"), 0, {}, {});
        QVERIFY(timer->active);
        QCOMPARE(tab->verticalScrollBar()->value(), 0);
        settings.m_maxLines = 500;
    }

    // No fake here: this shows that a tab brings a working timer of its own, which the two tests
    // above replace.
    void realTimerIsTheTabs() {
        auto tab = makeTab(TextMessageTarget_SERVER);
        tab->show();
        for (int i = 0; i < 40; ++i) tab->appendMessage(QStringLiteral("line %1").arg(i), 0, {}, {});
        tab->verticalScrollBar()->setValue(0);
        tab->appendMessage(QStringLiteral("new"), 0, {}, {});
        QVERIFY(tab->scrollTimerActive());
    }

    // ---- input history and names

    void history() {
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        for (int i = 0; i < 25; ++i) {
            tab->setInputText(QStringLiteral("l%1").arg(i));
            tab->addToHistory();
        }
        // The list is cut to 20 before the new line is stored, so it settles at 21. With l0 to l24
        // entered, l4 to l24 are left.
        QCOMPARE(tab->history().size(), 21);
        QCOMPARE(tab->history().first(), QStringLiteral("l4"));
        tab->setInputText(QStringLiteral("l24"));
        tab->addToHistory();
        // Trimmed to 20 first, then the repeated line is not stored again.
        QCOMPARE(tab->history().size(), 20);
        QCOMPARE(tab->history().last(), QStringLiteral("l24"));
        tab->setInputText(QStringLiteral("half"));
        // "half" was never stored. Going back from it gives the newest line and has to keep the
        // unfinished one, which the step forward from l24 returns further down.
        QCOMPARE(tab->browseHistory(0), QStringLiteral("l24"));
        // The test puts the returned line into the field itself before it browses on.
        tab->setInputText(QStringLiteral("l24"));
        QCOMPARE(tab->browseHistory(0), QStringLiteral("l23"));
        tab->setInputText(QStringLiteral("l23"));
        QCOMPARE(tab->browseHistory(1), QStringLiteral("l24"));
        QCOMPARE(tab->browseHistory(1), QStringLiteral("half"));
        // 7 is neither of the two directions, so the text of the field comes back as it is.
        QCOMPARE(tab->browseHistory(7), tab->getInputText());
        auto empty = makeTab(TextMessageTarget_CHANNEL);
        empty->setInputText(QStringLiteral("x"));
        // With nothing stored, both directions give back what is in the field, so the typed text
        // is not lost.
        QCOMPARE(empty->browseHistory(0), QStringLiteral("x"));
        QCOMPARE(empty->browseHistory(1), QStringLiteral("x"));
    }

    // Qt reads a single "&" in a tab's label as the mark of a shortcut key and does not show it;
    // doubled, it shows as one.
    void tabTextDoublesAmpersand() {
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->setTabName(QStringLiteral("Rock & Roll"));
        QCOMPARE(tab->getTabText(), QStringLiteral("Rock && Roll"));
    }

    void tabTextOfContacts_data() {
        QTest::addColumn<int>("showType");
        QTest::addColumn<QString>("text");
        // The custom name goes into brackets only where the nickname stands beside it; shown alone
        // it has none.
        QTest::newRow("custom and nickname") << 0 << "[Buddy] Nick";
        QTest::newRow("custom only") << 1 << "Buddy";
        QTest::newRow("nickname") << 2 << "Nick";
    }
    void tabTextOfContacts() {
        QFETCH(int, showType);
        QFETCH(QString, text);
        env.contacts->status.insert(QStringLiteral("pal"), 0);
        env.contacts->names.insert(QStringLiteral("pal"), {showType, QStringLiteral("Buddy")});
        auto tab = makeTab(TextMessageTarget_CLIENT, 5, QStringLiteral("pal"));
        tab->setTabName(QStringLiteral("Nick"));
        QCOMPARE(tab->getTabText(), text);
        // The same identifier in a channel tab: the contact's custom name is for private chats and
        // must not show here.
        auto channel = makeTab(TextMessageTarget_CHANNEL, 5, QStringLiteral("pal"));
        channel->setTabName(QStringLiteral("Nick"));
        QCOMPARE(channel->getTabText(), QStringLiteral("Nick"));
        env.contacts->status.clear();
        env.contacts->names.clear();
    }

    void flagsSignal() {
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        int emitted = 0;
        connect(tab.get(), &ChatTab::flagsChanged, this, [&](ChatTab* t) {
            // On a mismatch the macro leaves the lambda before the count goes up, so the count at
            // the end fails as well.
            QCOMPARE(t, tab.get());
            ++emitted;
        });
        tab->setUnreadFlag();
        tab->setInactiveFlag();
        // 6 is 4 for unread and 2 for inactive, as the 2 left after clearing unread shows. Each of
        // the three calls changes the flags, and each emits once.
        QCOMPARE(tab->flags(), quint32(6));
        tab->clearUnreadFlag();
        QCOMPARE(tab->flags(), quint32(2));
        QCOMPARE(emitted, 3);
    }

    void contextMenuActions() {
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        QMenu menu;
        tab->addChatActions(&menu);
        QStringList texts;
        for (QAction* a : menu.actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"Show Emoticons", "Show Line Markers", "-", "Clear"}));
        tab->appendMessage(QStringLiteral("x"), 0, {}, {});
        // Clear is found by its place at the end, which the comparison of the texts has just
        // confirmed.
        menu.actions().last()->trigger();
        QVERIFY(tab->toPlainText().isEmpty());
    }

    // The links are 623 and 323 characters long, of which 23 are tags, scheme and label. Joined by
    // a blank, the two make 947 and stay in one message.
    void dropPacking() {
        const QString a = QStringLiteral("[URL=vmxfile://%1]%2[/URL]").arg(QString(600, QLatin1Char('a')), QStringLiteral("A"));
        const QString b = QStringLiteral("[URL=vmxfile://%1]%2[/URL]").arg(QString(300, QLatin1Char('b')), QStringLiteral("B"));
        QCOMPARE(ChatTab::packFileLinks(a + QLatin1Char(' ') + b), (QStringList{a + QLatin1Char(' ') + b}));
        // Two long links would make 1247 characters and are split between them, never inside a
        // link.
        QCOMPARE(ChatTab::packFileLinks(a + QLatin1Char(' ') + a).size(), 2);
        // No two of them fit together, so each gets its own message.
        QCOMPARE(ChatTab::packFileLinks(a + QLatin1Char(' ') + a + QLatin1Char(' ') + a).size(), 3);
    }

    // ---- emoticon table order

    // The text span of a rendered line with each emoticon image as
    // "{file}" and every other tag dropped.
    static QString emoticonsIn(const QString& line) {
        static const QRegularExpression image(QStringLiteral("<img src=\"[^\"]*emoticons/([^\"]+)\" width=\"16\" height=\"16\">"));
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        const qsizetype start = line.indexOf(QStringLiteral("<span class=\"TextMessage_Text\">"));
        QString text = line.mid(start);
        // The images have to be replaced first, as the next step removes every tag that is left.
        // An image that ends in emoticons/big.png becomes {big.png}.
        text.replace(image, QStringLiteral("{\\1}"));
        text.remove(tag);
        return text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).trimmed();
    }

    void overlappingCodesFollowTableOrder_data() {
        QTest::addColumn<chattextpatterns::EmoticonTable>("table");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const chattextpatterns::EmoticonTable big{{":))", "big.png"}, {":)", "smile.png"}};
        const chattextpatterns::EmoticonTable small{{":)", "smile.png"}, {":))", "big.png"}};
        // Where codes overlap, the table's order decides and not the length: ":))" comes first
        // here and is taken whole.
        QTest::newRow("longer code first") << big << "a :)) b :)" << "a {big.png} b {smile.png}";
        // With ":)" first, the longer code never gets its turn, and its last bracket stays behind
        // as text.
        QTest::newRow("shorter code first") << small << "a :)) b :)" << "a {smile.png}) b {smile.png}";
        const chattextpatterns::EmoticonTable nose{{":-)", "nose.png"}, {":-", "flat.png"}};
        const chattextpatterns::EmoticonTable flat{{":-", "flat.png"}, {":-)", "nose.png"}};
        QTest::newRow(":-) before :-") << nose << ":-) :-" << "{nose.png} {flat.png}";
        QTest::newRow(":- before :-)") << flat << ":-) :-" << "{flat.png}) {flat.png}";
        // A later code that occurs in the image an earlier one put in.
        QTest::newRow("later code inside an earlier image") << chattextpatterns::EmoticonTable{{":)", "smile.png"}, {"16", "n.png"}}
                                                            << ":) 16" << "{smile.png} {n.png}";
        // An entry with "[noparse]" in place of an image is passed over, and the next entry with
        // the same code supplies the image.
        QTest::newRow("no-parse entries skipped") << chattextpatterns::EmoticonTable{{":)", "[noparse]"}, {":)", "smile.png"}}
                                                  << ":)" << "{smile.png}";
    }
    void overlappingCodesFollowTableOrder() {
        QFETCH(chattextpatterns::EmoticonTable, table);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        const chattextpatterns::EmoticonTable saved = ChatTab::emoticons();
        ChatTab::setEmoticons(table);
        const QString line = render(message);
        // The table is static. It is put back before the comparison, which would leave the
        // function on a failure.
        ChatTab::setEmoticons(saved);
        QCOMPARE(emoticonsIn(line), shown);
    }

    // The codes come from the active pack's definitions, or from the
    // default pack's when the active pack has none: the chat line and the
    // popup button show the image of the pack the code came from, so an
    // image is never missing.
    void emoticonImageFromThePackOfItsCodes_data() {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QString>("imageFile");    // the pack's definitions give ":)" this image
        QTest::addColumn<QString>("imageFolder");  // under the program folder
        // The folder of "bare" exists but has no definitions, so both codes and image have to come
        // from the default pack.
        QTest::newRow("pack without emoticons") << "bare" << "smile.png" << "gfx/default/emoticons/";
        QTest::newRow("pack with its own") << "own" << "own.png" << "gfx/own/emoticons/";
        QTest::newRow("default pack") << "" << "smile.png" << "gfx/default/emoticons/";
    }
    void emoticonImageFromThePackOfItsCodes() {
        QFETCH(QString, pack);
        QFETCH(QString, imageFile);
        QFETCH(QString, imageFolder);
        QTemporaryDir program;
        QVERIFY(program.isValid());
        const QString root = program.path() + QLatin1Char('/');
        // Made here because the loop below leaves this pack out; it only writes the packs that
        // have definitions.
        QVERIFY(QDir().mkpath(root + QStringLiteral("gfx/bare")));
        QImage face(16, 16, QImage::Format_ARGB32);
        face.fill(Qt::yellow);
        const QList<QPair<QString, QString>> packs = {{QStringLiteral("default"), QStringLiteral("smile.png")},
                                                     {QStringLiteral("own"), QStringLiteral("own.png")}};
        for (const auto& [name, file] : packs) {
            const QString folder = root + QStringLiteral("gfx/") + name + QStringLiteral("/emoticons/");
            QVERIFY(QDir().mkpath(folder));
            QFile definitions(folder + QStringLiteral("emoticons.txt"));
            QVERIFY(definitions.open(QIODevice::WriteOnly));
            // Gives a line such as smile.png=":)", the image's file name followed by its code in
            // quotation marks.
            definitions.write(file.toUtf8() + "=\":)\"\n");
            definitions.close();
            QVERIFY(face.save(folder + file));
        }
        // From here until the folder and the pack are set back there must be no check that can
        // return early. Later tests would otherwise look for images in a temporary folder that is
        // gone.
        IconManager::setProgramFolderForTesting(root);
        IconManager::setIconPack(pack);
        const chattextpatterns::EmoticonTable saved = ChatTab::emoticons();
        ChatTab::setEmoticons({{QStringLiteral(":)"), imageFile}});
        const QString line = render(QStringLiteral("hi :)"));
        Emoticon button(imageFile, QStringLiteral(":)"), nullptr);
        // Taken while the pack is still set; the result is kept and checked after the cleanup.
        const bool buttonShowsImage = !button.icon().pixmap(16, 16).isNull();
        ChatTab::setEmoticons(saved);
        IconManager::setProgramFolderForTesting(programFolder());
        IconManager::setIconPack(QString());

        // Takes the whole path and not just the file name, because the pack's folder is what this
        // test is about.
        static const QRegularExpression image(QStringLiteral("<img src=\"([^\"]*emoticons/[^\"]*)\" width"));
        const QRegularExpressionMatch match = image.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // For "bare" this is gfx/default/emoticons/smile.png under the temporary folder, although
        // "bare" is the active pack.
        QCOMPARE(match.captured(1), root + imageFolder + imageFile);
        QVERIFY(QFileInfo::exists(match.captured(1)));
        QVERIFY(buttonShowsImage);
    }

    // ---- chat text patterns

    void urlPatterns() {
        // A tag without a value has its target between the tags, and one with a value has it after
        // the "=". Capital and small letters are both accepted in the tag's name.
        QCOMPARE(chattextpatterns::collectUrls(QStringLiteral("[URL]http://a[/URL] x [URL]http://b[/URL]")),
                 (QStringList{"http://a", "http://b"}));
        QCOMPARE(chattextpatterns::collectUrls(QStringLiteral("[url=http://t]text[/url]")), QStringList{"http://t"});
        // The scheme of a file link, unlike the tags, has to be in small letters.
        QVERIFY(!chattextpatterns::isFileLink(QStringLiteral("VMXFILE://x")));
        QVERIFY(chattextpatterns::isFileLink(QStringLiteral("vmxfile://x")));
        // Looks the table up the other way round, from image to code; an image that is not in it
        // gives an empty string.
        QCOMPARE(chattextpatterns::emoticonCodeForImage(ChatTab::emoticons(), QStringLiteral("wink.png")), QStringLiteral(";)"));
        QCOMPARE(chattextpatterns::emoticonCodeForImage(ChatTab::emoticons(), QStringLiteral("none.png")), QString());
    }
};

QTEST_MAIN(TestChatTab)
#include "tst_chattab.moc"
