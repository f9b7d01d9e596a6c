// The ban list window on a real server view logged in to the loopback
// server through the real library: listing, adding, editing (add, then
// delete the old rule), removing, the answers it keeps quiet or tells, the
// rights it follows, hostile list records, and the connection lost under
// the add dialog's open overwrite question.

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QAbstractItemView>
#include <QtTest>

#include "admin/bandialog.h"
#include "admin/banlist.h"
#include "../foundation/modalwatch.h"
#include "foundation/uilog.h"
#include "options/statusmodel.h"
#include "widgets/esclineedit.h"
#include "banfixture.h"
#include "bookmarks/areyousuredialog.h"
#include "liveviewfixture.h"
#include "servercommand.h"
#include "treemodel.h"
#include "ui_banadddialog.h"
#include "ui_banlist.h"

namespace {

// A permissions manager that answers from a plain table the tests fill, so each case decides the
// rights itself.
class RightsTable : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // A name missing from the table gives 0 and sets known to false; a listed one gives its value,
    // so "i_client_ban_max_bantime" from allBanRights() gives -1 with known true. The caller may
    // pass no flag.
    int getNeededPermission(const QString& name, bool* known = nullptr) const override
    {
        if (known != nullptr) *known = rights.contains(name);
        return rights.value(name, 0);
    }
    bool hasNeededPermissions() const override { return true; }
    QHash<QString, int> rights;
};

// Hands every view made under it a RightsTable. It must be in ServerViewSeams before the
// connection is made, because rights() casts the manager without checking its type.
class RightsSeam : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new RightsTable(parent); }
};

QHash<QString, int> allBanRights()
{
    return {{QStringLiteral("b_client_ban_list"), 1},
            {QStringLiteral("b_client_ban_create"), 1},
            {QStringLiteral("b_client_ban_delete"), 1},
            {QStringLiteral("i_client_ban_max_bantime"), -1}};
}

// An answer that accepts a dialog. It is queued in m_questions.execAnswers before the step that
// asks; a question with no queued answer counts as declined, which refusedDeleteKeepsRow uses.
std::function<int(QDialog*)> accept()
{
    return [](QDialog*) { return int(QDialog::Accepted); };
}

}  // namespace

class TestBanListLive : public QObject {
    Q_OBJECT

private:
    // One connection serves all the cases, so whatever a case does to the server or the settings
    // must be undone before the next.
    std::unique_ptr<liveview::LiveView> m_live;
    std::shared_ptr<RightsSeam> m_rights = std::make_shared<RightsSeam>();
    std::unique_ptr<QTemporaryDir> m_config;
    BanQuestions m_questions;
    BanMessages m_messages;
    // Turns null when the window is deleted, which is how the cases and cleanup() notice that it
    // has really gone.
    QPointer<BanList> m_window;

    ServerView* view() const { return m_live->view; }
    RightsTable* rights() const { return static_cast<RightsTable*>(view()->permissionsManager()); }
    // Replaces the whole table, then emits the signal by which an open window learns of the
    // change; withoutListRight grants a right to a window already on screen this way.
    void setRights(const QHash<QString, int>& values)
    {
        rights()->rights = values;
        emit view()->clientNeededPermissionsChanged();
    }
    // Callers take this count before an action and wait for it to grow, so requests from earlier
    // steps do not matter.
    int listRequests() const { return m_live->commands("banlist").size(); }
    // Opens the window and waits for its first list to be answered.
    BanList* open()
    {
        // Taken before the window exists, because showing it sends the request that is waited for.
        const int before = listRequests();
        m_window = BanList::showBanList(view());
        // Gives null when no request arrives in 20 seconds, so callers check the result. Without
        // the list right no request is sent, and such cases call showBanList() directly.
        if (!QTest::qWaitFor([&] { return listRequests() > before; }, 20000)) return nullptr;
        // The count only proves that the server received the request; the pause lets the answer
        // travel back to the model.
        QTest::qWait(200);
        return m_window;
    }
    bool waitRows(int n) const
    {
        // The pointer is tested on each poll, so a window that closes meanwhile ends in a failed
        // wait and not in a null access.
        return QTest::qWaitFor([&] { return m_window && m_window->model()->rowCount() == n; }, 20000);
    }
    bool chatMentions(const QString& text) const
    {
        for (const SvChat::Line& line : m_live->seams.chat->linesOf(m_live->handler()))
            if (line.text.contains(text)) return true;
        return false;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { m_live.reset(); }

    // Qt Test runs these slots in the order they are declared. As the connection is shared, the
    // case that bans the stranger and the one that ends the connection must stay at the end; a new
    // case goes before them.
    void emptyListIsSilent();
    void addEditRemove();
    void refusedDeleteKeepsRow();
    void refusedEditDeleteKeepsCopyAndTells();
    void withoutListRight();
    void connectionLostWhileAddedNoticeIsOpen();
    void showTwiceRaisesTheSameWindow();
    void escapeClearsTheFilterAndCtrlWCloses();
    void hostileRecords();
    void highlightSettingStored();
    void deleteQuestionNotShownAgain();
    void nameRuleKeepsClientOut();
    // Last: the banned client stays away.
    void banFromTheTree();
    // Ends the connection.
    void connectionLostWhilePresetOverwriteQuestionIsOpen();
};

void TestBanListLive::initTestCase()
{
    m_config = std::make_unique<QTemporaryDir>();
    // Any settings database already open is dropped first, so that the instance asked for below is
    // opened in the temporary folder and the user's own settings stay untouched.
    SettingsDatabase::destroy();
    useConfigFolder(m_config->path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
    liveview::Process::get();
    m_live = std::make_unique<liveview::LiveView>();
    // Set before connect(), so that the view's permissions manager is a RightsTable and later
    // casts in rights() hold.
    ServerViewSeams::current().permissions = m_rights;
    QVERIFY(m_live->connect());
}

void TestBanListLive::init()
{
    // Restores the full rights, since some cases take the list right away and do not give it back.
    setRights(allBanRights());
    m_questions.asked.clear();
    m_messages.texts.clear();
}

void TestBanListLive::cleanup()
{
    // An open window would be handed out again by the next showBanList(), so the case waits until
    // it is deleted, not merely hidden.
    if (m_window) {
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
    }
    // Every rule goes, so that each case starts from an empty list.
    for (const auto& rule : m_live->server->bans()) vmxclient_banDel(m_live->handler(), rule.id, nullptr);
    // Deletions are answered later, so the wait keeps a leftover rule from spoiling the next
    // case's row counts. The case that ends the connection adds no rule, so there this passes at
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(m_live->server->bans().empty(), 20000);
}

void TestBanListLive::emptyListIsSilent()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    QCOMPARE(window->windowTitle(), QStringLiteral("Ban List - Loopback Server"));
    QVERIFY(window->canList() && window->canCreate() && window->canDelete());
    QCOMPARE(window->model()->rowCount(), 0);
    QVERIFY(window->form()->banTableView->emptyText().isEmpty());
    QVERIFY(window->form()->banAddButton->isEnabled());
    QVERIFY(!window->form()->banRemoveButton->isEnabled());
    // Default layout: only the summary, reason and expiry columns.
    QHeaderView* header = window->form()->banTableView->horizontalHeader();
    // Columns 0, 4 and 7 are shown. For column 4 the middle comparison is false, so the section is
    // expected not to be hidden; for column 5 all three are true, so it is expected to be hidden.
    for (int column = 0; column < BanListTableModel::ColumnCount; ++column)
        QCOMPARE(header->isSectionHidden(column), column != 0 && column != 4 && column != 7);
    // The first answer sizes the shown columns, an empty one too.
    // (The item view's public measure: QTableView hides it.)
    QAbstractItemView* table = window->form()->banTableView;
    // The expected width is the larger of the content's hint and the heading's, so a table without
    // rows still has room for its headings.
    for (int column : {0, 4})
        QTRY_COMPARE_WITH_TIMEOUT(header->sectionSize(column),
                                  qMax(table->sizeHintForColumn(column), header->sectionSizeHint(column)), 20000);
    // Nothing signals that a message will not come, so a late one gets time to arrive before its
    // absence is checked.
    QTest::qWait(300);
    QVERIFY(!chatMentions(QStringLiteral("empty")));
}

void TestBanListLive::addEditRemove()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    const int lists = listRequests();
    // Counted before the add: the server may record it before this thread looks again.
    const int adds = static_cast<int>(m_live->commands("banadd").size());
    // Id 0 means a new rule; the edit further down passes the id of the rule to be replaced
    // through the same method.
    window->onBanAdded(0, QString(), QStringLiteral("B.*"), QString(), 60, QStringLiteral("spam"));
    // Waits until the server has seen one more banadd than before and returns that command, or
    // nothing on a timeout.
    const auto add = m_live->waitCommand("banadd", adds + 1);
    QVERIFY(add.has_value());
    QCOMPARE(add->get("name").value_or(""), std::string("B.*"));
    QCOMPARE(add->get("time").value_or(""), std::string("60"));
    QVERIFY(add->has("return_code"));
    QVERIFY(QTest::qWaitFor([&] { return listRequests() > lists; }, 20000));  // the add reloads
    QVERIFY(waitRows(1));
    // Copied by value, because the edit below reloads the model and removes this entry, while its
    // id is still needed afterwards.
    const BanEntry first = *window->model()->entryAt(window->model()->index(0, 0));
    QCOMPARE(first.name, QStringLiteral("B.*"));
    QCOMPARE(first.reason, QStringLiteral("spam"));
    QCOMPARE(first.duration, 60ULL);
    QCOMPARE(first.creatorName, QStringLiteral("Chat Tester"));
    // The buttons follow the list's end, which comes after its rows.
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->banEditButton->isEnabled(), 20000);

    // Edit: the new rule first, the old one deleted once it is accepted.
    const int dels = m_live->commands("bandel").size();
    window->onBanAdded(first.id, QString(), QStringLiteral("C.*"), QString(), 120, QStringLiteral("edited"));
    const auto del = m_live->waitCommand("bandel", dels + 1);
    QVERIFY(del.has_value());
    // The deleted id must be that of the old rule; deleting the new one would also leave a single
    // row.
    QCOMPARE(del->get("banid").value_or(""), std::to_string(first.id));
    // Both conditions are needed: the row count is already 1 before the edit takes effect, so only
    // the missing old id shows that the replacement is through.
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 1 &&
                                 window->model()->findEntry(first.id) == nullptr,
                             20000);
    const BanEntry edited = *window->model()->entryAt(window->model()->index(0, 0));
    QCOMPARE(edited.name, QStringLiteral("C.*"));
    QCOMPARE(edited.duration, 120ULL);

    // Remove: asked, then deleted; the row goes on the answer.
    window->form()->banTableView->selectRow(0);
    // The question runs inside onRemoveBans(), so the answer must be waiting before the call. The
    // rule to delete is taken from the table's selection, hence selectRow() first.
    m_questions.execAnswers << accept();
    window->onRemoveBans();
    QVERIFY(m_questions.asked.contains(QStringLiteral("dialog|Delete bans")));
    QVERIFY(waitRows(0));
    QVERIFY(m_live->server->bans().empty());
}

void TestBanListLive::refusedDeleteKeepsRow()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    // The address is a pattern too, so its dots are escaped to stand for themselves; an unescaped
    // dot would match any character.
    window->onBanAdded(0, QStringLiteral("1\\.2\\.3\\.4"), QString(), QString(), 0, QString());
    QVERIFY(waitRows(1));
    const int dels = m_live->commands("bandel").size();
    // Makes the server refuse the next bandel with this error. It is armed after the add, which
    // must succeed.
    m_live->server->failNext("bandel", 0x0a08, "insufficient client permissions", {}, 12);
    window->form()->banTableView->selectRow(0);
    m_questions.execAnswers << accept();
    window->onRemoveBans();
    QVERIFY(m_live->waitCommand("bandel", dels + 1).has_value());
    // A row that stays gives no signal, so the refusal gets time to arrive before the count is
    // checked.
    QTest::qWait(500);
    QCOMPARE(window->model()->rowCount(), 1);
    QCOMPARE(m_live->server->bans().size(), size_t(1));
    // Declining the question sends nothing.
    window->form()->banTableView->selectRow(0);
    // No answer is queued this time, so the question is declined and the number of bandel commands
    // stays where the first attempt left it.
    window->onRemoveBans();
    QTest::qWait(300);
    QCOMPARE(m_live->commands("bandel").size(), dels + 1);
}

void TestBanListLive::refusedEditDeleteKeepsCopyAndTells()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    window->onBanAdded(0, QString(), QStringLiteral("Old"), QString(), 0, QStringLiteral("r"));
    QVERIFY(waitRows(1));
    const uint64 id = window->model()->entryAt(window->model()->index(0, 0))->id;
    // Only the delete half of the edit is refused. The add comes first and is accepted, so the
    // server ends up with both "Old" and "New", and the list shows two rows.
    m_live->server->failNext("bandel", 0x0a08, "insufficient client permissions", {}, 12);
    m_questions.execAnswers << accept();
    window->onBanAdded(id, QString(), QStringLiteral("New"), QString(), 0, QStringLiteral("r"));
    // The refusal is told in a dialog, whose answer was queued above; the last check makes sure
    // that it is not written to the chat as well.
    QVERIFY(QTest::qWaitFor(
        [&] { return m_questions.asked.contains(QStringLiteral("dialog|Insufficient permissions...")); }, 20000));
    QVERIFY(waitRows(2));
    QVERIFY(!chatMentions(QStringLiteral("insufficient")));
}

void TestBanListLive::withoutListRight()
{
    QHash<QString, int> values = allBanRights();
    values.remove(QStringLiteral("b_client_ban_list"));
    setRights(values);
    // Not through open(), which would wait in vain for a list request.
    m_window = BanList::showBanList(view());
    QVERIFY(m_window);
    QCOMPARE(m_window->form()->banTableView->emptyText(),
             QStringLiteral("You have insufficient permissions to view the ban list."));
    QVERIFY(m_window->form()->banAddButton->isEnabled());
    // Creating needs its own right, which is still held. As no reloaded list can show the new
    // rule, success is told in a message, and the server's own rules are checked instead of the
    // rows.
    m_window->onBanAdded(0, QString(), QStringLiteral("X"), QString(), 0, QString());
    QVERIFY(QTest::qWaitFor([&] { return m_messages.texts.contains(QStringLiteral("Your ban was successfully added.")); },
                            20000));
    QCOMPARE(m_live->server->bans().size(), size_t(1));
    // Granting the list right lists at once.
    const int lists = listRequests();
    // The window is still open, so the changed rights alone must make it send its request, without
    // reopening or a manual reload.
    setRights(allBanRights());
    QVERIFY(QTest::qWaitFor([&] { return listRequests() > lists; }, 20000));
    QVERIFY(waitRows(1));
    QVERIFY(m_window->form()->banTableView->emptyText().isEmpty());
}

// Without the list right an added ban is told in a box; the connection
// lost while it is open closes the window inside the box's loop. The
// window must not reload itself after the box.
void TestBanListLive::connectionLostWhileAddedNoticeIsOpen()
{
    QHash<QString, int> values = allBanRights();
    values.remove(QStringLiteral("b_client_ban_list"));
    setRights(values);
    m_window = BanList::showBanList(view());
    QVERIFY(m_window);
    QStringList loud;
    // Gathers log lines of level error or more severe, which have lower numbers; the case fails if
    // closing the window in the middle of the box logs one.
    uilog::setObserverForTesting([&loud](int level, const QString& text, const QString&) {
        if (level <= LogLevel_ERROR) loud << text;
    });
    foundationseams::setPrompts(nullptr);
    const QPointer<BanList> window = m_window;
    // Only the view's signal is emitted while the box is open. The server connection itself stays
    // up, so cleanup() and the cases after this one can go on using it.
    ModalWatch watch(ModalWatch::childOf(window), [this](QWidget*) { emit view()->connectionLost(m_live->handler()); });
    window->onBanAdded(0, QString(), QStringLiteral("Y"), QString(), 0, QString());
    QVERIFY(QTest::qWaitFor([&] { return watch.fired() && window.isNull(); }, 20000));
    foundationseams::setPrompts(&m_messages);
    uilog::setObserverForTesting({});
    QCOMPARE(watch.shownClass(), "QMessageBox");
    QVERIFY2(loud.isEmpty(), qPrintable(loud.join(QLatin1Char('\n'))));
}

void TestBanListLive::showTwiceRaisesTheSameWindow()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    QCOMPARE(BanList::showBanList(view()), window);
    QCOMPARE(BanList::instance(m_live->handler()), window);
}

// The window closes on Ctrl+W only: Escape in the filter clears it (and
// takes the filter off), also when the filter is empty again.
void TestBanListLive::escapeClearsTheFilterAndCtrlWCloses()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    window->show();
    // Key events and focus need an active window, so activation is awaited before the filter takes
    // the focus.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    EscLineEdit* filter = window->form()->filterLineEdit;
    filter->setFocus();
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, QStringLiteral("nobody"));
    QCOMPARE(filter->text(), QStringLiteral("nobody"));
    QTest::keyClick(filter, Qt::Key_Escape);
    QVERIFY(window->isVisible());
    QVERIFY(filter->text() != QStringLiteral("nobody"));
    // The focus may be elsewhere or nowhere after the first Escape, so the second goes to
    // whichever widget has it, or else to the window. Closing on Escape, as a QDialog does by
    // default, would show here.
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focused, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(window->isVisible());
    QTest::keySequence(window, QKeySequence(QStringLiteral("Ctrl+W")));
    // Either outcome counts as closed, since hiding can come before deletion.
    QTRY_VERIFY(m_window.isNull() || !m_window->isVisible());
}

void TestBanListLive::hostileRecords()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    using vmx::loopback::CommandText;
    CommandText t("notifybanlist");
    const std::string big(1 << 16, 'x');
    // The name mixes numeric character references. &#65; becomes "A" and &#99999;, beyond 16 bits,
    // disappears; &#0;, the lone surrogate &#55296; and the unfinished &#12 stay as text. The
    // shown name is thus "&#0;&#55296;A&#12", while rawName keeps what was sent.
    t.add("banid", 900).add("ip", "<img src=/etc/passwd>").add("name", "&#0;&#55296;&#65;&#99999;&#12");
    // A right-to-left override character comes before "evil". The literal is split because the hex
    // escape would otherwise take in the letter "e". The nickname is not valid UTF-8, and the time
    // is the largest unsigned 64-bit value.
    t.add("uid", "\xe2\x80\xae" "evil").add("lastnickname", "\xff\xfe").add("created", "18446744073709551615");
    t.add("duration", "18446744073709551615").add("invokername", big).add("invokercldbid", 1).add("invokeruid", "u");
    t.add("reason", big).add("enforcements", 7);
    // A second record with the same id must not add a row or replace the first, as the single row
    // and the name check below show.
    t.nextRecord().add("banid", 900).add("name", "duplicate").add("created", 1).add("invokername", "a")
        .add("invokercldbid", 1).add("invokeruid", "u").add("reason", "").add("enforcements", 0);
    QVERIFY(m_live->server->sendCommand(t.str()));
    QVERIFY(waitRows(1));
    const BanEntry* entry = window->model()->findEntry(900);
    QVERIFY(entry != nullptr);
    QCOMPARE(entry->name, QStringLiteral("&#0;&#55296;A&#12"));
    QCOMPARE(entry->rawName, QStringLiteral("&#0;&#55296;&#65;&#99999;&#12"));
    // Tooltips can be drawn as rich text, so the markup sent as the address must not reach this
    // one as a live tag.
    const QString tip = window->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    QVERIFY(!tip.contains(QStringLiteral("<img")));
    // Every cell can be drawn.
    window->show();
    // repaint() paints at once, so the huge and malformed values go through the drawing code
    // before the case ends.
    window->form()->banTableView->viewport()->repaint();
}

void TestBanListLive::highlightSettingStored()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    window->form()->highlightOwnBansCheckBox->setChecked(true);
    // Read while the window is still open: ticking the box stores the setting, without waiting for
    // the close.
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("BanHighlightOwn")).toBool(),
             true);
    window->form()->banTableView->horizontalHeader()->hideSection(4);
    window->close();
    QTRY_VERIFY(m_window.isNull());
    // Reopened: the highlight and the column layout come back.
    window = open();
    QVERIFY(window != nullptr);
    QVERIFY(window->form()->highlightOwnBansCheckBox->isChecked());
    QVERIFY(window->model()->highlightOwn());
    QVERIFY(window->form()->banTableView->horizontalHeader()->isSectionHidden(4));
    QVERIFY(!SettingsDatabase::instance()
                 ->getValue(QStringLiteral("Tables"), QStringLiteral("BanListHeaderState"))
                 .toString()
                 .isEmpty());
    // The settings are shared by the cases that follow, so the highlight and the hidden column are
    // put back.
    window->form()->highlightOwnBansCheckBox->setChecked(false);
    window->form()->banTableView->horizontalHeader()->showSection(4);
}

// "Do not show again" on the delete question is stored under its key, and
// the next deletion asks nothing.
void TestBanListLive::deleteQuestionNotShownAgain()
{
    const QString key = QStringLiteral("BanDeleteSelection");
    // With nothing stored under the key the question is asked, whatever an earlier case left
    // there.
    SettingsDatabase::instance()->remove(QStringLiteral("Ask"), key);
    BanList* window = open();
    QVERIFY(window != nullptr);
    window->onBanAdded(0, QString(), QStringLiteral("One"), QString(), 0, QString());
    window->onBanAdded(0, QString(), QStringLiteral("Two"), QString(), 0, QString());
    QVERIFY(waitRows(2));
    window->form()->banTableView->selectRow(0);
    // Ticks the box for not asking again and then accepts; the cast leaves any other kind of
    // dialog without a tick.
    m_questions.execAnswers << [](QDialog* dialog) {
        if (auto* sure = qobject_cast<AreYouSureDialog*>(dialog)) sure->checkBox()->setChecked(true);
        return int(QDialog::Accepted);
    };
    window->onRemoveBans();
    QCOMPARE(m_questions.asked.count(QStringLiteral("dialog|Delete bans")), 1);
    QVERIFY(SettingsDatabase::instance()->exists(QStringLiteral("Ask"), key));
    // The fallback is true, so a false result can only come from the stored value: false means do
    // not ask.
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Ask"), key, true).toBool(), false);
    QVERIFY(waitRows(1));
    window->form()->banTableView->selectRow(0);
    // No answer is queued. Had the question come up it would have been declined and the row kept,
    // so the empty list and the unchanged count both show that it was skipped.
    window->onRemoveBans();
    QVERIFY(waitRows(0));
    QCOMPARE(m_questions.asked.count(QStringLiteral("dialog|Delete bans")), 1);
    SettingsDatabase::instance()->remove(QStringLiteral("Ask"), key);
}

void TestBanListLive::nameRuleKeepsClientOut()
{
    BanList* window = open();
    QVERIFY(window != nullptr);
    // The wildcard "B*" as the add dialog sends it.
    window->onBanAdded(0, QString(), BanAddDialog::sentPattern(QStringLiteral("B*"), BanAddDialog::Wildcard, false),
                       QString(), 0, QStringLiteral("no B"));
    QVERIFY(waitRows(1));
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_live->server->port();
    info.nickname = QStringLiteral("Bob");
    // A second client of the same server, named "Bob" so that the pattern matches it; the main
    // connection's name, "Chat Tester", does not match.
    std::unique_ptr<ServerView> second(new ServerView(nullptr, nullptr, info));
    // The rule's own counter proves that this rule turned the client away, which a failed
    // connection alone would not.
    QVERIFY(QTest::qWaitFor([&] { return m_live->server->bans().at(0).enforcements == 1; }, 30000));
    QTest::qWait(500);
    QVERIFY(second->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED);
    // Any attempt still running is ended before the view is destroyed. The wait's result is
    // dropped on purpose, as it is only tidying up.
    second->onDisconnectRequest(false);
    (void)QTest::qWaitFor([&] { return second->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
    second.reset();
    // Reloaded, the rule shows it was enforced once.
    window->onReload();
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 1 &&
                                 window->model()->entryAt(window->model()->index(0, 0))->enforcements == 1,
                             20000);
}

void TestBanListLive::banFromTheTree()
{
    // Read before the ban, because the client is gone from the tree when the rule is compared with
    // it.
    const QString uid = m_live->clientUid(liveview::kStranger);
    QVERIFY(!uid.isEmpty());
    QVERIFY(view()->treeModel()->getClientItem(liveview::kStranger) != nullptr);
    const int bans = m_live->commands("banclient").size();
    view()->onBanClient(liveview::kStranger, QStringLiteral("Stranger"), uid, 600, QStringLiteral("bye"));
    const auto sent = m_live->waitCommand("banclient", bans + 1);
    QVERIFY(sent.has_value());
    QCOMPARE(QString::fromStdString(sent->get("uid").value_or("")), uid);
    QCOMPARE(sent->get("time").value_or(""), std::string("600"));
    // The client leaves banned, the tab says so, the rule is listed.
    QTRY_VERIFY_WITH_TIMEOUT(view()->treeModel()->getClientItem(liveview::kStranger) == nullptr, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(chatMentions(QStringLiteral("Client banned: Stranger")), 20000);
    BanList* window = open();
    QVERIFY(window != nullptr);
    QVERIFY(waitRows(1));
    const BanEntry* rule = window->model()->entryAt(window->model()->index(0, 0));
    QCOMPARE(rule->uid, uid);
    QCOMPARE(BanListTableModel::summaryText(*rule), QStringLiteral("uid=%1 (Stranger)").arg(uid));
    QCOMPARE(rule->duration, 600ULL);
}

// The seen crash: Add Ban, "Save preset" over an existing preset, and the
// connection lost while the real overwrite question is open; the ban list
// closes with its add dialog inside the question's loop. The program lives
// on, both windows are gone, the preset is untouched, and the refusal is
// quiet.
void TestBanListLive::connectionLostWhilePresetOverwriteQuestionIsOpen()
{
    // The preset dialog answered with the name of the stored preset; the
    // overwrite question is the real box.
    class NameOnly : public DialogPrompts {
    public:
        // Fills in the name without showing the dialog. The cast is unchecked, so this may be
        // current only while the preset name dialog is the one being asked.
        int exec(QDialog* dialog) const override
        {
            static_cast<SavePresetDialog*>(dialog)->nameEdit()->setText(QStringLiteral("taken"));
            return QDialog::Accepted;
        }
    } nameOnly;
    {
        // The scope ends the store before the dialog works with the presets, so the clash comes
        // from what was saved.
        StatusModel store(false, nullptr, 255);
        store.loadPresets();
        store.addPreset(QStringLiteral("taken"), QStringLiteral("kept reason"), 1, -1, 0);
        QVERIFY(store.savePresets());
    }
    BanList* window = open();
    QVERIFY(window != nullptr);
    window->onAddBan();
    // A guarded pointer, because the dialog is deleted during the click below and its deletion is
    // one of the results checked.
    QPointer<BanAddDialog> dialog = window->findChild<BanAddDialog*>();
    QVERIFY(dialog);
    dialog->form()->banReasonTextEdit->setPlainText(QStringLiteral("new reason"));
    QSignalSpy lost(view(), &ServerView::connectionLost);
    QStringList loud;
    uilog::setObserverForTesting([&loud](int level, const QString& text, const QString&) {
        if (level <= LogLevel_ERROR) loud << text;
    });
    DialogPrompts::setCurrent(&nameOnly);
    // The title is compared as well as the type, so that another message box cannot set off the
    // disconnect too early.
    const auto overwriteQuestion = [](QWidget* shown) {
        return qobject_cast<QMessageBox*>(shown) != nullptr && shown->windowTitle() == QStringLiteral("Save Preset");
    };
    ModalWatch watch(overwriteQuestion, [this](QWidget*) {
        // The server drops the client, so the loss arrives through the library and the view's own
        // handling while the question is open, not as a signal emitted by the test.
        QVERIFY(m_live->server->removeClient(0, 5, "for a test"));
    });
    // Returns only after the nested event loop of the question has ended. By then the dialog and
    // its button are gone, so nothing below may use them except through the guarded pointers.
    dialog->form()->saveButton->click();
    // Put back before the first check, since a failing check returns at once and nameOnly lives on
    // this function's stack.
    DialogPrompts::setCurrent(&m_questions);
    uilog::setObserverForTesting({});
    QVERIFY(watch.fired());
    QCOMPARE(watch.shownClass(), "QMessageBox");
    QVERIFY(lost.count() >= 1);
    QVERIFY(dialog.isNull());
    QVERIFY(m_window.isNull());
    // The stored text is still the old one, so "new reason" was not written when the question was
    // cut short.
    QCOMPARE(StatusModel::readPreset(QStringLiteral("taken")).message, QStringLiteral("kept reason"));
    QVERIFY2(loud.isEmpty(), qPrintable(loud.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestBanListLive)
#include "tst_banlistlive.moc"
