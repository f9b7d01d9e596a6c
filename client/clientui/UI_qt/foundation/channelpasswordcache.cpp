#include "foundation/channelpasswordcache.h"

#include <QList>
#include <QSettings>

#include <algorithm>

#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

const QString kGroup = QStringLiteral("ChannelPasswords");

// Owns the caches. A connection without a view (a tab double, a plug-in or
// hotkey asking for a handler no view holds) gets a cache that nobody
// destroys; it goes with the registry at the end of the process.
struct Registry {
    QHash<quint64, ChannelPasswordCache*> caches;
    ~Registry() { qDeleteAll(caches); }
};

QHash<quint64, ChannelPasswordCache*>& registry() {
    static Registry owner;
    return owner.caches;
}

std::function<void(quint64)>& removeAllHook() {
    static std::function<void(quint64)> hook;
    return hook;
}

std::function<bool()>& saveSettingOverride() {
    static std::function<bool()> setting;
    return setting;
}

bool savingEnabled() {
    if (saveSettingOverride()) return saveSettingOverride()();
    return SettingsDatabase::instance()
        ->getValue(QStringLiteral("Application"), QStringLiteral("SaveChannelPasswords"), false)
        .toBool();
}

}  // namespace

ChannelPasswordCache::ChannelPasswordCache(quint64 serverConnectionHandlerID)
    : m_serverConnectionHandlerID(serverConnectionHandlerID) {}

ChannelPasswordCache* ChannelPasswordCache::forServer(quint64 serverConnectionHandlerID) {
    ChannelPasswordCache*& cache = registry()[serverConnectionHandlerID];
    if (!cache) cache = new ChannelPasswordCache(serverConnectionHandlerID);
    return cache;
}

void ChannelPasswordCache::destroyForServer(quint64 serverConnectionHandlerID) {
    delete registry().take(serverConnectionHandlerID);
}

bool ChannelPasswordCache::contains(quint64 channelID) const { return m_passwords.contains(channelID); }

QString ChannelPasswordCache::password(quint64 channelID) const { return m_passwords.value(channelID); }

void ChannelPasswordCache::setPassword(quint64 channelID, const QString& password) {
    m_passwords.insert(channelID, password);
}

void ChannelPasswordCache::removePassword(quint64 channelID) { m_passwords.remove(channelID); }

QString ChannelPasswordCache::arrayName(const QString& serverKey) {
    QString escaped = serverKey;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%25"));
    escaped.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return kGroup + QLatin1Char('/') + escaped;
}

void ChannelPasswordCache::load(const QString& serverKey) {
    m_passwords.clear();
    if (serverKey.isEmpty() || !savingEnabled()) return;
    m_passwords = readStored(serverKey);
}

void ChannelPasswordCache::save(const QString& serverKey) {
    if (serverKey.isEmpty() || !savingEnabled()) return;
    // An unchanged table leaves the secrets file (and its salt) as it is.
    if (readStored(serverKey) == m_passwords) return;
    QSettings* settings = PasswordConfigFile::settings();
    settings->beginWriteArray(arrayName(serverKey));
    int index = 0;
    for (auto it = m_passwords.cbegin(); it != m_passwords.cend(); ++it, ++index) {
        settings->setArrayIndex(index);
        settings->setValue(QStringLiteral("Channel"), it.key());
        settings->setValue(QStringLiteral("Password"), scrambleText(it.value()));
    }
    settings->endArray();
}

ChannelPasswordCache::PasswordTable ChannelPasswordCache::readStored(const QString& serverKey) const {
    PasswordTable stored;
    QSettings* settings = PasswordConfigFile::settings();
    const int size = settings->beginReadArray(arrayName(serverKey));
    // Only the elements that are in the file are read, in element order. A
    // damaged count ("size" = 2000000000) would otherwise keep the UI thread
    // looking up missing elements for hours at every connect and disconnect,
    // and a missing or damaged element would become a password of channel 0
    // (the server) that the user never gave.
    QList<int> present;
    for (const QString& group : settings->childGroups()) {
        bool isNumber = false;
        const int element = group.toInt(&isNumber);
        if (isNumber && element >= 1 && element <= size) present.append(element);
    }
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());  // "1" and "01"
    for (int element : std::as_const(present)) {
        settings->setArrayIndex(element - 1);
        bool isNumber = false;
        const quint64 channelID = settings->value(QStringLiteral("Channel")).toULongLong(&isNumber);
        if (!isNumber) continue;
        stored.insert(channelID, unscrambleText(settings->value(QStringLiteral("Password")).toString()));
    }
    settings->endArray();
    return stored;
}

void ChannelPasswordCache::removeAll() {
    PasswordConfigFile::settings()->remove(kGroup);
    for (ChannelPasswordCache* cache : std::as_const(registry())) {
        if (removeAllHook()) removeAllHook()(cache->m_serverConnectionHandlerID);
        cache->m_passwords.clear();
    }
}

void ChannelPasswordCache::setRemoveAllHook(std::function<void(quint64)> hook) { removeAllHook() = std::move(hook); }

void ChannelPasswordCache::setSaveSettingForTesting(std::function<bool()> setting) {
    saveSettingOverride() = std::move(setting);
}
