// The connect dialog: what it shows from the last-used values, the record it
// hands on for each way of typing an address, what it remembers, and the
// request reaching the main window's tab widget.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "connectdialog.h"
#include "connectionservices.h"
#include "shell/seams/connectionhooks.h"
#include "dialogtestsupport.h"
#include "../foundation/serveraddresstable.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "foundation/settings/settingsdatabase.h"

namespace {
// Settings group under which the dialog's last-used values are kept. init() empties it in the
// settings database and in the secrets file, so a test sees only what it stored itself.
const QString kGroup = QStringLiteral("Connecting");

// Stands in for the main window's tab widget and records requests instead of connecting. Both
// overrides append to calls and infos together, so entry n of one list belongs to entry n of the
// other.
class RecordingServerViewManager : public StandInServerViewManager {
public:
    using StandInServerViewManager::StandInServerViewManager;
    void connectInView(const ConnectInfo& info, ServerViewBase* view) override {
        // A null view is written down as "current" and a real one as "given", so a test expecting
        // "current" also proves that the window passed no particular view.
        calls << (view == nullptr ? QStringLiteral("current") : QStringLiteral("given"));
        infos << info;
    }
    void addServerView(const ConnectInfo& info) override {
        calls << QStringLiteral("new tab");
        infos << info;
    }
    QStringList calls;
    QList<ConnectInfo> infos;
};
}  // namespace

// Drives real ConnectDialog objects through their child widgets, found by object name, and checks
// three results: the emitted record, the settings database and the secrets file. The prompts and
// sources are members shared by all tests, and init() refills them before each test row.
class ConnectDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addressShownFromStoredValues_data();
    void addressShownFromStoredValues();
    void typedAddressGivesRecordAndStoredAddress_data();
    void typedAddressGivesRecordAndStoredAddress();
    void ipv6AddressKeepsItsHost_data();
    void ipv6AddressKeepsItsHost();
    void portAboveRangeIsRefused_data();
    void portAboveRangeIsRefused();
    void linkWithoutAddressIsSentEmpty_data();
    void linkWithoutAddressIsSentEmpty();
    void serverLinkFillsRecordButIsStoredWithoutSecrets();
    void rememberedLinkConnectsWithItsPasswords();
    void emptyLinkValueKeepsTypedOne();
    void nicknameRule_data();
    void nicknameRule();
    void profilesAndSoundPack();
    void identityChoiceAndNicknames_data();
    void identityChoiceAndNicknames();
    void passwordsGoToSecretsFileOnly();
    void storedNicknameCutKeepsWholeCharacters();
    void cancelStoresNothing();
    void connectInfoSurvivesQueuedSignal();
    void requestReachesTabWidget_data();
    void requestReachesTabWidget();
    void windowOpensOneDialogThroughInstalledServices();
    void formLabelsAndTabOrder_data();
    void formLabelsAndTabOrder();
    void openingConnectsEverySlotByNameQuietly();

private:
    ConnectDialog* makeDialog();
    ConnectInfo connectWith(ConnectDialog* dialog, const QString& address, bool newTab = false);
    // Reads only the settings database. Passwords live in the secrets file, so checks on them go
    // through PasswordConfigFile::settings() instead.
    QVariant stored(const char* key) { return SettingsDatabase::instance()->getValue(kGroup, QLatin1String(key)); }

    QTemporaryDir m_config;
    TablePrompts m_prompts;
    TestSources m_sources;
    // A dialog that has connected deletes itself from the event loop. The guarded pointer then
    // turns null, so makeDialog() and cleanup() can delete through it without freeing the dialog
    // twice.
    QPointer<ConnectDialog> m_dialog;
};

// Runs once, before any test. The configuration directory and the secrets path are redirected
// ahead of the first SettingsDatabase::instance() call made here, so the user's own settings stay
// out of the tests.
void ConnectDialogTest::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    PasswordConfigFile::setFilePathForTesting(m_config.filePath(QStringLiteral("secrets.conf")));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    // The addresses of members are registered here once for the whole run. That is why init()
    // assigns fresh contents to the same objects rather than registering new ones.
    DialogPrompts::setCurrent(&m_prompts);
    ConnectDialogSources::setCurrent(&m_sources);
}

// QtTest calls this before every test function and before every data row, so no row can see values
// that an earlier row stored.
void ConnectDialogTest::init() {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (const QString& key : db->getKeys(kGroup)) db->remove(kGroup, key);
    // QSettings::remove() with a group name drops all keys below that group, so a single call
    // clears the remembered passwords.
    PasswordConfigFile::settings()->remove(kGroup);
    m_prompts = TablePrompts();
    m_sources = TestSources();
    // "Work" is listed first while the default is "Home". A dialog that simply took the first
    // identity would therefore fail the rows that expect "Home".
    m_sources.identityOrder = {QStringLiteral("Work"), QStringLiteral("Home")};
    // The pair is the nickname and then the phonetic nickname that choosing this identity puts
    // into the form.
    m_sources.identities.insert(QStringLiteral("Work"), {QStringLiteral("Worker"), QStringLiteral("wur-ker")});
    m_sources.identities.insert(QStringLiteral("Home"), {QStringLiteral("Homer"), QStringLiteral("ho-mer")});
    m_sources.defaultIdentity = QStringLiteral("Home");
    // The boxes list "None" at index 0 ahead of these names, so "Default" is index 1 here, and so
    // are "Speakers" and "Keys" in their own boxes.
    m_sources.profiles.insert(QStringLiteral("Capture"), {QStringLiteral("Default"), QStringLiteral("Headset")});
    m_sources.profiles.insert(QStringLiteral("Playback"), {QStringLiteral("Speakers")});
    m_sources.profiles.insert(QStringLiteral("Hotkeys"), {QStringLiteral("Keys")});
    // Each pair is the folder, which is sent and stored, and then the name shown. The default pack
    // takes index 0 of the box, so "male" is index 1 and "female" is index 2.
    m_sources.packs = {{QStringLiteral("male"), QStringLiteral("Male Voice")},
                       {QStringLiteral("female"), QStringLiteral("Female Voice")}};
    // This folder goes into the record when the sound pack box is left at index 0.
    m_sources.currentPack = QStringLiteral("current_pack");
}

// Also runs after a failed check, which leaves the test function early, so a dialog still open
// then does not reach the next row. Deleting null does nothing.
void ConnectDialogTest::cleanup() {
    delete m_dialog.data();
}

// Only one dialog made here exists at a time: the previous one is deleted first, so a pointer from
// an earlier call must not be used afterwards. Values the dialog should show have to be stored
// before this call.
ConnectDialog* ConnectDialogTest::makeDialog() {
    delete m_dialog.data();
    m_dialog = new ConnectDialog(nullptr);
    return m_dialog;
}

// Types the address, clicks one of the two connect buttons and returns the record that was
// emitted. The other fields stay untouched, so tests fill them in beforehand. Unless exactly one
// signal arrives during the click, the result is a default record with an empty address, which
// makes the caller's address check fail.
ConnectInfo ConnectDialogTest::connectWith(ConnectDialog* dialog, const QString& address, bool newTab) {
    child<QLineEdit>(dialog, "ipLineEdit")->setText(address);
    // The spy has to exist before the click, because it records only emissions that happen after
    // its construction.
    QSignalSpy spy(dialog, &ConnectDialog::connectDataEntered);
    child<QPushButton>(dialog, newTab ? "connectNewTabButton" : "connectButton")->click();
    if (spy.size() != 1) return {};
    if (spy.at(0).at(1).toBool() != newTab) qWarning("wrong tab choice");
    // The signal's first argument is the record and the second the tab choice. The spy holds its
    // own copies, so reading them does not depend on the dialog, which is closing by now.
    return spy.at(0).at(0).value<ConnectInfo>();
}

// The two inputs are QVariant so that a row can leave a key out: an invalid variant means "not
// stored", which is a different case from a stored empty text.
void ConnectDialogTest::addressShownFromStoredValues_data() {
    QTest::addColumn<QVariant>("server");
    QTest::addColumn<QVariant>("port");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing stored") << QVariant() << QVariant() << ConnectDialog::defaultServerHost();
    QTest::newRow("other port appended") << QVariant("game.test") << QVariant(9988) << "game.test:9988";
    QTest::newRow("default port not appended") << QVariant("game.test") << QVariant(9987) << "game.test";
    // A single colon means the host text already carries a port, so "game.test:1" is shown as it
    // is and the stored 9988 is not added to it.
    QTest::newRow("address holding a colon unchanged") << QVariant("game.test:1") << QVariant(9988) << "game.test:1";
    // The brackets keep host and port apart. Without them "2001:db8::1:9988" would read as one
    // longer IPv6 address.
    QTest::newRow("IPv6 host, other port in brackets") << QVariant("2001:db8::1") << QVariant(9988)
                                                      << "[2001:db8::1]:9988";
    // With the default port nothing has to be appended, so the address needs no brackets in spite
    // of its colons.
    QTest::newRow("IPv6 host, default port bare") << QVariant("::1") << QVariant(9987) << "::1";
}

void ConnectDialogTest::addressShownFromStoredValues() {
    QFETCH(QVariant, server);
    QFETCH(QVariant, port);
    QFETCH(QString, shown);
    SettingsDatabase* db = SettingsDatabase::instance();
    if (server.isValid()) db->setValue(kGroup, QStringLiteral("LastUsedServer"), server);
    if (port.isValid()) db->setValue(kGroup, QStringLiteral("LastUsedServerPort"), port);
    QCOMPARE(child<QLineEdit>(makeDialog(), "ipLineEdit")->text(), shown);
}

// Host and port are what the record must carry, and storedAddress is the text remembered for the
// next opening. The two can differ: a usable port other than 9987 keeps the text exactly as typed,
// while the other plain addresses are cut down to the host.
void ConnectDialogTest::typedAddressGivesRecordAndStoredAddress_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("storedAddress");
    QTest::newRow("plain host") << "game.test" << "game.test" << 9987 << "game.test";
    QTest::newRow("IPv4 with port") << "127.0.0.1:9990" << "127.0.0.1" << 9990 << "127.0.0.1:9990";
    QTest::newRow("default port stores host alone") << "game.test:9987" << "game.test" << 9987 << "game.test";
    // The trailing space is ignored when the port is read, giving 9988, but stays in the
    // remembered text.
    QTest::newRow("other port stored as typed, space kept") << "game.test:9988 " << "game.test" << 9988
                                                           << "game.test:9988 ";
    // A port that is missing or not a number falls back to 9987, and only the host is remembered.
    // A number above the range is treated differently and is refused, see
    // portAboveRangeIsRefused().
    QTest::newRow("colon and nothing") << "game.test:" << "game.test" << 9987 << "game.test";
    QTest::newRow("colon and letters") << "game.test:abc" << "game.test" << 9987 << "game.test";
    // With two colons and no brackets the text is not an IPv6 address either: the host ends at the
    // first colon and both numbers are dropped.
    QTest::newRow("two colons") << "a.test:1:2" << "a.test" << 9987 << "a.test";
    QTest::newRow("scheme dropped") << "udp://game.test:9988" << "game.test" << 9988 << "udp://game.test:9988";
    QTest::newRow("link prefix in capitals is a scheme") << "VMXSERVER://game.test:9988" << "game.test" << 9988
                                                         << "VMXSERVER://game.test:9988";
    QTest::newRow("empty address is sent") << "" << "" << 9987 << "";
}

void ConnectDialogTest::typedAddressGivesRecordAndStoredAddress() {
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, storedAddress);
    // Plants a port left over from an earlier connect. It must not leak into the result, so
    // "game.test" still gives 9987 and not 9990, and connecting must remove the key, as checked
    // below.
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("LastUsedServerPort"), 9990);
    const ConnectInfo info = connectWith(makeDialog(), typed);
    QCOMPARE(info.address, host);
    QCOMPARE(int(info.port), port);
    // Typing an address sets only host and port. The requested port, label, bookmark id and
    // connection time stay at their empty values.
    QCOMPARE(int(info.requestedPort), 0);
    QVERIFY(info.label.isEmpty());
    QVERIFY(info.bookmarkUuid.isNull());
    QVERIFY(!info.connectedSince.isValid());
    QCOMPARE(stored("LastUsedServer").toString(), storedAddress);
    QVERIFY(!SettingsDatabase::instance()->exists(kGroup, QStringLiteral("LastUsedServerPort")));
    // Right after the click the dialog may be gone already or merely hidden until the event loop
    // deletes it, so both states are accepted.
    QVERIFY(m_dialog.isNull() || !m_dialog->isVisible());
}

// The rows come from a shared table whose columns must match the QFETCH names below: typed, host,
// port, lastUsedServer and shown.
void ConnectDialogTest::ipv6AddressKeepsItsHost_data() {
    serveraddresstable::addColumns();
    serveraddresstable::addRows();
}

// The table the bookmark manager and server links answer the same way: what
// is connected to, what is remembered, what the next dialog shows, and the
// shown text leading to the same server again.
void ConnectDialogTest::ipv6AddressKeepsItsHost() {
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, lastUsedServer);
    QFETCH(QString, shown);
    ConnectInfo info = connectWith(makeDialog(), typed);
    QCOMPARE(info.address, host);
    QCOMPARE(int(info.port), port);
    QCOMPARE(stored("LastUsedServer").toString(), lastUsedServer);

    // A new dialog reads back what the first one stored. Making it deletes the first dialog, so
    // nothing but the stored values can carry the address over.
    ConnectDialog* again = makeDialog();
    QCOMPARE(child<QLineEdit>(again, "ipLineEdit")->text(), shown);
    // Connecting with the shown text closes the circle: if brackets or port were lost on the way
    // to the field, this second record would differ from the first.
    info = connectWith(again, shown);
    QCOMPARE(info.address, host);
    QCOMPARE(int(info.port), port);

    // The same address as a server link typed into the dialog.
    info = connectWith(makeDialog(), QStringLiteral("vmxserver://") + typed);
    QCOMPARE(info.address, host);
    QCOMPARE(int(info.port), port);
}

// A port has 16 bits. Cut down to that size, 70000 would turn into 4464 and 65536 into 0, so such
// numbers have to be refused and not converted. The rows cover the three places where a port can
// be written.
void ConnectDialogTest::portAboveRangeIsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed port") << "game.test:70000";
    QTest::newRow("link port") << "vmxserver://game.test:70000";
    QTest::newRow("link query port") << "vmxserver://game.test?port=65536";
}

void ConnectDialogTest::portAboveRangeIsRefused() {
    QFETCH(QString, typed);
    ConnectDialog* dialog = makeDialog();
    // The dialog is shown first because the check further down that it stayed open would mean
    // nothing for a window that was never visible.
    dialog->show();
    child<QLineEdit>(dialog, "ipLineEdit")->setText(typed);
    // The spy and the click are written out here because connectWith() turns "no signal" into a
    // default record, while this test has to count zero emissions.
    QSignalSpy spy(dialog, &ConnectDialog::connectDataEntered);
    child<QPushButton>(dialog, "connectButton")->click();
    QCOMPARE(spy.size(), 0);
    QCOMPARE(m_prompts.warnings.size(), 1);
    // Entry 1 of a recorded warning is searched for the highest valid port, so the user is told
    // the limit and not just that the input was wrong.
    QVERIFY(m_prompts.warnings.first().at(1).contains(QStringLiteral("65535")));
    QVERIFY(!m_dialog.isNull());
    QVERIFY(dialog->isVisible());
    // A refused address must not be remembered either, or the next opening would offer it again.
    QVERIFY(!SettingsDatabase::instance()->exists(kGroup, QStringLiteral("LastUsedServer")));
}

// "Homer" is the nickname of the default identity "Home" from init(). In the last row the link's
// own nickname replaces it, which shows that the query is read even when the host is missing.
void ConnectDialogTest::linkWithoutAddressIsSentEmpty_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nickname");
    QTest::newRow("prefix only") << "vmxserver://" << "Homer";
    QTest::newRow("slashes only") << "vmxserver:////" << "Homer";
    QTest::newRow("query only") << "vmxserver://?nickname=Linker" << "Linker";
}

// As an empty typed address is: no message here, the request goes out with
// an empty address and the server tab tells the user.
void ConnectDialogTest::linkWithoutAddressIsSentEmpty() {
    QFETCH(QString, typed);
    QFETCH(QString, nickname);
    ConnectDialog* dialog = makeDialog();
    dialog->show();
    child<QLineEdit>(dialog, "ipLineEdit")->setText(typed);
    QSignalSpy spy(dialog, &ConnectDialog::connectDataEntered);
    child<QPushButton>(dialog, "connectButton")->click();
    QCOMPARE(spy.size(), 1);
    const ConnectInfo info = spy.at(0).at(0).value<ConnectInfo>();
    QCOMPARE(info.address, QString());
    QCOMPARE(int(info.port), 9987);
    QCOMPARE(info.nickname, nickname);
    QVERIFY(m_prompts.warnings.isEmpty());
    // The text is remembered as typed, including the row with a query, since none of these links
    // carries a secret that would have to be taken out.
    QCOMPARE(stored("LastUsedServer").toString(), typed);
    // The deletion is deferred to the event loop, so the check has to keep processing events until
    // the guarded pointer turns null.
    QTRY_VERIFY(m_dialog.isNull());
}

// Covers a link with every field set: the record gets all its values, while the remembered text
// loses the passwords and the key.
void ConnectDialogTest::serverLinkFillsRecordButIsStoredWithoutSecrets() {
    ConnectDialog* dialog = makeDialog();
    // A key typed beforehand competes with the one in the link. The record must carry "linkkey",
    // so a filled link value wins over the box.
    child<QLineEdit>(dialog, "tokenLineEdit")->setText(QStringLiteral("typedkey"));
    const QString link = QStringLiteral(
        "vmxserver://game.test:9990?nickname=Linker&password=s3cret&channel=Lobby&channelpassword=chpw&token=linkkey&cid=7");
    // The two leading spaces must not keep the text from being recognised as a link, and the
    // remembered text starts directly with the prefix.
    const ConnectInfo info = connectWith(dialog, QStringLiteral("  ") + link);
    QCOMPARE(info.address, QStringLiteral("game.test"));
    QCOMPARE(int(info.port), 9990);
    QCOMPARE(info.nickname, QStringLiteral("Linker"));
    QCOMPARE(info.serverPassword, QStringLiteral("s3cret"));
    QCOMPARE(info.defaultChannel, QStringLiteral("Lobby"));
    QCOMPARE(info.defaultChannelPassword, QStringLiteral("chpw"));
    QCOMPARE(info.privilegeKey, QStringLiteral("linkkey"));
    QCOMPARE(info.defaultChannelId, quint64(7));

    const QString storedAddress = stored("LastUsedServer").toString();
    QVERIFY(storedAddress.startsWith(QStringLiteral("vmxserver://game.test:9990?")));
    QVERIFY(storedAddress.contains(QStringLiteral("nickname=Linker")));
    // Each secret has a distinct text, so a plain search finds it wherever it might have ended up
    // in the link. The failure message names the secret.
    for (const char* secret : {"s3cret", "chpw", "linkkey"}) QVERIFY2(!storedAddress.contains(QLatin1String(secret)), secret);
    // The privilege key is never stored, typed or from a link.
    for (const QString& key : SettingsDatabase::instance()->getKeys(kGroup))
        QVERIFY(!stored(key.toUtf8().constData()).toString().contains(QStringLiteral("key")) ||
                key == QStringLiteral("LastUsedServer"));
}

// A link used once is offered again at the next opening: without its
// secrets in the settings database, with the passwords it carried in the
// secrets file and in the boxes, so connecting again logs in again.
void ConnectDialogTest::rememberedLinkConnectsWithItsPasswords() {
    const QString link = QStringLiteral(
        "vmxserver://game.test:9990?nickname=Linker&password=s3cret&channel=Lobby&channelpassword=chpw&token=linkkey&cid=7");
    connectWith(makeDialog(), link);
    // The exact comparison shows that the secret parameters vanish with their names and do not
    // stay behind as "password=", while nickname, channel and cid keep their order.
    QCOMPARE(stored("LastUsedServer").toString(),
             QStringLiteral("vmxserver://game.test:9990?nickname=Linker&channel=Lobby&cid=7"));
    QSettings* secrets = PasswordConfigFile::settings();
    // The secrets file holds the scrambled form, so the value is unscrambled before it is
    // compared. The key is the settings group, a slash and the value's name.
    QCOMPARE(unscrambleText(secrets->value(kGroup + QStringLiteral("/LastUsedServerPassword")).toString()),
             QStringLiteral("s3cret"));
    QCOMPARE(unscrambleText(secrets->value(kGroup + QStringLiteral("/LastUsedServerDefaultChannelPassword")).toString()),
             QStringLiteral("chpw"));

    ConnectDialog* again = makeDialog();
    QCOMPARE(child<QLineEdit>(again, "serverPasswordLineEdit")->text(), QStringLiteral("s3cret"));
    QCOMPARE(child<QLineEdit>(again, "defaultChannelPasswordLineEdit")->text(), QStringLiteral("chpw"));
    // The privilege key is the one secret that does not come back. It is for one use only, so the
    // second record below carries none.
    QCOMPARE(child<QLineEdit>(again, "tokenLineEdit")->text(), QString());
    // The shown link no longer contains passwords, so those in this record can only come from the
    // boxes filled from the secrets file.
    const ConnectInfo info = connectWith(again, child<QLineEdit>(again, "ipLineEdit")->text());
    QCOMPARE(info.address, QStringLiteral("game.test"));
    QCOMPARE(int(info.port), 9990);
    QCOMPARE(info.serverPassword, QStringLiteral("s3cret"));
    QCOMPARE(info.defaultChannelPassword, QStringLiteral("chpw"));
    QCOMPARE(info.defaultChannel, QStringLiteral("Lobby"));
    QCOMPARE(info.privilegeKey, QString());
}

// A link remembered by an older version still holds "password=" emptied:
// the typed password goes out, not the empty one.
void ConnectDialogTest::emptyLinkValueKeepsTypedOne() {
    ConnectDialog* dialog = makeDialog();
    child<QLineEdit>(dialog, "serverPasswordLineEdit")->setText(QStringLiteral("typedpw"));
    child<QLineEdit>(dialog, "defaultChannelPasswordLineEdit")->setText(QStringLiteral("typedchpw"));
    child<QLineEdit>(dialog, "tokenLineEdit")->setText(QStringLiteral("typedkey"));
    // Each secret is present but empty in this link. An empty value counts as not given, so the
    // box's text goes out, whereas a filled one would win as in
    // serverLinkFillsRecordButIsStoredWithoutSecrets().
    const ConnectInfo info = connectWith(
        dialog, QStringLiteral("vmxserver://game.test?nickname=&password=&channelpassword=&token=&channel=Lobby"));
    QCOMPARE(info.address, QStringLiteral("game.test"));
    QCOMPARE(info.serverPassword, QStringLiteral("typedpw"));
    QCOMPARE(info.defaultChannelPassword, QStringLiteral("typedchpw"));
    QCOMPARE(info.privilegeKey, QStringLiteral("typedkey"));
    // The empty nickname in the link gives way as well, to the one the default identity put into
    // the box.
    QVERIFY(!info.nickname.isEmpty());
    // Secret parameters are removed even when empty, whereas the empty nickname is no secret and
    // stays in the remembered link.
    QCOMPARE(stored("LastUsedServer").toString(), QStringLiteral("vmxserver://game.test?nickname=&channel=Lobby"));
}

// The length is counted before trimming. Three spaces therefore pass the minimum of three
// characters, although the nickname sent is then empty, while "ab" with two does not pass.
void ConnectDialogTest::nicknameRule_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<QString>("sent");
    QTest::newRow("two characters") << "ab" << false << "";
    QTest::newRow("three characters") << "abc" << true << "abc";
    QTest::newRow("three spaces trimmed to empty") << "   " << true << "";
    QTest::newRow("empty") << "" << false << "";
}

void ConnectDialogTest::nicknameRule() {
    QFETCH(QString, nickname);
    QFETCH(bool, acceptable);
    QFETCH(QString, sent);
    ConnectDialog* dialog = makeDialog();
    // A child widget reports itself visible only while its window is shown, so without this call
    // the warning label check would fail for short nicknames.
    dialog->show();
    child<QLineEdit>(dialog, "nickLineEdit")->setText(nickname);
    QCOMPARE(child<QPushButton>(dialog, "connectButton")->isEnabled(), acceptable);
    QCOMPARE(child<QPushButton>(dialog, "connectNewTabButton")->isEnabled(), acceptable);
    QCOMPARE(child<QLabel>(dialog, "nickToShortWarning")->isVisible(), !acceptable);
    // Connecting is tried only for accepted nicknames: clicking a disabled button does nothing, so
    // no record would come back.
    if (acceptable) QCOMPARE(connectWith(dialog, QStringLiteral("game.test")).nickname, sent);
}

// The stages build on each other: each new dialog starts from what the previous connect stored, so
// their order matters.
void ConnectDialogTest::profilesAndSoundPack() {
    // Nothing stored: every kind's default profile, the default sound pack.
    ConnectDialog* dialog = makeDialog();
    QCOMPARE(child<QComboBox>(dialog, "captureProfileComboBox")->currentText(), QStringLiteral("Default"));
    QCOMPARE(child<QComboBox>(dialog, "captureProfileComboBox")->itemText(0), QStringLiteral("None"));
    QCOMPARE(child<QComboBox>(dialog, "soundPackComboBox")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(dialog, "soundPackComboBox")->itemText(2), QStringLiteral("Female Voice"));
    // Moves the capture box from the preselected "Default" to "None". The empty profile name in
    // the record and in the database must come from this choice.
    child<QComboBox>(dialog, "captureProfileComboBox")->setCurrentIndex(0);
    child<QComboBox>(dialog, "playbackProfileComboBox")->setCurrentIndex(1);
    ConnectInfo info = connectWith(dialog, QStringLiteral("game.test"));
    QCOMPARE(info.captureProfile, QString());
    QCOMPARE(info.playbackProfile, QStringLiteral("Speakers"));
    QCOMPARE(info.hotkeyProfile, QStringLiteral("Keys"));
    QCOMPARE(info.soundPack, QStringLiteral("current_pack"));
    // An existing but empty value means that "None" was chosen, and a missing key means that
    // nothing was ever chosen. Both read as empty text, so the key's existence is checked on its
    // own.
    QVERIFY(SettingsDatabase::instance()->exists(kGroup, QStringLiteral("LastUsedServerCaptureProfile")));
    QCOMPARE(stored("LastUsedServerCaptureProfile").toString(), QString());
    // The record carries the folder "current_pack", but the database gets an empty text, so the
    // stored value says "default pack" and does not name a folder.
    QCOMPARE(stored("LastUsedServerSoundPack").toString(), QString());

    // The stored "None" wins over the default profile; a chosen pack is sent
    // and stored by its folder.
    dialog = makeDialog();
    QCOMPARE(child<QComboBox>(dialog, "captureProfileComboBox")->currentIndex(), 0);
    child<QComboBox>(dialog, "soundPackComboBox")->setCurrentIndex(2);
    info = connectWith(dialog, QStringLiteral("game.test"));
    QCOMPARE(info.soundPack, QStringLiteral("female"));
    QCOMPARE(stored("LastUsedServerSoundPack").toString(), QStringLiteral("female"));
    // makeDialog() deletes the dialog used so far and opens one that has to find "female" again by
    // its stored folder.
    QCOMPARE(child<QComboBox>(makeDialog(), "soundPackComboBox")->currentIndex(), 2);

    // A stored profile that no longer exists selects "None".
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("LastUsedServerHotkeyProfile"), QStringLiteral("Gone"));
    // The default hotkey profile "Keys" would be index 1. A vanished profile does not fall back to
    // it, unlike a vanished identity, which does fall back to the default one.
    QCOMPARE(child<QComboBox>(makeDialog(), "hotkeyProfileComboBox")->currentIndex(), 0);
}

// The first three columns are stored before the dialog opens, where an invalid variant leaves the
// key out. The last three are what the form must show.
void ConnectDialogTest::identityChoiceAndNicknames_data() {
    QTest::addColumn<QVariant>("storedIdentity");
    QTest::addColumn<QVariant>("storedNick");
    QTest::addColumn<QVariant>("storedPhonetic");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("phonetic");
    // The identity brings "ho-mer" as its phonetic nickname, yet the field is expected to be
    // empty, because the missing stored value replaces it too.
    QTest::newRow("nothing stored: default identity") << QVariant() << QVariant() << QVariant() << "Home"
                                                      << "Homer" << "";
    QTest::newRow("stored identity") << QVariant("Work") << QVariant() << QVariant("said") << "Work" << "Worker"
                                     << "said";
    QTest::newRow("vanished identity: default") << QVariant("Gone") << QVariant() << QVariant() << "Home" << "Homer"
                                                << "";
    // The stored nickname goes before the identity's "Worker" and is trimmed before it is shown.
    QTest::newRow("stored nickname wins") << QVariant("Work") << QVariant("  Typed  ") << QVariant() << "Work"
                                          << "Typed" << "";
}

void ConnectDialogTest::identityChoiceAndNicknames() {
    QFETCH(QVariant, storedIdentity);
    QFETCH(QVariant, storedNick);
    QFETCH(QVariant, storedPhonetic);
    QFETCH(QString, identity);
    QFETCH(QString, nick);
    QFETCH(QString, phonetic);
    SettingsDatabase* db = SettingsDatabase::instance();
    if (storedIdentity.isValid()) db->setValue(kGroup, QStringLiteral("LastUsedServerIdentity"), storedIdentity);
    if (storedNick.isValid()) db->setValue(kGroup, QStringLiteral("LastUsedServerNickName"), storedNick);
    if (storedPhonetic.isValid()) db->setValue(kGroup, QStringLiteral("LastUsedPhoneticNickname"), storedPhonetic);
    ConnectDialog* dialog = makeDialog();
    QCOMPARE(child<QComboBox>(dialog, "identitiesComboBox")->currentText(), identity);
    QCOMPARE(child<QLineEdit>(dialog, "nickLineEdit")->text(), nick);
    // The stored phonetic nickname replaces the identity's, even when empty.
    QCOMPARE(child<QLineEdit>(dialog, "phoneticNicknameLineEdit")->text(), phonetic);
    const ConnectInfo info = connectWith(dialog, QStringLiteral("game.test"));
    QCOMPARE(info.identity, identity);
    // What gets stored is the identity really used, so after connecting a vanished "Gone" has been
    // replaced by "Home".
    QCOMPARE(stored("LastUsedServerIdentity").toString(), identity);
}

// Follows three typed secrets to where they may go: the record gets them in clear, the settings
// database gets none, and the secrets file gets the two passwords in scrambled form.
void ConnectDialogTest::passwordsGoToSecretsFileOnly() {
    ConnectDialog* dialog = makeDialog();
    child<QLineEdit>(dialog, "serverPasswordLineEdit")->setText(QStringLiteral("serverpw"));
    child<QLineEdit>(dialog, "defaultChannelPasswordLineEdit")->setText(QStringLiteral("channelpw"));
    child<QLineEdit>(dialog, "tokenLineEdit")->setText(QStringLiteral("privkey"));
    const ConnectInfo info = connectWith(dialog, QStringLiteral("game.test"));
    QCOMPARE(info.serverPassword, QStringLiteral("serverpw"));
    QCOMPARE(info.privilegeKey, QStringLiteral("privkey"));

    // Goes through every value of the group and not just the expected keys, so a secret stored
    // under a new key would be noticed too. The failure message gives that key.
    for (const auto& pair : SettingsDatabase::instance()->getAll(kGroup)) {
        const QString value = pair.second.toString();
        for (const char* secret : {"serverpw", "channelpw", "privkey"})
            QVERIFY2(!value.contains(QLatin1String(secret)), qPrintable(pair.first));
    }
    QSettings* secrets = PasswordConfigFile::settings();
    // This local variable hides the member function stored() for the rest of the method.
    const QString stored = secrets->value(kGroup + QStringLiteral("/LastUsedServerPassword")).toString();
    // Two checks belong together: the text in the file differs from the password, and unscrambling
    // gives the password back.
    QVERIFY(stored != QStringLiteral("serverpw"));
    QCOMPARE(unscrambleText(stored), QStringLiteral("serverpw"));
    QCOMPARE(secrets->childGroups().contains(kGroup) ? secrets->value(kGroup + QStringLiteral("/Token")).isValid()
                                                     : false,
             false);

    dialog = makeDialog();
    QCOMPARE(child<QLineEdit>(dialog, "serverPasswordLineEdit")->text(), QStringLiteral("serverpw"));
    QCOMPARE(child<QLineEdit>(dialog, "defaultChannelPasswordLineEdit")->text(), QStringLiteral("channelpw"));
    QCOMPARE(child<QLineEdit>(dialog, "tokenLineEdit")->text(), QString());
}

// Lengths are counted in UTF-16 units. The last character takes two, so the nickname has 31 units,
// and cutting at 30 would leave the first half of a surrogate pair. The whole character has to go,
// which leaves 29 letters.
void ConnectDialogTest::storedNicknameCutKeepsWholeCharacters() {
    // 29 letters and a character outside the basic plane: a cut at 30 units
    // would keep half of it.
    const QString nick = QString(29, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600");
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("LastUsedServerNickName"), nick);
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("LastUsedPhoneticNickname"), nick);
    ConnectDialog* dialog = makeDialog();
    QCOMPARE(child<QLineEdit>(dialog, "nickLineEdit")->text(), QString(29, QLatin1Char('a')));
    QCOMPARE(child<QLineEdit>(dialog, "phoneticNicknameLineEdit")->text(), QString(29, QLatin1Char('a')));
    // Pasting past the limit does not leave half a character either.
    auto* phonetic = child<QLineEdit>(dialog, "phoneticNicknameLineEdit");
    phonetic->clear();
    // insert() acts like typing or pasting and respects the length limit, while the checks above
    // cover text set from stored values. The inserted text has 33 units against a limit of 30.
    phonetic->insert(nick + QStringLiteral("bb"));
    // The full pair would end at unit 31 and cannot fit, so any surrogate found here would be half
    // a character.
    for (QChar c : phonetic->text()) QVERIFY(!c.isSurrogate());
}

void ConnectDialogTest::cancelStoresNothing() {
    ConnectDialog* dialog = makeDialog();
    dialog->show();
    QSignalSpy spy(dialog, &ConnectDialog::connectDataEntered);
    child<QLineEdit>(dialog, "ipLineEdit")->setText(QStringLiteral("game.test:9988"));
    child<QPushButton>(dialog, "cancelButton")->click();
    // The order of the two conditions matters: the raw pointer is used only while the guarded one
    // shows that the dialog still exists.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull() || !dialog->isVisible(), 5000);
    QCOMPARE(spy.size(), 0);
    QVERIFY(!SettingsDatabase::instance()->exists(kGroup, QStringLiteral("LastUsedServer")));
}

// Sends a filled record through a queued connection, where Qt copies the arguments and delivers
// them later, and compares the fields one by one. A field left out of the copy would come out
// different.
void ConnectDialogTest::connectInfoSurvivesQueuedSignal() {
    // A queued connection must be able to copy its arguments by their type name, so the type is
    // registered before the signal is connected.
    qRegisterMetaType<ConnectInfo>("ConnectInfo");
    ConnectInfo info;
    QCOMPARE(int(info.port), 0);
    info.address = QStringLiteral("game.test");
    info.port = 9988;
    // The two ports differ on purpose, so mixing them up would show. The text fields have
    // different values for the same reason.
    info.requestedPort = 9987;
    info.nickname = QStringLiteral("nick");
    info.phoneticNickname = QStringLiteral("phon");
    info.serverPassword = QStringLiteral("pw");
    info.label = QStringLiteral("label");
    info.captureProfile = QStringLiteral("cap");
    info.playbackProfile = QStringLiteral("play");
    info.hotkeyProfile = QStringLiteral("keys");
    info.defaultChannel = QStringLiteral("a/b");
    info.defaultChannelPassword = QStringLiteral("cpw");
    info.resolvedAddress = QStringLiteral("10.0.0.1");
    info.identity = QStringLiteral("id");
    info.privilegeKey = QStringLiteral("tok");
    info.bookmarkUuid = QUuid::createUuid();
    info.connectedSince = QDateTime::currentDateTimeUtc();
    info.soundPack = QStringLiteral("pack");
    info.showServerQueryClients = true;
    // This number needs 48 bits, so a channel id cut to 32 bits anywhere on the way would no
    // longer match.
    info.defaultChannelId = Q_UINT64_C(0xFFFFFFFFFFFF);

    ConnectDialog* dialog = makeDialog();
    ConnectInfo received;
    bool newTab = false;
    // The lambda writes to local variables by reference, so the delivery has to happen before this
    // method returns. The waiting check below sees to that.
    connect(dialog, &ConnectDialog::connectDataEntered, this,
            [&](const ConnectInfo& i, bool t) {
                received = i;
                newTab = t;
            },
            Qt::QueuedConnection);
    emit dialog->connectDataEntered(info, true);
    // Still empty right after the emit, which proves that the call was queued and the record
    // really had to be copied.
    QVERIFY(received.address.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!received.address.isEmpty(), 5000);
    QVERIFY(newTab);
    QCOMPARE(received.address, info.address);
    QCOMPARE(received.port, info.port);
    QCOMPARE(received.requestedPort, info.requestedPort);
    QCOMPARE(received.nickname, info.nickname);
    QCOMPARE(received.phoneticNickname, info.phoneticNickname);
    QCOMPARE(received.serverPassword, info.serverPassword);
    QCOMPARE(received.label, info.label);
    QCOMPARE(received.captureProfile, info.captureProfile);
    QCOMPARE(received.playbackProfile, info.playbackProfile);
    QCOMPARE(received.hotkeyProfile, info.hotkeyProfile);
    QCOMPARE(received.defaultChannel, info.defaultChannel);
    QCOMPARE(received.defaultChannelPassword, info.defaultChannelPassword);
    QCOMPARE(received.resolvedAddress, info.resolvedAddress);
    QCOMPARE(received.identity, info.identity);
    QCOMPARE(received.privilegeKey, info.privilegeKey);
    QCOMPARE(received.bookmarkUuid, info.bookmarkUuid);
    QCOMPARE(received.connectedSince, info.connectedSince);
    QCOMPARE(received.soundPack, info.soundPack);
    QCOMPARE(received.showServerQueryClients, true);
    QCOMPARE(received.defaultChannelId, info.defaultChannelId);
}

void ConnectDialogTest::requestReachesTabWidget_data() {
    QTest::addColumn<bool>("newTab");
    QTest::addColumn<QString>("call");
    QTest::newRow("Connect: the current tab") << false << "current";
    QTest::newRow("In New Tab") << true << "new tab";
}

// Follows a click all the way to the tab widget of a real main window. The seams are shared by the
// whole process, so they are reset before use and again at the end.
void ConnectDialogTest::requestReachesTabWidget() {
    QFETCH(bool, newTab);
    QFETCH(QString, call);
    RecordingServerViewManager* manager = nullptr;
    MainWindowSeams& seams = MainWindowSeams::current();
    seams = MainWindowSeams();
    // The window builds its manager through this factory, and the test keeps the pointer to look
    // at what was recorded. The factory has to be in place before the window is constructed.
    seams.makeServerViewManager = [&manager](QWidget* window) -> ServerViewManager* {
        manager = new RecordingServerViewManager(window);
        return manager;
    };
    seams.warningBox = [](QWidget*, const QString&) {};
    auto window = std::make_unique<MainWindow>();
    QVERIFY(manager != nullptr);

    auto* dialog = new ConnectDialog(window.get());
    // The slot has several overloads, so the one taking the record and the tab choice is picked
    // explicitly.
    connect(dialog, &ConnectDialog::connectDataEntered, window.get(),
            qOverload<const ConnectInfo&, bool>(&MainWindow::onConnectDataFilledRequest));
    // This dialog belongs to the window and not to m_dialog, so it needs its own guard to see the
    // deletion.
    QPointer<ConnectDialog> guard = dialog;
    const ConnectInfo sent = connectWith(dialog, QStringLiteral("127.0.0.1:9990"), newTab);
    // Comparing the whole list proves that there was exactly one call, so a request handled twice
    // would fail here.
    QCOMPARE(manager->calls, QStringList{call});
    QCOMPARE(manager->infos.first().address, QStringLiteral("127.0.0.1"));
    QCOMPARE(int(manager->infos.first().port), 9990);
    QCOMPARE(manager->infos.first().nickname, sent.nickname);
    // Connecting closes the dialog, which deletes itself.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
    // The window goes first, while its factories are still in place. Resetting the seams then
    // drops the lambda that refers to this method's local variable.
    window.reset();
    seams = MainWindowSeams();
}

// Unlike requestReachesTabWidget(), nothing is connected by hand here: the installed services must
// create the dialog and route its request to the window.
void ConnectDialogTest::windowOpensOneDialogThroughInstalledServices() {
    RecordingServerViewManager* manager = nullptr;
    MainWindowSeams& seams = MainWindowSeams::current();
    seams = MainWindowSeams();
    seams.makeServerViewManager = [&manager](QWidget* window) -> ServerViewManager* {
        manager = new RecordingServerViewManager(window);
        return manager;
    };
    seams.warningBox = [](QWidget*, const QString&) {};
    // Comes after the seams were reset, which would wipe out what is installed here, and before
    // the window that relies on it is constructed.
    connectionservices::install(seams);
    auto window = std::make_unique<MainWindow>();

    window->onConnectRequest();
    const QList<ConnectDialog*> dialogs = window->findChildren<ConnectDialog*>();
    QCOMPARE(dialogs.size(), 1);
    // From here on the dialog is followed through a guarded pointer, because it deletes itself
    // after connecting.
    QPointer<ConnectDialog> dialog = dialogs.first();
    QVERIFY(dialog->isVisible());
    // Asking again raises the open dialog instead of making another.
    window->onConnectRequest();
    QCOMPARE(window->findChildren<ConnectDialog*>().size(), 1);

    // Queued, as a request from another thread or a plug-in would come.
    child<QLineEdit>(dialog, "ipLineEdit")->setText(QStringLiteral("game.test:9991"));
    child<QPushButton>(dialog, "connectNewTabButton")->click();
    // Checked directly after the click without processing events, so the request must have reached
    // the manager within the click itself.
    QCOMPARE(manager->calls, QStringList{QStringLiteral("new tab")});
    QCOMPARE(manager->infos.first().address, QStringLiteral("game.test"));
    QCOMPARE(int(manager->infos.first().port), 9991);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    // The window forgot the deleted dialog: the next request opens a new one.
    window->onConnectRequest();
    QCOMPARE(window->findChildren<ConnectDialog*>().size(), 1);

    window.reset();
    // These two hooks are kept outside the seams object, so resetting the seams does not clear
    // them. Left in place, they would stay active for later tests.
    connectionhooks::connectDialogFactory() = {};
    connectionhooks::lookupHousekeeping() = {};
    seams = MainWindowSeams();
}

void ConnectDialogTest::formLabelsAndTabOrder_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("buddy");
    // The label's object name also serves as the row name, so a failing row tells which label is
    // wrong.
    const auto row = [](const char* label, const char* text, const char* buddy) {
        QTest::newRow(label) << QString::fromLatin1(label) << QString::fromLatin1(text) << QString::fromLatin1(buddy);
    };
    row("label_17", "Server &Address:", "ipLineEdit");
    row("label_20", "&Nickname:", "nickLineEdit");
    row("label", "Server &Password:", "serverPasswordLineEdit");
    row("label_3", "&Phonetic Nickname:", "phoneticNicknameLineEdit");
    row("label_22", "&Default Channel:", "defaultChannelLineEdit");
    row("label_23", "Channel &Password:", "defaultChannelPasswordLineEdit");
    row("label_4", "One-Time &Privilege Key:", "tokenLineEdit");
    row("identitiesLabel", "&Identity:", "identitiesComboBox");
    row("label_19", "&Capture Profile:", "captureProfileComboBox");
    row("label_21", "&Playback Profile:", "playbackProfileComboBox");
    // An empty buddy means that the label must not have one. These two texts contain no "&", so
    // there is no shortcut that would need a target.
    row("label_2", "Hotkey Profile:", "");
    row("label_5", "Sound Pack:", "");
}

// Every field keeps its label's shortcut and its place in the Tab order,
// with the advanced part open.
void ConnectDialogTest::formLabelsAndTabOrder() {
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, buddy);
    ConnectDialog* dialog = makeDialog();
    QCOMPARE(dialog->objectName(), QStringLiteral("connectDialog"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Connect"));
    auto* shown = dialog->findChild<QLabel*>(label);
    // Stops before the pointer is used if the form has no label of that name.
    QVERIFY(shown);
    QCOMPARE(shown->text(), text);
    QCOMPARE(shown->buddy() ? shown->buddy()->objectName() : QString(), buddy);

    // Tab skips hidden widgets, so the advanced fields can be part of the chain only after this
    // click has opened them.
    child<QPushButton>(dialog, "moreButton")->click();
    const QStringList order = {
        QStringLiteral("ipLineEdit"),          QStringLiteral("nickLineEdit"),
        QStringLiteral("serverPasswordLineEdit"), QStringLiteral("phoneticNicknameLineEdit"),
        QStringLiteral("defaultChannelLineEdit"), QStringLiteral("defaultChannelPasswordLineEdit"),
        QStringLiteral("tokenLineEdit"),       QStringLiteral("identitiesComboBox"),
        QStringLiteral("captureProfileComboBox"), QStringLiteral("playbackProfileComboBox"),
        QStringLiteral("hotkeyProfileComboBox"), QStringLiteral("soundPackComboBox"),
        QStringLiteral("moreButton"),          QStringLiteral("connectButton"),
        QStringLiteral("connectNewTabButton"), QStringLiteral("cancelButton")};
    // The walk starts at the address field and covers as many steps as the list has names, so a
    // field that was moved or added in between shifts the rest and fails.
    QCOMPARE(tabChain(child<QLineEdit>(dialog, "ipLineEdit"), int(order.size())), order);
    // As the default button, Connect is the one that Enter triggers in the dialog.
    QVERIFY(child<QPushButton>(dialog, "connectButton")->isDefault());
    // The limit is the same 30 units that storedNicknameCutKeepsWholeCharacters() relies on.
    QCOMPARE(child<QLineEdit>(dialog, "phoneticNicknameLineEdit")->maxLength(), 30);
    QCOMPARE(child<QLineEdit>(dialog, "defaultChannelPasswordLineEdit")->echoMode(), QLineEdit::Password);
}

// The form connects the slots named after its widgets when the dialog is
// built; a slot name without a matching signal is reported on every
// opening. The identity choice still fills in that identity's nicknames.
void ConnectDialogTest::openingConnectsEverySlotByNameQuietly() {
    ConnectDialog* dialog = nullptr;
    {
        // The block limits the capture to building the dialog, the moment when slots are connected
        // by name, so messages from later steps do not count.
        QtMessageCapture capture;
        dialog = makeDialog();
        QCOMPARE(capture.containing(QStringLiteral("No matching signal")), QStringList());
        QCOMPARE(capture.containing(QStringLiteral("connectSlotsByName")), QStringList());
    }
    auto* identities = child<QComboBox>(dialog, "identitiesComboBox");
    const int work = identities->findText(QStringLiteral("Work"));
    // findText() gives -1 when the name is missing, and setting that index would clear the choice
    // instead of reporting the problem.
    QVERIFY(work >= 0);
    // The dialog opens on "Home", so this is a real change. Setting the index already selected
    // would emit no signal and the nicknames would not be filled in.
    identities->setCurrentIndex(work);
    QCOMPARE(child<QLineEdit>(dialog, "nickLineEdit")->text(), QStringLiteral("Worker"));
    QCOMPARE(child<QLineEdit>(dialog, "phoneticNicknameLineEdit")->text(), QStringLiteral("wur-ker"));
    // Each connect button still reaches its slot once.
    const ConnectInfo info = connectWith(dialog, QStringLiteral("127.0.0.1:9990"));
    // connectWith() returns an empty record unless the signal came exactly once, so a button
    // connected twice, by name and by hand, would fail here.
    QCOMPARE(info.address, QStringLiteral("127.0.0.1"));
}

// Creates the application object that widgets need and runs the private slots as tests. The moc
// include after it is required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(ConnectDialogTest)
#include "tst_connectdialog.moc"
