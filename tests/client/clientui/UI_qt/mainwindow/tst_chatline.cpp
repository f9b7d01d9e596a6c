// The chat line: what Return does with a line (limit, built-in and plug-in
// commands, chat text by tab mode) and the form of plug-ins' console
// messages.

#include <QtTest>

#include "shell/chatlinecommands.h"

namespace {

// Plays the chat window for ChatLineCommands. The upper fields are the state a test sets before
// pressing Return, the lists below are what the commands did with it. By default there is a
// channel tab on connection 7 that is not cut off.
class FakeChat : public ChatLineHost {
public:
    bool tab = true;
    std::uint64_t handler = 7;
    int mode = kChannelChat;
    bool cutOff = false;
    // The only command a plug-in accepts, compared as a whole: "/kw" alone or "/kw  on" would be
    // refused.
    QSet<QString> pluginCommands{QStringLiteral("/kw on")};

    int historyAdds = 0;
    QStringList appended;
    // Clearing and closing share one list so that their order can be checked. Sent and appended
    // texts have their own lists, so their order relative to these events is not seen.
    QStringList events;  // "clearTab", "closeTab", "closeWindow", "clearLine"
    QStringList commands;
    QStringList sent;    // "<offline|online>:<bbcode>"

    bool hasCurrentTab() const override { return tab; }
    std::uint64_t currentTabHandlerID() const override { return handler; }
    int currentTabMode() const override { return mode; }
    std::uint64_t currentTabTargetID() const override { return 3; }
    bool currentTabCutOff() const override { return cutOff; }
    void addCurrentInputToHistory() override { ++historyAdds; }
    void appendToCurrentTab(const QString& html) override { appended.append(html); }
    void clearCurrentTab() override { events.append(QStringLiteral("clearTab")); }
    void closeCurrentTab() override { events.append(QStringLiteral("closeTab")); }
    void closeWindow() override { events.append(QStringLiteral("closeWindow")); }
    void clearChatLine() override { events.append(QStringLiteral("clearLine")); }
    bool processPluginCommand(std::uint64_t id, const QString& command) override {
        // Recorded before the answer is given, so refused commands show up too, as "7:/bad" would
        // for connection 7.
        commands.append(QString::number(id) + QLatin1Char(':') + command);
        return pluginCommands.contains(command);
    }
    void sendToCurrentTab(const QString& bbcode, bool offline) override {
        sent.append(QLatin1String(offline ? "offline:" : "online:") + bbcode);
    }
};

// For lines without formatting: the same text serves as the plain text and as the BBCode. Tests in
// which the two differ call ChatLineCommands::enter() directly.
void enter(FakeChat& chat, const QString& text) { ChatLineCommands::enter(chat, text, text); }

}  // namespace

class ChatLineTest : public QObject {
    Q_OBJECT

private slots:
    // Exactly the limit is sent; one character more is refused as a whole and not cut short. The
    // refusal shows the limit message and empties the line.
    void messageLimit() {
        FakeChat chat;
        enter(chat, QString(kChatMessageLimit, QLatin1Char('a')));
        QCOMPARE(chat.sent.size(), 1);
        QVERIFY(chat.appended.isEmpty());

        FakeChat over;
        enter(over, QString(kChatMessageLimit + 1, QLatin1Char('a')));
        QVERIFY(over.sent.isEmpty());
        QCOMPARE(over.appended, QStringList{ChatLineCommands::limitExceededHtml()});
        QCOMPARE(over.events, QStringList{"clearLine"});
        QCOMPARE(over.historyAdds, 1);  // refused, still in the history
    }

    // Three reasons to do nothing: no tab, a tab whose handler is 0, and an empty line.
    void nothingWithoutTabOrConnection() {
        FakeChat none;
        none.tab = false;
        enter(none, QStringLiteral("hi"));
        FakeChat offline;
        offline.handler = 0;
        enter(offline, QStringLiteral("hi"));
        FakeChat empty;
        enter(empty, QString());
        for (FakeChat* chat : {&none, &offline, &empty}) {
            QVERIFY(chat->sent.isEmpty());
            QVERIFY(chat->events.isEmpty());  // the text stays in the line
            QCOMPARE(chat->historyAdds, 0);
        }
    }

    // Each row is one line typed into a fresh chat, with everything it may cause. A slash with a
    // letter after it is a command; followed by a blank, a digit or nothing it is sent as chat.
    void commands_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("appended");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("sent");
        // The blank at the end is kept in the message. It also makes the line differ from the
        // built-in /help, and the fake plug-ins do not know it either, so it ends as invalid.
        const QString invalidHelp = ChatLineCommands::invalidCommandHtml(QStringLiteral("/help "));
        QTest::newRow("/help") << "/help" << 2 << QStringList{ChatLineCommands::helpHtml()} << QStringList{"clearLine"}
                               << QStringList{};
        QTest::newRow("/help with a blank goes to the plug-ins")
            << "/help " << 2 << QStringList{invalidHelp} << QStringList{"clearLine"} << QStringList{};
        QTest::newRow("slash blank is chat") << "/ x" << 2 << QStringList{} << QStringList{"clearLine"}
                                             << QStringList{"online:/ x"};
        QTest::newRow("slash digit is chat") << "/1" << 2 << QStringList{} << QStringList{"clearLine"}
                                             << QStringList{"online:/1"};
        QTest::newRow("slash alone is chat") << "/" << 2 << QStringList{} << QStringList{"clearLine"}
                                             << QStringList{"online:/"};
        // The tab is closed first and the line cleared after it; the same order holds for /clear
        // and /exit.
        QTest::newRow("/close in a channel tab") << "/close" << 2 << QStringList{}
                                                 << QStringList{"closeTab", "clearLine"} << QStringList{};
        QTest::newRow("/close in a private tab") << "/close" << 1 << QStringList{}
                                                 << QStringList{"closeTab", "clearLine"} << QStringList{};
        // Mode 3 is the tab that /close leaves open. The command still counts as handled: no error
        // appears, nothing is sent and the line is cleared.
        QTest::newRow("/close in the server tab") << "/close" << 3 << QStringList{} << QStringList{"clearLine"}
                                                  << QStringList{};
        QTest::newRow("/clear") << "/clear" << 2 << QStringList{} << QStringList{"clearTab", "clearLine"}
                                << QStringList{};
        QTest::newRow("/exit") << "/exit" << 2 << QStringList{} << QStringList{"closeWindow", "clearLine"}
                               << QStringList{};
        QTest::newRow("built-ins are case-sensitive")
            << "/Help" << 2 << QStringList{ChatLineCommands::invalidCommandHtml(QStringLiteral("/Help"))}
            << QStringList{"clearLine"} << QStringList{};
    }
    // Comparing whole lists also proves what did not happen, for example that a command was not
    // sent as chat as well.
    void commands() {
        QFETCH(QString, line);
        QFETCH(int, mode);
        QFETCH(QStringList, appended);
        QFETCH(QStringList, events);
        QFETCH(QStringList, sent);
        FakeChat chat;
        chat.mode = mode;
        enter(chat, line);
        QCOMPARE(chat.appended, appended);
        QCOMPARE(chat.events, events);
        QCOMPARE(chat.sent, sent);
    }

    // Both parts run in order; one error line quotes the whole line, as text.
    void pluginCommandLine() {
        FakeChat chat;
        const QString line = QStringLiteral("/bad <b>x</b>; /kw on");
        enter(chat, line);
        // The line is split at the semicolon and the blank after it is dropped. The refused first
        // part does not keep the second from running.
        QCOMPARE(chat.commands, (QStringList{"7:/bad <b>x</b>", "7:/kw on"}));
        QCOMPARE(chat.appended.size(), 1);
        // The angle brackets have to arrive escaped, or the typed tags would take effect in the
        // tab's HTML.
        QCOMPARE(chat.appended.first(),
                 QStringLiteral("<span style=\"color:red;\">Invalid command or missing parameters: "
                                "/bad &lt;b&gt;x&lt;/b&gt;; /kw on</span>"));
        // An accepted command leaves no trace in the tab.
        FakeChat good;
        enter(good, QStringLiteral("/kw on"));
        QVERIFY(good.appended.isEmpty());
    }

    // On a cut-off tab the text is still handed over, marked as offline. The differing arguments
    // show that the BBCode is sent and not the plain text.
    void cutOffTabSendsOffline() {
        FakeChat chat;
        chat.cutOff = true;
        ChatLineCommands::enter(chat, QStringLiteral("hello"), QStringLiteral("[b]hello[/b]"));
        QCOMPARE(chat.sent, QStringList{"offline:[b]hello[/b]"});
    }

    void chatTextGoesAsBBCodeWithPlainSpaces() {
        FakeChat chat;
        // The second argument holds a no-break space, U+00A0, where an ordinary space is expected
        // in the sent text.
        ChatLineCommands::enter(chat, QStringLiteral("a b"), QStringLiteral("a\u00A0b"));
        QCOMPARE(chat.sent, QStringList{"online:a b"});
    }

    // BBCode becomes HTML while HTML in the message stays visible text. This only works if the
    // message is escaped before the tags are put in; the other way round the new <b> would be
    // escaped too.
    void consoleMessages() {
        const QString bold = ChatLineCommands::consoleMessageHtml(QStringLiteral("[b]loud[/b]"));
        QVERIFY2(bold.contains(QStringLiteral("<b>loud</b>")), qPrintable(bold));
        QVERIFY(bold.startsWith(QStringLiteral("<span style=\"font-family:'MS LineDraw';color:darkBlue;\">")));
        QVERIFY(bold.endsWith(QStringLiteral("</span>")));
        // Covers both remaining conversions in one message: the typed tag is escaped and the line
        // feed becomes a <br>.
        const QString html = ChatLineCommands::consoleMessageHtml(QStringLiteral("<i>x</i>\nnext"));
        QVERIFY2(html.contains(QStringLiteral("&lt;i&gt;x&lt;/i&gt;")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<i>")));
        QVERIFY(html.contains(QStringLiteral("<br>")));
    }
};

// Runs with a core application only, so the code under test must not create widgets.
QTEST_GUILESS_MAIN(ChatLineTest)
#include "tst_chatline.moc"
