// 3D sound placement with the real library on the loopback server: Alice's
// connection places herself (the listener) and Bob. Every position handed
// to the library is seen with the library's answer; the layouts are stored
// in the test's own settings file.
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "audio/sound3dmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "soundsetup/playbacktestsupport.h"
#include "widgets/widgetseams.h"

namespace {

// One placement call as the observer reports it. Client 0 stands for the listener of that
// connection, and result is the library's return code, 0 on success, so a refused call is recorded
// as well.
struct Sent {
  uint64 handler;
  anyID client;
  Vector3D pos;
  unsigned result;
};

// Brings up one connection and hands back its handler only once its status has reached 4. Failures
// come back as 0, which is why initTestCase compares the result with 0 before going on.
uint64 connectAs(unsigned int port, const QByteArray &nickname) {
  uint64 handler = 0;
  if (vmxclient_spawnNewServerConnectionHandler(0, &handler) != 0)
    return 0;
  char *identity = nullptr;
  if (vmxclient_createIdentity(&identity) != 0)
    return 0;
  const unsigned int started =
      vmxclient_startConnection(handler, identity, "127.0.0.1", port,
                                nickname.constData(), nullptr, 0, "", "", "");
  // The identity string is the library's memory. It is needed only for the start call, so it is
  // released here whether or not the start succeeded.
  vmxclient_freeMemory(identity);
  // A failed start skips the wait because of the short circuit. Otherwise the status is polled for
  // up to 60 seconds while qWaitFor keeps the event loop running.
  const bool connected =
      started == 0 &&
      QTest::qWaitFor(
          [handler] {
            int status = 0;
            return vmxclient_getConnectionStatus(handler, &status) == 0 &&
                   status == 4;
          },
          60000);
  return connected ? handler : 0;
}

// Reads one text property of a client. A library error and a null pointer both give an empty
// string, so a caller that needs the value has to check for emptiness itself, as initTestCase does
// for Bob's identifier.
QString clientText(uint64 handler, anyID client, size_t property) {
  char *text = nullptr;
  if (vmxclient_getClientVariableAsString(handler, client, property, &text) !=
          0 ||
      !text)
    return {};
  // The text is copied into the QString before the library's buffer is released; the other order
  // would read freed memory.
  const QString out = QString::fromUtf8(text);
  vmxclient_freeMemory(text);
  return out;
}

// Looks a client up by nickname in what the given connection currently knows. The list ends with a
// 0 id, so 0 can also mean "not found". The loop runs to the end without an early return, which
// leaves one place to free the list; with two equal nicknames the later one wins.
anyID findClient(uint64 handler, const QString &nickname) {
  anyID *list = nullptr;
  anyID found = 0;
  if (vmxclient_getClientList(handler, &list) != 0 || !list)
    return 0;
  for (anyID *c = list; *c; ++c)
    if (clientText(handler, *c, client_nickname) == nickname)
      found = *c;
  vmxclient_freeMemory(list);
  return found;
}

// The store keeps raw pointers, so the entries are deleted before the containers are emptied;
// clear() alone would drop the pointers and leak the entries. Any entry pointer a test still holds
// is dangling afterwards.
void clearStore() {
  for (auto &channels : Sound3DManager::positions())
    for (auto &list : channels)
      qDeleteAll(list);
  Sound3DManager::positions().clear();
}

// Puts an entry straight into the shared store, creating the server and channel levels when they
// are missing. The store takes the entry over and clearStore deletes it, so the returned pointer
// is for changing or checking the entry, not for deleting it.
Sound3DEntry *addEntry(const QString &server, uint64 channel, uint64 id,
                       int type, const QString &name, const QString &uid,
                       Vector3D pos) {
  auto *e = new Sound3DEntry(id, type, name, uid, pos,
                             type == Sound3DEntry::ChannelCommander);
  Sound3DManager::positions()[server][channel].append(e);
  return e;
}

// The start-up's main window, which the current tab is taken from.
class MainWindowShell : public ShellSeam {
public:
  // May be null: noCurrentTabPlacesNothing clears the window to play the start-up state in which
  // no main window exists yet.
  QWidget *mainWindow() const override { return window; }
  QWidget *window = nullptr;
};

} // namespace

// Qt Test runs the private slots in declaration order, with init before each test and before each
// data row. The server and both connections are set up once and shared, so a test should change
// only what init puts back: the 3D setting, the store, the stored rows, the current tab and the
// recorded calls.
class TstSound3DManager : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void storedRows();
  void storedCoordinateText_data();
  void storedCoordinateText();
  void loadingHostileRows_data();
  void loadingHostileRows();
  void loadingManyRecords();
  void loadingReplacesOldEntries();
  void channelBlocksKeepTheirEntries();
  void precedence_data();
  void precedence();
  void offSendsOriginForEveryTab();
  void onPlacesByLayout();
  void switchingToSameStateSendsNothing();
  void otherChannelOnlyWhenWhispering();
  void staleIdTakesCurrentClient();
  void clientWithoutIdentifierKeepsOthersEntries();
  void noPlaybackDeviceIsRefusedQuietly();
  void noCurrentTabPlacesNothing_data();
  void noCurrentTabPlacesNothing();

private:
  // Picks the recorded calls for one connection and one client, in the order they were sent. Both
  // keys matter, since the same client id can be placed through Alice's and through Bob's
  // connection. Client 0 selects the listener calls.
  QList<Sent> sentFor(uint64 handler, anyID client) const {
    QList<Sent> out;
    for (const Sent &s : m_sent)
      if (s.handler == handler && s.client == client)
        out.append(s);
    return out;
  }
  // Changes the setting from outside the manager and announces it by emitting configUpdated by
  // hand. The manager may answer by placing clients, so tests clear m_sent after this call and
  // before the step they measure.
  void setEnabledSetting(bool on) {
    SettingsDatabase::instance()->setValue(
        QStringLiteral("Application"), QStringLiteral("3DSoundEnabled"), on);
    emit SettingsDatabase::instance()->configUpdated();
  }

  QTemporaryDir m_config;
  QTemporaryDir m_program;
  std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
  uint64 m_alice = 0;
  // The handler of Bob's own connection, not to be confused with m_bob, which is Bob's client id
  // as looked up through Alice's connection.
  uint64 m_bobHandler = 0;
  anyID m_aliceId = 0;
  anyID m_bob = 0;
  QString m_bobUid;
  QString m_serverUid;
  uint64 m_channel = 0;
  // Filled by the observer set in initTestCase. It keeps growing until it is cleared, so a count
  // is meaningful only after a clear.
  QList<Sent> m_sent;
  // What the manager gets when it asks for the current tab; 0 means that no tab is current. The
  // callback reads this member at each call, so a test switches tabs by assigning it.
  uint64 m_current = 0;
  QWidget m_mainWindow;
  MainWindowShell m_shell;
};

// The shell and the library come first, then the server, then the two connections. The observer
// and the tab callbacks are installed last, when the ids and handlers they report are known, so
// nothing sent during the set-up lands in m_sent.
void TstSound3DManager::initTestCase() {
  m_shell.window = &m_mainWindow;
  widgetseams::setShell(&m_shell);
  playbacktest::startLibrary(m_config, m_program);
  vmx::loopback::ServerConfig config;
  config.puzzleLevel = 20;
  config.runTimeMs = 480000;
  config.groups = true;
  m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
  m_server->start();
  m_alice = connectAs(m_server->port(), "Alice");
  QVERIFY(m_alice != 0);
  m_bobHandler = connectAs(m_server->port(), "Bob");
  QVERIFY(m_bobHandler != 0);
  // Bob's connection being up does not mean that Alice's connection has heard of him yet, so his
  // id is polled for. The assignment inside the condition leaves the id in m_bob once it is found.
  QTRY_VERIFY_WITH_TIMEOUT(
      (m_bob = findClient(m_alice, QStringLiteral("Bob"))) != 0, 60000);
  QCOMPARE(vmxclient_getClientID(m_alice, &m_aliceId), 0u);
  QCOMPARE(vmxclient_getChannelOfClient(m_alice, m_aliceId, &m_channel), 0u);
  uint64 bobChannel = 0;
  QCOMPARE(vmxclient_getChannelOfClient(m_alice, m_bob, &bobChannel), 0u);
  // Both must share a channel: a client elsewhere is not placed unless it whispers, and most tests
  // below expect a call for Bob.
  QCOMPARE(bobChannel, m_channel);
  m_bobUid = clientText(m_alice, m_bob, client_unique_identifier);
  QVERIFY(!m_bobUid.isEmpty());
  m_serverUid = Sound3DManager::serverUniqueIdentifier(m_alice);
  QVERIFY(!m_serverUid.isEmpty());
  // Alice hears through the file backend; Bob's connection has no device.
  QCOMPARE(vmxclient_openPlaybackDevice(m_alice, "file",
                                        playbacktest::kFilePlaybackId),
           0u);
  // The lambda captures this and the manager outlives a single test, so cleanupTestCase has to
  // take it out again before the test object goes.
  Sound3DManager::setSentObserver(
      [this](uint64 h, anyID c, const Vector3D &p, unsigned r) {
        m_sent.append({h, c, p, r});
      });
  // The first callback names the tab that updateCurrentServer places, the second lists the tabs
  // that are placed again when 3D sound is switched.
  Sound3DManager::setTabs([this] { return m_current; },
                          [this] {
                            return QList<uint64>{m_alice, m_bobHandler};
                          });
}

// The callbacks into this object are removed before the manager is destroyed, and the connections
// are stopped before the server goes away, so they still have a peer to sign off from. After a
// failed initTestCase a handler can be 0 and is skipped.
void TstSound3DManager::cleanupTestCase() {
  widgetseams::setShell(nullptr);
  Sound3DManager::setSentObserver({});
  Sound3DManager::setTabs({}, {});
  Sound3DManager::destroyInstance();
  clearStore();
  for (uint64 h : {m_alice, m_bobHandler}) {
    if (!h)
      continue;
    vmxclient_stopConnection(h, "");
    vmxclient_destroyServerConnectionHandler(h);
  }
  m_server.reset();
}

// Leaves 3D sound off, the store and the stored rows empty and Alice's tab current. m_sent is
// cleared last because announcing the setting can itself send positions, which would otherwise
// count for the test that follows.
void TstSound3DManager::init() {
  setEnabledSetting(false);
  clearStore();
  SettingsDatabase *db = SettingsDatabase::instance();
  for (const QString &key : db->getKeys(QStringLiteral("Positions3D")))
    db->remove(QStringLiteral("Positions3D"), key);
  m_current = m_alice;
  m_sent.clear();
}

// The stored form: "/" of the base64 key as "_", one block per channel,
// hidden entries left out with their numbers kept, and read back the same.
void TstSound3DManager::storedRows() {
  const QString server = QStringLiteral("plain");
  // Two characters chosen for their bytes: U+00FF is C3 BF in UTF-8, and C3 BF C3 BF gives
  // "w7/Dvw==" in base64. With "/" turned into "_" the key becomes "w7_Dvw==", as compared below.
  const QString slashed = QStringLiteral("\u00ff\u00ff");
  QVERIFY(slashed.toUtf8().toBase64().contains('/'));
  addEntry(slashed, 5, 7, Sound3DEntry::Client, QStringLiteral("Guest"),
           QStringLiteral("abc="), {-2.5f, 1, 4});
  addEntry(slashed, 9, 7, Sound3DEntry::Client, QStringLiteral("Guest"),
           QStringLiteral("abc="), {0, 1, 0});
  // The second of three entries in channel 9. Being hidden it is not written but still uses up
  // number 002, so the expected text goes from Order=001 for Guest straight to Order=003 for
  // Admins.
  addEntry(slashed, 9, 3, Sound3DEntry::ChannelGroup, QStringLiteral("Hidden"),
           {}, {1, 0, 1})
      ->m_visible = false;
  addEntry(slashed, 9, 6, Sound3DEntry::ServerGroup, QStringLiteral("Admins"),
           {}, {3, 0, -1});
  // The only entry of this server is hidden. The channel is still written, as a bare "ChannelID=1"
  // line without any record.
  addEntry(server, 1, 2, Sound3DEntry::ServerGroup, QStringLiteral("Off"), {},
           {0, 0, 0})
      ->m_visible = false;
  Sound3DManager::savePositions(slashed);
  Sound3DManager::savePositions(server);

  const QString key = Sound3DManager::positionsKey(slashed);
  QVERIFY(!key.contains(QLatin1Char('/')));
  QCOMPARE(key, QStringLiteral("w7_Dvw=="));
  const QString value = SettingsDatabase::instance()
                            ->getValue(QStringLiteral("Positions3D"), key)
                            .toString();
  const QString five =
      QStringLiteral("ChannelID=5\nName=Guest\nId=7\nUid=abc=\nType=1\nPosX=-2."
                     "5\nPosY=1\nPosZ=4\nOrder=001");
  const QString nine = QStringLiteral(
      "ChannelID=9\nName=Guest\nId=7\nUid=abc=\nType=1\nPosX=0\nPosY=1\nPosZ="
      "0\nOrder=001\n"
      "Name=Admins\nId=6\nUid=\nType=2\nPosX=3\nPosY=0\nPosZ=-1\nOrder=003");
  // The order of the channel blocks is not part of the format, so both are accepted. The order of
  // the entries inside a block is fixed.
  QVERIFY2(value == five + QLatin1Char('\n') + nine ||
               value == nine + QLatin1Char('\n') + five,
           qPrintable(value));
  QCOMPARE(SettingsDatabase::instance()
               ->getValue(QStringLiteral("Positions3D"),
                          Sound3DManager::positionsKey(server))
               .toString(),
           QStringLiteral("ChannelID=1"));

  // The store still holds the entries added above, the hidden one included. Finding 1 and 2
  // entries afterwards shows that loading replaces the server's layouts instead of adding to them.
  Sound3DManager::loadPositions(slashed);
  const auto &layouts = Sound3DManager::positions().value(slashed);
  QCOMPARE(layouts.value(5).size(), 1);
  QCOMPARE(layouts.value(9).size(), 2);
  const Sound3DEntry *admins =
      Sound3DManager::findEntryById(slashed, 9, Sound3DEntry::ServerGroup, 6);
  QVERIFY(admins);
  QCOMPARE(admins->m_name, QStringLiteral("Admins"));
  QCOMPARE(admins->m_pos, (Vector3D{3, 0, -1}));
  // The hidden group was never written, so after loading it is gone from the store too.
  QVERIFY(!Sound3DManager::findEntryById(slashed, 9, Sound3DEntry::ChannelGroup,
                                         3));
  const Sound3DEntry *guest = Sound3DManager::findEntry(
      slashed, 5, Sound3DEntry::Client, QStringLiteral("abc="));
  QVERIFY(guest);
  QCOMPARE(guest->m_pos, (Vector3D{-2.5f, 1, 4}));
  // An empty uid finds the first entry of the type.
  QCOMPARE(Sound3DManager::findEntry(slashed, 9, Sound3DEntry::Client, {}),
           layouts.value(9).first());
  // An unknown channel and an unknown server both give null rather than an empty entry.
  QVERIFY(!Sound3DManager::findEntry(slashed, 77, Sound3DEntry::Client, {}));
  QVERIFY(!Sound3DManager::findEntry(QStringLiteral("nobody"), 5,
                                     Sound3DEntry::Client, {}));
}

// Stored rows are outside input: numbers that are not finite read as 0.
// A coordinate is stored with 6 significant digits in 'g' form.
void TstSound3DManager::storedCoordinateText_data() {
  QTest::addColumn<float>("x");
  QTest::addColumn<QString>("text");
  QTest::newRow("a third") << 1.0f / 3.0f << "0.333333";
  QTest::newRow("whole") << 3.0f << "3";
  QTest::newRow("half") << -2.5f << "-2.5";
  // At six digits this value rounds up to 10.0000, and the 'g' form drops the trailing zeros,
  // leaving "10". The next row is small enough for the same form to switch to an exponent.
  QTest::newRow("rounds up") << 9.9999995f << "10";
  QTest::newRow("tiny") << 1.0e-7f << "1e-07";
  QTest::newRow("drag result") << 7.4193549f << "7.41935";
}

void TstSound3DManager::storedCoordinateText() {
  QFETCH(float, x);
  QFETCH(QString, text);
  const QString server = QStringLiteral("digits");
  addEntry(server, 5, 7, Sound3DEntry::Client, QStringLiteral("Guest"),
           QStringLiteral("abc="), {x, 1, 0});
  Sound3DManager::savePositions(server);
  const QString value = SettingsDatabase::instance()
                            ->getValue(QStringLiteral("Positions3D"),
                                       Sound3DManager::positionsKey(server))
                            .toString();
  // The line breaks on both sides pin down the whole value. Without the closing one, an expected
  // "3" would also match a stored "3.5".
  QVERIFY2(value.contains(QStringLiteral("\nPosX=") + text + QStringLiteral("\n")),
           qPrintable(value));
}

void TstSound3DManager::loadingHostileRows_data() {
  QTest::addColumn<QString>("posX");
  QTest::addColumn<float>("expected");
  // The rows fail in different ways: "nan" and "inf" can be parsed as numbers, "1e300" is finite
  // as a double but overflows a float, and "left" is no number at all. A check for a failed
  // conversion alone would not catch the first ones.
  QTest::newRow("nan") << "nan" << 0.0f;
  QTest::newRow("inf") << "inf" << 0.0f;
  QTest::newRow("-inf") << "-inf" << 0.0f;
  QTest::newRow("beyond float") << "1e300" << 0.0f;
  QTest::newRow("text") << "left" << 0.0f;
  QTest::newRow("plain") << "7.25" << 7.25f;
}

void TstSound3DManager::loadingHostileRows() {
  QFETCH(QString, posX);
  QFETCH(float, expected);
  const QString server = QStringLiteral("hostile");
  // The marker %1 stands in both PosX and PosY, and arg() fills both. PosZ stays at 2 to show that
  // a bad coordinate spoils neither its neighbour nor the entry as a whole.
  SettingsDatabase::instance()->setValue(
      QStringLiteral("Positions3D"), Sound3DManager::positionsKey(server),
      QStringLiteral(
          "ChannelID=4\nName=X\nId=1\nUid=u\nType=1\nPosX=%1\nPosY=%1\nPosZ=2")
          .arg(posX));
  Sound3DManager::loadPositions(server);
  const Sound3DEntry *e = Sound3DManager::findEntry(
      server, 4, Sound3DEntry::Client, QStringLiteral("u"));
  QVERIFY(e);
  QCOMPARE(e->m_pos.x, expected);
  QCOMPARE(e->m_pos.y, expected);
  QCOMPARE(e->m_pos.z, 2.0f);
  QVERIFY(std::isfinite(e->m_pos.x));
}

// 100,000 stored records in one channel (outside input of that size) load
// whole: every entry found at its place, the hostile numbers among them 0.
void TstSound3DManager::loadingManyRecords() {
  const QString server = QStringLiteral("many");
  const int count = 100000;
  QString value = QStringLiteral("ChannelID=4");
  // A record with a five-digit number takes about 60 characters, so 64 per record lets the text
  // grow without being reallocated over and over.
  value.reserve(count * 64);
  for (int i = 1; i <= count; ++i)
    value += QStringLiteral("\nName=C%1\nId=%1\nUid=u%1\nType=1\nPosX=%2\nPosY=1\nPosZ=%3")
                 .arg(i)
                 .arg(i % 1000 == 0 ? QStringLiteral("nan") : QString::number(i % 10))
                 .arg(i % 3);
  SettingsDatabase::instance()->setValue(QStringLiteral("Positions3D"),
                                         Sound3DManager::positionsKey(server), value);
  Sound3DManager::loadPositions(server);
  QCOMPARE(Sound3DManager::positions().value(server).value(4).size(), count);
  // Samples from the start, the middle and the end. Record 999 should read x 9 and z 0; record
  // 1000 is stored with "nan" and should read x 0 and z 1; record 54321 should read x 1 and z 0.
  for (int i : {1, 2, 999, 1000, 54321, count}) {
    const Sound3DEntry *e = Sound3DManager::findEntry(
        server, 4, Sound3DEntry::Client, QStringLiteral("u%1").arg(i));
    QVERIFY2(e, qPrintable(QString::number(i)));
    QCOMPARE(e->m_pos.x, i % 1000 == 0 ? 0.0f : float(i % 10));
    QCOMPARE(e->m_pos.z, float(i % 3));
  }
}

void TstSound3DManager::loadingReplacesOldEntries() {
  const QString server = QStringLiteral("reload");
  addEntry(server, 4, 1, Sound3DEntry::Client, QStringLiteral("Old"),
           QStringLiteral("old"), {1, 1, 1});
  // The row has no position or order lines, and the entry must load all the same. It shares
  // channel 4 with the old entry, so a load that merged would leave two entries there.
  SettingsDatabase::instance()->setValue(
      QStringLiteral("Positions3D"), Sound3DManager::positionsKey(server),
      QStringLiteral("ChannelID=4\nName=New\nId=2\nUid=new\nType=1"));
  Sound3DManager::loadPositions(server);
  QCOMPARE(Sound3DManager::positions().value(server).value(4).size(), 1);
  QVERIFY(Sound3DManager::findEntry(server, 4, Sound3DEntry::Client,
                                    QStringLiteral("new")));
  // No stored row: the server leaves the store.
  Sound3DManager::loadPositions(QStringLiteral("none"));
  QVERIFY(!Sound3DManager::positions().contains(QStringLiteral("none")));
}

// The last entry of a channel stays in it when another channel follows,
// and a channel block without entries gives no entry.
void TstSound3DManager::channelBlocksKeepTheirEntries() {
  const QString server = QStringLiteral("blocks");
  // Channel 4 is a bare header between two filled blocks and channel 8 is one at the very end, the
  // two places where a parser could attach the previous entry to the wrong channel or drop it.
  SettingsDatabase::instance()->setValue(
      QStringLiteral("Positions3D"), Sound3DManager::positionsKey(server),
      QStringLiteral("ChannelID=9\nName=Guest\nId=7\nUid=abc=\nType=1\nPosX="
                     "0\nPosY=1\nPosZ=0\nOrder=001\n"
                     "Name=Admins\nId=6\nUid=\nType=2\nPosX=3\nPosY=0\nPosZ=-"
                     "1\nOrder=002\n"
                     "ChannelID=4\n"
                     "ChannelID=5\nName=Guest\nId=7\nUid=abc=\nType=1\nPosX=-2."
                     "5\nPosY=1\nPosZ=4\nOrder=001\n"
                     "ChannelID=8"));
  Sound3DManager::loadPositions(server);
  const auto layouts = Sound3DManager::positions().value(server);
  QCOMPARE(layouts.value(9).size(), 2);
  QCOMPARE(layouts.value(9).at(1)->m_name, QStringLiteral("Admins"));
  QCOMPARE(layouts.value(5).size(), 1);
  QCOMPARE(layouts.value(5).first()->m_pos, (Vector3D{-2.5f, 1, 4}));
  QVERIFY(layouts.value(4).isEmpty());
  QVERIFY(layouts.value(8).isEmpty());
  // With an empty uid the lookup takes the first entry of the type. A blank entry of type 0 made
  // from the bare header would therefore be found here.
  QVERIFY(!Sound3DManager::findEntry(server, 4, Sound3DEntry::ChannelCommander,
                                     {}));
}

// Which entry places a client: commander first, then the lowest of its
// server groups with an entry (whatever the list order), then its channel
// group, else its own entry.
void TstSound3DManager::precedence_data() {
  // The numbers are entry types: 0 commander, 1 client, 2 server group, 3 channel group. The
  // source column uses the same numbering for the entry that should decide, and group is the id of
  // the deciding group, or 0 when no group decides.
  QTest::addColumn<QList<int>>(
      "layout"); // types; groups: server 9 then 6, channel group 3
  QTest::addColumn<bool>("commander");
  QTest::addColumn<int>("source");
  QTest::addColumn<quint64>("group");
  using L = QList<int>;
  QTest::newRow("only clients") << L{1} << true << 1 << quint64(0);
  QTest::newRow("commander wins over group")
      << L{2, 0} << true << 0 << quint64(0);
  // Type 2 becomes two entries, group 9 before group 6. The expected 6 shows that the lower id
  // decides and not the first one in the list.
  QTest::newRow("not commander: server group")
      << L{2, 0} << false << 2 << quint64(6);
  QTest::newRow("server group before channel group")
      << L{3, 2} << false << 2 << quint64(6);
  QTest::newRow("channel group") << L{3} << true << 3 << quint64(3);
  QTest::newRow("commander entry, not commander, nothing else")
      << L{0} << false << 1 << quint64(0);
}

void TstSound3DManager::precedence() {
  QFETCH(QList<int>, layout);
  QFETCH(bool, commander);
  QFETCH(int, source);
  QFETCH(quint64, group);
  QList<Sound3DEntry *> list;
  for (int type : layout) {
    if (type == Sound3DEntry::ServerGroup) {
      list << new Sound3DEntry(9, type, {}, {}, {}, false)
           << new Sound3DEntry(6, type, {}, {}, {}, false);
    } else {
      list << new Sound3DEntry(type == Sound3DEntry::ChannelGroup ? 3 : 0, type,
                               {}, {}, {},
                               type == Sound3DEntry::ChannelCommander);
    }
  }
  Sound3DEntry client(5, Sound3DEntry::Client, {}, QStringLiteral("u"), {},
                      commander);
  // The client belongs to both server groups and to channel group 3, so what decides a row is
  // which entries the layout holds and the commander flag.
  client.m_serverGroups = {6, 9};
  client.m_channelGroupId = 3;
  list << &client;
  client.resolveSource(list);
  QCOMPARE(client.m_source, source);
  QCOMPARE(client.m_sourceGroupId, group);
  // The client lives on the stack and was appended last. It has to leave the list before
  // qDeleteAll, which would otherwise delete an object that was not made with new.
  list.removeLast();
  qDeleteAll(list);
}

// Switching off re-places every connected tab, not just the current one,
// and sends the origin without reading or making layouts.
void TstSound3DManager::offSendsOriginForEveryTab() {
  // init left 3D sound off, and switching to the state it already has sends nothing. It is turned
  // on first so that the call below is a real change.
  setEnabledSetting(true);
  m_sent.clear();
  Sound3DManager::instance()->set3DSoundEnabled(false);
  QVERIFY(!Sound3DManager::instance()->is3DSoundEnabled());
  const QList<Sent> listener = sentFor(m_alice, 0);
  QCOMPARE(listener.size(), 1);
  QCOMPARE(listener.first().pos, Vector3D{});
  QCOMPARE(listener.first().result, 0u);
  const QList<Sent> bob = sentFor(m_alice, m_bob);
  QCOMPARE(bob.size(), 1);
  QCOMPARE(bob.first().pos, Vector3D{});
  QCOMPARE(bob.first().result, 0u);
  // Bob's own tab too (no device there: refused, but sent).
  QCOMPARE(sentFor(m_bobHandler, 0).size(), 1);
  clearStore();
  m_sent.clear();
  Sound3DManager::instance()->updateCurrentServer();
  // One call for the listener and one for Bob: updateCurrentServer covers Alice's tab alone,
  // unlike the switch above, which reached Bob's tab too.
  QCOMPARE(m_sent.size(), 2);
  QVERIFY(Sound3DManager::positions().isEmpty());
}

// On: a client seen first gets its own entry at (0, 1, 0); an entry of one
// of its server groups places it there; the own client stays at its own.
void TstSound3DManager::onPlacesByLayout() {
  Sound3DManager::instance()->set3DSoundEnabled(true);
  QVERIFY(Sound3DManager::instance()->is3DSoundEnabled());
  QCOMPARE(SettingsDatabase::instance()
               ->getValue(QStringLiteral("Application"),
                          QStringLiteral("3DSoundEnabled"))
               .toBool(),
           true);
  QCOMPARE(sentFor(m_alice, m_bob).size(), 1);
  QCOMPARE(sentFor(m_alice, m_bob).first().pos, (Vector3D{0, 1, 0}));
  QCOMPARE(sentFor(m_alice, m_bob).first().result, 0u);
  QCOMPARE(sentFor(m_alice, 0).first().pos, (Vector3D{0, 1, 0}));
  Sound3DEntry *bobEntry = Sound3DManager::findEntry(
      m_serverUid, m_channel, Sound3DEntry::Client, m_bobUid);
  QVERIFY(bobEntry);
  QCOMPARE(bobEntry->m_id, quint64(m_bob));
  QCOMPARE(bobEntry->m_source, int(Sound3DEntry::FromOwn));

  const QList<uint64> groups =
      Sound3DManager::queryClientServerGroups(m_alice, m_bob);
  QVERIFY(!groups.isEmpty());
  addEntry(m_serverUid, m_channel, groups.first(), Sound3DEntry::ServerGroup,
           QStringLiteral("G"), {}, {10, 0, 0});
  // Bob's own entry is moved away from the group's place, so a sent (10, 0, 0) can only come from
  // the group entry. Alice's entry gets a place of its own below for the same reason.
  bobEntry->m_pos = {-3, 1, 2};
  Sound3DEntry *aliceEntry = Sound3DManager::findEntry(
      m_serverUid, m_channel, Sound3DEntry::Client,
      clientText(m_alice, m_aliceId, client_unique_identifier));
  QVERIFY(aliceEntry);
  aliceEntry->m_pos = {1, 1, -1};
  m_sent.clear();
  Sound3DManager::instance()->updateCurrentServer();
  QCOMPARE(sentFor(m_alice, m_bob).size(), 1);
  QCOMPARE(sentFor(m_alice, m_bob).first().pos, (Vector3D{10, 0, 0}));
  QCOMPARE(bobEntry->m_source, int(Sound3DEntry::FromServerGroup));
  QCOMPARE(bobEntry->m_sourceGroupId, groups.first());
  // The own client is in the same group and still placed by its own entry.
  QCOMPARE(sentFor(m_alice, 0).first().pos, (Vector3D{1, 1, -1}));
  // Nothing was saved by placing.
  QVERIFY(SettingsDatabase::instance()
              ->getKeys(QStringLiteral("Positions3D"))
              .isEmpty());
}

void TstSound3DManager::switchingToSameStateSendsNothing() {
  // 3D sound is already off after init, so this is the first of two calls that change nothing. The
  // toggle at the end does change the state, and it must send.
  Sound3DManager::instance()->set3DSoundEnabled(false);
  QVERIFY(m_sent.isEmpty());
  setEnabledSetting(true);
  m_sent.clear();
  Sound3DManager::instance()->set3DSoundEnabled(true);
  QVERIFY(m_sent.isEmpty());
  Sound3DManager::instance()->toggle3DSound();
  QVERIFY(!Sound3DManager::instance()->is3DSoundEnabled());
  QVERIFY(!m_sent.isEmpty());
}

// A client in another channel gets no call unless it whispers to us; then
// the own channel's layout places it.
void TstSound3DManager::otherChannelOnlyWhenWhispering() {
  setEnabledSetting(true);
  clearStore();
  addEntry(m_serverUid, m_channel, m_bob, Sound3DEntry::Client,
           QStringLiteral("Bob"), m_bobUid, {4, 0, 4});
  m_sent.clear();
  // The channel is only an argument of applyClientPosition, so Bob does not have to move on the
  // server; the id merely has to differ from the own channel's.
  const uint64 elsewhere = m_channel + 1000;
  Sound3DManager::instance()->applyClientPosition(
      m_alice, m_bob, elsewhere, false, QStringLiteral("Bob"), m_bobUid, false);
  QVERIFY(m_sent.isEmpty());
  QVERIFY(!Sound3DManager::findEntry(m_serverUid, elsewhere,
                                     Sound3DEntry::Client, m_bobUid));
  Sound3DManager::instance()->applyClientPosition(
      m_alice, m_bob, elsewhere, true, QStringLiteral("Bob"), m_bobUid, false);
  QCOMPARE(m_sent.size(), 1);
  QCOMPARE(m_sent.first().pos, (Vector3D{4, 0, 4}));
  // Client id 0 does nothing.
  Sound3DManager::instance()->applyClientPosition(m_alice, 0, m_channel, false,
                                                  {}, {}, false);
  QCOMPARE(m_sent.size(), 1);
}

void TstSound3DManager::staleIdTakesCurrentClient() {
  setEnabledSetting(true);
  clearStore();
  // The id 4321 stands for one stored in an earlier session. The entry is matched by unique
  // identifier, so it keeps its place (2, 0, 2) and only its id is brought up to date.
  Sound3DEntry *e = addEntry(m_serverUid, m_channel, 4321, Sound3DEntry::Client,
                             QStringLiteral("Bob"), m_bobUid, {2, 0, 2});
  m_sent.clear();
  Sound3DManager::instance()->updateClientPosition(m_alice, m_bob);
  QCOMPARE(e->m_id, quint64(m_bob));
  QCOMPARE(sentFor(m_alice, m_bob).first().pos, (Vector3D{2, 0, 2}));
}

// A client the tree knows without a unique identifier is not taken for
// the channel's first client entry: that entry keeps its facts, and the
// client is heard at the default place, not at the other client's.
void TstSound3DManager::clientWithoutIdentifierKeepsOthersEntries() {
  setEnabledSetting(true);
  clearStore();
  Sound3DEntry *carol =
      addEntry(m_serverUid, m_channel, 4000, Sound3DEntry::Client,
               QStringLiteral("Carol"), QStringLiteral("carol="), {5, 1, 5});
  // Facts that Bob does not bring along. If his placing were to write into Carol's entry, the
  // group list or the commander flag would change.
  carol->m_serverGroups = {77};
  carol->m_isChannelCommander = true;
  m_sent.clear();
  Sound3DManager::instance()->applyClientPosition(
      m_alice, m_bob, m_channel, false, QStringLiteral("Bob"), QString(), false);
  QCOMPARE(sentFor(m_alice, m_bob).size(), 1);
  QCOMPARE(sentFor(m_alice, m_bob).first().pos, (Vector3D{0, 1, 0}));
  QCOMPARE(carol->m_serverGroups, QList<uint64>{77});
  QVERIFY(carol->m_isChannelCommander);
  // No entry is made for Bob either, so Carol's stays the only one in the channel.
  QCOMPARE(Sound3DManager::positions()[m_serverUid][m_channel].size(), 1);
}

// Bob's connection has no playback device: the library refuses with 0x0905
// and the placing reports false.
void TstSound3DManager::noPlaybackDeviceIsRefusedQuietly() {
  anyID alice = findClient(m_bobHandler, QStringLiteral("Alice"));
  QVERIFY(alice != 0);
  // These two calls go straight to the library without a layout. The observer sees them although
  // they are refused, hence two records below.
  QVERIFY(!Sound3DManager::setClientPosition(m_bobHandler, alice, {1, 2, 3}));
  QVERIFY(!Sound3DManager::setListenerPosition(m_bobHandler, {1, 2, 3}));
  QCOMPARE(m_sent.size(), 2);
  for (const Sent &s : m_sent)
    QCOMPARE(s.result, 0x0905u);
  // Client 0 and a client without a channel are not sent at all.
  m_sent.clear();
  QVERIFY(!Sound3DManager::setClientPosition(m_alice, 0, {}));
  // No client has this id, so no channel is found for it and the call stops before the library is
  // asked.
  QVERIFY(!Sound3DManager::setClientPosition(m_alice, 65000, {}));
  QVERIFY(m_sent.isEmpty());
  // The counter-check: the same kind of call succeeds on Alice's connection, which has a playback
  // device.
  QVERIFY(Sound3DManager::setClientPosition(m_alice, m_bob, {1, 2, 3}));
}

void TstSound3DManager::noCurrentTabPlacesNothing_data() {
  QTest::addColumn<bool>("mainWindow");
  QTest::addColumn<bool>("currentTab");
  // The text of the assertion expected in the log. Each row removes one of the two things needed,
  // the current tab or the main window.
  QTest::addColumn<QString>("expression");
  QTest::newRow("no current tab") << true << false << "srvView";
  QTest::newRow("no main window") << false << true << "main";
}

void TstSound3DManager::noCurrentTabPlacesNothing() {
  QFETCH(bool, mainWindow);
  QFETCH(bool, currentTab);
  QFETCH(QString, expression);
  // Created before the call so that the line logged by updateCurrentServer is captured.
  playbacktest::Log log;
  m_current = currentTab ? m_alice : 0;
  m_sent.clear();
  m_shell.window = mainWindow ? &m_mainWindow : nullptr;
  Sound3DManager::instance()->updateCurrentServer();
  // Put back before the first check: a failing QVERIFY or QCOMPARE returns from the function at
  // once, and the null window would stay for whatever runs next.
  m_shell.window = &m_mainWindow;
  QVERIFY(m_sent.isEmpty());
  // Both expressions are counted in both rows, so the expected assertion must appear exactly once
  // and the other one not at all.
  for (const QString &e : {QStringLiteral("srvView"), QStringLiteral("main")})
    QCOMPARE(log.count(QStringLiteral("Assertion \"") + e +
                           QStringLiteral("\" failed at "
                                          "client/clientui/UI_qt/tools/"
                                          "sound3Dwidget:"),
                       LogLevel_ERROR, QString()),
             e == expression ? 1 : 0);
}

// The macro creates the application object before the test object. That order is needed because
// m_mainWindow is a QWidget member, and a widget cannot be built without a running QApplication.
QTEST_MAIN(TstSound3DManager)
#include "tst_sound3dmanager.moc"
