// Plug-in hotkey recordings through the wrapper with a real test plug-in
// loaded by the real host, on a real settings file: what is stored in the
// default hotkey profile, what the plug-in is told, the refresh hook, and
// the wrapper's own end. Also the empty profile a new hotkey profile gets.

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/pluginhotkeys.h"
#include "hotkeys/pluginhotkeyrecorder.h"
#include "hotkeys/pluginhotkeywrapper.h"
#include "hotkeysetupfixture.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/recorderlabel.h"
#include "shell/seams/pluginhotkeyhooks.h"
#include "pluginsupport.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// The build passes the path in as a macro that must expand to a string literal. The host loads
// this file and the journal helpers are keyed by the same path, so both must keep using this one
// constant.
const QString kPluginFile = QStringLiteral(VMX_HOTKEY_TEST_PLUGIN);

QString journal() { return hktest::pluginJournal(kPluginFile); }

void clearJournal() { hktest::clearPluginJournal(kPluginFile); }

// The pairs hold bare Event and Action pointers, so the caller supplies the set and keeps it alive
// while it reads them. The set is emptied before loading, so pairs from an earlier call on the
// same set must not be used after the next one.
QList<HotkeySet::Pair> storedPairs(HotkeySet& set, const QString& profile) {
    set.clear();
    set.loadProfile(profile);
    return set.allPairs();
}

}  // namespace

// The tests share one plug-in host and one settings database, both set up in initTestCase. init
// and cleanup bring settings, journal, refresh list and open recorders back to a known state, so
// the tests do not depend on their order.
class PluginHotkeyWrapperTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recordReplaceClear();
    void keywordAsUtf8();
    void unregisteredPluginStoresNothing();
    void cancelledRecorderFreesWrapper();
    void emptyProfileForNewName();
    void hostRequestThroughWindowHooks();
    void hostRequestCancelled();
    void hostRequestRefused();

private:
    // Hidden recorders are skipped, so one that is closed but still awaits its deferred deletion
    // does not count. Returns null when none is on screen, which the refusal tests rely on.
    RecorderLabel* openRecorder() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<RecorderLabel*>(w); r && r->isVisible()) return r;
        return nullptr;
    }

    // Runs one recording through a fresh wrapper; true when it deleted
    // itself afterwards.
    bool record(const QString& registeredId, const QString& keyword, const QStringList& keys,
                const QStringList& names) {
        // The QPointer turns null once the wrapper is deleted, which is how the self-deletion is
        // observed without touching a dead object.
        QPointer<PluginHotkeyWrapper> wrapper = new PluginHotkeyWrapper(registeredId, keyword, true);
        // Takes the place of the recorder's doneRecording signal: identifiers, names, display text
        // and device path. Names {"CTRL", "F5"} give the text "CTRL + F5"; the path is empty, as
        // for a keyboard.
        wrapper->onHotkeyDoneRecording(keys, names, names.join(" + "), QString());
        // No event loop runs here, so a deleteLater() takes effect only when the deferred
        // deletions are delivered by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return wrapper.isNull();
    }

    QTemporaryDir m_config;
    PluginSupport* m_host = nullptr;
    // The id the host gave the plug-in at load time. The wrapper is created with this one, while
    // the stored action carries the plug-in id "hotkeytest"; the two must not be swapped.
    QString m_registeredId;
    // Profile names reported by the refresh handlers, in order and with repeats, so its length
    // also tells how often a refresh was asked for.
    QStringList m_refreshed;
    QWidget m_window;
};

void PluginHotkeyWrapperTest::initTestCase() {
    QVERIFY(m_config.isValid());
    // Set before the first SettingsDatabase::instance() call in this program, so that the database
    // is opened in the temporary directory. The value ends in a slash.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    QVERIFY2(QFile::exists(kPluginFile), qPrintable(kPluginFile));
    m_host = new PluginSupport;
    {
        // The inner block releases the write lock before loadPlugin runs, so the plug-in is not
        // loaded with the lock held.
        QWriteLocker locker(&g_pluginLock);
        g_pluginSupport = m_host;
    }
    m_host->loadPlugin(QFileInfo(kPluginFile).fileName(), kPluginFile, Activate);
    QCOMPARE(m_host->plugins().size(), 1);
    PluginInfo* plugin = m_host->plugins().first();
    QVERIFY(plugin->m_activated);
    m_registeredId = plugin->m_registeredID;
    QVERIFY(!m_registeredId.isEmpty());
    QCOMPARE(plugin->pluginID(), QString("hotkeytest"));
    // This handler and the locator below are kept outside the test object but capture it, so
    // cleanupTestCase has to replace both with empty ones.
    PluginHotkeyWrapper::setProfileStoredHandler([this](const QString& profile) { m_refreshed << profile; });
    hotkeyenv::setMainWindowLocator([this] { return &m_window; });
}

// Callbacks that capture this object go first, then the plug-ins, and the settings database last,
// so nothing still registered can reach a store that is gone.
void PluginHotkeyWrapperTest::cleanupTestCase() {
    pluginhotkeyhooks::setOpenRecorder({});
    pluginhotkeyhooks::setBoundHotkeys({});
    hotkeyenv::setMainWindowLocator({});
    PluginHotkeyWrapper::setProfileStoredHandler({});
    PluginSupport::unloadAllPlugins();
    SettingsDatabase::destroy();
}

void PluginHotkeyWrapperTest::init() {
    SettingsDatabase* db = SettingsDatabase::instance();
    // Removes the profiles of earlier tests as well, which lets a test take a missing
    // "Hotkeys/Main" as proof that nothing was stored.
    for (const QString& key : db->getKeys("Hotkeys")) db->remove("Hotkeys", key);
    db->setValue("Hotkeys", "DefaultHotkeysProfile", "Main");
    // The setting the plug-in lookups once read names another profile.
    db->setValue("Application", "HotkeyProfile", "Other");
    clearJournal();
    m_refreshed.clear();
}

// Also closes a recorder that a test leaves open, on purpose or because a check returned early;
// otherwise openRecorder would find it in the next test.
void PluginHotkeyWrapperTest::cleanup() {
    if (RecorderLabel* r = openRecorder()) r->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PluginHotkeyWrapperTest::recordReplaceClear() {
    // Declared for the whole test because event and action below point to objects loaded through
    // it.
    HotkeySet set;
    QVERIFY(record(m_registeredId, "talk", {"Keyboard162", "Keyboard116"}, {"CTRL", "F5"}));
    QList<HotkeySet::Pair> pairs = storedPairs(set, "Main");
    QCOMPARE(pairs.size(), 1);
    const Event* event = pairs.first().first;
    const Action* action = pairs.first().second;
    QCOMPARE(event->getType(), 1);
    QCOMPARE(event->getValue("Mode").toString(), QString("Down"));
    QCOMPARE(event->getValue("KeyIdentifier2").toString(), QString("Keyboard116"));
    QCOMPARE(event->getValue("Key1").toString(), QString("CTRL"));
    QCOMPARE(action->getType(), 496);
    QCOMPARE(action->getValue("Mode").toString(), QString("Hotkey"));
    QCOMPARE(action->getValue("Description").toString(), QString("Plugin Hotkey"));
    // The file-name id, not the registered one, and the plug-in's text.
    QCOMPARE(action->getValue("Plugin").toString(), QString("hotkeytest"));
    QCOMPARE(action->getValue("PluginDescription").toString(), QString("Talk loudly"));
    QCOMPARE(action->getValue("PluginCommand").toString(), QString("talk"));
    // An empty device path must leave the key out altogether. isValid() tells a missing value from
    // a stored empty one, which toString() would not.
    QVERIFY(!action->getValue("DeviceUID").isValid());
    QCOMPARE(journal(), QString("recorded:talk=CTRL + F5\n"));
    QCOMPARE(m_refreshed, QStringList{"Main"});
    // The lookups find it in the same profile.
    QCOMPARE(PluginHotkeys::getPluginHotkeyTexts("hotkeytest", {"x", "talk"}), (QStringList{"", "CTRL + F5"}));
    // Copied into a string because the next storedPairs call clears the set that event came from.
    const QString id = event->getValue("EventIdentifier").toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(PluginHotkeys::findPluginHotkeyEventId("hotkeytest", "talk"), id);

    // Recording again replaces the keys and keeps the identifier.
    clearJournal();
    QVERIFY(record(m_registeredId, "talk", {"Keyboard65"}, {"A"}));
    pairs = storedPairs(set, "Main");
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs.first().first->getValue("EventIdentifier").toString(), id);
    QCOMPARE(pairs.first().first->getKeyList(), QStringList{"A"});
    QCOMPARE(journal(), QString("recorded:talk=A\n"));

    // A brief Escape clears: the entry goes, the plug-in hears an empty text.
    clearJournal();
    QVERIFY(record(m_registeredId, "talk", {"Keyboard27"}, {"ESC"}));
    QVERIFY(storedPairs(set, "Main").isEmpty());
    QCOMPARE(journal(), QString("recorded:talk=\n"));
    // Unlike the journal, the refresh list was not cleared between the steps, so it holds one
    // entry each for recording, replacing and clearing.
    QCOMPARE(m_refreshed, (QStringList{"Main", "Main", "Main"}));
}

void PluginHotkeyWrapperTest::keywordAsUtf8() {
    // The bytes c3 a4 are one character in UTF-8, so the keyword has four characters but five
    // bytes. A conversion through another encoding would change the stored command or the journal
    // line.
    const QString word = QString::fromUtf8("k\xc3\xa4se");
    QVERIFY(record(m_registeredId, word, {"Keyboard66"}, {"B"}));
    HotkeySet set;
    const QList<HotkeySet::Pair> pairs = storedPairs(set, "Main");
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs.first().second->getValue("PluginCommand").toString(), word);
    // The plug-in has no text for this keyword; the hotkey is stored all the same, with an empty
    // description.
    QCOMPARE(pairs.first().second->getValue("PluginDescription").toString(), QString());
    QCOMPARE(journal(), QString::fromUtf8("recorded:k\xc3\xa4se=B\n"));
}

void PluginHotkeyWrapperTest::unregisteredPluginStoresNothing() {
    // The wrapper must still free itself when it has nothing to store, hence the check on record's
    // result.
    QVERIFY(record("{not-registered}", "talk", {"Keyboard65"}, {"A"}));
    QVERIFY(!SettingsDatabase::instance()->exists("Hotkeys", "Hotkeys/Main"));
    QCOMPARE(journal(), QString());
    QVERIFY(m_refreshed.isEmpty());
}

void PluginHotkeyWrapperTest::cancelledRecorderFreesWrapper() {
    auto* recorder = new QObject;
    QPointer<PluginHotkeyWrapper> wrapper = new PluginHotkeyWrapper(m_registeredId, "talk", true);
    wrapper->followRecorder(recorder);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Following a recorder must not by itself schedule the deletion. The first flush would have
    // carried it out, so the wrapper being alive here shows that it waits for the recorder's end.
    QVERIFY(!wrapper.isNull());
    delete recorder;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(wrapper.isNull());
    QCOMPARE(journal(), QString());
}

void PluginHotkeyWrapperTest::emptyProfileForNewName() {
    SettingsDatabase* db = SettingsDatabase::instance();
    QVERIFY(HotkeyProfileNames::createEmptyProfile("Fresh"));
    QVERIFY(db->exists("Hotkeys", "Hotkeys/Fresh"));
    // The fallback "unset" would come back for a missing key, so an empty result proves that an
    // empty text was really stored.
    QCOMPARE(db->getValue("Hotkeys", "Hotkeys/Fresh", "unset").toString(), QString());
    HotkeySet set;
    QVERIFY(storedPairs(set, "Fresh").isEmpty());
    // A stored profile keeps its text.
    const QString text = "Event_Type=1\nEvent_KeyIdentifier1=Keyboard65\nAction_Type=48\nAction_Mode=Toggle";
    db->setValue("Hotkeys", "Hotkeys/Kept", text);
    // False means the name was taken; the comparison below shows that the refusal also left the
    // stored text alone.
    QVERIFY(!HotkeyProfileNames::createEmptyProfile("Kept"));
    QCOMPARE(db->getValue("Hotkeys", "Hotkeys/Kept").toString(), text);
}

void PluginHotkeyWrapperTest::hostRequestThroughWindowHooks() {
    PluginHotkeyRecorder::install([this](const QString& profile) { m_refreshed << profile; });
    QStringList told;
    QVERIFY(pluginhotkeyhooks::openRecorder("hotkeytest", "talk", nullptr,
                                            [&told](const QString& key) { told << key; }));
    RecorderLabel* recorder = openRecorder();
    QVERIFY(recorder);
    // The signal is emitted by hand, so no key bindings manager is needed. The display text says
    // "Ctrl + F5" while the callback is expected to get "CTRL + F5", so the text passed on comes
    // from the names.
    emit recorder->doneRecording({"Keyboard162", "Keyboard116"}, {"CTRL", "F5"}, "Ctrl + F5", QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The host's own callback tells the plug-in, once.
    QCOMPARE(told, QStringList{"CTRL + F5"});
    QCOMPARE(journal(), QString());
    QCOMPARE(m_refreshed, QStringList{"Main"});
    HotkeySet set;
    QCOMPARE(storedPairs(set, "Main").size(), 1);
    QCOMPARE(pluginhotkeyhooks::boundHotkeys("hotkeytest", {"talk", "other"}), (QStringList{"CTRL + F5", ""}));

    // Recording again leaves the keyword's own hotkey out of the overlap check.
    recorder->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(pluginhotkeyhooks::openRecorder("hotkeytest", "talk", nullptr, [](const QString&) {}));
    // Only the opening is checked here; cleanup closes this second recorder.
    QVERIFY(openRecorder());
}

void PluginHotkeyWrapperTest::hostRequestCancelled() {
    PluginHotkeyRecorder::install({});
    QStringList told;
    QVERIFY(pluginhotkeyhooks::openRecorder("hotkeytest", "talk", nullptr,
                                            [&told](const QString& key) { told << key; }));
    RecorderLabel* recorder = openRecorder();
    QVERIFY(recorder);
    // The wrapper goes with the recorder; one left behind is a leak at exit.
    QSignalSpy gone(recorder, &QObject::destroyed);
    recorder->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(gone.size(), 1);
    QVERIFY(told.isEmpty());
    QVERIFY(!SettingsDatabase::instance()->exists("Hotkeys", "Hotkeys/Main"));
}

void PluginHotkeyWrapperTest::hostRequestRefused() {
    PluginHotkeyRecorder::install({});
    // Unknown plug-in: nothing opens.
    QVERIFY(!pluginhotkeyhooks::openRecorder("nosuchplugin", "talk", nullptr, [](const QString&) {}));
    QVERIFY(!openRecorder());
    // A pointer that is none of our widgets is not used as the parent.
    int notAWidget = 0;
    QVERIFY(pluginhotkeyhooks::openRecorder("hotkeytest", "talk", &notAWidget, [](const QString&) {}));
    RecorderLabel* recorder = openRecorder();
    QVERIFY(recorder);
    QVERIFY(!recorder->parentWidget());
    // Without a main window there is no recorder.
    recorder->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    hotkeyenv::setMainWindowLocator([] { return static_cast<QWidget*>(nullptr); });
    QVERIFY(!pluginhotkeyhooks::openRecorder("hotkeytest", "talk", nullptr, [](const QString&) {}));
    // Puts the shared window back, since the locator is global and init does not set it.
    hotkeyenv::setMainWindowLocator([this] { return &m_window; });
}

QTEST_MAIN(PluginHotkeyWrapperTest)
#include "tst_pluginhotkeywrapper.moc"
