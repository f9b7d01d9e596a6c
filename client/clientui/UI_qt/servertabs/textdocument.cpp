/*
 * Plays the GIF images of a rich-text document as movies, one for each image key. movie() hands
 * out the running movie or lets createMovie start one. When a movie changes its frame,
 * onMovieFrameChanged finds the image in the text and marks its format as changed; if animations
 * are paused or the image has gone, it lets the movie go and keeps the frame number, from which
 * createMovie resumes. The movies belong to one document, whereas the format probes and the file
 * rule are static and shared by all documents.
 */
#include "textdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QPair>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include "foundation/uilog.h"
#include "imagehandler.h"
#include "foundation/inforesourcepolicy.h"
#include "richtextservices.h"

namespace {

// Property of an image format the toolkit gives no meaning (its own
// numbers start at 0x800): writing the movie's frame number into it marks
// the fragment changed, so the view repaints just that image.
constexpr int kFrameProperty = 101;

// The local file an image name stands for when the resource rule allows
// it, else empty.
QString allowedFile(const QString& path) {
    return InfoResourcePolicy::standard().resolve(QUrl(path, QUrl::TolerantMode));
}

// Empty means the default rule, allowedFile. A rule set here holds for all documents, and the
// paths it admits are opened as written instead of being resolved.
TextDocument::FileRule& fileRule() {
    static TextDocument::FileRule rule;
    return rule;
}

QString lastComponent(const QString& path) {
    const QString slashed = QDir::fromNativeSeparators(path);
    return slashed.mid(slashed.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

// Refused and non-GIF paths are kept as well, so an answer stands until onAvatarAboutToBeDeleted
// removes the path or a document's destructor clears the cache.
QHash<QString, TextDocument::ImageInfo> TextDocument::imageInfoCache;

// Set by the info frame's pages (infoframe.cpp) each time they scale one.
extern QPair<int, int> lastInfoImageSize;
extern QPair<int, int> lastInfoAvatarSize;

QSize TextDocument::avatarDisplaySize() { return QSize(lastInfoAvatarSize.first, lastInfoAvatarSize.second); }

QSize TextDocument::descriptionImageDisplaySize() {
    return QSize(lastInfoImageSize.first, lastInfoImageSize.second);
}

TextDocument::TextDocument(QObject* parent) : QTextDocument(parent) {
    // Each frame of an animation changes a format; a read-only view needs
    // no undo steps for them.
    setUndoRedoEnabled(false);
    m_imageHandler = new ImageHandler(this);
    QAbstractTextDocumentLayout* layout = documentLayout();
    // The layout's handler has to be fetched before the registration; afterwards the layout would
    // hand out m_imageHandler itself, which would then be its own default.
    m_imageHandler->setDefaultHandler(layout->handlerForObject(QTextFormat::ImageObject));
    layout->registerHandler(QTextFormat::ImageObject, m_imageHandler);
}

TextDocument::~TextDocument() {
    for (auto it = m_movies.begin(); it != m_movies.end(); ++it) {
        // A released movie leaves its entry behind with a null pointer.
        if (it->movie.isNull()) continue;
        it->movie->stop();
        it->movie->deleteLater();
    }
    m_movies.clear();
    // This drops the probes of other documents too; their paths are probed again when next asked
    // for.
    imageInfoCache.clear();
}

void TextDocument::setFileRule(FileRule rule) { fileRule() = std::move(rule); }

bool TextDocument::isFileAllowed(const QString& path) {
    if (fileRule()) return fileRule()(path);
    return !allowedFile(path).isEmpty();
}

TextDocument::ImageInfo TextDocument::imageInfo(const QString& path) {
    auto found = imageInfoCache.constFind(path);
    if (found != imageInfoCache.constEnd()) return *found;
    ImageInfo info;
    info.fileName = lastComponent(path);
    // Refused names are never opened: a FIFO or a device would block here.
    if (isFileAllowed(path)) {
        const QString file = fileRule() ? path : allowedFile(path);
        QImageReader reader(file);
        info.animated = reader.format() == "gif";
    }
    imageInfoCache.insert(path, info);
    return info;
}

int TextDocument::imageInfoCacheSize() { return static_cast<int>(imageInfoCache.size()); }

QString TextDocument::movieKey(const QString& path) {
    const QString slashed = QDir::fromNativeSeparators(path);
    // "/data/cache/s1/avatar_1.gif" and "cache/s1/avatar_1.gif" both give "cache/s1/avatar_1.gif"
    // and so share one movie within a document.
    const qsizetype cache = slashed.indexOf(QLatin1String("cache/"));
    return cache >= 0 ? slashed.mid(cache) : slashed;
}

QMovie* TextDocument::createMovie(const QString& path) {
    const QString key = movieKey(path);
    const ImageInfo info = imageInfo(path);
    const bool avatar = info.animated && info.fileName.startsWith(QLatin1String("avatar_"));
    if (!info.animated) return nullptr;
    auto* movie = new QMovie(this);
    // Finds the entry a released movie left, with its frame, or makes a new one with frame 0.
    // Images that are not animated have returned before this and get no entry.
    MovieEntry& entry = m_movies[key];
    entry.movie = movie;
    movie->setCacheMode(QMovie::CacheAll);
    if (avatar && !avatarDisplaySize().isEmpty())
        movie->setScaledSize(avatarDisplaySize());
    else if (!descriptionImageDisplaySize().isEmpty())
        movie->setScaledSize(descriptionImageDisplaySize());
    movie->setFileName(fileRule() ? path : allowedFile(path));
    movie->start();
    if (entry.frame > 0) movie->jumpToFrame(entry.frame);
    // Connected last, so that the frames shown by start() and by the jump do not reach
    // onMovieFrameChanged while the movie is still being set up.
    connect(movie, &QMovie::frameChanged, this, &TextDocument::onMovieFrameChanged);
    return movie;
}

QMovie* TextDocument::movie(const QString& path) {
    const auto found = m_movies.constFind(movieKey(path));
    if (found != m_movies.constEnd() && !found->movie.isNull()) return found->movie.data();
    return createMovie(path);
}

QSize TextDocument::movieSize(const QString& path) {
    QMovie* m = movie(path);
    return m != nullptr ? m->currentImage().size() : QSize(-1, -1);
}

QPixmap TextDocument::moviePixmap(const QString& path) {
    QMovie* m = movie(path);
    return m != nullptr ? m->currentPixmap() : QPixmap();
}

int TextDocument::movieCount() const {
    int count = 0;
    for (const MovieEntry& entry : m_movies)
        if (!entry.movie.isNull()) ++count;
    return count;
}

void TextDocument::releaseMovie(const QString& key, int frame) {
    auto found = m_movies.find(key);
    if (found == m_movies.end() || found->movie.isNull()) return;
    QMovie* m = found->movie.data();
    // The entry stays and keeps the frame: released at frame 7, the image starts again at frame 7
    // in createMovie.
    found->frame = frame;
    found->movie = nullptr;
    m->stop();
    m->setFileName(QString());
    // This runs inside the movie's own frameChanged signal, so the movie must outlive the call;
    // deleteLater leaves the deletion to the event loop.
    m->deleteLater();
}

void TextDocument::onMovieFrameChanged(int frame) {
    auto* m = qobject_cast<QMovie*>(sender());
    if (m == nullptr) {
        // Only the document's own movies are connected to this slot.
        uilog::criticalAssertionAt(QStringLiteral("movie"), kAssertionSource, __LINE__);
        return;
    }
    QString key;
    for (auto it = m_movies.cbegin(); it != m_movies.cend(); ++it) {
        if (it->movie == m) {
            key = it.key();
            break;
        }
    }
    if (key.isEmpty()) {
        // A frame that was queued before its movie was released.
        uilog::assertionAt(QStringLiteral("m_movies.contains(fileName)"), kAssertionSource, __LINE__);
        return;
    }
    if (!RichTextServices::current().animationsPaused()) {
        for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid()) continue;
                const QTextCharFormat format = fragment.charFormat();
                if (!format.isImageFormat()) continue;
                const QString name = format.toImageFormat().name();
                if (name.isEmpty() || movieKey(name) != key) continue;
                QTextCursor cursor(this);
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                QTextImageFormat changed = format.toImageFormat();
                changed.setProperty(kFrameProperty, frame);
                // The merge may rearrange the fragments being walked, so the search ends with it.
                cursor.mergeCharFormat(changed);
                return;
            }
        }
    }
    // Paused, or the image has left the text: the movie goes and a later
    // repaint resumes at this frame.
    releaseMovie(key, frame);
}

void TextDocument::onAvatarAboutToBeDeleted(const QString& path) {
    const QString key = movieKey(path);
    auto found = m_movies.find(key);
    if (found != m_movies.end() && !found->movie.isNull()) {
        // Deleted on the spot, so that the movie no longer holds the file when the file goes. The
        // entry goes too: a new avatar under this path starts at frame 0 and, with its probe
        // forgotten, is examined afresh.
        QMovie* m = found->movie.data();
        m->stop();
        m->setFileName(QString());
        delete m;
        m_movies.erase(found);
    }
    imageInfoCache.remove(path);
}
