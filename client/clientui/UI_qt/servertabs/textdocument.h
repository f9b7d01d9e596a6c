#pragma once
// The document of every rich-text view. GIF images in the text (avatars,
// pictures of channel descriptions) animate with one movie per image file
// while the document's switches allow it; every other image is drawn by the
// layout's own image handler. Movies are released while the main window is
// hidden and when their image has left the text. Server icons never animate.
//
// Only files the view's resource rule allows are probed or animated: a path
// from outside text may name a FIFO or a device, and opening one blocks.

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTextDocument>

#include <functional>

class QMovie;
class ImageHandler;

class TextDocument : public QTextDocument {
    Q_OBJECT

public:
    // The path the document's and its image handler's failed checks name.
    static constexpr char kAssertionSource[] = "client/clientui/UI_qt/textbrowser";

    struct ImageInfo {
        bool animated = false;  // the file's image format is "gif"
        QString fileName;       // last path component
    };

    explicit TextDocument(QObject* parent);
    ~TextDocument() override;

    // The format probe of a path, once per path for all documents. A path
    // the resource rule refuses is never opened and is not animated.
    static ImageInfo imageInfo(const QString& path);
    // The shared movie key: "/" separators, from "cache/" on when present.
    static QString movieKey(const QString& path);

    // Which local files may be probed and animated; the default allows the
    // program's icon and cache folders (the info frame's rule).
    using FileRule = std::function<bool(const QString& path)>;
    static void setFileRule(FileRule rule);
    static bool isFileAllowed(const QString& path);

    QMovie* createMovie(const QString& path);
    QMovie* movie(const QString& path);
    QSize movieSize(const QString& path);
    QPixmap moviePixmap(const QString& path);

    bool animateImages() const { return m_animateImages; }
    bool animateAvatars() const { return m_animateAvatars; }
    void setAnimateImages(bool animate) { m_animateImages = animate; }
    void setAnimateAvatars(bool animate) { m_animateAvatars = animate; }

    // Tests.
    int movieCount() const;
    bool hasMovieEntry(const QString& key) const { return m_movies.contains(key); }
    int resumeFrame(const QString& key) const { return m_movies.value(key).frame; }
    static int imageInfoCacheSize();

    // Display sizes the info frame last scaled an avatar or a description
    // image to; empty = the file's own size.
    static QSize avatarDisplaySize();
    static QSize descriptionImageDisplaySize();

public slots:
    void onMovieFrameChanged(int frame);
    void onAvatarAboutToBeDeleted(const QString& path);

private:
    struct MovieEntry {
        QPointer<QMovie> movie;
        int frame = 0;
    };

    void releaseMovie(const QString& key, int frame);

    // The format probe of every image path asked so far, shared by all
    // documents.
    static QHash<QString, ImageInfo> imageInfoCache;

    QHash<QString, MovieEntry> m_movies;
    bool m_animateImages = false;
    bool m_animateAvatars = false;
    ImageHandler* m_imageHandler = nullptr;
};
