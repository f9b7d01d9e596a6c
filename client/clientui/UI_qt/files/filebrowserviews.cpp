/*
 * Decides what may be dropped on the browser's list, its table and its tool button, and passes
 * accepted drops on to the FileBrowser. A drag is first judged by viewDragOver(), which weighs
 * links by where they come from and what lies under the pointer; viewDrop() then sends links to
 * dropFileLinks() and local files to doUpload(). The window is found by walking up the parents,
 * while FileBrowserDragDropper keeps a watched pointer to it for the finer checks. Table drags
 * start here too, with their own pixmap.
 */
#include "filebrowserviews.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QStandardItem>
#include <QUrl>

#include "filebrowser.h"
#include "filebrowserproxymodel.h"
#include "filebrowserroles.h"
#include "filebrowsersupport.h"
#include "foundation/mimeclientitem.h"
#include "foundation/uilog.h"
#include "peekfilesthread.h"
#include "serverview/serverview.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/filebrowsersupport";
}  // namespace

namespace filebrowserdrop {

// The widget itself counts too, so a browser passed in is returned at once. Null if no parent is a
// browser.
FileBrowser* browserOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* browser = qobject_cast<FileBrowser*>(w)) return browser;
    return nullptr;
}

bool acceptsLinks(FileBrowser* browser, const QMimeData* data) {
    // The format alone is not enough: its bytes may hold no readable link, and such a drag is
    // refused.
    return browser && data && data->hasFormat(vmxFileMimeType) &&
           !FileBrowserModel::fileLinksFromMimeData(data).isEmpty();
}

bool hasLocalFiles(const QMimeData* data) {
    // Only the first URL decides, so a list that starts with a web address is refused even if
    // local files follow.
    return data && data->hasUrls() && !data->urls().isEmpty() && data->urls().constFirst().isLocalFile();
}

QStringList localPaths(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    // Other URLs in a mixed list are dropped without a word, so the result can be shorter than the
    // list or empty.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

QPixmap createDragPixmap(const QStringList& names, const QFont& font) {
    if (names.isEmpty()) return QPixmap();
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    // At most five lines: with 7 names and a line height of 16 the pixmap is 250 by 80, showing
    // four names and, at y 64, the dots.
    const int lines = qMin<int>(names.size(), 5);
    QPixmap pixmap(250, line * lines);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QRect rect(20, i * line, 230, line);
        // The fifth line holds the dots whenever it is reached, also with exactly five names.
        // Leaving the loop here keeps later names from being drawn below the pixmap.
        if (i == 4) {
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("..."));
            break;
        }
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(names.at(i), Qt::ElideRight, 230));
    }
    return pixmap;
}

}  // namespace filebrowserdrop

namespace {

using namespace filebrowserdrop;

// The folder a drop at pos goes into: the folder entry under it, else the
// shown folder. The entry's listed name, not its shown text: while a rename
// is on its way the text names a folder the server does not know yet, and
// the move into it failed.
QString dropTargetPath(const QAbstractItemView* view, FileBrowser* browser, const QPoint& pos) {
    const QModelIndex index = view->indexAt(pos);
    if (index.isValid()) {
        // The pointer may be over any column, but only the name item in column 0 carries the
        // folder flag and the listed name.
        const QModelIndex nameIndex = index.sibling(index.row(), 0);
        if (nameIndex.data(fbrole::IsDir).toBool())
            return FileBrowser::childPath(browser->currentPath(), nameIndex.data(fbrole::Name).toString());
    }
    return browser->currentPath();
}

bool sameServer(const FileBrowser* a, const FileBrowser* b) {
    // A view is null once its tab has gone; two windows without a view are not taken for the same
    // server.
    return a->serverView() != nullptr && b->serverView() != nullptr &&
           a->serverView()->getServerUniqueIdentifier() == b->serverView()->getServerUniqueIdentifier();
}

// Whether dragged links may be dropped where the drag is now. A drag from
// another program counts as one from another widget of ours.
bool acceptsDrag(const QAbstractItemView* view, const FileBrowserDragDropper& dropper, FileBrowser* browser,
                 const QDragMoveEvent* event) {
    const QModelIndex index = view->indexAt(event->position().toPoint());
    QObject* source = event->source();
    const bool fromThisView = source == view;
    if (auto* sourceWidget = qobject_cast<QWidget*>(source)) {
        FileBrowser* sourceBrowser = browserOf(sourceWidget);
        // Two widgets of one window pass this test, since a move between them stays within one
        // browser.
        if (sourceBrowser != nullptr && sourceBrowser != browser) {
            // The server names files by connection: a move between two
            // connections is none, and two windows of one channel would
            // move the files where they are.
            if (sourceBrowser->scHandlerID() != browser->scHandlerID()) return false;
            if (sourceBrowser->channelID() == browser->channelID() && sameServer(sourceBrowser, browser)) return false;
        }
    }
    FileBrowserProxyModel* proxy = browser->proxyModel();
    // The index must come from this window's proxy before its row can be trusted to name an entry
    // of the listing.
    const bool overEntry = index.isValid() && proxy != nullptr && index.model() == proxy &&
                           proxy->mapToSource(index).isValid();
    // Empty space means the shown folder. The view's own files are already there, while files from
    // elsewhere may come in.
    if (!overEntry) return !fromThisView;
    // Within one view only a folder can take a file. From another source a plain file under the
    // pointer is no obstacle, as dropTargetPath() then falls back to the shown folder.
    if (fromThisView && !index.sibling(index.row(), 0).data(fbrole::IsDir).toBool()) return false;
    if (auto* sourceView = qobject_cast<QAbstractItemView*>(source)) {
        const QModelIndex current = sourceView->currentIndex();
        // Keeps a folder from being dropped into itself. Comparing models as well as rows matters,
        // because row 3 of another window's listing is a different entry.
        if (current.isValid() && current.model() == index.model() && current.row() == index.row()) return false;
    }
    return dropper.hasSourceItem(index, proxy);
}

void raiseWindow(FileBrowser* browser) {
    if (browser != nullptr) browser->raise();
}

}  // namespace

// The helper belongs to this object; peekFilesHelper() creates it on first use, and without such a
// call the pointer is null and the delete does nothing.
FileBrowserDragDropper::~FileBrowserDragDropper() { delete m_peekFilesHelper; }

bool FileBrowserDragDropper::isDropAllowed(const QMimeData* data, const QPoint&) const {
    if (data == nullptr) uilog::assertionAt(QStringLiteral("mimeData"), kAssertionSource, __LINE__);
    return true;
}

bool FileBrowserDragDropper::hasSourceItem(const QModelIndex& ind, const QSortFilterProxyModel* proxy) const {
    if (!ind.isValid()) {
        uilog::assertionAt(QStringLiteral("ind.isValid()"), kAssertionSource, __LINE__);
        return false;
    }
    // mapToSource() needs an index of the very proxy it is called on, so the model is compared
    // before the mapping below.
    if (proxy == nullptr || m_fileBrowser.isNull() || ind.model() != proxy) return false;
    const QSortFilterProxyModel* own = m_fileBrowser->proxyModel();
    const QModelIndex source = proxy->mapToSource(ind);
    return own != nullptr && source.isValid() && source.model() == own->sourceModel();
}

void FileBrowserDragDropper::setFileBrowser(QWidget* parent) {
    // A plain cast without a walk up the parents: the widget has to be constructed with the
    // FileBrowser itself as its parent, or the pointer stays null and viewAcceptsDrag() refuses
    // each drag.
    m_fileBrowser = qobject_cast<FileBrowser*>(parent);
    if (m_fileBrowser.isNull()) uilog::assertionAt(QStringLiteral("m_fileBrowser"), kAssertionSource, __LINE__);
}

PeekFilesHelper* FileBrowserDragDropper::peekFilesHelper(FileBrowser* browser) {
    // The browser counts only on the first call; later calls get the same helper whatever they
    // pass.
    if (m_peekFilesHelper == nullptr) m_peekFilesHelper = new PeekFilesHelper(browser);
    return m_peekFilesHelper;
}

namespace filebrowserdrop {

QString viewDropTargetPath(const QAbstractItemView* view, const QPoint& pos) {
    FileBrowser* browser = browserOf(const_cast<QAbstractItemView*>(view));
    return browser != nullptr ? dropTargetPath(view, browser, pos) : QStringLiteral("/");
}

bool viewAcceptsDrag(const QAbstractItemView* view, const FileBrowserDragDropper& dropper,
                     const QDragMoveEvent* event) {
    FileBrowser* browser = dropper.fileBrowser();
    return browser != nullptr && acceptsDrag(view, dropper, browser, event);
}

bool hasData(const QDropEvent* event) {
    if (event->mimeData() != nullptr) return true;
    uilog::assertionAt(QStringLiteral("event->mimeData()"), kAssertionSource, __LINE__);
    return false;
}

// After Qt's own handling of the view: what the drag may do here. Enter
// (entering true) or move: links go as a move, local files as a
// copy, anything else (channel-tree items among it) is refused. Entering
// brings the window up; moving weighs the links.
void viewDragOver(QAbstractItemView* view, const FileBrowserDragDropper& dropper, QDragMoveEvent* event,
                  bool entering) {
    FileBrowser* browser = browserOf(view);
    const QMimeData* data = event->mimeData();
    const bool links = data->hasFormat(vmxFileMimeType);
    // Links are told apart before local files, because a right-button drag of links also carries
    // file URLs. If refused links were tried as local files, they would be offered as an upload.
    const bool taken = browser != nullptr && !data->hasFormat(QString::fromLatin1(clientmime::kTreeItem)) &&
                       ((links && (entering || dropper.acceptsDrag(event))) || (!links && hasLocalFiles(data)));
    if (!taken) {
        event->ignore();
        return;
    }
    // Only on entering, so that the window is not raised again with each movement of the pointer.
    if (entering) raiseWindow(browser);
    event->setDropAction(links ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

FileBrowserDragDropper* dragDropperOf(QWidget* widget) {
    // Each cast names the concrete widget class, and the return converts it to its dropper base. A
    // further widget class with a dropper needs its own line here, or it gives null.
    if (auto* list = qobject_cast<FileBrowserListView*>(widget)) return list;
    if (auto* table = qobject_cast<FileBrowserTableView*>(widget)) return table;
    if (auto* button = qobject_cast<DropToolButton*>(widget)) return button;
    return nullptr;
}

// What is refused is refused while dragging: a drop comes only where the
// drag was taken.
void viewDrop(QAbstractItemView* view, const FileBrowserDragDropper& dropper, QDropEvent* event) {
    FileBrowser* browser = browserOf(view);
    const QMimeData* data = event->mimeData();
    if (browser == nullptr) {
        event->ignore();
        return;
    }
    // Comes before the test for local files for the same reason as in viewDragOver(): links may
    // carry file URLs alongside.
    if (data->hasFormat(vmxFileMimeType)) {
        const QPoint pos = event->position().toPoint();
        // The drag was offered as a move, but the drop reports a copy: after a move Qt's standard
        // view drag removes the dragged rows from the source model by itself. The files are moved
        // by dropFileLinks() instead.
        event->setDropAction(Qt::CopyAction);
        if (!dropper.isDropAllowed(data, pos)) {
            event->ignore();
            return;
        }
        event->accept();
        browser->dropFileLinks(view, data, dropper.getDropTargetPath(pos));
        return;
    }
    if (!hasLocalFiles(data)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    browser->doUpload(event);
}

// Right-button drags carry the links as URLs too. A left-button release
// with exactly Shift or Control keeps the selection the press made.
void pressSetsUrls(QAbstractItemView* view, QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        if (FileBrowser* browser = browserOf(view)) browser->setRightButtonPressed(true);
}

bool releaseKeepsSelection(QAbstractItemView* view, QMouseEvent* event) {
    // Cleared on the release of whichever button, before the early return below, so the flag does
    // not outlast the press.
    if (FileBrowser* browser = browserOf(view)) browser->setRightButtonPressed(false);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->button() == Qt::LeftButton &&
        (modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier)) {
        event->accept();
        return true;
    }
    return false;
}

}  // namespace filebrowserdrop

FileBrowserListView::FileBrowserListView(QWidget* parent) : FileBrowserDropView<QListView>(parent) {
    setFileBrowser(parent);
}

FileBrowserTableView::FileBrowserTableView(QWidget* parent) : FileBrowserDropView<QTableView>(parent) {
    setFileBrowser(parent);
}

void FileBrowserTableView::startDrag(Qt::DropActions supportedActions) {
    QAbstractItemModel* m = model();
    // Either can be missing before a model is set, and there is nothing to drag then.
    if (!m || !selectionModel()) return;
    QModelIndexList indexes;
    QStringList names;
    // Walks the rows instead of the selection, so links and names come in the shown order and once
    // per row, however many columns are selected. Only rows whose name cell is selected count.
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex index = m->index(row, 0);
        if (index.isValid() && selectionModel()->isSelected(index)) {
            indexes.append(index);
            names.append(index.data(Qt::DisplayRole).toString());
        }
    }
    // A proxy maps the indexes to its source model first, which FileBrowserModel::mimeData()
    // relies on as it skips indexes of other models. Null comes back for an empty selection or an
    // unknown server address, and no drag starts.
    QMimeData* data = m->mimeData(indexes);
    if (!data) return;
    auto* drag = new QDrag(this);
    // The drag takes over the data, and Qt deletes the drag object itself once it is over.
    drag->setMimeData(data);
    drag->setPixmap(createDragPixmap(names, font()));
    // The resulting action is not used, so no rows are removed here whatever the target reports.
    drag->exec(supportedActions);
}

DropToolButton::DropToolButton(QWidget* parent) : QToolButton(parent) {
    setFileBrowser(parent);
    setAcceptDrops(true);
}

// The parent of the shown folder: "/a/b/c" gives "/a/b", while "/a" and "/" both give "/". Empty
// parts are skipped, so a trailing slash makes no difference.
QString DropToolButton::targetFolder() const {
    FileBrowser* browser = browserOf(const_cast<DropToolButton*>(this));
    if (!browser) return QStringLiteral("/");
    const QStringList parts = browser->currentPath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() <= 1) return QStringLiteral("/");
    return QLatin1Char('/') + parts.mid(0, parts.size() - 1).join(QLatin1Char('/'));
}

bool DropToolButton::acceptsDrag(const QDragMoveEvent* event) const {
    // Only file links are taken; local files are refused on the button, unlike on the views.
    return acceptsLinks(browserOf(const_cast<DropToolButton*>(this)), event->mimeData());
}

void DropToolButton::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropToolButton::dropEvent(QDropEvent* event) {
    FileBrowser* browser = browserOf(this);
    const QPoint pos = event->position().toPoint();
    // Checked again at the drop, since the button may have been disabled during the drag.
    if (!isEnabled() || !acceptsLinks(browser, event->mimeData()) || !isDropAllowed(event->mimeData(), pos)) {
        event->ignore();
        return;
    }
    // Reported as a copy although offered as a move, as in viewDrop(), so that the source view
    // keeps its rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    browser->dropFileLinks(this, event->mimeData(), getDropTargetPath(pos));
}
