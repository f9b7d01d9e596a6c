/*
 * Shows rich text and carries out its links itself. A click ends in handleLink, which sorts the
 * anchor by its scheme into signals, a file download, the link opener or a refusal; the context
 * menu asks the same method about links it does not know. Links are kept as text where possible,
 * because QUrl rewrites them. m_contextLink holds the link from building a menu until it has run,
 * and m_dragLink holds a client link from the press until a drag or the release. Images come
 * through loadResource, which falls back to a placeholder.
 */
#include "textbrowser.h"

#include <QPointer>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolTip>

#include "foundation/bbcodetext.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "infoframeservices.h"
#include "foundation/inforesourcepolicy.h"
#include "richtextservices.h"
#include "shell/linkopener.h"
#include "textdocument.h"

namespace {

// A press on a client link starts a drag once the mouse moved this far
// (Manhattan length), so a click never drags.
constexpr int kDragStartDistance = 10;

const QString kFileScheme = QStringLiteral("vmxfile://");

TextBrowser::DragStarter& dragStarter() {
    static TextBrowser::DragStarter starter;
    return starter;
}

// Schemes never followed from text, whatever their letter case: they run
// code or read this computer's files.
bool isRefusedScheme(const QString& link) {
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    // Without a colon, or with one at the very start, there is no scheme to refuse. "
    // JavaScript:x" is cut to " JavaScript", trimmed and lowered, and so matches below.
    if (colon <= 0) return false;
    const QString scheme = link.left(colon).trimmed().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("javascript") ||
           scheme == QLatin1String("data");
}

}  // namespace

TextBrowser::TextBrowser(QWidget* parent, uint64 scHandlerID)
    : QTextBrowser(parent), m_serverConnectionHandlerID(scHandlerID) {
    // With both off, anchorClicked is still emitted but QTextBrowser neither navigates nor hands
    // the link to the desktop, so the decision is left to handleLink.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &TextBrowser::onLinkClicked);
    // Qt 6 reports the anchor only as a QUrl, which rewrites the program's
    // links; the anchor under the pointer is the text as written.
    connect(this, &QTextBrowser::highlighted, this, [this](const QUrl& url) {
        // An empty URL means the pointer left the link; the empty text then clears the status bar.
        const QString written = url.isEmpty() ? QString() : anchorAt(viewport()->mapFromGlobal(QCursor::pos()));
        onAnchorHighlighted(written.isEmpty() ? url.toString() : written);
    });

    m_downloadAction = new QAction(tr("Download"), this);
    setActionFontStyle(m_downloadAction, true, false);
    m_showInFileBrowserAction = new QAction(tr("Show in File Browser"), this);
    m_copyLinkAction = new QAction(tr("Copy Link to Clipboard"), this);
    m_openAction = new QAction(tr("Open"), this);
    setActionFontStyle(m_openAction, true, false);
    connect(m_downloadAction, &QAction::triggered, this, &TextBrowser::onContextDownload);
    connect(m_showInFileBrowserAction, &QAction::triggered, this, &TextBrowser::onContextOpenFilebrowser);
    connect(m_copyLinkAction, &QAction::triggered, this, &TextBrowser::onContextCopyUrlToClipboard);
    connect(m_openAction, &QAction::triggered, this, &TextBrowser::onContextOpenLink);

    m_document = new TextDocument(this);
    setDocument(m_document);
}

TextBrowser::~TextBrowser() {
    // The document's movies go first, while the view still exists.
    TextDocument* document = m_document;
    // Set to null before the delete, so the animation setters and getters find no document if they
    // are called during it.
    m_document = nullptr;
    delete document;
}

void TextBrowser::setAnimateImages(bool animate) {
    if (m_document != nullptr && m_document->animateImages() != animate) m_document->setAnimateImages(animate);
}

void TextBrowser::setAnimateAvatars(bool animate) {
    if (m_document == nullptr) return;
    if (m_document->animateAvatars() != animate) m_document->setAnimateAvatars(animate);
    if (m_serverConnectionHandlerID == 0) return;
    QObject* manager = RichTextServices::current().avatarManager(m_serverConnectionHandlerID);
    if (manager == nullptr) return;
    // Direct, so the document hears of the avatar before it is deleted and not after; unique, so
    // repeated calls with true do not stack connections.
    if (animate)
        connect(manager, SIGNAL(avatarAboutToBeDeleted(QString)), m_document,
                SLOT(onAvatarAboutToBeDeleted(QString)),
                static_cast<Qt::ConnectionType>(Qt::UniqueConnection | Qt::DirectConnection));
    else
        disconnect(manager, SIGNAL(avatarAboutToBeDeleted(QString)), m_document, nullptr);
}

bool TextBrowser::animateAvatars() const { return m_document != nullptr && m_document->animateAvatars(); }
bool TextBrowser::animateImages() const { return m_document != nullptr && m_document->animateImages(); }

// Returns true when the link needs no further handling, which includes empty, refused and invalid
// ones. False comes only for an ordinary link asked about with LinkContextMenu, and tells
// buildContextMenu to offer its own entries. Refused schemes are sorted out before any other
// scheme is acted on.
bool TextBrowser::handleLink(const QString& s, int reason) {
    const QUrl url(s);
    if (s.isEmpty()) return true;
    if (isRefusedScheme(s)) {
        uilog::warning(QStringLiteral("Link refused: its scheme is never followed from text"));
        return true;
    }
    // Taken as done, since neither has a scheme and openUrl would otherwise put the http scheme in
    // front and treat it as a web address.
    if (s == QLatin1String("UpdateServerInfo") || s == QLatin1String("_UpdateServerInfo")) return true;
    if (s.startsWith(QLatin1String("channel://"))) {
        QString path = s.mid(s.indexOf(QLatin1String("://")) + 3);
        escapeCharacter(path, QLatin1Char('\\'));
        emit fireContextMenu(path, this);
        return true;
    }
    if (s.startsWith(kFileScheme)) {
        downloadFileLink(s, false);
        return true;
    }
    // Channel paths and file links are dealt with above this test because their free text need not
    // parse as a URL; the links below must.
    if (!url.isValid()) return true;
    if (s.startsWith(QLatin1String("vmxserver://"))) {
        LinkOpener::open(s);
        return true;
    }
    if (s.startsWith(QLatin1String("offline://"))) {
        emit fireOfflineMessages(idFromLink(s));
        return true;
    }
    if (s.startsWith(QLatin1String("client://"))) {
        emit fireContextMenu(idFromLink(s), this, true, nicknameFromClientLink(s), uidFromClientLink(s));
        return true;
    }
    if (s.startsWith(QLatin1String("channelid://"))) {
        emit fireContextMenu(idFromLink(s), this, false, QString(), QString());
        return true;
    }
    // Asking about an ordinary link for the menu must not open it, so this return stands before
    // openUrl.
    if (reason == LinkContextMenu) return false;
    openUrl(url);
    return true;
}

void TextBrowser::openUrl(const QUrl& url) {
    // A one-letter scheme is a Windows drive: C:/x parses with the scheme c and is not opened.
    if (url.scheme().size() == 1) return;
    QString text = url.toString();
    if (url.scheme().isEmpty()) text = QStringLiteral("http://") + text;
    // Parsed again from its encoded form, so what the opener judges is the
    // address the desktop would be given.
    const QUrl reparsed = QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
    // A web address without a host names nothing to open.
    const QString scheme = reparsed.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && reparsed.host().isEmpty()) return;
    LinkOpener::open(reparsed);
}

void TextBrowser::downloadFileLink(const QString& link, bool showInFileBrowser) {
    if (!link.startsWith(kFileScheme)) return;
    RichTextServices::current().downloadUrl(link.mid(kFileScheme.size()), showInFileBrowser);
}

// Newlines become line breaks first, because HTML would show them as plain spaces.
void TextBrowser::setBBCodeText(const QString& text) { setHtml(bbcodeToHtml(newlinesToBr(text), false)); }

// The caller owns the result: mouseMoveEvent either deletes it or gives it to a QDrag, which takes
// it over.
QMimeData* TextBrowser::createClientMimeData(qint64 id, const QString& nickname, const QString& uniqueID) {
    ClientMimeItem item;
    item.id = id;
    item.name = nickname;
    item.uniqueIdentifier = uniqueID;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(clientmime::kClientUidList), ClientMimeItem::encode({item}));
    return data;
}

QPixmap TextBrowser::createDragPixmap(const QString& text) const {
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // The text starts at x 42 and leaves 3 pixels to its right, which makes the 45, and 3 above
    // and below, which makes the 6. For a text of 60 by 14 the pixmap is 105 by 20 and its middle
    // 10, so the icon covers rows 2 to 17. A QRect built from two points includes both corners: 20
    // to 35 is 16 pixels.
    QPixmap pixmap(w + 45, h + 6);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const int middle = pixmap.height() / 2;
    const QPixmap icon = IconManager::getIcon(QStringLiteral("16x16_player_off.png")).pixmap(16, 16);
    painter.drawPixmap(QRect(QPoint(20, middle - 8), QPoint(35, middle + 7)), icon);
    painter.drawText(QRect(42, 3, w, h), text);
    return pixmap;
}

QImage TextBrowser::placeholderImage() {
    // Never null: on a null image the document's image handler would load
    // the source path itself.
    static const QImage placeholder = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }();
    return placeholder;
}

QImage TextBrowser::resourceImage(const QUrl& name) const {
    const QString scheme = name.scheme().toLower();
    QImage image;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !name.host().isEmpty()) {
        // An empty answer leaves the image null, so the placeholder is shown in its place. A web
        // address without a host takes the other branch.
        const QString cached = InfoFrameServices::current().requestWebImage(name, m_serverConnectionHandlerID, 0);
        if (!cached.isEmpty()) image = InfoResourcePolicy::standard().load(QUrl(cached));
    } else {
        image = InfoResourcePolicy::standard().load(name);
    }
    return image.isNull() ? placeholderImage() : image;
}

QVariant TextBrowser::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) return QVariant::fromValue(resourceImage(name));
    // Style sheets and other resources are never read from outside text;
    // an empty but valid answer keeps the document from reading the path.
    return QVariant::fromValue(QByteArray());
}

void TextBrowser::onLinkClicked(const QUrl& url) {
    // The anchor as written in the text: the signal's URL went through
    // QUrl's own reading. Without a pointer over the link (keyboard
    // activation) the signal's URL is all there is.
    QString anchor = anchorAt(viewport()->mapFromGlobal(QCursor::pos()));
    // Set only while mouseReleaseEvent runs, it covers a pointer that has moved off the link since
    // the button was let go.
    if (anchor.isEmpty()) anchor = m_releaseAnchor;
    if (anchor.isEmpty()) anchor = textCursor().charFormat().anchorHref();
    if (anchor.isEmpty()) anchor = url.toString();
    handleLink(anchor, LinkClicked);
}

void TextBrowser::onAnchorHighlighted(const QString& link) {
    if (link.startsWith(QLatin1String("channel://")) || link.startsWith(QLatin1String("channelid://")) ||
        link.startsWith(QLatin1String("offline://"))) {
        QToolTip::hideText();
        return;
    }
    if (link.startsWith(QLatin1String("client://"))) {
        const QString uid = uidFromClientLink(link);
        QString status;
        QString customName;
        if (!uid.isEmpty() && RichTextServices::current().contact(uid, &status, &customName)) {
            QToolTip::hideText();
            QToolTip::showText(QCursor::pos(), status + QStringLiteral(": ") + markTextDirection(customName));
        }
        return;
    }
    showStatusMessage(link);
}

void TextBrowser::leaveEvent(QEvent* event) {
    // The pointer can leave the view straight from a link, whose address would then stay in the
    // status bar.
    showStatusMessage(QString());
    QTextBrowser::leaveEvent(event);
}

QStatusBar* TextBrowser::statusBar() {
    // Asked for again whenever the kept pointer is null, so a bar that appears later is still
    // found.
    if (m_statusBar.isNull()) m_statusBar = RichTextServices::current().statusBar();
    return m_statusBar.data();
}

void TextBrowser::showStatusMessage(const QString& text) {
    QStatusBar* bar = statusBar();
    if (bar == nullptr) return;
    if (text.isEmpty())
        bar->clearMessage();
    else
        bar->showMessage(text);
}

QMenu* TextBrowser::createContextMenu(const QPoint& pos) {
    QMenu* menu = createStandardContextMenu(pos);
    // The toolkit's own entry copies the link location as QUrl wrote it;
    // the view offers its own copy entry instead.
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("link-copy")) {
            menu->removeAction(action);
            delete action;
            break;
        }
    }
    return menu;
}

// The caller owns the returned menu; null means the link was carried out and there is nothing to
// show. The added entries belong to the browser, so deleting the menu leaves them for the next
// one.
QMenu* TextBrowser::buildContextMenu(const QPoint& pos) {
    QMenu* menu = createContextMenu(pos);
    m_contextLink = anchorAt(pos);
    if (m_contextLink.isEmpty()) return menu;
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
    QList<QAction*> entries;
    // File and server links are picked out before handleLink, which would start the download or
    // open the server on a mere right-click.
    if (m_contextLink.startsWith(kFileScheme)) {
        entries = {m_downloadAction, m_showInFileBrowserAction, m_copyLinkAction};
    } else if (m_contextLink.startsWith(QLatin1String("vmxserver://"))) {
        entries = {m_openAction, m_copyLinkAction};
    } else if (handleLink(m_contextLink, LinkContextMenu)) {
        // One of the program's own links: carried out instead of a menu.
        delete menu;
        return nullptr;
    } else {
        entries = {m_openAction, m_copyLinkAction};
    }
    // A null first, from an empty standard menu, makes both inserts append.
    menu->insertActions(first, entries);
    menu->insertSeparator(first);
    return menu;
}

void TextBrowser::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu(event->pos());
    if (menu == nullptr) return;
    // The menu is the browser's child: a browser deleted while the menu
    // runs (its tab closed, the program quitting) takes the menu along.
    QPointer<QMenu> guard(menu);
    QPointer<TextBrowser> self(this);
    menu->exec(event->globalPos());
    delete guard.data();
    if (self.isNull()) return;
    // The onContext slots read the link while exec() runs, so it is cleared only after.
    m_contextLink.clear();
}

void TextBrowser::onContextDownload() {
    if (!m_contextLink.isEmpty()) downloadFileLink(m_contextLink, false);
}

void TextBrowser::onContextOpenFilebrowser() {
    if (!m_contextLink.isEmpty()) downloadFileLink(m_contextLink, true);
}

void TextBrowser::onContextCopyUrlToClipboard() {
    if (m_contextLink.isEmpty()) return;
    QString text = m_contextLink;
    if (m_contextLink.startsWith(kFileScheme)) {
        const QStringList parts = m_contextLink.split(QLatin1Char('&'));
        // Turns a file link into BBCode that shows the file's name: a part "filename=notes.txt"
        // loses the 9 characters of "filename=" and gives notes.txt as the text. Without such a
        // part the bare link is copied.
        for (const QString& part : parts) {
            if (part.startsWith(QLatin1String("filename="))) {
                text = QStringLiteral("[url=") + m_contextLink + QStringLiteral("]") + part.mid(9) +
                       QStringLiteral("[/url]");
                break;
            }
        }
    }
    QApplication::clipboard()->setText(text);
}

void TextBrowser::onContextOpenLink() {
    if (m_contextLink.isEmpty()) return;
    // Server links go on as written; a trip through QUrl could rewrite them.
    if (m_contextLink.startsWith(QLatin1String("vmxserver://")))
        LinkOpener::open(m_contextLink);
    else
        openUrl(QUrl(m_contextLink));
}

void TextBrowser::setDragStarterForTesting(DragStarter starter) { dragStarter() = std::move(starter); }

void TextBrowser::mousePressEvent(QMouseEvent* event) {
    const QString anchor = anchorAt(event->position().toPoint());
    if (anchor.startsWith(QLatin1String("client://"))) {
        m_dragLink = anchor;
        m_pressPos = event->position().toPoint();
    }
    QTextBrowser::mousePressEvent(event);
}

void TextBrowser::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragLink.isEmpty()) {
        QTextBrowser::mouseMoveEvent(event);
        return;
    }
    // Moves short of the distance are swallowed, so no text selection starts: 6 across and 3 down
    // make 9 and wait, 6 and 4 make 10 and drag.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < kDragStartDistance) return;
    const QString nickname = nicknameFromClientLink(m_dragLink);
    const QString uid = uidFromClientLink(m_dragLink);
    // Both are needed for the drag data; without them the move is an ordinary one.
    if (nickname.isEmpty() || uid.isEmpty()) {
        QTextBrowser::mouseMoveEvent(event);
        return;
    }
    QMimeData* data = createClientMimeData(static_cast<qint64>(idFromLink(m_dragLink)), nickname, uid);
    const QPixmap pixmap = createDragPixmap(nickname);
    if (dragStarter()) {
        dragStarter()(data, pixmap);
        delete data;
    } else {
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(pixmap);
        drag->exec(Qt::CopyAction);
    }
    // Without this, the next move would start the same drag again.
    m_dragLink.clear();
}

void TextBrowser::mouseReleaseEvent(QMouseEvent* event) {
    m_dragLink.clear();
    // The base class emits anchorClicked from within its release handler, so the anchor must be
    // set before that call for onLinkClicked to use, and cleared after it so that no later
    // activation picks it up.
    m_releaseAnchor = anchorAt(event->position().toPoint());
    QTextBrowser::mouseReleaseEvent(event);
    m_releaseAnchor.clear();
}
