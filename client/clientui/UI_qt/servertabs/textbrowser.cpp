#include "textbrowser.h"

#include <QMenu>
#include <QMimeData>
#include <QToolTip>

#include "infoframeservices.h"
#include "inforesourcepolicy.h"
#include "textdocument.h"

TextBrowser::TextBrowser(QWidget* parent, uint64 scHandlerID)
    : QTextBrowser(parent), m_serverConnectionHandlerID(scHandlerID) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    m_document = new TextDocument(this);
    setDocument(m_document);
}
TextBrowser::~TextBrowser() = default;
void TextBrowser::setAnimateAvatars(bool animate) { m_document->setAnimateAvatars(animate); }
void TextBrowser::setAnimateImages(bool animate) { m_document->setAnimateImages(animate); }
bool TextBrowser::animateAvatars() const { return m_document->animateAvatars(); }
bool TextBrowser::animateImages() const { return m_document->animateImages(); }
bool TextBrowser::handleLink(const QUrl&, int) { return true; }
void TextBrowser::setBBCodeText(const QString&) {}
void TextBrowser::openUrl(const QUrl&) {}
void TextBrowser::downloadFileLink(const QString&, bool) {}
QMimeData* TextBrowser::createClientMimeData(qint64, const QString&, const QString&) { return new QMimeData; }
QPixmap TextBrowser::createDragPixmap(const QString&) const { return {}; }
QImage TextBrowser::resourceImage(const QUrl&) const { return placeholderImage(); }
QImage TextBrowser::placeholderImage() {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}
QMenu* TextBrowser::buildContextMenu(const QPoint&) { return nullptr; }
void TextBrowser::setDragStarterForTesting(DragStarter) {}
void TextBrowser::onLinkClicked(const QUrl&) {}
void TextBrowser::onAnchorHighlighted(const QString& link) {
    if (link.isEmpty()) QToolTip::hideText();
}
void TextBrowser::leaveEvent(QEvent* e) { QTextBrowser::leaveEvent(e); }
void TextBrowser::onContextDownload() {}
void TextBrowser::onContextOpenFilebrowser() {}
void TextBrowser::onContextCopyUrlToClipboard() {}
void TextBrowser::onContextOpenLink() {}
QMenu* TextBrowser::createContextMenu(const QPoint& pos) { return createStandardContextMenu(pos); }
void TextBrowser::mousePressEvent(QMouseEvent* e) { QTextBrowser::mousePressEvent(e); }
void TextBrowser::mouseReleaseEvent(QMouseEvent* e) { QTextBrowser::mouseReleaseEvent(e); }
void TextBrowser::mouseMoveEvent(QMouseEvent* e) { QTextBrowser::mouseMoveEvent(e); }
void TextBrowser::contextMenuEvent(QContextMenuEvent* e) { QTextBrowser::contextMenuEvent(e); }
QVariant TextBrowser::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) return QVariant::fromValue(resourceImage(name));
    return QVariant::fromValue(QByteArray());
}
QStatusBar* TextBrowser::statusBar() { return m_statusBar; }
void TextBrowser::showStatusMessage(const QString&) {}
