/*
 * Gathers chat links into one map under their percent-encoded form and keeps that map in a file
 * between runs. parseText() cleans a link, counts the mention and emits caughtUrl(), which an open
 * window can follow. Construction reads the file and drops expired entries; destruction writes the
 * map back if m_changed says it differs, or deletes the file when the setting asks for it.
 * Creation and destruction go through instance() and destroyInstance().
 */
#include "toolwindows/urlcatcher.h"

#include "foundation/bbcodetext.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"

#include <vmxclient/vmxclient_types.h>

#include <QFile>
#include <QSaveFile>
#include <QUrl>

UrlCatcher* UrlCatcher::s_instance = nullptr;

namespace {
const QString kChannel = QStringLiteral("URLCATCHER");

UrlCatcher::Clock& testClock() {
    static UrlCatcher::Clock c;
    return c;
}
}  // namespace

const QStringList& UrlCatcher::ignoredSchemes() {
    static const QStringList schemes{QStringLiteral("channel"), QStringLiteral("client"), QStringLiteral("vmxfile")};
    return schemes;
}

UrlCatcher* UrlCatcher::instance() {
    if (s_instance == nullptr) s_instance = new UrlCatcher();
    return s_instance;
}

bool UrlCatcher::exists() { return s_instance != nullptr; }

// The saving happens in the destructor, which reads the settings database, so call this while the
// settings still exist. A later instance() builds a new catcher from the file.
void UrlCatcher::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void UrlCatcher::setClockForTesting(Clock c) { testClock() = std::move(c); }

QDateTime UrlCatcher::now() { return testClock() ? testClock()() : QDateTime::currentDateTime(); }

QString UrlCatcher::filePath() { return ConfigLocation::configPath() + fileName(); }

UrlCatcher::UrlCatcher() : QObject(nullptr) { load(); }

UrlCatcher::~UrlCatcher() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const bool clearOnClose =
        db != nullptr && db->getValue(QStringLiteral("Application"), QStringLiteral("ClearURLsOnClose"), false).toBool();
    if (clearOnClose) {
        m_urls.clear();
        removeFile();
        return;
    }
    if (m_changed) save();
}

// Entities go first so that the scheme test and the prefixes see the real characters. A refused
// link leaves *normalised untouched.
bool UrlCatcher::normalise(const QString& text, QString* normalised) {
    QString link = unescapeHtml(text, true);
    if (ignoredSchemes().contains(QUrl(link).scheme())) return false;
    if (link.startsWith(QLatin1String("www.")))
        link.prepend(QLatin1String("http://"));
    else if (link.startsWith(QLatin1String("ftp.")))
        link.prepend(QLatin1String("ftp://"));
    // One slash alone goes: a link ending in two keeps the first.
    if (link.endsWith(QLatin1Char('/'))) link.chop(1);
    *normalised = link;
    return true;
}

// Reserved characters are encoded too: "a/b" becomes "a%2Fb", and readableLink() turns it back.
QString UrlCatcher::keyFor(const QString& link) { return QString::fromLatin1(QUrl::toPercentEncoding(link)); }

QString UrlCatcher::readableLink(const QString& key) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8()));
}

void UrlCatcher::parseText(const QString& text, const QString& name) {
    QString link;
    if (!normalise(text, &link)) return;
    const QString key = keyFor(link);
    auto it = m_urls.find(key);
    if (it == m_urls.end()) {
        it = m_urls.insert(key, CaughtUrl());
        it->timesMentioned = 1;
    } else {
        ++it->timesMentioned;
    }
    it->lastMentioned = now();
    if (!name.isEmpty() && !it->mentionedBy.contains(name)) it->mentionedBy << name;
    m_changed = true;
    // A copy goes out, because a slot that changes m_urls could invalidate a reference into it.
    const CaughtUrl entry = *it;
    emit caughtUrl(key, entry);
}

void UrlCatcher::removeUrl(const QString& link) {
    m_urls.remove(keyFor(link));
    m_changed = true;
}

void UrlCatcher::clear() {
    m_urls.clear();
    removeFile();
    // With the file gone there is nothing left for the destructor to write.
    m_changed = false;
}

void UrlCatcher::load() {
    m_urls.clear();
    m_changed = false;
    const QString path = filePath();
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            uilog::write(LogLevel_WARNING, QStringLiteral("Could not open %1 for reading").arg(path), kChannel);
        } else {
            const urlfile::ReadResult result = urlfile::read(&file, &m_urls);
            file.close();
            if (result == urlfile::ReadResult::Foreign) {
                uilog::write(LogLevel_INFO, QStringLiteral("Removing %1: not a collected-links file").arg(path),
                             kChannel);
                QFile::remove(path);
            }
            // A damaged body leaves an empty collection and the file as it
            // is, until the next save replaces it.
            removeExpired();
        }
    }
    const QString old = ConfigLocation::configPath() + oldFileName();
    // Deleted unread; nothing is taken over from it.
    if (QFile::exists(old)) QFile::remove(old);
}

// daysTo() counts dates, not hours: an entry of 1 January has reached 181 on 1 July of an ordinary
// year and goes, while on 30 June it is at 180 and stays.
void UrlCatcher::removeExpired() {
    const QDateTime today = now();
    bool removed = false;
    for (auto it = m_urls.begin(); it != m_urls.end();) {
        if (it->lastMentioned.daysTo(today) >= kExpiryDays) {
            it = m_urls.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) save();
}

void UrlCatcher::save() {
    if (m_urls.isEmpty()) {
        removeFile();
        return;
    }
    const QString path = filePath();
    // Written beside and renamed into place: a failed write or a crash
    // halfway never leaves a broken file where the old one was.
    QSaveFile file(path);
    // The chain stops at the first failure, and without commit() the file in place is not touched.
    if (!file.open(QIODevice::WriteOnly) || !urlfile::write(&file, m_urls) || !file.commit()) {
        uilog::write(LogLevel_WARNING, QStringLiteral("Could not write %1").arg(path), kChannel);
        return;
    }
    m_changed = false;
}

void UrlCatcher::removeFile() {
    const QString path = filePath();
    if (QFile::exists(path)) QFile::remove(path);
}
