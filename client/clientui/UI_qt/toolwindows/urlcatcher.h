#pragma once
// Remembers every link shown in the chat: how often it was mentioned, when
// last and by whom. Kept in "urls.dat" in the configuration folder, written
// once at exit (or at start when old entries were dropped); entries older
// than half a year go at start, and "ClearURLsOnClose" drops the whole
// collection at exit. One catcher per process, on the UI thread.

#include "toolwindows/caughturl.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // The file and the one a much older client left behind.
    static QString fileName() { return QStringLiteral("urls.dat"); }
    static QString oldFileName() { return QStringLiteral("caught_urls.dat"); }
    // An entry last mentioned this many calendar days ago or earlier goes
    // at the next start: half a year.
    static constexpr qint64 kExpiryDays = 181;
    // Link schemes that are the program's own (channels, clients, files in
    // a channel): never collected. Compared case-sensitively.
    static const QStringList& ignoredSchemes();

    // Created and loaded on the first call.
    static UrlCatcher* instance();
    static bool exists();
    // Saves (or drops, see above) and deletes the catcher.
    static void destroyInstance();

    // Records one mention of `link` by `name` (empty: nobody named).
    void parseText(const QString& link, const QString& name);
    // `link` in its readable form, as the window shows it.
    void removeUrl(const QString& link);
    // Empties the collection and deletes the file.
    void clear();

    const CaughtUrls& urls() const { return m_urls; }
    bool isChanged() const { return m_changed; }

    // The link as it is collected: HTML entities resolved, "http://" before
    // "www." and "ftp://" before "ftp.", one final "/" dropped. False when
    // the link has an ignored scheme and is not collected.
    static bool normalise(const QString& link, QString* normalised);
    // The key of a readable link: every byte of its UTF-8 form
    // percent-encoded but the unreserved ones, so plain ASCII.
    static QString keyFor(const QString& link);
    // The readable link of a key.
    static QString readableLink(const QString& key);
    static QString filePath();

    // Tests: "now" for mentions and expiry; an empty function restores the
    // system clock.
    using Clock = std::function<QDateTime()>;
    static void setClockForTesting(Clock clock);

signals:
    void caughtUrl(const QString& key, const CaughtUrl& entry);

private:
    UrlCatcher();
    ~UrlCatcher() override;

    static QDateTime now();
    void load();
    void removeExpired();
    void save();
    void removeFile();

    CaughtUrls m_urls;
    bool m_changed = false;

    static UrlCatcher* s_instance;
};
