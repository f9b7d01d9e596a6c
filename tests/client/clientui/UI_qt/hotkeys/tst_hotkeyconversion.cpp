// Start-up repairs of stored hotkey profiles: unique event identifiers and
// the conversion of the old numbered action kinds, one row per rule, each
// from a stored profile text, and a second run that writes nothing.

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "hotkeys/hotkeyset.h"
#include "foundation/settings/settingsdatabase.h"

// Stored profile texts go into a settings database in a temporary directory, HotkeySet's repair
// and conversion run over them, and the result is read back through loadProfile or as the row's
// timestamp. The test clock is moved between steps, so a rewritten profile shows up as a changed
// stamp and an untouched one keeps its old value. The tests share one database singleton, which is
// why init() empties the two tables before each test function and data row. The configuration
// directory has to be set before the singleton is first asked for.
class HotkeyConversionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs while m_config still exists, so the database singleton is given up before the temporary
    // directory is deleted together with the test object.
    void cleanupTestCase() { SettingsDatabase::destroy(); }
    void init();
    void conversion_data();
    void conversion();
    void allCaptureProfiles();
    void untouchedProfiles();
    void uniqueIdentifiers();

private:
    static void store(const QString& profile, const QString& text) {
        SettingsDatabase::instance()->setValue("Hotkeys", "Hotkeys/" + profile, text);
    }
    // Reads the timestamp column directly with SQL, under the same "Hotkeys/" prefix that store()
    // writes. The result is -1 when the query fails and also when the profile has no row.
    static qint64 stamp(const QString& profile) {
        QSqlQuery q(SettingsDatabase::instance()->database());
        q.prepare("SELECT timestamp FROM Hotkeys WHERE key = ?");
        q.addBindValue("Hotkeys/" + profile);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // The time is captured by value, so the installed function stays valid after this call
    // returns. It remains in force until another clock, or an empty function, is set.
    static void clock(quint32 now) {
        SettingsDatabase::setClockForTesting([now] { return now; });
    }

    QTemporaryDir m_config;
};

void HotkeyConversionTest::initTestCase() {
    // This comes before the first instance() call, so the variable is in place when the database
    // is opened. The slash is added because QTemporaryDir::path() comes without one, and
    // encodeName gives the bytes an environment variable needs.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

void HotkeyConversionTest::init() {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (const QString& key : db->getKeys("Hotkeys")) db->remove("Hotkeys", key);
    for (const QString& key : db->getKeys("Profiles")) db->remove("Profiles", key);
    // uniqueIdentifiers() makes "B" the default profile, so the default is put back here and the
    // tests do not depend on their order.
    db->setValue("Hotkeys", "DefaultHotkeysProfile", "Default");
}

void HotkeyConversionTest::conversion_data() {
    // "kind" is the number stored before the conversion and "type" the one expected after it. Kind
    // 1 with Flag=Away, for example, must come out as type 80.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("params");  // "Name=value" lines of the old action
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("flag");  // empty: gone
    // An expected "" also matches a parameter that no longer exists, because an invalid QVariant
    // converts to an empty string. Rows that leave out the last argument therefore expect the old
    // Flag to be gone.
    auto row = [](const char* name, int kind, const char* params, int type, const char* mode, const char* desc,
                  const char* flag = "") {
        QTest::newRow(name) << kind << QString(params) << type << QString(mode) << QString(desc) << QString(flag);
    };
    row("0", 0, "Mode=X", 9, "X", "", "");
    row("1 away on", 1, "Flag=Away\nMode=Activate", 80, "SetAway", "Set Away");
    row("1 away toggle", 1, "Flag=Away\nMode=Toggle", 80, "Toggle", "Toggle Away Status");
    row("1 commander", 1, "Flag=Channel Commander\nMode=Toggle", 256, "Toggle", "Toggle Channel Commander");
    row("1 mic current tab", 1, "Flag=Microphone (current tab)\nMode=Activate", 48, "Activate",
        "Activate Microphone (current tab)");
    row("1 mic mute off", 1, "Flag=Microphone Mute\nMode=Deactivate", 48, "Unmute", "Unmute Microphone");
    row("1 sound", 1, "Flag=Sound\nMode=Activate", 368, "Mute", "Mute Sounds");
    row("1 speaker", 1, "Flag=Speaker\nMode=Toggle", 64, "Toggle", "Toggle Speaker Mute");
    row("1 ptt", 1, "Flag=Push-To-Talk\nMode=Activate\nProfile=Mine", 320, "Activate", "Activate Push-to-Talk");
    // No rule knows this flag, so the number stays 1 and the flag survives, while the mode is
    // expected to be empty. Such a row still counts as an old kind at the next start.
    row("1 other flag", 1, "Flag=Strange\nMode=Activate", 1, "", "", "Strange");
    row("2 current tab", 2, "Mode=Server(current tab)", 16, "Server (current tab)", "Connect to Server on Current Tab");
    row("2 new tab", 2, "Mode=Server(new tab)", 16, "Server (new tab)", "Connect to Server in a New Tab");
    row("3 channel", 3, "Mode=Channel", 336, "Strict Channel", "Switch to Channel");
    row("3 next channel", 3, "Mode=Next Channel", 336, "Next Channel", "Switch to Next Channel (Global)");
    row("3 server", 3, "Mode=Server", 352, "Strict Server", "Select Server Tab");
    row("3 other", 3, "Mode=Elsewhere", 3, "Elsewhere", "Elsewhere");
    row("4", 4, "Mode=Autoconnect", 512, "Autoconnect", "Disable Autoconnect");
    row("5 reply", 5, "Flag=Reply\nMode=Activate", 384, "ActivateReply", "Activate Reply to a Whisper");
    row("5 list", 5, "Mode=Deactivate", 384, "Deactivate", "Deactivate Whisperlist");
    row("6", 6, "Mode=Start", 448, "Activate", "Start Recording");
    row("7 back", 7, "Flag=Send To Back", 560, "Send2Back", "Send Client to Background");
    row("7 front", 7, "Flag=Bring To Front", 544, "Bring2Front", "Bring Client to Front");
    row("7 capture", 7, "Flag=Capture Profile\nMode=Toggle", 272, "Toggle", "Toggle Capture Profile");
    row("7 playback", 7, "Flag=Playback Profile\nMode=Activate", 288, "Activate", "Activate Playback Profile");
    row("7 hotkey", 7, "Flag=Hotkey Profile\nMode=Deactivate", 304, "Deactivate", "Deactivate Hotkey Profile");
    row("7 files", 7, "Flag=Filebrowser", 464, "Filebrowser", "Open Filebrowser on Channel");
    row("7 volume", 7, "Flag=Master Volume\nMode=Tune Down", 480, "Decrease", "Decrease Master Volume");
    row("7 plugins", 7, "Flag=Plugins\nMode=Toggle", 496, "Toggle", "Toggle Plugin");
    // This row has neither Flag nor Mode: the Plugin parameter selects the rule. The text in
    // Target must move to PluginCommand, which conversion() checks separately for this row.
    row("7 plugin command", 7, "Plugin=Command\nTarget=do it", 496, "Run", "Run Plugin Command");
    row("7 rename", 7, "Flag=VocameshUser\nMode=Rename", 416, "Rename", "Change Nickname");
    // The mode alone selects this rule, so the unrelated flag "Keep" is expected to pass through
    // unchanged.
    row("7 theme", 7, "Flag=Keep\nMode=Reload Theme", 528, "SkinReload", "Reload Skin", "Keep");
    row("7 soundpack", 7, "Flag=Soundpack", 368, "Activate", "Activate Soundpack");
    row("7 talk power", 7, "Mode=Grant Next Talk Power", 432, "GrantNextTalkPower", "Grant Next User Talk Power");
    row("7 nothing", 7, "Flag=Nope", 7, "", "", "Nope");
    row("8 all", 8, "Flag=All Servers", 32, "All Servers", "Disconnect from All Servers", "All Servers");
    // Any flag other than "All Servers" is expected to mean the current server, and kind 8 keeps
    // its flag in both cases.
    row("8 current", 8, "Flag=This", 32, "Current Server", "Disconnect from Current Server", "This");
}

void HotkeyConversionTest::conversion() {
    QFETCH(int, kind);
    QFETCH(QString, params);
    QFETCH(int, type);
    QFETCH(QString, mode);
    QFETCH(QString, description);
    QFETCH(QString, flag);
    QString text = "Event_Type=1\nEvent_KeyIdentifier1=Keyboard65\nEvent_EventIdentifier={fixed}\nAction_Type=" +
                   QString::number(kind);
    // Each parameter line gets the prefix of a stored action: "Flag=Away\nMode=Toggle" becomes the
    // lines "Action_Flag=Away" and "Action_Mode=Toggle".
    for (const QString& line : params.split('\n')) text += "\nAction_" + line;
    text += "\nZZZ=---ENDMARKER---";
    // The profile is stored at 500 and everything after that runs at 1000, so the stamp tells
    // whether a step wrote the profile.
    clock(500);
    store("Default", text);
    clock(1000);
    // The identifier is unique: the first repair leaves the profile alone.
    HotkeySet::repairEventIdentifiers();
    QCOMPARE(stamp("Default"), qint64(500));
    // The result is false although the next check finds the profile rewritten at 1000, so it must
    // not be read as "nothing was converted".
    QCOMPARE(HotkeySet::convertOldHotkeys(), false);
    const qint64 first = stamp("Default");
    QCOMPARE(first, qint64(1000));
    HotkeySet set;
    set.loadProfile("Default");
    QCOMPARE(set.allPairs().size(), 1);
    const Action* a = set.allPairs().first().second;
    QCOMPARE(a->getType(), type);
    QCOMPARE(a->getValue("Type").toString(), QString::number(type));
    QCOMPARE(a->getValue("Mode").toString(), mode);
    QCOMPARE(a->getValue("Description").toString(), description);
    QCOMPARE(a->getValue("Flag").toString(), flag);
    QCOMPARE(set.allPairs().first().first->getValue("EventIdentifier").toString(), QString("{fixed}"));
    if (kind == 7 && type == 496 && mode == "Run") {
        QCOMPARE(a->getValue("PluginCommand").toString(), QString("do it"));
        QVERIFY(!a->getValue("Target").isValid() && !a->getValue("Plugin").isValid());
    }
    // A second start writes nothing once the kind is a group code.
    clock(2000);
    HotkeySet::convertOldHotkeys();
    // Three rows keep an old number (1, 3 and 7) because no rule matched them, and the second run
    // may write those again. For the others the stamp must still be 1000 and not 2000.
    if (type > 8) QCOMPARE(stamp("Default"), first);
    SettingsDatabase::setClockForTesting({});
}

void HotkeyConversionTest::allCaptureProfiles() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue("Profiles", "Capture/Headset", "x");
    db->setValue("Profiles", "Capture/desk", "x");
    db->setValue("Profiles", "DefaultCaptureProfile", "Headset");
    store("Default", "Event_Type=1\nAction_Type=1\nAction_Flag=Push-To-Talk\nAction_Mode=Activate\nAction_Profile=All");
    HotkeySet::convertOldHotkeys();
    HotkeySet set;
    set.loadProfile("Default");
    // "All" is replaced by the names of the existing capture profiles, joined by a backslash and a
    // comma. The DefaultCaptureProfile entry sits in the same table but must not show up as a
    // name.
    QCOMPARE(set.allPairs().first().second->getValue("Profile").toString(), QString("Headset\\,desk"));
    QCOMPARE(HotkeySet::profileList("Headset\\,desk"), QStringList({"Headset", "desk"}));
}

void HotkeyConversionTest::untouchedProfiles() {
    // Group codes stay, apart from "Auto" off on type-0 events, and such a
    // profile is not written.
    store("Default", "Event_Type=0\nEvent_EventIdentifier={a}\nAction_Type=320\nAction_Mode=Activate\n"
                     "Action_Auto=true\nZZZ=---ENDMARKER---");
    clock(3000);
    // The stamp is taken at 3000 and both start-up steps run at 4000, so a write by either of them
    // would change it.
    const qint64 before = stamp("Default");
    clock(4000);
    HotkeySet::convertOldHotkeys();
    HotkeySet::repairEventIdentifiers();
    QCOMPARE(stamp("Default"), before);
    SettingsDatabase::setClockForTesting({});
}

void HotkeyConversionTest::uniqueIdentifiers() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue("Hotkeys", "DefaultHotkeysProfile", "B");
    const QString shared = "Event_Type=1\nEvent_EventIdentifier={same}\nAction_Type=48\nZZZ=---ENDMARKER---";
    store("A", shared);
    // The end marker closes the first hotkey, so the same text twice gives profile B two hotkeys.
    // With the one in A, three hotkeys share an identifier: one may keep it and two need new ones.
    store("B", shared + "\n" + shared);
    HotkeySet::repairEventIdentifiers();
    HotkeySet b;
    b.loadProfile("B");
    HotkeySet a;
    a.loadProfile("A");
    // B is the default and comes first: its first hotkey keeps the id.
    QCOMPARE(b.allPairs().at(0).first->getValue("EventIdentifier").toString(), QString("{same}"));
    const QString second = b.allPairs().at(1).first->getValue("EventIdentifier").toString();
    const QString inA = a.allPairs().at(0).first->getValue("EventIdentifier").toString();
    QVERIFY(second != "{same}" && inA != "{same}" && second != inA);
    // fromString() gives a null QUuid for text it cannot parse, so the new identifier has to be a
    // real UUID. The kept "{same}" is not one, which shows that the repair looks at uniqueness and
    // not at form.
    QVERIFY(!QUuid::fromString(second).isNull());
}

QTEST_GUILESS_MAIN(HotkeyConversionTest)
#include "tst_hotkeyconversion.moc"
