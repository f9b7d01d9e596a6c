// Conversion of the settings files of releases before the settings
// database: run once per database (below version 2) at start-up.

#include <QBitArray>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QSet>
#include <QUuid>

#include "foundation/bbcodetext.h"
#include "foundation/configfile.h"
#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "foundation/settings/convertersupport.h"
#include "foundation/settings/settingsconverterhelper.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"

using convertersupport::orderNumber;
using convertersupport::valueText;

// Carries the open bookmarks file from convertBookmarksGroup() to the recursive
// convertBookmarks(), whose parameters do not include it. It is set only while
// convertBookmarksGroup() runs and is null otherwise.
QSettings* g_bookmarksFile = nullptr;

namespace {

// The old files in the order they are converted: when two of them hold the
// same group and key, the first one wins.
const QStringList kOldFiles = {
    QStringLiteral("vmxclientui_qt.conf"), QStringLiteral("hotkeys.ini"),    QStringLiteral("bookmarks.ini"),
    QStringLiteral("contacts.ini"),        QStringLiteral("whisper.ini"),    QStringLiteral("3DPosition.ini"),
    QStringLiteral("news.ini"),
};

// Groups that convertFile() keeps away from convertGenericGroup(). A name added here also needs
// its own branch there, or the group is passed over without a message. "Profiles" is left out on
// purpose of the lookup: only the one in hotkeys.ini has its own step, any other is converted
// generically.
const QSet<QString> kSpecialGroups = {
    QStringLiteral("Notifications"), QStringLiteral("FriendsFoes"),  QStringLiteral("ClientLogView"),
    QStringLiteral("ServerLogView"), QStringLiteral("WhisperLists"), QStringLiteral("Bookmarks"),
    QStringLiteral("Presets"),       QStringLiteral("Plugins"),
};

// Longest nickname a contact keeps.
const int kContactNameLength = 30;

SettingsDatabase* db() { return SettingsDatabase::instance(); }

// The default stands in only for a missing key; a key that is there with an empty value stays
// empty. Numeric defaults become text too: 0.0 gives "0" and -1 gives "-1".
QString text(QSettings& s, const QString& key, const QVariant& defaultValue = QVariant()) {
    return s.value(key, defaultValue).toString();
}

// Brings the spellings QVariant accepts to one form: "1" and "TRUE" become "true", while "0",
// "False" and an empty value become "false".
QString boolText(QSettings& s, const QString& key, bool defaultValue) {
    return s.value(key, defaultValue).toBool() ? QStringLiteral("true") : QStringLiteral("false");
}

// Whisper-list entry types the whisper lists know: 1 a client, 2 a channel.
int whisperEntryTypeFromString(const QString& type) {
    if (type == QLatin1String("Client")) return 1;
    if (type == QLatin1String("Channel")) return 2;
    uilog::warning(QStringLiteral("Invalid whisper entry type: ") + type);
    return 0;
}

// Each child group is a server, and each group inside it is an array named after a channel id. All
// channels of a server end up in one flat list of lines, where a "ChannelID=" line opens the block
// of the entries after it. A channel with two entries gives 1 + 2 * 8 = 17 lines, with "Order"
// running 001, 002 and starting again at the next channel.
void convertPositions3D(QSettings& s) {
    const QString table = QStringLiteral("Positions3D");
    for (const QString& server : s.childGroups()) {
        s.beginGroup(server);
        QStringList lines;
        for (const QString& channel : s.childGroups()) {
            lines << QStringLiteral("ChannelID=") + channel;
            // QSettings stores an array as a group, which is why childGroups() lists the channels
            // and the same name can be opened as an array here.
            const int count = s.beginReadArray(channel);
            for (int i = 0; i < count; ++i) {
                s.setArrayIndex(i);
                lines << QStringLiteral("Name=") + text(s, QStringLiteral("name"))
                      << QStringLiteral("Id=") + text(s, QStringLiteral("id"))
                      << QStringLiteral("Uid=") + text(s, QStringLiteral("uid"))
                      << QStringLiteral("Type=") + text(s, QStringLiteral("type"))
                      << QStringLiteral("PosX=") + text(s, QStringLiteral("pos_x"), 0.0)
                      << QStringLiteral("PosY=") + text(s, QStringLiteral("pos_y"), 0.0)
                      << QStringLiteral("PosZ=") + text(s, QStringLiteral("pos_z"), 0.0)
                      << QStringLiteral("Order=") + orderNumber(i + 1);
            }
            s.endArray();
        }
        s.endGroup();
        db()->setAll(table, server, lines);
    }
}

// Handles two shapes of group. A flat one gives one record per key. One with subgroups gives one
// record per subgroup path, holding the "name=value" lines of the keys directly in it.
void convertGenericGroup(QSettings& s, const QString& group) {
    const QString table = group == QLatin1String("ask") ? QStringLiteral("Ask") : group;
    s.beginGroup(group);
    if (s.childGroups().isEmpty()) {
        for (const QString& key : s.childKeys()) db()->setAll(table, key, valueText(s.value(key)));
        s.endGroup();
        return;
    }
    const bool profiles = group == QLatin1String("Profiles");
    QStringList paths;
    QHash<QString, QStringList> linesByPath;
    // allKeys() goes down through all levels and gives names relative to the group.
    // "Capture/Mic/Device" is split at the last slash into path "Capture/Mic" and name "Device". A
    // key without a slash, next to subgroups, is both path and name, so it gets a record of its
    // own.
    for (const QString& key : s.allKeys()) {
        const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
        const QString path = slash < 0 ? key : key.left(slash);
        const QString name = slash < 0 ? key : key.mid(slash + 1);
        // The flag becomes one value for the whole table instead of a line in the profile's
        // record: "Capture/Mic/isDefaultProfile" stores DefaultCaptureProfile = "Mic". Its own
        // value is not looked at. A path that does not start with "Capture" counts as playback.
        if (profiles && name == QLatin1String("isDefaultProfile")) {
            // Only the profile marked default carries the key at all.
            const QString profile = path.section(QLatin1Char('/'), -1);
            const QString defaultKey = path.startsWith(QLatin1String("Capture"))
                                           ? QStringLiteral("DefaultCaptureProfile")
                                           : QStringLiteral("DefaultPlaybackProfile");
            db()->setValue(QStringLiteral("Profiles"), defaultKey, profile);
            continue;
        }
        // QHash keeps no order, so the paths are listed separately, in the order they first turn
        // up.
        if (!linesByPath.contains(path)) paths << path;
        linesByPath[path] << name + QLatin1Char('=') + valueText(s.value(key));
    }
    s.endGroup();
    for (const QString& path : paths) db()->setAll(table, path, linesByPath.value(path));
}

// An array entry names its plugin under "plugin" when it is active and under "deactivated" when it
// is not. The database has one record per plugin with true or false instead. If an entry has both
// keys, "plugin" decides; one with neither is skipped.
void convertPlugins(QSettings& s) {
    const QString table = QStringLiteral("Plugins");
    // Comes before the loop so that the table is asked for even when the array is empty. The other
    // steps with a createTable() call do the same.
    db()->createTable(table);
    const int count = s.beginReadArray(table);
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        const QString plugin = text(s, QStringLiteral("plugin"));
        const QString deactivated = text(s, QStringLiteral("deactivated"));
        if (!plugin.isEmpty())
            db()->setAll(table, plugin, true);
        else if (!deactivated.isEmpty())
            db()->setAll(table, deactivated, false);
    }
    s.endArray();
}

// The old file numbers its presets and keeps the name as a value; here the name becomes the
// record's key and the number is dropped.
void convertPresets(QSettings& s) {
    const QString table = QStringLiteral("Presets");
    db()->createTable(table);
    s.beginGroup(table);
    for (const QString& n : s.childGroups()) {
        bool number = false;
        n.toUInt(&number, 10);
        // Takes plain unsigned numbers only: group "12" is read, "abc" and "-1" are not.
        if (!number) continue;
        QStringList lines;
        // "BanIndex" and "BanTime" are stored as "Index" and "Time". A preset without "BanIndex"
        // gets -1, so it cannot be mistaken for index 0.
        lines << QStringLiteral("Message=") + text(s, n + QStringLiteral("/Message"))
              << QStringLiteral("Type=") + text(s, n + QStringLiteral("/Type"), 0)
              << QStringLiteral("Index=") + text(s, n + QStringLiteral("/BanIndex"), -1)
              << QStringLiteral("Time=") + text(s, n + QStringLiteral("/BanTime"), 0);
        db()->setAll(table, text(s, n + QStringLiteral("/Name")), lines);
    }
    s.endGroup();
}

// Opens bookmarks.ini itself and ignores the file in which convertFile() met the group, because
// convertBookmarks() reads through g_bookmarksFile.
void convertBookmarksGroup() {
    db()->createTable(QStringLiteral("Bookmarks"));
    g_bookmarksFile = new QSettings(ConfigLocation::configPath() + QStringLiteral("bookmarks.ini"), QSettings::IniFormat);
    if (g_bookmarksFile->childGroups().contains(QStringLiteral("Bookmarks"))) {
        // The array has to be open before the call: convertBookmarks() only moves the index within
        // the array that is current.
        const int count = g_bookmarksFile->beginReadArray(QStringLiteral("Bookmarks"));
        convertBookmarks(count, QString());
        g_bookmarksFile->endArray();
    }
    // Closed here, before convertFile() moves the file to the backup. The null pointer lets
    // convertBookmarks() notice a call from anywhere else.
    delete g_bookmarksFile;
    g_bookmarksFile = nullptr;
}

void convertWhisperLists(QSettings& s) {
    const QString table = QStringLiteral("WhisperLists");
    db()->createTable(table);
    s.beginGroup(table);
    for (const QString& list : s.childGroups()) {
        // Only groups named by a UUID are whisper lists; the all-zero UUID is left out as well.
        if (QUuid::fromString(list).isNull()) continue;
        QStringList lines;
        const int type = s.value(list + QStringLiteral("/type"), 0).toInt();
        // The UUID is used in two ways in the old file: as a key whose value is the list's name,
        // and as the group with the list's settings. A list whose type is neither 1 nor 2 keeps
        // just these three lines.
        lines << QStringLiteral("Name=") + text(s, list)
              << QStringLiteral("Index=") + text(s, list + QStringLiteral("/index"), 0)
              << QStringLiteral("Type=") + text(s, list + QStringLiteral("/type"), 0);
        if (type == 1) {
            const int count = s.beginReadArray(list);
            for (int i = 0; i < count; ++i) {
                s.setArrayIndex(i);
                const QString entryType = text(s, QStringLiteral("type"));
                // An entry of unknown type is dropped, but the others keep their position: if the
                // second of three is dropped, the orders are 001 and 003.
                if (whisperEntryTypeFromString(entryType) == 0) continue;
                lines << QStringLiteral("Name=") + text(s, QStringLiteral("name"))
                      << QStringLiteral("Type=") + entryType
                      << QStringLiteral("Uid=") + text(s, QStringLiteral("uid"))
                      << QStringLiteral("Order=") + orderNumber(i + 1);
            }
            s.endArray();
        } else if (type == 2) {
            // A list of type 2 has no entries of its own; its target is described by single values
            // in the group.
            lines << QStringLiteral("GroupType=") + text(s, list + QStringLiteral("/groupType"), 0)
                  << QStringLiteral("GroupTargetMode=") + text(s, list + QStringLiteral("/groupTargetMode"), 0)
                  << QStringLiteral("TargetGroupID=") + text(s, list + QStringLiteral("/targetGroupID"), 0)
                  << QStringLiteral("TargetGroupName=") + text(s, list + QStringLiteral("/targetGroupName"))
                  << QStringLiteral("TargetServerUid=") + text(s, list + QStringLiteral("/targetServerUid"))
                  << QStringLiteral("TargetServerName=") + text(s, list + QStringLiteral("/targetServerName"));
        }
        db()->setAll(table, list, lines);
    }
    s.endGroup();
}

// Gives the colour as one decimal number made of alpha, red, green and blue. Opaque red is
// 0xFFFF0000, stored as "4294901760".
QString colourText(const QVariant& value) { return QString::number(value.value<QColor>().rgba()); }

void convertLogView(QSettings& s, const QString& group) {
    db()->createTable(group);
    s.beginGroup(group);
    // Without this check a missing level would be stored as an empty text; this way no record is
    // written. The two lists below are likewise written only when they have entries.
    if (s.contains(QStringLiteral("LogLevel"))) {
        const QVariant level = s.value(QStringLiteral("LogLevel"));
        // A level that QSettings does not give back as a bit array is taken over as text.
        const QString bits = level.typeId() == QMetaType::QBitArray ? bitArrayToString(level.toBitArray()) : valueText(level);
        db()->setAll(group, QStringLiteral("LogLevel"), bits);
    }
    QStringList excludes;
    int count = s.beginReadArray(QStringLiteral("FilterExclude"));
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        excludes << QStringLiteral("Exclude=") + text(s, QStringLiteral("exclude"));
    }
    s.endArray();
    if (!excludes.isEmpty()) db()->setAll(group, QStringLiteral("FilterExclude"), excludes);

    QStringList highlights;
    count = s.beginReadArray(QStringLiteral("Highlight"));
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        // Three lines per highlight, in a fixed sequence without a number, so their order in the
        // list is what keeps a keyword with its colours.
        highlights << QStringLiteral("Keyword=") + text(s, QStringLiteral("keyword"))
                   << QStringLiteral("Foreground=") + colourText(s.value(QStringLiteral("foreground")))
                   << QStringLiteral("Background=") + colourText(s.value(QStringLiteral("background")));
    }
    s.endArray();
    if (!highlights.isEmpty()) db()->setAll(group, QStringLiteral("Highlight"), highlights);
    s.endGroup();
}

void convertContacts(QSettings& s) {
    const QString table = QStringLiteral("Contacts");
    db()->createTable(table);
    const int count = s.beginReadArray(QStringLiteral("FriendsFoes"));
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        QStringList ids;
        // The ids are an array nested in the contact's entry. It must be closed again before
        // "Nickname" and the other fields are read, since until then keys are looked up inside
        // "IDS". Closing it returns to contact i.
        const int idCount = s.beginReadArray(QStringLiteral("IDS"));
        for (int j = 0; j < idCount; ++j) {
            s.setArrayIndex(j);
            const QString id = text(s, QStringLiteral("ID"));
            if (!id.isEmpty()) ids << id;
        }
        s.endArray();
        const QString nickname = text(s, QStringLiteral("Nickname"));
        // A contact needs at least one id and a nickname. Skipped ones leave a gap in the record
        // keys, which follow the old position: if the second of three is skipped, the keys are "0"
        // and "2".
        if (ids.isEmpty() || nickname.isEmpty()) continue;

        int friendState = s.value(QStringLiteral("Friend"), 0).toInt();
        // Numbers outside 0 to 2 fall back to 2 here but to 0 for NickShowType below. Text that is
        // no number reads as 0, which is in range and stays.
        if (friendState < 0 || friendState > 2) friendState = 2;
        int nickShowType = s.value(QStringLiteral("NickShowType"), 0).toInt();
        if (nickShowType < 0 || nickShowType > 2) nickShowType = 0;

        QStringList lines;
        lines << QStringLiteral("Nickname=") + nickname.left(kContactNameLength)
              << QStringLiteral("Friend=") + QString::number(friendState);
        for (const char* key : {"Automute", "IgnorePublicMessages", "IgnorePrivateMessages", "IgnorePokes",
                                "IgnoreAvatar", "IgnoreAwayMessage"})
            lines << QString::fromLatin1(key) + QLatin1Char('=') + boolText(s, QString::fromLatin1(key), false);
        // WhisperAllow is the one switch here that is on when the key is missing. "lastSeen" and
        // "lastSeenServerAddres" are looked up exactly as spelled, while the new names differ from
        // them. Several ids share the single "IDS=" entry, separated by line feeds.
        lines << QStringLiteral("NickShowType=") + QString::number(nickShowType)
              << QStringLiteral("HaveVolumeModifier=") + boolText(s, QStringLiteral("HaveVolumeModifier"), false)
              << QStringLiteral("VolumeModifier=") + text(s, QStringLiteral("VolumeModifier"), 0.0)
              << QStringLiteral("WhisperAllow=") + boolText(s, QStringLiteral("WhisperAllow"), true)
              << QStringLiteral("PhoneticNickname=") + text(s, QStringLiteral("PhoneticNickname")).left(kContactNameLength)
              << QStringLiteral("LastSeen=") + text(s, QStringLiteral("lastSeen"))
              << QStringLiteral("LastSeenServerName=") + text(s, QStringLiteral("LastSeenServerName"))
              << QStringLiteral("LastSeenServerAddress=") + text(s, QStringLiteral("lastSeenServerAddres"))
              << QStringLiteral("IDS=") + ids.join(QLatin1Char('\n'));
        db()->setAll(table, QString::number(i), lines);
    }
    s.endArray();
}

void convertNotifications() {
    const QString table = QStringLiteral("Notifications");
    db()->createTable(table);
    // The settings come from ConfigFile, not from the file convertFile() has open. Without them
    // the step ends after the table has been set up.
    QSettings* old = ConfigFile::settings();
    if (!old) return;
    old->beginGroup(table);
    for (const QString& key : old->allKeys()) {
        const QVariant value = old->value(key);
        QString valueString;
        // Lists and maps are flattened with commas: a list gives "a,b", and a map gives "a=1,b=0"
        // in key order. A map value that is no number becomes 0.
        if (value.typeId() == QMetaType::QStringList) {
            valueString = value.toStringList().join(QLatin1Char(','));
        } else if (value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            QStringList pairs;
            // Both parts in one pass: filled in one after the other, a "%1"
            // or "%2" in a name was itself taken for a place to fill.
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                pairs << QStringLiteral("%1=%2").arg(it.key(), QString::number(it.value().toUInt()));
            valueString = pairs.join(QLatin1Char(','));
        } else {
            valueString = value.toString();
        }
        db()->setAll(table, key, valueString);
    }
    // The settings object was only borrowed; with the group left open, later lookups through it
    // would still start inside "Notifications".
    old->endGroup();
}

// Converts one old file and then moves it to the backup. A missing file is no error, because not
// every installation has all of them.
void convertFile(const QString& fileName) {
    const QString path = ConfigLocation::configPath() + fileName;
    if (!QFile::exists(path)) return;
    {
        QSettings s(path, QSettings::IniFormat);
        if (fileName == QLatin1String("news.ini")) {
            for (const QString& key : s.childKeys()) db()->setValue(QStringLiteral("News"), key, text(s, key));
        } else {
            const bool hotkeys = fileName == QLatin1String("hotkeys.ini");
            bool skip = false;
            // QSettings shows the keys of an INI file's [General] section as keys without a group,
            // so they arrive here and go to the table of that name.
            for (const QString& key : s.childKeys()) {
                if (hotkeys && key == QLatin1String("Converted")) {
                    // Only a "Converted" key that is there and false stops the conversion; a
                    // hotkey file without the key is converted. The key itself is not stored.
                    if (!s.value(key, false).toBool()) skip = true;
                    continue;
                }
                db()->setAll(QStringLiteral("General"), key, s.value(key));
            }
            // An old hotkey file marked as not converted stays where it is.
            if (skip) return;

            if (fileName == QLatin1String("3DPosition.ini")) {
                convertPositions3D(s);
            } else {
                // The group names are listed once, before the first step runs. Each step has to
                // close the groups and arrays it opens in this object, or the next one would look
                // up its group in the wrong place.
                for (const QString& group : s.childGroups()) {
                    // This test must come first: "Profiles" is not a special group, so the next
                    // branch would otherwise take the hotkey profiles as well.
                    if (group == QLatin1String("Profiles") && hotkeys)
                        convertersupport::convertHotkeyProfiles(s, false);
                    else if (!kSpecialGroups.contains(group))
                        convertGenericGroup(s, group);
                    else if (group == QLatin1String("Plugins"))
                        convertPlugins(s);
                    else if (group == QLatin1String("Presets"))
                        convertPresets(s);
                    else if (group == QLatin1String("Bookmarks"))
                        convertBookmarksGroup();
                    else if (group == QLatin1String("WhisperLists"))
                        convertWhisperLists(s);
                    else if (group == QLatin1String("ServerLogView") || group == QLatin1String("ClientLogView"))
                        convertLogView(s, group);
                    else if (group == QLatin1String("FriendsFoes"))
                        convertContacts(s);
                    else if (group == QLatin1String("Notifications"))
                        convertNotifications();
                }
            }
        }
    }
    // The block above has ended, so the QSettings object on this file is destroyed before the file
    // is moved. The early returns leave the file in place.
    moveToBackup(fileName);
}

}  // namespace

void convertOldSettingsFiles() {
    // Without an open database nothing is read or moved, so the old files stay as they are.
    if (!db()->database().isOpen()) return;
    // All files and the new version number go into one transaction, so the version is not
    // committed without the data it stands for.
    db()->beginTransaction();
    for (const QString& fileName : kOldFiles) convertFile(fileName);
    // These removals come after the loop because the converted files may have brought in the
    // entries they delete.
    db()->remove(QStringLiteral("Devices"), QString());
    db()->remove(QStringLiteral("General"), QStringLiteral("ConfigFileVersion"));
    db()->setValue(QStringLiteral("General"), QStringLiteral("DatabaseVersion"), kCurrentDatabaseVersion);
    db()->commitTransaction();
}

// Converts the entries of the array now open in g_bookmarksFile and calls itself for folders. The
// prefix is the order text of the enclosing folder, empty at the top level.
void convertBookmarks(int count, const QString& prefix) {
    if (!g_bookmarksFile) {
        // Reached only through the bookmarks group conversion, which opens
        // the file first; going on without it would read through a null
        // pointer.
        uilog::assertion(QStringLiteral("g_bookmarksFile"));
        return;
    }
    QSettings& s = *g_bookmarksFile;
    const QString table = QStringLiteral("Bookmarks");
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        const bool folder = s.value(QStringLiteral("isFolder"), false).toBool();
        const QString name = text(s, QStringLiteral("Name"));
        QString uuid = text(s, QStringLiteral("Uuid"));
        // The UUID is the record's key, so an entry without one gets a new one.
        if (uuid.isEmpty()) uuid = QUuid::createUuid().toString();

        if (folder) {
            // The order text spells out the place in the tree. A folder in second place gets
            // "002/folder/", its first bookmark "002/folder/001", and a folder in third place
            // inside it "002/folder/003/folder/".
            const QString order = prefix + orderNumber(i + 1) + QStringLiteral("/folder/");
            db()->setAll(table, uuid,
                         QStringList{QStringLiteral("isFolder=true"), QStringLiteral("Name=") + name,
                                     QStringLiteral("Order=") + order});
            // Opens the array inside the current entry. The nested call moves only that inner
            // index, and endArray() brings this loop back to its own entry.
            const int children = s.beginReadArray(QStringLiteral("folder"));
            convertBookmarks(children, order);
            s.endArray();
            continue;
        }

        const QString order = prefix + orderNumber(i + 1);
        QStringList lines;
        lines << QStringLiteral("Name=") + name;
        // Keys without special treatment are copied under their old names, so unknown ones are
        // kept too. The keys skipped below are written separately, which keeps them from appearing
        // twice.
        for (const QString& key : s.childKeys()) {
            if (key == QLatin1String("Nick")) {
                lines << QStringLiteral("Nick=") + stripBBCode(text(s, key));
                continue;
            }
            if (key == QLatin1String("SoundPack") || key == QLatin1String("ServerIconPath") ||
                key == QLatin1String("ChannelID") || key == QLatin1String("Uuid") || key == QLatin1String("Name"))
                continue;
            lines << key + QLatin1Char('=') + text(s, key);
        }
        lines << QStringLiteral("Uuid=") + uuid;
        QString soundPack = text(s, QStringLiteral("SoundPack"));
        // The old file holds the displayed word for the default, so it is compared with the
        // translation in use now. An empty text takes its place and no longer depends on the
        // language.
        if (soundPack == QCoreApplication::translate("QObject", "Default")) soundPack.clear();
        lines << QStringLiteral("SoundPack=") + soundPack;
        const QString iconPath = text(s, QStringLiteral("ServerIconPath"));
        if (!iconPath.isEmpty()) lines << QStringLiteral("ServerIconPath=") + iconPath;
        // ChannelID is written even when the old entry has none, with an empty value, unlike the
        // icon path, which is then left out.
        lines << QStringLiteral("ChannelID=") + text(s, QStringLiteral("ChannelID"))
              << QStringLiteral("Order=") + order;
        db()->setAll(table, uuid, lines);
    }
}
