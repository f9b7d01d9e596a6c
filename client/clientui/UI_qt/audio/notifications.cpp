/*
 * Turns client events into sounds or speech, using installed sound packs and settings kept per
 * pack. Each pack folder maps to an entry table by event id that holds the script, the on/off
 * state and the text location. Scripts come from the pack's settings.ini, while the other two are
 * stored in the settings database as differences from built-in defaults. Playing looks up the
 * entry, applies the mute and repeat rules, parses the script and passes it to the client library
 * or the speech engine. A pack has to be registered before its scripts and settings can be filled
 * in, and changed settings reach the database on an explicit save or on destruction.
 */
#include "audio/notifications.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>


#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "audio/soundscript.h"
#include "audio/texttospeech.h"
#include "common/filetransfer/pathconfinement.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"

namespace {

const QString kGroup = QStringLiteral("Notifications");
// Besides being the fallback pack, this one lends its two test sounds to packs that have none of
// their own, see readSoundScript.
const QString kDefaultPack = QStringLiteral("default");
// The opener and closer frame the argument of a script such as play("a.wav"). They hold the
// quotes, so they match only after restoreQuotes has put back what the INI form leaves out.
const QString kOpener = QStringLiteral("(\"");
const QString kCloser = QStringLiteral("\")");
const QString kChannel = QStringLiteral("ClientUI");
// The own client's "speakers muted" property.
constexpr int kOutputMutedProperty = 6;

void logAt(int level, const QString& text) { uilog::write(level, text, kChannel); }

// Takes ownership of a string allocated by the client library: the text is copied, then released
// with the library's own free function. The caller must not touch the pointer afterwards. Null
// gives an empty string.
QString fromLibrary(char* text) {
    const QString s = QString::fromUtf8(text ? text : "");
    if (text) vmxclient_freeMemory(text);
    return s;
}

// An INI value as text: an unquoted value holding "," comes back as a list,
// which QSettings writes back joined with ", ".
QString iniText(const QVariant& value) {
    // For example say(a,b) is read as the two items "say(a" and "b)" and comes out as say(a, b),
    // so the spacing after a comma is normalised.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

using soundscript::isRegularFile;

// These two events start switched off, so their state is stored under "Enabled" while the others
// are stored under "Disabled". loadNotificationSettings names the same two ids itself; a change
// here has to be made there as well.
bool isDefaultOff(NotificationId id) {
    return id == notify::CHANNEL_DELETED_BY_SERVER || id == notify::CHANNEL_EDITED_OTHER_BY_SERVER;
}

// Empty text yields one empty item, not an empty list. The callers cope because an empty item
// fails the number conversion or the check for a key=value pair.
QStringList splitKeepEmpty(const QString& text) { return text.split(QLatin1Char(',')); }

}  // namespace

Notifications* Notifications::s_instance = nullptr;
Notifications::Options Notifications::s_options;

// Created on first use with the options last given to createInstance, or default ones. The pointer
// is set only after the constructor returns, so nothing the constructor runs may call instance():
// it would start building a second object.
Notifications* Notifications::instance() {
    if (!s_instance) s_instance = new Notifications(s_options);
    return s_instance;
}

void Notifications::createInstance(Options options) {
    s_options = std::move(options);
    // The old object goes first because its destructor saves its settings, which the new
    // constructor then reads back. The other way round the new object would start from stale
    // values.
    destroyInstance();
    s_instance = new Notifications(s_options);
}

void Notifications::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

// The order matters: the current pack is settled before any pack is read, since readSoundScript
// compares the lender with it, and each pack is registered before its scripts and settings are
// loaded into the entries.
Notifications::Notifications(Options options) {
    m_soundFolder = options.soundFolder.isEmpty() ? ConfigLocation::applicationPath() + QStringLiteral("sound/")
                                                  : options.soundFolder;
    if (!m_soundFolder.endsWith(QLatin1Char('/'))) m_soundFolder += QLatin1Char('/');
    m_clock = options.clock;
    // The clock can be replaced through the options, which lets a caller control the
    // once-per-second rule in playNotification.
    if (!m_clock) m_clock = [] { return QTime::currentTime(); };
    SettingsDatabase* db = SettingsDatabase::instance();
    // 1. The current pack: the stored one only while its folder exists.
    const QString stored = db->getValue(kGroup, QStringLiteral("SoundPack"), kDefaultPack).toString();
    // The stored name is joined to a path, so it has to pass the name check before the folder is
    // looked up. Otherwise the default pack is used, and the stored value is not rewritten at this
    // point.
    m_currentPack = (checkConfinedName(stored.toStdString()) == 0 && QFileInfo(m_soundFolder + stored).isDir())
                        ? stored
                        : kDefaultPack;
    // 2. The important sounds.
    const QString important = db->getValue(kGroup, QStringLiteral("ImportantSounds"), QStringLiteral("Empty")).toString();
    // "Empty" is the marker for a setting that was never stored and selects the built-in set. An
    // empty value is a different case: it means that no sound is important.
    if (important == QLatin1String("Empty")) {
        m_importantSounds = defaultImportantSounds();
    } else if (!important.isEmpty()) {
        for (const QString& part : splitKeepEmpty(important)) {
            bool ok = false;
            const NotificationId id = part.toUInt(&ok);
            // Text that is no number and ids that are no known event are dropped silently.
            if (ok && notify::isEvent(id)) m_importantSounds.insert(id);
        }
    }
    // 3. Every installed pack.
    for (const QString& folder : getSoundPacks()) {
        registerNotifications(folder);
        readSoundPack(folder);
        loadNotificationSettings(folder);
    }
    // 4.
    m_notifyWhichSounds = db->getValue(kGroup, QStringLiteral("NotifyWhichSounds"), 1).toInt();
    // 5. The speech engine.
    unsigned int error = kErrorTts;
    // The error starts out as a failure code, so a factory that returns an object without writing
    // 0 still counts as failed. Without an engine the "say" scripts report failure, while "play"
    // scripts work as usual.
    TextToSpeech* speech = options.makeSpeech ? options.makeSpeech(&error) : new TextToSpeech(&error);
    if (error != 0 || !speech) {
        logAt(4, QStringLiteral("Failed to init text to speech engine"));
        delete speech;
        speech = nullptr;
    }
    m_textToSpeech = speech;
}

Notifications::~Notifications() {
    // Settings are saved while the entries still exist, and only for packs found on disk now. A
    // pack whose folder has gone keeps what the database last held for it.
    const QStringList installed = getSoundPacks();
    for (const QString& folder : installed) saveNotificationSettings(folder);
    for (SoundPackData* pack : std::as_const(m_packs)) {
        qDeleteAll(pack->entries);
        delete pack;
    }
    m_packs.clear();
    delete m_textToSpeech;
    m_textToSpeech = nullptr;
    saveImportantSounds();
    // The pointer is cleared only if it refers to this object, so destroying a separately made
    // instance leaves the shared one in place.
    if (s_instance == this) s_instance = nullptr;
}

QTime Notifications::now() const { return m_clock(); }

// ---------------------------------------------------------------- ids

void Notifications::registerNotifications(const QString& folder) {
    for (const notify::EventName& e : notify::events())
        registerNotification(folder, e.id, QString::fromLatin1(e.name));
    // Poke events start with all three text location bits set. The value must agree with
    // defaultTextLocation, because saving leaves out locations equal to that default.
    for (NotificationId poke : {notify::OTHER_RECEIVED_POKE, notify::OTHER_SENT_POKE})
        if (NotificationEntry* entry = findNotification(folder, poke)) entry->textLocation = 7;
}

void Notifications::registerNotification(const QString& folder, NotificationId id, const QString& name) {
    // The reference is to the map's own slot: operator[] inserts a null pointer for an unknown
    // folder, and the assignment below stores the new pack straight into the map.
    SoundPackData*& pack = m_packs[folder];
    if (!pack) {
        pack = new SoundPackData;
        pack->folder = folder;
    }
    auto* entry = new NotificationEntry;
    entry->name = name;
    // The pack owns its entries, so the replaced one is deleted here. Pointers obtained earlier
    // from findNotification for this id become invalid.
    if (NotificationEntry* old = pack->entries.value(id)) delete old;
    pack->entries.insert(id, entry);
}

// Gives null for an unknown pack as well as for an unknown id, so callers need one check for both.
// The entry stays owned by the pack.
NotificationEntry* Notifications::findNotification(const QString& folder, NotificationId id) const {
    const SoundPackData* pack = m_packs.value(folder);
    return pack ? pack->entries.value(id) : nullptr;
}

// The baseline for saving and resetting: 7 is all three bits (1 + 2 + 4), 1 is just the lowest.
// textLocationModes turns the bits into modes.
int Notifications::defaultTextLocation(NotificationId id) {
    return (id == notify::OTHER_RECEIVED_POKE || id == notify::OTHER_SENT_POKE) ? 7 : 1;
}

// ---------------------------------------------------------------- packs

QString Notifications::settingsPath(const QString& folder) const {
    // Plain joining without a check of the name. Code that opens the file checks the folder name
    // first, through settingsReadable or directly in writeSoundScripts.
    return m_soundFolder + folder + QStringLiteral("/settings.ini");
}

// The file is read only when it is a regular file of a sane size: a FIFO
// would block the UI thread, /dev/zero or a huge file would fill memory.
bool Notifications::settingsReadable(const QString& folder) const {
    if (checkConfinedName(folder.toStdString()) != 0) return false;
    qint64 size = 0;
    if (!isRegularFile(settingsPath(folder), &size)) return false;
    // A file of exactly the limit is still accepted.
    if (size > kMaxSettingsFileBytes) {
        logAt(4, QStringLiteral("Sound pack settings too large, ignored: ") + folder);
        return false;
    }
    return true;
}

// Scans the sound folder on each call, so packs added or removed while the program runs are
// noticed. A folder counts as a pack if it holds a settings.ini.
QStringList Notifications::getSoundPacks() const {
    QDir dir(m_soundFolder);
    QMap<QString, QString> byName;
    for (const QString& folder : dir.entryList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (!QFile::exists(settingsPath(folder))) continue;
        // Keyed by the lower-cased display name, which makes the result sorted without regard to
        // case. Folders with equal names share one key, and the one read last is the one listed.
        byName.insert(getSoundPackName(folder).toLower(), folder);
    }
    return byName.values();
}

// Runs a full scan that opens the settings of the packs found, so it is too costly to call for
// each event played.
bool Notifications::isInstalled(const QString& folder) const { return getSoundPacks().contains(folder); }

QString Notifications::getSoundPackName(const QString& folder) const {
    if (!settingsReadable(folder)) return {};
    QSettings ini(settingsPath(folder), QSettings::IniFormat);
    return iniText(ini.value(QStringLiteral("info/name")));
}

// Answers from the flag kept at the last readSoundPack, not from the file. An unknown pack counts
// as writable here.
bool Notifications::isSoundPackReadOnly(const QString& folder) const {
    const SoundPackData* pack = m_packs.value(folder);
    return pack && pack->readOnly;
}

QString Notifications::restoreQuotes(QString value, bool sayToo) { return soundscript::restoreQuotes(value, sayToo); }

// Refreshes the pack's flags, display name and scripts from its settings.ini. The on/off states
// and text locations of entries that already exist are left as they are.
void Notifications::readSoundPack(const QString& folder) {
    if (!isInstalled(folder)) {
        logAt(4, QStringLiteral("Soundpack ") + folder + QStringLiteral(" not found, reverting to default soundpack"));
        SettingsDatabase::instance()->remove(kGroup, QStringLiteral("SoundPack"));
        m_currentPack = kDefaultPack;
    }
    // Registration creates the pack object, which is used below without a null check.
    if (!m_packs.contains(folder)) {
        registerNotifications(folder);
        loadNotificationSettings(folder);
    }
    SoundPackData* pack = m_packs.value(folder);
    pack->folder = folder;
    pack->readOnly = false;
    pack->displayName.clear();
    QHash<QString, QString> scripts;
    if (settingsReadable(folder)) {
        QSettings ini(settingsPath(folder), QSettings::IniFormat);
        pack->readOnly = ini.value(QStringLiteral("info/readonly"), false).toBool();
        pack->displayName = iniText(ini.value(QStringLiteral("info/name")));
        ini.beginGroup(QStringLiteral("soundfiles"));
        // Scripts are stored without quotes, so they are restored here before anything searches
        // for the opener and closer.
        for (const QString& key : ini.childKeys())
            scripts.insert(key, restoreQuotes(iniText(ini.value(key))));
    }
    for (auto it = pack->entries.begin(); it != pack->entries.end(); ++it) {
        NotificationEntry* entry = it.value();
        const NotificationId id = it.key();
        // A key that is present wins even with an empty value, so a pack can silence one event
        // without the fallbacks below stepping in.
        if (scripts.contains(entry->name)) {
            entry->soundScript = scripts.value(entry->name);
        } else if (id == notify::SPECIAL_SOUND_TEST || id == notify::SPECIAL_3D_TEST) {
            entry->soundScript = readSoundScript(kDefaultPack, id);
        } else if (id == notify::CHAT_SENT_MESSAGE_CLIENT || id == notify::CHAT_SENT_MESSAGE_CHANNEL ||
                   id == notify::CHAT_SENT_MESSAGE_SERVER) {
            // The client, channel and server variants fall back to one common key, so a pack can
            // cover all three with a single CHAT_SENT_MESSAGE line. With that key absent the
            // script is empty and the event stays silent.
            entry->soundScript = scripts.value(QStringLiteral("CHAT_SENT_MESSAGE"));
        } else if (id == notify::CHAT_RECEIVED_MESSAGE_CLIENT || id == notify::CHAT_RECEIVED_MESSAGE_CHANNEL ||
                   id == notify::CHAT_RECEIVED_MESSAGE_SERVER) {
            entry->soundScript = scripts.value(QStringLiteral("CHAT_RECEIVED_MESSAGE"));
        } else {
            entry->soundScript.clear();
        }
    }
}

// Lends one of the two test sounds of another pack, rewritten so that it resolves from the
// borrower's folder. It gives nothing when the lender is the current pack, or when the lender has
// not been read yet or has no script for the event.
QString Notifications::readSoundScript(const QString& lender, NotificationId id) {
    if (lender.isEmpty() || lender == m_currentPack) return {};
    NotificationEntry* entry = findNotification(lender, id);
    if (!entry || entry->soundScript.isEmpty()) return {};
    if (id != notify::SPECIAL_SOUND_TEST && id != notify::SPECIAL_3D_TEST) return {};
    if (!settingsReadable(lender)) return {};
    QSettings ini(settingsPath(lender), QSettings::IniFormat);
    QString script = restoreQuotes(iniText(ini.value(QStringLiteral("soundfiles/") + notify::nameOf(id))), false);
    const qsizetype opener = script.indexOf(kOpener);
    // The opener needs a command name in front of it, so index 0 is refused just like a missing
    // opener.
    if (opener <= 0) return {};
    // For the lender "default", play("test.wav") has its opener at 4 and the insertion at 6,
    // giving play("../default/test.wav"). The script was read afresh from the file, so the prefix
    // is not doubled on a second call, although the result is also stored in the lender's entry.
    script.insert(opener + kOpener.size(), QStringLiteral("../") + lender + QLatin1Char('/'));
    entry->soundScript = script;
    return script;
}

// Returns the argument of the event's script as written, relative to the pack folder. It is
// neither confined nor checked for existence; confinedSoundPath does that for playing.
QString Notifications::getWaveFile(const QString& folder, NotificationId id) {
    if (folder.isEmpty()) return {};
    NotificationEntry* entry = findNotification(folder, id);
    if (!entry) {
        logAt(2, QStringLiteral("getWaveFile: Did not find notification for ID ") + QString::number(id));
        return {};
    }
    QString script = entry->soundScript;
    // A pack read before the default pack was loaded got no borrowed script, so the 3D test asks
    // again here. The result is used for this call and not kept in the pack's own entry.
    if (script.isEmpty() && id == notify::SPECIAL_3D_TEST) script = readSoundScript(kDefaultPack, id);
    const qsizetype opener = script.indexOf(kOpener);
    const qsizetype closer = script.lastIndexOf(kCloser);
    // A closer that shares its quote with the opener (`play(")`) counts as
    // missing: the text between them would have a negative length, and
    // QString::mid would hand back the rest of the script as a file name.
    if (opener < 0 || closer < 0 || closer < opener + kOpener.size()) {
        logAt(2, QStringLiteral("getWaveFile: Invalid sound script syntax: ") + script);
        return {};
    }
    // For play("a.wav") the opener is at 4 and the closer at 11, so this takes 11 - 4 - 2 = 5
    // characters from position 6: a.wav. Searching for the last closer lets the argument itself
    // contain one.
    return script.mid(opener + kOpener.size(), closer - opener - kOpener.size());
}

bool Notifications::changeSoundPack(const QString& folder) {
    if (!isInstalled(folder)) {
        logAt(2, QStringLiteral("Invalid sound pack, aborting change"));
        return false;
    }
    // Set before the pack is read, because readSoundScript lends from the default pack only while
    // another pack is current. An unknown folder has returned above with nothing changed.
    m_currentPack = folder;
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("SoundPack"), folder);
    readSoundPack(folder);
    return true;
}

// Brings the entries back to a neutral state. The two events that start off are enabled here too;
// loadNotificationSettings then sets them from the stored list.
void Notifications::resetEntries(const QString& folder) {
    SoundPackData* pack = m_packs.value(folder);
    if (!pack) return;
    for (auto it = pack->entries.begin(); it != pack->entries.end(); ++it) {
        it.value()->enabled = true;
        it.value()->soundScript.clear();
        it.value()->textLocation = defaultTextLocation(it.key());
    }
}

void Notifications::loadSoundPack(const QString& folder) {
    // The stored settings name only what differs from the defaults, so loading them cannot switch
    // an entry back on. Without the reset, unsaved changes in memory would survive the reload.
    if (m_packs.contains(folder)) resetEntries(folder);
    changeSoundPack(folder);
    loadNotificationSettings(folder);
}

// Scripts go into the pack's own file and are skipped for a read-only pack. The on/off states and
// text locations live in the database and are saved in both cases.
void Notifications::saveSoundPack(const QString& folder, const QMap<NotificationId, QString>& scripts) {
    const SoundPackData* pack = m_packs.value(folder);
    if (pack && !pack->readOnly) writeSoundScripts(folder, scripts);
    saveNotificationSettings(folder);
}

void Notifications::writeSoundScripts(const QString& folder, const QMap<NotificationId, QString>& scripts) {
    // A settings.ini removed since the pack was read is written anew, as an
    // open file would be; one that is there but no regular file of a sane
    // size is left alone, since QSettings reads it whole before writing.
    if (checkConfinedName(folder.toStdString()) != 0) return;
    if (QFileInfo::exists(settingsPath(folder)) && !settingsReadable(folder)) return;
    QSettings ini(settingsPath(folder), QSettings::IniFormat);
    // Checked again in the file itself, since the flag held in memory dates from the last read.
    if (ini.value(QStringLiteral("info/readonly"), false).toBool()) {
        logAt(2, QStringLiteral("Attempting to save read-only sounds ini"));
        return;
    }
    if (!m_packs.contains(folder)) return;
    ini.beginGroup(QStringLiteral("soundfiles"));
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
        const NotificationEntry* entry = findNotification(folder, it.key());
        if (!entry) continue;
        QString plain = it.value();
        // Stored without quotes: play("a.wav") becomes play(a.wav), the form that readSoundPack
        // expects and completes again.
        plain.remove(QLatin1Char('"'));
        ini.setValue(entry->name, plain);
    }
    ini.endGroup();
    ini.sync();
}

// ---------------------------------------------------------------- paths

QString Notifications::confinedSoundPath(const QString& pack, const QString& argument) const {
    return soundscript::confinedPath(m_soundFolder, pack, argument);
}

// ---------------------------------------------------------------- playing

bool Notifications::playNotification(uint64 scHandlerID, const QString& pack, NotificationId id, uint64 channelID,
                                     const QString& channelName, anyID clientID, const QString& clientName,
                                     int contactStatus, bool force) {
    if (pack.isEmpty()) return false;
    const bool important = isImportant(id);
    NotificationEntry* entry = findNotification(pack, id);
    if (!entry) {
        logAt(2, QStringLiteral("Did not find notification for ID ") + QString::number(id));
        return false;
    }
    // force overrides the general mute and the entry's switch only. The speaker mute and the
    // once-per-second rule below still apply to it.
    if (!force && (m_muted || !entry->enabled)) return true;
    const QString script = entry->soundScript;
    if (script.isEmpty()) return true;
    // The event for muting playback is exempt, since the property may already read 1 when it is
    // due. If the query fails, the client is treated as not muted.
    if (id != notify::SOUND_PLAYBACK_MUTED) {
        int muted = 0;
        if (vmxclient_getClientSelfVariableAsInt(scHandlerID, kOutputMutedProperty, &muted) == 0 && muted == 1) {
            // With the speakers muted, mode 1 lets important events through, 0 lets all through,
            // and other values silence the rest completely.
            if (m_notifyWhichSounds == 1) {
                if (!important) return true;
            } else if (m_notifyWhichSounds != 0) {
                return true;
            }
        }
    }
    SoundPackData* data = m_packs.value(pack);
    // The same event of a pack again within the same clock second does
    // nothing (a join storm would otherwise play hundreds of sounds). Whole
    // seconds of the time of day: 0.9 s then 1.1 s are a second apart, and
    // the day's turn at midnight lets the next one through.
    const QTime t = now();
    if (data->lastPlayed.contains(id) && data->lastPlayed.value(id).secsTo(t) == 0) return true;
    soundscript::Script parsed;
    const soundscript::Parse parsedAs = soundscript::parse(script, &parsed);
    if (parsedAs == soundscript::Parse::BadSyntax) {
        logAt(2, QStringLiteral("Invalid sound script syntax: ") + script);
        return false;
    }
    if (parsedAs == soundscript::Parse::MissingArgument) {
        logAt(2, QStringLiteral("Missing sound script args for: ") + script);
        return false;
    }
    const QString& command = parsed.command;
    const QString& argument = parsed.argument;
    if (command == QLatin1String("play")) {
        // The placeholder is filled in the script's argument only: filled in
        // the whole path, a pack folder whose own name holds it would send
        // the lookup into another pack's folder.
        QString relative = argument;
        if (relative.contains(QLatin1String("${clientType}"))) {
            QString type = QStringLiteral("neutral");
            if (contactStatus == Friend) type = QStringLiteral("friend");
            else if (contactStatus == Blocked) type = QStringLiteral("blocked_user");
            // For a friend, "${clientType}_in.wav" becomes "friend_in.wav"; a status that is
            // neither friend nor blocked gives "neutral_in.wav".
            relative.replace(QStringLiteral("${clientType}"), type);
        }
        // This path is for the log message alone. What gets played is the confined path below.
        const QString shown = m_soundFolder + pack + QLatin1Char('/') + relative;
        const QString path = confinedSoundPath(pack, relative);
        if (path.isEmpty()) {
            logAt(4, QStringLiteral("Failed to play wave file, file not found: ") + shown);
            return false;
        }
        const unsigned int result = vmxclient_playWaveFile(scHandlerID, path.toUtf8().constData());
        if (result == kErrorFileNotFound) {
            logAt(4, QStringLiteral("Failed to play wave file, file not found: ") + path);
            return false;
        }
        // The one playback error that is passed on without a log entry.
        if (result == kErrorNoPlaybackDevice) return false;
        if (result != 0) {
            char* message = nullptr;
            if (vmxclient_getErrorMessage(result, &message) == 0 && message)
                logAt(4, QStringLiteral("Failed to play wave file: ") + fromLibrary(message));
            return false;
        }
    } else if (command == QLatin1String("say")) {
        if (!m_textToSpeech) return false;
        QString client = clientName;
        if (clientID != 0) {
            // A stored speech name takes precedence over the name passed in. Reading with value()
            // leaves no empty table behind for a connection that has none.
            const QString stored = m_clientSpeechNames.value(scHandlerID).value(clientID);
            if (!stored.isEmpty()) client = stored;
        }
        QString channel = channelName;
        if (channelID != 0) {
            const QString stored = m_channelSpeechNames.value(scHandlerID).value(channelID);
            if (!stored.isEmpty()) channel = stored;
        }
        const QString server = m_serverSpeechNames.value(scHandlerID, QStringLiteral("the server"));
        // The texts go on as Unicode, not narrowed to 8 bits as the Windows
        // engine took them: narrowed, every name outside that range would be
        // spoken as question marks; espeak-ng reads UTF-8.
        // Spoken on this connection's own device and volume; a device picked
        // by its name could be another tab's of the same name.
        m_textToSpeech->sayOn(scHandlerID, channel, client, server, argument);
    } else {
        logAt(4, QStringLiteral("Invalid sounds script command"));
        return false;
    }
    // Reached only on success, so a failed attempt does not block another try within the same
    // second. The time noted is the one taken before playing.
    data->lastPlayed.insert(id, t);
    return true;
}

void Notifications::setClientSpeechName(uint64 scHandlerID, anyID clientID, const QString& name) {
    // An empty name means removal. With a client id of 0 that clears the names of the whole
    // connection, as removeClientSpeechName treats 0 as all.
    if (name.isEmpty()) removeClientSpeechName(scHandlerID, clientID);
    else m_clientSpeechNames[scHandlerID].insert(clientID, name);
}

void Notifications::removeClientSpeechName(uint64 scHandlerID, anyID clientID) {
    if (clientID == 0) m_clientSpeechNames.remove(scHandlerID);
    else if (m_clientSpeechNames.contains(scHandlerID)) m_clientSpeechNames[scHandlerID].remove(clientID);
}

void Notifications::setChannelSpeechName(uint64 scHandlerID, uint64 channelID, const QString& name) {
    if (name.isEmpty()) removeChannelSpeechName(scHandlerID, channelID);
    else m_channelSpeechNames[scHandlerID].insert(channelID, name);
}

// Works like the client variant: channel id 0 drops all channel names of the connection.
void Notifications::removeChannelSpeechName(uint64 scHandlerID, uint64 channelID) {
    if (channelID == 0) m_channelSpeechNames.remove(scHandlerID);
    else if (m_channelSpeechNames.contains(scHandlerID)) m_channelSpeechNames[scHandlerID].remove(channelID);
}

void Notifications::setServerSpeechName(uint64 scHandlerID, const QString& name) {
    if (name.isEmpty()) m_serverSpeechNames.remove(scHandlerID);
    else m_serverSpeechNames.insert(scHandlerID, name);
}

void Notifications::removeServerSpeechName(uint64 scHandlerID) { m_serverSpeechNames.remove(scHandlerID); }

// Expands the bit mask into modes, lowest bit first: 1 gives 3, 2 gives 2 and 4 gives 1. A
// location of 5 becomes 3, 1; a location of 0 gives an empty list.
QList<int> Notifications::textLocationModes(int textLocation) {
    QList<int> modes;
    if (textLocation & 1) modes.append(3);
    if (textLocation & 2) modes.append(2);
    if (textLocation & 4) modes.append(1);
    return modes;
}

QString Notifications::getCurrentPlaybackDevice(uint64 scHandlerID) {
    char* mode = nullptr;
    if (vmxclient_getCurrentPlayBackMode(scHandlerID, &mode) != 0) return {};
    const QString modeText = fromLibrary(mode);
    char* device = nullptr;
    QString deviceID;
    // If the device query fails, the id stays empty and the lookup below returns an empty name.
    if (vmxclient_getCurrentPlaybackDeviceName(scHandlerID, &device, nullptr) == 0) deviceID = fromLibrary(device);
    else logAt(2, QStringLiteral("Error querying current playback device"));
    return getPlaybackDeviceName(modeText, deviceID);
}

// Finds the display name belonging to a device id within one playback mode. An empty result means
// no id, no list or no match.
QString Notifications::getPlaybackDeviceName(const QString& mode, const QString& deviceID) {
    if (deviceID.isEmpty()) return {};
    char*** list = nullptr;
    if (vmxclient_getPlaybackDeviceList(mode.toUtf8().constData(), &list) != 0 || !list) {
        logAt(2, QStringLiteral("Failed to get playback device list"));
        return {};
    }
    QString name;
    bool found = false;
    // The list ends with a null pointer, and each element is a pair of display name and id. The
    // loop has no early exit after a match because the remaining pairs still have to be freed.
    for (char*** pair = list; *pair; ++pair) {
        const QString display = QString::fromUtf8((*pair)[0] ? (*pair)[0] : "");
        const QString id = QString::fromUtf8((*pair)[1] ? (*pair)[1] : "");
        if (!found && id == deviceID) {
            name = display;
            found = true;
        }
        vmxclient_freeMemory((*pair)[0]);
        vmxclient_freeMemory((*pair)[1]);
        vmxclient_freeMemory(*pair);
    }
    // The outer array goes last, since the loop walks through it to reach the pairs.
    vmxclient_freeMemory(list);
    return name;
}

void Notifications::onPlaybackSoundpackVolumeChanged(float volume) {
    if (m_textToSpeech) m_textToSpeech->setVolume(volume);
}

// ---------------------------------------------------------------- settings

bool Notifications::isEnabled(const QString& folder, NotificationId id) const {
    if (folder.isEmpty()) return false;
    const NotificationEntry* e = findNotification(folder, id);
    if (!e) {
        logAt(2, QStringLiteral("Could not find notification ID (get enabled) ") + QString::number(id));
        return false;
    }
    return e->enabled;
}

// Changes memory only. The state is stored by saveSoundPack or by the destructor, and a
// loadSoundPack before that discards it.
void Notifications::setEnabled(const QString& folder, NotificationId id, bool enabled) {
    if (folder.isEmpty()) return;
    NotificationEntry* e = findNotification(folder, id);
    if (!e) {
        logAt(2, QStringLiteral("Could not find notification ID (set enabled) ") + QString::number(id));
        return;
    }
    e->enabled = enabled;
}

QString Notifications::getSoundScript(const QString& folder, NotificationId id) const {
    if (folder.isEmpty()) return {};
    const NotificationEntry* e = findNotification(folder, id);
    if (!e) {
        logAt(2, QStringLiteral("Could not find notification ID (get sound script) ") + QString::number(id));
        return {};
    }
    return e->soundScript;
}

// Affects playing at once but is not written to the pack's file by the destructor. Only scripts
// handed to saveSoundPack are stored there, and the next readSoundPack replaces this one.
void Notifications::setSoundScript(const QString& folder, NotificationId id, const QString& script) {
    if (folder.isEmpty()) return;
    NotificationEntry* e = findNotification(folder, id);
    if (!e) {
        logAt(2, QStringLiteral("Could not find notification ID (set sound script) ") + QString::number(id));
        return;
    }
    e->soundScript = script;
}

int Notifications::getTextLocation(const QString& folder, NotificationId id) const {
    // No pack gives 0, which stands for no text output at all, while an unknown event in a named
    // pack falls back to 1.
    if (folder.isEmpty()) return 0;
    const NotificationEntry* e = findNotification(folder, id);
    if (!e) {
        logAt(2, QStringLiteral("Could not find notification ID (get text location) ") + QString::number(id));
        return 1;
    }
    return e->textLocation;
}

void Notifications::setTextLocation(const QString& folder, NotificationId id, int location) {
    if (folder.isEmpty()) return;
    NotificationEntry* e = findNotification(folder, id);
    if (!e) {
        logAt(2, QStringLiteral("Could not find notification ID (set text location) ") + QString::number(id));
        return;
    }
    e->textLocation = location;
}

void Notifications::addImportant(NotificationId id) {
    if (m_importantSounds.contains(id)) return;
    m_importantSounds.insert(id);
    m_importantChanged = true;
}

void Notifications::removeImportant(NotificationId id) {
    // remove() tells whether the id was in the set, so a call without effect does not cause a
    // write later.
    if (m_importantSounds.remove(id)) m_importantChanged = true;
}

void Notifications::saveImportantSounds() {
    // An untouched built-in set is not written, so the database keeps no copy of it and later
    // starts go on using defaultImportantSounds.
    if (!m_importantChanged) return;
    QList<NotificationId> ids(m_importantSounds.cbegin(), m_importantSounds.cend());
    // A QSet has no fixed order; sorting keeps the stored text the same for the same set.
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    for (NotificationId id : ids) parts.append(QString::number(id));
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("ImportantSounds"), parts.join(QLatin1Char(',')));
    m_importantChanged = false;
}

QSet<NotificationId> Notifications::defaultImportantSounds() {
    using namespace notify;
    QSet<NotificationId> set = {CONNECTION_LOST_CONNECTION,
                                CHANNEL_CREATED_BY_YOU,
                                CHANNEL_DELETED_BY_YOU,
                                CHANNEL_EDITED_CURRENT_BY_YOU,
                                CHANNEL_EDITED_OTHER_BY_YOU,
                                CHANNEL_EDITED_OTHER_BY_OTHER,
                                CHANNEL_EDITED_OTHER_BY_SERVER,
                                CHANNEL_MOVED_BY_YOU,
                                SERVER_EDITED_BY_YOU,
                                YOU_SWITCHED_CHANNEL,
                                YOU_WERE_MOVED_TO_DIFFERENT_CHANNEL,
                                YOU_WERE_BANNED,
                                YOU_WERE_GRANTED_TALK_POWER,
                                YOU_WERE_REVOKED_TALK_POWER,
                                YOU_WERE_KICKED_FROM_SERVER,
                                YOU_WERE_KICKED_FROM_CHANNEL,
                                SOUND_CAPTURE_MUTED,
                                SOUND_CAPTURE_UNMUTED,
                                SOUND_PLAYBACK_MUTED,
                                SOUND_PLAYBACK_UNMUTED,
                                STATUS_SET_AWAY,
                                STATUS_SET_PRESENT,
                                OTHER_RECEIVED_POKE,
                                OTHER_FILETRANSFER_COMPLETE,
                                OTHER_WHISPERLIST_EMPTY,
                                OTHER_WHISPERTARGET_NOT_FOUND,
                                OTHER_WHISPERTARGET_TOO_MANY,
                                OTHER_FILETRANSFER_FAILED};
    // Adds whole groups of events, chosen by the highest of the id's lower four hex digits. An id
    // 0x6003 masks to 0x6000 and is added, 0x7003 masks to 0x7000 and is not.
    for (const EventName& e : events())
        if ((e.id & 0xF000) == 0x6000 || (e.id & 0xF000) == 0xB000) set.insert(e.id);
    return set;
}

// Applies the stored differences to entries that are already registered; for an unknown pack it
// does nothing. Events not listed keep their present state, so the entries should hold defaults
// beforehand.
void Notifications::loadNotificationSettings(const QString& folder) {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QStringList enabled = splitKeepEmpty(db->getValue(kGroup, folder + QStringLiteral("/Enabled"), QString()).toString());
    const QStringList disabled =
        splitKeepEmpty(db->getValue(kGroup, folder + QStringLiteral("/Disabled"), QString()).toString());
    const QStringList locations =
        splitKeepEmpty(db->getValue(kGroup, folder + QStringLiteral("/TextLocations"), QString()).toString());
    SoundPackData* pack = m_packs.value(folder);
    if (!pack) return;
    for (const QString& part : disabled) {
        bool ok = false;
        const NotificationId id = part.toUInt(&ok);
        if (NotificationEntry* e = ok ? pack->entries.value(id) : nullptr) e->enabled = false;
    }
    // For the two events that start off the list decides both ways: listed means on, absent means
    // off, whatever the entry held before.
    for (NotificationId id : {notify::CHANNEL_DELETED_BY_SERVER, notify::CHANNEL_EDITED_OTHER_BY_SERVER})
        if (NotificationEntry* e = pack->entries.value(id)) e->enabled = enabled.contains(QString::number(id));
    for (const QString& item : locations) {
        const QStringList pair = item.split(QLatin1Char('='));
        if (pair.size() != 2) continue;
        bool ok = false;
        const NotificationId id = pair.at(0).toUInt(&ok);
        NotificationEntry* e = ok ? pack->entries.value(id) : nullptr;
        if (!e) continue;
        // Text after the = that is no number becomes 0, so the event then has no text location.
        e->textLocation = pair.at(1).toInt();
    }
}

// Writes only what differs from the defaults, which keeps the stored lists short. Changing a
// default therefore also changes the events of existing users that were never stored.
void Notifications::saveNotificationSettings(const QString& folder) {
    SoundPackData* pack = m_packs.value(folder);
    if (!pack) return;
    QList<NotificationId> ids = pack->entries.keys();
    std::sort(ids.begin(), ids.end());
    QStringList enabled, disabled, locations;
    for (NotificationId id : ids) {
        const NotificationEntry* e = pack->entries.value(id);
        if (isDefaultOff(id)) {
            if (e->enabled) enabled.append(QString::number(id));
        } else if (!e->enabled) {
            disabled.append(QString::number(id));
        }
        // An event 12 with location 5 is stored as "12=5". A poke event at 7, or another event at
        // 1, is left out.
        if (e->textLocation != defaultTextLocation(id))
            locations.append(QStringLiteral("%1=%2").arg(id).arg(e->textLocation));
    }
    SettingsDatabase* db = SettingsDatabase::instance();
    const auto store = [&](const QString& word, const QStringList& list) {
        const QString key = folder + QLatin1Char('/') + word;
        // An empty list removes the key, so a difference stored earlier does not come back after
        // the user has returned to the defaults.
        if (list.isEmpty()) db->remove(kGroup, key);
        else db->setValue(kGroup, key, list.join(QLatin1Char(',')));
    };
    store(QStringLiteral("Disabled"), disabled);
    store(QStringLiteral("Enabled"), enabled);
    store(QStringLiteral("TextLocations"), locations);
}
