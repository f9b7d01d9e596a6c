// Offline messages end to end: two connections of two identities on one
// loopback server through the real library and bridge. A finds B by
// nickname and leaves a message; B's open inbox refreshes, B reads, replies
// and deletes; the server's refusals reach the composer's notice.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include "foundation/uilog.h"
#include "liveviewfixture.h"
#include "offlinemessagesdialog.h"
#include "offlinemessagesdialogmanager.h"
#include "offlinemessagesmodel.h"
#include "offlinemessagesnew.h"
#include "offlinemessagessortproxy.h"
#include "offlinemessagestext.h"
#include "offlinemessagesview.h"
#include "widgets/esclineedit.h"

using liveview::Process;
using vmx::loopback::LoopbackServer;
using vmx::loopback::ServerConfig;

namespace {

// The identity the next view connects with.
class SwitchedIdentity : public SvIdentities {
public:
    // Handed to whoever asks, whatever name is asked for, so it has to be set before a view
    // connects.
    QString current;
    QString getIdentity(const QString&) override { return current; }
    // Stores nothing, so that connectView alone decides which identity is current.
    void setIdentity(const QString&, const QString&) override {}
};

// The chat seam as the program forwards it: inboxes and composers are ours.
class InboxChat : public SvChat {
public:
    // One manager serves both connections; the handler id tells their inboxes apart.
    bool hasOfflineInbox(uint64 h) const override { return OfflineMessagesDialogManager::instance()->hasDialog(h); }
    void refreshOfflineInbox(uint64 h) override { OfflineMessagesDialogManager::instance()->refreshList(h); }
    void openOfflineCompose(uint64 h, const QString& nickname, const QString& uid) override {
        OfflineMessagesDialogManager::instance()->openCompose(h, nickname, uid);
    }
};

// The library allocates the string, so it is copied and then given back through
// vmxclient_freeMemory. Returns an empty string when the library makes none.
QString newIdentity() {
    char* made = nullptr;
    QString identity;
    if (vmxclient_createIdentity(&made) == 0 && made) {
        identity = QString::fromUtf8(made);
        vmxclient_freeMemory(made);
    }
    return identity;
}

// Only visible composers count. One that is closed but not yet destroyed is left out, so a test
// can wait for this list to become empty.
QList<OfflineMessagesNew*> composers() {
    QList<OfflineMessagesNew*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<OfflineMessagesNew*>(w); c && c->isVisible()) out << c;
    return out;
}

}  // namespace

// The slots share one server and two connections and run in the order declared. A connects first
// and is session 0 on the server, B is session 1. Most tests begin by expecting B's inbox to be
// empty, so a test that stores messages for B also removes them and waits until the server's store
// is empty. A's inbox keeps the reply sent by findSendReadReplyDelete.
class TestOfflineMessagesLive : public QObject {
    Q_OBJECT
    RecordingSeams* m_seams = nullptr;
    // Shared with the installed seam: a change to current made here is what the next view gets.
    std::shared_ptr<SwitchedIdentity> m_identity = std::make_shared<SwitchedIdentity>();
    std::unique_ptr<LoopbackServer> m_server;
    ServerView* m_a = nullptr;
    ServerView* m_b = nullptr;
    QString m_uidA, m_uidB;
    // Text of the log lines seen by the observer. A test clears it before the action whose lines
    // it looks for.
    QStringList m_log;

    // Returns null when the connection is not established within 60 seconds; initTestCase checks
    // for that.
    ServerView* connectView(const QString& identity, const QString& nickname) {
        m_identity->current = identity;
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = m_server->port();
        info.nickname = nickname;
        auto* view = new ServerView(nullptr, nullptr, info);
        if (!QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000))
            return nullptr;
        // Keeps the event loop running a little longer, so that what the server sends right after
        // the connection can be handled before a test starts.
        QTest::qWait(300);
        return view;
    }
    // Relies on the connection order in initTestCase. A view other than m_a counts as session 1.
    size_t sessionOf(ServerView* view) const { return view == m_a ? 0 : 1; }
    // Earlier tests send the same commands, so a caller compares with a count taken before its own
    // action.
    int countCommands(ServerView* view, const std::string& name) const {
        int n = 0;
        for (const auto& c : m_server->commands(sessionOf(view)))
            if (c.name == name) ++n;
        return n;
    }
    // A composer of A with the nickname typed into its entry and Return pressed.
    OfflineMessagesNew* composeTo(const QString& nickname) {
        // The look-up may still be running on return; callers wait for the uid or for
        // lookupRunning() to turn false.
        auto* compose = new OfflineMessagesNew(m_a->getServerConnectionHandlerID());
        compose->show();
        EscLineEdit* entry = compose->entries().value(0);
        if (entry == nullptr) return compose;
        QTest::keyClicks(entry, nickname);
        QTest::keyClick(entry, Qt::Key_Return);
        return compose;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void emptyInboxIsNoError();
    void findSendReadReplyDelete();
    void unreadDeleteAsks_data();
    void unreadDeleteAsks();
    void hostileBodiesReachTheInboxUnchanged();
    void refusals_data();
    void refusals();
    void unsendableFindClearsTheMark();
};

void TestOfflineMessagesLive::initTestCase() {
    Process::get();
    m_seams = new RecordingSeams;
    // Both seams have to be in place before connectView makes the first view.
    ServerViewSeams::current().identities = m_identity;
    ServerViewSeams::current().chat = std::make_shared<InboxChat>();
    uilog::setObserverForTesting([this](int, const QString& text, const QString&) { m_log << text; });
    ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    // Time stamps of stored messages from a fixed clock.
    config.wallClockSeconds = [] { return uint64_t(1700000000); };
    m_server = std::make_unique<LoopbackServer>(config);
    // Has to come before connectView, which asks the server for its port.
    m_server->start();
    const QString identityB = newIdentity();
    // A before B: sessionOf and the session numbers passed to the server depend on this order.
    m_a = connectView(Process::get().identity, QStringLiteral("Alice"));
    QVERIFY(m_a);
    m_b = connectView(identityB, QStringLiteral("Receiver"));
    QVERIFY(m_b);
    m_uidA = QString::fromStdString(m_server->uniqueIdOf(0));
    m_uidB = QString::fromStdString(m_server->uniqueIdOf(1));
    QVERIFY(!m_uidB.isEmpty() && m_uidA != m_uidB);
    // Maps a handler id to its view, null for an id of neither connection. The members are read at
    // call time, so the mapping follows m_a and m_b.
    OfflineMessagesDialogManager::instance()->serverViewOf = [this](uint64 h) -> ServerView* {
        if (m_a && m_a->getServerConnectionHandlerID() == h) return m_a;
        if (m_b && m_b->getServerConnectionHandlerID() == h) return m_b;
        return nullptr;
    };
    m_seams->prompts->answer(QStringLiteral("offlineMessageNotSent"), 0);
}

void TestOfflineMessagesLive::cleanupTestCase() {
    for (OfflineMessagesNew* c : composers()) c->close();
    // The inbox goes before the view it belongs to. m_b is null when the set-up failed, hence the
    // 0.
    if (auto* inbox = OfflineMessagesDialogManager::instance()->dialog(m_b ? m_b->getServerConnectionHandlerID() : 0))
        delete inbox;
    for (ServerView* v : {m_a, m_b}) {
        if (!v) continue;
        v->onDisconnectRequest(false);
        // Runs the event loop so the disconnect can complete. The result is not used: after 20
        // seconds the view is deleted all the same.
        QTest::qWaitFor([v] { return v->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
        delete v;
    }
    if (m_server) m_server->stop();
    // The observer captures this and must not outlive the test object.
    uilog::setObserverForTesting({});
    delete m_seams;
}

void TestOfflineMessagesLive::emptyInboxIsNoError() {
    m_log.clear();
    auto* inbox = OfflineMessagesDialogManager::instance()->showOfflineMessages(m_b);
    QVERIFY(inbox);
    // A row count of zero also holds before the server has answered, so the log line is what shows
    // that the answer came.
    QVERIFY(QTest::qWaitFor([this] { return m_log.contains(QStringLiteral("Offlinemessages are empty")); }, 20000));
    QCOMPARE(inbox->model()->rowCount(), 0);
    // The same inbox is brought forward, not a second one.
    QCOMPARE(OfflineMessagesDialogManager::instance()->showOfflineMessages(m_b), inbox);
}

// Follows one message from A's look-up to B's deletion. Each step works on the state the step
// before left, so the blocks can't be reordered.
void TestOfflineMessagesLive::findSendReadReplyDelete() {
    OfflineMessagesDialog* inbox = OfflineMessagesDialogManager::instance()->showOfflineMessages(m_b);
    QVERIFY(inbox);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 0, 20000);
    // A fixed locale other than C shows that the date column follows the default locale. Set
    // before the message arrives, and put back to C once the date is checked.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // A finds B by nickname.
    OfflineMessagesNew* compose = composeTo(QStringLiteral("Receiver"));
    // The composer may be destroyed when it closes itself, so from sending on it is only looked at
    // through this guard.
    QPointer<OfflineMessagesNew> guard(compose);
    EscLineEdit* entry = compose->entries().value(0);
    QVERIFY(entry);
    QTRY_COMPARE_WITH_TIMEOUT(compose->uidOf(entry), m_uidB, 20000);
    const auto find = m_server->awaitCommand("clientdbfind", 0);
    QVERIFY(find);
    // The typed name is searched as a prefix: "Receiver" goes out as "Receiver%".
    QCOMPARE(find->get("pattern"), std::string("Receiver%"));
    QTRY_VERIFY_WITH_TIMEOUT(!compose->lookupRunning(), 20000);
    // Outer blanks are dropped and inner runs become one, giving "Hello there" in the command; the
    // body below goes out unchanged.
    compose->subjectLine()->setText(QStringLiteral("  Hello   there "));
    compose->textEdit()->setPlainText(QStringLiteral("first line\nsecond [b]line[/b]"));
    QVERIFY(compose->sendButton()->isEnabled());
    QTest::mouseClick(compose->sendButton(), Qt::LeftButton);
    // Every recipient got it: the window closes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull() || !guard->isVisible(), 20000);
    const auto add = m_server->awaitCommand("messageadd", 0);
    QVERIFY(add);
    QCOMPARE(add->get("subject"), std::string("Hello there"));
    QCOMPARE(add->get("message"), std::string("first line\nsecond [b]line[/b]"));

    // B's open inbox refreshes with the new message, unread and bold.
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 1, 20000);
    OfflineMessagesModel* model = inbox->model();
    // Column 1 holds the subject, 2 the sender's name, 3 the date; item 4 carries the sender's
    // uid, the message id and the text as data roles.
    QCOMPARE(model->item(0, 1)->text(), QStringLiteral("Hello there"));
    QCOMPARE(model->item(0, 1)->font().weight(), QFont::Bold);
    QCOMPARE(model->item(0, 3)->text(),
             QLocale().toString(QDateTime::fromSecsSinceEpoch(1700000000), QLocale::ShortFormat));
    QCOMPARE(model->item(0, 4)->data(OfflineMessagesModel::SenderUidRole).toString(), m_uidA);
    // The sender's uid is checked at once, but the name may follow later, so this column is waited
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(model->item(0, 2)->text(), QStringLiteral("Alice"), 20000);
    QLocale::setDefault(QLocale::c());

    // B reads: the flag goes at once, the text arrives and is kept.
    const QModelIndex first = inbox->proxy()->index(0, 0);
    inbox->view()->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    inbox->view()->setCurrentIndex(first);
    // Calling the handler directly moves no selection, so the two lines above set it as a click
    // would.
    inbox->onMessageItemClicked(first);
    QCOMPARE(model->item(0, 1)->font().weight(), QFont::Normal);
    const auto flag = m_server->awaitCommand("messageupdateflag", 1);
    QVERIFY(flag);
    QCOMPARE(flag->get("flag"), std::string("1"));
    QTRY_COMPARE_WITH_TIMEOUT(model->item(0, 4)->data(OfflineMessagesModel::MessageTextRole).toString(),
                              QStringLiteral("first line\nsecond [b]line[/b]"), 20000);
    QCOMPARE(inbox->subjectLine()->text(), QStringLiteral("Hello there"));
    QVERIFY(m_server->offlineMessages(m_uidB.toStdString()).at(0).read);

    // B replies: subject, recipient and quotation are prefilled.
    QVERIFY(inbox->replyButton()->isEnabled());
    inbox->onClickedReply();
    // Exactly one visible composer also shows that A's has gone.
    QList<OfflineMessagesNew*> open = composers();
    QCOMPARE(open.size(), 1);
    OfflineMessagesNew* reply = open.first();
    QCOMPARE(reply->windowTitle(), QStringLiteral("Reply Offline Message"));
    QCOMPARE(reply->subjectLine()->text(), QStringLiteral("Re: Hello there"));
    QCOMPARE(reply->entries().size(), 1);
    // The recipient is already resolved, so the reply can be sent without a look-up.
    QCOMPARE(reply->uidOf(reply->entries().first()), m_uidA);
    // Each line of the body gets "> " in front, and its markup is quoted as plain characters.
    QCOMPARE(reply->textEdit()->toPlainText(),
             QStringLiteral("\"Alice\" wrote:\n> first line\n> second [b]line[/b]\n"));
    reply->textEdit()->textCursor().insertText(QStringLiteral("thanks"));
    QPointer<OfflineMessagesNew> replyGuard(reply);
    QTest::mouseClick(reply->sendButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(replyGuard.isNull() || !replyGuard->isVisible(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->offlineMessages(m_uidA.toStdString()).size(), size_t(1), 20000);
    QCOMPARE(m_server->offlineMessages(m_uidA.toStdString()).at(0).subject, std::string("Re: Hello there"));

    // B deletes the read message without a question.
    m_seams->prompts->clear();
    inbox->view()->selectionModel()->select(inbox->proxy()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    inbox->onClickedDelete();
    // The row goes without waiting for the server; its store is checked separately with a timeout.
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(m_seams->prompts->asked().isEmpty());
    QVERIFY(m_server->awaitCommand("messagedel", 1));
    QTRY_VERIFY_WITH_TIMEOUT(m_server->offlineMessages(m_uidB.toStdString()).empty(), 20000);
    QVERIFY(inbox->subjectLine()->text().isEmpty());
}

void TestOfflineMessagesLive::unreadDeleteAsks_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("kept");
    // The number is the button the prompt is answered with: 1 declines, 0 confirms.
    QTest::newRow("no keeps the row") << 1 << true;
    QTest::newRow("yes deletes") << 0 << false;
}

void TestOfflineMessagesLive::unreadDeleteAsks() {
    QFETCH(int, button);
    QFETCH(bool, kept);
    OfflineMessagesDialog* inbox = OfflineMessagesDialogManager::instance()->showOfflineMessages(m_b);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 0, 20000);
    // Put straight into the server's store, with an empty subject and the last argument false for
    // unread.
    m_server->scriptOfflineMessage(m_uidB.toStdString(), m_uidA.toStdString(), "", "body", 1600000000, false);
    // The growth of the unread count refreshes the inbox in the main case;
    // here the count may already stand at one, so the list is asked for.
    inbox->refreshList();
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 1, 20000);
    QCOMPARE(inbox->model()->item(0, 1)->text(), QStringLiteral("<no Subject>"));
    m_seams->prompts->clear();
    m_seams->prompts->answer(QStringLiteral("UnreadOfflineMessages"), button);
    inbox->view()->selectionModel()->select(inbox->proxy()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    inbox->onClickedDelete();
    QCOMPARE(m_seams->prompts->askedKeys(), QStringList{QStringLiteral("UnreadOfflineMessages")});
    // The subject must be escaped in the prompt, or rich text would take <no Subject> for a tag
    // and swallow it.
    QVERIFY(m_seams->prompts->asked().first().request.text.contains(QLatin1String("&lt;no Subject&gt;")));
    QCOMPARE(inbox->model()->rowCount(), kept ? 1 : 0);
    if (kept) {
        // A reply to a subject-less message keeps the subject empty.
        inbox->view()->setCurrentIndex(inbox->proxy()->index(0, 0));
        inbox->onClickedReply();
        QList<OfflineMessagesNew*> open = composers();
        QCOMPARE(open.size(), 1);
        // The placeholder shown in the list must not come back as "Re: <no Subject>".
        QCOMPARE(open.first()->subjectLine()->text(), QString());
        QCOMPARE(open.first()->uidOf(open.first()->entries().value(0)), m_uidA);
        open.first()->close();
        // Tidy up for the next row.
        m_seams->prompts->answer(QStringLiteral("UnreadOfflineMessages"), 0);
        inbox->view()->selectionModel()->select(inbox->proxy()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        inbox->onClickedDelete();
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_server->offlineMessages(m_uidB.toStdString()).empty(), 20000);
}

void TestOfflineMessagesLive::hostileBodiesReachTheInboxUnchanged() {
    OfflineMessagesDialog* inbox = OfflineMessagesDialogManager::instance()->showOfflineMessages(m_b);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 0, 20000);
    // The bytes ff and fe never occur in valid UTF-8; e2 80 ae is U+202E, the right-to-left
    // override.
    const std::string plain = "<script>alert(1)</script> <b>x</b> \xff\xfe [url=javascript:alert(1)]j[/url] "
                              "[url=http://a/\" onclick=\"x]q[/url] \xe2\x80\xae" "rev";
    // The markup is escaped inside the XML, so decoding yields the characters <i>it</i>, which
    // must show as text and not as italics.
    const std::string xmlBody = "<offlineMessage><plainText>&lt;i&gt;it&lt;/i&gt; \xe2\x80\xae" "r</plainText>"
                                "</offlineMessage>";
    m_server->scriptOfflineMessage(m_uidB.toStdString(), m_uidA.toStdString(), "<b>s</b>", plain, 1, true);
    m_server->scriptOfflineMessage(m_uidB.toStdString(), m_uidA.toStdString(), "xml", xmlBody, 2, true);
    inbox->refreshList();
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 2, 20000);
    OfflineMessagesModel* model = inbox->model();
    for (int row = 0; row < 2; ++row) {
        const int r = model->rowOfMessage(model->item(row, 4)->data(OfflineMessagesModel::MessageIdRole).toULongLong());
        // The proxy may order rows differently from the model, so the source row is mapped before
        // the click.
        inbox->onMessageItemClicked(inbox->proxy()->mapFromSource(model->index(r, 0)));
        // A message's text is filled in only after the click, so both rows are waited for before
        // their contents are compared.
        QTRY_VERIFY_WITH_TIMEOUT(!model->item(r, 4)->data(OfflineMessagesModel::MessageTextRole).toString().isEmpty(),
                                 20000);
    }
    // The order of the two rows is not assumed: the subject tells which is which, and the other
    // row is 1 - plainRow.
    const int plainRow = model->item(0, 1)->text() == QLatin1String("<b>s</b>") ? 0 : 1;
    const QString stored = model->item(plainRow, 4)->data(OfflineMessagesModel::MessageTextRole).toString();
    // Bad bytes arrive as U+FFFD, the rest byte for byte.
    QCOMPARE(stored, QString::fromUtf8(plain.data(), int(plain.size())));
    QVERIFY(stored.contains(QChar(0xFFFD)));
    // The model keeps the text as it came; escaping happens here, when it is turned into HTML for
    // display.
    const QString html = offlinemessagestext::displayHtml(stored).html;
    QVERIFY(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive));
    // A quote inside a [url=] target must not end the attribute it is written into.
    QVERIFY(!html.contains(QLatin1String("\" onclick")));
    // Reading the HTML back through a document gives what a reader sees, with the tags as literal
    // characters.
    QTextDocument doc;
    doc.setHtml(html);
    QVERIFY(doc.toPlainText().contains(QLatin1String("<script>alert(1)</script> <b>x</b>")));
    const QString xmlStored = model->item(1 - plainRow, 4)->data(OfflineMessagesModel::MessageTextRole).toString();
    doc.setHtml(offlinemessagestext::displayHtml(xmlStored).html);
    QVERIFY(doc.toPlainText().contains(QStringLiteral("<i>it</i> \u202Er")));
    // The subject is a plain text item.
    QCOMPARE(model->item(plainRow, 1)->text(), QStringLiteral("<b>s</b>"));
    m_seams->prompts->answer(QStringLiteral("UnreadOfflineMessages"), 0);
    inbox->view()->selectAll();
    inbox->onClickedDelete();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->offlineMessages(m_uidB.toStdString()).empty(), 20000);
}

void TestOfflineMessagesLive::refusals_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<bool>("refuseFind");
    QTest::addColumn<bool>("refuseAdd");
    QTest::addColumn<QString>("notice");
    // Needs no refusal switch: no client of this server is called Nobody.
    QTest::newRow("unknown nickname 0x501") << QStringLiteral("Nobody") << false << false
                                            << QStringLiteral("The nickname is unknown on this server.");
    QTest::newRow("no search right 0xA08")
        << QStringLiteral("Receiver") << true << false
        << QStringLiteral("You have no permission to search for users on this server, so you can only use existing contacts.");
    QTest::newRow("no offline right 0xA08") << QStringLiteral("Receiver") << false << true
                                            << QStringLiteral("You don't have the permission to send offline messages.");
}

void TestOfflineMessagesLive::refusals() {
    QFETCH(QString, nickname);
    QFETCH(bool, refuseFind);
    QFETCH(bool, refuseAdd);
    QFETCH(QString, notice);
    // Set before composeTo, whose Return key already starts the look-up.
    m_server->setRefuseDatabaseFind(refuseFind);
    m_server->setRefuseOfflineMessages(refuseAdd);
    const int findsBefore = countCommands(m_a, "clientdbfind");
    OfflineMessagesNew* compose = composeTo(nickname);
    // Wait for the command first: lookupRunning() alone could be false because nothing had started
    // yet.
    QTRY_COMPARE_WITH_TIMEOUT(countCommands(m_a, "clientdbfind"), findsBefore + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!compose->lookupRunning(), 20000);
    // Here the look-up has to succeed, so that the notice comes from the refused message and not
    // from the search.
    if (refuseAdd) {
        compose->textEdit()->setPlainText(QStringLiteral("text"));
        QTest::mouseClick(compose->sendButton(), Qt::LeftButton);
    }
    // Asks whether the label itself is shown within the composer, whatever the state of the
    // window.
    QTRY_VERIFY_WITH_TIMEOUT(compose->noticeLabel()->isVisibleTo(compose), 20000);
    QCOMPARE(compose->noticeLabel()->text(), notice);
    QCOMPARE(compose->entries().value(0)->styleSheet(), QStringLiteral("color:red;"));
    // The window stays; a later lookup is not blocked.
    QVERIFY(compose->isVisible());
    QVERIFY(!compose->lookupRunning());
    // The switches belong to the server both connections share, so they are reset before the next
    // row or test.
    m_server->setRefuseDatabaseFind(false);
    m_server->setRefuseOfflineMessages(false);
    compose->close();
    QTRY_VERIFY_WITH_TIMEOUT(composers().isEmpty(), 20000);
}

void TestOfflineMessagesLive::unsendableFindClearsTheMark() {
    // A connection id the library does not know refuses the request at once.
    constexpr uint64 kUnknownHandler = 987654;
    auto& manager = *OfflineMessagesDialogManager::instance();
    const auto previous = manager.serverViewOf;
    // The composer still finds a view, A's, for the invented id, while the library refuses that
    // id. Other ids go to the saved mapping.
    manager.serverViewOf = [this, previous](uint64 h) { return h == kUnknownHandler ? m_a : previous(h); };
    auto* compose = new OfflineMessagesNew(kUnknownHandler);
    compose->show();
    EscLineEdit* entry = compose->entries().value(0);
    QVERIFY(entry);
    m_log.clear();
    // Two different names, so that the second is a new look-up and not a repeat of the first.
    for (const QString& typed : {QStringLiteral("Receiver"), QStringLiteral("Receive")}) {
        entry->clear();
        QTest::keyClicks(entry, typed);
        QTest::keyClick(entry, Qt::Key_Return);
        // No waiting here: the request fails within the key press, so the mark must be cleared by
        // the time it returns.
        QVERIFY(!compose->lookupRunning());
    }
    // Both look-ups were tried: the first did not block the second.
    QCOMPARE(m_log.filter(QStringLiteral("Error requesting to find client in database: ")).size(), 2);
    // Puts back the plain mapping, which the manager goes on using after this test.
    manager.serverViewOf = previous;
    compose->close();
    QTRY_VERIFY_WITH_TIMEOUT(composers().isEmpty(), 20000);
}

QTEST_MAIN(TestOfflineMessagesLive)
#include "tst_offlinemessages_live.moc"
