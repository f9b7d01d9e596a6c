// The invitation dialog: the value encoding and the link's composition (the
// port rule, no "?" without parameters) as tables, and the window on a
// real server view logged in to the loopback server (port, channel path and
// its password, server password checks by build, key, types, copy).

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include "admin/invitationdialog.h"
#include "admin/tokenview.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "liveviewfixture.h"
#include "ui_invitationdialog.h"
#include "ui_tokenadd.h"

namespace {

constexpr uint64 kSlashes = 20;  // "A/B" below "Top"
constexpr uint64 kTop = 21;
constexpr uint64 kLocked = 22;   // password "p&ss\\word"

}  // namespace

class TestInvitationDialog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<liveview::LiveView> m_live;
    QPointer<InvitationDialog> m_dialog;

    bool connectWith(const std::string& version, const std::string& serverPassword)
    {
        m_live = std::make_unique<liveview::LiveView>();
        m_live->config.serverVersion = version;
        m_live->config.loginRules.serverPassword = serverPassword;
        vmx::loopback::ChannelSpec top{kTop, 0, "Top"};
        top.order = liveview::kOther;
        vmx::loopback::ChannelSpec slashes{kSlashes, kTop, "A/B"};
        vmx::loopback::ChannelSpec locked{kLocked, 0, "Locked"};
        locked.order = kTop;
        locked.password = "p&ss\\word";
        m_live->config.channels.push_back(top);
        m_live->config.channels.push_back(slashes);
        m_live->config.channels.push_back(locked);
        ConnectInfo info;
        info.serverPassword = QString::fromStdString(serverPassword);
        return m_live->connect(info);
    }
    ServerView* view() const { return m_live->view; }
    bool moveTo(uint64 channel, const QString& password = QString())
    {
        vmxclient_requestClientMove(m_live->handler(), m_live->ownId(), channel, password.toUtf8().constData(),
                                    nullptr);
        return QTest::qWaitFor([&] { return view()->getCurrentChannelID() == channel; }, 20000);
    }
    QString text() const { return m_dialog->invitationText(); }
    QString prefix() const { return QStringLiteral("vmxserver://127.0.0.1?port=%1").arg(m_live->server->port()); }

private slots:
    void initTestCase()
    {
        m_config = std::make_unique<QTemporaryDir>();
        SettingsDatabase::destroy();
        useConfigFolder(m_config->path());
        QVERIFY(SettingsDatabase::instance() != nullptr);
        liveview::Process::get();
    }
    void cleanup()
    {
        if (m_dialog) {
            m_dialog->close();
            QTRY_VERIFY(m_dialog.isNull());
        }
        m_live.reset();
    }

    void encoding_data();
    void encoding();
    void composedLink_data();
    void composedLink();
    void linkOnNewServer();
    void oldServerChecksNothing_data();
    void oldServerChecksNothing();
    void unknownBuildCountsAsNewest_data();
    void unknownBuildCountsAsNewest();
    void wrongServerPassword();
    void redirectionOnceItsBaseIsSet();
};

void TestInvitationDialog::encoding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("key");
    QTest::newRow("channel path") << "Top/A\\/B" << "Top%2FA%5C%5C%2FB" << "Top%2FA%5C%2FB";
    QTest::newRow("ampersand") << "&" << "%5C%26" << "%26";
    QTest::newRow("backslash") << "\\" << "%5C%5C" << "%5C";
    QTest::newRow("plus and slash") << "+/" << "%2B%2F" << "%2B%2F";
    QTest::newRow("unreserved") << "aZ09-._~" << "aZ09-._~" << "aZ09-._~";
    QTest::newRow("blank and query") << "a b?c=d" << "a%20b%3Fc%3Dd" << "a%20b%3Fc%3Dd";
    QTest::newRow("utf-8") << QString::fromUtf8("\xc3\xa9\xe2\x80\xae") << "%C3%A9%E2%80%AE" << "%C3%A9%E2%80%AE";
}

void TestInvitationDialog::encoding()
{
    QFETCH(QString, value);
    QFETCH(QString, encoded);
    QFETCH(QString, key);
    QCOMPARE(InvitationDialog::encodeLinkValue(value), encoded);
    QCOMPARE(InvitationDialog::percentEncode(value), key);
}

// The port rule (the port as given decides, the port in use is written) and
// the "?" only before parameters, for each type's start.
void TestInvitationDialog::composedLink_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("requestedPort");
    QTest::addColumn<int>("portInUse");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("link");
    QTest::newRow("default port, nothing") << 0 << 9987 << 9987 << QStringList() << "vmxserver://h.example";
    QTest::newRow("default port moved by the lookup") << 0 << 9987 << 9990 << QStringList() << "vmxserver://h.example";
    QTest::newRow("default port, a password") << 0 << 9987 << 9987 << QStringList{"password=x"}
                                              << "vmxserver://h.example?password=x";
    QTest::newRow("other port") << 0 << 9988 << 9988 << QStringList() << "vmxserver://h.example?port=9988";
    QTest::newRow("other port moved: the port in use") << 0 << 9988 << 9990 << QStringList{"password=x", "token=k"}
                                                       << "vmxserver://h.example?port=9990&password=x&token=k";
    QTest::newRow("http, nothing") << 1 << 9987 << 9987 << QStringList() << "https://r.example/h.example/";
    QTest::newRow("http, other port") << 1 << 9988 << 9988 << QStringList() << "https://r.example/h.example/?port=9988";
    QTest::newRow("html holds the plain link") << 2 << 9987 << 9987 << QStringList() << "vmxserver://h.example";
}

void TestInvitationDialog::composedLink()
{
    QFETCH(int, type);
    QFETCH(int, requestedPort);
    QFETCH(int, portInUse);
    QFETCH(QStringList, parameters);
    QFETCH(QString, link);
    QCOMPARE(InvitationDialog::composeLink(static_cast<InvitationDialog::Type>(type), QStringLiteral("https://r.example/"),
                                           QStringLiteral("h.example"), quint16(requestedPort), quint16(portInUse),
                                           parameters),
             link);
}

void TestInvitationDialog::linkOnNewServer()
{
    QVERIFY(connectWith("3.0.0 [Build: 14690]", "Serv&er"));
    // The stored channel password of the locked channel is checked as well.
    ChannelPasswordCache::forServer(m_live->handler())->setPassword(kLocked, QStringLiteral("p&ss\\word"));
    QVERIFY(moveTo(kLocked, QStringLiteral("p&ss\\word")));
    m_dialog = InvitationDialog::showInvitationDialog(view(), QString(), QString(), false);
    QVERIFY(m_dialog);
    QVERIFY(m_live->waitCommand("verifyserverpassword").has_value());
    QVERIFY(m_live->waitCommand("verifychannelpassword").has_value());
    // The confirmed server password goes in, escaped and encoded.
    QTRY_COMPARE_WITH_TIMEOUT(text(), prefix() + QStringLiteral("&password=Serv%5C%26er"), 20000);
    QVERIFY(m_dialog->form()->serverPasswordLabel->isHidden());
    QVERIFY(!m_dialog->form()->addPrivilegesKeyPushButton->isEnabled());

    m_dialog->form()->channelCheckBox->setChecked(true);
    QCOMPARE(text(), prefix() + QStringLiteral("&password=Serv%5C%26er&channel=Locked&channelpassword=p%5C%26ss%5C%5Cword"));
    QVERIFY(m_dialog->form()->channelPasswordLabel->isHidden());

    // A channel named with a slash below Top.
    QVERIFY(moveTo(kSlashes));
    m_dialog->form()->channelCheckBox->setChecked(false);
    m_dialog->form()->channelCheckBox->setChecked(true);
    QVERIFY(text().contains(QStringLiteral("&channel=Top%2FA%5C%5C%2FB")));

    // A temporary password with its own channel replaces both.
    InvitationDialog::showInvitationDialog(view(), QString(), QStringLiteral("t&mp"), true);
    QCOMPARE(text(), prefix() + QStringLiteral("&password=t%5C%26mp"));
    QVERIFY(!m_dialog->form()->channelCheckBox->isEnabled());

    // A key, then the server's identifier; an empty key keeps the key.
    InvitationDialog::showInvitationDialog(view(), QStringLiteral("a+b/c"), QString(), false);
    InvitationDialog::showInvitationDialog(view(), QString(), QString(), false);
    m_dialog->form()->channelCheckBox->setChecked(false);
    m_dialog->form()->serverCheckBox->setChecked(true);
    QCOMPARE(text(), prefix() + QStringLiteral("&password=Serv%5C%26er&token=a%2Bb%2Fc&server_uid=") +
                         InvitationDialog::encodeLinkValue(view()->getServerUniqueIdentifier()));
    QVERIFY(!view()->getServerUniqueIdentifier().isEmpty());

    // The HTML type shows and copies the anchor's source.
    m_dialog->form()->serverCheckBox->setChecked(false);
    m_dialog->form()->comboBoxInvitationType->setCurrentIndex(InvitationDialog::HtmlCode);
    const QString link = prefix() + QStringLiteral("&password=Serv%5C%26er&token=a%2Bb%2Fc");
    QCOMPARE(text(), QStringLiteral("<a href=\"") + link + QStringLiteral("\">Invitation</a>"));
    m_dialog->form()->copyToClipboardPushButton->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), text());
    // Without a redirection service the http type cannot be chosen; a key
    // brings the box back to the link.
    QVERIFY(InvitationDialog::redirectionBase().isEmpty());
    InvitationDialog::showInvitationDialog(view(), QStringLiteral("k2"), QString(), false);
    QCOMPARE(m_dialog->form()->comboBoxInvitationType->currentIndex(), int(InvitationDialog::VmxLink));
    QCOMPARE(text(), prefix() + QStringLiteral("&password=Serv%5C%26er&token=k2"));
    // A key made in the Add Privilege Key dialog joins the invitation in the
    // type chosen: the HTML anchor stays an anchor.
    m_dialog->form()->comboBoxInvitationType->setCurrentIndex(InvitationDialog::HtmlCode);
    QPointer<TokenAdd> add = TokenAdd::showTokenAdd(view(), m_dialog, true);
    QVERIFY(add);
    QVERIFY(QObject::connect(add, SIGNAL(finished(int)), m_dialog, SLOT(onTokenAddFinished(int))));
    add->form()->tokenLineEdit->setText(QStringLiteral("k3"));
    add->done(QDialog::Accepted);
    QCOMPARE(m_dialog->form()->comboBoxInvitationType->currentIndex(), int(InvitationDialog::HtmlCode));
    QCOMPARE(text(), QStringLiteral("<a href=\"") + prefix() + QStringLiteral("&password=Serv%5C%26er&token=k3") +
                         QStringLiteral("\">Invitation</a>"));
    if (add) add->close();

    // Losing another connection changes nothing; losing its own closes it.
    emit view()->connectionLost(m_live->handler() + 1000);
    QVERIFY(m_dialog);
    emit view()->connectionLost(m_live->handler());
    QTRY_VERIFY(m_dialog.isNull());
}

void TestInvitationDialog::oldServerChecksNothing_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("older build") << "3.0.0 [Build: 14689]";
}

void TestInvitationDialog::oldServerChecksNothing()
{
    QFETCH(QString, version);
    QVERIFY(connectWith(version.toStdString(), "secret"));
    ChannelPasswordCache::forServer(m_live->handler())->setPassword(kLocked, QStringLiteral("p&ss\\word"));
    QVERIFY(moveTo(kLocked, QStringLiteral("p&ss\\word")));
    m_dialog = InvitationDialog::showInvitationDialog(view(), QString(), QString(), false);
    QVERIFY(m_dialog);
    // A request sent after the dialog opened: once the server has it, a
    // check the dialog had sent would be there too.
    const int asked = m_live->commands("servergetvariables").size();
    QCOMPARE(vmxclient_requestServerVariables(m_live->handler()), 0u);
    QVERIFY(m_live->waitCommand("servergetvariables", asked + 1));
    QVERIFY(m_live->commands("verifyserverpassword").isEmpty());
    QVERIFY(m_live->commands("verifychannelpassword").isEmpty());
    // Nothing confirmed: no server password, and the channel's is asked for.
    QCOMPARE(text(), prefix());
    m_dialog->form()->channelCheckBox->setChecked(true);
    QCOMPARE(text(), prefix() + QStringLiteral("&channel=Locked&channelpassword=<insert_password>"));
    QVERIFY(!m_dialog->form()->channelPasswordLabel->isHidden());
    m_dialog->form()->channelCheckBox->setChecked(false);
    QVERIFY(m_dialog->form()->channelPasswordLabel->isHidden());
}

void TestInvitationDialog::unknownBuildCountsAsNewest_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("build that does not read") << "3.0.0 [Build: 14690x]";
    QTest::newRow("no build") << "3.0.0";
}

// A build that cannot be read counts as the newest: the passwords are
// checked, and the confirmed server password goes into the link.
void TestInvitationDialog::unknownBuildCountsAsNewest()
{
    QFETCH(QString, version);
    QVERIFY(connectWith(version.toStdString(), "secret"));
    m_dialog = InvitationDialog::showInvitationDialog(view(), QString(), QString(), false);
    QVERIFY(m_dialog);
    QVERIFY(m_live->waitCommand("verifyserverpassword").has_value());
    QTRY_COMPARE_WITH_TIMEOUT(text(), prefix() + QStringLiteral("&password=secret"), 20000);
    QVERIFY(m_dialog->form()->serverPasswordLabel->isHidden());
}

void TestInvitationDialog::wrongServerPassword()
{
    // The server has no password, so the one the tab was opened with is not its.
    m_live = std::make_unique<liveview::LiveView>();
    m_live->config.serverVersion = "3.0.0 [Build: 14690]";
    ConnectInfo info;
    info.serverPassword = QStringLiteral("stale");
    QVERIFY(m_live->connect(info));
    m_dialog = InvitationDialog::showInvitationDialog(view(), QString(), QString(), false);
    QVERIFY(m_dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->form()->serverPasswordLabel->isHidden(), 20000);
    QVERIFY(m_dialog->form()->serverPasswordLabel->text().contains(
        QStringLiteral("The server password stored in your bookmark is not the same as the real server password.")));
    QCOMPARE(text(), prefix());
}

// With a redirection service set the http type can be chosen, and its link
// is the service's address, the host and "/" before the parameters.
void TestInvitationDialog::redirectionOnceItsBaseIsSet()
{
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("InvitationRedirectBase"),
                                           QStringLiteral("https://r.example/join/"));
    auto unset = qScopeGuard([] {
        SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("InvitationRedirectBase"),
                                               QString());
    });
    QVERIFY(connectWith("3.0.0 [Build: 14690]", ""));
    m_dialog = InvitationDialog::showInvitationDialog(view(), QString(), QString(), false);
    QVERIFY(m_dialog);
    QComboBox* types = m_dialog->form()->comboBoxInvitationType;
    auto* items = qobject_cast<QStandardItemModel*>(types->model());
    QVERIFY(items);
    QVERIFY(items->item(InvitationDialog::HttpRedirection)->isEnabled());
    types->setCurrentIndex(InvitationDialog::HttpRedirection);
    const QString link = QStringLiteral("https://r.example/join/127.0.0.1/?port=%1").arg(m_live->server->port());
    QTRY_COMPARE_WITH_TIMEOUT(text(), link, 20000);
}

QTEST_MAIN(TestInvitationDialog)
#include "tst_invitationdialog.moc"
