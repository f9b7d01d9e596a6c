/*
 * Shares one counted movie among the banners of a key: create() registers it with its first use,
 * and the release() of the last use deletes it. On a reload tick the movie gives up its file and
 * emits reloadBanner, on which the connected banners request the image again.
 */
#include "widgets/bannermovie.h"

#include "foundation/remoteimagefetcher.h"

#include <QTimerEvent>

BannerMovie::BannerMovie(const QString& fileName, quint16 key) : QMovie(fileName, QByteArray()), m_key(key) {}

BannerMovie::~BannerMovie() {
    if (m_reloadTimer.isActive())
        m_reloadTimer.stop();
}

QHash<quint16, BannerMovie*>& BannerMovie::registry() {
    static QHash<quint16, BannerMovie*> movies;
    return movies;
}

int BannerMovie::registeredCount() { return registry().size(); }

BannerMovie* BannerMovie::find(quint16 key) {
    if (key == 0)
        return nullptr;
    return registry().value(key, nullptr);
}

BannerMovie* BannerMovie::create(const QString& fileName, quint16 key) {
    if (key == 0)
        return nullptr;
    // Callers create only after find() failed; a second movie for a key
    // would be lost to the registry, so the registered one is kept.
    if (BannerMovie* existing = find(key))
        return existing;
    auto* movie = new BannerMovie(fileName, key);
    registry().insert(key, movie);
    movie->m_useCount = 1;
    return movie;
}

void BannerMovie::release(quint16 key) {
    BannerMovie* movie = find(key);
    if (!movie)
        return;
    if (movie->m_useCount > 0)
        --movie->m_useCount;
    if (movie->m_useCount > 0)
        return;
    // Copied before the delete destroys them. The registry entry goes first so find() cannot
    // return a dead movie, and the file goes last, once nothing reads it.
    const bool temporary = movie->m_temporary;
    const QString fileName = movie->fileName();
    registry().remove(key);
    delete movie;
    if (temporary && !fileName.isEmpty())
        RemoteImageFetcher::removeCachedFile(fileName);
}

void BannerMovie::setReloadInterval(int milliseconds) {
    m_reloadMilliseconds = milliseconds;
    if (milliseconds > 0)
        m_reloadTimer.start(milliseconds, this);
    else
        m_reloadTimer.stop();
}

void BannerMovie::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_reloadTimer.timerId()) {
        // Read before setFileName clears it. The movie stops and lets go of the file before it is
        // removed, and the signal comes last so that a new request does not meet the old file.
        const QString file = fileName();
        stop();
        setFileName(QString());
        if (!file.isEmpty())
            RemoteImageFetcher::removeCachedFile(file);
        emit reloadBanner();
    }
    QMovie::timerEvent(event);
}
