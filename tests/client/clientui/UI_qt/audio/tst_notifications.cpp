// The notifications service on a settings file and a sound folder of the
// test's own: the ids and their names, the per-pack settings stored and
// read, sound packs read from their settings.ini (quotes, fallbacks,
// borrowing, read-only), the paths a pack may name, and the announcement
// rules through the real library on a connection whose playback is the
// file backend (played = a non-silent output file).
#include <QtTest>

#include <sys/stat.h>

#include "audio/notificationids.h"
#include "audio/notifications.h"
#include "audio/texttospeech.h"
#include "audiotestsupport.h"
#include "foundation/settings/settingsdatabase.h"
#include "soundsetup/playbacktestsupport.h"

// Declared by hand, so no header keeps it in step with its definition. Each pair holds the name
// first and the id second, as viewIdsMatch() reads them.
QList<QPair<QString, int>> viewNotificationIds();

using namespace audiotest;

namespace {

const QString kNotifications = QStringLiteral("Notifications");

// A missing key means "default" to the service, so a key such as default/Disabled left by one test
// would change what the next one sees. For that reason init() calls this before each test.
void clearNotificationSettings() {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (const QString& key : db->getKeys(kNotifications)) db->remove(kNotifications, key);
}

// The "<absent>" answer tells a missing key from one that holds an empty string. importantSounds()
// depends on the difference.
QString stored(const QString& key) {
    return SettingsDatabase::instance()->getValue(kNotifications, key, QStringLiteral("<absent>")).toString();
}

}  // namespace

// The settings database lives through all tests, while the sound folder is new for each. A test
// builds a service with make(), and often a second one later to see what the first has left in the
// database and in the pack files.
class TstNotifications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eventNames_data();
    void eventNames();
    void codeTable();
    void viewIdsMatch();
    void registrationDefaults();

    void settingsStored_data();
    void settingsStored();
    void importantSounds();
    void accessorsWithoutPack();
    void packsIndependent();

    void packList();
    void quoteRestoration_data();
    void quoteRestoration();
    void scriptsAndFallbacks();
    void borrowedTestSounds();
    void readOnlyPack();
    void scriptsWrittenAfterFileRemoved();
    void waveFileSyntax();
    void changeAndDiscard();
    void shippedPacks();

    void confinement_data();
    void confinement();
    void hostileSettingsFiles_data();
    void hostileSettingsFiles();

    void playRules_data();
    void playRules();
    void floodRule();
    void fileNotFoundAndNoDevice();
    void speakersMuted_data();
    void speakersMuted();
    void clientTypePlaceholder();
    void sayWithoutEngine();
    void textLocationModes();

private:
    std::unique_ptr<Notifications> make(bool speech = false);
    void writePack(const QString& folder, const QString& ini);
    bool playsSound(const std::function<bool(uint64)>& play, bool* result = nullptr);

    QTemporaryDir m_config;
    QTemporaryDir m_program;
    // Collects the wave files written by playsSound(). They stay until the test object is
    // destroyed.
    QTemporaryDir m_outputs;
    // Held by pointer so that init() can put a fresh folder in its place and cleanup() can delete
    // it.
    std::unique_ptr<QTemporaryDir> m_sound;
    // Milliseconds since midnight (of a day that may turn over).
    qint64 m_now = 1000000;
    // Wraps at 86,400,000 ms, so m_now may simply keep growing: 86,400,100 becomes 00:00:00.100.
    static QTime timeOfDay(qint64 ms) { return QTime::fromMSecsSinceStartOfDay(int(ms % (24 * 3600 * 1000))); }
    // Not reset between tests, so no two recordings share an output file.
    int m_file = 0;
};

void TstNotifications::initTestCase() {
    playbacktest::startLibrary(m_config, m_program);
}

void TstNotifications::init() {
    clearNotificationSettings();
    m_sound = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sound->isValid());
    // 100 seconds is far beyond the one-second window of floodRule(), so no test begins inside the
    // window of the one before. It also keeps m_now on a whole second if it was on one.
    m_now += 100000;
}

// Qt Test calls this after a failed test as well. The services are local to the test functions and
// are gone by then, so none loses its folder while in use.
void TstNotifications::cleanup() { m_sound.reset(); }

// Builds a service on this test's sound folder and on the shared settings database.
std::unique_ptr<Notifications> TstNotifications::make(bool speech) {
    Notifications::Options o;
    o.soundFolder = m_sound->path() + QLatin1Char('/');
    // The clock reads m_now at each call, so a test can move time for a service that already
    // exists. It refers to the test object, which must therefore outlive the service.
    o.clock = [this] { return timeOfDay(m_now); };
    // A factory that returns null gives a service without a speech engine. The service logs an
    // error for this, as sayWithoutEngine() checks, so tests that count log lines create their Log
    // after make().
    if (!speech) o.makeSpeech = [](unsigned int*) -> TextToSpeech* { return nullptr; };
    return std::make_unique<Notifications>(o);
}

// A QVERIFY that fails in here leaves just this helper. The test is marked as failed, but the
// caller goes on.
void TstNotifications::writePack(const QString& folder, const QString& ini) {
    QVERIFY(writeFile(m_sound->filePath(folder + QStringLiteral("/settings.ini")), ini.toUtf8()));
}

// Plays on a fresh file-backend connection and tells whether the output
// holds sound.
bool TstNotifications::playsSound(const std::function<bool(uint64)>& play, bool* result) {
    const QString out = m_outputs.filePath(QStringLiteral("out%1.wav").arg(++m_file));
    FilePlayback playback(out);
    if (!playback.open()) return false;
    // The answer of the service and the sound in the file are reported apart, because an
    // announcement dropped on purpose answers true and is silent.
    const bool r = play(playback.handler());
    // Left untouched if the connection could not be opened. Callers therefore preset their
    // variable to the value they do not expect, so that a play callback that never ran shows up.
    if (result) *result = r;
    // The file is read after finish() has ended the recording; before that it may be incomplete.
    if (!playback.finish()) return false;
    // Silence has an RMS of zero, and the threshold leaves room for small noise while the test
    // tone is clearly above it.
    return rms(samplesOf(out)) > 100.0;
}

// ------------------------------------------------------------------ ids

void TstNotifications::eventNames_data() {
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << 0x1001u << "CONNECTION_CONNECTED";
    // The doubled SERVER belongs to the name. Packs find their scripts by these names in
    // [soundfiles], so tidying it up would detach the entries that use it.
    QTest::newRow("server twice") << 0x4481u << "CLIENT_WAS_KICKED_FROM_SERVER_SERVER";
    QTest::newRow("default off") << 0x2203u << "CHANNEL_DELETED_BY_SERVER";
    QTest::newRow("recording") << 0x4703u << "CLIENT_RECORDING_IN_CHANNEL";
    QTest::newRow("group changed") << 0x5222u << "YOU_CHANNELGROUP_CHANGED_BY_USER";
    QTest::newRow("chat") << 0x6008u << "CHAT_RECEIVED_MESSAGE_SERVER";
    QTest::newRow("sent poke") << 0xA007u << "OTHER_SENT_POKE";
    QTest::newRow("last") << 0xB008u << "SPECIAL_TALKING_WHILE_MUTED";
    // Codes whose last hex digit is zero stand for a group (0x2100) or a category (0xB000). They
    // have no event name, and isEvent() must deny them.
    QTest::newRow("group code") << 0x2100u << "";
    QTest::newRow("category code") << 0xB000u << "";
    // This one has the form of an event, with a last digit other than zero, but it is not
    // assigned. The form alone must not make it an event.
    QTest::newRow("unknown") << 0x1004u << "";
}

void TstNotifications::eventNames() {
    QFETCH(uint, id);
    QFETCH(QString, name);
    QCOMPARE(notify::nameOf(id), name);
    // nameOf() and isEvent() have to agree: an empty name and "not an event" are the same answer.
    QCOMPARE(notify::isEvent(id), !name.isEmpty());
}

void TstNotifications::codeTable() {
    // The three counts are fixed on purpose, so adding or removing a code has to be repeated here,
    // and for events also in the two set sizes below.
    QCOMPARE(notify::events().size(), 104);
    QCOMPARE(notify::categoryCodes().size(), 11);
    QCOMPARE(notify::groupCodes().size(), 35);
    QSet<NotificationId> ids;
    QSet<QString> names;
    for (const notify::EventName& e : notify::events()) {
        // An event needs a last hex digit other than zero, since zero marks group and category
        // codes.
        QVERIFY2((e.id & 0xF) != 0, e.name);
        // The category is the digit above the lowest twelve bits, 0x4703 >> 12 being 4. The range
        // 1 to 0xB fits the eleven category codes.
        QVERIFY2((e.id >> 12) >= 1 && (e.id >> 12) <= 0xB, e.name);
        ids.insert(e.id);
        names.insert(QString::fromLatin1(e.name));
    }
    // A set drops duplicates, so a full count of 104 proves that no id occurs twice; the next line
    // does the same for the names.
    QCOMPARE(ids.size(), 104);
    QCOMPARE(names.size(), 104);
    for (NotificationId g : notify::groupCodes()) {
        QCOMPARE(g & 0xF, 0u);
        // A group code that was also an event would make the lookups by id ambiguous.
        QVERIFY(!ids.contains(g));
    }
}

void TstNotifications::viewIdsMatch() {
    const auto view = viewNotificationIds();
    // Without this check an empty or nearly empty list would pass the loop below unnoticed.
    QVERIFY(view.size() > 80);
    for (const auto& row : view) {
        QVERIFY2(notify::isEvent(NotificationId(row.second)), qPrintable(row.first));
        // Goes one way: each row of the view must carry the event's name, but an event that the
        // view lacks is no failure.
        QCOMPARE(notify::nameOf(NotificationId(row.second)), row.first);
    }
}

void TstNotifications::registrationDefaults() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n"));
    auto n = make();
    for (const notify::EventName& e : notify::events()) {
        NotificationEntry* entry = n->findNotification(QStringLiteral("default"), e.id);
        QVERIFY(entry);
        QCOMPARE(entry->name, QString::fromLatin1(e.name));
        // Two events start disabled. Disabling or enabling them is therefore stored the other way
        // round, as the settingsStored() rows show.
        const bool off = e.id == notify::CHANNEL_DELETED_BY_SERVER || e.id == notify::CHANNEL_EDITED_OTHER_BY_SERVER;
        QCOMPARE(entry->enabled, !off);
        QVERIFY(entry->soundScript.isEmpty());
        // The two pokes start with all three text places, 7 = 1 + 2 + 4, and the other events with
        // the first one alone.
        const bool poke = e.id == notify::OTHER_RECEIVED_POKE || e.id == notify::OTHER_SENT_POKE;
        QCOMPARE(entry->textLocation, poke ? 7 : 1);
    }
    // Group and category codes get no entry even in an installed pack, and a pack that is not
    // there has no entries at all.
    QVERIFY(!n->findNotification(QStringLiteral("default"), 0x2100));
    QVERIFY(!n->findNotification(QStringLiteral("default"), 0xB000));
    QVERIFY(!n->findNotification(QStringLiteral("never"), notify::CONNECTION_CONNECTED));
    // No SoundPack key is stored at this point, so the service falls back to "default".
    QCOMPARE(n->currentSoundPack(), QStringLiteral("default"));
}

// ------------------------------------------------------------------ settings

void TstNotifications::settingsStored_data() {
    // Just the differences from an event's defaults are stored, with the ids in decimal: 4097 is
    // 0x1001, 8995 is 0x2323 and 40961 is 0xA001.
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("change");  // "disable", "enable", "location1"
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("disabled") << uint(notify::CONNECTION_CONNECTED) << "disable" << "default/Disabled" << "4097";
    // An event that is off by default is recorded under Enabled when switched on, and not under
    // Disabled.
    QTest::newRow("default-off enabled")
        << uint(notify::CHANNEL_EDITED_OTHER_BY_SERVER) << "enable" << "default/Enabled" << "8995";
    // Switching off what is already off by default is no difference, so it leaves no key.
    QTest::newRow("default-off disabled stays out")
        << uint(notify::CHANNEL_DELETED_BY_SERVER) << "disable" << "default/Disabled" << "<absent>";
    QTest::newRow("poke location")
        << uint(notify::OTHER_RECEIVED_POKE) << "location1" << "default/TextLocations" << "40961=1";
    // The test first saves the location 1 and then returns to 7, so this row shows that an entry
    // already stored is taken out again.
    QTest::newRow("poke back to its default")
        << uint(notify::OTHER_RECEIVED_POKE) << "location7" << "default/TextLocations" << "<absent>";
}

void TstNotifications::settingsStored() {
    QFETCH(uint, id);
    QFETCH(QString, change);
    QFETCH(QString, key);
    QFETCH(QString, value);
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n"));
    const QString pack = QStringLiteral("default");
    {
        // The service lives in its own block and is destroyed before the next one is built, so the
        // second can know the change only from the database.
        auto n = make();
        if (change == QLatin1String("disable")) n->setEnabled(pack, id, false);
        if (change == QLatin1String("enable")) n->setEnabled(pack, id, true);
        if (change == QLatin1String("location1")) n->setTextLocation(pack, id, 1);
        if (change == QLatin1String("location7")) {
            n->setTextLocation(pack, id, 1);
            n->saveNotificationSettings(pack);
            n->setTextLocation(pack, id, 7);
        }
        n->saveNotificationSettings(pack);
        // Checked while the service still exists, so the value comes from
        // saveNotificationSettings() and not from anything done on destruction.
        QCOMPARE(stored(key), value);
    }
    // Read back by a new service.
    auto again = make();
    if (change == QLatin1String("disable")) QVERIFY(!again->isEnabled(pack, id));
    if (change == QLatin1String("enable")) QVERIFY(again->isEnabled(pack, id));
    if (change == QLatin1String("location1")) QCOMPARE(again->getTextLocation(pack, id), 1);
    if (change == QLatin1String("location7")) QCOMPARE(again->getTextLocation(pack, id), 7);
    // Enabling again and saving removes the key.
    if (change == QLatin1String("disable") && value != QLatin1String("<absent>")) {
        again->setEnabled(pack, id, true);
        again->saveNotificationSettings(pack);
        QCOMPARE(stored(key), QStringLiteral("<absent>"));
    }
}

void TstNotifications::importantSounds() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n"));
    {
        auto n = make();
        QCOMPARE(Notifications::defaultImportantSounds().size(), 44);
        QVERIFY(n->isImportant(notify::CONNECTION_LOST_CONNECTION));
        QVERIFY(n->isImportant(notify::SPECIAL_3D_TEST));
        QVERIFY(!n->isImportant(notify::OTHER_SENT_POKE));
        QVERIFY(!n->isImportant(notify::CONNECTION_CONNECTED));
        // Saving the untouched default set writes no key, so the user stays on the defaults.
        n->saveImportantSounds();
        QCOMPARE(stored(QStringLiteral("ImportantSounds")), QStringLiteral("<absent>"));
        // The loop runs over the default list and not over the service's own set, so removing
        // entries does not disturb it.
        for (NotificationId id : Notifications::defaultImportantSounds()) n->removeImportant(id);
        n->saveImportantSounds();
        // The key now exists with an empty value. That differs from the "<absent>" above, and it
        // is how a set the user emptied is told from one never changed.
        QCOMPARE(stored(QStringLiteral("ImportantSounds")), QString());
    }
    {
        // An empty set reads back empty, not as the default set.
        auto n = make();
        QVERIFY(!n->isImportant(notify::CONNECTION_LOST_CONNECTION));
        // saveImportantSounds() is not called in this block. That the key is filled after the
        // block shows that the change is saved by the time the service is gone.
        n->addImportant(notify::CONNECTION_CONNECTED);
        n->addImportant(0x2100);  // a group code: stored, never matters
    }
    // The ids are stored in decimal, in ascending order and joined by commas: 0x1001 is 4097 and
    // 0x2100 is 8448.
    QCOMPARE(stored(QStringLiteral("ImportantSounds")), QStringLiteral("4097,8448"));
    auto n = make();
    QVERIFY(n->isImportant(notify::CONNECTION_CONNECTED));
    // The group code is in the stored list, yet isImportant() denies it, because it is not an
    // event.
    QVERIFY(!n->isImportant(0x2100));
}

void TstNotifications::accessorsWithoutPack() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n"));
    auto n = make();
    // Created after the service, so the error about the missing speech engine is not among the
    // lines counted.
    playbacktest::Log log;
    // An empty pack name gives neutral answers, 0 and false, without a log line.
    QCOMPARE(n->getTextLocation(QString(), notify::CONNECTION_CONNECTED), 0);
    QVERIFY(!n->isEnabled(QString(), notify::CONNECTION_CONNECTED));
    QCOMPARE(log.lines.size(), 0);
    // Here the pack exists but the id, 8448 in decimal, is not an event. The answer is the usual
    // default location 1, together with one warning.
    QCOMPARE(n->getTextLocation(QStringLiteral("default"), 0x2100), 1);
    QCOMPARE(log.count(QStringLiteral("Could not find notification ID (get text location) 8448"), 2,
                       QStringLiteral("ClientUI")),
             1);
    QVERIFY(!n->isEnabled(QStringLiteral("default"), 0x2100));
    QCOMPARE(log.count(QStringLiteral("Could not find notification ID (get enabled) 8448"), 2, QStringLiteral("ClientUI")),
             1);
}

void TstNotifications::packsIndependent() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n"));
    writePack(QStringLiteral("other"), QStringLiteral("[info]\nname=Other\n"));
    auto n = make();
    n->setEnabled(QStringLiteral("default"), notify::CONNECTION_CONNECTED, false);
    QVERIFY(n->isEnabled(QStringLiteral("other"), notify::CONNECTION_CONNECTED));
    // Both packs are saved after a change to one of them, so a setting that leaked into "other"
    // would turn up as its own key.
    n->saveNotificationSettings(QStringLiteral("default"));
    n->saveNotificationSettings(QStringLiteral("other"));
    QCOMPARE(stored(QStringLiteral("other/Disabled")), QStringLiteral("<absent>"));
}

// ------------------------------------------------------------------ packs

void TstNotifications::packList() {
    // Folder and name sort in opposite directions here: "zeta" is named "alpha" and has to come
    // before "beta". The list goes by the name without regard to case.
    writePack(QStringLiteral("zeta"), QStringLiteral("[info]\nname=alpha\n"));
    writePack(QStringLiteral("beta"), QStringLiteral("[info]\nname=Beta\n"));
    // The next pack differs in its name only by case, so the two count as the same name and one of
    // them appears.
    writePack(QStringLiteral("same1"), QStringLiteral("[info]\nname=Twin\n"));
    writePack(QStringLiteral("same2"), QStringLiteral("[info]\nname=TWIN\n"));
    // A folder without settings.ini is not a pack, and neither is the sound folder itself,
    // although it gets a settings.ini on the next line.
    QVERIFY(QDir(m_sound->path()).mkpath(QStringLiteral("nosettings")));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("settings.ini")), "[info]\nname=Top\n"));
    writePack(QStringLiteral("utf8"), QStringLiteral("[info]\nname=\u00dcber\n"));
    auto n = make();
    const QStringList packs = n->getSoundPacks();
    // Four are left of the folders above: "zeta", "beta", one of the twins and "utf8".
    QCOMPARE(packs.size(), 4);
    QCOMPARE(packs.at(0), QStringLiteral("zeta"));
    QCOMPARE(packs.at(1), QStringLiteral("beta"));
    // Either twin is accepted, because which of them is kept is not laid down.
    QVERIFY(packs.at(2) == QLatin1String("same1") || packs.at(2) == QLatin1String("same2"));
    QCOMPARE(packs.at(3), QStringLiteral("utf8"));
    QCOMPARE(n->getSoundPackName(QStringLiteral("utf8")), QStringLiteral("\u00dcber"));
    QCOMPARE(n->getSoundPackName(QStringLiteral("nosettings")), QString());
    // Case matters for the folder.
    QVERIFY(!n->changeSoundPack(QStringLiteral("BETA")));
    QVERIFY(n->changeSoundPack(QStringLiteral("beta")));
    // Choosing a pack stores it at once, with no separate save.
    QCOMPARE(stored(QStringLiteral("SoundPack")), QStringLiteral("beta"));
}

void TstNotifications::quoteRestoration_data() {
    // An ini reader takes the quotes off a value, so the service has to put them back around the
    // argument. "line" is what the file says and "script" is what the service must report.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("script");
    QTest::newRow("play quoted") << "play(\"a.wav\")" << "play(\"a.wav\")";
    QTest::newRow("play bare") << "play(a.wav)" << "play(\"a.wav\")";
    QTest::newRow("say quoted with comma") << "say(\"Hello, ${clientname}\")" << "say(\"Hello, ${clientname}\")";
    // QSettings takes a comma outside quotes as a separator between list items. The text must
    // nevertheless come out in one piece.
    QTest::newRow("say bare with comma") << "say(Hello, world)" << "say(\"Hello, world\")";
    // The closing quote is put in front of a closing parenthesis. Without one the script stays
    // open, and the playing code can reject it as invalid.
    QTest::newRow("no closing parenthesis") << "play(a.wav" << "play(\"a.wav";
    // The opening quote is added for play and say only, while the closing one depends just on the
    // final parenthesis. An unknown command therefore ends up with a single quote.
    QTest::newRow("other word") << "beep(x)" << "beep(x\")";
    QTest::newRow("empty") << "" << "";
}

void TstNotifications::quoteRestoration() {
    QFETCH(QString, line);
    QFETCH(QString, script);
    writePack(QStringLiteral("p"), QStringLiteral("[info]\nname=P\n[soundfiles]\nCONNECTION_CONNECTED=") + line +
                                       QStringLiteral("\n"));
    auto n = make();
    QCOMPARE(n->getSoundScript(QStringLiteral("p"), notify::CONNECTION_CONNECTED), script);
    // Saved and read again unchanged.
    n->saveSoundPack(QStringLiteral("p"), {{notify::CONNECTION_CONNECTED, script}});
    auto again = make();
    QCOMPARE(again->getSoundScript(QStringLiteral("p"), notify::CONNECTION_CONNECTED), script);
}

void TstNotifications::scriptsAndFallbacks() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n[soundfiles]\n"
                                                        "CHAT_SENT_MESSAGE=play(\"sent.wav\")\n"
                                                        "CHAT_RECEIVED_MESSAGE=play(\"got.wav\")\n"
                                                        "CHAT_RECEIVED_MESSAGE_CLIENT=play(\"private.wav\")\n"
                                                        "NO_SUCH_EVENT=play(\"x.wav\")\n"
                                                        "[other]\nCONNECTION_CONNECTED=play(\"y.wav\")\n"));
    auto n = make();
    const QString p = QStringLiteral("default");
    // The file has no line for CHAT_SENT_MESSAGE_CHANNEL, so the shorter key CHAT_SENT_MESSAGE
    // serves it, and the server variant as well.
    QCOMPARE(n->getSoundScript(p, notify::CHAT_SENT_MESSAGE_CHANNEL), QStringLiteral("play(\"sent.wav\")"));
    QCOMPARE(n->getSoundScript(p, notify::CHAT_SENT_MESSAGE_SERVER), QStringLiteral("play(\"sent.wav\")"));
    // A line of the event's own wins over the shared CHAT_RECEIVED_MESSAGE, which still serves the
    // server variant below.
    QCOMPARE(n->getSoundScript(p, notify::CHAT_RECEIVED_MESSAGE_CLIENT), QStringLiteral("play(\"private.wav\")"));
    QCOMPARE(n->getSoundScript(p, notify::CHAT_RECEIVED_MESSAGE_SERVER), QStringLiteral("play(\"got.wav\")"));
    // The line for this event is in the section [other], and just [soundfiles] counts.
    QCOMPARE(n->getSoundScript(p, notify::CONNECTION_CONNECTED), QString());
    QVERIFY(n->isSoundPackReadOnly(p) == false);
}

void TstNotifications::borrowedTestSounds() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n[soundfiles]\n"
                                                        "SPECIAL_3D_TEST=play(\"test3d.wav\")\n"
                                                        "SPECIAL_SOUND_TEST=play(\"test.wav\")\n"));
    writePack(QStringLiteral("other"), QStringLiteral("[info]\nname=Other\n"));
    {
        // "default" current: nothing is borrowed from it, the 3D request of
        // the other pack has no script.
        auto n = make();
        QCOMPARE(n->getSoundScript(QStringLiteral("other"), notify::SPECIAL_SOUND_TEST), QString());
        QCOMPARE(n->getWaveFile(QStringLiteral("other"), notify::SPECIAL_3D_TEST), QString());
        QCOMPARE(n->getSoundScript(QStringLiteral("default"), notify::SPECIAL_SOUND_TEST),
                 QStringLiteral("play(\"test.wav\")"));
        QVERIFY(n->changeSoundPack(QStringLiteral("other")));
        // The path is relative to the folder of the asking pack: from other/,
        // "../default/test.wav" leads to default/test.wav in the same sound folder.
        QCOMPARE(n->getSoundScript(QStringLiteral("other"), notify::SPECIAL_SOUND_TEST),
                 QStringLiteral("play(\"../default/test.wav\")"));
        QCOMPARE(n->getWaveFile(QStringLiteral("other"), notify::SPECIAL_3D_TEST),
                 QStringLiteral("../default/test3d.wav"));
        // Once "other" is current, even a request for "default" gets the borrowed form. Seen from
        // default/ the path still leads to the same file.
        QCOMPARE(n->getSoundScript(QStringLiteral("default"), notify::SPECIAL_3D_TEST),
                 QStringLiteral("play(\"../default/test3d.wav\")"));
    }
    // With another pack current from the start, the borrowed sound's file
    // is reached and plays.
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("default/test.wav")), toneWav(200)));
    auto n = make();
    // The choice made in the block above was stored, so the new service starts on "other".
    QCOMPARE(n->currentSoundPack(), QStringLiteral("other"));
    QVERIFY(playsSound([&](uint64 h) {
        return n->playNotification(h, QStringLiteral("other"), notify::SPECIAL_SOUND_TEST, 0, {}, 0, {},
                                   Notifications::kNoContact, true);
    }));
}

void TstNotifications::readOnlyPack() {
    const QString ini = QStringLiteral("[info]\nname=Locked\nreadonly=true\n[soundfiles]\nCONNECTION_CONNECTED=play(\"a.wav\")\n");
    writePack(QStringLiteral("locked"), ini);
    auto n = make();
    // The flag comes from readonly=true in [info]. A pack that does not exist counts as not
    // read-only.
    QVERIFY(n->isSoundPackReadOnly(QStringLiteral("locked")));
    QVERIFY(!n->isSoundPackReadOnly(QStringLiteral("absent")));
    n->setEnabled(QStringLiteral("locked"), notify::CONNECTION_CONNECTED, false);
    // Passes a script different from the one in the file, so that a write would show in the
    // comparison below.
    n->saveSoundPack(QStringLiteral("locked"), {{notify::CONNECTION_CONNECTED, QStringLiteral("play(\"b.wav\")")}});
    QFile f(m_sound->filePath(QStringLiteral("locked/settings.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The full text is compared, so rewriting the file with the same meaning but another layout
    // would fail too.
    QCOMPARE(QString::fromUtf8(f.readAll()), ini);
    // Its settings still reach the database.
    QCOMPARE(stored(QStringLiteral("locked/Disabled")), QStringLiteral("4097"));
}

// The pack's file went away while the program ran: saving writes it anew
// with the scripts the page holds, so the user's edits are not lost.
void TstNotifications::scriptsWrittenAfterFileRemoved() {
    writePack(QStringLiteral("p"), QStringLiteral("[info]\nname=P\n[soundfiles]\nCONNECTION_CONNECTED=play(\"a.wav\")\n"));
    auto n = make();
    const QString path = m_sound->filePath(QStringLiteral("p/settings.ini"));
    // The service has read the pack already and keeps its settings in memory; just the file on
    // disk is gone.
    QVERIFY(QFile::remove(path));
    n->saveSoundPack(QStringLiteral("p"), {{notify::CONNECTION_CONNECTED, QStringLiteral("play(\"b.wav\")")}});
    QSettings ini(path, QSettings::IniFormat);
    // The file is read with plain QSettings, which strips the quotes, so they are restored before
    // the comparison.
    QCOMPARE(Notifications::restoreQuotes(ini.value(QStringLiteral("soundfiles/CONNECTION_CONNECTED")).toString()),
             QStringLiteral("play(\"b.wav\")"));
}

void TstNotifications::waveFileSyntax() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n[soundfiles]\n"
                                                        "SPECIAL_MIC_CLICK_SELF_ON=play(click.wav\n"
                                                        "SPECIAL_MIC_CLICK_SELF_OFF=say(\"off\")\n"));
    auto n = make();
    playbacktest::Log log;
    // The line in the file has no closing parenthesis, so restoring the quotes gives
    // play("click.wav without an end. getWaveFile() returns nothing and logs the script in that
    // form.
    QCOMPARE(n->getWaveFile(QStringLiteral("default"), notify::SPECIAL_MIC_CLICK_SELF_ON), QString());
    QCOMPARE(log.count(QStringLiteral("getWaveFile: Invalid sound script syntax: play(\"click.wav"), 2,
                       QStringLiteral("ClientUI")),
             1);
    // getWaveFile() takes the text between the quotes without looking at the command, so a say
    // script yields its words. A result that is not empty need not be a file name.
    QCOMPARE(n->getWaveFile(QStringLiteral("default"), notify::SPECIAL_MIC_CLICK_SELF_OFF), QStringLiteral("off"));
    QCOMPARE(n->getWaveFile(QString(), notify::SPECIAL_MIC_CLICK_SELF_OFF), QString());
    // 0xB000, 45056 in decimal, is a category code and so has no entry to read a script from.
    QCOMPARE(n->getWaveFile(QStringLiteral("default"), 0xB000), QString());
    QCOMPARE(log.count(QStringLiteral("getWaveFile: Did not find notification for ID 45056"), 2,
                       QStringLiteral("ClientUI")),
             1);
}

void TstNotifications::changeAndDiscard() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n[soundfiles]\n"
                                                        "CONNECTION_CONNECTED=play(\"a.wav\")\n"));
    // Stored before make(), because the service reads the key when it is built.
    SettingsDatabase::instance()->setValue(kNotifications, QStringLiteral("SoundPack"), QStringLiteral("gone"));
    auto n = make();
    // A stored pack that is not installed is not taken; the setting stays.
    QCOMPARE(n->currentSoundPack(), QStringLiteral("default"));
    QCOMPARE(stored(QStringLiteral("SoundPack")), QStringLiteral("gone"));
    // Changes the script, the enabled flag and the text location in memory without saving any of
    // them.
    n->setSoundScript(QStringLiteral("default"), notify::CONNECTION_CONNECTED, QStringLiteral("play(\"b.wav\")"));
    n->setEnabled(QStringLiteral("default"), notify::CONNECTION_CONNECTED, false);
    n->setTextLocation(QStringLiteral("default"), notify::CONNECTION_CONNECTED, 3);
    // Loading the pack again throws away all three edits: the script comes back from the file, and
    // the other two return to their defaults because the database holds no entry for them.
    n->loadSoundPack(QStringLiteral("default"));
    QCOMPARE(n->getSoundScript(QStringLiteral("default"), notify::CONNECTION_CONNECTED), QStringLiteral("play(\"a.wav\")"));
    QVERIFY(n->isEnabled(QStringLiteral("default"), notify::CONNECTION_CONNECTED));
    QCOMPARE(n->getTextLocation(QStringLiteral("default"), notify::CONNECTION_CONNECTED), 1);
    playbacktest::Log log;
    // Refused with one warning, since no pack folder of this name is installed.
    QVERIFY(!n->changeSoundPack(QStringLiteral("gone")));
    QCOMPARE(log.count(QStringLiteral("Invalid sound pack, aborting change"), 2, QStringLiteral("ClientUI")), 1);
}

// The packs laid out beside the program: each can be chosen (the setup
// wizard offers "default" and "default_male" as its two voices) and every
// sound it plays is a file the pack reaches.
void TstNotifications::shippedPacks() {
    // Filled in by hand and not through make(), because the sounds to check lie beside the program
    // and not in the temporary folder.
    Notifications::Options o;
    o.soundFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/sound/");
    o.clock = [this] { return timeOfDay(m_now); };
    o.makeSpeech = [](unsigned int*) -> TextToSpeech* { return nullptr; };
    Notifications n(o);
    const QStringList packs = n.getSoundPacks();
    QStringList names;
    for (const QString& pack : {QStringLiteral("default"), QStringLiteral("default_male"), QStringLiteral("speech")}) {
        QVERIFY2(packs.contains(pack), qPrintable(pack));
        QVERIFY2(n.changeSoundPack(pack), qPrintable(pack));
        QCOMPARE(n.currentSoundPack(), pack);
        // These packs must be marked read-only, so that saving in the program leaves their files
        // as delivered.
        QVERIFY(n.isSoundPackReadOnly(pack));
        names << n.getSoundPackName(pack);
        int played = 0;
        for (const notify::EventName& event : notify::events()) {
            const QString script = n.getSoundScript(pack, event.id);
            // Empty scripts and say scripts have no file to look for.
            if (!script.startsWith(QLatin1String("play("))) continue;
            ++played;
            // The name goes through the same confinement as when playing, so a file that exists in
            // a place the pack may not reach fails as well.
            const QString path = n.confinedSoundPath(pack, n.getWaveFile(pack, event.id));
            QVERIFY2(!path.isEmpty() && QFileInfo(path).isFile(), qPrintable(pack + QLatin1Char(' ') + script));
        }
        QVERIFY(played > 0);  // "speech" too: its test sounds come from "default"
    }
    // Three names a person can tell apart in the pack lists.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 3);
    QVERIFY(!names.contains(QString()));
}

// ------------------------------------------------------------------ outside input

void TstNotifications::confinement_data() {
    // The arguments are seen from the pack's own folder, so for pack "a" the text "../b/tone.wav"
    // means the folder b beside it.
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("own file") << "a" << "tone.wav" << true;
    QTest::newRow("sub folder") << "a" << "sub/tone.wav" << true;
    // Leaving the pack's folder is allowed as long as the path ends inside another pack; the
    // borrowed test sounds need this.
    QTest::newRow("borrowed") << "a" << "../b/tone.wav" << true;
    QTest::newRow("passwd") << "a" << "../../../etc/passwd" << false;
    QTest::newRow("absolute") << "a" << "/etc/passwd" << false;
    QTest::newRow("past sound/") << "a" << "../../outside.wav" << false;
    QTest::newRow("the sound folder itself") << "a" << ".." << false;
    // The file exists, but it lies directly in the sound folder and belongs to no pack.
    QTest::newRow("loose file in sound/") << "a" << "../loose.wav" << false;
    // The link's name is inside the pack while its target is not, so the decision must rest on
    // where the path really leads.
    QTest::newRow("symlink out") << "a" << "link.wav" << false;
    // Opening a fifo without a writer can block, so the name has to be refused before anything
    // tries to read it.
    QTest::newRow("fifo") << "a" << "fifo.wav" << false;
    // /dev/zero has no end, so reading it as a wave file would not finish.
    QTest::newRow("dev zero link") << "a" << "zero.wav" << false;
    // The path lies within the pack, but a folder is not a file that can be played.
    QTest::newRow("folder") << "a" << "sub" << false;
    // System calls end a path at the NUL, so they would see the existing tone.wav although the
    // text says something else.
    QTest::newRow("nul") << "a" << QStringLiteral("tone.wav") + QChar(0) + QStringLiteral("x") << false;
    QTest::newRow("missing") << "a" << "none.wav" << false;
    // Simply joined, an empty pack name and this argument would lead to the existing a/tone.wav.
    // The pack name itself must therefore be refused, and the same goes for the "." row.
    QTest::newRow("empty pack") << "" << "a/tone.wav" << false;
    QTest::newRow("dot dot pack") << ".." << "a/tone.wav" << false;
    // A pack is a single folder directly below the sound folder, so a name with a slash is not
    // one.
    QTest::newRow("nested pack") << "a/b" << "tone.wav" << false;
    QTest::newRow("dot pack") << "." << "a/tone.wav" << false;
}

void TstNotifications::confinement() {
    QFETCH(QString, pack);
    QFETCH(QString, argument);
    QFETCH(bool, allowed);
    // The same valid tone is used for all the files, so a refusal cannot come from bad contents.
    const QByteArray tone = toneWav(50);
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("a/tone.wav")), tone));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("a/sub/tone.wav")), tone));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("b/tone.wav")), tone));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("loose.wav")), tone));
    // A second temporary folder gives the symbolic link a real, readable target outside the sound
    // folder.
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath(QStringLiteral("outside.wav")), tone));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("outside.wav")), m_sound->filePath(QStringLiteral("a/link.wav"))));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_sound->filePath(QStringLiteral("a/zero.wav"))));
    QCOMPARE(::mkfifo(QFile::encodeName(m_sound->filePath(QStringLiteral("a/fifo.wav"))).constData(), 0600), 0);
    auto n = make();
    // Only emptiness is compared: confinedSoundPath() refuses by returning an empty string.
    QCOMPARE(!n->confinedSoundPath(pack, argument).isEmpty(), allowed);
}

void TstNotifications::hostileSettingsFiles_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("kind");  // "file", "fifo", "devzero", "huge"
    QTest::newRow("passwd") << QByteArray("[soundfiles]\nCONNECTION_CONNECTED=play(\"../../../etc/passwd\")\n") << "file";
    // @OUTSIDE@ is filled in by the test, because the temporary folders do not exist yet when the
    // rows are made.
    QTest::newRow("absolute outside tone")
        << QByteArray("[soundfiles]\nCONNECTION_CONNECTED=play(\"@OUTSIDE@\")\n") << "file";
    // @OUTNAME@ is filled in by the test too, with the name of a real tone just above the sound
    // folder.
    QTest::newRow("up past sound/")
        << QByteArray("[soundfiles]\nCONNECTION_CONNECTED=play(\"../../@OUTNAME@\")\n") << "file";
    QTest::newRow("invalid utf-8") << QByteArray("[soundfiles]\nCONNECTION_CONNECTED=play(\"\xff\xfe.wav\")\n") << "file";
    QTest::newRow("unbalanced quotes") << QByteArray("[soundfiles]\nCONNECTION_CONNECTED=play(\"\"\"a.wav\n") << "file";
    QTest::newRow("fifo settings") << QByteArray() << "fifo";
    QTest::newRow("dev zero settings") << QByteArray() << "devzero";
    QTest::newRow("100 MiB settings") << QByteArray() << "huge";
    // 100000 keys of about 21 bytes each, some 2 MB, with the line that matters at the very end. A
    // reader has to get through all of them before it sees the event.
    QByteArray many("[soundfiles]\n");
    for (int i = 0; i < 100000; ++i) many += "K" + QByteArray::number(i) + "=play(\"x.wav\")\n";
    many += "CONNECTION_CONNECTED=play(\"../../../etc/passwd\")\n";
    QTest::newRow("100000 keys") << many << "file";
}

void TstNotifications::hostileSettingsFiles() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, kind);
    QTemporaryDir outside;
    const QString outsideTone = outside.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeFile(outsideTone, toneWav(300)));
    // A tone beside the sound folder, reached by "../../<name>".
    const QString besideName = QStringLiteral("beside-%1.wav").arg(QFileInfo(m_sound->path()).fileName());
    const QString beside = QFileInfo(m_sound->path()).absolutePath() + QLatin1Char('/') + besideName;
    QVERIFY(writeFile(beside, toneWav(300)));
    const QString settings = m_sound->filePath(QStringLiteral("evil/settings.ini"));
    QVERIFY(QDir(m_sound->path()).mkpath(QStringLiteral("evil")));
    if (kind == QLatin1String("file")) {
        // Replaced byte for byte in the local file name encoding, so the ini names exactly the
        // tone created above.
        ini.replace("@OUTSIDE@", QFile::encodeName(outsideTone));
        ini.replace("@OUTNAME@", QFile::encodeName(besideName));
        QVERIFY(writeFile(settings, "[info]\nname=Evil\n" + ini));
    } else if (kind == QLatin1String("fifo")) {
        // The settings file itself is the fifo here. Building the service must not wait for a
        // writer.
        QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    } else if (kind == QLatin1String("devzero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), settings));
    } else {
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("[soundfiles]\nCONNECTION_CONNECTED=play(\"../../../etc/passwd\")\n") > 0);
        // Grows the file to 100 * 1,048,576 bytes. The part after the short text reads as zeros,
        // so no large buffer is needed to make it.
        QVERIFY(f.resize(100ll << 20));
    }
    // The packs are read while the service is built, so a file that blocked or had no end would
    // already hold the test up here.
    auto n = make();
    // Starts as true, so the check for false below cannot pass without an answer from the service.
    bool result = true;
    const bool sounded = playsSound(
        [&](uint64 h) { return n->playNotification(h, QStringLiteral("evil"), notify::CONNECTION_CONNECTED); }, &result);
    // This file lies beside the temporary folder and is not deleted with it. It is removed before
    // the checks, because a failing QVERIFY leaves the function.
    QFile::remove(beside);
    QVERIFY(!sounded);
    // A file the service reads names a path it refuses: false. One it does
    // not read (too large, no regular file) leaves the event silent.
    if (kind == QLatin1String("file") && ini.size() < Notifications::kMaxSettingsFileBytes && !ini.contains("\"\"\""))
        QVERIFY(!result);
}

// ------------------------------------------------------------------ the announcement

void TstNotifications::playRules_data() {
    // "result" is the answer and "sound" is what can be heard. Silence that the user asked for
    // answers true; false is for a script that cannot be carried out.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("sound");
    QTest::newRow("plays") << "play(\"tone.wav\")" << true << false << false << true << true;
    QTest::newRow("disabled") << "play(\"tone.wav\")" << false << false << false << true << false;
    QTest::newRow("muted") << "play(\"tone.wav\")" << true << true << false << true << false;
    // This row and the next show that force overrides both the event's own switch and the general
    // mute.
    QTest::newRow("force disabled") << "play(\"tone.wav\")" << false << false << true << true << true;
    QTest::newRow("force muted") << "play(\"tone.wav\")" << true << true << true << true << true;
    // Force cannot make up a script: there is nothing to play, yet this is no error and answers
    // true.
    QTest::newRow("force empty script") << "" << true << false << true << true << false;
    QTest::newRow("empty argument") << "play(\"\")" << true << false << false << false << false;
    QTest::newRow("no closer") << "play(\"tone.wav" << true << false << false << false << false;
    QTest::newRow("other command") << "beep(\"tone.wav\")" << true << false << false << false << false;
}

void TstNotifications::playRules() {
    QFETCH(QString, script);
    QFETCH(bool, enabled);
    QFETCH(bool, muted);
    QFETCH(bool, force);
    QFETCH(bool, result);
    QFETCH(bool, sound);
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n"));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("default/tone.wav")), toneWav(300)));
    auto n = make();
    // Set in memory and not through the ini file, because reading a file restores quotes and would
    // change the broken scripts this test needs.
    n->setSoundScript(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER, script);
    n->setEnabled(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER, enabled);
    n->m_muted = muted;
    playbacktest::Log log;
    // Starts as the opposite of the expected answer, so the comparison fails if the play callback
    // never ran.
    bool r = !result;
    QCOMPARE(playsSound(
                 [&](uint64 h) {
                     return n->playNotification(h, QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER, 0, {}, 0,
                                                {}, Notifications::kNoContact, force);
                 },
                 &r),
             sound);
    QCOMPARE(r, result);
    // Each kind of broken script has its own message. An empty argument and a missing end are
    // logged at level 2, an unknown command at level 4.
    if (script == QLatin1String("play(\"\")"))
        QCOMPARE(log.count(QStringLiteral("Missing sound script args for: play(\"\")"), 2, QStringLiteral("ClientUI")), 1);
    if (script == QLatin1String("play(\"tone.wav"))
        QCOMPARE(log.count(QStringLiteral("Invalid sound script syntax: "), 2, QStringLiteral("ClientUI")), 1);
    if (script.startsWith(QLatin1String("beep")))
        QCOMPARE(log.count(QStringLiteral("Invalid sounds script command"), 4, QStringLiteral("ClientUI")), 1);
}

void TstNotifications::floodRule() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n"));
    writePack(QStringLiteral("other"), QStringLiteral("[info]\nname=Other\n"));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("default/tone.wav")), toneWav(150)));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("other/tone.wav")), toneWav(150)));
    auto n = make();
    // Two packs and two events with the same sound, to show that the window belongs to the pair of
    // pack and event.
    for (const QString& pack : {QStringLiteral("default"), QStringLiteral("other")}) {
        n->setSoundScript(pack, notify::CLIENT_RENAMED_BY_OTHER, QStringLiteral("play(\"tone.wav\")"));
        n->setSoundScript(pack, notify::CLIENT_RENAMED_BY_YOU, QStringLiteral("play(\"tone.wav\")"));
    }
    n->setSoundScript(QStringLiteral("default"), notify::CHANNEL_MOVED_BY_YOU, QStringLiteral("play(\"none.wav\")"));
    // Each call makes a connection and an output file of its own, so what is held back is decided
    // in the service, which is shared.
    const auto play = [&](const QString& pack, NotificationId id) {
        return playsSound([&](uint64 h) { return n->playNotification(h, pack, id); });
    };
    QVERIFY(play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER));
    // m_now is on a whole second here, so adding 999 ms stays within that same second.
    m_now += 999;  // within the second: held back
    QVERIFY(!play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER));
    // Another pack with the same event is not held back, and neither is another event of the same
    // pack on the next line.
    QVERIFY(play(QStringLiteral("other"), notify::CLIENT_RENAMED_BY_OTHER));
    QVERIFY(play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_YOU));
    m_now += 1;  // a full second after the first
    QVERIFY(play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER));
    // A failed announcement does not start the window.
    bool r = true;
    playsSound([&](uint64 h) { return n->playNotification(h, QStringLiteral("default"), notify::CHANNEL_MOVED_BY_YOU); },
               &r);
    QVERIFY(!r);
    // The clock has not moved since the failure, so this would be held back if the failed attempt
    // had counted.
    n->setSoundScript(QStringLiteral("default"), notify::CHANNEL_MOVED_BY_YOU, QStringLiteral("play(\"tone.wav\")"));
    QVERIFY(play(QStringLiteral("default"), notify::CHANNEL_MOVED_BY_YOU));
    // Whole seconds of the time of day: .9 and the next second's .1 are a
    // second apart, so the second one plays.
    m_now += 10000 - m_now % 1000 + 900;
    // The clock now stands at .900 of a second at least ten seconds later, so earlier plays do not
    // matter.
    QVERIFY(play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_YOU));
    // .900 plus 200 ms is .100 of the next second. Just 200 ms have passed, but the whole seconds
    // differ by one.
    m_now += 200;
    QVERIFY(play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_YOU));
    m_now += 800;  // still that second
    QVERIFY(!play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_YOU));
    // Across midnight the time of day goes back: not held back.
    const qint64 day = 24 * 3600 * 1000;
    // Goes to 200 ms before the next midnight, 23:59:59.800. The last play of this event was more
    // than ten seconds earlier.
    m_now = (m_now / day + 1) * day - 200;
    QVERIFY(play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER));
    // 300 ms later the clock shows 00:00:00.100, so the difference from the last play is negative
    // and must not be taken for "less than a second".
    m_now += 300;
    QVERIFY(play(QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER));
}

void TstNotifications::fileNotFoundAndNoDevice() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n[soundfiles]\n"
                                                        "CONNECTION_CONNECTED=play(\"none.wav\")\n"
                                                        "CONNECTION_DISCONNECTED=play(\"tone.wav\")\n"));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("default/tone.wav")), toneWav(100)));
    auto n = make();
    playbacktest::Log log;
    bool r = true;
    QVERIFY(!playsSound(
        [&](uint64 h) { return n->playNotification(h, QStringLiteral("default"), notify::CONNECTION_CONNECTED); }, &r));
    QVERIFY(!r);
    // A missing file is logged at level 4, while an unknown id below gives a warning at level 2.
    QCOMPARE(log.count(QStringLiteral("Failed to play wave file, file not found: "), 4, QStringLiteral("ClientUI")), 1);
    // A connection without a playback device: false, no line.
    uint64 bare = 0;
    // Makes a connection without opening playback on it, unlike playsSound(), which does open it.
    QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &bare), 0u);
    // Drops the line about the missing file, so that the count of zero below covers just the next
    // call.
    log.lines.clear();
    QVERIFY(!n->playNotification(bare, QStringLiteral("default"), notify::CONNECTION_DISCONNECTED));
    QCOMPARE(log.lines.size(), 0);
    vmxclient_destroyServerConnectionHandler(bare);
    // An unknown pack or id: false with the warning.
    QVERIFY(!n->playNotification(1, QString(), notify::CONNECTION_CONNECTED));
    QVERIFY(!n->playNotification(1, QStringLiteral("default"), 0x2100));
    QCOMPARE(log.count(QStringLiteral("Did not find notification for ID 8448"), 2, QStringLiteral("ClientUI")), 1);
}

void TstNotifications::speakersMuted_data() {
    // 0 lets all sounds through while the speakers are muted and 1 just the important ones. 2 lets
    // none through, apart from the exempt event in the last row.
    QTest::addColumn<int>("which");
    QTest::addColumn<uint>("id");
    QTest::addColumn<bool>("sound");
    QTest::newRow("all, unimportant") << 0 << uint(notify::CLIENT_RENAMED_BY_OTHER) << true;
    QTest::newRow("important only, unimportant") << 1 << uint(notify::CLIENT_RENAMED_BY_OTHER) << false;
    QTest::newRow("important only, important") << 1 << uint(notify::YOU_WERE_BANNED) << true;
    QTest::newRow("none, important") << 2 << uint(notify::YOU_WERE_BANNED) << false;
    // A value outside the known three is treated like 2 and keeps even important events silent.
    QTest::newRow("other value, important") << 7 << uint(notify::YOU_WERE_BANNED) << false;
    // This event announces the muting itself, so it has to be heard when the speakers already
    // count as muted.
    QTest::newRow("none, playback muted is exempt") << 2 << uint(notify::SOUND_PLAYBACK_MUTED) << true;
}

void TstNotifications::speakersMuted() {
    QFETCH(int, which);
    QFETCH(uint, id);
    QFETCH(bool, sound);
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n"));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("default/tone.wav")), toneWav(300)));
    auto n = make();
    // Each event gets the same tone, so a difference in sound can only come from the rule.
    n->setSoundScript(QStringLiteral("default"), id, QStringLiteral("play(\"tone.wav\")"));
    n->m_notifyWhichSounds = which;
    bool r = false;
    const bool sounded = playsSound(
        [&](uint64 h) {
            // The own speakers muted on this connection.
            if (vmxclient_setClientSelfVariableAsInt(h, 6, 1) != 0) return false;
            // The flag is read back, so no row can pass with the speakers still on. If setting or
            // reading fails, the lambda returns false and the check of the answer below reports
            // it.
            int muted = 0;
            if (vmxclient_getClientSelfVariableAsInt(h, 6, &muted) != 0 || muted != 1) return false;
            return n->playNotification(h, QStringLiteral("default"), id);
        },
        &r);
    QVERIFY2(r, "a dropped announcement still answers true");
    QCOMPARE(sounded, sound);
}

void TstNotifications::clientTypePlaceholder() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n[soundfiles]\n"
                                                        "CLIENT_RENAMED_BY_OTHER=play(\"${clientType}.wav\")\n"));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("default/friend.wav")), toneWav(200)));
    QVERIFY(writeFile(m_sound->filePath(QStringLiteral("default/neutral.wav")), toneWav(200)));
    auto n = make();
    playbacktest::Log log;
    // Plays the same event for a contact of the given status. It returns true only if the service
    // agreed and sound was recorded.
    const auto play = [&](int status) {
        bool r = false;
        const bool s = playsSound(
            [&](uint64 h) {
                return n->playNotification(h, QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER, 0, {}, 5,
                                           QStringLiteral("Ann"), status);
            },
            &r);
        // Two seconds go by after each call, because all calls use the same pack and event and
        // would otherwise be held back.
        m_now += 2000;
        return s && r;
    };
    QVERIFY(play(Notifications::Friend));
    // Somebody who is no contact gets the same word as a neutral one: the pack has just friend.wav
    // and neutral.wav, and both calls must sound.
    QVERIFY(play(Notifications::kNoContact));
    QVERIFY(play(Notifications::Neutral));
    // No blocked_user.wav in the pack.
    QVERIFY(!play(Notifications::Blocked));
    // The full path in the message shows what the placeholder became for a blocked contact:
    // "blocked_user".
    QCOMPARE(log.count(QStringLiteral("Failed to play wave file, file not found: ") + m_sound->path() +
                           QStringLiteral("/default/blocked_user.wav"),
                       4, QStringLiteral("ClientUI")),
             1);
}

void TstNotifications::sayWithoutEngine() {
    writePack(QStringLiteral("default"), QStringLiteral("[info]\nname=Default\n[soundfiles]\n"
                                                        "CLIENT_RENAMED_BY_OTHER=say(\"${clientname}\")\n"));
    // Created before the service, unlike in the other tests, because the message comes while the
    // service is being built.
    playbacktest::Log log;
    auto n = make();
    QVERIFY(!n->m_textToSpeech);
    QCOMPARE(log.count(QStringLiteral("Failed to init text to speech engine"), 4, QStringLiteral("ClientUI")), 1);
    // The event exists and is enabled, but its script is a say command and there is no engine to
    // speak it, so the answer is false.
    QVERIFY(!n->playNotification(1, QStringLiteral("default"), notify::CLIENT_RENAMED_BY_OTHER));
}

void TstNotifications::textLocationModes() {
    // The location is a set of bits, listed from the lowest up: 1 gives mode 3, 2 gives mode 2 and
    // 4 gives mode 1. So 7 becomes 3, 2, 1. The extra parentheses keep the commas in the braces
    // from splitting the macro's arguments.
    QCOMPARE(Notifications::textLocationModes(7), (QList<int>{3, 2, 1}));
    QCOMPARE(Notifications::textLocationModes(0), QList<int>());
    QCOMPARE(Notifications::textLocationModes(4), QList<int>{1});
    // 3 is 1 + 2, so it gives the modes 3 and 2 and leaves out mode 1, which needs the bit 4.
    QCOMPARE(Notifications::textLocationModes(3), (QList<int>{3, 2}));
}

QTEST_MAIN(TstNotifications)
#include "tst_notifications.moc"
