// The settings conversion on old files written by the test: the steps each
// database version runs, the versions file, the hotkey backup, the
// clean-ups of the old settings file, the autostart entry, and every table
// rule of the conversion of the old settings files.
#include <QBitArray>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "foundation/configfile.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "foundation/singleton.h"
#include "settingstestsupport.h"
#include "foundation/settings/settingsautostart.h"
#include "foundation/settings/settingsconverterhelper.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// "versions.dat" as the old program wrote it: magic, format 1, latest
// version "3.1", and the map {a: 1, b: -1}.
QByteArray versionsBytes(quint32 magic = 0xAAAAAAAAu, quint32 format = 1) {
    // Builds the file by hand as a big-endian stream: 32-bit numbers, then texts as a byte count
    // followed by UTF-16. The whole is 50 bytes: 4 magic, 4 format, 10 for "3.1", 4 for the map
    // count, and 14 for each of the two map entries. The parameters let a test spoil one header
    // number and leave the rest valid.
    QByteArray b;
    // Shifts by 24, 16, 8 and 0, so the most significant byte goes out first: 1 becomes 00 00 00
    // 01.
    auto u32 = [&b](quint32 v) {
        for (int s = 24; s >= 0; s -= 8) b.append(char((v >> s) & 0xff));
    };
    // The length is in bytes, not characters: "3.1" gives 6, then 00 33 00 2e 00 31. The zero high
    // byte limits this helper to Latin-1 text.
    auto str = [&b, &u32](const char* latin1) {
        const QByteArray t(latin1);
        u32(quint32(t.size() * 2));
        for (char c : t) {
            b.append('\0');
            b.append(c);
        }
    };
    u32(magic);
    u32(format);
    str("3.1");
    // The number of map entries. It must match the name and value pairs appended below.
    u32(2);
    str("a");
    b.append(QByteArray::fromHex("0000000000000001"));
    str("b");
    // -1 as a 64-bit two's complement number. The conversion is expected to print it unsigned, see
    // versionsFile().
    b.append(QByteArray::fromHex("ffffffffffffffff"));
    return b;
}

// Replaces whatever the file held. The data is on disk when the function returns, because the
// QFile closes as it goes out of scope; callers start the conversion right after.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // QVERIFY returns from this helper alone. A failed open is recorded as a test failure, but the
    // calling test function runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An empty text or an invalid value gives a list with one empty string, not an empty list. Tests
// that expect an empty record therefore compare the text itself.
QStringList lines(const QVariant& v) { return v.toString().split(QLatin1Char('\n')); }

}  // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every case
// starts with its own temporary folder and a new database. A slot whose name ends in _data fills
// the table that the slot of the same name reads with QFETCH.
class TestSettingsConversion : public QObject {
    Q_OBJECT

private:
    // Owned by the fixture. It is a plain pointer so that cleanup() can choose the moment the
    // folder disappears, after the database and the singletons are gone.
    QTemporaryDir* m_dir = nullptr;
    // Ends with a slash, since cfg() and backup() simply append the name to it.
    QString m_config;

    // Asks for the instance on each call instead of keeping a pointer, because cleanup() and
    // closedDatabaseConvertsNothing() destroy it and a kept pointer would dangle.
    SettingsDatabase* db() { return SettingsDatabase::instance(); }
    QString cfg(const QString& name) const { return m_config + name; }
    QString backup(const QString& name) const { return m_config + QStringLiteral("backup/") + name; }
    QVariant value(const QString& table, const QString& key) { return db()->getValue(table, key); }
    // With an empty key the question is about the table itself: specialTables() expects true for a
    // ClientLogView table that has no keys.
    bool has(const QString& table, const QString& key) { return db()->exists(table, key); }

    // Writes a backed up hotkey file with two profiles: Main, the default, with two bindings, and
    // Spare with none. The "Other" group lies outside the hotkey profiles. The file is complete on
    // return, since QSettings saves its changes when it is destroyed.
    void writeHotkeyBackup() {
        QDir().mkpath(m_config + QStringLiteral("backup"));
        QSettings s(backup(QStringLiteral("hotkeys.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Other/ignored"), 1);
        s.beginGroup(QStringLiteral("Profiles/Hotkeys"));
        s.setValue(QStringLiteral("Main/isDefaultProfile"), true);
        // No size is given, so QSettings works it out in endArray() from the highest index used.
        // Its numbering starts at one in the file: index 0 is stored under Main/Bindings/1.
        s.beginWriteArray(QStringLiteral("Main/Bindings"));
        s.setArrayIndex(0);
        s.setValue(QStringLiteral("Event/EventIdentifier"), QStringLiteral("e1"));
        s.setValue(QStringLiteral("Event/Key"), QStringLiteral("F1"));
        s.setValue(QStringLiteral("Action/Name"), QStringLiteral("PushToTalk"));
        // A real list value, needed to see how the backup step joins and escapes it: "a" and "b"
        // become "a\,b" in the record.
        s.setValue(QStringLiteral("Action/Profile"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        // This binding has no EventIdentifier and no Action/Profile. The expected record leaves
        // those lines out instead of writing them empty.
        s.setArrayIndex(1);
        s.setValue(QStringLiteral("Event/Key"), QStringLiteral("F2"));
        s.setValue(QStringLiteral("Action/Name"), QStringLiteral("Mute"));
        s.endArray();
        s.setValue(QStringLiteral("Spare/isDefaultProfile"), false);
        // An array that is begun and ended without an index is stored with size 0, so the profile
        // exists in the file although it has no bindings.
        s.beginWriteArray(QStringLiteral("Spare/Bindings"));
        s.endArray();
        s.endGroup();
    }

private slots:
    // The order matters: the config folder has to be set before the first db() call, which opens
    // the database. The autostart folder is moved into the temporary folder too, otherwise the
    // autostart tests would work on the desktop entries of the user who runs them.
    void init() {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_config = m_dir->path() + QLatin1Char('/');
        useConfigFolder(m_config);
        PasswordConfigFile::setFilePathForTesting(QString());
        SettingsAutostart::setFolderForTesting(m_dir->path() + QStringLiteral("/autostart"));
        QVERIFY(db()->database().isOpen());
    }

    // Takes things down from the users of the folder to the folder itself. Deleting m_dir removes
    // its contents from disk, so it comes last, when the database and the singletons no longer
    // work in it. Going through SettingsDatabase::destroy() lets the next init() open a database
    // in another folder.
    void cleanup() {
        SettingsDatabase::destroy();
        SingletonBase::destroyAll();
        ConfigFile::resetForTesting();
        ContactsConfigFile::resetForTesting();
        SettingsAutostart::setFolderForTesting(QString());
        delete m_dir;
    }

    // Version 0 with nothing to convert must still stamp the version and clear the new-database
    // flag. It must not leave an empty Hotkeys table or an empty backup folder behind as a side
    // effect.
    void newDatabaseWithoutOldFiles() {
        QVERIFY(db()->m_newDatabase);
        db()->convertFromVersion(0);
        QVERIFY(!db()->m_newDatabase);
        QCOMPARE(value(QStringLiteral("General"), QStringLiteral("DatabaseVersion")).toString(), QStringLiteral("4"));
        QVERIFY(!has(QStringLiteral("Hotkeys"), QString()));
        QVERIFY(!QFile::exists(m_config + QStringLiteral("backup")));
    }

    // The steps add up towards older versions: 0 and 1 convert the old files, up to 2 the versions
    // file, up to 3 the hotkey backup, and 4 is current and runs nothing. Version 2, for example,
    // leaves vmxclientui_qt.conf alone but converts versions.dat and the hotkeys.
    void stepsByVersion_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("oldFiles");
        QTest::addColumn<bool>("versions");
        QTest::addColumn<bool>("hotkeys");
        QTest::addColumn<bool>("writesVersion");
        QTest::newRow("0") << 0 << true << true << true << true;
        QTest::newRow("1") << 1 << true << true << true << true;
        QTest::newRow("2") << 2 << false << true << true << true;
        QTest::newRow("3") << 3 << false << false << true << true;
        QTest::newRow("4") << 4 << false << false << false << false;
    }

    // Lays out the input of all three steps whatever the version is, so a step that runs for the
    // wrong version shows up just as one that fails to run.
    void stepsByVersion() {
        QFETCH(int, version);
        QFETCH(bool, oldFiles);
        QFETCH(bool, versions);
        QFETCH(bool, hotkeys);
        QFETCH(bool, writesVersion);
        {
            // The inner block matters: QSettings is sure to have written its changes once it is
            // destroyed, and the conversion has to find them on disk.
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            conf.setValue(QStringLiteral("FromConf"), 1);
        }
        writeBytes(cfg(QStringLiteral("versions.dat")), versionsBytes());
        writeHotkeyBackup();
        // A key no hotkey file contains. It survives if the table is left alone and vanishes if
        // the hotkey step clears the table before filling it.
        db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Marker"), 1);

        db()->convertFromVersion(version);

        QCOMPARE(has(QStringLiteral("General"), QStringLiteral("FromConf")), oldFiles);
        QCOMPARE(QFile::exists(backup(QStringLiteral("vmxclientui_qt.conf"))), oldFiles);
        QCOMPARE(has(QStringLiteral("General"), QStringLiteral("Versions")), versions);
        // A converted versions.dat leaves the config folder, an untouched one stays, hence the
        // negation.
        QCOMPARE(QFile::exists(cfg(QStringLiteral("versions.dat"))), !versions);
        QCOMPARE(has(QStringLiteral("Hotkeys"), QStringLiteral("Marker")), !hotkeys);
        QCOMPARE(has(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Main")), hotkeys);
        // A run for version 4 does not even write the version again. The key is absent here,
        // because this database never got one before the call.
        QCOMPARE(has(QStringLiteral("General"), QStringLiteral("DatabaseVersion")), writesVersion);
        if (writesVersion)
            QCOMPARE(value(QStringLiteral("General"), QStringLiteral("DatabaseVersion")).toInt(), 4);
        QVERIFY(QFile::exists(backup(QStringLiteral("hotkeys.ini"))));  // the backup stays
    }

    // Rebuilding the table from the backup replaces its contents: the profile "Stale", which the
    // file does not have, must go. The default profile comes from the isDefaultProfile flag set to
    // true on Main.
    void hotkeyProfilesFromBackup() {
        writeHotkeyBackup();
        db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Stale"), QStringLiteral("x"));
        db()->convertFromVersion(3);
        QVERIFY(!has(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Stale")));
        QCOMPARE(value(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile")).toString(),
                 QStringLiteral("Main"));
        // The slash of a key becomes an underscore, so Event/Key=F1 is stored as Event_Key=F1,
        // with the event fields ahead of the action fields. The marker line closes each binding;
        // it is what separates the two, as both have an Event_Key and an Action_Name. That makes 4
        // fields, marker, 2 fields, marker. The backslash before the comma belongs to the stored
        // text.
        QCOMPARE(lines(value(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Main"))),
                 (QStringList{"Event_EventIdentifier=e1", "Event_Key=F1", "Action_Name=PushToTalk",
                              "Action_Profile=a\\,b", "ZZZ=---ENDMARKER---", "Event_Key=F2", "Action_Name=Mute",
                              "ZZZ=---ENDMARKER---"}));
        QCOMPARE(value(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Spare")).toString(), QString());
        // An absent key could also read as empty text, so the presence of the empty profile is
        // checked on its own.
        QVERIFY(has(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Spare")));
    }

    // The counterpart of hotkeyProfilesFromBackup(): the table may be cleared only if there is a
    // file to rebuild it from. Without one the user's profiles stay, and the version still moves
    // on to 4 so the step is not due again.
    void versionThreeWithoutBackupKeepsHotkeys() {
        db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Mine"), QStringLiteral("Event_Key=F3"));
        db()->convertFromVersion(3);
        QCOMPARE(value(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Mine")).toString(),
                 QStringLiteral("Event_Key=F3"));
        QCOMPARE(value(QStringLiteral("General"), QStringLiteral("DatabaseVersion")).toInt(), 4);
    }

    // One readable file and four that must be refused, each for a different reason: first header
    // number, second header number, missing bytes, no bytes at all.
    void versionsFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("converted");
        QTest::newRow("good") << versionsBytes() << true;
        QTest::newRow("wrong magic") << versionsBytes(0xAAAAAAABu) << false;
        QTest::newRow("wrong format") << versionsBytes(0xAAAAAAAAu, 2) << false;
        // 30 of the 50 bytes: header, "3.1", map count and the name "a" take 28, so the data ends
        // two bytes into the first 8-byte value. The header is valid here, and only a check of the
        // stream after reading the map can notice the cut.
        QTest::newRow("cut short") << versionsBytes().left(30) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    // A file is moved to the backup folder only when it was read in full. A refused file stays
    // where it was and leaves no Versions key, so no half-read list reaches the database. Starting
    // at version 2 keeps the step for the old settings files out of the test.
    void versionsFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, converted);
        writeBytes(cfg(QStringLiteral("versions.dat")), bytes);
        db()->convertFromVersion(2);
        QCOMPARE(QFile::exists(cfg(QStringLiteral("versions.dat"))), !converted);
        QCOMPARE(QFile::exists(backup(QStringLiteral("versions.dat"))), converted);
        QCOMPARE(has(QStringLiteral("General"), QStringLiteral("Versions")), converted);
        if (converted) {
            // The latest version comes first, then the map in key order. The stored -1 appears as
            // 18446744073709551615, which is the same 64 bits read as unsigned, 2^64 - 1.
            QCOMPARE(lines(value(QStringLiteral("General"), QStringLiteral("Versions"))),
                     (QStringList{"LatestVersion=3.1", "a=1", "b=18446744073709551615"}));
            // The mask picks out three permission bits and expects none of them set. The owner's
            // bits are not compared.
            QCOMPARE(QFile::permissions(backup(QStringLiteral("versions.dat"))) &
                         (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
        }
    }

    // A list already in the database wins over the file: "9" stays although the file says "3.1".
    // The file is still moved away, so it is not found in the config folder again.
    void versionsListAlreadyPresentIsKept() {
        db()->setValue(QStringLiteral("General"), QStringLiteral("Versions"), QStringLiteral("LatestVersion=9"));
        writeBytes(cfg(QStringLiteral("versions.dat")), versionsBytes());
        db()->convertFromVersion(2);
        QCOMPARE(value(QStringLiteral("General"), QStringLiteral("Versions")).toString(),
                 QStringLiteral("LatestVersion=9"));
        QVERIFY(QFile::exists(backup(QStringLiteral("versions.dat"))));
    }

    // Names read from the old files cannot re-key the fields of the line
    // records they are stored in.
    void hotkeyTextsStayInTheirLine_data() {
        // A record line is a field name, "=", and the text. The key Event/Type=5 with text "x"
        // would give "Event_Type=5=x", which reads as a field Event_Type that the file never set.
        // Such an entry is dropped and just the marker of its binding remains. An "=" in the text
        // does no harm, as it stands behind the first one.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QString end = QStringLiteral("ZZZ=---ENDMARKER---");
        QTest::newRow("event key holding =") << "Event/Type=5" << "x" << QStringList{end};
        QTest::newRow("action key holding =") << "Action/Type=9" << "x" << QStringList{end};
        QTest::newRow("plain") << "Action/Text" << "a=b" << QStringList{"Action_Text=a=b", end};
    }

    // Puts one binding with one key into the backup file and runs the hotkey step alone by
    // starting at version 3.
    void hotkeyTextsStayInTheirLine() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QDir().mkpath(m_config + QStringLiteral("backup"));
        {
            QSettings s(backup(QStringLiteral("hotkeys.ini")), QSettings::IniFormat);
            s.beginGroup(QStringLiteral("Profiles/Hotkeys"));
            s.beginWriteArray(QStringLiteral("P/Bindings"));
            s.setArrayIndex(0);
            // The "=" in the key survives the trip through the file: QSettings writes special
            // characters of a key percent-encoded in the INI format and decodes them on reading.
            s.setValue(key, text);
            s.endArray();
            s.endGroup();
        }
        db()->convertFromVersion(3);
        QCOMPARE(lines(value(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/P"))), expected);
    }

    // Build names share the record with the LatestVersion line. The name "LatestVersion" with
    // number 1 would add a second line "LatestVersion=1", and "LatestVersion=0.1" would add
    // "LatestVersion=0.1=1". Both are left out, while the ordinary build "a" next to them is kept,
    // so one bad name does not cost the rest of the list.
    void versionsFileTextsStayInTheirLine_data() {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("build named like the first line")
            << "3.1" << QStringList{"LatestVersion", "a"} << QStringList{"LatestVersion=3.1", "a=1"};
        QTest::newRow("build name holding =")
            << "3.1" << QStringList{"LatestVersion=0.1", "a"} << QStringList{"LatestVersion=3.1", "a=1"};
    }

    // Writes the file with QDataStream instead of versionsBytes(), because the names vary by row.
    void versionsFileTextsStayInTheirLine() {
        QFETCH(QString, latest);
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The stream version fixes how strings and maps are laid out. Without it the bytes
            // would follow the default of the Qt version the test is built with.
            out.setVersion(QDataStream::Qt_4_8);
            QMap<QString, qint64> builds;
            for (const QString& name : names) builds.insert(name, 1);
            out << qint32(0xAAAAAAAA) << qint32(1) << latest << builds;
        }
        writeBytes(cfg(QStringLiteral("versions.dat")), bytes);
        db()->convertFromVersion(2);
        QCOMPARE(lines(value(QStringLiteral("General"), QStringLiteral("Versions"))), expected);
    }

    // Covers the three outcomes of the function: moved, refused because the backup already has
    // that name, and refused because there is no source file.
    void moveToBackup() {
        writeBytes(cfg(QStringLiteral("x.ini")), "one");
        // The leading :: is needed. This test slot has the same name and would hide the free
        // function inside the class.
        QVERIFY(::moveToBackup(QStringLiteral("x.ini")));
        QVERIFY(!QFile::exists(cfg(QStringLiteral("x.ini"))));
        // The bits for group and others. Masking with them leaves the owner's bits out of the
        // comparison, and an empty result means that nobody but the owner has access to the folder
        // or the file.
        const QFile::Permissions notOwner = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(m_config + QStringLiteral("backup")) & notOwner, QFile::Permissions());
        QCOMPARE(QFile::permissions(backup(QStringLiteral("x.ini"))) & notOwner, QFile::Permissions());
        // A file of that name is already kept: the new one stays in place.
        writeBytes(cfg(QStringLiteral("x.ini")), "two");
        QVERIFY(!::moveToBackup(QStringLiteral("x.ini")));
        QVERIFY(QFile::exists(cfg(QStringLiteral("x.ini"))));
        // The return value alone would not show an overwritten backup. The content must still be
        // "one" and not "two".
        QFile kept(backup(QStringLiteral("x.ini")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("one"));
        QVERIFY(!::moveToBackup(QStringLiteral("missing.ini")));
    }

    // The two rows differ in whether contacts.ini is there before the conversion, with a default
    // of its own.
    void friendsFoesMoveToContacts_data() {
        QTest::addColumn<bool>("contactsExisted");
        QTest::newRow("no contacts file") << false;
        QTest::newRow("contacts file exists") << true;
    }

    // The FriendsFoes group leaves the main file in both rows, but "Ann" arrives in contacts.ini
    // only if that file was not there before. The unrelated key Application/Keep must survive the
    // clean-up.
    void friendsFoesMoveToContacts() {
        QFETCH(bool, contactsExisted);
        {
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            conf.setValue(QStringLiteral("FriendsFoes/1/Nickname"), QStringLiteral("Ann"));
            conf.setValue(QStringLiteral("FriendsFoes/size"), 1);
            conf.setValue(QStringLiteral("FriendFoeDefaults/Automute"), true);
            conf.setValue(QStringLiteral("Application/Keep"), 1);
        }
        if (contactsExisted) {
            QSettings contacts(cfg(QStringLiteral("contacts.ini")), QSettings::IniFormat);
            // The opposite of the value in the main file, so the check below can tell which of the
            // two ended up in contacts.ini.
            contacts.setValue(QStringLiteral("FriendFoeDefaults/Automute"), false);
        }
        convertOldFriendsFoes();
        // Ends the shared objects the conversion used before the test opens the same files itself,
        // so the checks read what was really saved.
        SingletonBase::destroyAll();

        QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
        QVERIFY(!conf.childGroups().contains(QStringLiteral("FriendsFoes")));
        QCOMPARE(conf.value(QStringLiteral("Application/Keep")).toInt(), 1);
        QSettings contacts(cfg(QStringLiteral("contacts.ini")), QSettings::IniFormat);
        QCOMPARE(contacts.value(QStringLiteral("FriendsFoes/1/Nickname")).toString(),
                 contactsExisted ? QString() : QStringLiteral("Ann"));
        // The defaults move only when the contacts file has none.
        QCOMPARE(contacts.value(QStringLiteral("FriendFoeDefaults/Automute")).toBool(), !contactsExisted);
        // Defaults that were not moved stay in the main file: with an existing contacts.ini the
        // group is still found here.
        QCOMPARE(conf.childGroups().contains(QStringLiteral("FriendFoeDefaults")), contactsExisted);
    }

    // Writes eight keys, five of which are to be removed. Volume, the Push-To-Talk key of the
    // profile "Other" and Application/Keep are there to catch a clean-up that removes too much.
    void droppedKeysAreRemoved() {
        {
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            conf.setValue(QStringLiteral("Profiles/Capture/Headset/Push-To-Talk"), true);
            conf.setValue(QStringLiteral("Profiles/Capture/Headset/Volume"), 3);
            conf.setValue(QStringLiteral("Profiles/Capture/Other/Push-To-Talk"), true);
            conf.setValue(QStringLiteral("Application/HotkeyDiscard"), 1);
            conf.setValue(QStringLiteral("Application/Debug/IncomingPacketloss"), 1);
            conf.setValue(QStringLiteral("Application/Application/StatusbarSizeGrip"), 1);
            conf.setValue(QStringLiteral("FileTransfer/PlaySoundWhenAllCompleted"), 1);
            conf.setValue(QStringLiteral("Application/Keep"), 1);
        }
        // The list names the capture profiles that lose their Push-To-Talk key. "Other" is not in
        // it, so its key must stay.
        migrateOldSettingKeys({QStringLiteral("Headset")});
        SingletonBase::destroyAll();
        QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
        // 8 written minus 5 dropped. Together with the three checks below, the count proves that
        // nothing else is left.
        QCOMPARE(conf.allKeys().size(), 3);
        QVERIFY(conf.contains(QStringLiteral("Profiles/Capture/Headset/Volume")));
        QVERIFY(conf.contains(QStringLiteral("Profiles/Capture/Other/Push-To-Talk")));
        QVERIFY(conf.contains(QStringLiteral("Application/Keep")));
    }

    // The two values move from the main file to the file of PasswordConfigFile and are stored
    // scrambled there. The "=" in the password makes sure a character with a meaning in INI files
    // comes back unchanged.
    void serverQueryLoginMovesToSecrets() {
        {
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            conf.setValue(QStringLiteral("ServerQuery/AuthLogin"), QStringLiteral("admin"));
            conf.setValue(QStringLiteral("ServerQuery/AuthPassword"), QStringLiteral("s3cr=t"));
        }
        moveServerQueryCredentials();
        // The texts are copied into local strings now, because the pointer is not to be used once
        // destroyAll() has run below.
        QSettings* secrets = PasswordConfigFile::settings();
        const QString login = secrets->value(QStringLiteral("ServerQuery/AuthLogin")).toString();
        const QString password = secrets->value(QStringLiteral("ServerQuery/AuthPassword")).toString();
        QVERIFY(login != QLatin1String("admin"));
        // Undoing the scrambling must give back the exact input. Comparing the stored text with a
        // fixed one would tie the test to the scrambled form.
        QCOMPARE(unscrambleText(login, false), QStringLiteral("admin"));
        QCOMPARE(unscrambleText(password, false), QStringLiteral("s3cr=t"));
        // Ends the singletons first, so that the two files are then read from disk in their final
        // state.
        SingletonBase::destroyAll();
        QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
        QVERIFY(conf.allKeys().isEmpty());
        QFile file(cfg(PasswordConfigFile::fileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks at the raw bytes of the file. A password stored as it is would be found here,
        // since QSettings puts quotes around a value with "=" but does not change its characters.
        QVERIFY(!file.readAll().contains("s3cr=t"));
    }

    // Looking for credentials must not create a file: with no main file to start from, neither it
    // nor the secrets file may appear.
    void serverQueryWithoutOldFileDoesNothing() {
        moveServerQueryCredentials();
        QVERIFY(!QFile::exists(cfg(QStringLiteral("vmxclientui_qt.conf"))));
        QVERIFY(!QFile::exists(cfg(PasswordConfigFile::fileName())));
    }

    // The setting in the database and the entry file have to agree. setAutostart() writes both,
    // while syncAutostart() takes the file as the truth and corrects the setting, so a user who
    // deletes the entry by hand is not overruled.
    void autostart() {
        setAutostart(true);
        QCOMPARE(value(QStringLiteral("Application"), QStringLiteral("Autostart")).toString(), QStringLiteral("true"));
        QFile entry(SettingsAutostart::filePath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.startsWith(QLatin1String("[Desktop Entry]\n")));
        // Compares with the bare path, which holds as long as the path of the test program has
        // none of the characters that get escaped; those are covered by
        // autostartEntryNamesAnyProgramPath().
        QVERIFY(text.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + QLatin1Char('"')));
        entry.close();

        syncAutostart();
        QCOMPARE(value(QStringLiteral("Application"), QStringLiteral("Autostart")).toBool(), true);
        // Removed by hand: the next start turns the setting off.
        QVERIFY(QFile::remove(SettingsAutostart::filePath()));
        syncAutostart();
        QCOMPARE(value(QStringLiteral("Application"), QStringLiteral("Autostart")).toString(), QStringLiteral("false"));

        // Switched on first, so that switching off has an entry file to remove. After the sync
        // above there was none.
        setAutostart(true);
        setAutostart(false);
        QVERIFY(!SettingsAutostart::exists());
        QCOMPARE(value(QStringLiteral("Application"), QStringLiteral("Autostart")).toBool(), false);
    }

    // The entry names the program however its folder is named: the quoting
    // of the argument, then the escapes of the entry file's string values.
    void autostartEntryNamesAnyProgramPath_data() {
        // The expected column uses raw strings, so a backslash there is a character of the file.
        // In the path column "\n" and "\t" are a real line feed and a real tab.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("blank") << "/opt/a b/vmx" << R"(Exec="/opt/a b/vmx")";
        // A percent sign starts a field code in an Exec line, so a literal one is doubled.
        QTest::newRow("percent") << "/opt/100%/vmx" << R"(Exec="/opt/100%%/vmx")";
        // Shows both layers: quoting the argument turns one backslash into two, and the string
        // escape of the entry file doubles each of those, which makes four.
        QTest::newRow("backslash") << R"(/opt/a\b/vmx)" << R"(Exec="/opt/a\\\\b/vmx")";
        // Quoting puts one backslash before the dollar sign, and the string escape doubles that
        // backslash. The dollar itself needs nothing more. The double quote and the backtick go
        // the same way.
        QTest::newRow("dollar") << "/opt/$x/vmx" << R"(Exec="/opt/\\$x/vmx")";
        QTest::newRow("double quote") << R"(/opt/"q"/vmx)" << R"(Exec="/opt/\\"q\\"/vmx")";
        QTest::newRow("backtick") << "/opt/`x`/vmx" << R"(Exec="/opt/\\`x\\`/vmx")";
        // Written as it is, the line feed would end the Exec line and "Name=b/vmx" would become a
        // key of its own. As backslash and "n" the path stays on one line.
        QTest::newRow("line feed") << "/opt/a\nName=b/vmx" << R"(Exec="/opt/a\nName=b/vmx")";
        QTest::newRow("tab") << "/opt/a\tb/vmx" << R"(Exec="/opt/a\tb/vmx")";
    }

    // Passes the path in directly; none of the programs named in the rows has to exist. The whole
    // file is compared, not just the Exec line.
    void autostartEntryNamesAnyProgramPath() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QVERIFY(SettingsAutostart::create(path));
        QFile entry(SettingsAutostart::filePath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // Dropping empty parts removes the piece after a final line feed. An unescaped line feed
        // in the path would still be caught, as it would give seven lines instead of six.
        const QStringList entryLines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(entryLines,
                 (QStringList{"[Desktop Entry]", "Type=Application", "Name=Vocamesh 3 Client", exec, "Terminal=false",
                              "X-GNOME-Autostart-enabled=true"}));
    }

    // --- conversion of the old settings files ---

    void rootKeysAndTheConvertedMark_data() {
        // Only an explicit false holds the hotkeys back. A file without the mark is treated like
        // one marked true.
        QTest::addColumn<QVariant>("converted");  // invalid: no key
        QTest::addColumn<bool>("hotkeysConverted");
        QTest::newRow("no mark") << QVariant() << true;
        QTest::newRow("mark true") << QVariant(true) << true;
        QTest::newRow("mark false") << QVariant(false) << false;
    }

    // Both files have root keys, and these go to the General table. The mark in hotkeys.ini
    // decides about its profiles and about the move to the backup folder, but not about its root
    // keys.
    void rootKeysAndTheConvertedMark() {
        QFETCH(QVariant, converted);
        QFETCH(bool, hotkeysConverted);
        {
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            // The same key is in both files, with different texts, to show which file wins: the
            // value of vmxclientui_qt.conf stays.
            conf.setValue(QStringLiteral("Shared"), QStringLiteral("from conf"));
            conf.setValue(QStringLiteral("ConfigFileVersion"), 3);
            QSettings hot(cfg(QStringLiteral("hotkeys.ini")), QSettings::IniFormat);
            hot.setValue(QStringLiteral("Shared"), QStringLiteral("from hotkeys"));
            hot.setValue(QStringLiteral("OnlyHotkeys"), QStringList{QStringLiteral("x"), QStringLiteral("y")});
            if (converted.isValid()) hot.setValue(QStringLiteral("Converted"), converted);
            hot.setValue(QStringLiteral("Profiles/Hotkeys/P/isDefaultProfile"), true);
            hot.beginWriteArray(QStringLiteral("Profiles/Hotkeys/P/Bindings"));
            hot.setArrayIndex(0);
            hot.setValue(QStringLiteral("Action/Profile"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
            hot.setValue(QStringLiteral("Action/Name"), QStringLiteral("PTT"));
            hot.endArray();
        }
        // A table that exists before the conversion. It must be gone afterwards, and the empty key
        // in the check below asks for the table and not for the entry "d".
        db()->setValue(QStringLiteral("Devices"), QStringLiteral("d"), 1);
        convertOldSettingsFiles();

        QCOMPARE(value(QStringLiteral("General"), QStringLiteral("Shared")).toString(), QStringLiteral("from conf"));
        // Expected in all three rows, so this key is taken over even when the mark is false and
        // the file stays in place. A list in a generic key is joined with line feeds.
        QCOMPARE(value(QStringLiteral("General"), QStringLiteral("OnlyHotkeys")).toString(), QStringLiteral("x\ny"));
        // The mark and the old file version served the old files themselves and are not carried
        // into the database.
        QVERIFY(!has(QStringLiteral("General"), QStringLiteral("Converted")));
        QVERIFY(!has(QStringLiteral("General"), QStringLiteral("ConfigFileVersion")));
        QVERIFY(!has(QStringLiteral("Devices"), QString()));
        // convertOldSettingsFiles() stamps the version itself; this test never calls
        // convertFromVersion().
        QCOMPARE(value(QStringLiteral("General"), QStringLiteral("DatabaseVersion")).toInt(), 4);
        QCOMPARE(QFile::exists(cfg(QStringLiteral("hotkeys.ini"))), !hotkeysConverted);
        QCOMPARE(QFile::exists(backup(QStringLiteral("hotkeys.ini"))), hotkeysConverted);
        QCOMPARE(has(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/P")), hotkeysConverted);
        if (hotkeysConverted) {
            // The list is not joined in this step (the backup step rebuilds it).
            QCOMPARE(lines(value(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/P"))),
                     (QStringList{"Action_Name=PTT", "Action_Profile=", "ZZZ=---ENDMARKER---"}));
            QCOMPARE(value(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile")).toString(),
                     QStringLiteral("P"));
        }
    }

    // Groups without a rule of their own become tables of the same name, and each value type has
    // its own text form. The test also covers profile groups, two files that hold the same key,
    // and a group name that contains SQL.
    void genericGroups() {
        // The double quote would end a quoted table name and the rest would run as a statement of
        // its own. The name has to come through as plain text, and VMXTables must still exist at
        // the end.
        const QString hostile = QStringLiteral("a\"; DROP TABLE VMXTables; --");
        {
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            conf.setValue(QStringLiteral("ask/ConfirmQuit"), true);
            // The length is passed explicitly and the bytes are not printable, so the expected
            // text is their hexadecimal form, "01ab".
            conf.setValue(QStringLiteral("Application/Bytes"), QByteArray("\x01\xab", 2));
            // Three bits with just bit 1 set. They are written from bit 0 on, one digit per bit:
            // "010".
            QBitArray bits(3);
            bits.setBit(1);
            conf.setValue(QStringLiteral("Application/Bits"), bits);
            conf.setValue(QStringLiteral("Application/List"), QStringList{QStringLiteral("p"), QStringLiteral("q")});
            // Although the flag is false here, Headset is expected as the default capture profile
            // below.
            conf.setValue(QStringLiteral("Profiles/Capture/Headset/isDefaultProfile"), false);
            conf.setValue(QStringLiteral("Profiles/Capture/Headset/Volume"), 5);
            conf.setValue(QStringLiteral("Profiles/Capture/Headset/Mode"), QStringLiteral("ptt"));
            // The flag is the only key of this profile. It sets the default playback profile, but
            // no Playback/Speakers entry is made, because nothing is left to store in it.
            conf.setValue(QStringLiteral("Profiles/Playback/Speakers/isDefaultProfile"), true);
            // A key directly under Profiles, outside any profile. It is stored under its own name,
            // and the name is repeated in the text: "Top=1".
            conf.setValue(QStringLiteral("Profiles/Top"), 1);
            conf.setValue(hostile + QStringLiteral("/k"), QStringLiteral("v"));
            conf.setValue(QStringLiteral("FriendFoeDefaults/Automute"), true);
            QSettings whisper(cfg(QStringLiteral("whisper.ini")), QSettings::IniFormat);
            // The same key as in the main file. The value converted first stays, so the expected
            // list is still "p" and "q".
            whisper.setValue(QStringLiteral("Application/List"), QStringLiteral("later file"));
        }
        convertOldSettingsFiles();
        // The table name gets a capital letter: the group "ask" is stored as Ask, and the next
        // check makes sure there is no second table under the old name.
        QCOMPARE(value(QStringLiteral("Ask"), QStringLiteral("ConfirmQuit")).toString(), QStringLiteral("true"));
        QVERIFY(!has(QStringLiteral("ask"), QString()));
        QCOMPARE(value(QStringLiteral("Application"), QStringLiteral("Bytes")).toString(), QStringLiteral("01ab"));
        QCOMPARE(value(QStringLiteral("Application"), QStringLiteral("Bits")).toString(), QStringLiteral("010"));
        QCOMPARE(value(QStringLiteral("Application"), QStringLiteral("List")).toString(), QStringLiteral("p\nq"));
        QCOMPARE(value(QStringLiteral("Profiles"), QStringLiteral("DefaultCaptureProfile")).toString(),
                 QStringLiteral("Headset"));
        QCOMPARE(value(QStringLiteral("Profiles"), QStringLiteral("DefaultPlaybackProfile")).toString(),
                 QStringLiteral("Speakers"));
        // The profile becomes one record with its keys in alphabetical order. isDefaultProfile is
        // not among them, since it has already been turned into DefaultCaptureProfile.
        QCOMPARE(lines(value(QStringLiteral("Profiles"), QStringLiteral("Capture/Headset"))),
                 (QStringList{"Mode=ptt", "Volume=5"}));
        QVERIFY(!has(QStringLiteral("Profiles"), QStringLiteral("Playback/Speakers")));
        QCOMPARE(value(QStringLiteral("Profiles"), QStringLiteral("Top")).toString(), QStringLiteral("Top=1"));
        QCOMPARE(value(hostile, QStringLiteral("k")).toString(), QStringLiteral("v"));
        // Looks into the database file itself, past SettingsDatabase: each of the two tables
        // checked must have its row with a timestamp in VMXTables.
        RawDatabase raw(m_config + QStringLiteral("settings.db"));
        QVERIFY(raw.cell(QStringLiteral("VMXTables"), QStringLiteral("Ask"), QStringLiteral("timestamp")).found);
        QVERIFY(raw.cell(QStringLiteral("VMXTables"), hostile, QStringLiteral("timestamp")).found);
        QVERIFY(raw.schema("table").contains(QStringLiteral("VMXTables")));
        QCOMPARE(value(QStringLiteral("FriendFoeDefaults"), QStringLiteral("Automute")).toString(),
                 QStringLiteral("true"));
        for (const char* name : {"vmxclientui_qt.conf", "whisper.ini"}) {
            QVERIFY(!QFile::exists(cfg(QString::fromLatin1(name))));
            QVERIFY(QFile::exists(backup(QString::fromLatin1(name))));
        }
    }

    // Four contacts, of which two are kept: one with out-of-range values and missing keys, and one
    // with an empty id ahead of a real one. The contact without ids and the one without a nickname
    // are skipped.
    void contacts() {
        {
            QSettings c(cfg(QStringLiteral("contacts.ini")), QSettings::IniFormat);
            c.beginWriteArray(QStringLiteral("FriendsFoes"));
            // Closes the inner IDS array before it returns, so that setValue() calls after it
            // still write to contact i.
            auto contact = [&c](int i, const QString& nick, const QStringList& ids) {
                c.setArrayIndex(i);
                c.setValue(QStringLiteral("Nickname"), nick);
                c.beginWriteArray(QStringLiteral("IDS"));
                for (int j = 0; j < ids.size(); ++j) {
                    c.setArrayIndex(j);
                    c.setValue(QStringLiteral("ID"), ids.at(j));
                }
                c.endArray();
            };
            // Forty characters, to be cut to 30 in the record.
            contact(0, QString(40, QLatin1Char('n')), {QStringLiteral("id0=")});
            // Out of range on purpose, as is the -1 below: 7 comes out as Friend=2 and -1 as
            // NickShowType=0.
            c.setValue(QStringLiteral("Friend"), 7);
            c.setValue(QStringLiteral("NickShowType"), -1);
            c.setValue(QStringLiteral("Automute"), true);
            c.setValue(QStringLiteral("VolumeModifier"), 2.5);
            c.setValue(QStringLiteral("lastSeen"), QStringLiteral("2012-01-02T03:04:05"));
            // The spelling of this key is how the conversion finds it. Corrected here, the address
            // would be missing from the record, which itself uses LastSeenServerAddress.
            c.setValue(QStringLiteral("lastSeenServerAddres"), QStringLiteral("voice.example"));
            c.setValue(QStringLiteral("LastSeenServerName"), QStringLiteral("Example"));
            contact(1, QStringLiteral("NoIds"), {});
            contact(2, QString(), {QStringLiteral("id2")});
            // The empty first id is dropped and "id3" alone remains, so the contact still counts
            // as having an id.
            contact(3, QStringLiteral("Bob"), {QString(), QStringLiteral("id3")});
            c.setValue(QStringLiteral("Friend"), 1);
            c.setValue(QStringLiteral("NickShowType"), 2);
            c.setValue(QStringLiteral("WhisperAllow"), false);
            c.endArray();
        }
        convertOldSettingsFiles();
        // The keys are positions in the old array, counted from 0. Skipped contacts leave gaps, so
        // the two kept ones are "0" and "3" and not "0" and "1".
        QCOMPARE(db()->getKeys(QStringLiteral("Contacts")).size(), 2);
        // The record has a fixed set of lines in a fixed order. Keys missing from the file get
        // defaults: false for the ignore flags and HaveVolumeModifier, true for WhisperAllow, and
        // empty text for PhoneticNickname.
        QCOMPARE(lines(value(QStringLiteral("Contacts"), QStringLiteral("0"))),
                 (QStringList{QStringLiteral("Nickname=") + QString(30, QLatin1Char('n')), "Friend=2",
                              "Automute=true", "IgnorePublicMessages=false", "IgnorePrivateMessages=false",
                              "IgnorePokes=false", "IgnoreAvatar=false", "IgnoreAwayMessage=false", "NickShowType=0",
                              "HaveVolumeModifier=false", "VolumeModifier=2.5", "WhisperAllow=true",
                              "PhoneticNickname=", "LastSeen=2012-01-02T03:04:05", "LastSeenServerName=Example",
                              "LastSeenServerAddress=voice.example", "IDS=id0="}));
        // The order of the lines is checked above, so here it is enough to look for the ones that
        // differ from the defaults.
        const QStringList bob = lines(value(QStringLiteral("Contacts"), QStringLiteral("3")));
        QVERIFY(bob.contains(QStringLiteral("Friend=1")));
        QVERIFY(bob.contains(QStringLiteral("NickShowType=2")));
        QVERIFY(bob.contains(QStringLiteral("WhisperAllow=false")));
        QVERIFY(bob.contains(QStringLiteral("IDS=id3")));
        QVERIFY(QFile::exists(backup(QStringLiteral("contacts.ini"))));
    }

    // A list is named by a UUID in the old file and keeps it as its key in the table. The first
    // list has single targets, the second describes a group, and a group whose name is not a UUID
    // is ignored.
    void whisperLists() {
        const QString list1 = QUuid::createUuid().toString();
        const QString list2 = QUuid::createUuid().toString();
        {
            QSettings w(cfg(QStringLiteral("whisper.ini")), QSettings::IniFormat);
            w.beginGroup(QStringLiteral("WhisperLists"));
            // The UUID is used in three ways in this file: as a key whose value is the name of the
            // list, as a group with index and type, and as the array of its targets.
            w.setValue(list1, QStringLiteral("Friends"));
            w.setValue(list1 + QStringLiteral("/index"), 2);
            w.setValue(list1 + QStringLiteral("/type"), 1);
            w.beginWriteArray(list1);
            // The type in the middle is unknown and its entry must be skipped without disturbing
            // the one behind it.
            const char* types[] = {"Client", "Bogus", "Channel"};
            for (int i = 0; i < 3; ++i) {
                w.setArrayIndex(i);
                w.setValue(QStringLiteral("name"), QStringLiteral("n%1").arg(i));
                w.setValue(QStringLiteral("type"), QString::fromLatin1(types[i]));
                w.setValue(QStringLiteral("uid"), QStringLiteral("u%1").arg(i));
            }
            w.endArray();
            w.setValue(list2, QStringLiteral("Group"));
            w.setValue(list2 + QStringLiteral("/type"), 2);
            w.setValue(list2 + QStringLiteral("/groupType"), 1);
            w.setValue(list2 + QStringLiteral("/targetGroupName"), QStringLiteral("Admins"));
            w.setValue(QStringLiteral("not-a-uuid/type"), 1);
            w.endGroup();
        }
        convertOldSettingsFiles();
        QCOMPARE(db()->getKeys(QStringLiteral("WhisperLists")).size(), 2);
        // The number in Order is the position in the old array, counted from 1. It is not closed
        // up after the skipped entry, so the targets have 001 and 003.
        QCOMPARE(lines(value(QStringLiteral("WhisperLists"), list1)),
                 (QStringList{"Name=Friends", "Index=2", "Type=1", "Name=n0", "Type=Client", "Uid=u0", "Order=001",
                              "Name=n2", "Type=Channel", "Uid=u2", "Order=003"}));
        // A list of type 2 gets the group fields in place of targets. Those missing from the file,
        // the index included, appear as 0 or as empty text.
        QCOMPARE(lines(value(QStringLiteral("WhisperLists"), list2)),
                 (QStringList{"Name=Group", "Index=0", "Type=2", "GroupType=1", "GroupTargetMode=0", "TargetGroupID=0",
                              "TargetGroupName=Admins", "TargetServerUid=", "TargetServerName="}));
    }

    // Folders are nested arrays in the old file but separate flat entries in the table, each under
    // its UUID. Their place in the tree is kept in the Order text alone.
    void bookmarks() {
        {
            QSettings b(cfg(QStringLiteral("bookmarks.ini")), QSettings::IniFormat);
            b.beginWriteArray(QStringLiteral("Bookmarks"));
            b.setArrayIndex(0);
            b.setValue(QStringLiteral("Name"), QStringLiteral("Plain"));
            b.setValue(QStringLiteral("Uuid"), QStringLiteral("{u-plain}"));
            b.setValue(QStringLiteral("Address"), QStringLiteral("voice.example"));
            // The formatting tags are removed from the nickname, which leaves "Me".
            b.setValue(QStringLiteral("Nick"), QStringLiteral("[b]Me[/b]"));
            // "Default" is stored as an empty text, while another name such as "Loud" below is
            // kept.
            b.setValue(QStringLiteral("SoundPack"), QStringLiteral("Default"));
            b.setValue(QStringLiteral("ChannelID"), QStringLiteral("7"));
            // Has no Uuid, and the table needs one as the key, so the conversion has to make one
            // up.
            b.setArrayIndex(1);
            b.setValue(QStringLiteral("Name"), QStringLiteral("NoUuid"));
            b.setValue(QStringLiteral("ServerIconPath"), QStringLiteral("icon.png"));
            b.setValue(QStringLiteral("SoundPack"), QStringLiteral("Loud"));
            b.setArrayIndex(2);
            b.setValue(QStringLiteral("Name"), QStringLiteral("Outer"));
            b.setValue(QStringLiteral("isFolder"), true);
            b.setValue(QStringLiteral("Uuid"), QStringLiteral("{u-outer}"));
            b.beginWriteArray(QStringLiteral("folder"));
            b.setArrayIndex(0);
            b.setValue(QStringLiteral("Name"), QStringLiteral("Inner"));
            b.setValue(QStringLiteral("isFolder"), true);
            b.setValue(QStringLiteral("Uuid"), QStringLiteral("{u-inner}"));
            b.beginWriteArray(QStringLiteral("folder"));
            b.setArrayIndex(0);
            b.setValue(QStringLiteral("Name"), QStringLiteral("Deep1"));
            b.setValue(QStringLiteral("Uuid"), QStringLiteral("{u-deep1}"));
            b.setArrayIndex(1);
            b.setValue(QStringLiteral("Name"), QStringLiteral("Deep2"));
            b.setValue(QStringLiteral("Uuid"), QStringLiteral("{u-deep2}"));
            // Three calls for three open arrays, from the innermost out: the content of Inner, the
            // content of Outer, and Bookmarks itself.
            b.endArray();
            b.endArray();
            b.endArray();
        }
        convertOldSettingsFiles();
        QCOMPARE(lines(value(QStringLiteral("Bookmarks"), QStringLiteral("{u-plain}"))),
                 (QStringList{"Name=Plain", "Address=voice.example", "Nick=Me", "Uuid={u-plain}", "SoundPack=",
                              "ChannelID=7", "Order=001"}));
        // Order is built from one-based positions of three digits. Outer is the third entry,
        // giving "003/folder/"; Inner is first inside it, giving "003/folder/001/folder/"; Deep2
        // is second in there and ends in "002", without a slash because it is no folder.
        QCOMPARE(lines(value(QStringLiteral("Bookmarks"), QStringLiteral("{u-outer}"))),
                 (QStringList{"isFolder=true", "Name=Outer", "Order=003/folder/"}));
        QCOMPARE(lines(value(QStringLiteral("Bookmarks"), QStringLiteral("{u-inner}"))),
                 (QStringList{"isFolder=true", "Name=Inner", "Order=003/folder/001/folder/"}));
        QVERIFY(lines(value(QStringLiteral("Bookmarks"), QStringLiteral("{u-deep2}")))
                    .contains(QStringLiteral("Order=003/folder/001/folder/002")));
        // The entry without a UUID got a new one.
        const QStringList keys = db()->getKeys(QStringLiteral("Bookmarks"));
        // Plain, NoUuid, Outer, Inner, Deep1 and Deep2.
        QCOMPARE(keys.size(), 6);
        QString fresh;
        // Finds the entry with the generated key. A real UUID cannot be mistaken for one of the
        // others, as its text has a hexadecimal digit after the brace and never a "u".
        for (const QString& k : keys)
            if (!k.startsWith(QLatin1String("{u-"))) fresh = k;
        QVERIFY(!QUuid::fromString(fresh).isNull());
        // The new UUID is in the record as well as in the key. Address and Nick were not in the
        // file and have no line, but ChannelID is written even when empty.
        QCOMPARE(lines(value(QStringLiteral("Bookmarks"), fresh)),
                 (QStringList{QStringLiteral("Name=NoUuid"), QStringLiteral("Uuid=") + fresh,
                              QStringLiteral("SoundPack=Loud"), QStringLiteral("ServerIconPath=icon.png"),
                              QStringLiteral("ChannelID="), QStringLiteral("Order=002")}));
        QVERIFY(QFile::exists(backup(QStringLiteral("bookmarks.ini"))));
    }

    void convertBookmarksWithoutFileIsReported() {
        convertBookmarks(3, QString());  // logged, nothing written, no crash
        // The empty key asks for the table: not even an empty one may be created.
        QVERIFY(!has(QStringLiteral("Bookmarks"), QString()));
    }

    // The groups with rules of their own, each with an entry to be converted and, for several, one
    // to be ignored. The three files are written in one block, so they are saved before the
    // conversion starts.
    void specialTables() {
        {
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            // The name of the key carries the state and its value names the plugin: "plugin" gives
            // true, "deactivated" gives false. The third entry has neither and adds nothing, which
            // leaves two keys.
            conf.beginWriteArray(QStringLiteral("Plugins"));
            conf.setArrayIndex(0);
            conf.setValue(QStringLiteral("plugin"), QStringLiteral("on_plugin"));
            conf.setArrayIndex(1);
            conf.setValue(QStringLiteral("deactivated"), QStringLiteral("off_plugin"));
            conf.setArrayIndex(2);
            conf.setValue(QStringLiteral("other"), 1);
            conf.endArray();
            // The preset's name becomes its key and BanTime is stored as Time. Type and Index are
            // missing and come out as 0 and -1. The group "x" is not a number and is skipped.
            conf.setValue(QStringLiteral("Presets/1/Name"), QStringLiteral("Spam"));
            conf.setValue(QStringLiteral("Presets/1/Message"), QStringLiteral("go away"));
            conf.setValue(QStringLiteral("Presets/1/BanTime"), 60);
            conf.setValue(QStringLiteral("Presets/x/Name"), QStringLiteral("Skipped"));
            // Notification lists are joined with commas, unlike the generic lists in
            // genericGroups(), which use line feeds.
            conf.setValue(QStringLiteral("Notifications/Sounds/Poke"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
            QVariantMap map;
            map.insert(QStringLiteral("x"), 1);
            map.insert(QStringLiteral("y"), 2);
            conf.setValue(QStringLiteral("Notifications/Map"), map);
            conf.setValue(QStringLiteral("Notifications/Plain"), QStringLiteral("t"));
            // Four bits with the first and the last set, expected as "1001".
            QBitArray level(4);
            level.setBit(0);
            level.setBit(3);
            conf.setValue(QStringLiteral("ServerLogView/LogLevel"), level);
            conf.beginGroup(QStringLiteral("ServerLogView"));
            conf.beginWriteArray(QStringLiteral("FilterExclude"));
            conf.setArrayIndex(0);
            conf.setValue(QStringLiteral("exclude"), QStringLiteral("noise"));
            conf.endArray();
            conf.beginWriteArray(QStringLiteral("Highlight"));
            conf.setArrayIndex(0);
            conf.setValue(QStringLiteral("keyword"), QStringLiteral("me"));
            // Colours are stored as one decimal number in the order alpha, red, green, blue. This
            // one is 0xff102030, or 4279246896; the half transparent blue below is 0x800000ff, or
            // 2147483903.
            conf.setValue(QStringLiteral("foreground"), QColor(QRgb(0xff102030)));
            conf.setValue(QStringLiteral("background"), QColor(0, 0, 255, 128));
            conf.endArray();
            conf.endGroup();
            // A key that the rule for log views does not take over. The table is made nevertheless
            // and stays empty, which the two ClientLogView checks below tell apart.
            conf.setValue(QStringLiteral("ClientLogView/Other"), 1);

            QSettings pos(cfg(QStringLiteral("3DPosition.ini")), QSettings::IniFormat);
            pos.setValue(QStringLiteral("Root"), QStringLiteral("general"));
            pos.beginGroup(QStringLiteral("server1"));
            // Both channels belong to one server and therefore end up in a single record. Order
            // starts at 001 again for each channel, and coordinates missing from the file are
            // written as 0.
            for (const char* channel : {"5", "9"}) {
                pos.beginWriteArray(QString::fromLatin1(channel));
                pos.setArrayIndex(0);
                pos.setValue(QStringLiteral("name"), QStringLiteral("c%1").arg(QLatin1String(channel)));
                pos.setValue(QStringLiteral("pos_x"), 1.5);
                pos.endArray();
            }
            pos.endGroup();

            QSettings news(cfg(QStringLiteral("news.ini")), QSettings::IniFormat);
            news.setValue(QStringLiteral("Last"), 12);
            // Only the root keys of news.ini are converted. They go to the News table and not to
            // General, and a group in that file does not become a table.
            news.setValue(QStringLiteral("Group/ignored"), 1);
        }
        // An older value in the table. Here the file wins, so 12 is expected and not 3.
        db()->setValue(QStringLiteral("News"), QStringLiteral("Last"), 3);
        convertOldSettingsFiles();

        QCOMPARE(value(QStringLiteral("Plugins"), QStringLiteral("on_plugin")).toString(), QStringLiteral("true"));
        QCOMPARE(value(QStringLiteral("Plugins"), QStringLiteral("off_plugin")).toString(), QStringLiteral("false"));
        QCOMPARE(db()->getKeys(QStringLiteral("Plugins")).size(), 2);
        QCOMPARE(lines(value(QStringLiteral("Presets"), QStringLiteral("Spam"))),
                 (QStringList{"Message=go away", "Type=0", "Index=-1", "Time=60"}));
        QCOMPARE(db()->getKeys(QStringLiteral("Presets")).size(), 1);
        QCOMPARE(value(QStringLiteral("Notifications"), QStringLiteral("Sounds/Poke")).toString(), QStringLiteral("a,b"));
        QCOMPARE(value(QStringLiteral("Notifications"), QStringLiteral("Map")).toString(), QStringLiteral("x=1,y=2"));
        QCOMPARE(value(QStringLiteral("Notifications"), QStringLiteral("Plain")).toString(), QStringLiteral("t"));
        QCOMPARE(value(QStringLiteral("ServerLogView"), QStringLiteral("LogLevel")).toString(), QStringLiteral("1001"));
        QCOMPARE(value(QStringLiteral("ServerLogView"), QStringLiteral("FilterExclude")).toString(),
                 QStringLiteral("Exclude=noise"));
        QCOMPARE(lines(value(QStringLiteral("ServerLogView"), QStringLiteral("Highlight"))),
                 (QStringList{"Keyword=me", QStringLiteral("Foreground=%1").arg(0xff102030u),
                              QStringLiteral("Background=%1").arg(0x800000ffu)}));
        QVERIFY(has(QStringLiteral("ClientLogView"), QString()));
        QVERIFY(db()->getKeys(QStringLiteral("ClientLogView")).isEmpty());
        QCOMPARE(lines(value(QStringLiteral("Positions3D"), QStringLiteral("server1"))),
                 (QStringList{"ChannelID=5", "Name=c5", "Id=", "Uid=", "Type=", "PosX=1.5", "PosY=0", "PosZ=0",
                              "Order=001", "ChannelID=9", "Name=c9", "Id=", "Uid=", "Type=", "PosX=1.5", "PosY=0",
                              "PosZ=0", "Order=001"}));
        QCOMPARE(value(QStringLiteral("General"), QStringLiteral("Root")).toString(), QStringLiteral("general"));
        QCOMPARE(value(QStringLiteral("News"), QStringLiteral("Last")).toString(), QStringLiteral("12"));
        QVERIFY(!has(QStringLiteral("General"), QStringLiteral("Last")));
        QVERIFY(!has(QStringLiteral("Group"), QString()));
        for (const char* name : {"vmxclientui_qt.conf", "3DPosition.ini", "news.ini"})
            QVERIFY(QFile::exists(backup(QString::fromLatin1(name))));
    }

    // A map of the old notification settings keeps its names as they were,
    // even where a name holds a percent sign followed by a digit.
    void notificationMapNamesStayAsWritten_data() {
        // QString::arg() replaces place markers wherever they stand, also in text that an earlier
        // call put in. With "%1=%2" the name "a%1b" would first give "a%1b=%2", and the next call
        // would put the 5 into the name: "a5b=%2". The expected text is "a%1b=5".
        QTest::addColumn<QString>("name");
        QTest::newRow("percent one") << QStringLiteral("a%1b");
        QTest::newRow("percent two") << QStringLiteral("x%2");
        QTest::newRow("both") << QStringLiteral("%2%1");
    }

    // Stores a map with one entry under the name from the row; the expected text is that name,
    // unchanged, followed by "=5".
    void notificationMapNamesStayAsWritten() {
        QFETCH(QString, name);
        {
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            QVariantMap map;
            map.insert(name, 5);
            conf.setValue(QStringLiteral("Notifications/Map"), map);
        }
        convertOldSettingsFiles();
        QCOMPARE(value(QStringLiteral("Notifications"), QStringLiteral("Map")).toString(), name + QStringLiteral("=5"));
    }

    // init() has already opened a database in the good folder, so that one is destroyed before the
    // config folder is pointed at a path that does not exist. The next db() call then yields a
    // database that is not open, and the old settings file must stay where it is and not be moved
    // to a backup.
    void closedDatabaseConvertsNothing() {
        SettingsDatabase::destroy();
        useConfigFolder(m_config + QStringLiteral("missing/deeper"));
        {
            QSettings conf(cfg(QStringLiteral("vmxclientui_qt.conf")), QSettings::IniFormat);
            conf.setValue(QStringLiteral("Key"), 1);
        }
        QVERIFY(!db()->database().isOpen());
        convertOldSettingsFiles();
        QVERIFY(QFile::exists(cfg(QStringLiteral("vmxclientui_qt.conf"))));
    }
};

// Supplies main() with the application object that applicationFilePath() in autostart() relies on.
// The moc file has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestSettingsConversion)
#include "tst_settingsconversion.moc"
