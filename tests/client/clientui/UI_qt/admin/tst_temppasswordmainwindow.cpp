// A temporary server password end to end in the real main window, once per
// server build on both sides of the build from which the invitation window
// has the server confirm passwords. Alice (the server's first client and so
// its administrator) opens the temporary passwords window from her tab,
// adds a password leading into a locked channel (first with a wrong channel
// password: the dialog stays; then the right one: the window reloads), and
// builds an invitation from its row with a privilege key and the server's
// identifier. The link goes through the program's own link handler, as a
// clicked link does: the server identifier finds Bob's bookmark, so Bob logs
// in with the temporary password, lands in its channel and hands over the
// key. Once the server's clock has passed the password's end, the same link
// is refused as a wrong server password, and asked about once.
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include "admin/invitationdialog.h"
#include "admin/temppasswordwidget.h"
#include "admin/tokenview.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksstorage.h"
#include "foundation/channelpasswordcache.h"
#include "mainwindowsession.h"
#include "permissions/permissionnametable.h"
#include "serverview/seams/svpermissions.h"
#include "shell/linkopener.h"
#include "ui_invitationdialog.h"
#include "ui_temppasswordadddialog.h"
#include "ui_temppasswordwidget.h"
#include "ui_tokenadd.h"

using namespace mainwindowsession;

namespace {

constexpr uint64 kGuests = 4;        // the password's target channel, locked
constexpr uint64 kNormalGroup = 7;   // the group the invitation's key grants
constexpr uint64_t kStart = 1700000000;
constexpr int kLifetime = 3600;      // one hour, as the dialog is filled in
// Characters the link has to escape (and the server to hash as sent).
const QString kServerPassword = QStringLiteral("Serv&er");
const QString kGuestsPassword = QStringLiteral("k&y\\1");
const QString kTempPassword = QStringLiteral("gu&st\\ pw");

// The temporary password as the link carries it: "\" and "&" escaped by a
// backslash, then percent-encoded.
const QString kTempPasswordInLink = QStringLiteral("gu%5C%26st%5C%5C%20pw");

// The row of a box whose item data is this id; -1 when none.
int rowOf(const QComboBox* box, uint64 id) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).isValid() && box->itemData(i).toULongLong() == id) return i;
    return -1;
}

}  // namespace

class TestTempPasswordMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void temporaryPasswordInvitation_data();
    void temporaryPasswordInvitation();
    void cleanupTestCase();

private:
    // A fresh server of this build; every earlier tab is disconnected and
    // the earlier server stopped.
    bool startServer(const std::string& version);
    ServerView* connectAlice();
    size_t sessionOf(ServerView* view) const {
        for (size_t s = m_session.server->sessionCount(); s-- > 0;)
            if (m_session.server->clientId(s) == view->getClientID()) return s;
        return SIZE_MAX;
    }
    size_t count(size_t session, const std::string& name) const { return m_session.commands(session, name).size(); }
    QList<ServerView*> views() const {
        QList<ServerView*> out;
        for (ServerViewBase* base : m_session.tabs()->serverViews())
            if (auto* view = qobject_cast<ServerView*>(base)) out << view;
        return out;
    }

    Session m_session;
    QStringList m_identities;
};

void TestTempPasswordMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    QVERIFY(m_session.makeWindow());
    // Alice is the default identity: a link that found no bookmark would
    // log in as her and be refused for her nickname.
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                    &m_identities);
}

bool TestTempPasswordMainWindow::startServer(const std::string& version) {
    if (m_session.server) {
        for (ServerView* view : views()) view->onDisconnectRequest(false);
        const bool idle = QTest::qWaitFor(
            [&] {
                for (ServerView* view : views())
                    if (view->getConnectStatus() != STATUS_DISCONNECTED) return false;
                return true;
            },
            kWaitMs);
        if (!idle) return false;
        m_session.server->stop();
    }
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    config.permissionNames.clear();
    for (const char* name : permissionnametable::kNames) config.permissionNames.emplace_back(name);
    config.serverVersion = version;
    config.loginRules.serverPassword = kServerPassword.toStdString();
    vmx::loopback::ChannelSpec guests{kGuests, 0, "Guests"};
    guests.order = 3;
    guests.password = kGuestsPassword.toStdString();
    config.channels.push_back(guests);
    config.wallClockSeconds = [] { return kStart; };
    m_session.startServer(config);
    return true;
}

ServerView* TestTempPasswordMainWindow::connectAlice() {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_session.server->port();
    info.nickname = QStringLiteral("Alice");
    info.identity = QStringLiteral("Alice");
    info.serverPassword = kServerPassword;
    m_session.tabs()->addServerView(info);
    QPointer<ServerView> view = m_session.tabs()->getCurrentServerView();
    if (!view) return nullptr;
    if (!QTest::qWaitFor(
            [&] {
                return view && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED &&
                       view->treeModel()->getClientItem(view->getClientID()) != nullptr;
            },
            kWaitMs))
        return nullptr;
    return view;
}

void TestTempPasswordMainWindow::temporaryPasswordInvitation_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("invitationChecks");
    QTest::newRow("build 14690 confirms") << "3.0.0 [Build: 14690]" << true;
    QTest::newRow("build 14689 does not") << "3.0.0 [Build: 14689]" << false;
}

void TestTempPasswordMainWindow::temporaryPasswordInvitation() {
    QFETCH(QString, version);
    QFETCH(bool, invitationChecks);
    QVERIFY(startServer(version.toStdString()));
    QPointer<ServerView> alice = connectAlice();
    QVERIFY(alice);
    const uint64 handlerA = alice->getServerConnectionHandlerID();
    const size_t sessionA = sessionOf(alice);
    QTRY_VERIFY_WITH_TIMEOUT(alice->permissionsManager()->getNeededPermission(QStringLiteral("b_virtualserver_token_add")) ==
                                 1,
                             kWaitMs);

    // The window from the tab's own action; the empty list is no error.
    m_session.tabs()->setCurrentWidget(alice);
    const size_t listsAtStart = count(sessionA, "servertemppasswordlist");
    alice->onTempPasswords();
    QPointer<TempPasswordWidget> window = TempPasswordWidget::instance(handlerA);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(count(sessionA, "servertemppasswordlist") > listsAtStart, kWaitMs);

    // Add: a password for an hour into the locked channel.
    window->form()->passwordAddButton->click();
    QPointer<TempPasswordAddDialog> add = window->findChild<TempPasswordAddDialog*>();
    QVERIFY(add);
    Ui::TempPasswordAddDialog* f = add->form();
    f->passwordLineEdit->setFocus();
    QTest::keyClicks(f->passwordLineEdit, kTempPassword);
    f->descriptionLineEdit->setText(QStringLiteral("for Bob"));
    f->durationSpinBox->setValue(1);
    f->durationUnitComboBox->setCurrentIndex(1);  // hours
    const int guestsRow = rowOf(f->channelComboBox, kGuests);
    QVERIFY(guestsRow >= 2);
    f->channelComboBox->setCurrentIndex(guestsRow);
    QVERIFY(add->channelHasPassword());
    QPushButton* ok = f->buttonBox->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());
    // Typed in clear, as the temporary password beside it: the window's
    // table shows both anyway, to everybody who may list them.
    QCOMPARE(f->channelPasswordLineEdit->echoMode(), QLineEdit::Normal);

    // A wrong channel password: checked, refused, the dialog stays red and
    // nothing is added.
    const size_t checksAtStart = count(sessionA, "verifychannelpassword");
    // Typed, as only the user's edits clear the empty field's red.
    f->channelPasswordLineEdit->clear();
    QTest::keyClicks(f->channelPasswordLineEdit, QStringLiteral("wrong"));
    QVERIFY(f->channelPasswordLineEdit->styleSheet().isEmpty());
    ok->click();
    QTRY_COMPARE_WITH_TIMEOUT(count(sessionA, "verifychannelpassword"), checksAtStart + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f->channelPasswordLineEdit->styleSheet(), QStringLiteral("background:red"), kWaitMs);
    QVERIFY(add);
    QCOMPARE(count(sessionA, "servertemppasswordadd"), size_t(0));
    QVERIFY(!m_session.serverTabText(alice).contains(QStringLiteral("invalid channel password")));

    // The right one: added, copied, closed; the open window reloads and lists it.
    const size_t listsBefore = count(sessionA, "servertemppasswordlist");
    f->channelPasswordLineEdit->setText(kGuestsPassword);
    ok->click();
    QTRY_VERIFY_WITH_TIMEOUT(add.isNull(), kWaitMs);
    QCOMPARE(count(sessionA, "verifychannelpassword"), checksAtStart + 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), kTempPassword);
    QTRY_VERIFY_WITH_TIMEOUT(count(sessionA, "servertemppasswordlist") > listsBefore, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 1, kWaitMs);
    QCOMPARE(window->model()->entryAt(0)->password, kTempPassword);
    QCOMPARE(window->model()->entryAt(0)->channelID, kGuests);
    const std::vector<vmx::loopback::TemporaryPassword> stored = m_session.server->temporaryPasswords();
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(QString::fromStdString(stored.front().password), kTempPassword);
    QCOMPARE(stored.front().end - stored.front().start, uint64_t(kLifetime));
    QCOMPARE(QString::fromStdString(stored.front().targetChannelPassword), kGuestsPassword);

    // Alice goes into the locked channel herself, its password remembered.
    ChannelPasswordCache::forServer(handlerA)->setPassword(kGuests, kGuestsPassword);
    QCOMPARE(vmxclient_requestClientMove(handlerA, alice->getClientID(), kGuests, kGuestsPassword.toUtf8().constData(),
                                         nullptr),
             0u);
    QTRY_COMPARE_WITH_TIMEOUT(alice->getCurrentChannelID(), kGuests, kWaitMs);

    // The invitation from the row. From build 14690 on the window has the
    // server confirm the server password and Alice's channel password.
    const size_t serverChecks = count(sessionA, "verifyserverpassword");
    const size_t channelChecks = count(sessionA, "verifychannelpassword");
    window->form()->passwordsTableView->selectRow(0);
    window->form()->createInvitationButton->click();
    QPointer<InvitationDialog> invite = InvitationDialog::instance(handlerA);
    QVERIFY(invite);
    if (invitationChecks) {
        QTRY_COMPARE_WITH_TIMEOUT(count(sessionA, "verifyserverpassword"), serverChecks + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(count(sessionA, "verifychannelpassword"), channelChecks + 1, kWaitMs);
        QCOMPARE(m_session.commands(sessionA, "verifychannelpassword").back().get("cid"),
                 std::optional<std::string>(std::to_string(kGuests)));
    }
    // The temporary password has its own channel: the channel is not offered.
    QVERIFY(!invite->form()->channelCheckBox->isEnabled());

    // A privilege key from the window's own button; its dialog closes
    // itself once the server made the key.
    QVERIFY(invite->form()->addPrivilegesKeyPushButton->isEnabled());
    invite->form()->addPrivilegesKeyPushButton->click();
    QPointer<TokenAdd> tokenAdd = TokenAdd::instance(handlerA);
    QVERIFY(tokenAdd);
    QVERIFY(tokenAdd->invitationMode());
    QTRY_VERIFY_WITH_TIMEOUT(tokenAdd && rowOf(tokenAdd->form()->comboBoxId1, kNormalGroup) >= 0,
                             kWaitMs);
    tokenAdd->form()->comboBoxId1->setCurrentIndex(rowOf(tokenAdd->form()->comboBoxId1, kNormalGroup));
    tokenAdd->form()->tokenCreateButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(tokenAdd.isNull(), kWaitMs);
    QCOMPARE(m_session.server->privilegeKeys().size(), size_t(1));
    const QString key = QString::fromStdString(m_session.server->privilegeKeys().front().token);
    QVERIFY(!key.isEmpty());
    // Commands arrive in the order sent: the key's request came after
    // anything the window's construction sent.
    QCOMPARE(count(sessionA, "verifyserverpassword"), serverChecks + (invitationChecks ? 1 : 0));
    QCOMPARE(count(sessionA, "verifychannelpassword"), channelChecks + (invitationChecks ? 1 : 0));

    // With the server's identifier: the whole link, each value encoded. The
    // temporary password stands in for the server password in both builds.
    // The identifier is the base64 text of a digest: "+", "/" and "=" are
    // the characters of it the link encodes.
    const QString serverUid = alice->getServerUniqueIdentifier();
    QVERIFY(serverUid.endsWith(QLatin1Char('=')));
    invite->form()->serverCheckBox->setChecked(true);
    const QString link = QStringLiteral("vmxserver://127.0.0.1?port=%1&password=%2&token=%3&server_uid=%4")
                             .arg(m_session.server->port())
                             .arg(kTempPasswordInLink, QString::fromLatin1(QUrl::toPercentEncoding(key)),
                                  QString(serverUid).replace(QLatin1String("+"), QLatin1String("%2B"))
                                      .replace(QLatin1String("/"), QLatin1String("%2F"))
                                      .replace(QLatin1String("="), QLatin1String("%3D")));
    QTRY_COMPARE_WITH_TIMEOUT(invite->invitationText(), link, kWaitMs);
    invite->form()->copyToClipboardPushButton->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), link);

    // Bob's bookmark for this server, found by the server's identifier only.
    BookmarksStorage::Node node;
    node.name = QStringLiteral("Bob's server");
    node.bookmark.uuid = QUuid::createUuid();
    node.bookmark.name = node.name;
    node.bookmark.address = QStringLiteral("elsewhere.invalid");
    node.bookmark.port = 1;
    node.bookmark.nick = QStringLiteral("Bob");
    node.bookmark.identity = QStringLiteral("Bob");
    node.bookmark.serverUid = serverUid;
    QVERIFY(BookmarksStorage::save({node}));
    Bookmarks::instance()->buildMenu();

    // The link opened as a clicked one: Bob, in a new tab, into the channel.
    const QList<ServerView*> before = views();
    QCOMPARE(LinkOpener::open(QGuiApplication::clipboard()->text()), LinkOpener::Result::QueuedServerLink);
    QPointer<ServerView> bob;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (ServerView* view : views())
                if (!before.contains(view)) bob = view;
            return bob && bob->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED &&
                   bob->treeModel()->getClientItem(bob->getClientID()) != nullptr;
        }(),
        kWaitMs);
    const ConnectInfo& info = bob->connectInfo();
    QCOMPARE(info.address, QStringLiteral("127.0.0.1"));
    QCOMPARE(info.port, m_session.server->port());
    QCOMPARE(info.serverPassword, kTempPassword);
    QCOMPARE(info.identity, QStringLiteral("Bob"));
    QVERIFY(info.defaultChannel.isEmpty());
    QVERIFY(info.defaultChannelPassword.isEmpty());
    const size_t sessionB = sessionOf(bob);
    QVERIFY(sessionB != SIZE_MAX && sessionB != sessionA);
    const std::vector<vmx::loopback::ServerCommand> logins = m_session.commands(sessionB, "clientinit");
    QCOMPARE(logins.size(), size_t(1));
    QCOMPARE(logins.front().get("client_nickname"), std::optional<std::string>("Bob"));
    QCOMPARE(logins.front().get("client_default_token"), std::optional<std::string>(key.toStdString()));
    QCOMPARE(m_session.server->uniqueIdOf(sessionB), uidOf(IdentityManager::getIdentity(QStringLiteral("Bob"))).toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(bob->getCurrentChannelID(), kGuests, kWaitMs);
    // Alice's tab sees him there too.
    auto channelOf = [](uint64 handler, anyID client) {
        uint64 channel = 0;
        return vmxclient_getChannelOfClient(handler, client, &channel) == 0 ? channel : uint64(0);
    };
    QTRY_COMPARE_WITH_TIMEOUT(channelOf(handlerA, bob->getClientID()), kGuests, kWaitMs);
    bob->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(bob->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);

    // Past its end by the server's clock the password is a wrong server
    // password: the same link is refused, and the tab asks once.
    m_session.server->advanceSeconds(kLifetime);
    const int asked = m_session.prompts->keys.count(QStringLiteral("serverPassword"));
    const size_t sessions = m_session.server->sessionCount();
    m_session.tabs()->setCurrentWidget(alice);
    const QList<ServerView*> beforeExpired = views();
    QCOMPARE(LinkOpener::open(link), LinkOpener::Result::QueuedServerLink);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.prompts->keys.count(QStringLiteral("serverPassword")), asked + 1, kWaitMs);
    QCOMPARE(m_session.server->sessionCount(), sessions + 1);
    QCOMPARE(m_session.server->clientId(sessions), uint16_t(0));
    QCOMPARE(count(sessions, "clientinit"), size_t(1));
    QVERIFY(m_session.server->temporaryPasswords().empty());
    for (ServerView* view : views())
        if (!beforeExpired.contains(view)) QCOMPARE(view->getConnectStatus(), int(STATUS_DISCONNECTED));

    invite->close();
    window->close();
}

void TestTempPasswordMainWindow::cleanupTestCase() { m_session.quit(); }

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestTempPasswordMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_temppasswordmainwindow.moc"
