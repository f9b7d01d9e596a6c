// The complaints window on a real server view logged in to the loopback
// server: shown only after the list answer, one row per target with its
// complaints, removing one, all of a target, refusals, banning a complaint's
// author, connection loss and hostile texts; the header state and the
// remove question's "do not show again" stored and read back.

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include "admin/bandialog.h"
#include "admin/complainview.h"
#include "banfixture.h"
#include "bookmarks/areyousuredialog.h"
#include "foundation/settings/settingsdatabase.h"
#include "liveviewfixture.h"
#include "ui_banclientdialog.h"
#include "ui_complainview.h"

namespace {

// Answers permission questions from fixed values, so that the cases do not depend on the rights
// the loopback server grants.
class RightsTable : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // Every name counts as known. The maximum ban time is answered with -1 and any other
    // permission with 1.
    int getNeededPermission(const QString& name, bool* known = nullptr) const override
    {
        if (known != nullptr) *known = true;
        return name == QStringLiteral("i_client_ban_max_bantime") ? -1 : 1;
    }
    bool hasNeededPermissions() const override { return true; }
};

// Hands out the fixed table wherever the view asks its seams for a permissions manager. The parent
// is passed on, so the QObject tree owns the new object.
class RightsSeam : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new RightsTable(parent); }
};

// Target comes before author, each as database id and name. The ids matter more than the names:
// the window groups by the target's id and bans by the author's. The time is fixed so that runs
// are alike.
vmx::loopback::Complaint complaint(uint64 target, const std::string& tname, uint64 author, const std::string& fname,
                                   const std::string& message)
{
    vmx::loopback::Complaint c;
    c.targetDbid = target;
    c.targetName = tname;
    c.authorDbid = author;
    c.authorName = fname;
    c.message = message;
    c.timestamp = 1700000000;
    return c;
}

}  // namespace

// One server and one login serve all cases, and QTest runs the slots in the order they are
// declared. Complaints stay on the server between cases, so most cases end by removing theirs, and
// the empty list case has to come first. The window is closed after each case. Requests are
// answered asynchronously, which is why the checks wait on the model instead of reading it
// straight after a call.
class TestComplainView : public QObject {
    Q_OBJECT

private:
    // Declared first, so the folder outlives the connection and the window's settings.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<liveview::LiveView> m_live;
    // Stands in for the user: each dialog put up is noted in asked, and execAnswers supplies what
    // it returns.
    BanQuestions m_questions;
    // The window deletes itself when it is closed or when its list is refused, so the pointer has
    // to turn null by itself.
    QPointer<ComplainView> m_window;

    ServerView* view() const { return m_live->view; }
    QStandardItemModel* model() const { return m_window->model(); }
    // Opens the window and waits until the list answer shows it.
    bool open()
    {
        m_window = ComplainView::showComplainView(view());
        // The window may be deleted while this waits, so the pointer is tested on each pass before
        // it is used.
        return QTest::qWaitFor([&] { return m_window && m_window->isVisible(); }, 20000);
    }
    // Top-level rows are targets and their children are complaints, so n counts targets.
    bool waitTargets(int n) const
    {
        return QTest::qWaitFor([&] { return m_window && m_window->model()->rowCount() == n; }, 20000);
    }
    // Looks the row up afresh on each call, since a plain QModelIndex must not be kept across
    // removals. With no match it returns an invalid index, which as a parent means the model's
    // root; check isValid() where the row may be gone.
    QModelIndex targetRow(const QString& name) const
    {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->index(row, 0).data().toString() == name) return model()->index(row, 0);
        return {};
    }
    void select(const QModelIndex& index)
    {
        // Replaces the old selection and takes the whole row, whichever column the index is in.
        // Removing and banning both work on this selection.
        m_window->form()->complainTreeView->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase()
    {
        m_config = std::make_unique<QTemporaryDir>();
        // The old instance has to go before the folder changes, so that the one made next opens in
        // the temporary folder and leaves the user's settings alone.
        SettingsDatabase::destroy();
        useConfigFolder(m_config->path());
        QVERIFY(SettingsDatabase::instance() != nullptr);
        liveview::Process::get();
        m_live = std::make_unique<liveview::LiveView>();
        // Set before connect(), so that the login already runs with the fixed permissions.
        ServerViewSeams::current().permissions = std::make_shared<RightsSeam>();
        QVERIFY(m_live->connect());
    }
    void cleanup()
    {
        if (m_window) {
            m_window->close();
            // Deletion may come after close() returns. Without this wait the next case could be
            // handed the closing window instead of a new one.
            QTRY_VERIFY(m_window.isNull());
        }
    }
    void cleanupTestCase() { m_live.reset(); }

    void emptyListShownSilently();
    void refusedListShowsNothing();
    void complaintsByTarget();
    void banAuthor();
    void hostileTexts();
    void connectionLostEmpties();
    void settingsStoredAndReadBack();
};

void TestComplainView::emptyListShownSilently()
{
    QVERIFY(open());
    QCOMPARE(model()->rowCount(), 0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Complaints List"));
    // A second call while the window is open returns the same window.
    QCOMPARE(ComplainView::showComplainView(view()), m_window.data());
}

void TestComplainView::refusedListShowsNothing()
{
    m_live->server->failNext("complainlist", 0x0a08, "insufficient client permissions", {}, 30);
    m_window = ComplainView::showComplainView(view());
    // The window object exists as soon as the call returns; the refusal arrives later and deletes
    // it.
    QVERIFY(m_window);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), 20000);
}

void TestComplainView::complaintsByTarget()
{
    m_live->server->addComplaint(complaint(5, "Bob", 7, "Ann", "spam"));
    m_live->server->addComplaint(complaint(5, "Bob", 8, "Cid", "noise"));
    m_live->server->addComplaint(complaint(6, "Dan", 7, "Ann", "rude"));
    QVERIFY(open());
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(waitTargets(2));
    const QModelIndex bob = targetRow(QStringLiteral("Bob"));
    QVERIFY(bob.isValid());
    // Three complaints over two targets: Bob's row has two children, Dan's one.
    QCOMPARE(model()->rowCount(bob), 2);
    QCOMPARE(model()->index(bob.row(), 2).data().toString(), QStringLiteral("has 2 complaint(s)"));
    QCOMPARE(bob.data(ComplainView::DatabaseIdRole).toULongLong(), 5ULL);

    // One complaint of Bob's, with the question.
    select(model()->index(0, 0, bob));
    // The answer has to be queued first, because the question is asked and answered inside
    // onDeleteComplain().
    m_questions.execAnswers << [](QDialog*) { return int(QDialog::Accepted); };
    m_window->onDeleteComplain();
    QVERIFY(m_questions.asked.contains(QStringLiteral("dialog|Remove selected...")));
    QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(targetRow(QStringLiteral("Bob"))), 1, 20000);
    QCOMPARE(model()->index(targetRow(QStringLiteral("Bob")).row(), 2).data().toString(),
             QStringLiteral("has 1 complaint(s)"));
    // The server is checked too: of three complaints one was removed, so Bob and Dan have one
    // each.
    QCOMPARE(m_live->server->complaints().size(), size_t(2));

    // A refused removal keeps the row.
    m_live->server->failNext("complaindelall", 0x0a08, "insufficient client permissions", {}, 31);
    select(targetRow(QStringLiteral("Dan")));
    // sendEvent() does not take ownership, so one event on the stack can be sent several times.
    QKeyEvent shiftDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    const int asked = m_questions.asked.size();
    QCoreApplication::sendEvent(m_window->form()->complainTreeView, &shiftDelete);
    QCOMPARE(m_questions.asked.size(), asked);  // Shift+Delete does not ask
    QVERIFY(m_live->waitCommand("complaindelall").has_value());
    // A row that stays gives no signal to wait for. Once the command has reached the server, this
    // leaves time for the refusal to arrive and for a wrong removal to show.
    QTest::qWait(300);
    QVERIFY(targetRow(QStringLiteral("Dan")).isValid());

    // All of a target: the row goes; the last complaint of Bob takes his.
    QCoreApplication::sendEvent(m_window->form()->complainTreeView, &shiftDelete);
    QVERIFY(waitTargets(1));
    // This is the complaint and not the target row: when the last child goes, its parent has to go
    // with it.
    select(model()->index(0, 0, targetRow(QStringLiteral("Bob"))));
    QCoreApplication::sendEvent(m_window->form()->complainTreeView, &shiftDelete);
    QVERIFY(waitTargets(0));
    QVERIFY(m_live->server->complaints().empty());
}

void TestComplainView::banAuthor()
{
    m_live->server->addComplaint(complaint(5, "Bob", 7, "Ann", "spam"));
    QVERIFY(open());
    QVERIFY(waitTargets(1));
    const QModelIndex bob = targetRow(QStringLiteral("Bob"));
    // Column 1 of a complaint row; the selection is widened to the row, so the column makes no
    // difference to the ban.
    select(model()->index(0, 1, bob));
    m_window->onComplainBan();
    BanClientDialog* dialog = m_window->findChild<BanClientDialog*>();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->form()->clientNameLineEdit->text(), QStringLiteral("Ann"));
    // Counted before the click, so that the wait below is for one more command and cannot be met
    // by an earlier one.
    const int bans = m_live->commands("banclient").size();
    dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    const auto sent = m_live->waitCommand("banclient", bans + 1);
    QVERIFY(sent.has_value());
    // 7 is Ann, who wrote the complaint; Bob, its target, is 5.
    QCOMPARE(sent->get("cldbid").value_or(""), std::string("7"));
    // The macro evaluates the expression again on each try, so the lambda is called in place and
    // reads the chat lines anew.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const SvChat::Line& line : m_live->seams.chat->linesOf(m_live->handler()))
                if (line.text == QStringLiteral("Client banned: Ann")) return true;
            return false;
        }(),
        20000);
    // The target row bans the target.
    select(targetRow(QStringLiteral("Bob")));
    m_window->onComplainBan();
    // Waiting for exactly one dialog also waits until the accepted one is gone; otherwise first()
    // could still be Ann's.
    QTRY_VERIFY(m_window->findChildren<BanClientDialog*>().size() == 1);
    QCOMPARE(m_window->findChildren<BanClientDialog*>().first()->form()->clientNameLineEdit->text(),
             QStringLiteral("Bob"));
    // Deleted without being accepted, so Bob is not banned.
    delete m_window->findChildren<BanClientDialog*>().first();
    select(targetRow(QStringLiteral("Bob")));
    QKeyEvent shiftDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    QCoreApplication::sendEvent(m_window->form()->complainTreeView, &shiftDelete);
    QVERIFY(waitTargets(0));
}

void TestComplainView::hostileTexts()
{
    // 65536 characters, checked below to arrive uncut.
    const std::string big(1 << 16, 'r');
    // The target's name looks like markup and ends in a multi-byte character; the author's two
    // bytes are not valid UTF-8.
    m_live->server->addComplaint(complaint(9, "<img src=/etc/passwd>\xe2\x80\xae", 7, "\xff\xfe", big));
    // The same target id under another name joins the existing row, which keeps the first name.
    // The author has id 0 and no name.
    m_live->server->addComplaint(complaint(9, "other name", 0, "", ""));
    QVERIFY(open());
    QVERIFY(waitTargets(1));
    const QModelIndex target = model()->index(0, 0);
    QCOMPARE(target.data().toString(), QString::fromUtf8("<img src=/etc/passwd>\xe2\x80\xae"));
    QCOMPARE(model()->rowCount(target), 2);
    QCOMPARE(model()->index(0, 2, target).data().toString().size(), int(big.size()));
    m_window->form()->complainTreeView->expandAll();
    // Expanding makes the complaint rows visible and repaint() draws at once, so the long text and
    // the odd names really pass through the painting code.
    m_window->form()->complainTreeView->viewport()->repaint();
    select(target);
    QKeyEvent shiftDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    QCoreApplication::sendEvent(m_window->form()->complainTreeView, &shiftDelete);
    QVERIFY(waitTargets(0));
}

void TestComplainView::connectionLostEmpties()
{
    m_live->server->addComplaint(complaint(5, "Bob", 7, "Ann", "spam"));
    QVERIFY(open());
    QVERIFY(waitTargets(1));
    // A signal for another connection must leave the list as it is.
    emit view()->connectionLost(m_live->handler() + 1000);
    QCOMPARE(model()->rowCount(), 1);
    // The signal alone is emitted and the server keeps its complaint. That is why the list can
    // fill again once the connection is reported as established.
    emit view()->connectionLost(m_live->handler());
    QCOMPARE(model()->rowCount(), 0);
    QVERIFY(!m_window->form()->complainRemoveButton->isEnabled());
    emit view()->serverViewConnectionEstablished(m_live->handler());
    QVERIFY(waitTargets(1));
    QVERIFY(m_window->form()->complainRemoveButton->isEnabled());
}

void TestComplainView::settingsStoredAndReadBack()
{
    // From an empty server: earlier cases leave complaints behind.
    for (const auto& c : m_live->server->complaints())
        vmxclient_requestComplainDelAll(m_live->handler(), c.targetDbid, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(m_live->server->complaints().empty(), 20000);
    m_live->server->addComplaint(complaint(5, "Bob", 7, "Ann", "spam"));
    m_live->server->addComplaint(complaint(5, "Bob", 8, "Cid", "noise"));
    m_live->server->addComplaint(complaint(6, "Dan", 7, "Ann", "rude"));
    QVERIFY(open());
    QVERIFY(waitTargets(2));
    // The tree's header (here its sort) is stored when the window closes
    // and the next window opens with it.
    const QString stateKey = m_window->objectName() + QStringLiteral("State");
    m_window->form()->complainTreeView->header()->setSortIndicator(1, Qt::DescendingOrder);
    m_window->close();
    // The window has to be gone before open(), or the check could meet the old header instead of
    // one restored from the settings.
    QTRY_VERIFY(m_window.isNull());
    QVERIFY(!SettingsDatabase::instance()->getValue(QStringLiteral("Global"), stateKey).toString().isEmpty());
    QVERIFY(open());
    QVERIFY(waitTargets(2));
    QCOMPARE(m_window->form()->complainTreeView->header()->sortIndicatorSection(), 1);
    QCOMPARE(m_window->form()->complainTreeView->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // "Do not show again" on the remove question is stored under its key;
    // the next removal asks nothing.
    SettingsDatabase::instance()->remove(QStringLiteral("Ask"), QStringLiteral("ComplainRemoveSelection"));
    select(model()->index(0, 0, targetRow(QStringLiteral("Bob"))));
    m_questions.execAnswers << [](QDialog* dialog) {
        if (auto* sure = qobject_cast<AreYouSureDialog*>(dialog)) sure->checkBox()->setChecked(true);
        return int(QDialog::Accepted);
    };
    const int asked = m_questions.asked.size();
    m_window->onDeleteComplain();
    QCOMPARE(m_questions.asked.size(), asked + 1);
    QVERIFY(SettingsDatabase::instance()->exists(QStringLiteral("Ask"), QStringLiteral("ComplainRemoveSelection")));
    // The default is true, so a missing entry would fail here: false has to come from the
    // database.
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Ask"), QStringLiteral("ComplainRemoveSelection"), true)
                 .toBool(),
             false);
    QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(targetRow(QStringLiteral("Bob"))), 1, 20000);
    select(targetRow(QStringLiteral("Dan")));
    m_window->onDeleteComplain();
    // The count has not moved since the first removal, though this one went through the same
    // method and took Dan's whole row.
    QCOMPARE(m_questions.asked.size(), asked + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!targetRow(QStringLiteral("Dan")).isValid(), 20000);
    SettingsDatabase::instance()->remove(QStringLiteral("Ask"), QStringLiteral("ComplainRemoveSelection"));
    // Put back before cleanup() closes the window, because closing stores the header again.
    m_window->form()->complainTreeView->header()->setSortIndicator(0, Qt::AscendingOrder);
    select(targetRow(QStringLiteral("Bob")));
    QKeyEvent shiftDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    QCoreApplication::sendEvent(m_window->form()->complainTreeView, &shiftDelete);
    QVERIFY(waitTargets(0));
}

QTEST_MAIN(TestComplainView)
#include "tst_complainview.moc"
