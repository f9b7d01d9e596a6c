// Offline messages end to end: two connections of two identities on one
// loopback server through the real library and bridge. A finds B by
// nickname and leaves a message; B's open inbox refreshes, B reads, replies
// and deletes; the server's refusals reach the composer's notice. The inbox's
// menu, keys, Ctrl-click selection, client drops, stored sort and splitter,
// a quick fall and rise of the unread count and a dropped connection, each
// against what the server then holds. Both list models run under the model
// tester.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <utility>

#include <vmxclient/vmxclient.h>

#include "foundation/mimeclientitem.h"
#include "foundation/uilog.h"
#include "liveviewfixture.h"
#include "chat/offlinemessages/offlinemessagesdialog.h"
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "chat/offlinemessages/offlinemessagesmodel.h"
#include "chat/offlinemessages/offlinemessagesnew.h"
#include "chat/offlinemessages/offlinemessagessortproxy.h"
#include "chat/offlinemessages/offlinemessagestext.h"
#include "chat/offlinemessages/offlinemessagesview.h"
#include "servertabs/textbrowser.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/esclineedit.h"
#include "widgets/improvedtexteditdrop.h"

using liveview::Process;
using vmx::loopback::LoopbackServer;
using vmx::loopback::ServerCommand;
using vmx::loopback::ServerConfig;
using vmx::loopback::StoredOfflineMessage;

namespace {

// The identity the next view connects with.
class SwitchedIdentity : public SvIdentities {
public:
    QString current;
    QString getIdentity(const QString&) override { return current; }
    void setIdentity(const QString&, const QString&) override {}
};

// The chat seam as the program forwards it: inboxes and composers are ours.
class InboxChat : public SvChat {
public:
    bool hasOfflineInbox(uint64 h) const override { return OfflineMessagesDialogManager::instance()->hasDialog(h); }
    void refreshOfflineInbox(uint64 h) override { OfflineMessagesDialogManager::instance()->refreshList(h); }
    void openOfflineCompose(uint64 h, const QString& nickname, const QString& uid) override {
        OfflineMessagesDialogManager::instance()->openCompose(h, nickname, uid);
    }
};

QString newIdentity() {
    char* made = nullptr;
    QString identity;
    if (vmxclient_createIdentity(&made) == 0 && made) {
        identity = QString::fromUtf8(made);
        vmxclient_freeMemory(made);
    }
    return identity;
}

// Runs an action while the question with this key is asked (as the user
// would act while the box is up), then answers from the table.
class ActWhileAsked : public SvPrompts {
public:
    ActWhileAsked(QString key, std::function<void()> during)
        : m_next(ServerViewSeams::current().prompts), m_key(std::move(key)), m_during(std::move(during)) {
        ServerViewSeams::current().prompts = std::shared_ptr<SvPrompts>(this, [](SvPrompts*) {});
    }
    ~ActWhileAsked() override { ServerViewSeams::current().prompts = m_next; }
    SvPromptAnswer ask(QWidget* parent, const SvPromptRequest& request) override {
        if (request.key == m_key && m_during) std::exchange(m_during, nullptr)();
        return m_next->ask(parent, request);
    }
    void show(QWidget* parent, const SvPromptRequest& request) override { m_next->show(parent, request); }
    bool acted() const { return !m_during; }

private:
    std::shared_ptr<SvPrompts> m_next;
    QString m_key;
    std::function<void()> m_during;
};

QList<OfflineMessagesNew*> composers() {
    QList<OfflineMessagesNew*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<OfflineMessagesNew*>(w); c && c->isVisible()) out << c;
    return out;
}

}  // namespace

class TestOfflineMessagesLive : public QObject {
    Q_OBJECT
    RecordingSeams* m_seams = nullptr;
    std::shared_ptr<SwitchedIdentity> m_identity = std::make_shared<SwitchedIdentity>();
    std::unique_ptr<LoopbackServer> m_server;
    ServerView* m_a = nullptr;
    ServerView* m_b = nullptr;
    QString m_uidA, m_uidB;
    QStringList m_log;
    QStringList m_leveled;  // "<level> <text>"

    ServerView* connectView(const QString& identity, const QString& nickname) {
        m_identity->current = identity;
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = m_server->port();
        info.nickname = nickname;
        auto* view = new ServerView(nullptr, nullptr, info);
        if (!QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000))
            return nullptr;
        QTest::qWait(300);
        return view;
    }
    // The latest session of the view's identity (a reconnect makes a new one).
    size_t sessionOf(ServerView* view) const {
        const std::string uid = (view == m_a ? m_uidA : m_uidB).toStdString();
        size_t found = view == m_a ? 0 : 1;
        for (size_t i = 0; i < m_server->sessionCount(); ++i)
            if (m_server->uniqueIdOf(i) == uid) found = i;
        return found;
    }
    int countCommands(ServerView* view, const std::string& name) const {
        int n = 0;
        for (const auto& c : m_server->commands(sessionOf(view)))
            if (c.name == name) ++n;
        return n;
    }
    // A composer of A with the nickname typed into its entry and Return pressed.
    OfflineMessagesNew* composeTo(const QString& nickname) {
        auto* compose = new OfflineMessagesNew(m_a->getServerConnectionHandlerID());
        // Found clients join the contacts list while it is shown.
        new QAbstractItemModelTester(compose->contactsModel(), compose);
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
    void listAskedBeforeADeleteLeavesItOut();
    void refusals_data();
    void refusals();
    void unsendableFindClearsTheMark();
    void contextMenu_data();
    void contextMenu();
    void keysOpenAndDelete();
    void replyAfterHomeOrEndTakesThatRowsSubject_data();
    void replyAfterHomeOrEndTakesThatRowsSubject();
    void ctrlClickSelection();
    void droppedClientOpensComposerOnceNamed();
    void splitterAndSortSurviveReopening();
    void quickFallAndRiseRefreshes();
    void xmlBoxOutlivesTheInbox_data();
    void xmlBoxOutlivesTheInbox();
    void unreadQuestionOutlivesTheInbox();
    void refusedDeleteKeepsTheRow();
    void returnLooksUpOnlyAnEditedNickname();
    void sendSkipsEmptyAndMarksUnresolved_data();
    void sendSkipsEmptyAndMarksUnresolved();
    void answerErrorsAreLogged_data();
    void answerErrorsAreLogged();
    void reconnectKeepsThenReloads();

private:
    OfflineMessagesDialog* inboxOf(ServerView* view) {
        OfflineMessagesDialog* inbox = OfflineMessagesDialogManager::instance()->showOfflineMessages(view);
        if (inbox != nullptr && inbox->findChild<QAbstractItemModelTester*>() == nullptr) {
            new QAbstractItemModelTester(inbox->model(), inbox);
            new QAbstractItemModelTester(inbox->proxy(), inbox);
        }
        return inbox;
    }
    // B's inbox filled with these (subject, read) messages from A, time
    // stamps 100, 200, ... so the default order (date descending) is known.
    OfflineMessagesDialog* inboxWith(const QList<QPair<QString, bool>>& messages) {
        OfflineMessagesDialog* inbox = inboxOf(m_b);
        if (inbox == nullptr) return nullptr;
        uint64_t stamp = 100;
        for (const auto& m : messages) {
            m_server->scriptOfflineMessage(m_uidB.toStdString(), m_uidA.toStdString(), m.first.toStdString(),
                                           "text of " + m.first.toStdString(), stamp, m.second);
            stamp += 100;
        }
        if (!syncList(inbox) || inbox->model()->rowCount() != messages.size()) return nullptr;
        return inbox;
    }
    // The proxy row (view order) holding this subject, -1 when none.
    static int viewRowOf(OfflineMessagesDialog* inbox, const QString& subject) {
        for (int r = 0; r < inbox->proxy()->rowCount(); ++r)
            if (inbox->proxy()->index(r, 1).data().toString() == subject) return r;
        return -1;
    }
    static void clickRow(OfflineMessagesDialog* inbox, int viewRow, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTreeView* view = inbox->view();
        const QRect rect = view->visualRect(inbox->proxy()->index(viewRow, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, rect.center());
    }
    static QStringList selectedSubjects(OfflineMessagesDialog* inbox) {
        QStringList out;
        for (int r = 0; r < inbox->proxy()->rowCount(); ++r)
            if (inbox->view()->selectionModel()->isSelected(inbox->proxy()->index(r, 0)))
                out << inbox->proxy()->index(r, 1).data().toString();
        return out;
    }
    // The list shows exactly the messages the server keeps, once the reload
    // and every list answer still on its way (the unread count's own
    // refresh) have come in. The inbox leaves out rows deleted while a list
    // was on its way, so one reload is enough: a second would hide a row
    // that came back.
    bool syncList(OfflineMessagesDialog* inbox) {
        auto same = [&] {
            QSet<quint64> shown;
            for (int r = 0; r < inbox->model()->rowCount(); ++r)
                shown << inbox->model()->item(r, 4)->data(OfflineMessagesModel::MessageIdRole).toULongLong();
            QSet<quint64> kept;
            for (const StoredOfflineMessage& m : m_server->offlineMessages(m_uidB.toStdString())) kept << m.id;
            return inbox->listAnswersPending() == 0 && shown == kept && inbox->model()->rowCount() == kept.size();
        };
        inbox->onClickedReload();
        return QTest::qWaitFor(same, 20000);
    }
    // Every stored message of B goes, so the next case starts empty.
    bool emptyInbox() {
        auto* inbox = inboxOf(m_b);
        if (inbox == nullptr || !syncList(inbox)) return false;
        m_seams->prompts->answer(QStringLiteral("UnreadOfflineMessages"), 0);
        inbox->view()->selectAll();
        inbox->onClickedDelete();
        return QTest::qWaitFor([&] { return m_server->offlineMessages(m_uidB.toStdString()).empty(); }, 20000) &&
               syncList(inbox);
    }
    // The context menu as it was shown at a row, with one entry triggered.
    struct MenuSeen {
        bool shown = false;
        bool enabled = false;
        QStringList entries;  // "-" for a separator
        QList<bool> entriesEnabled;
    };
    MenuSeen runMenu(OfflineMessagesDialog* inbox, const QPoint& at, const QString& trigger) {
        MenuSeen seen;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            poll.stop();
            seen.shown = true;
            seen.enabled = menu->isEnabled();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                seen.entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
                seen.entriesEnabled << a->isEnabled();
                if (!trigger.isEmpty() && a->text() == trigger) chosen = a;
            }
            // As a click would: a disabled entry or menu does nothing.
            if (chosen != nullptr && chosen->isEnabled() && menu->isEnabled()) chosen->trigger();
            menu->close();
        });
        poll.start();
        inbox->onCustomContextMessagesMenuRequested(at);
        return seen;
    }
    static QPoint rowPoint(OfflineMessagesDialog* inbox, int viewRow) {
        return inbox->view()->visualRect(inbox->proxy()->index(viewRow, 1)).center();
    }
    static void selectRows(OfflineMessagesDialog* inbox, const QList<int>& viewRows) {
        QItemSelection selection;
        for (int r : viewRows)
            selection.select(inbox->proxy()->index(r, 0), inbox->proxy()->index(r, inbox->proxy()->columnCount() - 1));
        inbox->view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (!viewRows.isEmpty())
            inbox->view()->selectionModel()->setCurrentIndex(inbox->proxy()->index(viewRows.first(), 0),
                                                             QItemSelectionModel::NoUpdate);
    }
    std::optional<StoredOfflineMessage> stored(const QString& subject) const {
        for (const StoredOfflineMessage& m : m_server->offlineMessages(m_uidB.toStdString()))
            if (m.subject == subject.toStdString()) return m;
        return std::nullopt;
    }
    // The last command of that name from B's session, as the server got it.
    std::optional<ServerCommand> lastCommandOfB(const std::string& name) const {
        std::optional<ServerCommand> last;
        for (const auto& c : m_server->commands(sessionOf(m_b)))
            if (c.name == name) last = c;
        return last;
    }
    static QDragEnterEvent* dragEnter(OfflineMessagesDialog* inbox, QMimeData* data) {
        return new QDragEnterEvent(inbox->rect().center(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                                   Qt::NoModifier);
    }
    QString m_identityB;
    QTemporaryDir m_config;
};

void TestOfflineMessagesLive::initTestCase() {
    // Settings of this run only (the inbox stores its sort and splitter).
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    Process::get();
    m_seams = new RecordingSeams;
    ServerViewSeams::current().identities = m_identity;
    ServerViewSeams::current().chat = std::make_shared<InboxChat>();
    uilog::setObserverForTesting([this](int level, const QString& text, const QString&) {
        m_log << text;
        m_leveled << QStringLiteral("%1 %2").arg(level).arg(text);
    });
    ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    // Time stamps of stored messages from a fixed clock.
    config.wallClockSeconds = [] { return uint64_t(1700000000); };
    m_server = std::make_unique<LoopbackServer>(config);
    m_server->start();
    m_identityB = newIdentity();
    m_a = connectView(Process::get().identity, QStringLiteral("Alice"));
    QVERIFY(m_a);
    m_b = connectView(m_identityB, QStringLiteral("Receiver"));
    QVERIFY(m_b);
    m_uidA = QString::fromStdString(m_server->uniqueIdOf(0));
    m_uidB = QString::fromStdString(m_server->uniqueIdOf(1));
    QVERIFY(!m_uidB.isEmpty() && m_uidA != m_uidB);
    OfflineMessagesDialogManager::instance()->serverViewOf = [this](uint64 h) -> ServerView* {
        if (m_a && m_a->getServerConnectionHandlerID() == h) return m_a;
        if (m_b && m_b->getServerConnectionHandlerID() == h) return m_b;
        return nullptr;
    };
    m_seams->prompts->answer(QStringLiteral("offlineMessageNotSent"), 0);
}

void TestOfflineMessagesLive::cleanupTestCase() {
    for (OfflineMessagesNew* c : composers()) c->close();
    if (auto* inbox = OfflineMessagesDialogManager::instance()->dialog(m_b ? m_b->getServerConnectionHandlerID() : 0))
        delete inbox;
    for (ServerView* v : {m_a, m_b}) {
        if (!v) continue;
        v->onDisconnectRequest(false);
        (void)QTest::qWaitFor([v] { return v->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
        delete v;
    }
    if (m_server) m_server->stop();
    uilog::setObserverForTesting({});
    delete m_seams;
}

void TestOfflineMessagesLive::emptyInboxIsNoError() {
    m_log.clear();
    auto* inbox = inboxOf(m_b);
    QVERIFY(inbox);
    // Without stored settings: newest first.
    QCOMPARE(inbox->proxy()->sortColumn(), 3);
    QCOMPARE(inbox->proxy()->sortOrder(), Qt::DescendingOrder);
    QVERIFY(QTest::qWaitFor([this] { return m_log.contains(QStringLiteral("Offlinemessages are empty")); }, 20000));
    QCOMPARE(inbox->model()->rowCount(), 0);
    // The same inbox is brought forward, not a second one.
    QCOMPARE(OfflineMessagesDialogManager::instance()->showOfflineMessages(m_b), inbox);
}

void TestOfflineMessagesLive::findSendReadReplyDelete() {
    OfflineMessagesDialog* inbox = inboxOf(m_b);
    QVERIFY(inbox);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 0, 20000);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // A finds B by nickname.
    OfflineMessagesNew* compose = composeTo(QStringLiteral("Receiver"));
    QPointer<OfflineMessagesNew> guard(compose);
    EscLineEdit* entry = compose->entries().value(0);
    QVERIFY(entry);
    QTRY_COMPARE_WITH_TIMEOUT(compose->uidOf(entry), m_uidB, 20000);
    const auto find = m_server->awaitCommand("clientdbfind", 0);
    QVERIFY(find);
    QCOMPARE(find->get("pattern"), std::string("Receiver%"));
    QTRY_VERIFY_WITH_TIMEOUT(!compose->lookupRunning(), 20000);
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
    QCOMPARE(model->item(0, 1)->text(), QStringLiteral("Hello there"));
    QCOMPARE(model->item(0, 1)->font().weight(), QFont::Bold);
    QCOMPARE(model->item(0, 3)->text(),
             QLocale().toString(QDateTime::fromSecsSinceEpoch(1700000000), QLocale::ShortFormat));
    QCOMPARE(model->item(0, 4)->data(OfflineMessagesModel::SenderUidRole).toString(), m_uidA);
    QTRY_COMPARE_WITH_TIMEOUT(model->item(0, 2)->text(), QStringLiteral("Alice"), 20000);
    QLocale::setDefault(QLocale::c());

    // B reads: the flag goes at once, the text arrives and is kept.
    const QModelIndex first = inbox->proxy()->index(0, 0);
    inbox->view()->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    inbox->view()->setCurrentIndex(first);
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
    QList<OfflineMessagesNew*> open = composers();
    QCOMPARE(open.size(), 1);
    OfflineMessagesNew* reply = open.first();
    QCOMPARE(reply->windowTitle(), QStringLiteral("Reply Offline Message"));
    QCOMPARE(reply->subjectLine()->text(), QStringLiteral("Re: Hello there"));
    QCOMPARE(reply->entries().size(), 1);
    QCOMPARE(reply->uidOf(reply->entries().first()), m_uidA);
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
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(m_seams->prompts->asked().isEmpty());
    QVERIFY(m_server->awaitCommand("messagedel", 1));
    QTRY_VERIFY_WITH_TIMEOUT(m_server->offlineMessages(m_uidB.toStdString()).empty(), 20000);
    QVERIFY(inbox->subjectLine()->text().isEmpty());
}

void TestOfflineMessagesLive::unreadDeleteAsks_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("kept");
    QTest::newRow("no keeps the row") << 1 << true;
    QTest::newRow("yes deletes") << 0 << false;
}

void TestOfflineMessagesLive::unreadDeleteAsks() {
    QFETCH(int, button);
    QFETCH(bool, kept);
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox = inboxOf(m_b);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 0, 20000);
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
    QVERIFY(m_seams->prompts->asked().first().request.text.contains(QLatin1String("&lt;no Subject&gt;")));
    QCOMPARE(inbox->model()->rowCount(), kept ? 1 : 0);
    if (kept) {
        // A reply to a subject-less message answers what the subject line
        // shows.
        inbox->view()->setCurrentIndex(inbox->proxy()->index(0, 0));
        inbox->onMessageItemClicked(inbox->proxy()->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(inbox->subjectLine()->text(), QStringLiteral("<no Subject>"), 20000);
        inbox->onClickedReply();
        QList<OfflineMessagesNew*> open = composers();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->subjectLine()->text(), QStringLiteral("Re: <no Subject>"));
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
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox = inboxOf(m_b);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 0, 20000);
    const std::string plain = "<script>alert(1)</script> <b>x</b> \xff\xfe [url=javascript:alert(1)]j[/url] "
                              "[url=http://a/\" onclick=\"x]q[/url] \xe2\x80\xae" "rev";
    const std::string xmlBody = "<offlineMessage><plainText>&lt;i&gt;it&lt;/i&gt; \xe2\x80\xae" "r</plainText>"
                                "</offlineMessage>";
    m_server->scriptOfflineMessage(m_uidB.toStdString(), m_uidA.toStdString(), "<b>s</b>", plain, 1, true);
    m_server->scriptOfflineMessage(m_uidB.toStdString(), m_uidA.toStdString(), "xml", xmlBody, 2, true);
    inbox->refreshList();
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 2, 20000);
    OfflineMessagesModel* model = inbox->model();
    for (int row = 0; row < 2; ++row) {
        const int r = model->rowOfMessage(model->item(row, 4)->data(OfflineMessagesModel::MessageIdRole).toULongLong());
        inbox->onMessageItemClicked(inbox->proxy()->mapFromSource(model->index(r, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(!model->item(r, 4)->data(OfflineMessagesModel::MessageTextRole).toString().isEmpty(),
                                 20000);
    }
    const int plainRow = model->item(0, 1)->text() == QLatin1String("<b>s</b>") ? 0 : 1;
    const QString stored = model->item(plainRow, 4)->data(OfflineMessagesModel::MessageTextRole).toString();
    // Bad bytes arrive as U+FFFD, the rest byte for byte.
    QCOMPARE(stored, QString::fromUtf8(plain.data(), int(plain.size())));
    QVERIFY(stored.contains(QChar(0xFFFD)));
    const QString html = offlinemessagestext::displayHtml(stored).html;
    QVERIFY(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive));
    QVERIFY(!html.contains(QLatin1String("\" onclick")));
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

void TestOfflineMessagesLive::listAskedBeforeADeleteLeavesItOut() {
    OfflineMessagesDialog* inbox = inboxWith({{QStringLiteral("gone"), true}, {QStringLiteral("stays"), true}});
    QVERIFY(inbox);
    QSignalSpy listed(m_b, &ServerView::offlineMessageList);
    const size_t deletes = size_t(countCommands(m_b, "messagedel"));
    // The list is asked for first, so the server's answer still holds the
    // message the delete right after it takes away.
    inbox->refreshList();
    selectRows(inbox, {viewRowOf(inbox, QStringLiteral("gone"))});
    inbox->onClickedDelete();
    QCOMPARE(inbox->model()->rowCount(), 1);
    QVERIFY(m_server->awaitCommand("messagedel", sessionOf(m_b), deletes + 1));
    // The inbox takes each entry before the spy does: both are in.
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 2, 20000);
    QCOMPARE(inbox->model()->rowCount(), 1);
    QCOMPARE(inbox->model()->item(0, 1)->text(), QStringLiteral("stays"));
    QVERIFY(!stored(QStringLiteral("gone")));
    QVERIFY(emptyInbox());
}

void TestOfflineMessagesLive::refusals_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<bool>("refuseFind");
    QTest::addColumn<bool>("refuseAdd");
    QTest::addColumn<QString>("notice");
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
    m_server->setRefuseDatabaseFind(refuseFind);
    m_server->setRefuseOfflineMessages(refuseAdd);
    const int findsBefore = countCommands(m_a, "clientdbfind");
    OfflineMessagesNew* compose = composeTo(nickname);
    QTRY_COMPARE_WITH_TIMEOUT(countCommands(m_a, "clientdbfind"), findsBefore + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!compose->lookupRunning(), 20000);
    if (refuseAdd) {
        compose->textEdit()->setPlainText(QStringLiteral("text"));
        QTest::mouseClick(compose->sendButton(), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(compose->noticeLabel()->isVisibleTo(compose), 20000);
    QCOMPARE(compose->noticeLabel()->text(), notice);
    QCOMPARE(compose->entries().value(0)->styleSheet(), QStringLiteral("color:red;"));
    // The window stays; a later lookup is not blocked.
    QVERIFY(compose->isVisible());
    QVERIFY(!compose->lookupRunning());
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
    manager.serverViewOf = [this, previous](uint64 h) { return h == kUnknownHandler ? m_a : previous(h); };
    auto* compose = new OfflineMessagesNew(kUnknownHandler);
    compose->show();
    EscLineEdit* entry = compose->entries().value(0);
    QVERIFY(entry);
    m_log.clear();
    for (const QString& typed : {QStringLiteral("Receiver"), QStringLiteral("Receive")}) {
        entry->clear();
        QTest::keyClicks(entry, typed);
        QTest::keyClick(entry, Qt::Key_Return);
        QVERIFY(!compose->lookupRunning());
    }
    // Both look-ups were tried: the first did not block the second.
    QCOMPARE(m_log.filter(QStringLiteral("Error requesting to find client in database: ")).size(), 2);
    manager.serverViewOf = previous;
    compose->close();
    QTRY_VERIFY_WITH_TIMEOUT(composers().isEmpty(), 20000);
}

void TestOfflineMessagesLive::contextMenu_data() {
    QTest::addColumn<QList<int>>("selected");  // view rows: 0 m3, 1 m2 (unread), 2 m1
    QTest::addColumn<QString>("trigger");
    QTest::newRow("one: mark unread") << QList<int>{0} << QStringLiteral("Mark as Unread");
    QTest::newRow("two: mark read") << QList<int>{0, 1} << QStringLiteral("Mark as Read");
    QTest::newRow("two: delete") << QList<int>{0, 1} << QStringLiteral("Delete messages(s)");
    QTest::newRow("one: reload") << QList<int>{0} << QStringLiteral("Reload messages");
    QTest::newRow("one: reply") << QList<int>{0} << QStringLiteral("Reply to message");
    QTest::newRow("two: reply is off") << QList<int>{0, 1} << QStringLiteral("Reply to message");
    QTest::newRow("off the rows") << QList<int>{0} << QString();
}

// The list's menu: its entries and their states, and what each entry does
// on the server.
void TestOfflineMessagesLive::contextMenu() {
    QFETCH(QList<int>, selected);
    QFETCH(QString, trigger);
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox =
        inboxWith({{QStringLiteral("m1"), true}, {QStringLiteral("m2"), false}, {QStringLiteral("m3"), true}});
    QVERIFY(inbox);
    // The unread m2 raises the count, and that refreshes the list on its
    // own: counted only once its answer is in.
    QTRY_COMPARE_WITH_TIMEOUT(m_b->getUnreadOfflineMessages(), 1u, 20000);
    QVERIFY(syncList(inbox));
    QCOMPARE(viewRowOf(inbox, QStringLiteral("m3")), 0);
    QCOMPARE(viewRowOf(inbox, QStringLiteral("m2")), 1);
    selectRows(inbox, selected);
    m_seams->prompts->clear();
    m_seams->prompts->answer(QStringLiteral("UnreadOfflineMessages"), 0);
    const int lists = countCommands(m_b, "messagelist");
    const int flags = countCommands(m_b, "messageupdateflag");

    if (trigger.isEmpty()) {
        // Below the last row: no menu at all.
        const QPoint below(5, inbox->view()->viewport()->height() - 2);
        QVERIFY(!inbox->view()->indexAt(below).isValid());
        QVERIFY(!runMenu(inbox, below, QString()).shown);
        return;
    }
    const MenuSeen seen = runMenu(inbox, rowPoint(inbox, 0), trigger);
    QVERIFY(seen.shown);
    QVERIFY(seen.enabled);
    QCOMPARE(seen.entries, (QStringList{"Reply to message", "Delete messages(s)", "-", "Reload messages", "-",
                                        "Mark as Read", "Mark as Unread"}));
    QCOMPARE(seen.entriesEnabled.at(0), selected.size() == 1);
    QCOMPARE(seen.entriesEnabled.at(1), true);

    OfflineMessagesModel* model = inbox->model();
    auto weightOf = [&](const QString& subject) {
        const int r = inbox->proxy()->mapToSource(inbox->proxy()->index(viewRowOf(inbox, subject), 0)).row();
        return model->item(r, OfflineMessagesModel::SubjectColumn)->font().weight();
    };
    if (trigger == QLatin1String("Mark as Unread")) {
        QCOMPARE(weightOf(QStringLiteral("m3")), QFont::Bold);
        QTRY_VERIFY_WITH_TIMEOUT(!stored(QStringLiteral("m3"))->read, 20000);
        const auto sent = lastCommandOfB("messageupdateflag");
        QCOMPARE(sent->get("flag"), std::string("0"));
        QCOMPARE(sent->get("msgid"), std::to_string(stored(QStringLiteral("m3"))->id));
    } else if (trigger == QLatin1String("Mark as Read")) {
        // The already read row is skipped: one request, for m2.
        QCOMPARE(weightOf(QStringLiteral("m2")), QFont::Normal);
        QTRY_VERIFY_WITH_TIMEOUT(stored(QStringLiteral("m2"))->read, 20000);
        QCOMPARE(countCommands(m_b, "messageupdateflag"), flags + 1);
        QCOMPARE(lastCommandOfB("messageupdateflag")->get("msgid"), std::to_string(stored(QStringLiteral("m2"))->id));
    } else if (trigger == QLatin1String("Delete messages(s)")) {
        // m2 is unread: asked for, with its subject.
        QCOMPARE(m_seams->prompts->askedKeys(), QStringList{QStringLiteral("UnreadOfflineMessages")});
        QVERIFY(m_seams->prompts->asked().first().request.text.contains(QLatin1String("m2")));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->offlineMessages(m_uidB.toStdString()).size(), size_t(1), 20000);
        QVERIFY(stored(QStringLiteral("m1")));
        QCOMPARE(model->rowCount(), 1);
    } else if (trigger == QLatin1String("Reload messages")) {
        QTRY_COMPARE_WITH_TIMEOUT(countCommands(m_b, "messagelist"), lists + 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 3, 20000);
    } else if (selected.size() == 1) {
        const QList<OfflineMessagesNew*> open = composers();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->windowTitle(), QStringLiteral("Reply Offline Message"));
        QCOMPARE(open.first()->uidOf(open.first()->entries().value(0)), m_uidA);
        open.first()->close();
        QTRY_VERIFY_WITH_TIMEOUT(composers().isEmpty(), 20000);
    } else {
        // A disabled entry does nothing when triggered.
        QVERIFY(composers().isEmpty());
    }
}

// Up and Down open the message above or below before moving there; Del
// deletes the selection and the next row is opened.
void TestOfflineMessagesLive::keysOpenAndDelete() {
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox =
        inboxWith({{QStringLiteral("m1"), true}, {QStringLiteral("m2"), true}, {QStringLiteral("m3"), true}});
    QVERIFY(inbox);
    inbox->activateWindow();
    clickRow(inbox, viewRowOf(inbox, QStringLiteral("m3")));
    QTRY_COMPARE_WITH_TIMEOUT(inbox->subjectLine()->text(), QStringLiteral("m3"), 20000);
    const int gets = countCommands(m_b, "messageget");

    QTest::keyClick(inbox->view(), Qt::Key_Down);
    QCOMPARE(inbox->view()->currentIndex().row(), 1);
    QCOMPARE(inbox->view()->currentIndex().column(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->subjectLine()->text(), QStringLiteral("m2"), 20000);
    QCOMPARE(countCommands(m_b, "messageget"), gets + 1);
    QCOMPARE(lastCommandOfB("messageget")->get("msgid"), std::to_string(stored(QStringLiteral("m2"))->id));
    QTRY_VERIFY_WITH_TIMEOUT(inbox->browser()->toPlainText().contains(QLatin1String("text of m2")), 20000);

    // Back up: the text is kept, so no request.
    QTest::keyClick(inbox->view(), Qt::Key_Up);
    QCOMPARE(inbox->view()->currentIndex().row(), 0);
    QCOMPARE(inbox->subjectLine()->text(), QStringLiteral("m3"));
    QVERIFY(inbox->browser()->toPlainText().contains(QLatin1String("text of m3")));
    QCOMPARE(countCommands(m_b, "messageget"), gets + 1);
    // Up on the first row opens nothing more.
    QTest::keyClick(inbox->view(), Qt::Key_Up);
    QCOMPARE(inbox->view()->currentIndex().row(), 0);

    // Del on m3: gone at the server, the row below it is opened.
    QCOMPARE(selectedSubjects(inbox), QStringList{QStringLiteral("m3")});
    const std::string m3 = std::to_string(stored(QStringLiteral("m3"))->id);
    QTest::keyClick(inbox->view(), Qt::Key_Delete);
    QCOMPARE(inbox->model()->rowCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!stored(QStringLiteral("m3")), 20000);
    QCOMPARE(lastCommandOfB("messagedel")->get("msgid"), m3);
    // The removal moved the current row onto m2; the one below it is opened.
    QCOMPARE(selectedSubjects(inbox), QStringList{QStringLiteral("m1")});
    QTRY_COMPARE_WITH_TIMEOUT(inbox->subjectLine()->text(), QStringLiteral("m1"), 20000);
    QVERIFY(inbox->replyButton()->isEnabled());
}

void TestOfflineMessagesLive::replyAfterHomeOrEndTakesThatRowsSubject_data() {
    QTest::addColumn<int>("opened");  // view row opened by a click
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("current");  // view row the key moves to
    QTest::newRow("End") << 0 << int(Qt::Key_End) << 2;
    QTest::newRow("Home") << 2 << int(Qt::Key_Home) << 0;
}

// Home and End move the current row without opening it, so the subject
// line still shows the message opened before; Reply answers the current
// row, under its own subject.
void TestOfflineMessagesLive::replyAfterHomeOrEndTakesThatRowsSubject() {
    QFETCH(int, opened);
    QFETCH(int, key);
    QFETCH(int, current);
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox =
        inboxWith({{QStringLiteral("m1"), true}, {QStringLiteral("m2"), true}, {QStringLiteral("m3"), true}});
    QVERIFY(inbox);
    inbox->activateWindow();
    const QString openedSubject = inbox->proxy()->index(opened, 1).data().toString();
    const QString currentSubject = inbox->proxy()->index(current, 1).data().toString();
    QVERIFY(openedSubject != currentSubject);
    // Each case leaves no form open, also when it fails.
    const auto closeForms = qScopeGuard([] {
        for (OfflineMessagesNew* form : composers()) form->close();
        (void)QTest::qWaitFor([] { return composers().isEmpty(); }, 20000);
    });
    clickRow(inbox, opened);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->subjectLine()->text(), openedSubject, 20000);

    QTest::keyClick(inbox->view(), Qt::Key(key));
    QCOMPARE(inbox->view()->currentIndex().row(), current);
    QVERIFY(inbox->replyButton()->isEnabled());
    inbox->onClickedReply();
    const QList<OfflineMessagesNew*> open = composers();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first()->subjectLine()->text(), QStringLiteral("Re: ") + currentSubject);
}

// Ctrl-click never leaves the list without a selection; several selected
// rows go with one Delete.
void TestOfflineMessagesLive::ctrlClickSelection() {
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox =
        inboxWith({{QStringLiteral("m1"), true}, {QStringLiteral("m2"), true}, {QStringLiteral("m3"), true}});
    QVERIFY(inbox);
    clickRow(inbox, 0);
    QCOMPARE(selectedSubjects(inbox), QStringList{QStringLiteral("m3")});
    QVERIFY(inbox->replyButton()->isEnabled());
    // Ctrl-click on the only selected row keeps it.
    clickRow(inbox, 0, Qt::ControlModifier);
    QCOMPARE(selectedSubjects(inbox), QStringList{QStringLiteral("m3")});
    clickRow(inbox, 1, Qt::ControlModifier);
    clickRow(inbox, 2, Qt::ControlModifier);
    QCOMPARE(selectedSubjects(inbox), (QStringList{"m3", "m2", "m1"}));
    QVERIFY(!inbox->replyButton()->isEnabled());
    QVERIFY(inbox->deleteButton()->isEnabled());
    // Ctrl-click on one of several leaves exactly that one.
    clickRow(inbox, 1, Qt::ControlModifier);
    QCOMPARE(selectedSubjects(inbox), QStringList{QStringLiteral("m2")});
    QVERIFY(inbox->replyButton()->isEnabled());

    clickRow(inbox, 2, Qt::ControlModifier);
    QCOMPARE(selectedSubjects(inbox), (QStringList{"m2", "m1"}));
    const int dels = countCommands(m_b, "messagedel");
    QTest::mouseClick(inbox->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(countCommands(m_b, "messagedel"), dels + 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->offlineMessages(m_uidB.toStdString()).size(), size_t(1), 20000);
    QVERIFY(stored(QStringLiteral("m3")));
    QCOMPARE(inbox->model()->rowCount(), 1);
}

// A client dropped on the inbox: its name is asked for on entering; the
// drop opens a composer to it only once the name has arrived.
void TestOfflineMessagesLive::droppedClientOpensComposerOnceNamed() {
    OfflineMessagesDialog* inbox = inboxOf(m_b);
    QVERIFY(inbox);
    const std::string uid = "droppedUid0123456789abcdefg=";
    m_server->addDatabaseClient(uid, "Dropped");
    ClientMimeItem item;
    item.id = 0;
    item.name = QStringLiteral("whatever the drag says");
    item.uniqueIdentifier = QString::fromStdString(uid);
    QMimeData clients;
    clients.setData(QString::fromLatin1(clientmime::kClientUidList), ClientMimeItem::encode({item}));

    // Not client data: refused.
    QMimeData text;
    text.setText(QStringLiteral("plain"));
    std::unique_ptr<QDragEnterEvent> refused(dragEnter(inbox, &text));
    refused->ignore();
    QApplication::sendEvent(inbox, refused.get());
    QVERIFY(!refused->isAccepted());

    const int names = countCommands(m_b, "clientgetnamefromuid");
    QSignalSpy named(m_b, &ServerView::clientNamefromUID);
    std::unique_ptr<QDragEnterEvent> enter(dragEnter(inbox, &clients));
    enter->ignore();
    QApplication::sendEvent(inbox, enter.get());
    QVERIFY(enter->isAccepted());
    QCOMPARE(enter->dropAction(), Qt::CopyAction);
    QDropEvent early(inbox->rect().center(), Qt::CopyAction, &clients, Qt::LeftButton, Qt::NoModifier);
    // A drop as a drag ends it: entered, then dropped.
    auto drop = [&] {
        std::unique_ptr<QDragEnterEvent> entered(dragEnter(inbox, &clients));
        QApplication::sendEvent(inbox, entered.get());
        QDropEvent event(inbox->rect().center(), Qt::CopyAction, &clients, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(inbox, &event);
    };
    // The answer cannot have been handled yet: nothing opens.
    QApplication::sendEvent(inbox, &early);
    QVERIFY(composers().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(countCommands(m_b, "clientgetnamefromuid"), names + 1, 20000);
    QCOMPARE(lastCommandOfB("clientgetnamefromuid")->get("cluid"), uid);
    QTRY_VERIFY_WITH_TIMEOUT(!named.isEmpty(), 20000);
    QCOMPARE(named.first().value(0).toString(), QString::fromStdString(uid));
    QCOMPARE(named.first().value(2).toString(), QStringLiteral("Dropped"));
    // Dropped again after the answer: one composer, to the name the server gave.
    QVERIFY(QTest::qWaitFor([&] {
        if (composers().isEmpty()) drop();
        return !composers().isEmpty();
    }, 20000));
    const QList<OfflineMessagesNew*> open = composers();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first()->entries().value(0)->text(), QStringLiteral("Dropped"));
    QCOMPARE(open.first()->uidOf(open.first()->entries().value(0)), QString::fromStdString(uid));
    QCOMPARE(open.first()->windowTitle(), QStringLiteral("New Offline Message"));
    // Entering again with the same client asked nothing more.
    QCOMPARE(countCommands(m_b, "clientgetnamefromuid"), names + 1);
    m_seams->prompts->answer(QStringLiteral("offlineMessageNotSent"), 0);
    open.first()->close();
    QTRY_VERIFY_WITH_TIMEOUT(composers().isEmpty(), 20000);
}

// The sort the user chose and the splitter's state are stored when the
// inbox closes and restored when it opens again.
void TestOfflineMessagesLive::splitterAndSortSurviveReopening() {
    OfflineMessagesDialog* inbox = inboxOf(m_b);
    QVERIFY(inbox);
    auto* splitter = inbox->findChild<QSplitter*>(QStringLiteral("splitter"));
    QVERIFY(splitter);
    inbox->view()->header()->setSortIndicator(1, Qt::AscendingOrder);
    QCOMPARE(inbox->proxy()->sortColumn(), 1);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({total / 4, total - total / 4});
    const QList<int> sizes = splitter->sizes();
    const QString state = QString::fromLatin1(splitter->saveState().toHex());
    QPointer<OfflineMessagesDialog> gone(inbox);
    inbox->close();
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 20000);
    QVERIFY(!OfflineMessagesDialogManager::instance()->hasDialog(m_b->getServerConnectionHandlerID()));
    SettingsDatabase* settings = SettingsDatabase::instance();
    QCOMPARE(settings->getValue(QStringLiteral("OfflineMessages"), QStringLiteral("SortColumn"), -1).toInt(), 1);
    QCOMPARE(settings->getValue(QStringLiteral("OfflineMessages"), QStringLiteral("SortOrder"), -1).toInt(), 0);
    QCOMPARE(settings->getValue(QStringLiteral("OfflineMessages"), QStringLiteral("DialogSplitter"), QString()).toString(),
             state);

    OfflineMessagesDialog* reopened = inboxOf(m_b);
    QVERIFY(reopened);
    QCOMPARE(reopened->proxy()->sortColumn(), 1);
    QCOMPARE(reopened->proxy()->sortOrder(), Qt::AscendingOrder);
    QCOMPARE(reopened->view()->header()->sortIndicatorSection(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(reopened));
    QCOMPARE(reopened->findChild<QSplitter*>(QStringLiteral("splitter"))->sizes(), sizes);
    // Back to the default for the cases that follow.
    reopened->view()->header()->setSortIndicator(3, Qt::DescendingOrder);
}

// The own unread count falls and rises again before the view reads it
// (1, 0, 1): both reads see 1, and the open inbox still refreshes.
void TestOfflineMessagesLive::quickFallAndRiseRefreshes() {
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox = inboxWith({{QStringLiteral("first"), false}});
    QVERIFY(inbox);
    QTRY_COMPARE_WITH_TIMEOUT(m_b->getUnreadOfflineMessages(), quint32(1), 20000);
    const uint64 h = m_b->getServerConnectionHandlerID();
    const anyID own = m_b->getClientID();
    const size_t session = sessionOf(m_b);
    const std::string clid = std::to_string(own);
    // No event runs on this thread until the library holds all three.
    QVERIFY(m_server->sendCommand("notifyclientupdated clid=" + clid + " client_unread_messages=0", session));
    m_server->scriptOfflineMessage(m_uidB.toStdString(), m_uidA.toStdString(), "second", "b", 900, true);
    QVERIFY(m_server->sendCommand("notifyclientupdated clid=" + clid + " client_description=mark", session));
    const QDeadlineTimer deadline(20000);
    bool arrived = false;
    while (!arrived && !deadline.hasExpired()) {
        char* description = nullptr;
        if (vmxclient_getClientVariableAsString(h, own, client_description, &description) == ERROR_ok && description) {
            arrived = QByteArray(description) == "mark";
            vmxclient_freeMemory(description);
        }
        if (!arrived) QThread::yieldCurrentThread();
    }
    QVERIFY(arrived);
    int unread = -1;
    QCOMPARE(vmxclient_getClientVariableAsInt(h, own, client_unread_messages, &unread), ERROR_ok);
    QCOMPARE(unread, 1);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 2, 20000);
    QVERIFY(viewRowOf(inbox, QStringLiteral("second")) >= 0);
}

void TestOfflineMessagesLive::xmlBoxOutlivesTheInbox_data() {
    QTest::addColumn<bool>("closeWhileAsked");
    QTest::newRow("inbox stays") << false;
    QTest::newRow("inbox closed while asked") << true;
}

// The reader's error box runs its own loop; the inbox may be closed (or its
// server tab go) before it is answered.
void TestOfflineMessagesLive::xmlBoxOutlivesTheInbox() {
    QFETCH(bool, closeWhileAsked);
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox = inboxWith({{QStringLiteral("x"), true}});
    QVERIFY(inbox);
    const uint64 id = inbox->model()->item(0, 4)->data(OfflineMessagesModel::MessageIdRole).toULongLong();
    const QPointer<OfflineMessagesDialog> watched(inbox);
    ActWhileAsked during(QStringLiteral("OfflineMessages::parseXML"), [&] {
        if (!closeWhileAsked) return;
        inbox->close();
        (void)QTest::qWaitFor([&] { return watched.isNull(); }, 20000);
    });
    m_seams->prompts->answer(QStringLiteral("OfflineMessages::parseXML"), 0);
    const QString body = QStringLiteral("<offlineMessage><plainText>before</plainText><plainText>in<i>x</i>"
                                        "</plainText></offlineMessage>");
    inbox->onOfflineMessageGet(id, m_uidA, QStringLiteral("x"), body, 1);
    QVERIFY(during.acted());
    QCOMPARE(watched.isNull(), closeWhileAsked);
    if (closeWhileAsked) return;
    QVERIFY(inbox->browser()->toPlainText().startsWith(QLatin1String("before")));
    QCOMPARE(inbox->model()->item(0, 4)->data(OfflineMessagesModel::MessageTextRole).toString(), body);
}

// Closing the inbox while the unread question is up: the answer deletes
// nothing and touches no freed window.
void TestOfflineMessagesLive::unreadQuestionOutlivesTheInbox() {
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox = inboxWith({{QStringLiteral("unread"), false}});
    QVERIFY(inbox);
    const int deletesBefore = countCommands(m_b, "messagedel");
    const QPointer<OfflineMessagesDialog> watched(inbox);
    ActWhileAsked during(QStringLiteral("UnreadOfflineMessages"), [&] {
        inbox->close();
        (void)QTest::qWaitFor([&] { return watched.isNull(); }, 20000);
    });
    m_seams->prompts->answer(QStringLiteral("UnreadOfflineMessages"), 0);
    selectRows(inbox, {0});
    inbox->onClickedDelete();
    QVERIFY(during.acted());
    QVERIFY(watched.isNull());
    QTest::qWait(200);
    QCOMPARE(countCommands(m_b, "messagedel"), deletesBefore);
    QCOMPARE(m_server->offlineMessages(m_uidB.toStdString()).size(), size_t(1));
}

// The server refuses a delete: the row is back and the message still there.
void TestOfflineMessagesLive::refusedDeleteKeepsTheRow() {
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox = inboxWith({{QStringLiteral("kept"), true}, {QStringLiteral("gone"), true}});
    QVERIFY(inbox);
    m_log.clear();
    const int deletesBefore = countCommands(m_b, "messagedel");
    m_server->failNext("messagedel", 0xA08, "insufficient client permissions");
    selectRows(inbox, {viewRowOf(inbox, QStringLiteral("kept"))});
    inbox->onClickedDelete();
    QTRY_COMPARE_WITH_TIMEOUT(countCommands(m_b, "messagedel"), deletesBefore + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(viewRowOf(inbox, QStringLiteral("kept")) >= 0, 20000);
    QVERIFY(stored(QStringLiteral("kept")).has_value());
    QTRY_VERIFY_WITH_TIMEOUT(m_log.filter(QStringLiteral("Failed to delete offline message")).size() == 1, 20000);
    // The next delete is answered as usual and its row goes for good.
    selectRows(inbox, {viewRowOf(inbox, QStringLiteral("gone"))});
    inbox->onClickedDelete();
    QTRY_VERIFY_WITH_TIMEOUT(!stored(QStringLiteral("gone")).has_value(), 20000);
    QVERIFY(syncList(inbox));
    QCOMPARE(inbox->model()->rowCount(), 1);
    QCOMPARE(viewRowOf(inbox, QStringLiteral("gone")), -1);
}

// Return looks a nickname up once it has three characters and only after
// an edit. The server gets the commands in order, so the patterns it holds
// once the last lookup arrived show every lookup made.
void TestOfflineMessagesLive::returnLooksUpOnlyAnEditedNickname() {
    auto patterns = [this] {
        QStringList out;
        for (const auto& c : m_server->commands(sessionOf(m_a)))
            if (c.name == "clientdbfind") out << QString::fromStdString(c.get("pattern").value_or(""));
        return out;
    };
    const QStringList before = patterns();
    OfflineMessagesNew* compose = composeTo(QStringLiteral("Re"));
    EscLineEdit* entry = compose->entries().value(0);
    QVERIFY(entry);
    QVERIFY(!compose->lookupRunning());
    QTest::keyClick(entry, Qt::Key_C);
    QTest::keyClick(entry, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(patterns().size(), before.size() + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!compose->lookupRunning(), 20000);
    QTest::keyClick(entry, Qt::Key_Return);
    entry->selectAll();
    QTest::keyClicks(entry, QStringLiteral("Nob"));
    QTest::keyClick(entry, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(patterns().endsWith(QStringLiteral("Nob%")), 20000);
    QCOMPARE(patterns().mid(before.size()), (QStringList{QStringLiteral("Rec%"), QStringLiteral("Nob%")}));
    QTRY_VERIFY_WITH_TIMEOUT(!compose->lookupRunning(), 20000);
    compose->close();
    QTRY_VERIFY_WITH_TIMEOUT(composers().isEmpty(), 20000);
}

void TestOfflineMessagesLive::sendSkipsEmptyAndMarksUnresolved_data() {
    QTest::addColumn<QString>("second");  // typed into an entry above Receiver, not looked up
    QTest::newRow("empty entry above a resolved one") << QString();
    QTest::newRow("one resolved, one unresolved") << QStringLiteral("Nobody");
}

void TestOfflineMessagesLive::sendSkipsEmptyAndMarksUnresolved() {
    QFETCH(QString, second);
    QVERIFY(emptyInbox());
    OfflineMessagesNew* compose = composeTo(QStringLiteral("Receiver"));
    QTRY_COMPARE_WITH_TIMEOUT(compose->uidOf(compose->entries().value(0)), m_uidB, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!compose->lookupRunning(), 20000);
    compose->onClickedAdd(QModelIndex());
    QCOMPARE(compose->entries().size(), 2);
    EscLineEdit* other = nullptr;
    for (EscLineEdit* entry : compose->entries())
        if (entry->text().isEmpty()) other = entry;
    QVERIFY(other);
    if (!second.isEmpty()) other->setText(second);
    compose->textEdit()->setPlainText(QStringLiteral("to the resolved one"));
    const QPointer<OfflineMessagesNew> watched(compose);
    compose->onClickedSend();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->offlineMessages(m_uidB.toStdString()).size(), size_t(1), 20000);
    QCOMPARE(m_server->offlineMessages(m_uidB.toStdString()).front().body, std::string("to the resolved one"));
    if (second.isEmpty()) {
        // Every recipient got it: the window goes without asking.
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 20000);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(compose->entries().size(), 1, 20000);
    QCOMPARE(compose->entries().first(), other);
    QCOMPARE(other->text(), second);
    QCOMPARE(other->styleSheet(), QStringLiteral("color:red;"));
    QVERIFY(!compose->sendButton()->isEnabled());
    QVERIFY(!watched.isNull() && compose->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!compose->lookupRunning(), 20000);
    compose->close();
    QTRY_VERIFY_WITH_TIMEOUT(composers().isEmpty(), 20000);
}

void TestOfflineMessagesLive::answerErrorsAreLogged_data() {
    QTest::addColumn<QString>("failed");   // command refused by the server, empty for none
    QTest::addColumn<QString>("sender");   // unique id of the message's sender, empty for A
    QTest::addColumn<QString>("logged");
    QTest::newRow("flag refused") << QStringLiteral("messageupdateflag") << QString()
                                  << QStringLiteral("%1 Error updating offline messages flag 2568").arg(LogLevel_ERROR);
    QTest::newRow("sender unknown") << QString() << QStringLiteral("nobody+known/as=")
                                    << QStringLiteral("%1 Error retrieving clientName from UID 1281").arg(LogLevel_ERROR);
}

// The answers the inbox handles itself are logged with their error code
// and not reported again.
void TestOfflineMessagesLive::answerErrorsAreLogged() {
    QFETCH(QString, failed);
    QFETCH(QString, sender);
    QFETCH(QString, logged);
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox = inboxOf(m_b);
    m_leveled.clear();
    if (!failed.isEmpty()) m_server->failNext(failed.toStdString(), 0xA08, "insufficient client permissions");
    const QString from = sender.isEmpty() ? m_uidA : sender;
    m_server->scriptOfflineMessage(m_uidB.toStdString(), from.toStdString(), "s", "b", 5, false);
    QVERIFY(syncList(inbox));
    if (!failed.isEmpty()) clickRow(inbox, 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_leveled.contains(logged), 20000);
    if (!sender.isEmpty()) QCOMPARE(inbox->model()->item(0, 2)->text(), sender);
}

// The connection drops: the inbox keeps its list and pane but does
// nothing; it reloads once the connection is back.
void TestOfflineMessagesLive::reconnectKeepsThenReloads() {
    QVERIFY(emptyInbox());
    OfflineMessagesDialog* inbox = inboxWith({{QStringLiteral("m1"), true}, {QStringLiteral("m2"), true}});
    QVERIFY(inbox);
    clickRow(inbox, viewRowOf(inbox, QStringLiteral("m2")));
    QTRY_VERIFY_WITH_TIMEOUT(inbox->browser()->toPlainText().contains(QLatin1String("text of m2")), 20000);
    auto* compose = inbox->findChild<QPushButton*>(QStringLiteral("pushButtonNewMessage"));
    auto* reload = inbox->findChild<QPushButton*>(QStringLiteral("pushButtonReload"));
    QVERIFY(compose && reload && compose->isEnabled() && reload->isEnabled());

    // It drops while the unread question is up: a yes then deletes nothing
    // and leaves the pane as it was.
    const int row = inbox->model()->rowOfMessage(stored(QStringLiteral("m2"))->id);
    inbox->model()->setReadLook(row, 0);
    selectRows(inbox, {viewRowOf(inbox, QStringLiteral("m2"))});
    const int deletesBefore = countCommands(m_b, "messagedel");
    {
        ActWhileAsked during(QStringLiteral("UnreadOfflineMessages"), [&] {
            m_b->onDisconnectRequest(false);
            (void)QTest::qWaitFor([&] { return m_b->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
        });
        m_seams->prompts->answer(QStringLiteral("UnreadOfflineMessages"), 0);
        inbox->onClickedDelete();
        QVERIFY(during.acted());
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_b->getConnectStatus(), int(STATUS_DISCONNECTED), 20000);
    QCOMPARE(countCommands(m_b, "messagedel"), deletesBefore);
    // Marking cannot reach the library now: the code follows the text at once.
    m_leveled.clear();
    inbox->onMarkMessageAsRead();
    QCOMPARE(m_leveled.filter(QRegularExpression(QStringLiteral("^%1 Failed to update message flag\\d+$").arg(LogLevel_WARNING))).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!compose->isEnabled(), 20000);
    QVERIFY(!reload->isEnabled());
    QVERIFY(!inbox->replyButton()->isEnabled());
    QVERIFY(!inbox->deleteButton()->isEnabled());
    QCOMPARE(inbox->model()->rowCount(), 2);
    QCOMPARE(inbox->subjectLine()->text(), QStringLiteral("m2"));
    QVERIFY(inbox->browser()->toPlainText().contains(QLatin1String("text of m2")));
    // Clicks, F5, Del, the menu and drops do nothing now.
    clickRow(inbox, viewRowOf(inbox, QStringLiteral("m1")));
    QCOMPARE(inbox->subjectLine()->text(), QStringLiteral("m2"));
    inbox->onClickedReload();
    QTest::keyClick(inbox->view(), Qt::Key_F5);
    QTest::keyClick(inbox->view(), Qt::Key_Delete);
    QCOMPARE(inbox->model()->rowCount(), 2);
    const MenuSeen seen = runMenu(inbox, rowPoint(inbox, 0), QStringLiteral("Reload messages"));
    QVERIFY(seen.shown);
    QVERIFY(!seen.enabled);
    QCOMPARE(inbox->model()->rowCount(), 2);
    QMimeData clients;
    ClientMimeItem item;
    item.uniqueIdentifier = m_uidA;
    clients.setData(QString::fromLatin1(clientmime::kClientUidList), ClientMimeItem::encode({item}));
    std::unique_ptr<QDragEnterEvent> enter(dragEnter(inbox, &clients));
    enter->ignore();
    QApplication::sendEvent(inbox, enter.get());
    QVERIFY(!enter->isAccepted());
    QCOMPARE(m_server->offlineMessages(m_uidB.toStdString()).size(), size_t(2));

    // Back: the list is asked for again on the new session. The server takes
    // the same address for the old visit until that has been silent long
    // enough to be forgotten.
    const size_t oldSession = sessionOf(m_b);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->sessionForgotten(oldSession), 120000);
    const size_t sessions = m_server->sessionCount();
    m_identity->current = m_identityB;
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Receiver");
    m_b->onConnectToServer(info, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_b->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED), 60000);
    QVERIFY(m_server->sessionCount() > sessions);
    QCOMPARE(sessionOf(m_b), m_server->sessionCount() - 1);
    QVERIFY(m_server->awaitCommand("messagelist", sessionOf(m_b), 1, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(compose->isEnabled() && reload->isEnabled(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(inbox->model()->rowCount(), 2, 20000);
    QVERIFY(!inbox->deleteButton()->isEnabled());
    clickRow(inbox, viewRowOf(inbox, QStringLiteral("m1")));
    QTRY_COMPARE_WITH_TIMEOUT(inbox->subjectLine()->text(), QStringLiteral("m1"), 20000);
}

QTEST_MAIN(TestOfflineMessagesLive)
#include "tst_offlinemessages_live.moc"
