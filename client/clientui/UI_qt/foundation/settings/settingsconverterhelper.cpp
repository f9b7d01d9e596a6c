#include "foundation/settings/settingsconverterhelper.h"

#include <QBitArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>

#include "foundation/configfile.h"
#include "foundation/configlocation.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "foundation/settings/convertersupport.h"
#include "foundation/settings/settingsautostart.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"

namespace {

const char* const kBackupFolder = "backup";
const char* const kVersionsFile = "versions.dat";
const qint32 kVersionsMagic = qint32(0xAAAAAAAA);
const qint32 kVersionsFormat = 1;
const QString kHotkeysTable = QStringLiteral("Hotkeys");
const QString kEndMarkerLine = QStringLiteral("ZZZ=") + QLatin1String(kSettingsEndMarker);

const QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

SettingsDatabase* db() { return SettingsDatabase::instance(); }

// A stored record is one "key=value" line per field, split at its first
// "=". A key read from an old file that holds "=" moved that split: the
// field came back under another name with the rest of the key in its value
// (an event key "Type=5" read as the event's type). Such a key cannot be
// stored and is left out. (Line feeds are dropped by the settings database.)
bool storableKey(const QString& key) { return !key.contains(QLatin1Char('=')); }

QString recordLine(const QString& key, const QString& text) { return key + QLatin1Char('=') + text; }

void convertVersionsFile() {
    QFile file(ConfigLocation::configPath() + QString::fromLatin1(kVersionsFile));
    if (!file.open(QIODevice::ReadOnly)) return;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_8);
    qint32 magic = 0;
    qint32 format = 0;
    in >> magic >> format;
    if (in.status() != QDataStream::Ok || magic != kVersionsMagic || format != kVersionsFormat) return;
    QString latest;
    QMap<QString, qint64> versions;
    in >> latest >> versions;
    // A file cut short would give a half list: leave it where it is.
    if (in.status() != QDataStream::Ok) return;
    file.close();

    moveToBackup(QString::fromLatin1(kVersionsFile));

    const QString latestKey = QStringLiteral("LatestVersion");
    QStringList lines;
    lines << recordLine(latestKey, latest);
    for (auto it = versions.constBegin(); it != versions.constEnd(); ++it) {
        // A build named like the first line would replace the latest version
        // when the list is read.
        if (!storableKey(it.key()) || it.key() == latestKey) continue;
        lines << recordLine(it.key(), QString::number(static_cast<quint64>(it.value())));
    }
    db()->setAll(QStringLiteral("General"), QStringLiteral("Versions"), lines);
}

}  // namespace

namespace convertersupport {

QString valueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList().join(QLatin1Char('\n'));
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QBitArray:
        return bitArrayToString(value.toBitArray());
    default:
        return value.toString();
    }
}

QString orderNumber(int position) { return QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0')); }

void convertHotkeyProfiles(QSettings& file, bool joinProfileLists) {
    db()->createTable(kHotkeysTable);
    file.beginGroup(QStringLiteral("Profiles/Hotkeys"));
    for (const QString& profile : file.childGroups()) {
        if (file.value(profile + QStringLiteral("/isDefaultProfile")).toBool())
            db()->setAll(kHotkeysTable, QStringLiteral("DefaultHotkeysProfile"), profile);
        QStringList lines;
        const int count = file.beginReadArray(profile + QStringLiteral("/Bindings"));
        for (int i = 0; i < count; ++i) {
            file.setArrayIndex(i);
            file.beginGroup(QStringLiteral("Event"));
            for (const QString& key : file.childKeys())
                if (storableKey(key)) lines << recordLine(QStringLiteral("Event_") + key, file.value(key).toString());
            file.endGroup();
            file.beginGroup(QStringLiteral("Action"));
            for (const QString& key : file.childKeys()) {
                if (!storableKey(key)) continue;
                const QVariant value = file.value(key);
                QString text;
                if (joinProfileLists && key == QLatin1String("Profile") && value.typeId() == QMetaType::QStringList)
                    text = value.toStringList().join(QStringLiteral("\\,"));
                else
                    text = value.toString();
                lines << recordLine(QStringLiteral("Action_") + key, text);
            }
            file.endGroup();
            lines << kEndMarkerLine;
        }
        file.endArray();
        db()->setAll(kHotkeysTable, QStringLiteral("Hotkeys/") + profile, lines);
    }
    file.endGroup();
}

}  // namespace convertersupport

void convertSettings(int version) {
    if (version < 2) convertOldSettingsFiles();
    if (version <= 2) convertVersionsFile();
    if (version <= 3) convertHotkeysFromBackup();
    if (version < kCurrentDatabaseVersion)
        db()->setValue(QStringLiteral("General"), QStringLiteral("DatabaseVersion"), kCurrentDatabaseVersion);
}

void convertHotkeysFromBackup() {
    const QString backup = ConfigLocation::configPath() + QString::fromLatin1(kBackupFolder) + QStringLiteral("/hotkeys.ini");
    // Without a backup there is nothing to rebuild from: dropping the group
    // first would leave the user with no hotkey profiles at all (every
    // binding lost), so the profiles the database holds are kept.
    if (!QFile::exists(backup)) return;
    db()->remove(kHotkeysTable, QString());
    db()->beginTransaction();
    {
        QSettings file(backup, QSettings::IniFormat);
        for (const QString& group : file.childGroups())
            if (group == QLatin1String("Profiles")) convertersupport::convertHotkeyProfiles(file, true);
    }
    db()->commitTransaction();
}

bool moveToBackup(const QString& fileName) {
    const QString config = ConfigLocation::configPath();
    const QString backup = config + QString::fromLatin1(kBackupFolder);
    // The old files hold identities' settings and more: the user's alone.
    if (!QDir(backup).exists()) QDir().mkdir(backup, kOwnerOnlyFolder);
    const QString target = backup + QLatin1Char('/') + fileName;
    if (QFile::exists(target)) return false;
    if (!QFile::rename(config + fileName, target)) return false;
    QFile::setPermissions(target, kOwnerOnlyFile);
    return true;
}

void convertOldFriendsFoes() {
    const bool contactsExisted = ContactsConfigFile::exists();
    QSettings* old = ConfigFile::settings();
    if (!old) return;

    old->beginGroup(QStringLiteral("FriendsFoes"));
    const QStringList keys = old->allKeys();
    if (!keys.isEmpty()) {
        QSettings* contacts = contactsExisted ? nullptr : ContactsConfigFile::settings();
        for (const QString& key : keys) {
            if (contacts) contacts->setValue(QStringLiteral("FriendsFoes/") + key, old->value(key));
            old->remove(key);
        }
        if (contacts) contacts->sync();
        old->sync();
    }
    old->endGroup();

    if (old->childGroups().contains(QStringLiteral("FriendFoeDefaults"))) {
        QSettings* contacts = ContactsConfigFile::settings();
        if (contacts && !contacts->childGroups().contains(QStringLiteral("FriendFoeDefaults"))) {
            old->beginGroup(QStringLiteral("FriendFoeDefaults"));
            const QStringList defaults = old->allKeys();
            QList<QVariant> values;
            for (const QString& key : defaults) values << old->value(key);
            old->endGroup();
            contacts->beginGroup(QStringLiteral("FriendFoeDefaults"));
            for (qsizetype i = 0; i < defaults.size(); ++i) contacts->setValue(defaults.at(i), values.at(i));
            contacts->endGroup();
            contacts->sync();
            old->remove(QStringLiteral("FriendFoeDefaults"));
            old->sync();
        }
    }
}

void migrateOldSettingKeys(const QStringList& captureProfileNames) {
    QSettings* old = ConfigFile::settings();
    if (!old) return;
    for (const QString& name : captureProfileNames)
        old->remove(QStringLiteral("Profiles/Capture/") + name + QStringLiteral("/Push-To-Talk"));
    for (const char* key : {"FileTransfer/PlaySoundWhenAllCompleted", "Application/MuteWhenScreenLocked",
                            "OfflineMessagesNew/splitter", "Application/ShowServerQueryClients",
                            "Application/HotkeyDiscard", "Application/Debug/OutgoingPacketloss",
                            "Application/Debug/IncomingPacketloss", "Application/Application/StatusbarSizeGrip"})
        old->remove(QString::fromLatin1(key));
}

namespace {

const QString kServerQueryLogin = QStringLiteral("ServerQuery/AuthLogin");
const QString kServerQueryPassword = QStringLiteral("ServerQuery/AuthPassword");

// The server-query login read from the old settings file while the secrets
// file was still locked; stored once the master password has opened it.
struct PendingServerQueryLogin {
    bool pending = false;
    QString login;
    QString password;
};

PendingServerQueryLogin& pendingServerQueryLogin() {
    static PendingServerQueryLogin pending;
    return pending;
}

// An encrypted secrets file that the current master password does not open
// (none was given yet). Opening it now would read it as empty, and that
// object would serve the whole session: no stored secret would show and no
// write would be let through.
bool secretsFileLocked() { return PasswordConfigFile::isEncrypted() && !PasswordConfigFile::checkMasterPassword(); }

// Stores the login in the secrets file; true once the file on disk has it.
bool storeServerQueryLogin(const QString& login, const QString& password) {
    QSettings* secrets = PasswordConfigFile::settings();
    if (!secrets) return false;
    secrets->setValue(kServerQueryLogin, scrambleText(login, false));
    secrets->setValue(kServerQueryPassword, scrambleText(password, false));
    secrets->sync();
    return secrets->status() == QSettings::NoError;
}

void removeServerQueryLogin(QSettings& file) {
    file.remove(kServerQueryLogin);
    file.remove(kServerQueryPassword);
    file.sync();
}

}  // namespace

void moveServerQueryCredentials() {
    if (!QFile::exists(ConfigLocation::configPath() + ConfigFile::fileName())) return;
    QSettings* old = ConfigFile::settings();
    if (!old || !old->contains(kServerQueryLogin)) return;
    const QString login = old->value(kServerQueryLogin).toString();
    const QString password = old->value(kServerQueryPassword).toString();
    // Moving into a locked secrets file lost the login (the write into the
    // unread file is refused while the old keys were dropped all the same)
    // and left the session without its identities and saved passwords. The
    // move waits for the master password; the old keys stay until then.
    if (secretsFileLocked()) {
        pendingServerQueryLogin() = {true, login, password};
        return;
    }
    // The old file keeps the login unless the secrets file took it.
    if (!storeServerQueryLogin(login, password)) return;
    removeServerQueryLogin(*old);
}

void finishServerQueryCredentialsMove() {
    PendingServerQueryLogin& pending = pendingServerQueryLogin();
    if (!pending.pending || secretsFileLocked()) return;
    const PendingServerQueryLogin login = pending;
    pending = {};
    if (!storeServerQueryLogin(login.login, login.password)) return;

    // The settings conversion may have moved the old file into the backup
    // folder meanwhile, and copied its groups into the settings store: the
    // login leaves both, and the old file is not brought back.
    const QString config = ConfigLocation::configPath();
    if (QFile::exists(config + ConfigFile::fileName())) {
        if (QSettings* old = ConfigFile::settings()) removeServerQueryLogin(*old);
    } else {
        const QString kept = config + QString::fromLatin1(kBackupFolder) + QLatin1Char('/') + ConfigFile::fileName();
        if (QFile::exists(kept)) {
            QSettings old(kept, QSettings::IniFormat);
            removeServerQueryLogin(old);
        }
    }
    const QString table = QStringLiteral("ServerQuery");
    for (const QString& key : {QStringLiteral("AuthLogin"), QStringLiteral("AuthPassword")})
        if (db()->exists(table, key)) db()->remove(table, key);
}

void syncAutostart() {
    if (!SettingsAutostart::exists())
        db()->setValue(QStringLiteral("Application"), QStringLiteral("Autostart"), false);
}

void setAutostart(bool on) {
    db()->setValue(QStringLiteral("Application"), QStringLiteral("Autostart"), on);
    if (on)
        SettingsAutostart::create(QCoreApplication::applicationFilePath());
    else
        SettingsAutostart::remove();
}
