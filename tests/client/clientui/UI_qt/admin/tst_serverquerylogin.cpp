// The server query login dialogs on a real server view logged in to the
// loopback server: the request as sent, the generated password shown beside
// the right name (also for two requests in a row), a taken name, and no
// password in any log line.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "admin/admindialogs.h"
#include "admin/serverquerylogindialog.h"
#include "foundation/uilog.h"
#include "liveviewfixture.h"
#include "ui_serverquerylogindialog.h"
#include "ui_serverquerypassworddialog.h"

// Drives the login dialog over one live connection that initTestCase() opens and the test slots
// share. ask() fills in and confirms the dialog like a user; the server's answer comes up later as
// a password window, which passwordWindows() finds below the view. Qt Test runs the slots in
// declaration order and that order counts: passwordShownBesideItsName() takes the name "alice",
// and takenName() needs it taken. Slots that open password windows delete them at the end, because
// the next slot counts from zero.
class TestServerQueryLogin : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<liveview::LiveView> m_live;
    QStringList m_logLines;

    ServerView* view() const { return m_live->view; }
    QList<ServerQueryPasswordDialog*> passwordWindows() const
    {
        return view()->findChildren<ServerQueryPasswordDialog*>();
    }
    void ask(const QString& name)
    {
        ServerQueryLoginDialog* dialog = ServerQueryLoginDialog::showServerQueryLoginDialog(view(), nullptr);
        QVERIFY(dialog != nullptr);
        dialog->form()->nameLineEdit->setText(name);
        dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    }
    void closePasswordWindows()
    {
        // The list is built before the first delete, so the loop is not disturbed. Deleting
        // directly, not closing, makes the next count right at once.
        for (ServerQueryPasswordDialog* d : passwordWindows()) delete d;
    }

private slots:
    void initTestCase()
    {
        // Installed before the connection exists, so that lines logged while connecting are
        // checked too. The lambda captures this, hence the reset in cleanupTestCase().
        uilog::setObserverForTesting([this](int, const QString& text, const QString&) { m_logLines << text; });
        liveview::Process::get();
        m_live = std::make_unique<liveview::LiveView>();
        // The literal is split because "e" is a hex digit: joined to "evil", the last escape would
        // read on into the word.
        m_live->config.serverName = "Loop <b>" "\xe2\x80\xae" "evil";
        ServerViewSeams::current().adminDialogs = std::make_shared<AdminDialogs>();
        QVERIFY(m_live->connect());
    }
    void cleanupTestCase()
    {
        // Has to come before the reset, as the helper reaches the windows through m_live.
        closePasswordWindows();
        m_live.reset();
        uilog::setObserverForTesting({});
    }

    void oneDialogPerConnection();
    void passwordShownBesideItsName();
    void twoRequestsInARow();
    void takenName();
    void passwordWithoutRequest();
};

void TestServerQueryLogin::oneDialogPerConnection()
{
    QPointer<ServerQueryLoginDialog> first = ServerQueryLoginDialog::showServerQueryLoginDialog(view(), nullptr);
    QVERIFY(first);
    QCOMPARE(ServerQueryLoginDialog::showServerQueryLoginDialog(view(), nullptr), first.data());
    QCOMPARE(ServerQueryLoginDialog::showServerQueryLoginDialog(nullptr, nullptr), nullptr);
    // The server's name is text inside our markup, its override closed.
    const QString label = first->form()->sqInfoLabel->text();
    QVERIFY(label.contains(QStringLiteral("Loop &lt;b&gt;")));
    QVERIFY(!label.contains(QStringLiteral("<b>")));
    // U+202C ends a directional override, so label text after the name keeps its direction.
    QVERIFY(label.contains(QChar(0x202C)));
    QCOMPARE(first->windowTitle(), QStringLiteral("ServerQuery Login"));
    first->close();
    QTRY_VERIFY(first.isNull());
    QVERIFY(ServerQueryLoginDialog::instance(m_live->handler()) == nullptr);
}

void TestServerQueryLogin::passwordShownBesideItsName()
{
    // Waiting for one more than the count so far finds this request whatever was sent before.
    const int sent = m_live->commands("clientsetserverquerylogin").size();
    ask(QStringLiteral("alice"));
    const auto cmd = m_live->waitCommand("clientsetserverquerylogin", sent + 1);
    QVERIFY(cmd.has_value());
    QCOMPARE(cmd->get("client_login_name").value_or("?"), std::string("alice"));
    // The "?" tells a missing parameter from an empty one: the password has to be sent, and sent
    // empty.
    QCOMPARE(cmd->get("client_login_password").value_or("?"), std::string());
    QTRY_COMPARE_WITH_TIMEOUT(passwordWindows().size(), 1, 20000);
    ServerQueryPasswordDialog* shown = passwordWindows().first();
    QCOMPARE(shown->form()->loginNameLineEdit->text(), QStringLiteral("alice"));
    const QString password = shown->form()->loginPasswordLineEdit->text();
    QCOMPARE(password.size(), 8);
    QVERIFY(shown->form()->loginPasswordLineEdit->isReadOnly());
    QCOMPARE(ServerQueryPasswordDialog::pendingLoginNames(m_live->handler()), 0);
    for (const QString& line : m_logLines) QVERIFY2(!line.contains(password), qPrintable(line));
    closePasswordWindows();
}

void TestServerQueryLogin::twoRequestsInARow()
{
    ask(QStringLiteral("bob"));
    ask(QStringLiteral("carol"));
    QTRY_COMPARE_WITH_TIMEOUT(passwordWindows().size(), 2, 20000);
    QStringList names;
    for (ServerQueryPasswordDialog* d : passwordWindows()) names << d->form()->loginNameLineEdit->text();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("bob"), QStringLiteral("carol")}));
    closePasswordWindows();
}

void TestServerQueryLogin::takenName()
{
    // An older prompt with the same key would otherwise end the wait below at once.
    m_live->seams.prompts->clear();
    ask(QStringLiteral("alice"));
    QTRY_VERIFY_WITH_TIMEOUT(m_live->seams.prompts->askedKeys().contains(QStringLiteral("serverQueryLoginUsed")),
                             20000);
    // Nothing signals that a window stays away, so a wrong one gets 300 ms to appear.
    QTest::qWait(300);
    QVERIFY(passwordWindows().isEmpty());
    // The refused name does not wait for the next password.
    QCOMPARE(ServerQueryPasswordDialog::pendingLoginNames(m_live->handler()), 0);
}

void TestServerQueryLogin::passwordWithoutRequest()
{
    // No name is pending for this connection, so the dialog falls back to "Unknown".
    ServerQueryPasswordDialog dialog(m_live->handler(), QStringLiteral("pw"), nullptr);
    QCOMPARE(dialog.form()->loginNameLineEdit->text(), QStringLiteral("Unknown"));
    QCOMPARE(dialog.form()->loginPasswordLineEdit->text(), QStringLiteral("pw"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("ServerQuery Password"));
}

QTEST_MAIN(TestServerQueryLogin)
#include "tst_serverquerylogin.moc"
