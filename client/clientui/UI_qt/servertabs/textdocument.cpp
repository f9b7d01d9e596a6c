#include "textdocument.h"

#include <QMovie>

#include "imagehandler.h"

QSize TextDocument::avatarDisplaySize;
QSize TextDocument::descriptionImageDisplaySize;

TextDocument::TextDocument(QObject* parent) : QTextDocument(parent) {}
TextDocument::~TextDocument() = default;
TextDocument::ImageInfo TextDocument::imageInfo(const QString&) { return {}; }
QString TextDocument::movieKey(const QString& path) { return path; }
void TextDocument::setFileRule(FileRule) {}
bool TextDocument::isFileAllowed(const QString&) { return false; }
QMovie* TextDocument::createMovie(const QString&) { return nullptr; }
QMovie* TextDocument::movie(const QString&) { return nullptr; }
QSize TextDocument::movieSize(const QString&) { return QSize(-1, -1); }
QPixmap TextDocument::moviePixmap(const QString&) { return {}; }
int TextDocument::movieCount() const { return 0; }
int TextDocument::imageInfoCacheSize() { return 0; }
void TextDocument::onMovieFrameChanged(int) {}
void TextDocument::onAvatarAboutToBeDeleted(const QString&) {}
void TextDocument::releaseMovie(const QString&, int) {}
