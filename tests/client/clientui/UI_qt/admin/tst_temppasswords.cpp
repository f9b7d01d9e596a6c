// The temporary server password windows on a real server view logged in to
// the loopback server (with a server password and a locked channel) through
// the real library: the list (empty answer silent, rows, sort keys, drag
// records, menu), adding with the lifetime, remembered settings and the
// target channel's password check, deleting with a refusal in the middle,
// and a second client logging in with a temporary password until it
// expires.

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QtTest>

#include <atomic>

#include "admin/invitationdialog.h"
#include "admin/temppasswordwidget.h"
#include "banfixture.h"
#include "foundation/channelpasswordcache.h"
#include "liveviewfixture.h"
#include "ui_temppasswordadddialog.h"
#include "ui_temppasswordwidget.h"
#include "widgets/clientdragtableview.h"

namespace {

using vmx::loopback::TemporaryPassword;

// Exercises the temporary password windows over one connection that initTestCase() opens and the
// slots share. Requests leave through a dialog, the window or the client library itself; the
// results are read back from the window's model, from the server through stored(), and from the
// commands counted by name. Tests that only need rows put them into the window with feed() and
// never touch the server's list. After each slot cleanup() closes the windows, empties the
// server's list and sets the clock back, so the next one starts from nothing.
constexpr uint64 kStart = 1700000000;
// The server's time, read through wallClockSeconds. It stands still until a test stores a new
// value, so lifetimes compare exactly and nothing expires by real time. Atomic, so that a read
// from another thread is well defined.
std::atomic<uint64_t> g_clock{kStart};

const QString kServerPassword = QStringLiteral("secret");
const QString kChildPassword = QStringLiteral("kid");

// Channel combo box rows: "No target channel", a separator, then the tree.
constexpr int kNoChannel = 0, kDefaultRow = 2, kParentRow = 3, kChildRow = 4;

}  // namespace

class TestTempPasswords : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<liveview::LiveView> m_live;
    // Members are destroyed in reverse order, so this folder would go before m_live;
    // cleanupTestCase() resets m_live first, while the folder still exists.
    std::unique_ptr<QTemporaryDir> m_config;
    // Becomes null when the closed window deletes itself; cleanup() and headerStateRestored() wait
    // for that.
    QPointer<TempPasswordWidget> m_window;

    ServerView* view() const { return m_live->view; }
    int commandCount(const std::string& name) const { return m_live->commands(name).size(); }
    // Returns once the list request has been counted, not once its answer is in. A caller that
    // feeds rows has to wait a little first, or the late empty answer clears them. Null means no
    // window or no request within 20 seconds.
    TempPasswordWidget* open()
    {
        const int before = commandCount("servertemppasswordlist");
        m_window = TempPasswordWidget::showTempPasswords(view());
        if (m_window.isNull() || !QTest::qWaitFor([&] { return commandCount("servertemppasswordlist") > before; }, 20000))
            return nullptr;
        return m_window;
    }
    bool chatMentions(const QString& text) const
    {
        for (const SvChat::Line& line : m_live->seams.chat->linesOf(m_live->handler()))
            if (line.text.contains(text)) return true;
        return false;
    }
    // A dialog filled in and sent, waiting for the server to keep it.
    TempPasswordAddDialog* newDialog()
    {
        // Nobody here owns the dialog: it deletes itself when it closes, which is why callers keep
        // it in a QPointer. One left open by a failed check is closed by cleanup().
        auto* dialog = new TempPasswordAddDialog(view(), nullptr);
        dialog->show();
        return dialog;
    }
    // Real key events, because QLineEdit emits textEdited for user edits only, not for setText().
    // The selected old text is replaced by the first key; an empty text has no key to send, so
    // Backspace removes the selection instead.
    static void typePassword(TempPasswordAddDialog* d, const QString& text)
    {
        d->form()->passwordLineEdit->setFocus();
        d->form()->passwordLineEdit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(d->form()->passwordLineEdit, Qt::Key_Backspace);
        else
            QTest::keyClicks(d->form()->passwordLineEdit, text);
    }
    static QPushButton* okButton(TempPasswordAddDialog* d) { return d->form()->buttonBox->button(QDialogButtonBox::Ok); }
    // Hands out a copy, so the result stays valid when the server's list changes afterwards. Empty
    // when no entry has this password.
    std::optional<TemporaryPassword> stored(const std::string& password) const
    {
        for (const TemporaryPassword& p : m_live->server->temporaryPasswords())
            if (p.password == password) return p;
        return std::nullopt;
    }
    // The row is the one displayed, after sorting, and not the model's row; the column is the
    // model's, even if the header was rearranged.
    QString cell(int row, int column) const { return m_window->proxyModel()->index(row, column).data().toString(); }
    // Calls the slot that takes a list entry, with "d" as description and no channel password. The
    // server knows nothing of such rows, so stored() does not find them and a reload drops them.
    static void feed(TempPasswordWidget* w, const QString& nick, const QString& uid, const QString& password,
                     uint64 start, uint64 end, uint64 channel)
    {
        w->onServerTemporaryPasswordList(nick, uid, QStringLiteral("d"), password, start, end, channel, QString());
    }

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase() { m_live.reset(); }

    void emptyListIsSilent();
    void lifetimeSentInSeconds_data();
    void lifetimeSentInSeconds();
    void lastLifetimeRemembered();
    void passwordFieldGatesOk();
    void channelPasswordCheckedFirst();
    void modelColumnsAndSortKeys();
    void creatorsDraggedOnce();
    void contextMenuFollowsPosition();
    void copyAndInvitation();
    void deleteSelectedWithRefusal();
    void headerStateRestored();
    void loginWithTemporaryPassword();
};

void TestTempPasswords::initTestCase()
{
    m_config = std::make_unique<QTemporaryDir>();
    // The order keeps other settings out of the test: the open database is dropped, the folder
    // switched, and only then does instance() create one in the temporary folder.
    SettingsDatabase::destroy();
    useConfigFolder(m_config->path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
    liveview::Process::get();
    m_live = std::make_unique<liveview::LiveView>();
    m_live->config.loginRules.serverPassword = kServerPassword.toStdString();
    // The index is the position in the configured list, not the channel's id, which is 3, as
    // channelPasswordCheckedFirst() reads from the command.
    m_live->config.channels[2].password = kChildPassword.toStdString();  // Parent/Child
    // Reads the variable on each call, so a test moves the server's time by storing to g_clock,
    // without a new connection.
    m_live->config.wallClockSeconds = [] { return g_clock.load(); };
    ConnectInfo info;
    info.serverPassword = kServerPassword;
    QVERIFY(m_live->connect(info));
}

void TestTempPasswords::cleanup()
{
    // Dialogs that a failed check left open are closed here, so that they cannot disturb the next
    // slot.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TempPasswordAddDialog*>(w) != nullptr || qobject_cast<InvitationDialog*>(w) != nullptr)
            w->close();
    if (m_window) {
        m_window->close();
        // Closing only starts the deletion. Without the wait the next open() could be handed this
        // window again, as there is one per connection.
        QTRY_VERIFY(m_window.isNull());
    }
    for (const TemporaryPassword& p : m_live->server->temporaryPasswords())
        vmxclient_requestServerTemporaryPasswordDel(m_live->handler(), p.password.c_str(), nullptr);
    // The deletes above are only requests; the next slot must not start before the server has
    // carried them out. A password past its end is no longer listed and needs none.
    QTRY_VERIFY_WITH_TIMEOUT(m_live->server->temporaryPasswords().empty(), 20000);
    g_clock = kStart;
}

void TestTempPasswords::emptyListIsSilent()
{
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    QCOMPARE(TempPasswordWidget::showTempPasswords(view()), window);  // one per connection
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("Temporary Server Passwords")));
    QCOMPARE(window->model()->columnCount(), 7);
    QCOMPARE(window->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Channel Password"));
    // The row header gives the section number itself, where Qt's default would give 3. It answers
    // although the model has no rows.
    QCOMPARE(window->model()->headerData(2, Qt::Vertical).toInt(), 2);
    QVERIFY(!window->form()->passwordRemoveButton->isEnabled());
    QVERIFY(!window->form()->createInvitationButton->isEnabled());
    // 0x0501 is an empty list: nothing reported.
    QTest::qWait(300);
    // The wait before this gives a wrongly reported error time to reach the chat; the check for
    // "empty" below would prove nothing without it.
    QCOMPARE(window->model()->rowCount(), 0);
    QVERIFY(!chatMentions(QStringLiteral("empty")));
}

// The unit is the combo box index: 0 days, 1 hours, 2 minutes. So 2 with unit 1 is 2 * 3600 =
// 7200, and 999 with unit 2 is 999 * 60 = 59940. The last row pairs 999 with the largest unit: 999
// * 86400 = 86313600.
void TestTempPasswords::lifetimeSentInSeconds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("unit");
    QTest::addColumn<quint64>("seconds");
    QTest::newRow("2 hours") << 2 << 1 << quint64(7200);
    QTest::newRow("1 day") << 1 << 0 << quint64(86400);
    QTest::newRow("999 minutes") << 999 << 2 << quint64(59940);
    QTest::newRow("999 days") << 999 << 0 << quint64(86313600);
}

void TestTempPasswords::lifetimeSentInSeconds()
{
    QFETCH(int, value);
    QFETCH(int, unit);
    QFETCH(quint64, seconds);
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    // Taken after open(), so that only the reload caused by the successful add raises it.
    const int lists = commandCount("servertemppasswordlist");
    QPointer<TempPasswordAddDialog> dialog = newDialog();
    dialog->form()->durationSpinBox->setValue(value);
    dialog->form()->durationUnitComboBox->setCurrentIndex(unit);
    // A new dialog preselects the user's own channel; without this line the stored target would
    // not be 0.
    dialog->form()->channelComboBox->setCurrentIndex(kNoChannel);
    // The markup has to reach the server and the table unchanged, neither escaped nor stripped.
    dialog->form()->descriptionLineEdit->setText(QStringLiteral("for <b>guests</b>"));
    typePassword(dialog, QStringLiteral("pw one"));
    QVERIFY(okButton(dialog)->isEnabled());
    okButton(dialog)->click();
    QTRY_VERIFY(dialog.isNull());  // closed at once, whatever the answer
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pw one"));
    QTRY_VERIFY_WITH_TIMEOUT(stored("pw one").has_value(), 20000);
    const TemporaryPassword p = *stored("pw one");
    QCOMPARE(quint64(p.end - p.start), seconds);
    QCOMPARE(quint64(p.targetChannel), quint64(0));
    QCOMPARE(p.description, std::string("for <b>guests</b>"));
    // The success reloads the open window, which lists it.
    QVERIFY(QTest::qWaitFor([&] { return commandCount("servertemppasswordlist") > lists; }, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 1, 20000);
    QCOMPARE(cell(0, TempPasswordModel::PasswordColumn), QStringLiteral("pw one"));
    QCOMPARE(cell(0, TempPasswordModel::CreatorColumn), QStringLiteral("Chat Tester"));
    QCOMPARE(cell(0, TempPasswordModel::DescriptionColumn), QStringLiteral("for <b>guests</b>"));
    // Target 0 yields no data at all, unlike an id that is not in the tree, which shows "Invalid".
    QVERIFY(!window->proxyModel()->index(0, TempPasswordModel::ChannelColumn).data().isValid());
}

void TestTempPasswords::lastLifetimeRemembered()
{
    const int adds = commandCount("servertemppasswordadd");
    // As on a fresh settings database.
    SettingsDatabase::instance()->remove(QStringLiteral("Misc"), QStringLiteral("LastExpiresTime"));
    SettingsDatabase::instance()->remove(QStringLiteral("Misc"), QStringLiteral("LastExpiresUnit"));
    QPointer<TempPasswordAddDialog> first = newDialog();
    QCOMPARE(first->form()->durationSpinBox->value(), 6);
    QCOMPARE(first->form()->durationUnitComboBox->currentIndex(), 1);
    // 3 days differs from the default of 6 hours in both fields, so the second dialog can only
    // have them from the settings.
    first->form()->durationSpinBox->setValue(3);
    first->form()->durationUnitComboBox->setCurrentIndex(0);
    first->form()->buttonBox->button(QDialogButtonBox::Cancel)->click();  // Cancel stores them too
    QTRY_VERIFY(first.isNull());
    QPointer<TempPasswordAddDialog> second = newDialog();
    QCOMPARE(second->form()->durationSpinBox->value(), 3);
    QCOMPARE(second->form()->durationUnitComboBox->currentIndex(), 0);
    second->reject();
    // The wait matters: a closing dialog stores its own unit, which could otherwise overwrite the
    // 5 written next.
    QTRY_VERIFY(second.isNull());
    // A unit index outside the list is ignored; the first unit stays.
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("LastExpiresUnit"), 5);
    QPointer<TempPasswordAddDialog> third = newDialog();
    QCOMPARE(third->form()->durationUnitComboBox->currentIndex(), 0);
    QCOMPARE(third->form()->durationUnitComboBox->currentText(), QStringLiteral("days"));
    third->reject();
    QTRY_VERIFY(third.isNull());
    QCOMPARE(commandCount("servertemppasswordadd"), adds);  // nothing sent
}

void TestTempPasswords::passwordFieldGatesOk()
{
    const int adds = commandCount("servertemppasswordadd");
    QPointer<TempPasswordAddDialog> d = newDialog();
    Ui::TempPasswordAddDialog* f = d->form();
    QVERIFY(!okButton(d)->isEnabled());
    // The own channel is preselected; no check, field empty and enabled.
    QCOMPARE(f->channelComboBox->currentIndex(), kDefaultRow);
    QCOMPARE(f->channelComboBox->itemText(kNoChannel), QStringLiteral("No target channel"));
    QCOMPARE(f->channelComboBox->itemText(kChildRow), QStringLiteral("Parent/Child"));
    QCOMPARE(quint64(f->channelComboBox->itemData(kChildRow).toULongLong()), quint64(liveview::kChild));
    QVERIFY(f->channelPasswordLineEdit->isEnabled());
    QVERIFY(f->channelPasswordLineEdit->text().isEmpty());
    // The preselected default channel is not locked, so this dialog would have no channel password
    // to check.
    QVERIFY(!d->channelHasPassword());
    typePassword(d, QStringLiteral("x"));
    QVERIFY(okButton(d)->isEnabled());
    QVERIFY(f->passwordLineEdit->styleSheet().isEmpty());
    typePassword(d, QString());
    QVERIFY(!okButton(d)->isEnabled());
    // Red appears only after an edit that leaves the field empty.
    QCOMPARE(f->passwordLineEdit->styleSheet(), QStringLiteral("background:red"));
    // "No target channel" empties and disables the channel password.
    f->channelPasswordLineEdit->setText(QStringLiteral("left over"));
    f->channelComboBox->setCurrentIndex(kNoChannel);
    QVERIFY(!f->channelPasswordLineEdit->isEnabled());
    QVERIFY(f->channelPasswordLineEdit->text().isEmpty());
    // Ok pressed with an empty password (Return) sends nothing.
    d->accept();
    // accept() was called directly and so went round the disabled button; the dialog has to refuse
    // by itself and stay open.
    QVERIFY(!d.isNull());
    d->reject();
    QTRY_VERIFY(d.isNull());
    QCOMPARE(commandCount("servertemppasswordadd"), adds);
}

void TestTempPasswords::channelPasswordCheckedFirst()
{
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    // Deliberately not the channel's real password: the field must show what the cache holds,
    // right or wrong.
    ChannelPasswordCache::forServer(m_live->handler())->setPassword(liveview::kChild, QStringLiteral("remembered"));
    QPointer<TempPasswordAddDialog> d = newDialog();
    // Points into the dialog and is valid only while d is not null; nothing uses it after the
    // accepted add.
    Ui::TempPasswordAddDialog* f = d->form();
    typePassword(d, QStringLiteral("to child"));
    f->channelComboBox->setCurrentIndex(kChildRow);
    QVERIFY(d->channelHasPassword());
    QCOMPARE(f->channelPasswordLineEdit->text(), QStringLiteral("remembered"));  // the proposal
    // clear() is no user edit, so it does not turn the field red. Typing a letter and deleting it
    // again does.
    f->channelPasswordLineEdit->clear();
    QTest::keyClick(f->channelPasswordLineEdit, Qt::Key_A);
    QTest::keyClick(f->channelPasswordLineEdit, Qt::Key_Backspace);
    QCOMPARE(f->channelPasswordLineEdit->styleSheet(), QStringLiteral("background:red"));
    // A wrong password: checked, the dialog stays, red field, nothing reported or added.
    QTest::keyClicks(f->channelPasswordLineEdit, QStringLiteral("nope"));
    QVERIFY(f->channelPasswordLineEdit->styleSheet().isEmpty());
    okButton(d)->click();
    // The absolute count works because no earlier slot has a channel password checked. A new slot
    // placed before this one that does so breaks this line and the count of 2 further down.
    QVERIFY(QTest::qWaitFor([&] { return commandCount("verifychannelpassword") == 1; }, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(f->channelPasswordLineEdit->styleSheet(), QStringLiteral("background:red"), 20000);
    QVERIFY(!d.isNull());
    QCOMPARE(m_live->commands("verifychannelpassword").at(0).get("cid").value_or(""), std::string("3"));
    // Time for a wrong add or a chat message to show up before both are ruled out.
    QTest::qWait(300);
    QVERIFY(!stored("to child").has_value());
    QVERIFY(!chatMentions(QStringLiteral("invalid channel password")));
    // The right one adds it with the channel and its password, and the window reloads.
    f->channelPasswordLineEdit->setText(kChildPassword);
    okButton(d)->click();
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
    // One check for each press of Ok: the earlier refusal is not reused, and the right password is
    // checked as well before it is added.
    QCOMPARE(commandCount("verifychannelpassword"), 2);
    QTRY_VERIFY_WITH_TIMEOUT(stored("to child").has_value(), 20000);
    QCOMPARE(quint64(stored("to child")->targetChannel), quint64(liveview::kChild));
    QCOMPARE(stored("to child")->targetChannelPassword, kChildPassword.toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 1, 20000);
    // The table shows the bare channel name, while the dialog's combo box lists the path
    // "Parent/Child".
    QCOMPARE(cell(0, TempPasswordModel::ChannelColumn), QStringLiteral("Child"));
    QCOMPARE(cell(0, TempPasswordModel::ChannelPasswordColumn), kChildPassword);
    // The cache belongs to the connection, which later slots share, and would go on proposing the
    // wrong password.
    ChannelPasswordCache::forServer(m_live->handler())->removePassword(liveview::kChild);
}

void TestTempPasswords::modelColumnsAndSortKeys()
{
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    // Watches the model from here on and fails the test when a row insertion or removal breaks the
    // rules of QAbstractItemModel.
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTest::qWait(200);  // the empty answer has come back (it would clear the rows)
    // Expiry 9 sorts before 10 by number, though "10" comes first as text;
    // the high bits of a time are cut for the display only.
    feed(window, QStringLiteral("bob"), QStringLiteral("U2"), QStringLiteral("b"), kStart, 10, liveview::kParent);
    // No channel has the id 999, which makes this the row for "Invalid" below.
    feed(window, QStringLiteral("Alice"), QStringLiteral("U1"), QStringLiteral("a"), kStart, 9, 999);
    // The creation time is 4294967301. Its low 32 bits are 5, which is what the column displays,
    // while the sort role keeps the whole number.
    feed(window, QStringLiteral("carl"), QStringLiteral("U3"), QStringLiteral("c"), (quint64(1) << 32) + 5, 11, 0);
    QTableView* table = window->form()->passwordsTableView;
    table->sortByColumn(TempPasswordModel::ExpiresColumn, Qt::AscendingOrder);
    QCOMPARE(cell(0, 0), QStringLiteral("a"));
    QCOMPARE(cell(1, 0), QStringLiteral("b"));
    table->sortByColumn(TempPasswordModel::CreatorColumn, Qt::AscendingOrder);
    QCOMPARE(cell(0, 1), QStringLiteral("Alice"));
    QCOMPARE(cell(1, 1), QStringLiteral("bob"));
    QCOMPARE(cell(2, 1), QStringLiteral("carl"));
    QCOMPARE(cell(0, TempPasswordModel::ChannelColumn), QStringLiteral("Invalid"));  // not in the tree
    QCOMPARE(cell(1, TempPasswordModel::ChannelColumn), QStringLiteral("Parent"));
    QCOMPARE(cell(2, TempPasswordModel::CreatedColumn), TempPasswordModel::timeText(5));
    QCOMPARE(window->proxyModel()->index(2, TempPasswordModel::CreatedColumn).data(TempPasswordModel::SortRole)
                 .toULongLong(),
             (quint64(1) << 32) + 5);
    const QModelIndex created = window->proxyModel()->index(0, TempPasswordModel::CreatedColumn);
    QCOMPARE(created.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!window->proxyModel()->index(0, 0).data(Qt::TextAlignmentRole).isValid());
    // The identifier has no column of its own but a role, which can be read from a cell that shows
    // something else.
    QCOMPARE(window->proxyModel()->index(0, 6).data(TempPasswordModel::UniqueIdentifierRole).toString(),
             QStringLiteral("U1"));
    // Only the creator column starts a drag, since what is dragged is the creator and not the
    // password.
    QVERIFY(window->model()->flags(window->model()->index(0, 1)).testFlag(Qt::ItemIsDragEnabled));
    QVERIFY(!window->model()->flags(window->model()->index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
    window->model()->removeByPassword(QStringLiteral("nothing"));
    // Finds the row by its password, wherever sorting shows it: "b" is model row 0 but displayed
    // second. The unknown password before it removes nothing, so 3 rows become 2.
    window->model()->removeByPassword(QStringLiteral("b"));
    QCOMPARE(window->model()->rowCount(), 2);
}

void TestTempPasswords::creatorsDraggedOnce()
{
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    QTest::qWait(200);
    feed(window, QStringLiteral("Al"), QStringLiteral("U"), QStringLiteral("p1"), 1, 2, 0);
    feed(window, QStringLiteral("Al"), QStringLiteral("U"), QStringLiteral("p2"), 1, 2, 0);
    feed(window, QStringLiteral("Al"), QStringLiteral("u"), QStringLiteral("p3"), 1, 2, 0);
    TempPasswordModel* m = window->model();
    // Rows 0 and 1 share a creator: written once; "u" differs in case and counts.
    std::unique_ptr<QMimeData> mime(m->mimeData({m->index(0, 0), m->index(0, 1), m->index(1, 1), m->index(2, 1)}));
    // The four indexes lie in rows 0, 0, 1 and 2 and lead to the identifiers "U", "U", "U" and
    // "u", so two records remain. The caller owns the returned object.
    QVERIFY(mime != nullptr);
    // Records: qint64 0, QString "Al", QString "U" / "u" (Qt's QDataStream strings: length in bytes, UTF-16 BE).
    const QByteArray expected = QByteArray::fromHex("0000000000000000" "00000004" "0041006c" "00000002" "0055"
                                                    "0000000000000000" "00000004" "0041006c" "00000002" "0075");
    QCOMPARE(mime->data(QStringLiteral("vmx/clientUIDList")).toHex(), expected.toHex());
    // Neither index is in the creator column. The answer is null and not an empty object, because
    // Qt's item views start no drag on null.
    QVERIFY(m->mimeData({m->index(0, 0), m->index(1, 3)}) == nullptr);
    QCOMPARE(m->supportedDropActions(), Qt::CopyAction);
}

void TestTempPasswords::contextMenuFollowsPosition()
{
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    // Leaves free space below the single row, which the click beside the rows needs.
    window->resize(740, 420);
    QTest::qWait(200);
    feed(window, QStringLiteral("Al"), QStringLiteral("U"), QStringLiteral("p1"), 1, 2, 0);
    QTableView* table = window->form()->passwordsTableView;
    // Actions that do not apply are hidden and not removed, so they have to be filtered out by
    // visibility.
    auto visibleTexts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    // The table shows the proxy, so visualRect() needs the proxy's index. The point is in viewport
    // coordinates, as is the one on the empty area.
    const QPoint onRow = table->visualRect(window->proxyModel()->index(0, 0)).center();
    QCOMPARE(visibleTexts(window->prepareContextMenu(onRow)),
             (QStringList{"Add", "Remove", "-", "Reload", "-", "Create Invitation", "Copy password to clipboard"}));
    const QPoint empty(5, table->viewport()->height() - 5);
    QVERIFY(!table->indexAt(empty).isValid());
    QCOMPARE(visibleTexts(window->prepareContextMenu(empty)), (QStringList{"Add", "-", "Reload"}));
}

void TestTempPasswords::copyAndInvitation()
{
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    QTest::qWait(200);
    // A known text makes it visible that copying without a row leaves the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    window->onCopyPassword();  // no current row
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    window->on_createInvitationButton_clicked();
    QVERIFY(InvitationDialog::instance(m_live->handler()) == nullptr);
    feed(window, QStringLiteral("Al"), QStringLiteral("U"), QStringLiteral("zz"), 1, 2, liveview::kChild);
    feed(window, QStringLiteral("Al"), QStringLiteral("U"), QStringLiteral("aa"), 1, 2, 0);
    window->form()->passwordsTableView->sortByColumn(0, Qt::AscendingOrder);
    // Sorted, "aa" is row 0 and "zz" row 1, the reverse of the order they were fed in. Using the
    // view's row directly on the model would copy "aa".
    window->form()->passwordsTableView->selectRow(1);  // "zz" through the proxy
    QVERIFY(window->form()->createInvitationButton->isEnabled());
    window->onCopyPassword();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("zz"));
    window->form()->createInvitationButton->click();
    QPointer<InvitationDialog> invite = InvitationDialog::instance(m_live->handler());
    QVERIFY(invite != nullptr);
    invite->close();
    QTRY_VERIFY(invite.isNull());
}

void TestTempPasswords::deleteSelectedWithRefusal()
{
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    for (const char* pw : {"one", "two", "three"})
        QCOMPARE(vmxclient_requestServerTemporaryPasswordAdd(m_live->handler(), pw, "", 600, 0, "", nullptr), 0u);
    // The 0 returned above says only that the request was sent; the server stores the password
    // later.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_live->server->temporaryPasswords().size()), 3, 20000);
    window->form()->reloadButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 3, 20000);
    // Gone from the server meanwhile, the second one's delete is refused (0x0501).
    QCOMPARE(vmxclient_requestServerTemporaryPasswordDel(m_live->handler(), "two", nullptr), 0u);
    // The window is not reloaded after this, so it still lists "two" and will ask for its
    // deletion.
    QTRY_VERIFY_WITH_TIMEOUT(!stored("two").has_value(), 20000);
    // Taken once the separate delete has been carried out, so only the window's own requests count
    // from here.
    const int before = commandCount("servertemppassworddel");
    window->form()->passwordsTableView->selectAll();
    window->activateWindow();
    QTest::keyClick(window->form()->passwordsTableView, Qt::Key_Delete);
    // One request for each selected row, and the refusal of the second does not keep back the
    // third.
    QVERIFY(QTest::qWaitFor([&] { return commandCount("servertemppassworddel") == before + 3; }, 20000));
    QStringList sent;
    for (const auto& c : m_live->commands("servertemppassworddel").mid(before))
        sent << QString::fromStdString(c.get("pw").value_or(""));
    QCOMPARE(sent, (QStringList{"one", "two", "three"}));  // model order, no question asked
    // A row goes only when its own delete succeeded: "one" and "three" disappear, and the refused
    // "two" stays although the server no longer has it.
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 1, 20000);
    QCOMPARE(window->model()->entryAt(0)->password, QStringLiteral("two"));
    QVERIFY(m_live->server->temporaryPasswords().empty());
}

void TestTempPasswords::headerStateRestored()
{
    TempPasswordWidget* window = open();
    QVERIFY(window != nullptr);
    QHeaderView* header = window->form()->passwordsTableView->horizontalHeader();
    QVERIFY(header->sectionsMovable());
    // moveSection() takes visual positions. The column number serves as one because no section has
    // been moved yet.
    header->moveSection(TempPasswordModel::DescriptionColumn, 0);
    header->resizeSection(TempPasswordModel::PasswordColumn, 211);
    window->close();
    // The layout is stored on closing, and the window has to be gone before open() can build a new
    // one that reads it.
    QTRY_VERIFY(m_window.isNull());
    QVERIFY(!SettingsDatabase::instance()->getValue(QStringLiteral("Tables"), QStringLiteral("TempPasswordHeader"))
                 .toString()
                 .isEmpty());
    window = open();
    QVERIFY(window != nullptr);
    header = window->form()->passwordsTableView->horizontalHeader();
    QCOMPARE(header->visualIndex(TempPasswordModel::DescriptionColumn), 0);
    // A list with rows does not resize the stored widths.
    QCOMPARE(vmxclient_requestServerTemporaryPasswordAdd(m_live->handler(), "a much longer password than fits", "",
                                                         600, 0, "", nullptr),
             0u);
    QTRY_VERIFY_WITH_TIMEOUT(!m_live->server->temporaryPasswords().empty(), 20000);
    window->form()->reloadButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 1, 20000);
    // Time for a late resize to the contents, which the long password would make wider than 211.
    QTest::qWait(200);
    QCOMPARE(header->sectionSize(TempPasswordModel::PasswordColumn), 211);
    // Later windows should not start with the moved column and the odd width.
    SettingsDatabase::instance()->setValue(QStringLiteral("Tables"), QStringLiteral("TempPasswordHeader"), QString());
}

void TestTempPasswords::loginWithTemporaryPassword()
{
    QCOMPARE(vmxclient_requestServerTemporaryPasswordAdd(m_live->handler(), "guest pass", "", 3600, liveview::kChild,
                                                         kChildPassword.toUtf8().constData(), nullptr),
             0u);
    QTRY_VERIFY_WITH_TIMEOUT(stored("guest pass").has_value(), 20000);
    // No default channel is set, so the guest can reach the locked channel only through the
    // temporary password's target.
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_live->server->port();
    info.nickname = QStringLiteral("Guest");
    info.serverPassword = QStringLiteral("guest pass");
    {
        std::unique_ptr<ServerView> guest(new ServerView(nullptr, nullptr, info));
        QVERIFY(QTest::qWaitFor([&] { return guest->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
        // Straight into the password's target channel, its password carried along.
        QTRY_COMPARE_WITH_TIMEOUT(quint64(guest->getCurrentChannelID()), quint64(liveview::kChild), 20000);
        // The guest logs out and is destroyed at the end of the block, before the clock moves past
        // the password's end.
        guest->onDisconnectRequest(false);
        (void)QTest::qWaitFor([&] { return guest->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
    }
    // Expired, the same password is a wrong server password.
    g_clock = kStart + 3600;
    // Sessions are numbered from 0, so the count before the next login is also the index of the
    // session it creates.
    const size_t sessions = m_live->server->sessionCount();
    info.nickname = QStringLiteral("Late Guest");
    std::unique_ptr<ServerView> late(new ServerView(nullptr, nullptr, info));
    // The new session is awaited first: a disconnected view alone would not show that the login
    // had been tried.
    QVERIFY(QTest::qWaitFor([&] { return m_live->server->sessionCount() > sessions; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return late->getConnectStatus() == STATUS_DISCONNECTED; }, 60000));
    // Id 0 means that the server never gave this session a client, so the login was refused and
    // not merely cut off later.
    QCOMPARE(m_live->server->clientId(sessions), uint16_t(0));
    // The clock stands exactly at start + 3600, the password's end, so the end itself already
    // counts as expired and the server drops the entry.
    QVERIFY(!stored("guest pass").has_value());
    late->onDisconnectRequest(false);
    late.reset();
}

QTEST_MAIN(TestTempPasswords)
#include "tst_temppasswords.moc"
