// The per-client volume window with the real library on the loopback
// server: Alice's connection sets Bob's volume. What the library holds for
// Bob is read back from it; the contact list is a table of the test's own.
#include <QDialogButtonBox>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include "audio/uservolumewidget.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "soundsetup/playbacktestsupport.h"
#include "widgets/dbslider.h"

namespace {

// The library's log lines as its user-logging callback hands them over
// (any thread): text and the handler id each carries.
QMutex g_linesLock;
QList<QPair<QString, uint64>> g_lines;
void onLogLine(const char* message, int, const char*, uint64 id, const char*, const char*) {
    QMutexLocker lock(&g_linesLock);
    g_lines.append({QString::fromUtf8(message), id});
}
QList<uint64> handlersOf(const QString& prefix) {
    QMutexLocker lock(&g_linesLock);
    QList<uint64> out;
    for (const auto& [text, id] : g_lines)
        if (text.startsWith(prefix)) out << id;
    return out;
}

class TableContacts : public UserVolumeContacts {
public:
    bool storedModifier(const QString& uid, float* decibels) const override {
        if (!modifiers.contains(uid)) return false;
        *decibels = modifiers.value(uid);
        return true;
    }
    void setModifier(const QString& nickname, const QString& uid, float decibels) const override {
        modifiers.insert(uid, decibels);
        calls.append(QStringLiteral("set %1 %2 %3").arg(nickname, uid).arg(double(decibels)));
    }
    void removeModifier(const QString& uid) const override {
        modifiers.remove(uid);
        calls.append(QStringLiteral("remove ") + uid);
    }
    mutable QHash<QString, float> modifiers;
    mutable QStringList calls;
};

uint64 connectAs(unsigned int port, const QByteArray& nickname) {
    uint64 handler = 0;
    if (vmxclient_spawnNewServerConnectionHandler(0, &handler) != 0) return 0;
    char* identity = nullptr;
    if (vmxclient_createIdentity(&identity) != 0) return 0;
    const unsigned int started = vmxclient_startConnection(handler, identity, "127.0.0.1", port, nickname.constData(),
                                                           nullptr, 0, "", "", "hw");
    vmxclient_freeMemory(identity);
    const bool connected = started == 0 && QTest::qWaitFor(
                                                [handler] {
                                                    int status = 0;
                                                    return vmxclient_getConnectionStatus(handler, &status) == 0 &&
                                                           status == 4;
                                                },
                                                60000);
    return connected ? handler : 0;
}

QString clientText(uint64 handler, anyID client, size_t property) {
    char* text = nullptr;
    if (vmxclient_getClientVariableAsString(handler, client, property, &text) != 0 || !text) return {};
    const QString out = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return out;
}

anyID findClient(uint64 handler, const QString& nickname) {
    anyID* list = nullptr;
    anyID found = 0;
    if (vmxclient_getClientList(handler, &list) != 0 || !list) return 0;
    for (anyID* c = list; *c; ++c)
        if (clientText(handler, *c, client_nickname) == nickname) found = *c;
    vmxclient_freeMemory(list);
    return found;
}

}  // namespace

class TstUserVolumeWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opensAtStoredPlusMaster();
    void movesApplyAtOnceAndCancelReverts();
    void sliderWalksBackIntoBand();
    void closingCapsTheTotal();
    void restoreWithoutContact();
    void masterVolumeFollows();
    void registryPerConnectionAndClient();
    void unreadableClient();
    void screenshot();
    void connectionEndedIsQuiet_data();
    void connectionEndedIsQuiet();
    void clientGoneIsQuiet();

private:
    float libraryModifier() const { return clientText(m_alice, m_bob, client_volume_modificator).toFloat(); }
    UserVolumeWidget* open(float master) {
        auto* w = new UserVolumeWidget(m_alice, master, m_bob);
        w->show();
        return w;
    }

    QTemporaryDir m_config;
    QTemporaryDir m_program;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    uint64 m_alice = 0;
    uint64 m_bobHandler = 0;
    anyID m_bob = 0;
    QString m_bobUid;
    TableContacts m_contacts;
};

void TstUserVolumeWidget::initTestCase() {
    EventCallbackTable events{};
    events.onUserLoggingMessageEvent = &onLogLine;
    playbacktest::startLibrary(m_config, m_program, {"file"}, events, LogType_USERLOGGING);
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 480000;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    m_alice = connectAs(m_server->port(), "Alice");
    QVERIFY(m_alice != 0);
    m_bobHandler = connectAs(m_server->port(), QStringLiteral("B\u00f6b \u96ea").toUtf8());
    QVERIFY(m_bobHandler != 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_bob = findClient(m_alice, QStringLiteral("B\u00f6b \u96ea"))) != 0, 60000);
    m_bobUid = clientText(m_alice, m_bob, client_unique_identifier);
    QVERIFY(!m_bobUid.isEmpty());
    UserVolumeWidget::setContacts(&m_contacts);
}

void TstUserVolumeWidget::cleanupTestCase() {
    UserVolumeWidget::setContacts(nullptr);
    for (uint64 h : {m_alice, m_bobHandler}) {
        if (!h) continue;
        vmxclient_stopConnection(h, "");
        vmxclient_destroyServerConnectionHandler(h);
    }
    m_server.reset();
}

void TstUserVolumeWidget::init() {
    m_contacts.modifiers.clear();
    m_contacts.calls.clear();
    QCOMPARE(vmxclient_setClientVolumeModifier(m_alice, m_bob, 0.0f), 0u);
}

void TstUserVolumeWidget::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<UserVolumeWidget*>(w)) delete w;
}

// Master -5 dB, stored +3 dB: the slider reads the total, the library gets
// the stored value, OK without a move stores it again.
void TstUserVolumeWidget::opensAtStoredPlusMaster() {
    m_contacts.modifiers.insert(m_bobUid, 3.0f);
    QPointer<UserVolumeWidget> w = open(-5.0f);
    QCOMPARE(w->windowTitle(), QStringLiteral("Volume - B\u00f6b \u96ea"));
    QCOMPARE(w->slider()->decibel(), -2.0f);
    QCOMPARE(w->masterLabel()->text(), QStringLiteral("-5.0 dB"));
    QCOMPARE(libraryModifier(), 3.0f);
    QVERIFY(!w->hint()->text().isEmpty() || w->slider()->decibel() <= 0.0f);
    w->buttons()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(m_contacts.calls, QStringList{QStringLiteral("set B\u00f6b \u96ea %1 3").arg(m_bobUid)});
    QTRY_VERIFY(w.isNull());
    QVERIFY(!UserVolumeWidget::hasInstance(m_alice, m_bob));
    QCOMPARE(libraryModifier(), 3.0f);
}

// Master 0: +20 dB is heard at once; Cancel gives the library the stored
// value back (none: 0) and stores nothing.
void TstUserVolumeWidget::movesApplyAtOnceAndCancelReverts() {
    QPointer<UserVolumeWidget> w = open(0.0f);
    w->slider()->setDecibel(20.0f);
    QCOMPARE(libraryModifier(), 20.0f);
    w->buttons()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(libraryModifier(), 0.0f);
    QVERIFY(m_contacts.calls.isEmpty());
    QTRY_VERIFY(w.isNull());

    // Escape closes the same way.
    w = open(0.0f);
    w->slider()->setDecibel(-12.0f);
    QCOMPARE(libraryModifier(), -12.0f);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.data(), 30000));
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(libraryModifier(), 0.0f);
    QVERIFY(m_contacts.calls.isEmpty());
}

// Master -40: +20 on the slider would be +60; it walks back to -10 (+30),
// and OK stores +30.
void TstUserVolumeWidget::sliderWalksBackIntoBand() {
    QPointer<UserVolumeWidget> w = open(-40.0f);
    QCOMPARE(w->slider()->decibel(), -40.0f);
    QCOMPARE(libraryModifier(), 0.0f);
    w->slider()->setDecibel(20.0f);
    QCOMPARE(w->slider()->decibel(), -10.0f);
    QCOMPARE(libraryModifier(), 30.0f);
    w->buttons()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(m_contacts.modifiers.value(m_bobUid), 30.0f);
}

// Stored +30 with master -5 (total +25): closing without OK stores +25
// (total +20) and applies it.
void TstUserVolumeWidget::closingCapsTheTotal() {
    m_contacts.modifiers.insert(m_bobUid, 30.0f);
    QPointer<UserVolumeWidget> w = open(-5.0f);
    QCOMPARE(w->slider()->decibel(), 20.0f);
    QCOMPARE(libraryModifier(), 25.0f);
    w->close();
    QCOMPARE(m_contacts.modifiers.value(m_bobUid), 25.0f);
    QCOMPARE(libraryModifier(), 25.0f);
    QCOMPARE(m_contacts.calls.size(), 1);
}

// Restore on a client without a contact entry: nothing to remove is kept,
// the library goes to 0 dB, and closing reverts nothing afterwards.
void TstUserVolumeWidget::restoreWithoutContact() {
    QPointer<UserVolumeWidget> w = open(-6.0f);
    w->slider()->setDecibel(4.0f);
    QCOMPARE(libraryModifier(), 10.0f);
    w->restoreButton()->click();
    QCOMPARE(libraryModifier(), 0.0f);
    QVERIFY(!m_contacts.modifiers.contains(m_bobUid));
    QCOMPARE(m_contacts.calls, QStringList{QStringLiteral("remove ") + m_bobUid});
    QTRY_VERIFY(w.isNull());

    // With an entry, Restore removes it.
    m_contacts.modifiers.insert(m_bobUid, -8.0f);
    w = open(0.0f);
    QCOMPARE(libraryModifier(), -8.0f);
    w->restoreButton()->click();
    QVERIFY(!m_contacts.modifiers.contains(m_bobUid));
    QCOMPARE(libraryModifier(), 0.0f);
}

// The tab's master volume rises 4 dB: the slider follows, the label shows
// it, the client's own modifier stays. Another connection's change moves
// nothing.
void TstUserVolumeWidget::masterVolumeFollows() {
    m_contacts.modifiers.insert(m_bobUid, 2.0f);
    QPointer<UserVolumeWidget> w = open(-10.0f);
    QCOMPARE(w->slider()->decibel(), -8.0f);
    w->onVolumeModifierOfProfileChanged(m_alice, -6.0f);
    QCOMPARE(w->slider()->decibel(), -4.0f);
    QCOMPARE(w->masterLabel()->text(), QStringLiteral("-6.0 dB"));
    QCOMPARE(w->masterVolume(), -6.0f);
    QCOMPARE(libraryModifier(), 2.0f);
    w->onVolumeModifierOfProfileChanged(m_alice + 1000, 10.0f);
    QCOMPARE(w->slider()->decibel(), -4.0f);
    QCOMPARE(w->masterVolume(), -6.0f);
    QCOMPARE(libraryModifier(), 2.0f);
    // Closing reverts to the stored modifier against the new master.
    w->close();
    QCOMPARE(libraryModifier(), 2.0f);
}

// One window per (connection, client); a second connection with the same
// client id is another window; the window leaves the registry when it goes.
void TstUserVolumeWidget::registryPerConnectionAndClient() {
    QVERIFY(!UserVolumeWidget::hasInstance(m_alice, m_bob));
    QPointer<UserVolumeWidget> w = open(0.0f);
    QVERIFY(UserVolumeWidget::hasInstance(m_alice, m_bob));
    QCOMPARE(UserVolumeWidget::instance(m_alice, m_bob), w.data());
    QVERIFY(!UserVolumeWidget::hasInstance(m_bobHandler, m_bob));
    QVERIFY(!UserVolumeWidget::hasInstance(m_alice, anyID(m_bob + 1)));
    w->close();
    QTRY_VERIFY(w.isNull());
    QVERIFY(!UserVolumeWidget::hasInstance(m_alice, m_bob));
}

// A client the library does not know: the error line, the window deletes
// itself and leaves the registry.
void TstUserVolumeWidget::unreadableClient() {
    playbacktest::Log log;
    const anyID missing = 4321;
    QPointer<UserVolumeWidget> w = new UserVolumeWidget(m_alice, 0.0f, missing);
    QVERIFY(UserVolumeWidget::hasInstance(m_alice, missing));
    // Asked for from the menu, it does not come up empty on the screen
    // before it goes; a window that read its client does.
    UserVolumeWidget::showWindow(w);
    QVERIFY(!w->isVisible());
    QPointer<UserVolumeWidget> usable = new UserVolumeWidget(m_alice, 0.0f, m_bob);
    UserVolumeWidget::showWindow(usable);
    QVERIFY(usable->isVisible());
    delete usable.data();
    QCOMPARE(log.count(QStringLiteral("Failed to get nickname when setting client volume modifier: "), LogLevel_ERROR,
                       QStringLiteral("ClientUI")),
             1);
    // The line is the connection's: it carries the handler id, the text
    // nothing more.
    QTRY_COMPARE(handlersOf(QStringLiteral("Failed to get nickname when setting client volume modifier: ")),
                 QList<uint64>{m_alice});
    for (const playbacktest::LogLine& line : log.lines) QVERIFY(!line.text.contains(QStringLiteral("(connection")));
    QTRY_VERIFY(w.isNull());
    QVERIFY(!UserVolumeWidget::hasInstance(m_alice, missing));
}

// The window as the user sees it, stored for review; the pixels show the
// slider's value text and the master volume line.
void TstUserVolumeWidget::screenshot() {
    m_contacts.modifiers.insert(m_bobUid, 4.0f);
    QPointer<UserVolumeWidget> w = open(-6.0f);
    QVERIFY(QTest::qWaitForWindowExposed(w.data(), 30000));
    const QImage image = w->grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 100 && image.height() > 50);
    const QString folder = QString::fromLocal8Bit(qgetenv("VMX_BINARY_DIR")) + QStringLiteral("/screenshots");
    if (QDir().mkpath(folder)) QVERIFY(image.save(folder + QStringLiteral("/uservolume.png")));
    w->close();
}

// Run last: Bob leaves while his window is open. The library refuses the
// calls with "invalid client id", which is not logged; closing stores
// nothing.
void TstUserVolumeWidget::clientGoneIsQuiet() {
    QPointer<UserVolumeWidget> w = open(0.0f);
    vmxclient_stopConnection(m_bobHandler, "");
    QTRY_VERIFY_WITH_TIMEOUT(findClient(m_alice, QStringLiteral("B\u00f6b \u96ea")) == 0, 60000);
    playbacktest::Log log;
    w->slider()->setDecibel(6.0f);
    QCOMPARE(log.count(QStringLiteral("UserVolumeWidget::setClientVolumeModifier: ") + QString::number(m_bob) +
                           QStringLiteral(" 6"),
                       LogLevel_INFO, QStringLiteral("ClientUI")),
             1);
    w->buttons()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(log.count(QStringLiteral("Failed setting client volume modifier"), LogLevel_ERROR,
                       QStringLiteral("ClientUI")),
             0);
    QCOMPARE(log.count(QStringLiteral("Failed to get nickname"), LogLevel_ERROR, QStringLiteral("ClientUI")), 1);
    QVERIFY(m_contacts.calls.isEmpty());
}

void TstUserVolumeWidget::connectionEndedIsQuiet_data() {
    QTest::addColumn<float>("stored");
    QTest::addColumn<float>("master");
    QTest::addColumn<QStringList>("contactCalls");
    QTest::newRow("within the ceiling") << 3.0f << 0.0f << QStringList();
    // Total +25: the closing stores +25 (total +20) under the client the
    // window opened for.
    QTest::newRow("over the ceiling") << 30.0f << -5.0f << QStringList{QStringLiteral("set Alice %1 25")};
}

// The quit ends every connection and then closes the windows: a volume
// window open then closes without an ERROR line, and over the ceiling its
// cap is still stored. Carol's own connection, ended here, looks at Alice.
void TstUserVolumeWidget::connectionEndedIsQuiet() {
    QFETCH(float, stored);
    QFETCH(float, master);
    QFETCH(QStringList, contactCalls);
    const uint64 carol = connectAs(m_server->port(), "Carol");
    QVERIFY(carol != 0);
    const auto release = qScopeGuard([carol] { vmxclient_destroyServerConnectionHandler(carol); });
    anyID alice = 0;
    QTRY_VERIFY_WITH_TIMEOUT((alice = findClient(carol, QStringLiteral("Alice"))) != 0, 60000);
    const QString aliceUid = clientText(carol, alice, client_unique_identifier);
    QVERIFY(!aliceUid.isEmpty());
    m_contacts.modifiers.insert(aliceUid, stored);
    QPointer<UserVolumeWidget> w = new UserVolumeWidget(carol, master, alice);
    w->show();
    m_contacts.calls.clear();
    QCOMPARE(vmxclient_stopConnection(carol, ""), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(
        [carol] {
            int status = -1;
            return vmxclient_getConnectionStatus(carol, &status) == 0 && status == STATUS_DISCONNECTED;
        }(),
        60000);
    playbacktest::Log log;
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20000);
    int errors = 0;
    for (const auto& line : log.lines) errors += line.level == LogLevel_ERROR;
    QCOMPARE(errors, 0);
    for (QString& call : contactCalls) call = call.arg(aliceUid);
    QCOMPARE(m_contacts.calls, contactCalls);
}

QTEST_MAIN(TstUserVolumeWidget)
#include "tst_uservolumewidget.moc"
