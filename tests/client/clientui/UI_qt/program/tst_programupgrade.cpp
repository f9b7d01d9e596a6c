// The program as main() composes it, started on the configuration folder an
// older version left: a settings database of version 3 and the backup of
// the old hotkey profiles ("backup/hotkeys.ini"). The start-up rebuilds the
// hotkey profiles from that backup, and its hotkey conversions run over
// what was rebuilt: every binding has an event identifier of its own and
// the old numbered kinds are group codes, both in the store and in the
// profile the running program reads. Conversions run before the rebuild
// would leave the rebuilt profiles as the old version wrote them for the
// whole run.

#include <QDir>
#include <QSettings>
#include <QSet>
#include <QtTest>

#include "composedprogram.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/hotkeyset.h"
#include "shell/action.h"

namespace {

constexpr int kOldDatabaseVersion = 3;

// One binding of the old form: a key-press event and an action of an old
// numbered kind with its one parameter; an empty identifier is left out.
struct OldBinding {
    const char* key;
    const char* identifier;
    int kind;
    const char* parameter;
    const char* value;
};

// The backup an older version made of its hotkey profiles: "Main" (the
// default) with two bindings of the old numbered kinds, one of them
// without an event identifier, and "Spare" with one more, whose
// identifier repeats Main's first.
void writeOldHotkeyBackup() {
    const QString folder = ConfigLocation::configPath() + QStringLiteral("backup");
    QDir().mkpath(folder);
    QSettings s(folder + QStringLiteral("/hotkeys.ini"), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Profiles/Hotkeys"));
    const auto profile = [&s](const QString& name, bool isDefault, const QList<OldBinding>& bindings) {
        s.setValue(name + QStringLiteral("/isDefaultProfile"), isDefault);
        s.beginWriteArray(name + QStringLiteral("/Bindings"));
        for (int i = 0; i < bindings.size(); ++i) {
            const OldBinding& b = bindings.at(i);
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("Event/Type"), 1);
            s.setValue(QStringLiteral("Event/KeyIdentifier1"), QString::fromLatin1(b.key));
            if (*b.identifier != '\0') s.setValue(QStringLiteral("Event/EventIdentifier"), QString::fromLatin1(b.identifier));
            s.setValue(QStringLiteral("Action/Type"), b.kind);
            s.setValue(QStringLiteral("Action/") + QString::fromLatin1(b.parameter), QString::fromLatin1(b.value));
        }
        s.endArray();
    };
    profile(QStringLiteral("Main"), true,
            {{"Keyboard65", "{old-one}", 8, "Flag", "All Servers"}, {"Keyboard66", "", 6, "Mode", "Start"}});
    profile(QStringLiteral("Spare"), false, {{"Keyboard67", "{old-one}", 8, "Flag", "This"}});
    s.endGroup();
}

}  // namespace

class TstProgramUpgrade : public QObject {
    Q_OBJECT

private slots:
    void rebuiltProfilesAreConverted_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("modes");
        // Kind 8 is a disconnect (group 32), kind 6 an activation (448).
        QTest::newRow("Main") << QStringLiteral("Main") << QList<int>{32, 448}
                              << QStringList{QStringLiteral("All Servers"), QStringLiteral("Activate")};
        QTest::newRow("Spare") << QStringLiteral("Spare") << QList<int>{32}
                               << QStringList{QStringLiteral("Current Server")};
    }

    void rebuiltProfilesAreConverted() {
        QFETCH(QString, profile);
        QFETCH(QList<int>, types);
        QFETCH(QStringList, modes);
        SettingsDatabase* db = SettingsDatabase::instance();
        QCOMPARE(db->getValue(QStringLiteral("General"), QStringLiteral("DatabaseVersion")).toInt(),
                 kOldDatabaseVersion + 1);
        QCOMPARE(db->getValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile")).toString(),
                 QStringLiteral("Main"));
        HotkeySet set;
        set.loadProfile(profile);
        const auto pairs = set.allPairs();
        QCOMPARE(pairs.size(), types.size());
        for (int i = 0; i < pairs.size(); ++i) {
            QCOMPARE(pairs.at(i).second->getType(), types.at(i));
            QCOMPARE(pairs.at(i).second->getValue(QStringLiteral("Mode")).toString(), modes.at(i));
        }
    }

    // Every binding of every rebuilt profile has an identifier, and no two
    // share one (the backup's repeated "{old-one}" is kept by the first).
    void rebuiltProfilesHaveUniqueIdentifiers() {
        QSet<QString> seen;
        int bindings = 0;
        for (const QString& profile : {QStringLiteral("Main"), QStringLiteral("Spare")}) {
            HotkeySet set;
            set.loadProfile(profile);
            for (const auto& pair : set.allPairs()) {
                ++bindings;
                const QString id = pair.first->getValue(QStringLiteral("EventIdentifier")).toString();
                QVERIFY2(!id.isEmpty(), qPrintable(profile));
                QVERIFY2(!seen.contains(id), qPrintable(profile + QLatin1Char(' ') + id));
                seen.insert(id);
            }
        }
        QCOMPARE(bindings, 3);
        QVERIFY(seen.contains(QStringLiteral("{old-one}")));
    }
};

int main(int argc, char** argv) {
    return composedprogram::run<TstProgramUpgrade>(argc, argv, [](SettingsDatabase& db) {
        db.setValue(QStringLiteral("General"), QStringLiteral("DatabaseVersion"), kOldDatabaseVersion);
        writeOldHotkeyBackup();
    });
}

#include "tst_programupgrade.moc"
